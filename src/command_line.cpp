/*
 * Turns the program's arguments into either a plan to open the window or an exit code. The read
 * function parses them with Options, answers help, version and usage errors itself, settles the
 * data folder and runs at most one command. Options builds its parser from the table that
 * commands() returns, so an index from chosen() is also an index into that table. A command
 * receives its values, folder and output streams in a CommandInput, and what it returns becomes
 * the exit code of the plan.
 */
#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <system_error>

#include "backup.h"
#include "data_location.h"
#include "database.h"
#include "export.h"
#include "money.h"
#include "single_instance.h"
#include "statement_command.h"

namespace paylune::command_line {
namespace {

namespace fs = std::filesystem;

// The command line was understood but the work could not be done; a malformed command line gives
// USAGE_ERROR, so a script can tell the two apart.
constexpr int FAILURE = 1;
constexpr int USAGE_ERROR = 2;

// Joined to the data folder by the commands that need the file itself; restoring and listing
// backups are handed the folder instead.
const char* const STORE_NAME = "paylune.db";

/// Every message ends the program, so it is one line: "Paylune: what went wrong".
int fail(std::ostream& err, std::string message) {
    // Exception texts also come through here and may hold line breaks. Each break character
    // becomes one space, so a carriage return with a newline leaves two.
    std::replace_if(
        message.begin(), message.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    err << "Paylune: " << message << '\n';
    return FAILURE;
}

// Searches the months already stored, so an absent one comes back as nullopt and export_month can
// refuse it. The store must have been chosen with set_db_path first.
std::optional<MonthRecord> month_on_record(std::int64_t year, std::int64_t month) {
    for (const MonthRecord& record : get_all_months())
        if (record.year == year && record.month == month) return record;
    return std::nullopt;
}

// Entries and summary come from one read, so the report's rows and totals belong together.
// Exceptions pass through to export_month, which turns them into a message.
void write_report(const MonthRecord& month, const fs::path& file) {
    const MonthContents read = get_month_contents(month);
    switch (report::format_for_path(file)) {
    case report::ReportFormat::xlsx:
        report::export_xlsx(month, read.entries, read.summary, file);
        break;
    case report::ReportFormat::html:
        report::export_html(month, read.entries, read.summary, file);
        break;
    case report::ReportFormat::text:
        report::export_txt(month, read.entries, read.summary, file);
        break;
    }
}

QString text_of(const char* utf8) {
    return QString::fromUtf8(utf8);
}

/// QCommandLineParser shows one value per option; the arguments a command takes after its value are
/// shown with it, as "--export <YYYY-MM> <FILE>".
QString shown_value_names(const Command& command) {
    QStringList names;
    for (const char* name : command.value_names)
        names << text_of(name);
    // Qt's help puts one pair of angle brackets around the whole value name, so only the inner
    // ones are added here: the parser is given "YYYY-MM> <FILE".
    return names.join(QStringLiteral("> <"));
}

// Keeps the option objects beside the parser, because the questions asked after parsing are put to
// it by option.
class Options {
public:
    Options()
        : _help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                QStringLiteral("Shows this help and exits.")),
          _version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                   QStringLiteral("Shows the version and exits.")),
          _data_dir(
              QStringLiteral("data-dir"),
              QStringLiteral("Keeps the data in DIR (created when missing) instead of the usual place."),
              QStringLiteral("DIR")) {
        _parser.setApplicationDescription(
            QStringLiteral("Paylune keeps a household's monthly outgoings against its income.\n"
                           "Without a command it opens its window."));
        _parser.addOption(_help);
        _parser.addOption(_version);
        _parser.addOption(_data_dir);
        // Options are pushed in table order, which is what makes the positions in _commands valid
        // for commands(). The value name has to be set before addOption, since the parser stores a
        // copy; without one the option is a plain flag.
        for (const Command& command : commands()) {
            QCommandLineOption option(text_of(command.name), text_of(command.description));
            if (!command.value_names.empty()) option.setValueName(shown_value_names(command));
            _parser.addOption(option);
            _commands.push_back(option);
        }
    }

