// Writes to one entry or one payment tell whether the record was there; a payment's active flag is set alone.

#include "reliability_support.h"
#include "test_store_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Checks the true or false returned by writes to a single record, and that a write which finds no
// row or cannot get the lock leaves bytes() as it was. Records are made first and their ids kept,
// so the same call can be tried on a present row and again once it is gone. Another connection to
// the same file plays the other program, deleting rows in one test and holding an exclusive lock
// in another.
TEST_F(StoreTest, SetRecurringActiveChangesTheFlagAlone) {
    const std::int64_t gym = add_recurring_payment("Gym", 30, "other", 1, "2025-01", "2026-06", 120, "note");
    const std::int64_t water = add_recurring_payment("Water", 41, "variable", 9, "", "", 0, "");
    const std::vector<RecurringPayment> before = get_all_recurring_payments();

    EXPECT_TRUE(set_recurring_active(gym, 0));
    std::vector<RecurringPayment> expected = before;
    for (RecurringPayment& payment : expected)
        if (payment.id == gym) payment.is_active = 0;
    EXPECT_EQ(get_all_recurring_payments(), expected);

    EXPECT_TRUE(set_recurring_active(gym, 1));
    EXPECT_TRUE(set_recurring_active(water, 1)); // already active: the row is there, nothing changes
    EXPECT_EQ(get_all_recurring_payments(), before);
}

TEST_F(StoreTest, WritesToARecordTellWhetherItWasThere) {
    const MonthRecord june = get_or_create_month(2025, 6);
    const std::int64_t rent = add_month_entry(june.id, "Rent", 100, "direct_debit", 1);
    const std::int64_t gym = add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");
    EXPECT_TRUE(update_entry(rent, "Rent", 120, "direct_debit", 1, ""));
    EXPECT_TRUE(toggle_entry_paid(rent, 1, 120));
    EXPECT_TRUE(toggle_entry_paid(rent, 0));
    EXPECT_TRUE(update_recurring_payment(gym, "Gym", 35, "other", 1, "", "", 0, "", 1));

    // Another program deletes both; the same writes now find nothing, and change nothing.
    RawDb(file()).exec("DELETE FROM month_entries; DELETE FROM recurring_payments;");
    // Taken after the deletes, so it covers only the writes that find nothing.
    const std::string before = bytes();
    EXPECT_FALSE(update_entry(rent, "Rent", 130, "direct_debit", 1, ""));
    EXPECT_FALSE(toggle_entry_paid(rent, 1, 130));
    EXPECT_FALSE(toggle_entry_paid(rent, 0));
    EXPECT_FALSE(update_recurring_payment(gym, "Gym", 40, "other", 1, "", "", 0, "", 1));
    EXPECT_FALSE(set_recurring_active(gym, 0));
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(get_month_entries(june.id).empty());
    EXPECT_TRUE(get_all_recurring_payments().empty());
}

TEST_F(StoreTest, SetRecurringActiveUnderAnotherProgramsLockFailsAndChangesNothing) {
    const std::int64_t gym = add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");
    const std::string before = bytes();
    {
        // The inner braces end the holder's life before the second attempt below, which needs the
        // lock to be free.
        reliability::LockHolder other(file(), "BEGIN EXCLUSIVE");
        // Without the lock the write would go through and the test would blame the store, so it
        // stops here.
        ASSERT_TRUE(other.holding());
        try {
            set_recurring_active(gym, 0);
            ADD_FAILURE() << "the flag was set under another program's lock";
        } catch (const StoreError& failure) {
            // SQLite's own text for a busy database, which the store's error has to carry
            // unchanged.
            EXPECT_STREQ(failure.what(), "database is locked");
        }
    }
    EXPECT_EQ(bytes(), before);
    // The same call now works, so the failed attempt has left the store's connection usable.
    EXPECT_TRUE(set_recurring_active(gym, 0));
    EXPECT_EQ(get_all_recurring_payments().at(0).is_active, std::optional<std::int64_t>(0));
}

} // namespace
