// The history's store reads: the index its totals come from (made with a new file's tables only), its
// list figures the same to the last bit as get_month_summary's on every kind of file, and the file's
// stamp, which stays with reads and moves with every commit.
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "test_store_fixture.h"
#include "trend.h"

namespace {

using namespace paylune;
using namespace paylune::testing;

const std::string INDEXES_QUERY =
    "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name";

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Amounts whose sum depends on the order they are added in: 1e16 + 1 - 1e16 is 0 in entry order, 1 in
// the order of the amounts; paid at other amounts, paid at nothing recorded, unpaid.
void add_awkward_months() {
    MonthRecord may = get_or_create_month(2025, 5);
    update_month_income(may.id, 1000.1);
    add_month_entry(may.id, "Big", 1e16, "loan", 1);
    std::int64_t small = add_month_entry(may.id, "Small", 1, "other", 2);
    add_month_entry(may.id, "Back", -1e16, "other", 3);
    toggle_entry_paid(small, 1, std::nullopt);
    MonthRecord june = get_or_create_month(2025, 6);
    update_month_income(june.id, 0.3);
    for (double amount : {0.1, 0.2, 0.7, 1e-3, 123456.789}) {
        std::int64_t id = add_month_entry(june.id, "Part", amount, "variable", std::nullopt);
        if (amount < 0.5) toggle_entry_paid(id, 1, amount * 3);
    }
    get_or_create_month(2025, 7); // copied from June, nothing paid
    get_or_create_month(2020, 1); // seeded from no payments: no entries
}

void expect_figures_as_summaries() {
    const std::vector<MonthRecord> months = get_all_months();
    const std::vector<MonthListing> listings = get_month_listings();
    const std::vector<MonthOverview> overviews = get_month_overviews();
    ASSERT_EQ(listings.size(), months.size());
    ASSERT_EQ(overviews.size(), months.size());
    for (std::size_t i = 0; i < months.size(); ++i) {
        const MonthSummary summary = get_month_summary(months[i].id);
        const MonthListing& listing = listings[i];
        SCOPED_TRACE(std::to_string(months[i].year) + "-" + std::to_string(months[i].month));
        MonthRecord without_notes = months[i];
        without_notes.notes.reset();
        EXPECT_EQ(listing.month, without_notes);
        EXPECT_TRUE(same_bits(listing.income, summary.income));
        EXPECT_TRUE(same_bits(listing.total_out, summary.total_out));
        EXPECT_TRUE(same_bits(listing.remaining, summary.remaining));
        EXPECT_TRUE(same_bits(listing.total_savings, summary.total_savings));
        EXPECT_EQ(overviews[i].month, months[i]);
        EXPECT_TRUE(same_bits(overviews[i].summary.total_out, summary.total_out));
        EXPECT_TRUE(same_bits(overviews[i].summary.total_paid, summary.total_paid));
    }
    // The trend charts the list's figures when it has them: the same points as from the overviews.
    EXPECT_EQ(trend_series(listings), trend_series(overviews));
    // May adds its amounts in the order the entries were made, whichever index the read goes through.
    const MonthListing& may = listings[2];
    ASSERT_EQ(may.month.month, 5);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.17g", may.total_out);
    RawDb db(db_path());
    EXPECT_EQ(db.one("SELECT SUM(amount) FROM (SELECT amount FROM month_entries WHERE month_id = " +
                     std::to_string(may.month.id) + " ORDER BY id)"),
              db.one(std::string("SELECT ") + shown + " + 0.0"));
}

TEST_F(StoreTest, ANewFileGetsTheTotalsIndexWithItsTables) {
    EXPECT_EQ(RawDb(file()).rows(INDEXES_QUERY),
              (Rows{{"month_entries_by_month"}, {"month_entries_totals"}}));
    add_awkward_months();
    expect_figures_as_summaries();
    const std::string before = bytes();
    init_db();
    EXPECT_EQ(bytes(), before);
}

// Files made before the totals index, with the month index or without either, as a store of another
// making may be: init_db leaves each byte for byte as it was, and the figures are the same.
class FileFoundOnDisk : public StoreTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(FileFoundOnDisk, IsLeftAsItWasAndReadsTheSameFigures) {
    const std::vector<std::string>& dropped = GetParam();
    {
        RawDb db(file());
        for (const std::string& index : dropped)
            db.exec("DROP INDEX " + index);
        db.exec("VACUUM");
    }
    add_awkward_months();
    const Rows indexes = RawDb(file()).rows(INDEXES_QUERY);
    const std::string before = bytes();
    init_db();
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(RawDb(file()).rows(INDEXES_QUERY), indexes);
    EXPECT_EQ(bytes(), before);
    expect_figures_as_summaries();
    EXPECT_EQ(RawDb(file()).rows(INDEXES_QUERY), indexes);
}

INSTANTIATE_TEST_SUITE_P(Indexes, FileFoundOnDisk,
                         ::testing::Values(std::vector<std::string>{"month_entries_totals"},
                                           std::vector<std::string>{"month_entries_totals",
                                                                    "month_entries_by_month"}));

// A file of many months is summed in shares of months, on other threads: each month's figures are still
// get_month_summary's to the bit, with its entries made in turns with other months' (their ids interleaved)
// and the months made out of their calendar order (their ids not in date order). In write-ahead mode the
// file has no stamp to share the pass by, and is summed in one pass.
class ManyMonths : public StoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ManyMonths, AreListedAsTheMonthSumsThem) {
    constexpr int MONTHS = 600;
    RawDb raw(file());
    raw.exec(std::string("PRAGMA journal_mode = ") + GetParam());
    std::string sql = "BEGIN;";
    for (int m = 0; m < MONTHS; ++m) {
        const int place = (m * 7) % MONTHS; // a permutation of the months
        sql += "INSERT INTO months (year, month, income) VALUES (" + std::to_string(1960 + place / 12) +
               ", " + std::to_string(place % 12 + 1) + ", 0.3);";
    }
    const char* amounts[] = {"1e16", "1", "-1e16", "0.1", "0.2", "0.7", "1e-3", "123456.789"};
    for (int turn = 0; turn < 8; ++turn)
        for (int m = 1; m <= MONTHS; ++m)
            sql += "INSERT INTO month_entries (month_id, name, amount, is_paid, amount_paid) VALUES (" +
                   std::to_string(m) + ", 'Part', " + amounts[(turn + m) % 8] + ", " +
                   std::to_string((turn + m) % 3 == 0) + ", " + ((turn + m) % 5 == 0 ? "0.3" : "NULL") + ");";
    raw.exec(sql + "COMMIT;");

