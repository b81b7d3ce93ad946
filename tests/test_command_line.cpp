// The command line as a user meets it: the real program started as a process with no display,
// its exit code, what it prints and what it leaves in the files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "database.h"
#include "reliability_support.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

// What one run of the program left behind. The exit code starts at -1, which no ended process
// yields, so a value that finish never filled in stands out.
struct Finished {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// With `ordinary` the child gives up root before it starts the program. If the tests don't run as
// root there is nothing to give up, and both values behave alike.
enum class User { same, ordinary };

/// argv and envp for execve; the environment has no DISPLAY and no QT_QPA_PLATFORM unless given.
struct ProcessSpec {
    fs::path program = PAYLUNE_PROGRAM;
    std::vector<std::string> args;
    std::vector<std::string> env;
    User user = User::same;
};

// Builds the null-terminated pointer array execve expects. The pointers lead into `texts`, so that
// vector must outlive the result and must not be changed while it is in use.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

/// Starts the program; its output goes to files in `folder`. Gives the child's pid, or -1.
pid_t start(ProcessSpec launch, const fs::path& folder) {
    std::vector<std::string> argv{launch.program.string()};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    // The environment is built from nothing rather than inherited, so the developer's own DISPLAY,
    // XDG folders or home can't influence a run.
    std::vector<std::string> envp{"LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + (folder / "home").string()};
    envp.insert(envp.end(), launch.env.begin(), launch.env.end());
    // All strings and arrays are made before the fork, so the child has only system calls left to
    // do before execve.
    std::vector<char*> argv_c = c_strings(argv), envp_c = c_strings(envp);
    const std::string out = (folder / "stdout").string(), err = (folder / "stderr").string();
    pid_t pid = ::fork();
    // Covers both the parent, which gets the child's pid, and a failed fork, which gives -1. Only
    // the child goes on below.
    if (pid != 0) return pid;
    int in_fd = ::open("/dev/null", O_RDONLY);
    // Every run in the same folder reuses these two files; O_TRUNC keeps an earlier run's output
    // from showing up in the next result.
    int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child reports its own failures through exit codes: 126 for redirection, 125 for the
    // change of user, 127 for a program that couldn't be started. Tests look for 125 to skip
    // themselves.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(126);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    // The order matters: groups first, then the group id, the user id last, because after setuid
    // the process may no longer change its groups. The output files are already open, so the
    // ordinary user needs no right to create them.
    if (launch.user == User::ordinary && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(125);
    ::execve(argv_c[0], argv_c.data(), envp_c.data());
    ::_exit(127);
}

// Blocks until the child has ended and only then reads its output, so both files are complete. A
// program that doesn't exit by itself would hang the test here.
Finished finish(pid_t pid, const fs::path& folder) {
    Finished finished;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus the signal number, as shells show it: SIGSEGV, 11, gives
    // 139 and so can't pass for a normal exit with 0.
    finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.out = file_bytes(folder / "stdout");
    finished.err = file_bytes(folder / "stderr");
    return finished;
}

// Counts newline characters, so a last line without one isn't counted: "a\nb" gives 1.
std::size_t line_count(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

// Gives each test a fresh folder with a store holding one month, June 2025, with one paid and one
// unpaid entry. The store is written in the test process through the program's own database
// functions; the program under test then opens it in a process of its own.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        open_to_others(_folder.path());
        fs::create_directories(_folder / "home");
        fs::create_directories(_data);
        set_db_path(_store);
        init_db();
        MonthRecord june = get_or_create_month(2025, 6);
        update_month_income(june.id, 2500);
        std::int64_t rent = add_month_entry(june.id, "Rent", 800, "direct_debit", 1);
        add_month_entry(june.id, "Café £ club", 12.5, "other", std::nullopt);
        toggle_entry_paid(rent, 1, 800);
        // Taken after the last write of the set-up. Tests compare the file with these bytes to
        // prove that a run changed nothing, so a later write by a test itself would break that
        // comparison.
        _store_bytes = file_bytes(_store);
    }

    Finished run(std::vector<std::string> args, std::vector<std::string> env = {}, User user = User::same) {
        ProcessSpec launch;
        launch.args = std::move(args);
        launch.env = std::move(env);
        launch.user = user;
        return finish(start(launch, _folder.path()), _folder.path());
    }

    Finished export_month(const std::string& month, const fs::path& file) {
        return run({"--data-dir", _data.string(), "--export", month, file.string()});
    }

    /// A failure the user caused: non-zero, one line on stderr naming the program, the store as it was.
    void expect_one_line_failure(const Finished& finished, const std::string& mentions, const char* what) {
        // Only non-zero is asked for here; the exact code 2 belongs to arguments that can't be
        // parsed.
        EXPECT_NE(finished.exit_code, 0) << what;
        // rfind with position 0 can match only at the very start, so this means "begins with".
        EXPECT_EQ(finished.err.rfind("Paylune: ", 0), 0u) << what << ": " << finished.err;
        EXPECT_EQ(line_count(finished.err), 1u) << what << ": " << finished.err;
        EXPECT_NE(finished.err.find(mentions), std::string::npos) << what << ": " << finished.err;
        EXPECT_EQ(finished.out, "") << what;
        EXPECT_EQ(file_bytes(_store), _store_bytes) << what;
    }

    // The order of these members matters: `_data` is initialised from `_folder`, and `_store` from
    // `_data`.
    ScratchFolder _folder;
    fs::path _data = _folder / "data";
    fs::path _store = _data / "paylune.db";
    std::string _store_bytes;
};

TEST_F(CommandLine, VersionAndHelpPrintAndExitAtOnce) {
    Finished version = run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "Paylune v1.1\n");
    EXPECT_EQ(version.err, "");

    Finished help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.err, "");
    for (const char* shown :
         {"Usage: ", "--help", "--version", "--data-dir <DIR>", "--export <YYYY-MM> <FILE>"})
        EXPECT_NE(help.out.find(shown), std::string::npos) << shown << " missing from:\n" << help.out;
}

