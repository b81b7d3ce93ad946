// What init_db, the first store call of every start, makes of the files it may find in place of a
// healthy store: each either works as a store or fails with SQLite's or the system's reason, and the
// file's bytes stay as they were unless the one upgrade (adding month_entries.amount_paid) applies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "database.h"
#include "earlier_layout.h"
#include "reliability_support.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

// The rows rely on ids starting at 1 in empty tables: payment 1 is Rent, month 1 is November 2024,
// and its entries are 1 (Rent) and 2 (Gifts). Rent is paid although this layout has no
// amount_paid, which gives the upgrade a paid entry without a recorded amount.
const std::string EARLIER_LAYOUT = paylune::testing::EARLIER_LAYOUT_TABLES + R"(
INSERT INTO recurring_payments (name, amount, category, day_of_month) VALUES ('Rent', 800, 'direct_debit', 1);
INSERT INTO months (year, month, income, savings_from_previous) VALUES (2024, 11, 2100, 50);
INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, category, day_of_month, is_paid, date_paid)
    VALUES (1, 1, 'Rent', 800, 'direct_debit', 1, 1, '2024-11-01');
INSERT INTO month_entries (month_id, name, amount, category, notes) VALUES (1, 'Gifts', 40.5, 'variable', 'Dad');
)";

// The order counts, as whole lists are compared. A newly created table has amount_paid right after
// amount, while an upgraded one has it last, so the upgrade test does not use this list.
const std::vector<std::string> CURRENT_ENTRY_COLUMNS = {"id",        "month_id",     "recurring_payment_id",
                                                        "name",      "amount",       "amount_paid",
                                                        "category",  "day_of_month", "is_paid",
                                                        "date_paid", "notes"};

// Directory iteration has no set order, so the names are sorted before they are compared. Listing
// the whole folder also reveals a journal left beside the store.
std::vector<std::string> sorted_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The standard fixes what mt19937 yields for a given seed, so a case gets the same bytes on every
// run. The low eight bits of each number make one byte.
std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

/// The message of the StoreError a call ends with, or "no failure".
template <typename Call> std::string store_failure(Call call) {
    // Only StoreError is turned into text; an exception of another type passes through and fails
    // the test.
    try {
        call();
    } catch (const StoreError& failure) {
        return failure.what();
    }
    return "no failure";
}

// GoogleTest builds a new fixture for each test, and with it a new scratch folder. Tests choose
// what lies at _db before calling init_db.
class StartupFiles : public ::testing::Test {
protected:
    // Only the path is set here. Neither the data folder nor the file exists yet, which is the
    // state the first-start test needs.
    void SetUp() override { set_db_path(_db); }

    /// A store of the current layout holding a month with two entries, one of them paid.
    void make_current_store() {
        fs::create_directories(_data);
        init_db();
        // The first month of a new store has id 1, and its entries have 1 and 2; later tests pass
        // these month ids as plain numbers.
        MonthRecord june = get_or_create_month(2025, 6);
        update_month_income(june.id, 2500);
        std::int64_t rent = add_month_entry(june.id, "Rent", 800, "direct_debit", 1);
        add_month_entry(june.id, "Food", 210.4, "variable", std::nullopt);
        // Paid with 795 against an amount of 800, so the two columns hold different values.
        toggle_entry_paid(rent, 1, 795);
    }

    // Written with plain SQL, because init_db would create the current layout.
    void make_earlier_store() {
        fs::create_directories(_data);
        RawDb(_db).exec(EARLIER_LAYOUT);
    }

    // Members are initialised in the order they are declared, and each of these paths is built
    // from the one before, so the order must stay.
    ScratchFolder _folder;
    fs::path _data = _folder / "data";
    fs::path _db = _data / "paylune.db";
};

