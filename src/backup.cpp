/*
 * Makes, thins out, restores and lists copies of a SQLite data file in the "backups" folder beside
 * it. What is known of a backup sits in its file name: the name builders write kind and date
 * there, and parse_backup_name reads them back for the rotation and the listing. Copies go through
 * copy_store, which works under a temporary name and renames at the end; a restore stages such a
 * copy beside the data file before it moves the current one aside. Small scope objects undo
 * unfinished work, so their order of declaration and the moment of keep or commit matter.
 */
#include "backup.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

#include "database.h"
#include "sqlite_handle.h"

namespace paylune {
namespace {

namespace fs = std::filesystem;

// The other two prefixes begin with this one as well. Such names are not taken for daily backups
// because a bare date must follow the prefix, and "before-upgrade-2026-12-20" is none.
constexpr std::string_view DAILY_PREFIX = "paylune-";
constexpr std::string_view BEFORE_UPGRADE_PREFIX = "paylune-before-upgrade-";
constexpr std::string_view REPLACED_PREFIX = "paylune-replaced-";
constexpr std::string_view SUFFIX = ".db";
// The two command functions join this to the data folder they are given; the other functions take
// the data file's full path.
constexpr const char* DATA_FILE_NAME = "paylune.db";
// What SQLite may keep beside a database file; they travel with the file when it is moved aside.
constexpr const char* COMPANION_SUFFIXES[] = {"-journal", "-wal", "-shm"};

// Empty text counts as no number, so a bare "-" after a replaced file's time is refused.
bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The characters must already be known to be digits: std::stoi throws its own exception on other
// text, not a StoreError. is_date and is_time test the digits first.
int number_at(std::string_view text, std::size_t from, std::size_t count) {
    return std::stoi(std::string(text.substr(from, count)));
}

/// "YYYY-MM-DD" with a month of 1 to 12 and a day of 1 to 31.
bool is_date(std::string_view text) {
    // The length is tested before the dashes are read, so text[4] and text[7] are within the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!all_digits(text.substr(0, 4)) || !all_digits(text.substr(5, 2)) || !all_digits(text.substr(8, 2)))
        return false;
    int month = number_at(text, 5, 2), day = number_at(text, 8, 2);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

/// "HHMMSS" within a day.
bool is_time(std::string_view text) {
    // The tests run left to right, so number_at sees six digits or is not called. "235959" passes,
    // "240000" fails on the hour.
    return text.size() == 6 && all_digits(text) && number_at(text, 0, 2) < 24 && number_at(text, 2, 2) < 60 &&
           number_at(text, 4, 2) < 60;
}

/// Months counted from year 0, so that months subtract across years.
int month_index(std::string_view date) {
    // "2026-12-20" gives 2026 * 12 + 12 - 1 = 24323 and "2027-01-01" gives 24324, one month later.
    return number_at(date, 0, 4) * 12 + number_at(date, 5, 2) - 1;
}

fs::path with_suffix(const fs::path& file, const char* suffix) {
    return fs::path(file.string() + suffix);
}

// Does nothing to a folder that exists already. The second test catches a file under the folder's
// name, for which error may hold no message.
void make_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error && fs::is_directory(folder, error)) return;
    throw StoreError("cannot create the folder " + folder.string() + ": " +
                     (error ? error.message() : "a file of that name is in the way"));
}

// For clean-up, where a failure must not hide the error being handled; it also runs in a
// destructor, which must not throw. An absent file is no error.
void remove_quietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// A rename replaces a file already at the target, so callers that must not lose one pick a free
// name first. It also needs both paths on one file system, which is why temporary copies are made
// beside their targets.
void move_file(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        throw StoreError("cannot move " + from.string() + " to " + to.string() + ": " + error.message());
}

/// Makes a rename in the folder durable; a folder that cannot be synced only loses that guarantee.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

/// Removes a file when it goes out of scope, unless kept.
class RemovedUnlessKept {
public:
    explicit RemovedUnlessKept(fs::path file) : _file(std::move(file)) {}
    ~RemovedUnlessKept() {
        if (!_kept) remove_quietly(_file);
    }
    // A second owner would delete the file even after the first was told to keep it.
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
    void keep() { _kept = true; }

private:
    fs::path _file;
    bool _kept = false;
};

/// One run of SQLite's online backup between two connections, finished when it goes out of scope.
class OnlineBackup {
public:
    // On failure SQLite returns null and leaves the error on the destination connection, so that
    // one reports it. Both connections must outlive this object.
    OnlineBackup(Connection& to, Connection& from)
        : _to(to), _backup(sqlite3_backup_init(to.handle(), "main", from.handle(), "main")) {
        if (!_backup) to.fail();
    }
    ~OnlineBackup() {
        if (_backup) sqlite3_backup_finish(_backup);
    }
    OnlineBackup(const OnlineBackup&) = delete;
    OnlineBackup& operator=(const OnlineBackup&) = delete;

