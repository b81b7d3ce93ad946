// Opening a month: carry-over, seeding, and what happens when opening fails.

#include "test_store_fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace paylune;
using namespace paylune::testing;

namespace {

// Opens months through the store and checks what lands in them. A month on record comes back as
// stored. A new one takes its savings and entries from the calendar month before it, or, when that
// month is not on record, zero savings and entries seeded from the recurring payments. State is
// built with the store's own functions, then compared as whole records, sorted names, or bytes()
// taken before and after. RawDb, a second connection to the same file, plays another program or
// plants a failure. Set-up order matters: a payment added before a month is opened can seed it,
// one added later cannot.
std::vector<std::string> names_of(const std::vector<MonthEntry>& entries) {
    std::vector<std::string> names;
    for (const MonthEntry& entry : entries)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The initialiser {800, 0} is an entry paid at zero, while {800, {}} is one that was never marked
// paid.
struct ScheduledEntry {
    double amount;
    std::optional<double> paid_at; ///< absent while unpaid
};

// The expected figure is savings_in plus income minus the sum of the scheduled amounts, held at
// zero when that goes negative.
struct CarryCase {
    const char* what;
    double savings_in;
    double income;
    std::vector<ScheduledEntry> entries;
    double expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type; a failing case then prints its label and not its raw bytes.
void PrintTo(const CarryCase& c, std::ostream* out) {
    *out << c.what;
}

class CarryOverTest : public StoreTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryOverTest, CountsThePreviousMonthAtScheduledAmountsAndNeverGoesBelowZero) {
    const CarryCase& c = GetParam();
    std::int64_t may = get_or_create_month(2025, 5).id;
    set_savings_in(may, c.savings_in);
    update_month_income(may, c.income);
    for (const ScheduledEntry& scheduled : c.entries) {
        std::int64_t id = add_month_entry(may, "Bill", scheduled.amount, "other", std::nullopt);
        // The test is on the optional and not on the number, so an entry paid at 0 is still
        // toggled.
        if (scheduled.paid_at) toggle_entry_paid(id, 1, *scheduled.paid_at);
    }
    // May must be complete before this call: June's savings are fixed when June is created, and
    // later changes to May do not reach it.
    MonthRecord june = get_or_create_month(2025, 6);
    EXPECT_EQ(june.savings_from_previous, c.expected);
    EXPECT_EQ(june.income, 0);
    EXPECT_EQ(june.is_closed, 0);
    EXPECT_EQ(june.notes, std::nullopt);
}

// In the first case 150 + 2000 - 1000 - 700 gives 450; counting the 650 really paid would give
// 500. In the second, 100 + 500 - 800 is -200 and is held at 0. A negative scheduled amount raises
// the result: 0 + 100 + 50 is 150.
INSTANTIATE_TEST_SUITE_P(
    Cases, CarryOverTest,
    ::testing::Values(CarryCase{"paid_amount_plays_no_part", 150, 2000, {{1000, {}}, {700, 650}}, 450},
                      CarryCase{"outgoings_above_income_and_savings", 100, 500, {{800, {}}}, 0},
                      CarryCase{"exactly_covered", 100, 700, {{800, 0}}, 0},
                      CarryCase{"no_entries", 25, 300, {}, 325},
                      CarryCase{"negative_amount_adds", 0, 100, {{-50, {}}}, 150}),
    [](const auto& info) { return std::string(info.param.what); });

// A month and the one before it, both written out, so the test itself does no date arithmetic.
struct Neighbours {
    int year, month, previous_year, previous_month;
};
void PrintTo(const Neighbours& n, std::ostream* out) {
    *out << n.year << "-" << n.month;
}

class PreviousMonthTest : public StoreTest, public ::testing::WithParamInterface<Neighbours> {};

TEST_P(PreviousMonthTest, IsThePreviousCalendarMonth) {
    const Neighbours& n = GetParam();
    std::int64_t previous = get_or_create_month(n.previous_year, n.previous_month).id;
    update_month_income(previous, 300);
    add_month_entry(previous, "Phone", 20, "direct_debit", 3);
    // Added after the previous month was opened, so that month does not hold it. Gym in the new
    // month would mean it was seeded and not copied.
    add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");

    MonthRecord opened = get_or_create_month(n.year, n.month);
    EXPECT_EQ(opened.year, n.year);
    EXPECT_EQ(opened.month, n.month);
    // Income of 300 less the Phone entry of 20.
    EXPECT_EQ(opened.savings_from_previous, 280);
    EXPECT_EQ(names_of(get_month_entries(opened.id)), std::vector<std::string>{"Phone"});
}

// January 2026 has to look back to December 2025, where simply taking one from the month would
// give month 0 of the same year.
INSTANTIATE_TEST_SUITE_P(Cases, PreviousMonthTest,
                         ::testing::Values(Neighbours{2026, 1, 2025, 12}, Neighbours{2026, 3, 2026, 2},
                                           Neighbours{2025, 12, 2025, 11}));

// April is on record but May is not, so June counts as having no previous month. April's surplus
// of 500 - 20 = 480 is not carried, and June is seeded with Gym instead of receiving a copy of
// April's Phone.
TEST_F(StoreTest, AnEarlierMonthDoesNotStandInForAMissingPreviousMonth) {
    std::int64_t april = get_or_create_month(2025, 4).id;
    update_month_income(april, 500);
    add_month_entry(april, "Phone", 20, "direct_debit", 3);
    add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");

    MonthRecord june = get_or_create_month(2025, 6);
    EXPECT_EQ(june.savings_from_previous, 0);
    EXPECT_EQ(names_of(get_month_entries(june.id)), std::vector<std::string>{"Gym"});
}

TEST_F(StoreTest, OpeningAMonthOnRecordWritesNothingAndReturnsItUnchanged) {
    std::int64_t may = get_or_create_month(2025, 5).id;
    update_month_income(may, 1000);
    MonthRecord june = get_or_create_month(2025, 6);
    std::vector<MonthEntry> june_entries = get_month_entries(june.id);
    // These edits come after June exists. If June were worked out again it would carry 5000 - 10 =
    // 4990 instead of 1000, and would gain the late bill.
    update_month_income(may, 5000);
    add_month_entry(may, "Late bill", 10, "other", std::nullopt);
    add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");

    // Taken after the edits to May, so the comparison below covers the repeated opening and the
    // reads alone.
    std::string before = bytes();
    EXPECT_EQ(get_or_create_month(2025, 6), june);
    EXPECT_EQ(june.savings_from_previous, 1000);
    EXPECT_EQ(get_month_entries(june.id), june_entries);
    EXPECT_EQ(bytes(), before);
}

// Both ends of a payment's range are inclusive: 2025-06 admits June 2025 as a start and as an end.
// An empty or absent key leaves that end open.
TEST_F(StoreTest, SeedingFromRecurringPaymentsTakesTheActiveOnesWithinTheirMonths) {
    add_recurring_payment("starts this month", 1, "other", 1, "2025-06", "", 0, "");
    add_recurring_payment("ends this month", 2, "other", 1, "", "2025-06", 0, "");
    add_recurring_payment("starts next month", 3, "other", 1, "2025-07", "", 0, "");
    add_recurring_payment("ended last month", 4, "other", 1, "", "2025-05", 0, "");
    add_recurring_payment("spans the month", 5, "other", 1, "2024-12", "2026-01", 0, "");
    add_recurring_payment("always", 6, "other", 1, std::nullopt, std::nullopt, 0, "");
    std::int64_t inactive = add_recurring_payment("inactive", 7, "other", 1, "", "", 0, "");
    // A payment is always added as active, so the flag needs a second call; it is the last
    // argument here.
    update_recurring_payment(inactive, "inactive", 7, "other", 1, "", "", 0, "", 0);

    MonthRecord june = get_or_create_month(2025, 6);
    EXPECT_EQ(june.savings_from_previous, 0);
    EXPECT_EQ(
        names_of(get_month_entries(june.id)),
        (std::vector<std::string>{"always", "ends this month", "spans the month", "starts this month"}));
}

TEST_F(StoreTest, SeededEntriesTakeThePaymentsFieldsButNotItsNotesOrBalance) {
    std::int64_t loan = add_recurring_payment("Car loan", 210.5, "loan", 28, "", "", 4000, "ends soon");
    std::int64_t dayless = add_recurring_payment("Shopping", 80, "variable", std::nullopt, "", "", 0, "");
    std::int64_t june = get_or_create_month(2025, 6).id;

    std::vector<MonthEntry> entries = get_month_entries(june);
    ASSERT_EQ(entries.size(), 2u);
    // The id is read from the entry itself, since the store assigns it. The payment's 4000 balance
    // has no place in an entry, and its notes are not taken over: the last field stays absent.
    EXPECT_EQ(entries[0], (MonthEntry{entries[0].id, june, loan, "Car loan", 210.5, std::nullopt, "loan", 28,
                                      0, std::nullopt, std::nullopt}));
    EXPECT_EQ(entries[1], (MonthEntry{entries[1].id, june, dayless, "Shopping", 80, std::nullopt, "variable",
                                      std::nullopt, 0, std::nullopt, std::nullopt}));
}

// May is on record, so it remains the source even with nothing to copy. Falling back to the
// recurring payments because May is empty would wrongly put Gym into June.
TEST_F(StoreTest, APreviousMonthWithoutEntriesGivesAMonthWithoutEntries) {
    get_or_create_month(2025, 5);
    add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");
    EXPECT_TRUE(get_month_entries(get_or_create_month(2025, 6).id).empty());
}

TEST_F(StoreTest, CopiedEntriesArriveUnpaidAndKeepTheirOtherFields) {
    std::int64_t payment = add_recurring_payment("Rent", 900, "direct_debit", 1, "", "", 0, "");
    std::int64_t may = get_or_create_month(2025, 5).id;
    MonthEntry rent = get_month_entries(may).at(0);
    // May's Rent now differs from the payment behind it, 925 on day 2 against 900 on day 1, so a
    // copy of the entry can be told from a fresh seeding.
    update_entry(rent.id, "Rent", 925, "direct_debit", 2, "new landlord");
    toggle_entry_paid(rent.id, 1, 925);
    // Gas was added by hand and has no recurring payment behind it, so it can reach June only by
    // being copied.
    std::int64_t gas = add_month_entry(may, "Gas", 60, "utility_bill", std::nullopt);
    toggle_entry_paid(gas, 1, std::nullopt);
    // The link is copied as a plain value: June's Rent still carries this payment's id although
    // the payment no longer exists.
    delete_recurring_payment(payment);

    std::int64_t june = get_or_create_month(2025, 6).id;
    std::vector<MonthEntry> entries = get_month_entries(june);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (MonthEntry{entries[0].id, june, payment, "Rent", 925, std::nullopt, "direct_debit",
                                      2, 0, std::nullopt, "new landlord"}));
    EXPECT_EQ(entries[1], (MonthEntry{entries[1].id, june, std::nullopt, "Gas", 60, std::nullopt,
                                      "utility_bill", std::nullopt, 0, std::nullopt, std::nullopt}));
    // Copying resets the paid mark on the new entry only; May's own entry must keep it.
    EXPECT_EQ(get_month_entries(may).at(0).is_paid, 1);
}

TEST_F(StoreTest, SteppingBackBeforeTheFirstMonthLeavesTheLaterMonthAlone) {
    add_recurring_payment("Gym", 30, "other", 1, "2025-05", "", 0, "");
    MonthRecord june = get_or_create_month(2025, 6);
    std::vector<MonthEntry> june_entries = get_month_entries(june.id);
    add_recurring_payment("Phone", 20, "other", 1, "", "", 0, "");

    // May has no April to copy, so it is seeded with both payments. The later June is neither used
    // as a source nor topped up with Phone.
    MonthRecord may = get_or_create_month(2025, 5);
    EXPECT_EQ(may.savings_from_previous, 0);
    EXPECT_EQ(names_of(get_month_entries(may.id)), (std::vector<std::string>{"Gym", "Phone"}));
    EXPECT_EQ(get_or_create_month(2025, 6), june);
    EXPECT_EQ(get_month_entries(june.id), june_entries);
}

TEST_F(StoreTest, AMonthAnotherProgramOpensMeanwhileIsReturnedAsItStored) {
    RawDb other(file());
    // BEGIN IMMEDIATE takes the write lock at once. Until the commit, the store cannot see the new
    // June and cannot write one of its own.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO months (year, month, income, savings_from_previous) VALUES (2025, 6, 1234, 5)");
    // The commit has to come from a second thread, because the main one is waiting inside
    // get_or_create_month. That call must outlast the 300 ms and then notice the month that has
    // appeared.
    std::thread commit_later([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT");
    });
    MonthRecord june;
    // A throw is recorded here and the test goes on, so the thread is still joined; destroying a
    // joinable std::thread ends the whole program.
    EXPECT_NO_THROW(june = get_or_create_month(2025, 6));
    commit_later.join();
    // A June made by the store itself would hold 0 in both fields, so 1234 and 5 can only come
    // from the other program's row.
    EXPECT_EQ(june.income, 1234);
    EXPECT_EQ(june.savings_from_previous, 5);
    EXPECT_EQ(count("months"), 1);
    EXPECT_EQ(count("month_entries"), 0);
}

// The parameter says whether the previous month is on record, and so whether the failure strikes
// while copying or while seeding.
class FailedOpeningTest : public StoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedOpeningTest, StoresNothingOfTheMonthAndCanBeRepeated) {
    bool previous_on_record = GetParam();
    // Gym must come before May is opened, so that May has an entry to copy. Without an entry to
    // insert, the trigger would not fire and the opening would succeed.
    add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");
    if (previous_on_record) get_or_create_month(2025, 5);
    // Only entry inserts are blocked, so the month row by itself could be stored. The checks below
    // demand that month and entries stand or fall together.
    RawDb(file()).exec("CREATE TRIGGER block_entries BEFORE INSERT ON month_entries "
                       "BEGIN SELECT RAISE(ABORT, 'entries blocked'); END");
    std::string before = bytes();

