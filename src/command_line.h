#pragma once
// The program's command line: what a start was asked to do before any window exists.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace paylune::command_line {

/// What a command is given: its values in order (the option's own value first) and the data folder
/// (--data-dir or the usual place), which nothing here creates.
struct CommandInput {
    std::vector<std::string> values;
    std::filesystem::path data_folder;
    std::ostream& out;
    std::ostream& err;
};

/// An option that does its work without a window and ends the program with the exit code it returns.
struct Command {
    const char* name;                     ///< the long option, without "--"
    std::vector<const char*> value_names; ///< the option's own value, then the arguments after it
    const char* description;
    int (*run)(const CommandInput& input);
};

/// Every command, in the order --help lists them. A new command is one row here and its function.
const std::vector<Command>& commands();

/// --export YYYY-MM FILE: the month's report, in the format FILE's extension gives, as the save
/// dialog writes it. A month not on record is refused and not created.
int export_month(const CommandInput& input);

/// --restore BACKUP: the backup in place of the data file, unless a window holds the data folder.
int restore_backup(const CommandInput& input);
/// --list-backups: the data file's backups, newest first.
int list_backups(const CommandInput& input);
/// --match-statement FILE YYYY-MM: the matches a bank statement proposes for the month, printed.
int match_statement(const CommandInput& input);

/// What main does once the command line has been read.
struct StartPlan {
    bool open_window = false; ///< false: exit at once with exit_code
    int exit_code = 0;
    std::filesystem::path data_folder;
};

/// Reads the arguments. --help, --version, a usage error (exit 2) and any command are dealt with here,
/// with a QCoreApplication at most and never a display; otherwise the plan opens the window on the
/// data folder.
StartPlan read(int argc, char** argv, const std::filesystem::path& program_folder);

} // namespace paylune::command_line
