// A month's totals and its entries: order, adding, marking paid, editing and deleting.

#include "test_store_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Two fixed moments on different days, so a test can tell which call stamped a date. The time of
// day does not show in the stored date.
constexpr LocalTime JUNE_14{2025, 6, 14, 9, 30};
constexpr LocalTime JUNE_20{2025, 6, 20, 18, 5};

// Gives each test a June 2025 without entries and a fixed clock. The clock is set before the month
// is created, so nothing in these tests depends on the real date.
class EntriesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        set_fixed_clock(JUNE_14);
        month_id = get_or_create_month(2025, 6).id;
    }
    // Reads the entry afresh from the store. If the id is missing it records a failure and returns
    // an empty entry, because a function that returns a value cannot use ASSERT; the comparison in
    // the calling test then fails as well.
    MonthEntry entry(std::int64_t id) {
        for (const MonthEntry& e : get_month_entries(month_id))
            if (e.id == id) return e;
        ADD_FAILURE() << "no entry " << id;
        return {};
    }
    std::int64_t month_id = 0;
};

struct Entry {
    double amount;
    std::int64_t is_paid; ///< 0 leaves it unpaid
    // An empty optional means paid without a recorded amount, which is not the same as paid at 0.
    std::optional<double> paid_at;
};

struct SummaryCase {
    const char* what;
    double savings_in;
    double income;
    std::vector<Entry> entries;
    /// income, savings_in, total_out, total_paid, total_unpaid, remaining, total_savings
    MonthSummary expected;
};
// GoogleTest finds this function through the argument's type and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.what;
}

class SummaryTest : public EntriesTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(SummaryTest, TotalsThePaidAtWhatWasPaidAndTheRestAtTheirSchedule) {
    const SummaryCase& c = GetParam();
    set_savings_in(month_id, c.savings_in);
    update_month_income(month_id, c.income);
    for (const Entry& e : c.entries) {
        std::int64_t id = add_month_entry(month_id, "Bill", e.amount, "other", std::nullopt);
        // The flag is passed on as it stands, so the value 2 from the last case reaches the store
        // and is not turned into 1 here.
        if (e.is_paid) toggle_entry_paid(id, e.is_paid, e.paid_at);
    }
    EXPECT_EQ(get_month_summary(month_id), c.expected);
}

// Paid entries count at the amount paid, or at the schedule if none was recorded; unpaid ones
// count at the schedule. In "paid_above_schedule" that gives 120 + 30 = 150 out and 850 remaining.
// In "negative_remaining" it is 1000 - 1200 = -200, and adding the 150 of savings leaves -50. Paid
// at 0 counts as 0 and not as 100, and a flag of 2 counts as unpaid, so its 40 is used and the 10
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    ::testing::Values(
        SummaryCase{"no_entries", 40, 1500, {}, {1500, 40, 0, 0, 0, 1500, 1540}},
        SummaryCase{
            "unpaid_at_schedule", 0, 1000, {{100, 0, {}}, {250, 0, {}}}, {1000, 0, 350, 0, 350, 650, 650}},
        SummaryCase{"paid_at_zero", 0, 1000, {{100, 1, 0}}, {1000, 0, 0, 0, 0, 1000, 1000}},
        SummaryCase{"paid_without_amount", 0, 1000, {{100, 1, {}}}, {1000, 0, 100, 100, 0, 900, 900}},
        SummaryCase{
            "paid_above_schedule", 0, 1000, {{100, 1, 120}, {30, 0, {}}}, {1000, 0, 150, 120, 30, 850, 850}},
        SummaryCase{"negative_remaining",
                    150,
                    1000,
                    {{700, 1, 700}, {500, 0, {}}},
                    {1000, 150, 1200, 700, 500, -200, -50}},
        SummaryCase{"negative_amounts", 0, 0, {{-20, 0, {}}, {5, 1, -5}}, {0, 0, -25, -5, -20, 25, 25}},
        SummaryCase{"flag_other_than_one_counts_unpaid", 0, 100, {{40, 2, 10}}, {100, 0, 40, 0, 40, 60, 60}}),
    [](const auto& info) { return std::string(info.param.what); });

// An unknown month must fail rather than give a summary of zeros, which would look like a real
// month without entries.
TEST_F(EntriesTest, SummaryOfAnUnknownMonthFails) {
    EXPECT_THROW(get_month_summary(month_id + 1), StoreError);
}