    const std::vector<MonthRecord> months = get_all_months();
    const std::vector<MonthListing> listings = get_month_listings();
    ASSERT_EQ(listings.size(), static_cast<std::size_t>(MONTHS));
    for (std::size_t i = 0; i < months.size(); ++i) {
        SCOPED_TRACE(std::to_string(months[i].year) + "-" + std::to_string(months[i].month));
        EXPECT_EQ(listings[i].month.id, months[i].id);
        EXPECT_TRUE(same_bits(listings[i].total_out, get_month_summary(months[i].id).total_out));
    }
}

INSTANTIATE_TEST_SUITE_P(JournalModes, ManyMonths, ::testing::Values("delete", "wal"));

// Another program's covering index in the order of the amounts: 1e16, -1e16, 3 add up to 3 in entry order
// and to 4 in the order of the amounts.
TEST_F(StoreTest, AnIndexInAnotherOrderLeavesEveryMonthSummedInEntryOrder) {
    add_awkward_months();
    const std::int64_t march = get_or_create_month(2024, 3).id;
    for (double amount : {1e16, -1e16, 3.0})
        add_month_entry(march, "Swing", amount, "other", 1);
    RawDb(file()).exec("CREATE INDEX by_amount ON month_entries(amount, month_id, is_paid, amount_paid)");
    expect_figures_as_summaries();
    EXPECT_EQ(get_month_summary(march).total_out, 3.0);
}

// A file of another making whose amount columns have no type keeps whole numbers as integers and text as
// text; SUM adds those its own way (an exact integer total, text as its leading number) and fails on an
// integer total that overflows. The list reads what get_month_summary reads.
struct StoredAmounts {
    const char* what;
    std::vector<std::string> amounts; // SQL literals, in entry order
    friend void PrintTo(const StoredAmounts& stored, std::ostream* out) { *out << stored.what; }
};

class AmountsOfAnotherMaking : public StoreTest, public ::testing::WithParamInterface<StoredAmounts> {};

