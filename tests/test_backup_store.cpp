// The backups the program takes of its data file: today's copy at start-up and its rotation over real
// days, the copy under another program's lock, a damaged source refused, a failure that never throws,
// the backup before the upgrade, and restore's handling of what lies beside the current file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "backup.h"
#include "clock.h"
#include "database.h"
#include "earlier_layout.h"
#include "reliability_support.h"
#include "sqlite_handle.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// The time of day shows up in the names of replaced files, where 9:30:15 is written as 093015.
constexpr LocalTime DEC_20{2026, 12, 20, 9, 30, 15};

/// Every row of the three tables, to compare a copy with its source.
std::string dump(const fs::path& file) {
    // Opened read-only, so that looking at a file's contents cannot become a change to it.
    RawDb db(file, SQLITE_OPEN_READONLY);
    std::string out;
    for (const char* table : {"recurring_payments", "months", "month_entries"}) {
        out += std::string("[") + table + "]\n";
        // SQLite promises no row order without ORDER BY, and two dumps are compared as plain text.
        for (auto& row : db.rows(std::string("SELECT * FROM ") + table + " ORDER BY id")) {
            for (auto& value : row)
                out += value + "|";
            out += "\n";
        }
    }
    return out;
}

// Passing an error code makes a missing folder give an empty list instead of an exception, so an
// empty result means either no folder or nothing in it. The names are sorted because directory
// order is unspecified.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error))
        names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a small current store in a scratch folder of its own: one month with two
// entries, and one recurring payment.
class Backups : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock decides the date in each backup's name, and the path must be set before
        // init_db, which creates the store there.
        set_fixed_clock(DEC_20);
        set_db_path(_db);
        init_db();
        _june = get_or_create_month(2026, 6).id;
        update_month_income(_june, 2500);
        add_month_entry(_june, "Rent", 800, "direct_debit", 1);
        // The non-ASCII name, the fractional amount and the absent last value make the dumps
        // compare more than plain text and whole numbers.
        add_month_entry(_june, "Café ☕", 3.5, "variable", std::nullopt);
        add_recurring_payment("Phone", 20, "direct_debit", 12, std::nullopt, std::nullopt, 0, "");
    }
    // The fixed time outlives the fixture object, so it is cleared here to keep it from reaching
    // the next test.
    void TearDown() override { set_fixed_clock(std::nullopt); }

    fs::path backup(const std::string& name) const { return _backups / name; }

    // The order of these members matters: each path is built from the one above it, starting with
    // the scratch folder.
    ScratchFolder _folder;
    fs::path _data = _folder / "data";
    fs::path _db = _data / "paylune.db";
    fs::path _backups = _data / "backups";
    std::int64_t _june = 0;
};

TEST_F(Backups, TodaysBackupIsASoundCopyTakenOncePerDay) {
    // An empty result means that nothing failed; otherwise the call returns the message.
    EXPECT_EQ(take_daily_backup(_db), std::nullopt);
    ASSERT_EQ(names_in(_backups), std::vector<std::string>{"paylune-2026-12-20.db"});
    const std::string morning = dump(_db);
    EXPECT_EQ(dump(backup("paylune-2026-12-20.db")), morning);
    EXPECT_EQ(RawDb(backup("paylune-2026-12-20.db")).rows("PRAGMA integrity_check"), (Rows{{"ok"}}));

    // This change tells the two possible outcomes apart: a second copy on the same day would
    // contain Gym and differ from the morning's dump.
    add_month_entry(_june, "Gym", 30, "other", 5);
    EXPECT_EQ(take_daily_backup(_db), std::nullopt);
    EXPECT_EQ(dump(backup("paylune-2026-12-20.db")), morning) << "a later start the same day copied again";

    set_fixed_clock(LocalTime{2026, 12, 21, 8, 0, 0});
    EXPECT_EQ(take_daily_backup(_db), std::nullopt);
    EXPECT_EQ(names_in(_backups),
              (std::vector<std::string>{"paylune-2026-12-20.db", "paylune-2026-12-21.db"}));
    // The new day's copy must match the store as it is now, Gym included, which the next check
    // confirms by comparing it with the morning.
    EXPECT_EQ(dump(backup("paylune-2026-12-21.db")), dump(_db));
    EXPECT_NE(dump(backup("paylune-2026-12-21.db")), morning);
}