TEST_F(EntriesTest, SummaryCountsOnlyItsOwnMonth) {
    std::int64_t july = get_or_create_month(2025, 7).id;
    add_month_entry(july, "Elsewhere", 999, "other", std::nullopt);
    add_month_entry(month_id, "Here", 10, "other", std::nullopt);
    EXPECT_EQ(get_month_summary(month_id).total_out, 10);
}

// Direct debits come first, then credit cards, loans and variable costs. Everything else shares
// the last rank, including home_insurance and a missing category, so those mix with "other" and
// are ordered by day. On day 5 the bytes decide: "Z" is 0x5A, "a" is 0x61 and "É" begins with
// 0xC3, hence Zed, apple, Émile.
TEST_F(EntriesTest, EntriesComeByCategoryRankThenDayWithoutDayFirstThenByteOrderOfName) {
    struct Added {
        const char* name;
        const char* category;
        std::optional<std::int64_t> day;
    };
    const Added scrambled[] = {
        {"apple", "other", 5},      {"Émile", "other", 5},         {"Zed", "home_insurance", 5},
        {"Gym", "other", 2},        {"Shopping", "variable", 1},   {"Loan", "loan", 28},
        {"Card", "credit_card", 3}, {"Water", "direct_debit", 20}, {"Rent", "direct_debit", 1},
        {"TV", "direct_debit", {}}, {"Bonus", "other", {}},
    };
    for (const Added& added : scrambled)
        add_month_entry(month_id, added.name, 1, added.category, added.day);
    // This row is written with plain SQL because its category must be NULL, not an empty text.
    RawDb(file()).exec("INSERT INTO month_entries (month_id, name, amount, category, day_of_month) VALUES (" +
                       std::to_string(month_id) + ", 'No category', 1, NULL, 3)");

    std::vector<std::string> names;
    for (const MonthEntry& e : get_month_entries(month_id))
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"TV", "Rent", "Water", "Card", "Loan", "Shopping", "Bonus",
                                               "Gym", "No category", "Zed", "apple", "Émile"}));
}

TEST_F(EntriesTest, EntriesOfAnotherMonthAreNotListed) {
    std::int64_t july = get_or_create_month(2025, 7).id;
    add_month_entry(july, "July only", 1, "other", std::nullopt);
    EXPECT_TRUE(get_month_entries(month_id).empty());
}

TEST_F(EntriesTest, AddedEntryIsUnpaidAndBelongsToNoPayment) {
    std::int64_t id = add_month_entry(month_id, "Vet", 85.4, "variable", std::nullopt);
    // Comparing the whole entry pins the fields that were not given: no recurring payment, no
    // amount paid, no date paid and no notes.
    EXPECT_EQ(get_month_entries(month_id),
              (std::vector<MonthEntry>{{id, month_id, std::nullopt, "Vet", 85.4, std::nullopt, "variable",
                                        std::nullopt, 0, std::nullopt, std::nullopt}}));
}

TEST_F(EntriesTest, MarkingPaidStampsTodayAndTheAmountAndMarkingAgainReplacesThem) {
    std::int64_t id = add_month_entry(month_id, "Rent", 900, "direct_debit", 1);
    toggle_entry_paid(id, 1, 880);
    MonthEntry paid = entry(id);
    EXPECT_EQ(paid.is_paid, 1);
    EXPECT_EQ(paid.amount_paid, 880);
    EXPECT_EQ(paid.date_paid, "2025-06-14");

    set_fixed_clock(JUNE_20);
    // Despite its name the function sets the flag it is given, so marking a paid entry again does
    // not unmark it. The new date replaces the old one, and leaving out the amount clears the 880
    // instead of keeping it.
    toggle_entry_paid(id, 1, std::nullopt);
    MonthEntry again = entry(id);
    EXPECT_EQ(again.amount_paid, std::nullopt);
    EXPECT_EQ(again.date_paid, "2025-06-20");
    EXPECT_EQ(again.amount, 900);
}

// Comparing with the entry as it was before payment shows that unmarking leaves no trace, and that
// the 50 passed along is ignored.
TEST_F(EntriesTest, UnmarkingClearsThePaidAmountAndDateWhateverAmountIsGiven) {
    std::int64_t id = add_month_entry(month_id, "Rent", 900, "direct_debit", 1);
    MonthEntry unpaid = entry(id);
    toggle_entry_paid(id, 1, 880);
    toggle_entry_paid(id, 0, 50);
    EXPECT_EQ(entry(id), unpaid);
}

