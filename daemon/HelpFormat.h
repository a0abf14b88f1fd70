#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace tarvik::daemon {

// The help of tarvik-service and of each of its commands, in the layout that its manual page is
// made from: the usage, the description, the commands with their synopses and descriptions in a
// column of their own, the footer. A command's synopsis is made from its options.
class THelpFormat : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
};

// A command's options as the help shows them: "--device ID --from DATE", an optional one in
// brackets, a repeatable one followed by "...".
std::string Synopsis(const CLI::App& command);

// "usage: tarvik-service backfill --device ID ...", for the command line's program or command
// `app`, ending with a line break.
std::string Usage(const CLI::App& app);

} // namespace tarvik::daemon