/// Today's backup put off while the window shows, as start-up does.
class PutOffBackup : public Backups {
protected:
    void TearDown() override {
        // Replaces any action still waiting with an empty one, so a backup that a test put off but
        // never triggered cannot run during a later test.
        before_next_read_write_open({});
        Backups::TearDown();
    }
};

// The first write opens the store for writing, and the waiting backup runs ahead of that. The copy
// must therefore equal the morning's dump while the store already holds the new entry.
TEST_F(PutOffBackup, IsTakenBeforeTheFirstChangeReachesTheFile) {
    const std::string morning = dump(_db);
    defer_daily_backup(_db);
    EXPECT_EQ(names_in(_backups), std::vector<std::string>{}) << "taken at once, not put off";

    add_month_entry(_june, "Gym", 30, "other", 5);
    ASSERT_EQ(names_in(_backups), std::vector<std::string>{"paylune-2026-12-20.db"});
    EXPECT_EQ(dump(backup("paylune-2026-12-20.db")), morning) << "the change went in before the copy";
    EXPECT_NE(dump(_db), morning) << "the change itself was lost";
    // Two entries come from SetUp and the third is Gym.
    EXPECT_EQ(get_month_entries(_june).size(), 3u);
}

TEST_F(PutOffBackup, IsTakenOnceWhenAskedAndNeverAgain) {
    defer_daily_backup(_db);
    // Asking explicitly takes the waiting backup without any write to the store, so copy and store
    // are equal here.
    take_pending_daily_backup();
    ASSERT_EQ(names_in(_backups), std::vector<std::string>{"paylune-2026-12-20.db"});
    EXPECT_EQ(dump(backup("paylune-2026-12-20.db")), dump(_db));

    // The next day within the same run: neither a store use nor another request copies again.
    set_fixed_clock(LocalTime{2026, 12, 21, 8, 0, 0});
    add_month_entry(_june, "Gym", 30, "other", 5);
    take_pending_daily_backup();
    // A further copy would carry the new date and appear as paylune-2026-12-21.db.
    EXPECT_EQ(names_in(_backups), std::vector<std::string>{"paylune-2026-12-20.db"});
}

TEST_F(PutOffBackup, AFailureIsWrittenOnceAndTheChangeStillGoesIn) {
    // A plain file at the folder's path makes creating the folder, and so the backup, fail.
    put_file(_backups, "a file where the folder should be");
    defer_daily_backup(_db);
    ::testing::internal::CaptureStderr();
    add_month_entry(_june, "Gym", 30, "other", 5);
    // The second write shows that the failed backup is not tried again: a retry would add another
    // line to the captured output.
    add_month_entry(_june, "Pool", 12, "other", 6);
    const std::string written = ::testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(written.rfind("Paylune: today's backup of " + _db.string() + " failed: ", 0), 0u) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    EXPECT_EQ(get_month_entries(_june).size(), 4u);
}

// Runs fifty daily starts, each followed by the rotation. From 7 December on, 30 November is no
// longer among the seven newest and stays only as its month's newest.
TEST_F(Backups, SixWeeksOfStartsKeepTheWeekTheMonthsNewestAndTheBeforeUpgradeBackup) {
    fs::create_directories(_backups);
    // The content is deliberately no database: the rotation must go by the name and leave the
    // file's bytes as they are.
    put_file(backup("paylune-before-upgrade-2026-10-01.db"), "kept whatever it holds");
    for (int day = 1; day <= 30; ++day) {
        set_fixed_clock(LocalTime{2026, 11, day, 9, 0, 0});
        ASSERT_EQ(take_daily_backup(_db), std::nullopt);
    }
    for (int day = 1; day <= 20; ++day) {
        set_fixed_clock(LocalTime{2026, 12, day, 9, 0, 0});
        ASSERT_EQ(take_daily_backup(_db), std::nullopt);
    }
    EXPECT_EQ(names_in(_backups), (std::vector<std::string>{"paylune-2026-11-30.db", "paylune-2026-12-14.db",
                                                            "paylune-2026-12-15.db", "paylune-2026-12-16.db",
                                                            "paylune-2026-12-17.db", "paylune-2026-12-18.db",
                                                            "paylune-2026-12-19.db", "paylune-2026-12-20.db",
                                                            "paylune-before-upgrade-2026-10-01.db"}));
    EXPECT_EQ(file_bytes(backup("paylune-before-upgrade-2026-10-01.db")), "kept whatever it holds");
}