TEST_F(EntriesTest, EditingOverwritesTheFormFieldsAndKeepsThePaidState) {
    std::int64_t id = add_month_entry(month_id, "Rent", 900, "direct_debit", 1);
    toggle_entry_paid(id, 1, 880);
    // The edit changes the planned amount to 950 while the 880 already paid and its date stay as
    // they were.
    update_entry(id, "Rent (flat)", 950, "other", 2, "moved");
    EXPECT_EQ(entry(id), (MonthEntry{id, month_id, std::nullopt, "Rent (flat)", 950, 880, "other", 2, 1,
                                     "2025-06-14", "moved"}));
    update_entry(id, "Rent", 950, "other", std::nullopt, std::nullopt);
    EXPECT_EQ(entry(id).day_of_month, std::nullopt);
    EXPECT_EQ(entry(id).notes, std::nullopt);
    // Missing notes and empty notes are stored as different values, and neither may turn into the
    // other.
    update_entry(id, "Rent", 950, "other", std::nullopt, "");
    EXPECT_EQ(entry(id).notes, "");
}

TEST_F(EntriesTest, EditingKeepsTheRecurringPaymentAndMonth) {
    // The payment must exist before August is created, since a new month takes its entries from
    // the recurring payments. June already existed and is not used here.
    std::int64_t payment = add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");
    std::int64_t august = get_or_create_month(2025, 8).id;
    MonthEntry seeded = get_month_entries(august).at(0);
    update_entry(seeded.id, "Gym+", 35, "variable", 4, "");
    MonthEntry edited = get_month_entries(august).at(0);
    EXPECT_EQ(edited.recurring_payment_id, payment);
    EXPECT_EQ(edited.month_id, august);
}

TEST_F(EntriesTest, DeletingRemovesOnlyThatEntry) {
    std::int64_t keep = add_month_entry(month_id, "Keep", 1, "other", std::nullopt);
    std::int64_t gone = add_month_entry(month_id, "Gone", 2, "other", std::nullopt);
    // The surviving entry is read before the deletion, so the comparison also shows that none of
    // its fields changed.
    MonthEntry kept = entry(keep);
    delete_month_entry(gone);
    EXPECT_EQ(get_month_entries(month_id), std::vector<MonthEntry>{kept});
    EXPECT_EQ(get_all_months().size(), 1u);
}

TEST_F(EntriesTest, UnknownEntryIdsChangeNothingAndDoNotFail) {
    add_month_entry(month_id, "Keep", 1, "other", std::nullopt);
    // Unchanged bytes show that no write reached the file, not just that the rows look alike.
    std::string before = bytes();
    EXPECT_NO_THROW(toggle_entry_paid(999, 1, 5));
    EXPECT_NO_THROW(toggle_entry_paid(999, 0));
    EXPECT_NO_THROW(update_entry(999, "x", 1, "other", 1, "n"));
    EXPECT_NO_THROW(delete_month_entry(999));
    EXPECT_EQ(bytes(), before);
}

TEST_F(EntriesTest, AFailedAddLeavesTheFileAsItWas) {
    add_month_entry(month_id, "Keep", 1, "other", std::nullopt);
    std::string before = bytes();
    // The month id does not exist, so the store must refuse the entry instead of keeping one that
    // no month would list.
    EXPECT_THROW(add_month_entry(month_id + 100, "Orphan", 1, "other", std::nullopt), StoreError);
    EXPECT_EQ(bytes(), before);
}

TEST_F(EntriesTest, NamesAreStoredAsGivenNotReadAsSql) {
    // Quotes, a bracket and a semicolon would end the statement early if the name were pasted into
    // the SQL. It must come back character for character, the category's apostrophe too, and the
    // months table must still be there.
    const std::string name = "Bob's \"fund\"'); DROP TABLE months; --";
    std::int64_t id = add_month_entry(month_id, name, 1, "o'ther", std::nullopt);
    EXPECT_EQ(entry(id).name, name);
    EXPECT_EQ(entry(id).category, "o'ther");
    EXPECT_EQ(get_all_months().size(), 1u);
}

} // namespace
