// The payment-history query and the chart's grouped read, on a real store file.

#include <gtest/gtest.h>

#include <map>

#include "payment_history.h"
#include "test_store_fixture.h"
#include "trend.h"

namespace paylune::testing {
namespace {

class PaymentHistoryTest : public StoreTest {
protected:
    struct CalendarDay {
        int year, month, day;
    };

    void at(int year, int month, int day) { set_fixed_clock(LocalTime{year, month, day, 10, 0}); }

    /// Opens the month with the clock on its first day, as the dashboard would.
    MonthRecord open(int year, int month) {
        at(year, month, 1);
        return get_or_create_month(year, month);
    }

    /// The entry of the month that came from the payment.
    MonthEntry entry_of(const MonthRecord& month, std::int64_t payment_id) {
        for (const MonthEntry& entry : get_month_entries(month.id))
            if (entry.recurring_payment_id == payment_id) return entry;
        ADD_FAILURE() << "no entry of payment " << payment_id << " in month " << month.id;
        return {};
    }

    void pay(const MonthRecord& month, std::int64_t payment_id, std::optional<double> amount,
             CalendarDay paid_on) {
        at(paid_on.year, paid_on.month, paid_on.day);
        toggle_entry_paid(entry_of(month, payment_id).id, 1, amount);
    }