TEST_F(Backups, AnExclusiveLockOfAnotherProgramFailsTheBackupCleanlyAndTheNextStartTakesIt) {
    // A steady clock measures the real wait; the fixed clock of the fixture would show no time
    // passing.
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::string> failure;
    {
        // An exclusive lock keeps the copy from reading the file. The enclosing block ends the
        // holder's life, so the lock is gone before the second attempt.
        LockHolder other(_db, "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.holding());
        failure = take_daily_backup(_db);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("database is locked"), std::string::npos) << *failure;
    // The timeout is in milliseconds and the measurement in seconds. The factor leaves a tenth for
    // timer inaccuracy: a timeout of 5000 would require at least 4.5 seconds.
    EXPECT_GE(seconds, 0.9 * BUSY_TIMEOUT_MS / 1000.0) << "the backup gave up before the busy timeout";
    EXPECT_EQ(names_in(_backups), std::vector<std::string>{}) << "a cut-short copy was left behind";

    EXPECT_EQ(take_daily_backup(_db), std::nullopt);
    EXPECT_EQ(dump(backup("paylune-2026-12-20.db")), dump(_db));
}

TEST_F(Backups, AWriteInProgressElsewhereIsNotInTheCopy) {
    // Taken before the other writer starts, so it holds committed rows only.
    const std::string committed = dump(_db);
    // An immediate transaction reserves the right to write but still lets others read, so the
    // backup succeeds and must leave out the uncommitted month.
    LockHolder writer(_db, "BEGIN IMMEDIATE; INSERT INTO months (year, month) VALUES (2031, 1);");
    ASSERT_TRUE(writer.holding());
    EXPECT_EQ(take_daily_backup(_db), std::nullopt);
    writer.release();
    EXPECT_EQ(dump(backup("paylune-2026-12-20.db")), committed);
}

TEST_F(Backups, ADamagedSourceIsRefusedAndNothingIsRemoved) {
    set_fixed_clock(LocalTime{2026, 12, 19, 9, 0, 0});
    ASSERT_EQ(take_daily_backup(_db), std::nullopt);
    // Yesterday's bytes are kept to show that a refused backup neither removes nor rewrites an
    // earlier one.
    const std::string yesterday = file_bytes(backup("paylune-2026-12-19.db"));
    // The entries make the file grow well beyond a few pages, so that its middle lies away from
    // the header.
    for (int i = 0; i < 300; ++i)
        add_month_entry(_june, "Entry " + std::to_string(i), i, "other", std::nullopt);
    {
        // Scribble over the middle of the entries' table, as a bad disk sector would.
        std::string bytes = file_bytes(_db);
        // Integer division picks the middle page: in a file of 12 pages, index 6, which is bytes
        // 24576 to 28671.
        const std::size_t page = 4096, damaged = bytes.size() / page / 2;
        // With at least five pages the damaged index is 2 or more. The header in page 0 stays
        // intact, so the file still opens and the integrity check has to find the damage.
        ASSERT_GT(bytes.size() / page, 4u);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(damaged * page), page, '\x5a');
        put_file(_db, bytes);
    }
    const std::string damaged = file_bytes(_db);

    set_fixed_clock(DEC_20);
    std::optional<std::string> failure = take_daily_backup(_db);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("integrity check"), std::string::npos) << *failure;
    // SQLite's integrity check can report many lines, but the message must fit on one.
    EXPECT_EQ(failure->find('\n'), std::string::npos) << "more than one line: " << *failure;
    EXPECT_EQ(names_in(_backups), std::vector<std::string>{"paylune-2026-12-19.db"});
    EXPECT_EQ(file_bytes(backup("paylune-2026-12-19.db")), yesterday);
    EXPECT_EQ(file_bytes(_db), damaged) << "the backup changed its source";
}

TEST_F(Backups, ASourceThatIsNoDatabaseIsRefused) {
    // Without SQLite's header the file is refused for what it is, before any question of damaged
    // pages.
    put_file(_db, std::string(8192, 'x'));
    std::optional<std::string> failure = take_daily_backup(_db);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("file is not a database"), std::string::npos) << *failure;
    EXPECT_EQ(names_in(_backups), std::vector<std::string>{});
}

