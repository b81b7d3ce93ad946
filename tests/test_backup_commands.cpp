// The program itself, run as the user runs it: --restore and --list-backups (exit codes, their one
// line, the files), and one window per data folder: a second start reaches the first and exits 0, a
// restore refuses to run beside the window, and the lock of a killed window is taken over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backup.h"
#include "clock.h"
#include "database.h"
#include "reliability_support.h"
#include "sqlite_handle.h"

// POSIX leaves this declaration to the program; posix_spawn needs it to pass the environment on to
// the child.
extern char** environ;

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    int exit_code = -1; ///< -1 when the program did not end by itself in time
    std::string out;
    std::string err;
};

/// One run of the program, its output kept in files so that neither side can block the other.
class Program {
public:
    Program(const fs::path& folder, std::vector<std::string> arguments)
        : _out(folder / "out"), _err(folder / "err") {
        // The number keeps the output files of several runs in one folder apart: the first run
        // writes out1 and err1, the next out2 and err2.
        static int count = 0;
        _out += std::to_string(++count);
        _err += std::to_string(count);
        arguments.insert(arguments.begin(), PAYLUNE_PROGRAM);
        // The pointers lead into the strings of arguments, so that vector must not change from
        // here until the spawn. The program's path was put in front before this, as a program
        // expects its own name first.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // The argument list has no length of its own; a null pointer marks its end.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // Descriptors 1 and 2, standard output and error, are opened onto the files inside the
        // child, so the test's own streams stay as they are.
        posix_spawn_file_actions_addopen(&files, 1, _out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, _err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (::posix_spawn(&_pid, PAYLUNE_PROGRAM, &files, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    // A test that stops early at a failed ASSERT still leaves no program running. After a run that
    // has ended, kill() finds no process id and does nothing.
    ~Program() { kill(SIGKILL); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return _pid; }
    bool running() {
        if (_pid <= 0) return false;
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs. Any other result means there
        // is nothing left to wait for.
        if (::waitpid(_pid, &status, WNOHANG) == 0) return true;
        _status = status;
        // Once the child is reaped the system may give its number to another process, so it is
        // forgotten here and a later kill() cannot hit a stranger. From then on pid() gives -1.
        _pid = -1;
        return false;
    }
    /// Waits for the program to end by itself.
    Outcome finish(std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        Outcome outcome;
        // Asked again because the loop also ends at the deadline. A program still running then is
        // killed and its exit code stays -1, as it does for one that was ended by a signal.
        if (running()) {
            kill(SIGKILL);
        } else if (WIFEXITED(_status)) {
            outcome.exit_code = WEXITSTATUS(_status);
        }
        // Read after the program has ended, so the output is complete.
        outcome.out = file_bytes(_out);
        outcome.err = file_bytes(_err);
        return outcome;
    }
    /// Ends the program as a crash would, and reaps it.
    void kill(int signal) {
        if (_pid <= 0) return;
        ::kill(_pid, signal);
        ::waitpid(_pid, &_status, 0);
        _pid = -1;
    }
    std::string err() const { return file_bytes(_err); }

private:
    fs::path _out, _err;
    pid_t _pid = -1;
    // The raw value from waitpid, which the W... macros take apart; it is not an exit code itself.
    int _status = 0;
};

/// The process that the data folder's lock file names.
std::string lock_owner(const fs::path& data) {
    // A missing or empty lock file gives an empty string, which equals no process id, so callers
    // need no check of their own.
    std::ifstream in(data / "paylune.lock");
    std::string pid;
    std::getline(in, pid);
    return pid;
}

/// Waits until the window has taken the folder's lock.
bool window_is_up(Program& window, const fs::path& data) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Gives up at once when the program has ended, instead of waiting out the 30 seconds.
        if (!window.running()) return false;
        // The lock must name this very process. A lock left behind by an earlier window does not
        // count, which the take-over test depends on.
        if (lock_owner(data) == std::to_string(window.pid())) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// A newline at the end adds no empty line: "a\n" gives one line, so a count of 1 means exactly one
// message.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Commands : public ::testing::Test {
protected:
    // Leaves two data files that differ in one entry: the current one holds Rent, the backup holds
    // Rent and Gym. The tests tell from the names which of them is in place.
    void SetUp() override {
        set_db_path(_db);
        init_db();
        MonthRecord june = get_or_create_month(2026, 6);
        add_month_entry(june.id, "Rent", 800, "direct_debit", 1);
        fs::create_directories(_backups);
        // A backup made a while ago holding one more entry than the file has now.
        const fs::path made = _folder / "made.db";
        // The store works on one path at a time, so it is pointed at the second file to build it
        // with the ordinary calls and then pointed back.
        set_db_path(made);
        init_db();
        MonthRecord old_june = get_or_create_month(2026, 6);
        add_month_entry(old_june.id, "Rent", 800, "direct_debit", 1);
        add_month_entry(old_june.id, "Gym", 30, "other", 5);
        set_db_path(_db);
        // The file moves into the backup folder under a daily backup's name once the store has
        // been pointed away from it. The date the listing shows comes from that name.
        fs::rename(made, _saved);
    }

    std::vector<std::string> entry_names(const fs::path& file) {
        std::vector<std::string> names;
        // Opened for reading only, so that the look at the file can neither create it nor change
        // its entries.
        RawDb db(file, SQLITE_OPEN_READONLY);
        // A window started just before may still be writing its month.
        sqlite3_busy_timeout(db.handle(), BUSY_TIMEOUT_MS);
        for (auto& row : db.rows("SELECT name FROM month_entries ORDER BY id"))
            names.push_back(row[0]);
        return names;
    }

    Outcome run(std::vector<std::string> arguments) {
        // Added to each command run through here, so that it works on the test's own folder and
        // not on the user's data.
        arguments.insert(arguments.end(), {"--data-dir", _data.string()});
        return Program(_folder.path(), arguments).finish();
    }

    std::vector<std::string> replaced_files() {
        std::vector<std::string> names;
        // The order of a directory listing is not defined; the callers expect no file or one, so
        // it does not matter to them.
        for (const auto& item : fs::directory_iterator(_backups))
            if (item.path().filename().string().starts_with("paylune-replaced-"))
                names.push_back(item.path());
        return names;
    }

    // Members are initialised in the order of declaration and each path is built from one above
    // it, so the order must stay. The folder comes first and is therefore also removed last.
    ScratchFolder _folder;
    fs::path _data = _folder / "data";
    fs::path _db = _data / "paylune.db";
    fs::path _backups = _data / "backups";
    fs::path _saved = _backups / "paylune-2026-12-01.db";
};

TEST_F(Commands, RestorePutsTheBackupInPlaceAndMovesTheCurrentFileAside) {
    // Kept to show that the file moved aside is the old one unchanged, not a copy written anew.
    const std::string current = file_bytes(_db);
    Outcome restored = run({"--restore", _saved.string()});
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(restored.err, "");
    EXPECT_EQ(entry_names(_db), (std::vector<std::string>{"Rent", "Gym"}));
    std::vector<std::string> replaced = replaced_files();
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(file_bytes(replaced[0]), current) << "the replaced file is not the file as it was";
    // The whole line is compared, so the names of the backup, the restored file and the replaced
    // file must all be right.
    EXPECT_EQ(restored.out, "Restored " + _saved.string() + " to " + _db.string() +
                                "; the file it replaced is " + replaced[0] + "\n");
    EXPECT_TRUE(fs::exists(_saved)) << "the backup itself is kept";
}

/// A store with enough entries to span many pages, one page in the middle scribbled over.
void write_damaged_store(const fs::path& file) {
    // Leaves the store pointing at the damaged file; the caller has to set the path back.
    set_db_path(file);
    init_db();
    MonthRecord june = get_or_create_month(2026, 6);
    // A small store might have too few pages for one in the middle that is not the first, which
    // holds the file header.
    for (int i = 0; i < 400; ++i)
        add_month_entry(june.id, "Entry " + std::to_string(i), i, "other", std::nullopt);
    std::string bytes = file_bytes(file);
    const std::size_t page = 4096;
    // The integer divisions give the start of a middle page: 40960 bytes are 10 pages, half is 5,
    // and 5 * 4096 = 20480. The header stays whole, so the file still opens as a database and the
    // integrity check has to find the damage.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / page / 2 * page), page, '\x5a');
    put_file(file, bytes);
}

struct RefusedRestore {
    const char* what;
    std::function<void(const fs::path&)> make; ///< writes the candidate backup (or nothing)
    std::string reason;                        ///< what the one line on standard error says
};

// Each case must be refused for its own reason. SQLite takes a file of zero length for an empty
// database, so the last one fails for its missing table and not as "not a database".
const RefusedRestore REFUSED_RESTORES[] = {
    {"missing_file", [](const fs::path&) {}, "there is no backup file at"},
    {"damaged_backup", write_damaged_store, "failed its integrity check"},
    {"not_a_database", [](const fs::path& file) { put_file(file, std::string(4096, 'x')); },
     "file is not a database"},
    {"empty_file", [](const fs::path& file) { put_file(file, ""); },
     "it is not a Paylune data file (it has no table recurring_payments)"},
};

// Commands brings the prepared folder and the helpers, WithParamInterface the case at hand.
class RefusedRestores : public Commands, public ::testing::WithParamInterface<RefusedRestore> {};

TEST_P(RefusedRestores, LeaveTheCurrentFileUntouchedAndSayWhyOnOneLine) {
    const fs::path backup = _folder / "candidate.db";
    GetParam().make(backup);
    // Making the candidate may have moved the store to another file, so the path is set back
    // before the current file is read.
    set_db_path(_db);
    const std::string before = file_bytes(_db);
    Outcome refused = run({"--restore", backup.string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(lines_of(refused.err).size(), 1u) << refused.err;
    EXPECT_TRUE(refused.err.starts_with("Paylune: cannot restore " + backup.string() + ": ")) << refused.err;
    EXPECT_NE(refused.err.find(GetParam().reason), std::string::npos) << refused.err;
    // Compared inside EXPECT_TRUE, so that a failure prints the short message and not two whole
    // database files.
    EXPECT_TRUE(file_bytes(_db) == before) << "the current file changed";
    // A refusal has to come before the current file is moved aside, so no replaced file may exist,
    // nor a partly written one under the two names below.
    EXPECT_EQ(replaced_files(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(_data / "paylune.db.restoring"));
    EXPECT_FALSE(fs::exists(_data / "paylune.db.restoring.part"));
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedRestores, ::testing::ValuesIn(REFUSED_RESTORES),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Commands, ListBackupsShowsEveryBackupNewestFirstWithDateAndSize) {
    // The size has seven digits, so that two separators are needed and the text fills the column
    // of nine characters exactly.
    put_file(_backups / "paylune-before-upgrade-2025-03-04.db", std::string(1234567, 'b'));
    put_file(_backups / "paylune-replaced-2026-12-01-174502.db", "r");
    // Neither this file nor the unfinished one below may appear in the list, which is expected to
    // have three lines.
    put_file(_backups / "notes.txt", "not a backup");
    put_file(_backups / "paylune-2026-12-02.db.part", "not complete");
    Outcome listed = run({"--list-backups"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    const std::string saved_size = std::to_string(fs::file_size(_saved));
    auto grouped = [](std::string digits) {
        // Goes from the right in steps of three: "1234567" gets a comma at 4, then at 1, and
        // becomes "1,234,567". The position is a signed int because it falls below zero at the
        // end, here to -2.
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<std::size_t>(at), ",");
        return digits;
    };
    // Right-aligns to nine characters: "1" gets eight spaces. A longer text must not be passed in,
    // since the subtraction is unsigned and would wrap round.
    auto size_column = [](const std::string& text) { return std::string(9 - text.size(), ' ') + text; };
    // Two backups share the date 2026-12-01; the one whose name carries a time comes before the
    // daily one, which shows blanks in place of the time.
    EXPECT_EQ(lines_of(listed.out),
              (std::vector<std::string>{
                  "2026-12-01 17:45:02  replaced        " + size_column("1") + " bytes  " +
                      (_backups / "paylune-replaced-2026-12-01-174502.db").string(),
                  "2026-12-01           daily           " + size_column(grouped(saved_size)) + " bytes  " +
                      _saved.string(),
                  "2025-03-04           before upgrade  " + size_column("1,234,567") + " bytes  " +
                      (_backups / "paylune-before-upgrade-2025-03-04.db").string(),
              }));
}

TEST_F(Commands, ListBackupsWithNoneSaysSo) {
    // Removes the one backup but leaves its folder, so this is the case of an empty folder, not a
    // missing one.
    fs::remove(_saved);
    Outcome listed = run({"--list-backups"});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.out, "No backups in " + _backups.string() + "\n");
}

TEST_F(Commands, ASecondStartReachesTheRunningWindowAndExitsWithoutOpeningAnother) {
    Program first(_folder.path(), {"--data-dir", _data.string()});
    // The first window must hold the lock before the second start, or either of them could become
    // the one that stays.
    ASSERT_TRUE(window_is_up(first, _data)) << first.err();
    Outcome second = Program(_folder.path(), {"--data-dir", _data.string()}).finish(20s);
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_TRUE(first.running()) << "the first window ended";
    // The second start must not have written its own number into the lock on its way out.
    EXPECT_EQ(lock_owner(_data), std::to_string(first.pid()));
}

TEST_F(Commands, TheDaysFirstStartTakesTodaysBackupWithItsWindowOpen) {
    const fs::path todays = _backups / daily_backup_name(today_iso());
    Program window(_folder.path(), {"--data-dir", _data.string()});
    ASSERT_TRUE(window_is_up(window, _data)) << window.err();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The lock is taken before the backup is sure to exist, so the file needs a wait of its own.
    // The loop also stops when the window ends, and the check below then prints its error output.
    while (!fs::exists(todays) && window.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(todays)) << "no backup of today: " << window.err();
    // Rent alone shows that the backup was made from the current file; the one prepared in SetUp
    // also holds Gym.
    EXPECT_EQ(entry_names(todays), std::vector<std::string>{"Rent"});
    EXPECT_TRUE(window.running()) << window.err();
}

TEST_F(Commands, RestoreRefusesWhileAWindowIsOpenOnTheFolder) {
    Program window(_folder.path(), {"--data-dir", _data.string()});
    ASSERT_TRUE(window_is_up(window, _data)) << window.err();
    // The same command succeeds in the first test, so the open window is what makes the difference
    // here.
    Outcome refused = run({"--restore", _saved.string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "Paylune: cannot restore while Paylune is open on " + _data.string() +
                               ": close its window first\n");
    EXPECT_EQ(entry_names(_db), std::vector<std::string>{"Rent"}) << "the backup was put in place";
    EXPECT_EQ(replaced_files(), std::vector<std::string>{});
    EXPECT_TRUE(window.running());

    // SIGKILL gives the program no chance to tidy up, so the restore that follows has to see for
    // itself that the lock's owner is gone.
    window.kill(SIGKILL);
    Outcome restored = run({"--restore", _saved.string()});
    EXPECT_EQ(restored.exit_code, 0) << "the lock of the killed window was obeyed: " << restored.err;
    EXPECT_EQ(entry_names(_db), (std::vector<std::string>{"Rent", "Gym"}));
}

TEST_F(Commands, TheLockOfAKilledWindowIsTakenOverByTheNextStart) {
    Program crashed(_folder.path(), {"--data-dir", _data.string()});
    ASSERT_TRUE(window_is_up(crashed, _data)) << crashed.err();
    crashed.kill(SIGKILL);
    // Makes sure there is a leftover lock at all; without one the next start would be an ordinary
    // one and prove nothing.
    ASSERT_TRUE(fs::exists(_data / "paylune.lock")) << "the killed window left no lock to take over";

    Program next(_folder.path(), {"--data-dir", _data.string()});
    // The lock still names the killed process at first, so this turns true only when the new
    // window has put its own number there.
    ASSERT_TRUE(window_is_up(next, _data)) << "the next start did not open its window: " << next.err();
    // A third start shows that the lock taken over works like a fresh one: it finds the running
    // window and exits with 0.
    Outcome third = Program(_folder.path(), {"--data-dir", _data.string()}).finish(20s);
    EXPECT_EQ(third.exit_code, 0) << third.err;
    EXPECT_TRUE(next.running());
}

} // namespace