TEST_F(StartupFiles, FirstStartCreatesTheFolderFileAndTables) {
    init_db();
    ASSERT_TRUE(fs::is_regular_file(_db));
    RawDb db(_db);
    EXPECT_EQ(db.column_names("month_entries"), CURRENT_ENTRY_COLUMNS);
    // Tables whose names start with sqlite_ belong to SQLite itself and are left out. Each row has
    // one column, hence the nested braces.
    EXPECT_EQ(
        db.rows(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
        (std::vector<std::vector<std::string>>{{"month_entries"}, {"months"}, {"recurring_payments"}}));
}

// SQLite takes a file of no bytes for an empty database, so the tables can be created in it as in
// a new file.
TEST_F(StartupFiles, ZeroLengthFileBecomesAnEmptyStore) {
    fs::create_directories(_data);
    put_file(_db, "");
    init_db();
    EXPECT_EQ(RawDb(_db).column_names("month_entries"), CURRENT_ENTRY_COLUMNS);
    MonthRecord june = get_or_create_month(2025, 6);
    add_month_entry(june.id, "Rent", 800, "direct_debit", 1);
    EXPECT_EQ(get_month_entries(june.id).size(), 1u);
}

TEST_F(StartupFiles, CurrentStoreIsLeftByteForByte) {
    make_current_store();
    const std::string before = file_bytes(_db);
    init_db();
    // The repeated call shows that starting again and again does not slowly alter the file either.
    init_db();
    EXPECT_EQ(file_bytes(_db), before);
    EXPECT_EQ(sorted_names(_data), std::vector<std::string>{"paylune.db"});
}

TEST_F(StartupFiles, EarlierLayoutGainsAmountPaidAtTheEndAndKeepsItsData) {
    make_earlier_store();
    // The columns are named and amount_paid is left out, so the same query works before and after
    // the upgrade and its results can be compared directly.
    const char* const ROWS =
        "SELECT id, month_id, recurring_payment_id, name, amount, category, day_of_month, "
        "is_paid, date_paid, notes FROM month_entries ORDER BY id";
    auto entries_before = RawDb(_db).rows(ROWS);
    auto months_before = RawDb(_db).rows("SELECT * FROM months");
    auto payments_before = RawDb(_db).rows("SELECT * FROM recurring_payments");

    init_db();
    {
        // The inner block ends this connection before the file's bytes are read and init_db runs
        // again.
        RawDb db(_db);
        std::vector<std::string> columns = db.column_names("month_entries");
        ASSERT_EQ(columns.size(), 11u);
        EXPECT_EQ(columns.back(), "amount_paid");
        EXPECT_EQ(db.rows(ROWS), entries_before);
        // Both entries have NULL, the paid Rent included: the upgrade does not make up an amount
        // for it.
        EXPECT_EQ(db.rows("SELECT count(*) FROM month_entries WHERE amount_paid IS NULL"),
                  (std::vector<std::vector<std::string>>{{"2"}}));
        EXPECT_EQ(db.rows("SELECT * FROM months"), months_before);
        EXPECT_EQ(db.rows("SELECT * FROM recurring_payments"), payments_before);
    }
    const std::string upgraded = file_bytes(_db);
    init_db();
    EXPECT_EQ(file_bytes(_db), upgraded) << "a second start changes nothing further";

    // The store reads and writes the upgraded file by column name.
    std::vector<MonthEntry> entries = get_month_entries(1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Rent");
    EXPECT_FALSE(entries[0].amount_paid.has_value());
    EXPECT_EQ(entries[1].notes, std::optional<std::string>("Dad"));
    toggle_entry_paid(entries[1].id, 1, 38);
    EXPECT_EQ(get_month_entries(1)[1].amount_paid, std::optional<double>(38));
    // Rent is paid without a recorded amount, so its full 800 counts. Gifts counts with the 38
    // just recorded and not with its 40.5, which makes 838.
    EXPECT_EQ(get_month_summary(1).total_paid, 800 + 38);
}

TEST_F(StartupFiles, ExtraTablesAndColumnsOfItsOwnAreKept) {
    make_current_store();
    // The extra column on month_entries has a default and the one on months has none, so inserts
    // by the store must cope with both.
    RawDb(_db).exec("CREATE TABLE my_notes (id INTEGER PRIMARY KEY, text TEXT);"
                    "INSERT INTO my_notes (text) VALUES ('keep me');"
                    "ALTER TABLE month_entries ADD COLUMN colour TEXT DEFAULT 'blue';"
                    "ALTER TABLE months ADD COLUMN mood TEXT;"
                    "UPDATE months SET mood = 'fine';");
    // Taken after the additions, so the comparison covers only what init_db does to them.
    const std::string before = file_bytes(_db);
    init_db();
    EXPECT_EQ(file_bytes(_db), before);

    MonthRecord june = get_or_create_month(2025, 6);
    EXPECT_EQ(june.income, std::optional<double>(2500));
    ASSERT_EQ(get_month_entries(june.id).size(), 2u);
    MonthRecord july = get_or_create_month(2025, 7);
    EXPECT_EQ(get_month_entries(july.id).size(), 2u) << "July copies June's entries";
    add_month_entry(july.id, "Holiday", 300, "other", 20);
    RawDb db(_db);
    EXPECT_EQ(db.rows("SELECT text FROM my_notes"), (std::vector<std::vector<std::string>>{{"keep me"}}));
    // Covers five rows: two of June, their two copies in July and Holiday. A single distinct value
    // means that none of them lost the default.
    EXPECT_EQ(db.rows("SELECT DISTINCT colour FROM month_entries"),
              (std::vector<std::vector<std::string>>{{"blue"}}));
    EXPECT_EQ(db.rows("SELECT mood FROM months WHERE year = 2025 AND month = 6"),
              (std::vector<std::vector<std::string>>{{"fine"}}));
}

// The first text both selects the bytes in bytes_for and becomes the test's name; the second only
// has to occur somewhere in the message.
struct NotAStore {
    const char* what;
    const char* reason; ///< what SQLite says
};

class FilesThatAreNoStore : public StartupFiles, public ::testing::WithParamInterface<NotAStore> {
protected:
    // The texts must match those of the case list exactly. One that matches no comparison ends at
    // the last return and is treated as a store cut in half.
    std::string bytes_for(const std::string& what) {
        if (what == "random bytes") return random_bytes(8192, 7);
        if (what == "a text file") return "Shopping: milk, eggs\n";
        // The explicit length keeps the zero byte that ends the 16-byte header; without it the
        // string would stop at 15 characters. With 4080 random bytes the file has 4096 in all.
        if (what == "an SQLite header then random bytes")
            return std::string("SQLite format 3\0", 16) + random_bytes(4080, 11);
        // A real store cut short.
        make_current_store();
        // Forty names of more than 200 characters add over 8000 bytes, so the store spreads over
        // several pages and each cut really removes data.
        for (int i = 0; i < 40; ++i)
            add_month_entry(1, "Filler " + std::to_string(i) + std::string(200, 'x'), i, "other", 1);
        std::string whole = file_bytes(_db);
        // The whole store is deleted, so the test itself puts the damaged bytes in its place.
        fs::remove(_db);
        if (what == "a store cut to 50 bytes") return whole.substr(0, 50);
        // 4096 bytes is SQLite's default page size. The header survives and still speaks of more
        // pages than the file has.
        if (what == "a store cut to its first page") return whole.substr(0, 4096);
        // The extra 100 bytes keep the cut off a page boundary: ten pages of 4096 give 20480 + 100
        // = 20580, which is five pages and a bit.
        return whole.substr(0, whole.size() / 2 + 100);
    }
};

TEST_P(FilesThatAreNoStore, FailWithTheReasonAndStayUnchanged) {
    const std::string bytes = bytes_for(GetParam().what);
    fs::create_directories(_data);
    put_file(_db, bytes);

    // A call that succeeds gives "no failure", which contains none of the reasons, so success
    // fails this check too.
    EXPECT_NE(store_failure([] { init_db(); }).find(GetParam().reason), std::string::npos)
        << store_failure([] { init_db(); });
    // What the dashboard would do next, had start-up gone on.
    EXPECT_NE(store_failure([] { get_or_create_month(2025, 6); }).find(GetParam().reason), std::string::npos);
    EXPECT_EQ(file_bytes(_db), bytes);
    EXPECT_EQ(sorted_names(_data), std::vector<std::string>{"paylune.db"}) << "no journal is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesThatAreNoStore,
    ::testing::Values(NotAStore{"random bytes", "file is not a database"},
                      NotAStore{"a text file", "file is not a database"},
                      NotAStore{"an SQLite header then random bytes", "file is not a database"},
                      NotAStore{"a store cut to 50 bytes", "database disk image is malformed"},
                      NotAStore{"a store cut to its first page", "database disk image is malformed"},
                      NotAStore{"a store cut in half", "database disk image is malformed"}),
    [](const auto& info) {
        std::string name = info.param.what;
        // GoogleTest names should hold only letters, digits and underscores, so "a text file"
        // becomes "a_text_file". The names must also stay distinct after the change.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(StartupFiles, DataThatIsARegularFileFailsAndStaysUnchanged) {
    // The regular file takes the very name that init_db needs for the folder.
    put_file(_data, "not a folder");
    std::string message = store_failure([] { init_db(); });
    EXPECT_NE(message.find("Cannot create the folder " + _data.string()), std::string::npos) << message;
    EXPECT_EQ(file_bytes(_data), "not a folder");
}

// ---- permissions: checked as an ordinary user, since root reads and writes whatever the bits say ----

class StartupPermissions : public StartupFiles {
protected:
    // The base part sets the store's path first. The scratch folder is then opened up, since a
    // check stopped at that outer folder would say nothing about the permissions under test.
    void SetUp() override {
        StartupFiles::SetUp();
        open_to_others(_folder.path());
    }

    /// Runs the check as an ordinary user; skips when this process cannot become one.
    void expect_unprivileged(const std::function<std::string()>& check) {
        // The check returns its findings as text and the assertion is made here, where an empty
        // text means that all went as wanted.
        Unprivileged outcome = run_unprivileged(check);
        // The skip leaves only this helper. The rest of the calling test still runs, including
        // lines that put permissions back.
        if (!outcome.ran) GTEST_SKIP() << "cannot switch to an ordinary user to test permissions";
        EXPECT_EQ(outcome.problems, "");
    }
};

// Gives an empty text on a match, so results can simply be added up. A mismatch adds a piece such
// as: init_db: got "no failure"; and the label tells which step it was.
std::string expect_text(const std::string& seen, const std::string& wanted, const char* what) {
    return seen.find(wanted) == std::string::npos ? std::string(what) + ": got \"" + seen + "\"; " : "";
}

TEST_F(StartupPermissions, ReadOnlyFileOpensButRefusesEveryWrite) {
    make_current_store();
    // Others may enter and read the folder but not write in it; the file's 0444 lets them read the
    // store only.
    fs::permissions(_data, fs::perms(0755));
    fs::permissions(_db, fs::perms(0444));
    const std::string before = file_bytes(_db);
    expect_unprivileged([&] {
        std::string problems = expect_text(store_failure([] { init_db(); }), "no failure", "init_db");
        // June is on record already, so opening it needs no write and must succeed.
        problems +=
            expect_text(store_failure([] { get_or_create_month(2025, 6); }), "no failure", "reading June");
        problems += expect_text(store_failure([] { add_month_entry(1, "Gym", 30, "other", 5); }),
                                "attempt to write a readonly database", "adding an entry");
        // The dashboard opens the current month at start-up; a month not on record cannot be opened.
        problems += expect_text(store_failure([] { get_or_create_month(2025, 7); }),
                                "attempt to write a readonly database", "opening July");
        return problems;
    });
    EXPECT_EQ(file_bytes(_db), before);
}

// Adding the missing column is a write, so here init_db itself must fail, unlike with a current
// store that is read-only.
TEST_F(StartupPermissions, ReadOnlyEarlierLayoutCannotBeUpgradedAndIsLeftAlone) {
    make_earlier_store();
    fs::permissions(_data, fs::perms(0755));
    fs::permissions(_db, fs::perms(0444));
    const std::string before = file_bytes(_db);
    expect_unprivileged([&] {
        return expect_text(store_failure([] { init_db(); }), "attempt to write a readonly database",
                           "init_db");
    });
    EXPECT_EQ(file_bytes(_db), before);
}

TEST_F(StartupPermissions, ReadOnlyDataFolderRefusesWritesAndKeepsTheFile) {
    make_current_store();
    // The file is writable for all, so a refused write can come only from the folder's 0555.
    fs::permissions(_db, fs::perms(0666));
    fs::permissions(_data, fs::perms(0555));
    const std::string before = file_bytes(_db);
    expect_unprivileged([&] {
        std::string problems = expect_text(store_failure([] { init_db(); }), "no failure", "init_db");
        // No journal can be made beside the file, so SQLite opens it for reading only.
        problems += expect_text(store_failure([] { add_month_entry(1, "Gym", 30, "other", 5); }),
                                "attempt to write a readonly database", "adding an entry");
        return problems;
    });
    EXPECT_EQ(file_bytes(_db), before);
    // Reading needs no new file in the folder, so both entries are still found while it is
    // read-only.
    EXPECT_EQ(get_month_entries(1).size(), 2u);
}

TEST_F(StartupPermissions, DataFolderWithoutPermissionFails) {
    make_current_store();
    fs::permissions(_data, fs::perms::none);
    expect_unprivileged([&] {
        return expect_text(store_failure([] { init_db(); }), "unable to open database file", "init_db");
    });
    // Access is put back because a folder without any permissions cannot be listed or emptied by
    // an ordinary owner when the scratch folder is cleared away.
    fs::permissions(_data, fs::perms(0755));
}

TEST_F(StartupPermissions, MissingDataFolderInAReadOnlyFolderFails) {
    // The outer folder can be entered but not written in, so the data folder cannot be made inside
    // it.
    fs::permissions(_folder.path(), fs::perms(0555));
    expect_unprivileged([&] {
        return expect_text(store_failure([] { init_db(); }), "Cannot create the folder " + _data.string(),
                           "init_db");
    });
    fs::permissions(_folder.path(), fs::perms(0755));
    EXPECT_FALSE(fs::exists(_data));
}

} // namespace