    /// Copies every page in one step, so the copy is of one moment of the source.
    void run() {
        int rc = sqlite3_backup_step(_backup, -1);
        // Finishing releases the destination, so it can be queried straight afterwards. Setting
        // the member to null keeps the destructor from finishing the same backup twice.
        int finished = sqlite3_backup_finish(std::exchange(_backup, nullptr));
        // Both results are needed: a busy or locked database shows in the step's result but not in
        // that of the finish.
        if (rc != SQLITE_DONE) throw StoreError(sqlite3_errstr(rc));
        if (finished != SQLITE_OK) _to.fail();
    }

private:
    Connection& _to;
    sqlite3_backup* _backup;
};

/// The first problem PRAGMA integrity_check reports, or nullopt when it says "ok".
std::optional<std::string> integrity_problem(Connection& connection) {
    // A StoreError thrown while checking counts as a problem too, so a file too damaged to be
    // queried is reported like one that fails the check.
    try {
        Statement check(connection, "PRAGMA integrity_check");
        if (!check.step()) return "the integrity check gave no answer";
        std::string report = check.text("integrity_check");
        if (report == "ok") return std::nullopt;
        // One row may hold several problems, one a line; the first is enough to name the fault.
        std::string first = report.substr(0, report.find('\n'));
        return report.size() > first.size() ? first + " (and more)" : first;
    } catch (const StoreError& failure) {
        return failure.what();
    }
}

/// Refuses a file that lacks one of the store's three tables.
void require_store_tables(const fs::path& file) {
    // The integrity check accepts a sound database of another program, or an empty one; looking
    // for the tables by name tells these apart from a data file.
    Connection connection(file, OpenMode::read_only);
    for (const char* table : {"recurring_payments", "months", "month_entries"}) {
        Statement query(connection,
                        "SELECT count(*) AS found FROM sqlite_master WHERE type = 'table' AND name = ?");
        query.bind_all(std::string_view(table));
        if (!query.step() || query.int64("found") == 0)
            throw StoreError(std::string("it is not a Paylune data file (it has no table ") + table + ")");
    }
}

/// A name in the folder not yet taken: the name itself, or with "-2", "-3", ... before its suffix.
fs::path free_name(const fs::path& folder, const std::string& name) {
    // The name must end with the suffix, whose length is cut off here.
    // "paylune-replaced-2026-12-20-101502.db" becomes "paylune-replaced-2026-12-20-101502-2.db"
    // when taken, a form parse_backup_name accepts.
    const std::string stem = name.substr(0, name.size() - SUFFIX.size());
    fs::path candidate = folder / name;
    for (int count = 2; fs::exists(candidate); ++count)
        candidate = folder / (stem + "-" + std::to_string(count) + std::string(SUFFIX));
    return candidate;
}

/// Moves files one by one and moves them back again unless committed.
class Moves {
public:
    // Undoes the moves last first, so each name is free again before its earlier file returns to
    // it. Errors are ignored because a destructor must not throw; the remaining files are still
    // tried.
    ~Moves() {
        if (_committed) return;
        std::error_code ignored;
        for (auto move = _done.rbegin(); move != _done.rend(); ++move)
            fs::rename(move->second, move->first, ignored);
    }
    void move(const fs::path& from, const fs::path& to) {
        // Recorded only after the rename succeeded: move_file throws otherwise, and the undo must
        // not touch a file that did not move.
        move_file(from, to);
        _done.emplace_back(from, to);
    }
    void commit() { _committed = true; }

private:
    std::vector<std::pair<fs::path, fs::path>> _done;
    bool _committed = false;
};

/// Removes the daily backups the rotation no longer keeps; throws naming the first that would not go.
void rotate(const fs::path& folder, const std::string& today) {
    // The names are gathered before anything is removed, so the folder does not change while it is
    // being read.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::string first_failure;
    for (const std::string& name : backups_to_remove(names, today)) {
        std::error_code error;
        fs::remove(folder / name, error);
        // A file that cannot be removed does not stop the others from going; the first failure is
        // thrown once all have been tried.
        if (error && first_failure.empty()) first_failure = (folder / name).string() + ": " + error.message();
    }
    if (!first_failure.empty()) throw StoreError("cannot remove the old backup " + first_failure);
}

// Orders the kinds within one day for the listing, a higher rank being later.
int kind_rank(BackupKind kind) {
    switch (kind) {
    case BackupKind::before_upgrade:
        return 0;
    case BackupKind::daily:
        return 1;
    case BackupKind::replaced:
        return 2;
    }
    return 0;
}

std::string kind_label(BackupKind kind) {
    switch (kind) {
    case BackupKind::daily:
        return "daily";
    case BackupKind::before_upgrade:
        return "before upgrade";
    case BackupKind::replaced:
        return "replaced";
    }
    return "";
}

std::string grouped_bytes(std::uintmax_t size) {
    std::string digits = std::to_string(size);
    // Works from the right, so the places still to come are not shifted by a comma already put in:
    // 4128768 has 7 digits, giving commas at 4 and then at 1, "4,128,768". Three digits or fewer
    // get none.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

/// "2026-12-20 10:15:02  replaced          4,128,768 bytes  /path", columns lined up.
std::string listing_line(const BackupFile& backup, std::size_t size_width) {
    std::string when = backup.name.date;
    if (!backup.name.time.empty())
        when += " " + backup.name.time.substr(0, 2) + ":" + backup.name.time.substr(2, 2) + ":" +
                backup.name.time.substr(4, 2);
    std::string size = grouped_bytes(backup.size);
    // 19 is the length of a date with its time and 14 that of "before upgrade", the longest label.
    // size_width must be at least the length of this size, since the unsigned subtraction would
    // wrap round.
    return padded(when, 19) + "  " + padded(kind_label(backup.name.kind), 14) + "  " +
           std::string(size_width - size.size(), ' ') + size + " bytes  " + backup.path.string();
}

} // namespace

fs::path backups_folder(const fs::path& data_file) {
    return data_file.parent_path() / "backups";
}

std::string daily_backup_name(const std::string& date) {
    return std::string(DAILY_PREFIX) + date + std::string(SUFFIX);
}

std::string before_upgrade_backup_name(const std::string& date) {
    return std::string(BEFORE_UPGRADE_PREFIX) + date + std::string(SUFFIX);
}

std::string replaced_file_name(const LocalTime& when) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", when.year, when.month, when.day,
                  when.hour, when.minute, when.second);
    return std::string(REPLACED_PREFIX) + stamp + std::string(SUFFIX);
}

