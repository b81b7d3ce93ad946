// The store file: schema, upgrade, connections and failures.

#include "test_store_fixture.h"

#include <chrono>
#include <thread>

#include "earlier_layout.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// PRAGMA table_info rows: cid, name, type, notnull, default, pk.
const Rows RECURRING_PAYMENTS_COLUMNS = {
    {"0", "id", "INTEGER", "0", "NULL", "1"},        {"1", "name", "TEXT", "1", "NULL", "0"},
    {"2", "amount", "REAL", "1", "0", "0"},          {"3", "category", "TEXT", "0", "'other'", "0"},
    {"4", "day_of_month", "INTEGER", "0", "1", "0"}, {"5", "start_month", "TEXT", "0", "NULL", "0"},
    {"6", "end_month", "TEXT", "0", "NULL", "0"},    {"7", "outstanding_balance", "REAL", "0", "0", "0"},
    {"8", "notes", "TEXT", "0", "NULL", "0"},        {"9", "is_active", "INTEGER", "0", "1", "0"},
};

// The cells are compared as text, and a column without a default reads as NULL. The number of rows
// also serves the upgrade test, which checks that months gained no column.
const Rows MONTHS_COLUMNS = {
    {"0", "id", "INTEGER", "0", "NULL", "1"},
    {"1", "year", "INTEGER", "1", "NULL", "0"},
    {"2", "month", "INTEGER", "1", "NULL", "0"},
    {"3", "income", "REAL", "0", "0", "0"},
    {"4", "savings_from_previous", "REAL", "0", "0", "0"},
    {"5", "is_closed", "INTEGER", "0", "0", "0"},
    {"6", "notes", "TEXT", "0", "NULL", "0"},
};

// amount_paid stands sixth in a new file but last in an upgraded one, so the two layouts hold the
// same columns in a different order. Its default is NULL, which keeps "no amount recorded" apart
// from a payment of 0.
const Rows MONTH_ENTRIES_COLUMNS = {
    {"0", "id", "INTEGER", "0", "NULL", "1"},
    {"1", "month_id", "INTEGER", "1", "NULL", "0"},
    {"2", "recurring_payment_id", "INTEGER", "0", "NULL", "0"},
    {"3", "name", "TEXT", "1", "NULL", "0"},
    {"4", "amount", "REAL", "1", "0", "0"},
    {"5", "amount_paid", "REAL", "0", "NULL", "0"},
    {"6", "category", "TEXT", "0", "'other'", "0"},
    {"7", "day_of_month", "INTEGER", "0", "NULL", "0"},
    {"8", "is_paid", "INTEGER", "0", "0", "0"},
    {"9", "date_paid", "TEXT", "0", "NULL", "0"},
    {"10", "notes", "TEXT", "0", "NULL", "0"},
};

// The layout before amount_paid existed, with a few rows, built as that program would have.
const std::string OLD_LAYOUT = EARLIER_LAYOUT_TABLES + R"(
INSERT INTO recurring_payments (name, amount, category, day_of_month) VALUES ('Rent', 900, 'direct_debit', 1);
INSERT INTO months (year, month, income, savings_from_previous) VALUES (2024, 11, 2500, 40);
INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, category, day_of_month, is_paid,
    date_paid, notes) VALUES (1, 1, 'Rent', 900, 'direct_debit', 1, 1, '2024-11-01', 'landlord');
INSERT INTO month_entries (month_id, name, amount, category) VALUES (1, 'Gas', 61.5, 'variable');
)";

// The entry columns that exist both before and after the upgrade. Naming them lets one query run
// on either layout, where SELECT * would return an extra cell afterwards and never compare equal.
const char* OLD_ENTRY_COLUMNS = "id, month_id, recurring_payment_id, name, amount, category, day_of_month, "
                                "is_paid, date_paid, notes";

