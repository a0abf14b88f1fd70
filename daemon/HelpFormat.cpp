/*
 * Builds the service's help and usage texts from CLI11's tree of commands: FullName walks up the
 * parents for the name, Synopsis reads a command's declared options, and THelpFormat puts the
 * usage line, the description, one line per subcommand and the footer together.
 */
#include "HelpFormat.h"

#include <sstream>

namespace tarvik::daemon {

namespace {

// "tarvik-service" or "tarvik-service backfill".
std::string FullName(const CLI::App& app)
{
    const CLI::App* parent = app.get_parent();
    // Recurses up to the root, so a subcommand gets its parent's name, a space and its own.
    return parent ? FullName(*parent) + " " + app.get_name() : app.get_name();
}

} // namespace

std::string Synopsis(const CLI::App& command)
{
    std::string synopsis;
    for (const CLI::Option* option : command.get_options()) {
        // The help flag is left out of every synopsis.
        if (option == command.get_help_ptr())
            continue;
        // Uses the first long name and the type name the command declared, e.g. "--device" with
        // type name "ID" gives "--device ID".
        std::string text = "--" + option->get_lnames().front() + " " + option->get_type_name();
        if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll)
            text += " ...";
        // An option that is not required is bracketed, e.g. "[--device ID ...]" for a repeatable
        // optional one.
        if (!option->get_required())
            text = "[" + text + "]";
        synopsis += (synopsis.empty() ? "" : " ") + text;
    }
    return synopsis;
}

std::string Usage(const CLI::App& app)
{
    const std::string name = FullName(app);
    // The program itself gets the fixed two-line usage; its own options are not listed.
    if (app.get_parent() == nullptr)
        return "usage: " + name + " <command> [arguments]\n       " + name + " --help | --version\n";
    const std::string synopsis = Synopsis(app);
    return "usage: " + name + (synopsis.empty() ? "" : " " + synopsis) + "\n";
}

std::string THelpFormat::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const
{
    std::string text = make_usage(app, "") + "\n" + app->get_description() + "\n";
    const auto commands = app->get_subcommands({});
    if (!commands.empty()) {
        text += "\nCommands:\n";
        for (const CLI::App* command : commands)
            text += make_subcommand(command);
    }
    if (!app->get_footer().empty())
        text += "\n" + app->get_footer() + "\n";
    return text;
}

std::string THelpFormat::make_usage(const CLI::App* app, std::string) const
{
    return Usage(*app);
}

std::string THelpFormat::make_subcommand(const CLI::App* sub) const
{
    const std::string synopsis = Synopsis(*sub);
    std::ostringstream line;
    // The command's name with its synopsis and its description are laid out by CLI11's helper at
    // the formatter's column width.
    CLI::detail::format_help(line, sub->get_name() + (synopsis.empty() ? "" : " " + synopsis), sub->get_description(),
                             column_width_);
    return line.str();
}

} // namespace tarvik::daemon