    static std::vector<std::pair<std::int64_t, std::int64_t>> months_of(const PaymentHistory& history) {
        std::vector<std::pair<std::int64_t, std::int64_t>> months;
        for (const PaymentMonth& m : history.months)
            months.emplace_back(m.year, m.month);
        return months;
    }
};

TEST_F(PaymentHistoryTest, CopiedEntriesKeepCountingAndHandAddedOnesOfTheSameNameDoNot) {
    const std::int64_t rent =
        add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    const std::int64_t phone =
        add_recurring_payment("Phone", 20, "direct_debit", 5, std::nullopt, std::nullopt, 0, "");
    const MonthRecord january = open(2025, 1);                    // seeded from the recurring payments
    const MonthRecord february = open(2025, 2);                   // copied from January
    const MonthRecord march = open(2025, 3);                      // copied from February
    add_month_entry(february.id, "Rent", 950, "direct_debit", 1); // typed by hand: no payment id
    // Editing a copied entry keeps its payment id, so it still counts.
    const MonthEntry march_rent = entry_of(march, rent);
    update_entry(march_rent.id, "Rent (new landlord)", 990, "direct_debit", 1, std::nullopt);

    const PaymentHistory history = get_payment_history(rent);
    using Months = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(months_of(history), (Months{{2025, 3}, {2025, 2}, {2025, 1}}));
    ASSERT_EQ(history.months.size(), 3u);
    EXPECT_EQ(history.months[0].month_id, march.id);
    EXPECT_EQ(history.months[0].scheduled, 990);
    EXPECT_EQ(history.months[1].month_id, february.id);
    EXPECT_EQ(history.months[2].month_id, january.id);
    for (const PaymentMonth& m : history.months)
        EXPECT_FALSE(m.paid);

    EXPECT_EQ(months_of(get_payment_history(phone)), (Months{{2025, 3}, {2025, 2}, {2025, 1}}));
    EXPECT_TRUE(get_payment_history(phone + 100).months.empty());
}

TEST_F(PaymentHistoryTest, DeletedPaymentsEarlierEntriesStillShowByTheirId) {
    const std::int64_t loan =
        add_recurring_payment("Car loan", 210, "loan", 12, std::nullopt, std::nullopt, 2500, "");
    const MonthRecord april = open(2025, 4);
    open(2025, 5);
    pay(april, loan, std::nullopt, {2025, 4, 12});
    delete_recurring_payment(loan);
    EXPECT_TRUE(get_all_recurring_payments().empty());

    const PaymentHistory history = get_payment_history(loan);
    ASSERT_EQ(history.months.size(), 2u);
    EXPECT_EQ(history.months[1].month, 4);
    EXPECT_EQ(history.months[1].paid, 210); // paid with no amount typed counts at the scheduled amount
    EXPECT_EQ(history.months[1].date_paid, "2025-04-12");
    EXPECT_EQ(history.months[1].day_of_month, 12);
}

TEST_F(PaymentHistoryTest, SummaryCountsThisYearTheLastTwelveMonthsTheAverageAndLatePayments) {
    const std::int64_t energy =
        add_recurring_payment("Energy", 100, "direct_debit", 31, std::nullopt, std::nullopt, 0, "");
    std::map<std::pair<int, int>, MonthRecord> months;
    for (int i = 0; i < 16; ++i) { // October 2024 to January 2026
        const int year = 2024 + (9 + i) / 12;
        const int month = (9 + i) % 12 + 1;
        months[{year, month}] = open(year, month);
    }
    pay(months[{2024, 10}], energy, 80, {2024, 10, 31});        // older than twelve months
    pay(months[{2025, 2}], energy, 120, {2025, 3, 1});          // day 31 in February is the 28th: late
    pay(months[{2025, 4}], energy, 0, {2025, 4, 30});           // 0 paid still counts as a paid month
    pay(months[{2025, 11}], energy, 100.5, {2025, 11, 30});     // on time
    pay(months[{2026, 1}], energy, std::nullopt, {2026, 2, 2}); // late, at the scheduled amount
    at(2025, 12, 15);

    const PaymentHistorySummary s = get_payment_history(energy).summary;
    EXPECT_DOUBLE_EQ(s.paid_this_year, 120 + 0 + 100.5);      // the 2025 months
    EXPECT_DOUBLE_EQ(s.paid_last_12_months, 120 + 0 + 100.5); // January to December 2025
    EXPECT_EQ(s.paid_months, 5);
    ASSERT_TRUE(s.average_per_paid_month);
    EXPECT_DOUBLE_EQ(*s.average_per_paid_month, (80 + 120 + 0 + 100.5 + 100) / 5);
    EXPECT_EQ(s.months_paid_late, 2);
    EXPECT_EQ(s.months_with_due_day, 5);
}

TEST_F(PaymentHistoryTest, AFileThatIsNoDatabaseFailsWithTheStoreError) {
    write_bytes(file(), std::string(4096, 'x'));
    EXPECT_THROW(get_payment_history(1), StoreError);
    EXPECT_THROW(get_category_totals({2025, 1}, {2025, 12}), StoreError);
}

TEST_F(PaymentHistoryTest, CategoryTotalsAddUpToTheMonthsTotalOutOverTheRange) {
    add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    const std::int64_t card =
        add_recurring_payment("Card", 60, "credit_card", 9, std::nullopt, std::nullopt, 0, "");
    const MonthRecord april = open(2025, 4);
    const MonthRecord may = open(2025, 5);
    const MonthRecord june = open(2025, 6);
    open(2025, 7);
    add_month_entry(june.id, "Dentist", 45.5, "health_care", std::nullopt);
    add_month_entry(june.id, "Gift", 30, "variable", std::nullopt);
    pay(june, card, 75.25, {2025, 6, 9}); // counted at what was paid
    RawDb(file()).exec("UPDATE month_entries SET category = NULL WHERE name = 'Gift'");

    auto sum = [](const std::vector<CategoryTotal>& totals) {
        double all = 0;
        for (const CategoryTotal& t : totals)
            all += t.total;
        return all;
    };
    const TrendPoint from{2025, 5}, to{2025, 6};
    const std::vector<CategoryTotal> totals = get_category_totals(from, to);
    EXPECT_EQ(totals, (std::vector<CategoryTotal>{
                          {"direct_debit", 1900}, {"credit_card", 135.25}, {"", 30}, {"health_care", 45.5}}));
    EXPECT_DOUBLE_EQ(sum(totals), get_month_summary(may.id).total_out + get_month_summary(june.id).total_out);
    EXPECT_DOUBLE_EQ(sum(get_category_totals({2025, 4}, {2025, 4})), get_month_summary(april.id).total_out);
    EXPECT_EQ(get_category_totals({2025, 7}, {2025, 7}).front(), (CategoryTotal{"direct_debit", 950}));
    EXPECT_TRUE(get_category_totals({2024, 1}, {2024, 12}).empty());
    EXPECT_TRUE(get_category_totals(to, from).empty()); // a range backwards holds no month
}

// A file of many entries is read in shares by entry id; the months must be those one scan of the file
// finds, in its order, whatever the ids' order against the months'. In write-ahead mode the file has no
// stamp to share the read by, and is scanned in one pass.
class LargeFilePaymentHistoryTest : public PaymentHistoryTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(LargeFilePaymentHistoryTest, ReadInSharesGivesTheMonthsOneScanGives) {
    constexpr int MONTHS = 500;
    constexpr int ENTRIES_PER_MONTH = 80;
    constexpr int PAYMENT = 7;
    RawDb raw(file());
    raw.exec(std::string("PRAGMA journal_mode = ") + GetParam());
    std::string sql = "BEGIN;";
    for (int m = 0; m < MONTHS; ++m)
        sql += "INSERT INTO months (year, month) VALUES (" + std::to_string(1980 + m / 12) + ", " +
               std::to_string(m % 12 + 1) + ");";
    // Ids run against the months in places: the newest months' entries first, then the oldest.
    for (int i = 0; i < MONTHS * ENTRIES_PER_MONTH; ++i) {
        const int month =
            i < MONTHS * ENTRIES_PER_MONTH / 4 ? MONTHS - i / ENTRIES_PER_MONTH : 1 + i % MONTHS;
        const int payment = i % ENTRIES_PER_MONTH;
        sql +=
            "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, is_paid, amount_paid, "
            "date_paid, day_of_month) VALUES (" +
            std::to_string(month) + ", " + std::to_string(payment) + ", 'Entry', " + std::to_string(i % 97) +
            ".25, " + std::to_string(i % 3 == 0) + ", " + (i % 5 == 0 ? "NULL" : std::to_string(i % 89)) +
            ", '1999-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "', " +
            std::to_string(1 + i % 28) + ");";
    }
    // An entry of no month on record, and one whose month is no number: neither is any month's.
    sql +=
        "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount) VALUES (99999, 7, 'Lost', "
        "1);"
        "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount) VALUES ('x', 7, 'Odd', 1);"
        "COMMIT;";
    raw.exec(sql);