TEST_F(StoreTest, NewFileGetsTheThreeTablesWithTheirColumnsInOrder) {
    ASSERT_TRUE(std::filesystem::is_regular_file(data_folder() / "paylune.db"));
    RawDb db(file());
    EXPECT_EQ(db.rows("PRAGMA table_info(recurring_payments)"), RECURRING_PAYMENTS_COLUMNS);
    EXPECT_EQ(db.rows("PRAGMA table_info(months)"), MONTHS_COLUMNS);
    EXPECT_EQ(db.rows("PRAGMA table_info(month_entries)"), MONTH_ENTRIES_COLUMNS);
    // SQLite adds sqlite_sequence itself when the first AUTOINCREMENT table is created, which is
    // why it comes right after recurring_payments in rowid order.
    EXPECT_EQ(db.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
              (Rows{{"recurring_payments"}, {"sqlite_sequence"}, {"months"}, {"month_entries"}}));
}

TEST_F(StoreTest, NewFileHasTheUniqueMonthAndTheCascadingForeignKey) {
    RawDb db(file());
    // One row is expected, so recurring_payment_id carries no foreign key: an entry may refer to a
    // payment that is no longer there, while deleting a month takes its entries with it.
    EXPECT_EQ(
        db.rows(
            "SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list('month_entries')"),
        (Rows{{"months", "month_id", "id", "CASCADE"}}));
    // The join lists the columns of the unique indexes on months. The id adds none, because an
    // INTEGER PRIMARY KEY is the rowid itself and needs no index.
    EXPECT_EQ(db.rows("SELECT ii.name FROM pragma_index_list('months') il, pragma_index_info(il.name) ii "
                      "WHERE il.\"unique\" = 1 ORDER BY ii.seqno"),
              (Rows{{"year"}, {"month"}}));
}

// Comparing bytes is stricter than comparing rows: SQLite counts changes in the file header, so
// even a write that leaves the rows as they were would show. The three rows go in first so that
// there is content to disturb.
TEST_F(StoreTest, InitDbOnACurrentFileChangesNothing) {
    std::int64_t month_id = get_or_create_month(2025, 6).id;
    add_month_entry(month_id, "Phone", 20, "direct_debit", 3);
    add_recurring_payment("Phone", 20, "direct_debit", 3, "", "", 0, "");
    std::string before = bytes();
    init_db();
    EXPECT_EQ(bytes(), before);
}

// This SetUp replaces the one in StoreTest without calling it, so a test starts on the old layout
// and calls init_db itself at the moment it wants the upgrade.
class OldLayoutTest : public StoreTest {
protected:
    void SetUp() override {
        set_db_path(data_folder() / "paylune.db");
        // SQLite creates a missing file but not a missing folder, so the folder has to exist
        // before the raw connection writes the old tables.
        std::filesystem::create_directories(data_folder());
        RawDb(file()).exec(OLD_LAYOUT);
    }
};

// The snapshots are taken before init_db and compared afterwards through the same connection,
// which sees the new column because SQLite rereads a schema that has changed.
TEST_F(OldLayoutTest, UpgradeAddsAmountPaidAtTheEndAndKeepsEverythingElse) {
    RawDb db(file());
    std::string entries_sql = std::string("SELECT ") + OLD_ENTRY_COLUMNS + " FROM month_entries ORDER BY id";
    Rows entries_before = db.rows(entries_sql);
    Rows months_before = db.rows("SELECT * FROM months");
    Rows payments_before = db.rows("SELECT * FROM recurring_payments");
    // sqlite_sequence holds the highest id given out per table. An upgrade that rebuilt a table
    // and lost this count could hand out old ids again.
    Rows sequence_before = db.rows("SELECT * FROM sqlite_sequence ORDER BY name");

    init_db();

    std::vector<std::string> names = db.column_names("month_entries");
    // Ten old columns and the added one make 11. This is an ASSERT because back() on an empty list
    // is undefined.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.back(), "amount_paid");
    // Existing rows must stay NULL, even the Rent entry that is already marked paid: the old file
    // never recorded what was really paid.
    EXPECT_EQ(db.one("SELECT COUNT(*) FROM month_entries WHERE amount_paid IS NOT NULL"), "0");
    EXPECT_EQ(db.rows(entries_sql), entries_before);
    EXPECT_EQ(db.rows("SELECT * FROM months"), months_before);
    EXPECT_EQ(db.rows("SELECT * FROM recurring_payments"), payments_before);
    EXPECT_EQ(db.rows("SELECT * FROM sqlite_sequence ORDER BY name"), sequence_before);
    EXPECT_EQ(db.column_names("months").size(), MONTHS_COLUMNS.size());
    EXPECT_EQ(db.column_names("recurring_payments").size(), RECURRING_PAYMENTS_COLUMNS.size());
}

