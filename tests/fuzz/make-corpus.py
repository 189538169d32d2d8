#!/usr/bin/env python3
"""Writes the seed corpus: a few host sessions and display values, in the
byte layout the fuzz targets read (see HostOpsFuzzer.cpp and
DisplayFuzzer.cpp), preset files of each kind (PresetFuzzer.cpp) and MIDI
files (MidiFuzzer.cpp)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def dispatch(opcode, index=0, value=0, opt=0.0, extra=b""):
    return struct.pack("<BbiIf", 0, opcode, index, value & 0xFFFFFFFF, opt) + extra


def set_param(index, value):
    return struct.pack("<BBf", 1, index, value)


def program(k):
    return struct.pack("<Bb", 2, k)


def process(frames, replacing=True, in_place=False, kind=0, seed=1, constant=0.5):
    mode = (1 if replacing else 0) | (2 if in_place else 0)
    return struct.pack("<BBIBIf", 3, mode, frames & 0xFFFF, kind, seed, constant)


texts = b"".join(dispatch(op, i) for i in range(-1, 7) for op in (6, 7, 8)) + dispatch(5)
audio = (b"".join(set_param(i, v) for i, v in enumerate([0.3, 0.6, 0.9, 0.55, 0.8, 0.7]))
         + process(512) + process(64, replacing=False) + process(100, in_place=True)
         + process(7, kind=2) + process(0) + process(-5) + set_param(3, 0.9) + process(256, kind=1, constant=1.0))
programs = (b"".join(program(k) + dispatch(5) for k in range(-1, 17))
            + dispatch(4, extra=struct.pack("<B", 40) + b"a name far longer than any host allows")
            + dispatch(5) + program(0) + dispatch(5))
opcodes = (dispatch(9) + dispatch(10, opt=48000.0) + dispatch(11, value=4096) + dispatch(12, value=0)
           + dispatch(12, value=1) + dispatch(13) + dispatch(14) + dispatch(19) + dispatch(22) + dispatch(23, 1)
           + dispatch(24, 0, extra=struct.pack("<B", 4) + b"abcd") + dispatch(25) + dispatch(-1) + dispatch(1)
           + process(128))
corners = b"".join(set_param(i, 1.0) for i in range(6)) + process(300, kind=2) + \
    b"".join(set_param(i, 0.0) for i in range(6)) + process(300, kind=0, seed=9)

display = b"".join(struct.pack("<Bff", h, v, 44100.0) for h, v in [
    (0, 0.0), (0, 0.7), (0, -3.25), (0, 1e8), (0, -1e7), (0, float("nan")), (0, float("inf")),
    (1, 1.0), (1, 0.0), (2, 100.0), (3, 441.0), (0, 12345678.0)]) + \
    b"".join(struct.pack("<Bif", 4, n, 44100.0) for n in [0, 42, -5, 99999999, 100000000, -123456789])



def preset(kind, body):
    rest = kind + body
    return b"CcnK" + struct.pack(">i", len(rest)) + rest


def program_body(name, values=None, chunk=None):
    head = struct.pack(">i", 1) + b"Zr58" + struct.pack(">i", 1)
    if chunk is None:
        return head + struct.pack(">i", len(values)) + name.ljust(28, b"\0") + struct.pack(">%df" % len(values), *values)
    return head + struct.pack(">i", 6) + name.ljust(28, b"\0") + struct.pack(">i", len(chunk)) + chunk


def bank_head(version, count, current=0):
    head = struct.pack(">i", version) + b"Zr58" + struct.pack(">ii", 1, count)
    if version == 2:
        head += struct.pack(">i", current)
    return head.ljust(156 - 12, b"\0")


values = [0.5, 0.3, 0.7, 0.625, 0.4, 0.5]
presets = {
    "program": preset(b"FxCk", program_body(b"Init 3", values)),
    "program_chunk": preset(b"FPCh", program_body(b"Lead", chunk=b"\x01\x02opaque\xff")),
    "bank": preset(b"FxBk", bank_head(2, 2, 1) + preset(b"FxCk", program_body(b"A", values))
                   + preset(b"FxCk", program_body(b"B", [0.0] * 6))),
    "bank_v1_chunk": preset(b"FBCh", bank_head(1, 16) + struct.pack(">i", 5) + b"state"),
}

def vlq(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, 0x80 | (v & 0x7F))
        v >>= 7
    return bytes(out)


def midi(fmt, division, tracks):
    head = b"MThd" + struct.pack(">ihhH", 6, fmt, len(tracks), division)
    return head + b"".join(b"MTrk" + struct.pack(">i", len(t) + 4) + t + b"\x00\xff\x2f\x00" for t in tracks)


tempo = b"\x00\xff\x51\x03\x07\xa1\x20" + vlq(192) + b"\xff\x51\x03\x03\xd0\x90"
notes = (vlq(8) + b"\x90\x3c\x40" + vlq(192) + b"\x3c\x00" + b"\x00\x48\x64" + b"\x00\xf0\x02\x7e\xf7"
         + b"\x00\xc1\x05" + b"\x00\xff\x01\x02hi" + vlq(0x0FFFFFFF) + b"\xe0\x00\x40")
midis = {
    "type0": midi(0, 96, [tempo + notes]),
    "type1": midi(1, 480, [tempo, notes, notes]),
    "smpte": midi(0, 0xE728, [notes]),
}

for target, seeds in {"host_ops_fuzzer": {"texts": texts, "audio": audio, "programs": programs,
                                          "opcodes": opcodes, "corners": corners},
                      "display_fuzzer": {"values": display},
                      "preset_fuzzer": presets,
                      "midi_fuzzer": midis}.items():
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