    try {
        get_or_create_month(2025, 6);
        ADD_FAILURE() << "no failure";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), "entries blocked");
    }
    // A June row left behind would count as on record at the next opening and be returned without
    // its entries, so the retry below could not repair it.
    EXPECT_EQ(count("months", "year = 2025 AND month = 6"), 0);
    EXPECT_EQ(bytes(), before);

    RawDb(file()).exec("DROP TRIGGER block_entries");
    MonthRecord june = get_or_create_month(2025, 6);
    EXPECT_EQ(names_of(get_month_entries(june.id)), std::vector<std::string>{"Gym"});
}

INSTANTIATE_TEST_SUITE_P(Branches, FailedOpeningTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "copying" : "from_recurring"; });

TEST_F(StoreTest, AllMonthsComeNewestFirst) {
    // Opened out of order, so insertion order cannot pass for sorting. The year has to count
    // first: 2024-12 belongs below 2025-2 although its month number is higher.
    for (auto [year, month] : {std::pair{2025, 2}, {2024, 12}, {2025, 11}, {2023, 1}, {2025, 10}})
        get_or_create_month(year, month);
    std::vector<std::pair<std::int64_t, std::int64_t>> order;
    for (const MonthRecord& record : get_all_months())
        order.emplace_back(record.year, record.month);
    EXPECT_EQ(order, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                         {2025, 11}, {2025, 10}, {2025, 2}, {2024, 12}, {2023, 1}}));
}