TEST_F(OldLayoutTest, SecondInitDbAfterTheUpgradeChangesNothing) {
    init_db();
    std::string upgraded = bytes();
    init_db();
    EXPECT_EQ(bytes(), upgraded);
}

TEST_F(OldLayoutTest, UpgradedFileReadsAndWritesLikeANewOne) {
    init_db();
    std::vector<MonthEntry> entries = get_month_entries(1);
    ASSERT_EQ(entries.size(), 2u);
    // The record keeps amount_paid right after amount, although the upgraded table has it last.
    // The first nullopt is that field, so values must land by column and not by place in the file.
    EXPECT_EQ(entries[0], (MonthEntry{1, 1, 1, "Rent", 900, std::nullopt, "direct_debit", 1, 1, "2024-11-01",
                                      "landlord"}));
    EXPECT_EQ(entries[1], (MonthEntry{2, 1, std::nullopt, "Gas", 61.5, std::nullopt, "variable", std::nullopt,
                                      0, std::nullopt, std::nullopt}));
    toggle_entry_paid(2, 1, 58.25);
    EXPECT_EQ(get_month_entries(1)[1].amount_paid, 58.25);
    // Rent is paid with no amount_paid, so its planned 900 counts. Gas was planned at 61.5 but
    // paid at 58.25, and the paid figure counts, giving 958.25.
    EXPECT_EQ(get_month_summary(1).total_out, 900 + 58.25);
}

TEST_F(StoreTest, AnOldTableThatCannotBeUpgradedStopsStartUpAndIsLeftAlone) {
    // A month_entries without amount_paid that ALTER TABLE cannot change: failing later on every
    // read would hide the cause, so init_db reports it.
    set_db_path(_temp.path() / "other" / "paylune.db");
    std::filesystem::create_directories(db_path().parent_path());
    // SQLite refuses to add a column to a view, so this gives a month_entries that lacks
    // amount_paid and cannot gain it.
    RawDb(db_path()).exec("CREATE TABLE entries_old (id INTEGER PRIMARY KEY, name TEXT);"
                          "CREATE VIEW month_entries AS SELECT id, name FROM entries_old;");
    std::string before = file_bytes(db_path());
    EXPECT_THROW(init_db(), StoreError);
    // Any table that init_db had created and kept before the failure would show up here as changed
    // bytes.
    EXPECT_EQ(file_bytes(db_path()), before);
}

// SQLite normally leaves foreign keys off until a connection turns them on, so a store connection
// that skipped that step would accept month 999 and fail this test.
TEST_F(StoreTest, ForeignKeysAreEnforced) {
    std::string before = bytes();
    EXPECT_THROW(add_month_entry(999, "Orphan", 5, "other", std::nullopt), StoreError);
    EXPECT_EQ(count("month_entries"), 0);
    EXPECT_EQ(bytes(), before);
}

// A plain INTEGER PRIMARY KEY reuses the largest id once its row is gone. Here payments 1 and 2
// are added and 2 is deleted, so the next one must be 3 or more. Entries are held to the same
// rule.
TEST_F(StoreTest, IdsAreNeverReused) {
    add_recurring_payment("A", 1, "other", std::nullopt, "", "", 0, "");
    std::int64_t largest = add_recurring_payment("B", 2, "other", std::nullopt, "", "", 0, "");
    delete_recurring_payment(largest);
    EXPECT_GT(add_recurring_payment("C", 3, "other", std::nullopt, "", "", 0, ""), largest);

    std::int64_t month_id = get_or_create_month(2025, 6).id;
    std::int64_t last_entry = add_month_entry(month_id, "X", 1, "other", std::nullopt);
    delete_month_entry(last_entry);
    EXPECT_GT(add_month_entry(month_id, "Y", 1, "other", std::nullopt), last_entry);
}

