// Recurring payment records.

#include "test_store_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Follows recurring payments through adding, updating, listing and deleting, and checks what this
// does to months already opened. Most tests read back with get_all_recurring_payments and compare
// whole records, so a field changed by accident shows. A month's entries are copies made at its
// opening, which later edits or deletion of the payment leave alone. An empty month key means the
// same as an absent one; none() gives that absent value its full type for the brace initialisers.
std::optional<std::string> none() {
    return std::nullopt;
}

TEST_F(StoreTest, AddedPaymentIsActiveWithEmptyMonthKeysStoredAsNull) {
    std::int64_t id = add_recurring_payment("Car loan", 210.5, "loan", 28, "", "", 4000, "ends soon");
    EXPECT_EQ(get_all_recurring_payments(),
              (std::vector<RecurringPayment>{
                  {id, "Car loan", 210.5, "loan", 28, none(), none(), 4000, "ends soon", 1}}));
    // Asks the table directly, because a read-back alone could not tell a stored empty string from
    // NULL if reading turned one into the other.
    EXPECT_EQ(count("recurring_payments", "start_month IS NULL AND end_month IS NULL"), 1);
}

// The given keys go into the store, and the stored ones are what must be read back after both an
// add and an update.
struct MonthKeys {
    const char* what;
    std::optional<std::string> start_given, end_given;
    std::optional<std::string> start_stored, end_stored;
};
void PrintTo(const MonthKeys& k, std::ostream* out) {
    *out << k.what;
}

class MonthKeyTest : public StoreTest, public ::testing::WithParamInterface<MonthKeys> {};

TEST_P(MonthKeyTest, AddAndUpdateStoreMonthKeysAsGivenAndEmptyOrAbsentAsNull) {
    const MonthKeys& k = GetParam();
    std::int64_t added =
        add_recurring_payment("A", 1, "other", std::nullopt, k.start_given, k.end_given, 0, "");
    // Starts with both keys set, so that an empty or absent key in the update has something to
    // clear.
    std::int64_t updated = add_recurring_payment("B", 1, "other", 1, "2020-01", "2030-12", 0, "");
    update_recurring_payment(updated, "B", 1, "other", 1, k.start_given, k.end_given, 0, "", 1);
    for (const RecurringPayment& payment : get_all_recurring_payments()) {
        EXPECT_EQ(payment.start_month, k.start_stored) << payment.name;
        EXPECT_EQ(payment.end_month, k.end_stored) << payment.name;
    }
    // Both payments share a category, so A sorts before B and the added one comes first. On an
    // empty list at() throws, so the loop above cannot pass by having nothing to check.
    EXPECT_EQ(get_all_recurring_payments().at(0).id, added);
}

INSTANTIATE_TEST_SUITE_P(Cases, MonthKeyTest,
                         ::testing::Values(MonthKeys{"empty", "", "", none(), none()},
                                           MonthKeys{"absent", none(), none(), none(), none()},
                                           MonthKeys{"both_set", "2025-01", "2025-12", "2025-01", "2025-12"},
                                           MonthKeys{"start_only", "2025-03", "", "2025-03", none()}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(StoreTest, PaymentsComeByCategoryKeyThenByteOrderOfName) {
    add_recurring_payment("apple", 1, "direct_debit", 1, "", "", 0, "");
    add_recurring_payment("Zed", 1, "direct_debit", 1, "", "", 0, "");
    add_recurring_payment("Card", 1, "credit_card", 1, "", "", 0, "");
    add_recurring_payment("Bus", 1, "variable", 1, "", "", 0, "");
    add_recurring_payment("Misc", 1, "other", 1, "", "", 0, "");
    add_recurring_payment("Loan", 1, "loan", 1, "", "", 0, "");
    std::vector<std::string> names;
    for (const RecurringPayment& payment : get_all_recurring_payments())
        names.push_back(payment.name);
    // Category keys sort as text: credit_card, direct_debit, loan, other, variable. Names compare
    // by byte, so within direct_debit the capital Z of Zed (0x5A) comes before the small a of
    // apple (0x61).
    EXPECT_EQ(names, (std::vector<std::string>{"Card", "Zed", "apple", "Loan", "Misc", "Bus"}));
}

TEST_F(StoreTest, UpdateOverwritesEveryFieldAndMonthsOnRecordKeepTheirEntries) {
    std::int64_t id = add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");
    std::int64_t june = get_or_create_month(2025, 6).id;
    std::vector<MonthEntry> june_entries = get_month_entries(june);

    // Each value differs from the one Gym was added with, so a field left out of the update would
    // keep its old value and fail the comparison.
    update_recurring_payment(id, "Gym plus", 35.5, "variable", std::nullopt, "2025-01", "2025-12", 12, "gold",
                             0);
    EXPECT_EQ(get_all_recurring_payments(),
              (std::vector<RecurringPayment>{
                  {id, "Gym plus", 35.5, "variable", std::nullopt, "2025-01", "2025-12", 12, "gold", 0}}));
    EXPECT_EQ(get_month_entries(june), june_entries);
}

TEST_F(StoreTest, BalanceUpdateChangesOnlyTheBalance) {
    std::int64_t id = add_recurring_payment("Card", 50, "credit_card", 9, "2025-01", "", 1200, "visa");
    // Read before the write, then changed by hand in one field, so the comparison covers the rest
    // of the record too.
    RecurringPayment expected = get_all_recurring_payments().at(0);
    update_recurring_balance(id, 1150);
    expected.outstanding_balance = 1150;
    EXPECT_EQ(get_all_recurring_payments(), std::vector<RecurringPayment>{expected});
}

TEST_F(StoreTest, DeletingAPaymentLeavesTheEntriesItSeeded) {
    std::int64_t gym = add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");
    std::int64_t phone = add_recurring_payment("Phone", 20, "other", 3, "", "", 0, "");
    std::int64_t june = get_or_create_month(2025, 6).id;
    std::vector<MonthEntry> june_entries = get_month_entries(june);

    delete_recurring_payment(phone);
    EXPECT_EQ(get_all_recurring_payments().size(), 1u);
    EXPECT_EQ(get_all_recurring_payments().at(0).id, gym);
    EXPECT_EQ(get_month_entries(june), june_entries);
    // July is opened after the deletion but copied from June, so it still gets the Phone entry;
    // seeding it from the remaining payments would give Gym alone.
    std::vector<MonthEntry> july_entries = get_month_entries(get_or_create_month(2025, 7).id);
    ASSERT_EQ(july_entries.size(), 2u);
    // The copied entry keeps the id of a payment that no longer exists, so code following this
    // link must expect to find nothing.
    EXPECT_EQ(july_entries.at(1).recurring_payment_id, phone);
}

TEST_F(StoreTest, UnknownPaymentIdsChangeNothingAndDoNotFail) {
    add_recurring_payment("Gym", 30, "other", 1, "", "", 0, "");
    // Taken with one payment on record, so a write that ignored the id and touched that row would
    // show.
    std::string before = bytes();
    EXPECT_NO_THROW(update_recurring_payment(999, "x", 1, "other", 1, "", "", 0, "", 1));
    EXPECT_NO_THROW(update_recurring_balance(999, 5));
    EXPECT_NO_THROW(delete_recurring_payment(999));
    EXPECT_EQ(bytes(), before);
}

} // namespace
