#include "cli/Command.h"

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table{
        {"info", nullptr, "Show what a host sees of a plug-in", nullptr,
         "Examples:\n"
         "  fxhost info build/VevaraRivarrtion.so --program 3\n"
         "  fxhost info /usr/lib/vst/ZamEQ2-vst.so --json",
         defineInfo},
        {"render", nullptr, "Run a sound file (or, without IN, the built-in demo signal) through a plug-in",
         // IN is optional but comes before OUT.
         "PLUGIN [IN] OUT",
         "Examples:\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.flac --param \"Gain=-6 dB\" --param Cutoff=raw:0.55\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --program 3 --tail 1\n"
         "  fxhost render build/VevaraRivarrtion.so demo.wav     (the built-in demo signal)\n"
         "  fxhost render Kars-vst.so song.wav --midi song.mid --tail 2     (an instrument plays a MIDI file)\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --automate \"Cutoff=0:0.1,4:0.9\"\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --chain ZamEQ2-vst.so "
         "--param 2:\"Boost/Cut 1=6 dB\"",
         defineRender},
        {"analyze", nullptr, "Measure a plug-in: magnitude response, transfer curve, harmonic spectrum (PNG + CSV)",
         nullptr,
         "Example:\n"
         "  fxhost analyze build/VevaraRivarrtion.so --param Cutoff=0.3 --out plots/",
         defineAnalyze},
        {"save-preset", nullptr, "Write a plug-in's current program (.fxp) or all its programs (.fxb) to a file",
         nullptr,
         "Examples:\n"
         "  fxhost save-preset build/VevaraRivarrtion.so warm.fxp --program 3 --param \"Cutoff=1000 Hz\" --name Warm\n"
         "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --preset warm.fxp",
         defineSavePreset},
        {"list", "scan",
         "List the plug-ins in VST_PATH, ~/.vst, /usr/lib/vst, /usr/local/lib/vst, /usr/lib/lxvst "
         "(and their subfolders), or in the folders given",
         nullptr,
         "Each plug-in is loaded in a process of its own: one that crashes or hangs is reported\n"
         "on stderr and the list goes on. A plug-in argument of any command may be a bare\n"
         "file name from these folders (fxhost info ZamEQ2-vst.so).\n"
         "Examples:\n"
         "  fxhost list\n"
         "  fxhost list ~/my-plugins --json",
         defineList},
    };
    return table;
}
