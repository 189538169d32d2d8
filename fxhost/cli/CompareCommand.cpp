// fxhost compare: its options; the comparing is analysis/Compare.h's.
#include <memory>

#include "analysis/Compare.h"
#include "cli/Command.h"

// Adds compare's two required files, an optional --tolerance shown as LIMIT in help, and --quiet.
// The returned closure owns the CompareOptions through a shared_ptr and hands them to compare once
// parsing has filled them.
CommandRun defineCompare(CLI::App& cmd) {
    auto o = std::make_shared<CompareOptions>();
    cmd.add_option("A", o->a, "A sound file")->required();
    cmd.add_option("B", o->b, "The sound file to compare with A")->required();
    cmd.add_option("--tolerance", o->tolerance,
                   "The largest difference that still passes: in dBFS (-120 dB, or a negative number), as a "
                   "sample value (0.001, full scale 1) or in steps of the files' integer format (2 lsb); "
                   "default: bit-identical")
        ->type_name("LIMIT");
    cmd.add_flag("-q,--quiet", o->quiet, "Print nothing but the verdict's error line");
    return [o] { compare(*o); };
}