    // Returns false on an unknown option or a missing value. QCommandLineParser::process would end
    // the program itself, while this leaves the message and exit code to read.
    bool parse(const QStringList& arguments) { return _parser.parse(arguments); }
    QString error_text() const { return _parser.errorText(); }
    QString help_text() const { return _parser.helpText(); }
    bool wants_help() const { return _parser.isSet(_help); }
    bool wants_version() const { return _parser.isSet(_version); }
    // Tells an option that was not given (nullopt) from one given an empty value, which read
    // refuses.
    std::optional<QString> data_dir() const {
        if (!_parser.isSet(_data_dir)) return std::nullopt;
        return _parser.value(_data_dir);
    }
    QStringList positional() const { return _parser.positionalArguments(); }

    /// The commands given, by their index in commands().
    std::vector<std::size_t> chosen() const {
        // A command repeated on the line still yields one index, since the parser is asked once
        // per option whether it is set.
        std::vector<std::size_t> given;
        for (std::size_t i = 0; i < _commands.size(); ++i)
            if (_parser.isSet(_commands[i])) given.push_back(i);
        return given;
    }
    QString value_of(std::size_t command) const { return _parser.value(_commands[command]); }

private:
    QCommandLineParser _parser;
    QCommandLineOption _help;
    QCommandLineOption _version;
    QCommandLineOption _data_dir;
    std::vector<QCommandLineOption> _commands;
};

/// The help and usage texts name the program as started, which QCommandLineParser takes from the
/// application object: a core one, with no display.
struct TextOnlyApplication {
    TextOnlyApplication(int argc, char** argv) : count(argc), app(count, argv) {}
    // QCoreApplication keeps a reference to the count, so it is a member that lives as long as
    // app, and it is declared first so that it is initialised first.
    int count;
    QCoreApplication app;
};

StartPlan exit_with(int code) {
    return StartPlan{false, code, {}};
}

// The application object has to exist before help_text() is called, because the help names the
// program from it.
StartPlan usage_error(int argc, char** argv, const Options& options, const QString& problem) {
    TextOnlyApplication text_only(argc, argv);
    std::cerr << "Paylune: " << problem.toStdString() << "\n\n" << options.help_text().toStdString();
    return exit_with(USAGE_ERROR);
}

/// The arguments a command takes after its own value; a flag takes none.
std::size_t trailing_count(const Command& command) {
    // The test for empty keeps the unsigned subtraction from wrapping round. Export has two value
    // names and so one trailing argument, restore has one and so none.
    return command.value_names.empty() ? 0 : command.value_names.size() - 1;
}

QString command_usage(const Command& command) {
    QString usage = QStringLiteral("--") + text_of(command.name);
    for (const char* name : command.value_names)
        usage += QStringLiteral(" ") + text_of(name);
    return usage;
}

} // namespace

// Built on the first call and unchanged afterwards, so the pointer read takes to a row stays
// valid.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"export",
         {"YYYY-MM", "FILE"},
         "Writes the month's report to FILE without opening a window: .xlsx a workbook, .html a page, "
         "any other name the text report.",
         export_month},
        {"restore",
         {"BACKUP"},
         "Puts the backup BACKUP in place of the data file, keeping the file it replaces among the backups; "
         "refused while a window is open on the data folder.",
         restore_backup},
        {"list-backups",
         {},
         "Lists the data file's backups, newest first, with their dates and sizes.",
         list_backups},
        {"match-statement",
         {"FILE", "YYYY-MM"},
         "Prints the matches the bank statement FILE proposes for the month, changing nothing.",
         match_statement},
    };
    return table;
}

// The checks run from the arguments to the store, and the report file is not touched until the
// month has been found.
int export_month(const CommandInput& input) {
    const std::string& month_text = input.values.at(0);
    const fs::path file = input.values.at(1);
    const MonthKeyReading reading = _parse_month(month_text);
    if (!reading.acceptable || !reading.key)
        return fail(input.err, "'" + month_text + "' is not a month: give it as YYYY-MM, e.g. 2025-06.");
    if (file.empty()) return fail(input.err, "--export needs a file name after the month.");
    // Cuts up the normalised key, not the text as typed: "2025-06" gives 2025 from its first four
    // characters and 6 from the two after the dash.
    const std::int64_t year = std::stoi(reading.key->substr(0, 4));
    const std::int64_t month = std::stoi(reading.key->substr(5, 2));

    const fs::path store = input.data_folder / STORE_NAME;
    // With an error code a path that cannot be examined counts as no file instead of throwing,
    // which matters because the try block starts further down.
    std::error_code error;
    if (!fs::is_regular_file(store, error))
        return fail(input.err, "there is no data file " + store.string() + "; nothing was written.");
    try {
        set_db_path(store);
        const std::optional<MonthRecord> record = month_on_record(year, month);
        if (!record)
            return fail(input.err,
                        *reading.key + " is not on record in " + store.string() + "; nothing was written.");
        write_report(*record, file);
    } catch (const std::exception& failure) {
        return fail(input.err, failure.what());
    }
    input.out << "Saved to: " << file.string() << '\n';
    return 0;
}

