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
    return table;
}