std::optional<BackupName> parse_backup_name(std::string_view name) {
    // A name that is nothing but the suffix is refused as well.
    if (name.size() <= SUFFIX.size() || name.substr(name.size() - SUFFIX.size()) != SUFFIX)
        return std::nullopt;
    name.remove_suffix(SUFFIX.size());
    if (name.starts_with(BEFORE_UPGRADE_PREFIX)) {
        std::string_view date = name.substr(BEFORE_UPGRADE_PREFIX.size());
        if (is_date(date)) return BackupName{BackupKind::before_upgrade, std::string(date), ""};
        return std::nullopt;
    }
    if (name.starts_with(REPLACED_PREFIX)) {
        // YYYY-MM-DD-HHMMSS, and "-N" when a restore in the same second had taken the name.
        std::string_view rest = name.substr(REPLACED_PREFIX.size());
        // 17 is 10 for the date, 1 for the dash and 6 for the time. Checking it first keeps the
        // cuts below within the text.
        if (rest.size() < 17 || rest[10] != '-') return std::nullopt;
        std::string_view date = rest.substr(0, 10), time = rest.substr(11, 6), extra = rest.substr(17);
        // What follows the time is either nothing or a dash with digits, as free_name adds it. The
        // number is checked but not returned.
        if (!extra.empty() && (extra[0] != '-' || !all_digits(extra.substr(1)))) return std::nullopt;
        if (is_date(date) && is_time(time))
            return BackupName{BackupKind::replaced, std::string(date), std::string(time)};
        return std::nullopt;
    }
    if (name.starts_with(DAILY_PREFIX)) {
        std::string_view date = name.substr(DAILY_PREFIX.size());
        if (is_date(date)) return BackupName{BackupKind::daily, std::string(date), ""};
    }
    return std::nullopt;
}