// The parameter is the whole content of the file, which is both written and used for the
// comparison at the end.
class NotADatabaseTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NotADatabaseTest, FailsWithSqlitesMessageAndLeavesTheBytesAlone) {
    TempFolder temp;
    std::filesystem::path file = temp.path() / "data" / "paylune.db";
    std::filesystem::create_directories(file.parent_path());
    write_bytes(file, GetParam());
    set_db_path(file);

    // The plus sign turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the list needs one common type to loop over.
    for (auto operation :
         {+[] { init_db(); }, +[] { get_all_months(); }, +[] { get_or_create_month(2025, 6); }}) {
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const StoreError& error) {
            // Each operation has to fail by itself with the text SQLite gives, so a store call
            // made without a successful init_db reports the same cause.
            EXPECT_STREQ(error.what(), "file is not a database");
        }
    }
    EXPECT_EQ(file_bytes(file), GetParam());
    // The folder may hold nothing but the file, so a journal left behind by a failed attempt would
    // fail the test.
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(file.parent_path()), {}),
              std::vector<std::filesystem::path>{file});
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
// product wraps by definition, and the byte comes from bit 16 upwards because the low bits of such
// a generator repeat quickly. The first byte is 220, not the S that opens an SQLite file.
std::string random_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

// The contents cover random data of two lengths and plain text. None is empty, since SQLite takes
// an empty file for a new database and would not refuse it.
INSTANTIATE_TEST_SUITE_P(Files, NotADatabaseTest,
                         ::testing::Values(random_bytes(4096), random_bytes(100000),
                                           std::string(2048, 'x') + "household notes"));

// Opening the store brings back the folder and an empty file, but the tables come from init_db, so
// a read in between fails on the missing table. Calling init_db again is enough to recover.
TEST_F(StoreTest, RemovedFolderIsCreatedAgainAndTheOperationFailsOnTheMissingTable) {
    std::filesystem::remove_all(data_folder());
    try {
        get_all_months();
        ADD_FAILURE() << "no failure";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), "no such table: months");
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(data_folder() / "paylune.db"));
    init_db();
    EXPECT_TRUE(get_all_months().empty());
}

// A regular file stands where a parent folder is needed. This fails for root too, which a test
// built on permissions would not.
TEST(StoreFolderTest, AFolderThatCannotBeCreatedIsNamedInTheFailure) {
    TempFolder temp;
    write_bytes(temp.path() / "blocker", "a file, not a folder");
    std::filesystem::path folder = temp.path() / "blocker" / "data";
    set_db_path(folder / "paylune.db");
    try {
        init_db();
        ADD_FAILURE() << "no failure";
    } catch (const StoreError& error) {
        // The message is searched rather than compared whole, so text around the folder name does
        // not matter.
        EXPECT_NE(std::string(error.what()).find("Cannot create the folder " + folder.string()),
                  std::string::npos)
            << error.what();
    }
}

TEST(StoreFolderTest, AFileThatCannotBeOpenedFails) {
    TempFolder temp;
    // A folder is created at the path of the store file itself, so SQLite has nothing it can open
    // as a database.
    std::filesystem::create_directories(temp.path() / "data" / "paylune.db");
    set_db_path(temp.path() / "data" / "paylune.db");
    EXPECT_THROW(init_db(), StoreError);
    EXPECT_THROW(get_all_months(), StoreError);
}

// The exclusive transaction blocks the update until the thread commits after 300 ms. The update
// passes only if the store waits for the lock instead of failing at once.
TEST_F(StoreTest, ALockHeldByAnotherProgramIsWaitedFor) {
    std::int64_t month_id = get_or_create_month(2025, 6).id;
    RawDb other(file());
    other.exec("BEGIN EXCLUSIVE");
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT");
    });
    EXPECT_NO_THROW(update_month_income(month_id, 1800));
    // The thread uses the connection by reference, so it must finish before that connection goes
    // away. Destroying a thread that was not joined would also end the program.
    release.join();
    EXPECT_EQ(get_or_create_month(2025, 6).income, 1800);
}

