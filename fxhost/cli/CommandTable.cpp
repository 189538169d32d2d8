/*
 * Holds fxhost's single command table, one entry per command: its name, an optional alias, a
 * one-line summary, an optional usage line, the help footer, and the function that adds its
 * options and returns the closure that runs it. Whatever prints the overview and the help reads
 * this table, so the entries' order is the overview's order. Adding a command takes both an entry
 * here and its define function declared in Command.h.
 */
#include "cli/Command.h"

// The reference stays valid for the whole run, because the table is a function-local static.
const std::vector<Command>& commandTable() {
    // Only render spells out its positionals, because its optional IN sits between the required
    // PLUGIN and OUT. Only list has an alias (scan). The footers' exit statuses and examples are
    // plain help text: editing them here changes no behaviour, so they must be kept in step with
    // the commands by hand.
    static const std::vector<Command> table{
        {"info", nullptr, "Show what a host sees of a plug-in", nullptr,
         "Examples:\n"
         "  fxhost info build/VevaraRivarrtion.so --program 3\n"
         "  fxhost info /usr/lib/vst/ZamEQ2-vst.so --json",
         defineInfo},
        {"render", nullptr,
         "Run a sound file (or, without IN, the built-in demo signal) through a plug-in; or many files "
         "into a folder",
         // IN is optional but comes before OUT.
         "PLUGIN [IN] OUT\n   or: fxhost render [OPTIONS] PLUGIN IN... --out-dir DIR",
         "Examples:\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.flac --param \"Gain=-6 dB\" --param Cutoff=raw:0.55\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --program 3 --tail 1\n"
         "  fxhost render build/VevaraRivarrtion.so demo.wav     (the built-in demo signal)\n"
         "  fxhost render Kars-vst.so song.wav --midi song.mid --tail 2     (an instrument plays a MIDI file)\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --automate \"Cutoff=0:0.1,4:0.9\"\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --chain ZamEQ2-vst.so "
         "--param 2:\"Boost/Cut 1=6 dB\"\n"
         "  fxhost render build/VevaraRivarrtion.so takes/*.wav more/ --out-dir done/ --jobs 2\n"
         "\n"
         "With --out-dir, each input (a folder stands for the sound files right in it) is rendered\n"
         "with the same settings, chain, presets and automation into DIR under its own name\n"
         "(--out-format EXT changes the extension), by --jobs worker processes, each file with a fresh\n"
         "plug-in instance: the bits are those of a one-file render. One line per file and a summary;\n"
         "a file that fails is reported and the rest go on. Exit status 1 if any failed, 3 if a\n"
         "plug-in crashed on any (its file is left unwritten).",
         defineRender},
        {"analyze", nullptr,
         "Measure a plug-in: magnitude response at a stated level, transfer curve (linear and in dB), harmonic "
         "spectrum (PNG + CSV)",
         nullptr,
         "The magnitude response is measured with sines stepped twelve to the octave at --level\n"
         "dBFS, the fundamental at the output: a nonlinear setting answers each level differently.\n"
         "transfer-db.png plots the output level against a 1 kHz sine stepped from -90 to 0 dBFS.\n"
         "Examples:\n"
         "  fxhost analyze build/VevaraRivarrtion.so --param Cutoff=0.3 --out plots/\n"
         "  fxhost analyze ZamCompX2-vst.so --param \"Threshold=-30 dB\" --level -6 --out comp/",
         defineAnalyze},
        {"compare", nullptr, "Compare two sound files sample by sample (a null test), as cmp compares bytes", nullptr,
         "Prints per channel the largest difference (value, LSBs of an integer format, dBFS) and\n"
         "where, the RMS of the difference and the first differing frame. Files of different\n"
         "length differ; the frames past the shorter one's end are measured against silence.\n"
         "Exit status: 0 within the tolerance, 1 not, 2 trouble (a missing or unreadable file,\n"
         "other channel counts or sample rates).\n"
         "Examples:\n"
         "  fxhost compare before.wav after.wav\n"
         "  fxhost compare ref.flac new.flac --tolerance -120dB -q && echo same",
         defineCompare},
        {"save-preset", nullptr, "Write a plug-in's current program (.fxp) or all its programs (.fxb) to a file",
         nullptr,
         "Examples:\n"
         "  fxhost save-preset build/VevaraRivarrtion.so warm.fxp --program 3 --param \"Cutoff=1000 Hz\" --name Warm\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --preset warm.fxp",
         defineSavePreset},
        {"list", "scan",
         "List the plug-ins of every format (classic, LADSPA, LV2) in their usual folders, or in the "
         "folders given",
         nullptr,
         "Classic: VST_PATH, ~/.vst, /usr/lib/vst, /usr/local/lib/vst, /usr/lib/lxvst. LADSPA:\n"
         "LADSPA_PATH or ~/.ladspa, /usr/local/lib/ladspa, /usr/lib/ladspa. LV2: LV2_PATH or ~/.lv2,\n"
         "/usr/local/lib/lv2, /usr/lib/lv2. Each library is loaded in a process of its own: one that\n"
         "crashes or hangs is reported on stderr and the list goes on. Any command takes a plug-in\n"
         "by a name the list shows (fxhost info ZamEQ2 --format classic) or, for one plug-in of a\n"
         "LADSPA library, as LIBRARY:LABEL (fxhost info cmt.so:lpf).\n"
         "Examples:\n"
         "  fxhost list\n"
         "  fxhost list reverb --format lv2\n"
         "  fxhost list ~/my-plugins --json",
         defineList},
    };
    // The static is built on the first call only, and C++11 makes that initialization thread-safe.
    // Every later call returns the same vector.
    return table;
}
