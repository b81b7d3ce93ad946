// Updating a month on record from the recurring payments: the plan and its one-transaction apply.

#include <functional>

#include "month_fill.h"
#include "test_store_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Keeps the plan's order, so comparing the result with a list checks the sorting as well as the
// names.
std::vector<std::string> names_of(const std::vector<RecurringPayment>& payments) {
    std::vector<std::string> names;
    for (const RecurringPayment& payment : payments)
        names.push_back(payment.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> reasons_of(const std::vector<FillRemoval>& removals) {
    std::vector<std::pair<std::string, std::string>> reasons;
    for (const FillRemoval& removal : removals)
        reasons.emplace_back(removal.entry.name, removal.reason);
    return reasons;
}

// Returns the new payment's id, which tests use to change or delete it later. Start and end are
// "YYYY-MM" months; nullopt leaves that side open.
std::int64_t add_payment(const std::string& name, double amount, std::optional<std::int64_t> day,
                         std::optional<std::string> start = std::nullopt,
                         std::optional<std::string> end = std::nullopt,
                         const std::string& category = "other") {
    return add_recurring_payment(name, amount, category, day, start, end, 0, "");
}

// The update call takes the whole payment, so the row is read back and passed in again with its
// own values; the closing 0 is what switches it off. The 0 and "" before it repeat what
// add_payment stores. An id that isn't found changes nothing.
void make_inactive(std::int64_t pid) {
    for (const RecurringPayment& p : get_all_recurring_payments())
        if (p.id == pid)
            update_recurring_payment(p.id, p.name, p.amount, p.category.value_or(""), p.day_of_month,
                                     p.start_month, p.end_month, 0, "", 0);
}

class MonthFillTest : public StoreTest {
protected:
    /// Every row of month_entries as the file holds it.
    Rows entry_rows() { return RawDb(file()).rows("SELECT * FROM month_entries ORDER BY id"); }

    /// A month on record with no entries: its previous month is on record and empty, as at a first start
    /// before any recurring payment existed.
    std::int64_t empty_month(std::int64_t year, std::int64_t month) {
        // For January the previous month is December of the year before: (2025, 1) first opens
        // 2024-12. Call this before adding payments, otherwise the previous month would be seeded
        // from them and its entries copied into this one.
        get_or_create_month(month > 1 ? year : year - 1, month > 1 ? month - 1 : 12);
        return get_or_create_month(year, month).id;
    }

    // Compares the rows of month_entries around the refused apply, so a plan that was carried out
    // in part before the exception would show up.
    void expect_refused_and_unchanged(const MonthFillPlan& plan) {
        const Rows before = entry_rows();
        EXPECT_THROW(apply_month_fill(plan), MonthFillOutdated);
        EXPECT_EQ(entry_rows(), before);
    }
};

TEST_F(MonthFillTest, MonthAlreadyInLineGivesAnEmptyPlanAndApplyingItWritesNothing) {
    add_payment("Rent", 950, 1);
    // Ended before June 2025, so it must be missing both from the seeded month and from the plan;
    // otherwise the plan wouldn't be empty.
    add_payment("Old phone", 20, 3, std::nullopt, "2025-01");
    const std::int64_t june = get_or_create_month(2025, 6).id;
    const MonthFillPlan plan = plan_month_fill(june);
    EXPECT_TRUE(plan.empty());
    EXPECT_EQ(plan.month_id, june);
    // The whole file is compared, not just its rows, so a write that leaves the rows equal would
    // be noticed too.
    const std::string before = bytes();
    apply_month_fill(plan);
    EXPECT_EQ(bytes(), before);
}

/// Payments on both sides of June 2025's boundaries, in every category order.
void add_june_boundary_payments() {
    // Both limits are inclusive: a payment starting or ending in 2025-06 belongs to June, while
    // one starting in 2025-07 or ended in 2025-05 doesn't. With the inactive one also left out,
    // five of the eight payments apply.
    add_payment("Starts this month", 10, 5, "2025-06");
    add_payment("Ends this month", 11, 6, std::nullopt, "2025-06");
    add_payment("Starts next month", 12, 7, "2025-07");
    add_payment("Ended last month", 13, 8, std::nullopt, "2025-05");
    add_payment("Always", 14, std::nullopt);
    make_inactive(add_payment("Inactive", 15, 9));
    add_payment("Card", 16, 20, std::nullopt, std::nullopt, "credit_card");
    add_payment("Rent", 950, 1, std::nullopt, std::nullopt, "direct_debit");
}

/// An entry without its own and its month's ids, to compare entries of two files.
MonthEntry without_ids(MonthEntry entry) {
    entry.id = 0;
    entry.month_id = 0;
    return entry;
}

TEST_F(MonthFillTest, EmptyMonthIsOfferedWhatSeedingWouldGiveAndGetsTheSameEntries) {
    // Opened before the payments are added; the other way round, May would be seeded with them and
    // June wouldn't be empty.
    const std::int64_t june = empty_month(2025, 6);
    add_june_boundary_payments();

    const MonthFillPlan plan = plan_month_fill(june);
    EXPECT_TRUE(plan.removals.empty());
    // Order is direct debit, credit card, other, and by day within a category with a missing day
    // first: Always has no day, then come days 5 and 6.
    EXPECT_EQ(names_of(plan.additions),
              (std::vector<std::string>{"Rent", "Card", "Always", "Starts this month", "Ends this month"}));
    EXPECT_EQ(plan.additions.at(0).amount, 950);
    EXPECT_EQ(plan.additions.at(0).day_of_month, 1);
    apply_month_fill(plan);
    std::vector<MonthEntry> filled = get_month_entries(june);

    // The same payments in a second file, where June 2025 is opened fresh and seeded from them.
    set_db_path(data_folder() / "seeded.db");
    init_db();
    add_june_boundary_payments();
    std::vector<MonthEntry> seeded = get_month_entries(get_or_create_month(2025, 6).id);

    ASSERT_EQ(filled.size(), 5u);
    ASSERT_EQ(seeded.size(), filled.size());
    // Compared position by position, so both ways of filling a month must also give the same
    // order. The month id is checked separately because without_ids clears it.
    for (std::size_t i = 0; i < filled.size(); ++i) {
        EXPECT_EQ(filled[i].month_id, june);
        EXPECT_EQ(without_ids(filled[i]), without_ids(seeded[i]));
    }
}

TEST_F(MonthFillTest, AfterAnApplyThePlanIsEmptyAndTheOldPlanIsRefused) {
    const std::int64_t june = empty_month(2025, 6);
    add_payment("Rent", 950, 1);
    const MonthFillPlan plan = plan_month_fill(june);
    apply_month_fill(plan);
    EXPECT_TRUE(plan_month_fill(june).empty());
    // The payment now has its entry, so the old plan's addition would make a second one; the apply
    // has to throw rather than skip it.
    expect_refused_and_unchanged(plan);
    EXPECT_EQ(get_month_entries(june).size(), 1u);
}

// One way for a payment to stop applying. The change runs after April is opened and before May is,
// and the reason is the exact text the plan must give.
struct Ending {
    const char* what;
    std::function<void(std::int64_t pid)> change;
    std::string reason;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure output; without it the
// struct would be printed as raw bytes.
void PrintTo(const Ending& e, std::ostream* out) {
    *out << e.what;
}

// MonthFillTest is a plain fixture, so the parameter is mixed in through WithParamInterface
// instead of a TestWithParam base.
class RemovalTest : public MonthFillTest, public ::testing::WithParamInterface<Ending> {};

// April 2027 is seeded from the payments; May 2027 copies April, so the changed payment's entry comes along.
TEST_P(RemovalTest, CopiedEntryOfAPaymentThatNoLongerAppliesIsOfferedForRemovalWithItsReason) {
    const std::int64_t gym = add_payment("Gym", 30, 9);
    add_payment("Rent", 950, 1);
    const std::int64_t april = get_or_create_month(2027, 4).id;
    // The order matters: April must be seeded while Gym still applies, and May must be opened
    // after the change, so that May holds a copied entry whose payment no longer fits.
    GetParam().change(gym);
    const std::int64_t may = get_or_create_month(2027, 5).id;
    const std::vector<MonthEntry> april_entries = get_month_entries(april);

    const MonthFillPlan plan = plan_month_fill(may);
    EXPECT_TRUE(plan.additions.empty());
    EXPECT_EQ(reasons_of(plan.removals),
              (std::vector<std::pair<std::string, std::string>>{{"Gym", GetParam().reason}}));
    // The entry keeps its payment's id even when the payment has been deleted; that link is how
    // the plan can tell it from an entry added by hand.
    EXPECT_EQ(plan.removals.at(0).entry.recurring_payment_id, gym);

    apply_month_fill(plan);
    const std::vector<MonthEntry> may_entries = get_month_entries(may);
    ASSERT_EQ(may_entries.size(), 1u);
    EXPECT_EQ(may_entries[0].name, "Rent");
    // April holds a Gym entry of the same payment, so this catches a removal that goes by payment
    // and not by the one entry.
    EXPECT_EQ(get_month_entries(april), april_entries);
    EXPECT_TRUE(plan_month_fill(may).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalTest,
    ::testing::Values(Ending{"deleted", [](std::int64_t pid) { delete_recurring_payment(pid); }, "deleted"},
                      Ending{"inactive", [](std::int64_t pid) { make_inactive(pid); }, "inactive"},
                      Ending{"ended",
                             [](std::int64_t pid) {
                                 // 2027-04 is the last month that applies, which makes May the
                                 // first month outside it.
                                 update_recurring_payment(pid, "Gym", 30, "other", 9, std::nullopt, "2027-04",
                                                          0, "", 1);
                             },
                             "ended 2027-04"},
                      Ending{"starts_later",
                             [](std::int64_t pid) {
                                 // June is the first month that applies, so May lies just before
                                 // the start.
                                 update_recurring_payment(pid, "Gym", 30, "other", 9, "2027-06", std::nullopt,
                                                          0, "", 1);
                             },
                             "starts 2027-06"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MonthFillTest, PaidEntryIsNeverOfferedForRemoval) {
    const std::int64_t gym = add_payment("Gym", 30, 9);
    get_or_create_month(2027, 4);
    delete_recurring_payment(gym);
    const std::int64_t may = get_or_create_month(2027, 5).id;
    // Paid with 0.0, so it is the paid flag that protects the entry and not an amount above zero.
    // Left unpaid, it would be offered as "deleted".
    toggle_entry_paid(get_month_entries(may).at(0).id, 1, 0.0);
    EXPECT_TRUE(plan_month_fill(may).empty());
}

TEST_F(MonthFillTest, HandAddedEntryIsNeverTouched) {
    const std::int64_t june = empty_month(2025, 6);
    // Same name, category and day as the payment below but with no link to it. The payment is
    // still offered, so entries are matched by payment id and not by name, and June ends up with
    // two entries called Rent.
    const std::int64_t own = add_month_entry(june, "Rent", 900, "direct_debit", 1);
    add_payment("Rent", 950, 1, std::nullopt, std::nullopt, "direct_debit");

    const MonthFillPlan plan = plan_month_fill(june);
    EXPECT_TRUE(plan.removals.empty());
    EXPECT_EQ(names_of(plan.additions), std::vector<std::string>{"Rent"});
    const Rows own_row = RawDb(file()).rows("SELECT * FROM month_entries WHERE id = " + std::to_string(own));
    apply_month_fill(plan);
    EXPECT_EQ(RawDb(file()).rows("SELECT * FROM month_entries WHERE id = " + std::to_string(own)), own_row);
    EXPECT_EQ(get_month_entries(june).size(), 2u);
}

TEST_F(MonthFillTest, OnlyTheChosenRowsChange) {
    // Both payments are deleted between April and May, so May copies two entries to remove; Rent
    // and Water are added once May exists, so they are missing from it.
    const std::int64_t old_phone = add_payment("Old phone", 20, 3);
    const std::int64_t old_gym = add_payment("Old gym", 30, 9);
    get_or_create_month(2027, 4);
    delete_recurring_payment(old_phone);
    delete_recurring_payment(old_gym);
    const std::int64_t may = get_or_create_month(2027, 5).id;
    add_payment("Rent", 950, 1);
    add_payment("Water", 40, 12);

    MonthFillPlan plan = plan_month_fill(may);
    ASSERT_EQ(names_of(plan.additions), (std::vector<std::string>{"Rent", "Water"}));
    ASSERT_EQ(reasons_of(plan.removals), (std::vector<std::pair<std::string, std::string>>{
                                             {"Old phone", "deleted"}, {"Old gym", "deleted"}}));
    // Takes the second addition, Water, and the first removal, Old phone. Rent and Old gym are
    // left out and must be offered again by the next plan.
    MonthFillPlan chosen{may, {plan.additions[1]}, {plan.removals[0]}};
    apply_month_fill(chosen);

    std::vector<std::string> names;
    for (const MonthEntry& entry : get_month_entries(may))
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Old gym", "Water"}));
    const MonthFillPlan rest = plan_month_fill(may);
    EXPECT_EQ(names_of(rest.additions), std::vector<std::string>{"Rent"});
    EXPECT_EQ(reasons_of(rest.removals),
              (std::vector<std::pair<std::string, std::string>>{{"Old gym", "deleted"}}));
}

struct LaterChange {
    const char* what;
    std::function<void(RawDb& other_program)> change;
};
void PrintTo(const LaterChange& c, std::ostream* out) {
    *out << c.what;
}

// Each case alters one thing the plan was read from: the payment to add, the entry to remove, or
// the presence of an entry for the payment.
class OutdatedTest : public MonthFillTest, public ::testing::WithParamInterface<LaterChange> {};

// Another program (or another window) writes between reading the plan and applying it.
TEST_P(OutdatedTest, ApplyRefusesAPlanWhoseRowsChangedAndWritesNothing) {
    const std::int64_t gym = add_payment("Gym", 30, 9);
    get_or_create_month(2027, 4);
    delete_recurring_payment(gym);
    const std::int64_t may = get_or_create_month(2027, 5).id;
    add_payment("Rent", 950, 1);
    const MonthFillPlan plan = plan_month_fill(may);
    // The plan holds one addition and one removal, and a case spoils just one of them. The other
    // is still valid, so an apply that worked row by row would write it and change the file.
    ASSERT_EQ(plan.additions.size(), 1u);
    ASSERT_EQ(plan.removals.size(), 1u);

    RawDb other_program(file());
    GetParam().change(other_program);
    // Read after the other program's change, so a difference afterwards can come only from the
    // apply.
    const std::string before = bytes();
    EXPECT_THROW(apply_month_fill(plan), MonthFillOutdated);
    EXPECT_EQ(bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutdatedTest,
    ::testing::Values(
        LaterChange{
            "payment_amount_changed",
            [](RawDb& db) { db.exec("UPDATE recurring_payments SET amount = 975 WHERE name = 'Rent'"); }},
        LaterChange{
            "payment_made_inactive",
            [](RawDb& db) { db.exec("UPDATE recurring_payments SET is_active = 0 WHERE name = 'Rent'"); }},
        LaterChange{"payment_entry_added_meanwhile",
                    [](RawDb& db) {
                        // Linked to the payment by its id, so the month already has its Rent entry
                        // by the time the plan is applied.
                        db.exec("INSERT INTO month_entries (month_id, recurring_payment_id, name, amount) "
                                "SELECT m.id, p.id, p.name, p.amount FROM months m, recurring_payments p "
                                "WHERE m.month = 5 AND p.name = 'Rent'");
                    }},
        LaterChange{"entry_marked_paid",
                    [](RawDb& db) { db.exec("UPDATE month_entries SET is_paid = 1 WHERE name = 'Gym'"); }},
        LaterChange{"entry_renamed",
                    [](RawDb& db) { db.exec("UPDATE month_entries SET name = 'Gym+' WHERE name = 'Gym'"); }},
        LaterChange{"entry_deleted",
                    [](RawDb& db) { db.exec("DELETE FROM month_entries WHERE name = 'Gym'"); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MonthFillTest, RowChosenTwiceIsRefused) {
    const std::int64_t june = empty_month(2025, 6);
    add_payment("Rent", 950, 1);
    MonthFillPlan plan = plan_month_fill(june);
    // The same payment twice: each copy matches the store when looked at alone, but together they
    // would add two entries for one payment, so the whole plan is refused.
    plan.additions.push_back(plan.additions.at(0));
    expect_refused_and_unchanged(plan);
}

TEST_F(MonthFillTest, MonthNotOnRecordFails) {
    EXPECT_THROW(plan_month_fill(42), StoreError);
    // One blank payment makes the plan non-empty, so the apply has work to do and must notice that
    // month 42 doesn't exist.
    EXPECT_THROW(apply_month_fill(MonthFillPlan{42, {RecurringPayment{}}, {}}), StoreError);
}

} // namespace