int restore_backup(const CommandInput& input) {
    // The folder's lock keeps a restore from replacing the file under an open window.
    int argc = 1;
    // QCoreApplication takes writable, null-terminated arguments and keeps using them, so these
    // locals are declared before it and outlive it.
    char name[] = "paylune";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    SingleInstance guard(QString::fromStdString(input.data_folder.string()));
    switch (guard.lock()) {
    case SingleInstance::Lock::taken:
        break;
    case SingleInstance::Lock::held_elsewhere:
        return fail(input.err, "cannot restore while Paylune is open on " + input.data_folder.string() +
                                   ": close its window first");
    case SingleInstance::Lock::unavailable:
        return fail(input.err, "cannot restore into " + input.data_folder.string() + ": " +
                                   guard.lock_error().toStdString());
    }
    return restore_backup_command(input.data_folder, input.values.at(0), input.out, input.err);
}

int list_backups(const CommandInput& input) {
    return list_backups_command(input.data_folder, input.out, input.err);
}

// The file comes first and the month second, the reverse of --export.
int match_statement(const CommandInput& input) {
    return match_statement_command(input.data_folder / STORE_NAME, input.values.at(0), input.values.at(1),
                                   input.out, input.err);
}

StartPlan read(int argc, char** argv, const fs::path& program_folder) {
    QStringList arguments;
    // No application object exists yet to supply the arguments, so they are decoded here. The
    // program name stays in front, as the parser expects.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    Options options;
    if (!options.parse(arguments)) return usage_error(argc, argv, options, options.error_text());
    // Help and version are answered before commands are looked at, so "--help --list-backups"
    // lists nothing. Arguments that fail to parse have already ended in a usage error.
    if (options.wants_help()) {
        TextOnlyApplication text_only(argc, argv);
        std::cout << options.help_text().toStdString();
        return exit_with(0);
    }
    if (options.wants_version()) {
        std::cout << "Paylune " << PAYLUNE_VERSION_TEXT << '\n';
        return exit_with(0);
    }

    const std::vector<std::size_t> chosen = options.chosen();
    if (chosen.size() > 1)
        return usage_error(argc, argv, options, QStringLiteral("Give one command at a time."));
    const Command* command = chosen.empty() ? nullptr : &commands()[chosen.front()];
    const QStringList positional = options.positional();
    // In "--export 2025-06 june.txt" the parser takes 2025-06 as the option's value and leaves
    // june.txt as the one positional argument. Without the file the count is 0 instead of 1 and
    // the usage is shown.
    if (command && static_cast<std::size_t>(positional.size()) != trailing_count(*command))
        return usage_error(argc, argv, options, QStringLiteral("Use it as: ") + command_usage(*command));
    if (!command && !positional.isEmpty())
        return usage_error(argc, argv, options,
                           QStringLiteral("Unexpected argument '%1'.").arg(positional.constFirst()));

    fs::path data_folder;
    if (const std::optional<QString> given = options.data_dir()) {
        if (given->isEmpty())
            return usage_error(argc, argv, options, QStringLiteral("--data-dir needs a folder."));
        const fs::path folder = given->toStdString();
        std::error_code error;
        // A relative folder is fixed against the current directory now; if that fails it is used
        // as given.
        data_folder = fs::absolute(folder, error);
        if (error) data_folder = folder;
    } else {
        data_folder = data_folder_for(program_folder);
    }
    if (!command) return StartPlan{true, 0, data_folder};

    // The option's own value goes first, then the positional arguments. Their number was checked
    // above, so a command can read its places with at().
    std::vector<std::string> values;
    if (!command->value_names.empty()) values.push_back(options.value_of(chosen.front()).toStdString());
    for (const QString& value : positional)
        values.push_back(value.toStdString());
    return exit_with(command->run(CommandInput{values, data_folder, std::cout, std::cerr}));
}

} // namespace paylune::command_line