std::vector<std::string> backups_to_remove(const std::vector<std::string>& file_names,
                                           const std::string& today) {
    // ISO dates sort as text in order of time, so the map walks from the newest day back. Names of
    // the other kinds do not enter it and so cannot be listed for removal.
    std::map<std::string, std::string, std::greater<>> daily_by_date; // newest first
    for (const std::string& name : file_names) {
        std::optional<BackupName> parsed = parse_backup_name(name);
        if (parsed && parsed->kind == BackupKind::daily) daily_by_date.emplace(parsed->date, name);
    }
    const int this_month = month_index(today);
    std::set<std::string> kept;
    std::set<int> months_with_one_kept;
    int newest_count = 0;
    // A backup stays if either rule keeps it. Because the newest comes first, the first one met in
    // a month is that month's newest, and it claims the month even when it is also among the 7
    // newest.
    for (const auto& [date, name] : daily_by_date) {
        if (newest_count++ < DAILY_BACKUPS_KEPT) kept.insert(name);
        const int month = month_index(date);
        // With today in 2026-12 (24323), a backup of 2026-01 (24312) is 11 months back and can be
        // kept; one of 2025-12 (24311) is 12 back and cannot. One dated in a later month than
        // today's gets no place by month, though it still counts among the newest.
        const bool within_the_months = month <= this_month && this_month - month < MONTHS_WITH_A_BACKUP_KEPT;
        if (within_the_months && months_with_one_kept.insert(month).second) kept.insert(name);
    }
    std::vector<std::string> removed;
    for (const auto& [date, name] : daily_by_date)
        if (!kept.count(name)) removed.push_back(name);
    return removed;
}

void copy_store(const fs::path& source, const fs::path& target) {
    // Beside the target, so that the last step is a rename within one folder and no half-written
    // file appears under the target's name.
    const fs::path temporary = with_suffix(target, ".part");
    // Clears what an interrupted run may have left, so the copy starts from a new file.
    remove_quietly(temporary);
    RemovedUnlessKept temporary_guard(temporary);
    {
        // The block closes both connections before the file is renamed, or removed by the guard if
        // something throws.
        Connection from(source, OpenMode::read_only);
        Connection to(temporary);
        // The copy is only a temporary file until it is complete and checked: it needs no journal.
        to.execute("PRAGMA journal_mode = OFF");
        OnlineBackup(to, from).run();
        // The check reads the copy, not the source, so it also catches damage that came over with
        // the pages.
        if (std::optional<std::string> problem = integrity_problem(to))
            throw StoreError("the copy of " + source.string() + " failed its integrity check: " + *problem);
    }
    move_file(temporary, target);
    // Comes after the move: if the rename throws, the guard still removes the temporary file.
    temporary_guard.keep();
    sync_folder(target.parent_path());
}

std::optional<std::string> take_daily_backup(const fs::path& data_file) {
    const fs::path folder = backups_folder(data_file);
    const std::string today = today_iso();
    const fs::path target = folder / daily_backup_name(today);
    std::error_code error;
    // The rotation is skipped as well, so it runs once for each new daily backup and not at every
    // start.
    if (fs::exists(target, error)) return std::nullopt;
    try {
        make_folder(folder);
        copy_store(data_file, target);
    } catch (const std::exception& failure) {
        return std::string("today's backup of ") + data_file.string() + " failed: " + failure.what();
    }
    // Kept apart from the copy, so old backups are removed only once today's is in place, and the
    // message tells which of the two failed.
    try {
        rotate(folder, today);
    } catch (const std::exception& failure) {
        return std::string("the rotation of the backups failed: ") + failure.what();
    }
    return std::nullopt;
}

