// A payment's history read from a scan joined here, and the category totals read with their amounts
// counted here, against the statements that did the join and the counting in SQL, on files holding
// what another program could have written; and the category totals kept while the file is unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "payment_history.h"
#include "sqlite_handle.h"
#include "test_store_fixture.h"
#include "trend.h"

namespace paylune::testing {
namespace {

// The history as one statement joined, ordered and read it.
std::vector<PaymentMonth> history_in_sql(std::int64_t payment) {
    Connection connection(db_path());
    Statement query(connection,
                    "SELECT m.id AS month_id, m.year AS year, m.month AS month, e.id AS entry_id, "
                    "e.amount AS amount, e.amount_paid AS amount_paid, e.is_paid AS is_paid, "
                    "e.date_paid AS date_paid, e.day_of_month AS day_of_month "
                    "FROM month_entries e JOIN months m ON m.id = e.month_id "
                    "WHERE e.recurring_payment_id = ? ORDER BY m.year DESC, m.month DESC, e.id");
    query.bind_all(payment);
    std::vector<PaymentMonth> months;
    while (query.step()) {
        PaymentMonth m;
        m.month_id = query.int64("month_id");
        m.year = query.int64("year");
        m.month = query.int64("month");
        m.entry_id = query.int64("entry_id");
        m.scheduled = query.real("amount");
        if (query.optional_int64("is_paid").value_or(0) != 0)
            m.paid = query.optional_real("amount_paid").value_or(m.scheduled);
        m.date_paid = query.optional_text("date_paid");
        m.day_of_month = query.optional_int64("day_of_month");
        months.push_back(m);
    }
    return months;
}

// The totals over every month on record as SQL counted each entry, added up in the month index's order.
std::map<std::string, double> totals_in_sql() {
    Connection connection(db_path());
    Statement query(connection, "SELECT COALESCE(category, '') AS category, "
                                "CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount) ELSE amount END "
                                "AS counted FROM month_entries WHERE month_id IN (SELECT id FROM months) "
                                "ORDER BY month_id, id");
    std::map<std::string, double> totals;
    while (query.step()) {
        const std::string category = query.text("category");
        const double counted = query.real("counted");
        const auto [at, added] = totals.try_emplace(category, counted);
        if (!added) at->second += counted;
    }
    return totals;
}

std::map<std::string, double> by_category(const std::vector<CategoryTotal>& totals) {
    std::map<std::string, double> map;
    for (const CategoryTotal& t : totals)
        map[t.category] = t.total;
    return map;
}

class HistoryReadsTest : public StoreTest {
protected:
    MonthRecord open(int year, int month) {
        set_fixed_clock(LocalTime{year, month, 1, 10, 0});
        return get_or_create_month(year, month);
    }