TEST_F(CommandLine, ArgumentsThatDoNotReadPrintTheUsageAndExit2) {
    // Passed as the data folder but never created, so its absence afterwards shows that the
    // arguments were refused before any data folder was made.
    const fs::path untouched = _folder / "never-made";
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-x"},
        {"--export"},
        {"--export", "2025-06"},
        {"--export", "2025-06", "a.txt", "b.txt"},
        {"stray.txt"},
        {"--data-dir="},
    };
    for (std::vector<std::string> args : cases) {
        std::string shown;
        for (const std::string& arg : args)
            shown += arg + " ";
        // {"--bogus"} runs as --data-dir <folder>/never-made --bogus. The empty --data-dir= is
        // itself the faulty argument, so it runs without a valid one in front.
        if (args.front() != "--data-dir=") args.insert(args.begin(), {"--data-dir", untouched.string()});
        Finished finished = run(args);
        EXPECT_EQ(finished.exit_code, 2) << shown;
        EXPECT_EQ(finished.err.rfind("Paylune: ", 0), 0u) << shown << ": " << finished.err;
        EXPECT_NE(finished.err.find("Usage: "), std::string::npos) << shown;
        EXPECT_EQ(finished.out, "") << shown;
        EXPECT_FALSE(fs::exists(untouched)) << shown;
        EXPECT_FALSE(fs::exists(_folder / "a.txt") || fs::exists(_folder / "stray.txt")) << shown;
    }
}

TEST_F(CommandLine, ExportWritesTheFormatTheExtensionNames) {
    // An empty `starts_with` or `contains` matches any text, which switches that check off for the
    // case.
    struct Case {
        const char* name;
        const char* starts_with;
        const char* contains;
    };
    // An xlsx file is a zip archive, hence the PK signature. The upper-case name shows that the
    // extension's case doesn't matter, and the name without an extension gets the text format.
    const Case cases[] = {
        {"june.xlsx", "PK\x03\x04", ""},       {"JUNE.XLSX", "PK\x03\x04", ""},
        {"june.html", "", "Café £ club"},      {"june.txt", "==========", "PAYLUNE — JUNE 2025"},
        {"june", "==========", "Café £ club"},
    };
    for (const Case& c : cases) {
        const fs::path file = _folder / c.name;
        Finished finished = export_month("2025-06", file);
        EXPECT_EQ(finished.exit_code, 0) << c.name << ": " << finished.err;
        EXPECT_EQ(finished.err, "") << c.name;
        EXPECT_EQ(finished.out, "Saved to: " + file.string() + "\n") << c.name;
        const std::string written = file_bytes(file);
        EXPECT_EQ(written.rfind(c.starts_with, 0), 0u) << c.name;
        EXPECT_NE(written.find(c.contains), std::string::npos) << c.name;
        if (std::string(c.name).find(".html") != std::string::npos) {
            EXPECT_NE(written.find("<html"), std::string::npos) << c.name;
        }
        fs::remove(file);
    }
    EXPECT_EQ(file_bytes(_store), _store_bytes) << "an export only reads the store";
}

TEST_F(CommandLine, AMonthNotOnRecordIsRefusedAndNotCreated) {
    const fs::path earlier = _folder / "report.txt";
    // The target exists beforehand, so the test also notices an export that empties the file
    // before it finds the month missing.
    put_file(earlier, "an earlier report");
    expect_one_line_failure(export_month("2025-07", earlier), "2025-07 is not on record", "next month");
    EXPECT_EQ(file_bytes(earlier), "an earlier report");
    EXPECT_EQ(RawDb(_store).rows("SELECT year, month FROM months"),
              (std::vector<std::vector<std::string>>{{"2025", "6"}}));
}