namespace {

/// Gives the heap the copy freed back to the system. Taken beside the open window, the copy's page
/// caches would otherwise stay in its resident memory for the rest of the run.
void release_freed_memory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace

void defer_daily_backup(const fs::path& data_file) {
    // The path is captured by copy because the action runs after this call has returned.
    before_next_read_write_open([data_file] {
        report_backup_failure(take_daily_backup(data_file));
        release_freed_memory();
    });
}

void take_pending_daily_backup() {
    run_pending_open_action();
}

std::optional<std::string> take_before_upgrade_backup(const fs::path& data_file) {
    const fs::path folder = backups_folder(data_file);
    const fs::path target = folder / before_upgrade_backup_name(today_iso());
    // One taken earlier today holds this same earlier layout: an upgrade that failed is being retried.
    std::error_code error;
    if (fs::exists(target, error)) return std::nullopt;
    try {
        make_folder(folder);
        // No rotation follows, as it leaves backups of this kind alone. A failure goes back to the
        // caller, who decides whether the upgrade goes on.
        copy_store(data_file, target);
    } catch (const std::exception& failure) {
        return std::string("the backup before upgrading ") + data_file.string() +
               " failed: " + failure.what();
    }
    return std::nullopt;
}

void report_backup_failure(const std::optional<std::string>& failure) {
    if (failure) std::cerr << "Paylune: " << *failure << std::endl;
}

fs::path restore_backup(const fs::path& data_file, const fs::path& backup) {
    std::error_code error;
    if (!fs::is_regular_file(backup, error))
        throw StoreError("there is no backup file at " + backup.string());
    // A bare file name has an empty parent path, which cannot be created as a folder; "." stands
    // for the same place.
    const fs::path folder = data_file.parent_path().empty() ? fs::path(".") : data_file.parent_path();
    make_folder(folder);
    const fs::path staged = with_suffix(data_file, ".restoring");
    // The backup is copied rather than moved, so it stays in its folder. Up to the first move
    // below the current data file has not been touched, and a bad backup is refused before that
    // point.
    copy_store(backup, staged);
    // Takes over once copy_store has succeeded, which cleans up after its own failures. Declared
    // before moves, it is destroyed after it: the current file is put back first, then the staged
    // copy is removed.
    RemovedUnlessKept staged_guard(staged);
    require_store_tables(staged);

    Moves moves;
    fs::path replaced;
    if (fs::exists(data_file, error)) {
        make_folder(backups_folder(data_file));
        // Two restores in the same second would build the same name, and a rename onto it would
        // destroy the file the first one set aside.
        replaced = free_name(backups_folder(data_file), replaced_file_name(local_now()));
        moves.move(data_file, replaced);
        // A journal left beside the name would otherwise be played back into the restored file.
        for (const char* suffix : COMPANION_SUFFIXES)
            if (fs::exists(with_suffix(data_file, suffix), error))
                moves.move(with_suffix(data_file, suffix), with_suffix(replaced, suffix));
    }
    // Until commit, an exception puts the data file and its companions back under their old names.
    moves.move(staged, data_file);
    moves.commit();
    staged_guard.keep();
    sync_folder(folder);
    return replaced;
}

std::vector<BackupFile> list_backups(const fs::path& data_file) {
    const fs::path folder = backups_folder(data_file);
    std::vector<BackupFile> backups;
    std::error_code error;
    // A missing folder means no backup has been made yet, which gives an empty list and not an
    // error.
    if (!fs::exists(folder, error)) return backups;
    for (const auto& item : fs::directory_iterator(folder)) {
        std::optional<BackupName> name = parse_backup_name(item.path().filename().string());
        // Other files in the folder, such as a ".part" copy, have names that do not parse and are
        // passed over, as is a folder with a backup's name.
        if (!name || !item.is_regular_file()) continue;
        backups.push_back({item.path(), *name, item.file_size()});
    }
    // Within a day a start takes the before-upgrade backup first, then the daily one; a restore comes later.
    auto newest_first = [](const BackupFile& a, const BackupFile& b) {
        // The time is empty except for replaced files, and empty text sorts lowest, so replaced
        // files come first within their day. The rank then puts the daily backup above the
        // before-upgrade one, and the path makes the order definite for equal keys.
        auto key = [](const BackupFile& file) {
            return std::make_tuple(file.name.date, file.name.time, kind_rank(file.name.kind), file.path);
        };
        return key(a) > key(b);
    };
    std::sort(backups.begin(), backups.end(), newest_first);
    return backups;
}

int restore_backup_command(const fs::path& data_dir, const fs::path& backup, std::ostream& out,
                           std::ostream& err) {
    const fs::path data_file = data_dir / DATA_FILE_NAME;
    // Catches std::exception because std::filesystem may throw its own errors beside StoreError;
    // either way the caller gets an exit code.
    try {
        fs::path replaced = restore_backup(data_file, backup);
        out << "Restored " << backup.string() << " to " << data_file.string();
        if (!replaced.empty()) out << "; the file it replaced is " << replaced.string();
        out << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        err << "Paylune: cannot restore " << backup.string() << ": " << failure.what() << std::endl;
        return 1;
    }
}

int list_backups_command(const fs::path& data_dir, std::ostream& out, std::ostream& err) {
    const fs::path data_file = data_dir / DATA_FILE_NAME;
    try {
        std::vector<BackupFile> backups = list_backups(data_file);
        if (backups.empty()) {
            out << "No backups in " << backups_folder(data_file).string() << std::endl;
            return 0;
        }
        // The widest size must be known before the first line is written, so the list is walked
        // twice.
        std::size_t size_width = 0;
        for (const BackupFile& backup : backups)
            size_width = std::max(size_width, grouped_bytes(backup.size).size());
        for (const BackupFile& backup : backups)
            out << listing_line(backup, size_width) << "\n";
        out.flush();
        return 0;
    } catch (const std::exception& failure) {
        err << "Paylune: cannot list the backups in " << backups_folder(data_file).string() << ": "
            << failure.what() << std::endl;
        return 1;
    }
}

} // namespace paylune