    std::vector<PaymentMonth> scanned;
    for (const std::vector<std::string>& row : raw.rows(
             "SELECT m.id, m.year, m.month, e.id, e.amount, CASE WHEN e.is_paid THEN COALESCE(e.amount_paid, "
             "e.amount) END, e.date_paid, e.day_of_month FROM month_entries e JOIN months m ON m.id = "
             "e.month_id WHERE e.recurring_payment_id = " +
             std::to_string(PAYMENT) + " ORDER BY m.year DESC, m.month DESC, e.id")) {
        PaymentMonth month;
        month.month_id = std::stoll(row[0]);
        month.year = std::stoll(row[1]);
        month.month = std::stoll(row[2]);
        month.entry_id = std::stoll(row[3]);
        month.scheduled = std::stod(row[4]);
        if (row[5] != "NULL") month.paid = std::stod(row[5]);
        month.date_paid = row[6];
        month.day_of_month = std::stoll(row[7]);
        scanned.push_back(month);
    }
    ASSERT_GE(scanned.size(), static_cast<std::size_t>(MONTHS));
    EXPECT_EQ(get_payment_history(PAYMENT).months, scanned);
    EXPECT_EQ(get_payment_history_kept(PAYMENT).months, scanned);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, LargeFilePaymentHistoryTest, ::testing::Values("delete", "wal"));

} // namespace
} // namespace paylune::testing
