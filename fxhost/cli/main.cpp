// fxhost: renders, inspects and measures plug-ins from the command line.
// The commands are in cli/CommandTable.cpp.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Help.h"
#include "plugin/CrashGuard.h"
#include "util/HostError.h"

namespace {

// A command as added to the parser.
struct Defined {
    const Command* command;
    CLI::App* app;
    CommandRun run;
};

// "info, render, analyze, save-preset, list"
std::string commandNames() {
    std::string names;
    for (const Command& c : commandTable())
        names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

void describeApp(CLI::App& app) {
    app.require_subcommand(0, 1);
    app.allow_extras();
    app.set_version_flag("--version", "fxhost " FXHOST_VERSION, "Print the version and exit");
    app.footer(
        "Examples:\n"
        "  fxhost list\n"
        "  fxhost info ZamEQ2-vst.so\n"
        "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --param Cutoff=0.3\n"
        "  fxhost analyze build/VevaraRivarrtion.so --out plots/\n"
        "\n"
        "Run 'fxhost COMMAND -h' for a command's options.\n"
        "Exit status: 0 ok, 1 runtime failure (files, plug-in), 2 usage error, 3 the plug-in crashed\n"
        "(or damaged memory, and fxhost went down after it returned).");
    app.formatter(std::make_shared<Help>("COMMAND [ARGS]"));
}

// `typed`: the command as given, so that help shows the name typed
// (`scan -h` gives the usage of scan).
std::vector<Defined> defineCommands(CLI::App& app, const std::string& typed) {
    std::vector<Defined> defined;
    for (const Command& c : commandTable()) {
        const bool byAlias = c.alias && typed == c.alias;
        CLI::App* cmd = app.add_subcommand(byAlias ? c.alias : c.name, c.summary);
        if (c.alias)
            cmd->alias(byAlias ? c.name : c.alias);
        CommandRun run = c.define(*cmd);
        cmd->footer(c.footer);
        // Commands take what CLI11 does not know as extras, so the message
        // can name it: otherwise an unknown option's value is counted as
        // one positional too many and the option itself is never mentioned.
        cmd->allow_extras();
        cmd->group("Commands");
        cmd->formatter(std::make_shared<Help>(c.positionals ? c.positionals : ""));
        defined.push_back({&c, cmd, std::move(run)});
    }
    return defined;
}

void rejectExtras(const CLI::App& cmd, const std::string& name) {
    const std::vector<std::string> extras = cmd.remaining();
    if (extras.empty())
        return;
    for (const std::string& e : extras)
        if (e.size() > 1 && e[0] == '-')
            throw usageError(name, "unknown option '" + e + "' (see fxhost " + name + " -h)");
    throw usageError(name, "unexpected argument '" + extras[0] + "' (see fxhost " + name + " -h)");
}

// Parses into the options; a status to exit with where parsing ends the
// run (help, version, a malformed command line), else -1.
int parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "fxhost: %s (see fxhost -h)\n", e.what());
        return static_cast<int>(ExitCode::usage);
    }
    return -1;
}

void runCommand(const CLI::App& app, const std::vector<Defined>& defined) {
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        const std::string& e = extras[0];
        if (e.size() > 1 && e[0] == '-')
            throw usageError(e, "unknown option (see fxhost -h)");
        throw usageError(e, "unknown command (commands: " + commandNames() + "; see fxhost -h)");
    }
    for (const Defined& d : defined)
        if (*d.app) {
            rejectExtras(*d.app, d.command->name);
            try {
                d.run();
            } catch (const std::bad_alloc&) {
                // Unwound by now: temporary files are gone, outputs untouched.
                throw HostError(d.command->name, "out of memory");
            }
            return;
        }
    throw usageError("fxhost", "no command given (commands: " + commandNames() + "; see fxhost -h)");
}

}  // namespace

int main(int argc, char** argv) {
    crashGuard::install();
    try {
        CLI::App app{
            "fxhost: an offline host for audio effect plug-ins (shared libraries exporting "
            "'main' or 'VSTPluginMain').",
            "fxhost"};
        describeApp(app);
        const std::vector<Defined> defined = defineCommands(app, argc > 1 ? argv[1] : "");
        if (const int status = parse(app, argc, argv); status >= 0)
            return status;
        if (argc < 2) {
            // Nothing asked: show what can be asked.
            std::fputs(app.help().c_str(), stderr);
            return static_cast<int>(ExitCode::usage);
        }
        runCommand(app, defined);
    } catch (const Interrupted& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "fxhost: %s\n", e.what());
        std::signal(e.signal(), SIG_DFL);
        std::raise(e.signal());
        return 128 + e.signal();
    } catch (const HostError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "fxhost: %s\n", e.what());
        return static_cast<int>(e.code());
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "fxhost: %s\n", e.what());
        return static_cast<int>(ExitCode::failure);
    }
    return static_cast<int>(ExitCode::ok);
}