    /// An entry of the payment as another program could store it: each value is SQL text.
    void insert(std::int64_t month_id, std::int64_t payment, const std::string& amount,
                const std::string& amount_paid, const std::string& is_paid, const std::string& category,
                const std::string& date_paid = "NULL", const std::string& day = "NULL") {
        RawDb(file()).exec(
            "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, amount_paid, "
            "is_paid, category, date_paid, day_of_month) VALUES (" +
            std::to_string(month_id) + ", " + std::to_string(payment) + ", 'Odd', " + amount + ", " +
            amount_paid + ", " + is_paid + ", " + category + ", " + date_paid + ", " + day + ")");
    }
};

// Months shown out of calendar order and across years, two entries of the payment in one month, an entry
// of a month no longer on record or of no month at all, and stored values of every kind in the columns
// read.
TEST_F(HistoryReadsTest, EveryPaymentsHistoryAndTheTotalsMatchWhatTheStatementsInSqlGave) {
    const std::int64_t rent =
        add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    const std::int64_t card =
        add_recurring_payment("Card", 60.1, "credit_card", 31, std::nullopt, std::nullopt, 0, "");
    const MonthRecord march = open(2025, 3); // the first month id
    const MonthRecord december = open(2024, 12);
    const MonthRecord january = open(2025, 1);
    const MonthRecord april = open(2026, 4);
    insert(march.id, rent, "1e16", "NULL", "1", "'direct_debit'", "'2025-03-02'", "1");
    insert(december.id, rent, "-1e16", "5", "1", "'direct_debit'");
    insert(january.id, rent, "12", "'abc'", "1", "NULL", "''", "40");
    insert(january.id, card, "0.1", "0.2", "1.5", "'credit_card'");
    insert(april.id, card, "'n/a'", "7", "'yes'", "3");
    insert(april.id, card, "0.3", "0.7", "2", "'variable'", "'not a date'");
    insert(april.id, card, "1", "NULL", "NULL", "''");
    insert(999, rent, "7", "7", "1", "'direct_debit'"); // its month is not on record
    RawDb(file()).exec("INSERT INTO month_entries (month_id, recurring_payment_id, name, amount) VALUES (" +
                       std::to_string(january.id) + ".5, " + std::to_string(rent) + ", 'Between', 3)");

    for (const std::int64_t payment : {rent, card, card + 1}) {
        SCOPED_TRACE(payment);
        EXPECT_EQ(get_payment_history(payment).months, history_in_sql(payment));
    }
    EXPECT_EQ(get_payment_history(rent).months.size(), 7u); // four months seeded, three added, none of 999
    EXPECT_EQ(by_category(get_category_totals({2024, 12}, {2026, 4})), totals_in_sql());
    EXPECT_EQ(by_category(get_category_totals_kept({2024, 12}, {2026, 4})), totals_in_sql());
}

// A range read again while nothing was written is kept; a write by this program or by another one
// is read.
TEST_F(HistoryReadsTest, KeptTotalsAreReadAgainOnceTheFileChanges) {
    const MonthRecord may = open(2025, 5);
    const MonthRecord june = open(2025, 6);
    add_month_entry(may.id, "Gas", 40, "direct_debit", std::nullopt);
    const TrendPoint from{2025, 5}, to{2025, 6};
    EXPECT_EQ(get_category_totals_kept(from, to), (std::vector<CategoryTotal>{{"direct_debit", 40}}));
    EXPECT_EQ(get_category_totals_kept(from, to), (std::vector<CategoryTotal>{{"direct_debit", 40}}));

    add_month_entry(june.id, "Gift", 25, "variable", std::nullopt);
    EXPECT_EQ(get_category_totals_kept(from, to),
              (std::vector<CategoryTotal>{{"direct_debit", 40}, {"variable", 25}}));
    EXPECT_EQ(get_category_totals_kept(to, to), (std::vector<CategoryTotal>{{"variable", 25}}));

    RawDb(file()).exec("UPDATE month_entries SET amount = 30 WHERE name = 'Gas'");
    EXPECT_EQ(get_category_totals_kept(from, to),
              (std::vector<CategoryTotal>{{"direct_debit", 30}, {"variable", 25}}));
    EXPECT_EQ(get_category_totals_kept(to, to), (std::vector<CategoryTotal>{{"variable", 25}}));
    EXPECT_EQ(get_category_totals_kept(from, to), get_category_totals(from, to));
}

// A payment's months read ahead are what the history takes while the file is unchanged; a write by another
// program is read, and a read ahead of a file that is not there creates nothing and keeps nothing.
TEST_F(HistoryReadsTest, KeptHistoriesAreReadAgainOnceTheFileChanges) {
    const std::int64_t rent =
        add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    const MonthRecord may = open(2025, 5);
    open(2025, 6);
    keep_payment_history_ahead(file(), rent);
    EXPECT_EQ(get_payment_history_kept(rent), get_payment_history(rent));
    EXPECT_EQ(get_payment_history_kept(rent).months.size(), 2u);

    RawDb(file()).exec("UPDATE month_entries SET amount = 900 WHERE month_id = " + std::to_string(may.id));
    EXPECT_EQ(get_payment_history_kept(rent), get_payment_history(rent));
    EXPECT_EQ(get_payment_history_kept(rent).months.back().scheduled, 900);

    const std::filesystem::path missing = file().parent_path() / "missing.db";
    keep_payment_history_ahead(missing, rent);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(get_payment_history_kept(rent), get_payment_history(rent));
}

} // namespace
} // namespace paylune::testing
