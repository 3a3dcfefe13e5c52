/*
 * Turns one command line into an exit status. The global options and each command's own are
 * registered on one CLI11 app, the line is parsed, and the one command it names runs with a
 * context of platform, options and streams. Parse errors and unusable input are caught on the way
 * and end as a message on the error stream with the bad input status.
 */
#include "application.h"

#include <CLI/CLI.hpp>

#include "options/blank_values.h"
#include "command.h"
#include "commands/registry.h"
#include "exit_status.h"
#include "reader/reader.h"
#include "provision/settings.h"
#include "options/usage_errors.h"

#ifndef CORVANECTL_VERSION
// Used when the build defines no version; it has to be a string literal, as it is joined to the
// program name by concatenation.
#define CORVANECTL_VERSION "0"
#endif

namespace corvanectl {

namespace {

// The options before the command.
CLI::Option* addGlobalOptions(CLI::App& app, GlobalOptions& options)
{
    auto* readerOption = app.add_option("-r,--reader", options.reader,
                                        "the reader: position, node, sysfs path or serial");
    auto* allFlag = app.add_flag("-a,--all", options.all, "run on every attached reader, in parallel");
    // Giving both is a parse error, so no command has to decide between them.
    readerOption->excludes(allFlag);
    app.add_flag("--json", options.json, "output for scripts");
    app.add_flag("-v,--verbose", options.verbose,
                 "frames sent and received, with time stamps, and the search's decisions on stderr");
    return readerOption;
}

void describeProgram(CLI::App& app)
{
    app.name("corvanectl");
    app.footer(std::string("Readers are chosen by position (from list), node (/dev/hidraw3), sysfs path "
                           "or serial number.\n\n") + kExitStatusHelp);
    app.set_version_flag("--version", "corvanectl " CORVANECTL_VERSION);
    app.require_subcommand(1);
    // Subcommands inherit this when they are added, so it has to be set before the commands define
    // themselves. It lets global options follow the command, as in "list --json".
    app.fallthrough();
}

// The command the line names, once parsed.
Command* parsedCommand(const std::vector<std::pair<Command*, CLI::App*>>& defined)
{
    for (const auto& [command, app] : defined)
        if (app->parsed()) return command;
    return nullptr;
}

int runCommand(Command& command, const GlobalOptions& options, Streams& io,
               reader::platform::HidPlatform& hid)
{
    // Built in any case, but the context points to it with -v alone; commands see null otherwise.
    FrameLog frameLog(io.err);
    Context context{hid, options, io, options.verbose ? &frameLog : nullptr};
    try {
        return command.run(context);
    } catch (const InputError& error) {
        io.err << "corvanectl: " << error.what() << '\n';
        return code(ExitStatus::BadInput);
    }
}

// The help or version asked for, or why the line is refused.
int refused(const CLI::ParseError& error, int argc, const char* const* argv, CLI::App& app, Streams& io)
{
    // Help and version also arrive as parse errors, with exit code 0, and go straight to app.exit,
    // which prints them. For real errors an unknown command is looked for first, then a missing
    // subcommand, and CLI11's own message is the fallback.
    if (error.get_exit_code() != 0) {
        std::optional<std::string> message = unknownCommand(argc, argv, app);
        if (!message) message = missingSubcommand(app);
        if (message) {
            io.err << "corvanectl: " << *message << "\nRun with --help for more information.\n";
            return code(ExitStatus::BadInput);
        }
    }
    const int status = app.exit(error, io.out, io.err);
    // CLI11 has its own number for each kind of error; they are all folded into the bad input
    // status.
    return status == 0 ? code(ExitStatus::Success) : code(ExitStatus::BadInput);
}

}  // namespace

int run(int argc, const char* const* argv, Streams& io)
{
    const reader::PlatformHandle hid = reader::systemPlatform();
    return run(argc, argv, io, *hid);
}

int run(int argc, const char* const* argv, Streams& io, reader::platform::HidPlatform& hid)
{
    CLI::App app{"corvanectl — configure USB HID RFID card readers from the command line"};
    describeProgram(app);
    GlobalOptions options;
    const CLI::Option* readerOption = addGlobalOptions(app, options);
    // The options are bound to members of these objects, so they have to live through both parsing
    // and running.
    const std::vector<std::unique_ptr<Command>> commands = allCommands();
    std::vector<std::pair<Command*, CLI::App*>> defined;
    for (const auto& command : commands) defined.emplace_back(command.get(), command->define(app));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return refused(error, argc, argv, app, io);
    } catch (const InputError& error) {  // a number option's check
        io.err << "corvanectl: " << error.what() << "\nRun with --help for more information.\n";
        return code(ExitStatus::BadInput);
    }
    // Counted rather than judged by the string, which is empty both without the option and with an
    // empty value.
    options.readerGiven = readerOption->count() > 0;
    if (const std::optional<std::string> blank = blankName(app)) {
        io.err << "corvanectl: " << *blank << '\n';
        return code(ExitStatus::BadInput);
    }
    Command* command = parsedCommand(defined);
    return command ? runCommand(*command, options, io, hid) : code(ExitStatus::BadInput);
}

}  // namespace corvanectl