// Nothing releases the lock while the update runs, as the same thread holds it, so the call must
// give up on its own. The test takes as long as the store is willing to wait.
TEST_F(StoreTest, ALockHeldTooLongFailsTheOperationAndChangesNothing) {
    std::int64_t month_id = get_or_create_month(2025, 6).id;
    RawDb other(file());
    other.exec("BEGIN EXCLUSIVE");
    try {
        update_month_income(month_id, 1800);
        ADD_FAILURE() << "no failure";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), "database is locked");
    }
    // The lock has to go before the next line, or reading the month back would itself fail as
    // locked.
    other.exec("COMMIT");
    EXPECT_EQ(get_or_create_month(2025, 6).income, 0);
}

// SQLite keeps a value that does not fit its column's type, so each field meets a foreign kind.
// Text without a leading number reads as 0, '12th' reads as 12, numbers in text columns read as
// their digits, and the blob reads as the text loan.
TEST_F(StoreTest, ValuesOfAnUnexpectedKindWrittenByAnotherProgramAreReadSafely) {
    std::int64_t month_id = get_or_create_month(2025, 6).id;
    RawDb(file()).exec("INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, category, "
                       "day_of_month, is_paid, date_paid, notes) VALUES (" +
                       std::to_string(month_id) +
                       ", 'seven', 42, 'lots', X'6C6F616E', '12th', 'yes', 20250601, X'')");
    std::vector<MonthEntry> entries = get_month_entries(month_id);
    ASSERT_EQ(entries.size(), 1u);
    const MonthEntry& entry = entries[0];
    EXPECT_EQ(entry.name, "42");
    EXPECT_EQ(entry.amount, 0);
    EXPECT_EQ(entry.category, "loan");
    EXPECT_EQ(entry.recurring_payment_id, 0);
    EXPECT_EQ(entry.day_of_month, 12);
    EXPECT_EQ(entry.is_paid, 0);
    EXPECT_EQ(entry.date_paid, "20250601");
    // An empty blob must give an empty text, not an absent value: nullopt would not compare equal
    // here.
    EXPECT_EQ(entry.notes, "");
    EXPECT_NO_THROW(get_month_summary(month_id));
}

// The dashboard's one read of a month gives what the three calls give: for a month on record, and for one
// it opens, copied from the month before it.
TEST_F(StoreTest, AMonthsContentsAreWhatItsThreeReadsGive) {
    // The payment is added before May is opened, so May starts with a copied Rent entry. Food then
    // makes the two entries expected below.
    add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    const MonthRecord may = get_or_create_month(2025, 5);
    update_month_income(may.id, 2400);
    add_month_entry(may.id, "Food", 120.5, "variable", std::nullopt);
    const MonthContents on_record = get_month_contents(2025, 5);
    EXPECT_EQ(on_record.month, get_or_create_month(2025, 5));
    EXPECT_EQ(on_record.entries, get_month_entries(may.id));
    EXPECT_EQ(on_record.summary, get_month_summary(may.id));
    EXPECT_EQ(on_record.entries.size(), 2u);

    // This call must come first for June, because it is the one meant to open the month. The calls
    // after it then find the record already there.
    const MonthContents opened = get_month_contents(2025, 6);
    EXPECT_EQ(opened.month, get_or_create_month(2025, 6));
    EXPECT_EQ(opened.entries, get_month_entries(opened.month.id));
    EXPECT_EQ(opened.summary, get_month_summary(opened.month.id));
    EXPECT_EQ(opened.entries.size(), 2u);
    // Neither entry is marked paid, yet both are deducted at their planned amounts: 2400 less 950
    // less 120.5 carries 1329.5 into June.
    EXPECT_EQ(opened.summary.savings_in, 2400 - 950 - 120.5);
}

} // namespace