TEST_F(CommandLine, MonthTextThatIsNoMonthIsRefused) {
    // The empty string still counts as an argument, so --export has both its values and the
    // refusal concerns the month, in one line without the usage text.
    for (const char* month : {"2025-13", "June 2025", "25-06", ""}) {
        expect_one_line_failure(export_month(month, _folder / "out.txt"), "is not a month", month);
        EXPECT_FALSE(fs::exists(_folder / "out.txt")) << month;
    }
}

TEST_F(CommandLine, ExportFromAFolderWithoutAStoreCreatesNothing) {
    const fs::path empty = _folder / "no-data-here";
    Finished finished =
        run({"--data-dir", empty.string(), "--export", "2025-06", (_folder / "out.txt").string()});
    expect_one_line_failure(finished, "no data file", "missing data folder");
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_FALSE(fs::exists(_folder / "out.txt"));
}

TEST_F(CommandLine, AFailedWriteLeavesTheEarlierFileAsItWas) {
    // A folder the user may read but not write, holding an earlier report.
    const fs::path reports = _folder / "reports";
    fs::create_directories(reports);
    const fs::path earlier = reports / "june.html";
    put_file(earlier, "the earlier page");
    // Without write permission on the folder no file can be created or replaced in it. Root
    // ignores these modes, which is why the run needs User::ordinary.
    fs::permissions(reports, fs::perms(0555));
    // The other user must be able to read the store, or the export would fail before it reached
    // the write being tested.
    fs::permissions(_store, fs::perms(0644));
    Finished finished =
        run({"--data-dir", _data.string(), "--export", "2025-06", earlier.string()}, {}, User::ordinary);
    if (finished.exit_code == 125) GTEST_SKIP() << "cannot switch to an ordinary user";
    expect_one_line_failure(finished, earlier.string(), "read-only folder");
    EXPECT_EQ(file_bytes(earlier), "the earlier page");
    // One directory entry means only the earlier report is there, with no temporary file left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(reports), fs::directory_iterator()), 1);
}

TEST_F(CommandLine, AnInstalledCopyReadsTheUsersDataFolder) {
    // A copy in a folder its user cannot write, as under /usr/bin, with the store in XDG_DATA_HOME.
    const fs::path bin = _folder / "usr" / "bin";
    fs::create_directories(bin);
    fs::copy_file(PAYLUNE_PROGRAM, bin / "paylune");
    fs::permissions(bin, fs::perms(0555));
    const fs::path xdg = _folder / "xdg";
    fs::create_directories(xdg / "paylune");
    // Without options fs::copy takes the files directly inside the folder but no subfolders, which
    // is enough for the store.
    fs::copy(_data, xdg / "paylune" / "data");
    fs::permissions(xdg / "paylune" / "data" / "paylune.db", fs::perms(0644));
    fs::create_directories(_folder / "out");
    fs::permissions(_folder / "out", fs::perms(0777));

    ProcessSpec launch;
    launch.program = bin / "paylune";
    // No --data-dir is given, so the program has to find the store through XDG_DATA_HOME.
    launch.args = {"--export", "2025-06", (_folder / "out" / "june.txt").string()};
    launch.env = {"XDG_DATA_HOME=" + xdg.string()};
    launch.user = User::ordinary;
    Finished finished = finish(start(launch, _folder.path()), _folder.path());
    if (finished.exit_code == 125) GTEST_SKIP() << "cannot switch to an ordinary user";
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_NE(file_bytes(_folder / "out" / "june.txt").find("PAYLUNE — JUNE 2025"), std::string::npos);
    // Nothing may appear beside the program either, even though the store was found elsewhere.
    EXPECT_FALSE(fs::exists(bin / "data"));
}

TEST_F(CommandLine, TheWindowKeepsItsDataInTheFolderGiven) {
    const fs::path chosen = _folder / "new" / "nested";
    ProcessSpec launch;
    launch.args = {"--data-dir", chosen.string()};
    launch.env = {"QT_QPA_PLATFORM=offscreen"};
    // Uses start without finish because the window stays open until it is told to close.
    pid_t pid = start(launch, _folder.path());
    // Must stop the test on a failed fork: kill with pid -1 would signal every process the user
    // may signal.
    ASSERT_GT(pid, 0);
    // Polls for up to 30 seconds, 600 times 50 ms, and goes on as soon as the store appears.
    for (int i = 0; i < 600 && !fs::exists(chosen / "paylune.db"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool store_made = fs::exists(chosen / "paylune.db");
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child is still running and its pid once it has
    // ended. This has to be asked before SIGTERM, which ends the child in any case.
    const bool still_running = ::waitpid(pid, &status, WNOHANG) == 0;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(store_made) << file_bytes(_folder / "stderr");
    EXPECT_TRUE(still_running) << "the window closed by itself: " << file_bytes(_folder / "stderr");
}

} // namespace
