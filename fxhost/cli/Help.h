// How fxhost prints help: positionals described by their help text alone
// (no "TEXT" or "REQUIRED"), and a usage line a command may spell itself
// where CLI11's would mislead (render's optional IN sits between two
// required names).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

class Help : public CLI::Formatter {
public:
    explicit Help(std::string positionals = "") : positionals_(std::move(positionals)) {}
    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (positionals_.empty())
            return CLI::Formatter::make_usage(app, std::move(name));
        return "Usage: " + name + " [OPTIONS] " + positionals_ + "\n";
    }
    std::string make_option_opts(const CLI::Option* opt) const override {
        return opt->get_positional() ? "" : CLI::Formatter::make_option_opts(opt);
    }

private:
    std::string positionals_;
};