TEST_F(StoreTest, IncomeAndClosingChangeOnlyTheirField) {
    MonthRecord may = get_or_create_month(2025, 5);
    MonthRecord june = get_or_create_month(2025, 6);
    update_month_income(june.id, 2150.75);
    close_month(june.id);
    // Starting from the record as it was before both writes means that a change to another field
    // would show. May in the list checks the neighbouring month as well.
    MonthRecord expected = june;
    expected.income = 2150.75;
    expected.is_closed = 1;
    EXPECT_EQ(get_all_months(), (std::vector<MonthRecord>{expected, may}));
}

TEST_F(StoreTest, IncomeAndClosingOfAnUnknownMonthChangeNothing) {
    get_or_create_month(2025, 6);
    std::string before = bytes();
    // An unknown id is not an error: the call returns normally and leaves the store as it was.
    EXPECT_NO_THROW(update_month_income(999, 10));
    EXPECT_NO_THROW(close_month(999));
    EXPECT_EQ(bytes(), before);
}

} // namespace

namespace {

TEST_F(StoreTest, MonthOverviewsGiveEachMonthWithTheFiguresOfItsOwnSummary) {
    for (std::int64_t month : {11, 12})
        get_or_create_month(2024, month);
    MonthRecord january = get_or_create_month(2025, 1);
    MonthRecord empty = get_or_create_month(2023, 5);
    update_month_income(january.id, 1000.1);
    std::int64_t paid = add_month_entry(january.id, "Rent", 700.3, "direct_debit", 1);
    add_month_entry(january.id, "Phone", 0.1, "other", std::nullopt);
    add_month_entry(january.id, "Card", 0.2, "credit_card", 3);
    toggle_entry_paid(paid, 1, 650.7);
    close_month(empty.id);

    std::vector<MonthOverview> overviews = get_month_overviews();
    std::vector<MonthRecord> months = get_all_months();
    // Stops the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(overviews.size(), months.size());
    for (std::size_t i = 0; i < months.size(); ++i) {
        EXPECT_EQ(overviews[i].month, months[i]);
        // The comparison allows no rounding difference, so both functions have to arrive at the
        // same figures for fractional amounts.
        EXPECT_EQ(overviews[i].summary, get_month_summary(months[i].id))
            << months[i].year << "-" << months[i].month;
    }
    // January 2025 is the newest month and so comes first. Its paid Rent counts at 650.7 and not
    // at the scheduled 700.3, unlike in the carry-over; the two unpaid entries count as scheduled.
    EXPECT_DOUBLE_EQ(overviews.front().summary.total_out, 650.7 + 0.1 + 0.2);
}

TEST_F(StoreTest, NoMonthsGiveNoOverviews) {
    EXPECT_TRUE(get_month_overviews().empty());
}

TEST_F(StoreTest, ANewFileReadsEntriesByMonthThroughAnIndex) {
    RawDb db(file());
    // The sql column holds the text of the CREATE INDEX statement. The pattern needs the closing
    // bracket right after month_id, so an index with further columns behind it would not be
    // counted.
    EXPECT_EQ(db.one("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'month_entries' "
                     "AND sql LIKE '%(month_id)%'"),
              "1");
    std::string before = bytes();
    // The tables and the index are already there, so running the set-up again must write nothing.
    init_db();
    EXPECT_EQ(bytes(), before);
}

} // namespace
