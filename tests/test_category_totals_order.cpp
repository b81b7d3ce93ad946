// The outgoings per category over most of the months on record are read in one pass over the entries;
// they must come out exactly as the months' own order adds them, whatever order the file keeps them in.

#include <gtest/gtest.h>

#include "test_store_fixture.h"
#include "trend.h"

namespace paylune::testing {
namespace {

class CategoryTotalsOrderTest : public StoreTest {
protected:
    MonthRecord open(int year, int month) {
        set_fixed_clock(LocalTime{year, month, 1, 10, 0});
        return get_or_create_month(year, month);
    }

    std::int64_t add(const MonthRecord& month, const std::string& name, double amount) {
        return add_month_entry(month.id, name, amount, "variable", std::nullopt);
    }

    void set_amount(std::int64_t entry_id, const std::string& amount) {
        RawDb(file()).exec("UPDATE month_entries SET amount = " + amount +
                           " WHERE id = " + std::to_string(entry_id));
    }
};

// Months shown out of calendar order get ids out of calendar order, and entries added later in an older
// month stand after the newer months' entries in the file. The amounts are chosen so that adding them in
// the file's order (1e16 - 1e16 + 1 = 1) differs from adding them month by month (1e16 + 1 - 1e16 = 0).
TEST_F(CategoryTotalsOrderTest, EveryMonthAddsUpInTheMonthsOrderNotTheFilesOrder) {
    const MonthRecord march = open(2025, 3);   // the first month id
    const MonthRecord january = open(2025, 1); // the second
    const MonthRecord february = open(2025, 2);
    set_amount(add(march, "Big", 1), "1e16");
    set_amount(add(february, "Back", 1), "-1e16");
    add(january, "Small", 1);
    add_month_entry(march.id, "Gas", 12.5, "direct_debit", std::nullopt);
    // An entry left behind by a month that is no longer on record belongs to no range.
    RawDb(file()).exec("INSERT INTO month_entries (month_id, name, amount, category) "
                       "VALUES (999, 'Stray', 7, 'direct_debit')");

    const std::vector<CategoryTotal> all = get_category_totals({2025, 1}, {2025, 3});
    EXPECT_EQ(all, (std::vector<CategoryTotal>{{"direct_debit", 12.5}, {"variable", 0}}));
    // One month of three is read through the month index: the same rule, the same figures.
    EXPECT_EQ(get_category_totals({2025, 1}, {2025, 1}), (std::vector<CategoryTotal>{{"variable", 1}}));
    EXPECT_EQ(get_category_totals({2025, 3}, {2025, 3}),
              (std::vector<CategoryTotal>{{"direct_debit", 12.5}, {"variable", 1e16}}));
}

} // namespace
} // namespace paylune::testing