TEST_F(Backups, AFolderThatCannotTakeTheBackupGivesAMessageNotAnException) {
    put_file(_backups, "a file where the folder should be");
    std::optional<std::string> failure = take_daily_backup(_db);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(_backups.string()), std::string::npos) << *failure;
    EXPECT_EQ(failure->find('\n'), std::string::npos) << "more than one line: " << *failure;

    // With the obstacle gone the same call succeeds, so a failure leaves nothing behind that
    // blocks a later start.
    fs::remove(_backups);
    EXPECT_EQ(take_daily_backup(_db), std::nullopt) << "the next start tries again";
    EXPECT_EQ(names_in(_backups), std::vector<std::string>{"paylune-2026-12-20.db"});
}

TEST_F(Backups, AReadOnlyBackupsFolderFailsTheBackupAndKeepsTheEarlierOnes) {
    set_fixed_clock(LocalTime{2026, 12, 19, 9, 0, 0});
    // The folder and an earlier backup must exist before the permissions are narrowed.
    ASSERT_EQ(take_daily_backup(_db), std::nullopt);
    // The ordinary user must be able to reach the backups folder, or the failure would come from
    // its parents instead.
    for (const fs::path& folder : {_folder.path(), _data})
        open_to_others(folder);
    // Others may list and enter the folder but not create files in it.
    fs::permissions(_backups, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    // Root is not held back by permission bits, so the attempt runs as an ordinary user. Its
    // findings come back as text, empty when all went as expected.
    Unprivileged outcome = run_unprivileged([&]() -> std::string {
        // The date has to move on: the 19th already has its backup, and a second call for that day
        // would succeed without writing.
        set_fixed_clock(DEC_20);
        std::optional<std::string> failure = take_daily_backup(_db);
        if (!failure) return "the backup claimed to succeed";
        if (failure->find("unable to open database file") == std::string::npos)
            return "unexpected: " + *failure;
        return "";
    });
    if (!outcome.ran) GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(outcome.problems, "");
    EXPECT_EQ(names_in(_backups), std::vector<std::string>{"paylune-2026-12-19.db"});
}

// Unlike Backups, this fixture does not call init_db, so each test chooses what the file looks
// like before the store first opens it.
class BeforeUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        set_fixed_clock(DEC_20);
        set_db_path(_db);
        // SQLite creates a missing file but not a missing folder.
        fs::create_directories(_data);
    }
    void TearDown() override { set_fixed_clock(std::nullopt); }

    // Writes the old tables through raw SQL, because init_db would create the current layout. The
    // entry refers to month 1, the id the first row of an empty table receives.
    void make_earlier_store() {
        RawDb(_db).exec(
            paylune::testing::EARLIER_LAYOUT_TABLES +
            "INSERT INTO months (year, month, income) VALUES (2024, 11, 2100);"
            "INSERT INTO month_entries (month_id, name, amount, is_paid) VALUES (1, 'Rent', 800, 1);");
    }

    ScratchFolder _folder;
    fs::path _data = _folder / "data";
    fs::path _db = _data / "paylune.db";
    fs::path _backup = _data / "backups" / "paylune-before-upgrade-2026-12-20.db";
};

TEST_F(BeforeUpgrade, TheUpgradeOfAnEarlierLayoutIsPrecededByABackupOfIt) {
    make_earlier_store();
    const std::string earlier = file_bytes(_db);
    init_db();
    ASSERT_EQ(names_in(_data / "backups"), std::vector<std::string>{"paylune-before-upgrade-2026-12-20.db"});
    RawDb copy(_backup, SQLITE_OPEN_READONLY);
    // The copy must still have the earlier layout's ten columns; a backup taken after the upgrade
    // would show the later ones too.
    EXPECT_EQ(copy.column_names("month_entries").size(), 10u);
    // The amount was inserted as 800 and reads back as 800.0, since the column stores real
    // numbers.
    EXPECT_EQ(copy.rows("SELECT name, amount, is_paid FROM month_entries"), (Rows{{"Rent", "800.0", "1"}}));
    EXPECT_EQ(copy.rows("PRAGMA integrity_check"), (Rows{{"ok"}}));
    EXPECT_EQ(RawDb(_db).column_names("month_entries").back(), "amount_paid");
    // Confirms that the upgrade did change the file, so the copy's old layout means something.
    EXPECT_NE(file_bytes(_db), earlier);
}

