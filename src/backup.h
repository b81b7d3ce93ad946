#pragma once
// Copies of the data file in data/backups: one a day at start-up, one before the upgrade of an
// earlier-layout file, and the file a restore replaced. Copies are made with SQLite's online backup,
// never by copying bytes another program may be writing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"

namespace paylune {

enum class BackupKind { daily, before_upgrade, replaced };

/// What a backup's file name says about it.
struct BackupName {
    BackupKind kind = BackupKind::daily;
    std::string date; ///< "YYYY-MM-DD"
    std::string time; ///< "HHMMSS" for a replaced file, empty for the others
    bool operator==(const BackupName&) const = default;
};

/// One backup on disk.
struct BackupFile {
    std::filesystem::path path;
    BackupName name;
    std::uintmax_t size = 0;
};

/// How many of the newest daily backups the rotation keeps, and over how many months it keeps one a month.
inline constexpr int DAILY_BACKUPS_KEPT = 7;
inline constexpr int MONTHS_WITH_A_BACKUP_KEPT = 12;

/// The folder of the backups of a data file: "backups" beside it.
std::filesystem::path backups_folder(const std::filesystem::path& data_file);
/// "paylune-YYYY-MM-DD.db".
std::string daily_backup_name(const std::string& date);
/// "paylune-before-upgrade-YYYY-MM-DD.db".
std::string before_upgrade_backup_name(const std::string& date);
/// "paylune-replaced-YYYY-MM-DD-HHMMSS.db".
std::string replaced_file_name(const LocalTime& when);
/// The kind and date of a backup's file name; nullopt for any other name.
std::optional<BackupName> parse_backup_name(std::string_view file_name);

/// The names among file_names that the rotation removes on today ("YYYY-MM-DD"): every daily backup
/// but the 7 newest and the newest of each of the 12 months up to today's. No other file is ever named.
std::vector<std::string> backups_to_remove(const std::vector<std::string>& file_names,
                                           const std::string& today);

/// Copies the database file source to target with SQLite's online backup: written under a temporary
/// name, checked with PRAGMA integrity_check, renamed to target only when complete and sound. On any
/// failure throws StoreError and leaves no file at target or at the temporary name.
void copy_store(const std::filesystem::path& source, const std::filesystem::path& target);

/// Today's backup of the data file when none is dated today, then the rotation. Never throws: a
/// failure comes back as a one-line message and leaves every earlier backup in place.
std::optional<std::string> take_daily_backup(const std::filesystem::path& data_file);
/// Puts today's backup off until take_pending_daily_backup, or until the store is next opened
/// read-write (for any read or change), whichever comes first: the window can show before the copy is
/// made, and still no change reaches the file before it. A failure is written as report_backup_failure
/// writes it.
void defer_daily_backup(const std::filesystem::path& data_file);
/// Takes the backup defer_daily_backup put off, unless it is taken already.
void take_pending_daily_backup();
/// The backup taken before the data file is upgraded from its earlier layout. Never throws, as above.
std::optional<std::string> take_before_upgrade_backup(const std::filesystem::path& data_file);
/// Writes a backup's failure, when there is one, as one line on standard error.
void report_backup_failure(const std::optional<std::string>& failure);

/// Puts a copy of the backup in place of the data file, after checking it (integrity_check and the
/// three tables). The current file, if any, is moved to the backups folder as a replaced file, whose
/// path is returned (empty when there was no current file). On any failure throws StoreError and
/// the current file is untouched.
std::filesystem::path restore_backup(const std::filesystem::path& data_file,
                                     const std::filesystem::path& backup);
/// Every backup of the data file, newest first.
std::vector<BackupFile> list_backups(const std::filesystem::path& data_file);

/// The command line's restore: 0 with one line on out, or 1 with one line on err.
int restore_backup_command(const std::filesystem::path& data_dir, const std::filesystem::path& backup,
                           std::ostream& out, std::ostream& err);
/// The command line's listing of the backups, newest first, with their dates and sizes: 0, or 1 with
/// one line on err.
int list_backups_command(const std::filesystem::path& data_dir, std::ostream& out, std::ostream& err);

} // namespace paylune