TEST_P(AmountsOfAnotherMaking, AreListedAsTheMonthSumsThem) {
    const std::filesystem::path other = data_folder() / "other.db";
    {
        RawDb db(other);
        db.exec("CREATE TABLE months (id INTEGER PRIMARY KEY AUTOINCREMENT, year INTEGER NOT NULL, "
                "month INTEGER NOT NULL, income REAL DEFAULT 0, savings_from_previous REAL DEFAULT 0, "
                "is_closed INTEGER DEFAULT 0, notes TEXT DEFAULT NULL, UNIQUE(year, month))");
        db.exec(
            "CREATE TABLE month_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, month_id INTEGER NOT NULL, "
            "name TEXT NOT NULL, amount DEFAULT 0, amount_paid DEFAULT NULL, "
            "is_paid INTEGER DEFAULT 0)");
        db.exec("INSERT INTO months (year, month, income) VALUES (2025, 1, 10), (2025, 2, 20)");
        for (const std::string& amount : GetParam().amounts)
            db.exec("INSERT INTO month_entries (month_id, name, amount) VALUES (2, 'E', " + amount + ")");
        db.exec("INSERT INTO month_entries (month_id, name, amount, amount_paid, is_paid) "
                "VALUES (1, 'Paid', 5, 7, 1)");
    }
    set_db_path(other);
    MonthSummary february;
    try {
        february = get_month_summary(2);
    } catch (const StoreError&) {
        EXPECT_THROW(get_month_listings(), StoreError);
        return;
    }
    const std::vector<MonthListing> listings = get_month_listings();
    ASSERT_EQ(listings.size(), 2u);
    EXPECT_TRUE(same_bits(listings[0].total_out, february.total_out));
    EXPECT_TRUE(same_bits(listings[0].remaining, february.remaining));
    EXPECT_TRUE(same_bits(listings[1].total_out, get_month_summary(1).total_out));
    EXPECT_EQ(listings[1].total_out, 7.0);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, AmountsOfAnotherMaking,
    ::testing::Values(StoredAmounts{"whole numbers past a double's exact range",
                                    {"9007199254740992", "1", "1"}},
                      StoredAmounts{"whole and real", {"9007199254740992", "1", "1.0", "1"}},
                      StoredAmounts{"text", {"'12abc'", "0.25", "'x'"}},
                      StoredAmounts{"an integer total that overflows", {"9223372036854775807", "1"}},
                      StoredAmounts{"nothing but NULL amounts", {"NULL"}}),
    [](const ::testing::TestParamInfo<StoredAmounts>& info) {
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(StoreTest, TheStampStaysWithReadsAndMovesWithEveryCommit) {
    add_awkward_months();
    const std::optional<StoreStamp> start = get_store_stamp();
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->file, file().string());
    get_month_listings();
    get_month_overviews();
    get_month_entries(get_or_create_month(2025, 6).id);
    EXPECT_EQ(get_store_stamp(), start);

    std::vector<std::optional<StoreStamp>> seen{start};
    auto expect_new_stamp = [&seen](const char* after) {
        const std::optional<StoreStamp> now = get_store_stamp();
        ASSERT_TRUE(now.has_value()) << after;
        for (const std::optional<StoreStamp>& earlier : seen)
            EXPECT_NE(now, earlier) << after;
        seen.push_back(now);
    };
    const std::int64_t june = get_or_create_month(2025, 6).id;
    update_month_income(june, 0.4);
    expect_new_stamp("the store's write");
    // The same value written again changes no byte of the file: nothing to read again.
    const std::optional<StoreStamp> written = get_store_stamp();
    update_month_income(june, 0.4);
    EXPECT_EQ(get_store_stamp(), written);
    RawDb(file()).exec("UPDATE months SET income = 0.5 WHERE id = " + std::to_string(june));
    expect_new_stamp("another program's write");
    RawDb(file()).exec("BEGIN; UPDATE months SET income = 0.6 WHERE id = " + std::to_string(june) +
                       "; UPDATE months SET income = 0.5 WHERE id = " + std::to_string(june) + "; COMMIT;");
    expect_new_stamp("a write that puts the value back");
}

TEST_F(StoreTest, AFileInWriteAheadModeGivesNoStamp) {
    add_awkward_months();
    RawDb other(file());
    EXPECT_EQ(other.one("PRAGMA journal_mode = WAL"), "wal");
    EXPECT_FALSE(get_store_stamp().has_value());
    expect_figures_as_summaries();
}

} // namespace