TEST_F(BeforeUpgrade, ACurrentOrNewFileGetsNone) {
    init_db();
    // The first call creates a new file and the second finds a current one; neither has an earlier
    // layout to save.
    init_db();
    EXPECT_FALSE(fs::exists(_data / "backups"));
}

TEST_F(BeforeUpgrade, AFailedBackupIsReportedOnceAndTheUpgradeGoesOn) {
    make_earlier_store();
    // Blocks the backups folder so that only the backup fails, not the upgrade of the file beside
    // it.
    put_file(_data / "backups", "in the way");
    ::testing::internal::CaptureStderr();
    init_db();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.starts_with("Paylune: the backup before upgrading " + _db.string() + " failed: ")) << err;
    // The new last column shows that the upgrade was carried out in spite of the failed backup.
    EXPECT_EQ(RawDb(_db).column_names("month_entries").back(), "amount_paid");
}

class Restore : public Backups {};

TEST_F(Restore, AJournalBesideTheCurrentFileTravelsWithIt) {
    ASSERT_EQ(take_daily_backup(_db), std::nullopt);
    // SQLite looks for a rollback journal under the database's name plus "-journal". Left in
    // place, it would lie beside the restored file, to which it does not belong. It is written
    // after the backup, so that taking the copy does not meet it.
    put_file(_data / "paylune.db-journal", "a journal of the file being replaced");
    fs::path replaced = restore_backup(_db, backup("paylune-2026-12-20.db"));
    EXPECT_EQ(replaced, backup("paylune-replaced-2026-12-20-093015.db"));
    EXPECT_FALSE(fs::exists(_data / "paylune.db-journal"));
    EXPECT_EQ(file_bytes(replaced.string() + "-journal"), "a journal of the file being replaced");
    EXPECT_EQ(dump(_db), dump(backup("paylune-2026-12-20.db")));
}

// The fixed clock gives both replaced files the same time, so the second needs a different name.
// The first must still hold Gym, which shows it was not overwritten.
TEST_F(Restore, TwoRestoresInOneSecondKeepBothReplacedFiles) {
    ASSERT_EQ(take_daily_backup(_db), std::nullopt);
    add_month_entry(_june, "Gym", 30, "other", 5);
    const std::string with_gym = dump(_db);
    fs::path first = restore_backup(_db, backup("paylune-2026-12-20.db"));
    fs::path second = restore_backup(_db, backup("paylune-2026-12-20.db"));
    EXPECT_NE(first, second);
    EXPECT_EQ(dump(first), with_gym);
    // The suffix that sets the second name apart does not change how it is read: kind, date and
    // time are the same.
    EXPECT_EQ(parse_backup_name(second.filename().string()),
              (BackupName{BackupKind::replaced, "2026-12-20", "093015"}));
}

TEST_F(Restore, ABackupWithoutTheStoresTablesIsRefused) {
    const fs::path other = _folder / "other.db";
    // Two of the three tables are present, so the message has to name the one that is missing.
    RawDb(other).exec(
        "CREATE TABLE months (id INTEGER PRIMARY KEY); CREATE TABLE recurring_payments (id INTEGER);");
    const std::string before = file_bytes(_db);
    // Caught by hand because the exact message is checked; FAIL is reached only if the restore
    // does not throw.
    try {
        restore_backup(_db, other);
        FAIL() << "restored a file without month_entries";
    } catch (const StoreError& failure) {
        EXPECT_STREQ(failure.what(), "it is not a Paylune data file (it has no table month_entries)");
    }
    EXPECT_EQ(file_bytes(_db), before);
    // The refusal comes before anything is moved: no backups folder was made and no partial file
    // remains.
    EXPECT_EQ(names_in(_data), (std::vector<std::string>{"paylune.db"}));
}

TEST_F(Restore, IntoAFolderWhoseFileIsGone) {
    ASSERT_EQ(take_daily_backup(_db), std::nullopt);
    const std::string saved = dump(_db);
    fs::remove(_db);
    // With no current file to set aside, there is no replaced file to name and the returned path
    // is empty.
    EXPECT_EQ(restore_backup(_db, backup("paylune-2026-12-20.db")), fs::path());
    EXPECT_EQ(dump(_db), saved);
    // The backup that was restored from stays in its folder, so it can be used again.
    EXPECT_EQ(names_in(_backups), std::vector<std::string>{"paylune-2026-12-20.db"});
}

} // namespace
