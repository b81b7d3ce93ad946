// Fitting columns that keep their text whole beside columns that give way: who gives the missing width,
// in which order, and that the columns still fill the view exactly.

#include <gtest/gtest.h>

#include <numeric>

#include "column_widths.h"

using namespace paylune;

namespace {

// The dashboard's columns: name and category give way; day, money, state and date keep their text.
const std::vector<ColumnRoom> DASHBOARD{{200, 40, true}, {120, 40, true}, {60, 67, false}, {95, 115, false},
                                        {95, 87, false}, {80, 72, false}, {100, 96, false}};
// The payments screen's: name, category and notes give way.
const std::vector<ColumnRoom> PAYMENTS{{190, 40, true},   {90, 87, false}, {115, 40, true},
                                       {70, 76, false},   {90, 87, false}, {85, 81, false},
                                       {115, 114, false}, {60, 60, false}, {160, 40, true}};

struct RoomCase {
    const char* what;
    std::vector<ColumnRoom> columns;
    int available;
    ShrinkPolicy policy;
    std::vector<int> fitted;
};
void PrintTo(const RoomCase& c, std::ostream* out) {
    *out << c.what;
}

class RoomTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomTest, TakesTheMissingWidthInTurn) {
    const RoomCase& c = GetParam();
    EXPECT_EQ(fit_column_widths(c.columns, c.available, c.policy), c.fitted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomTest,
    ::testing::Values(
        // Due and Scheduled widen to their texts (+7, +20): 777 wanted, 23 spare, 3 each and 2 left over.
        RoomCase{
            "dashboard_wide", DASHBOARD, 800, ShrinkPolicy::proportional, {203, 123, 70, 118, 98, 84, 104}},
        // 88 missing: all of it from the name and the category, by what each has above 40.
        RoomCase{
            "dashboard_narrow", DASHBOARD, 689, ShrinkPolicy::proportional, {141, 91, 67, 115, 95, 80, 100}},
        // The names are at 40; the other 18 come from what Paid, Status and Date Paid have beyond their texts
        // (8, 8, 4); Due and Scheduled have nothing to spare.
        RoomCase{"dashboard_names_at_the_minimum",
                 DASHBOARD,
                 80 + 67 + 115 + 87 + 80 + 100 - 10,
                 ShrinkPolicy::proportional,
                 {40, 40, 67, 115, 87, 73, 97}},
        // Below every column's least: only then does a kept text give way, down to the minimum.
        RoomCase{"dashboard_below_every_text",
                 DASHBOARD,
                 300,
                 ShrinkPolicy::proportional,
                 {40, 40, 43, 45, 44, 43, 45}},
        // Notes first, then the category, then the name, each down to 40; Due Day widens for its heading.
        RoomCase{"payments_notes_then_category",
                 PAYMENTS,
                 1000 - 120 - 40,
                 ShrinkPolicy::rightmost_first,
                 {190, 90, 94, 76, 90, 85, 115, 60, 40}},
        RoomCase{"payments_at_the_minimum_window",
                 PAYMENTS,
                 689,
                 ShrinkPolicy::rightmost_first,
                 {93, 90, 40, 76, 90, 85, 115, 60, 40}},
        // Once the names are spent, the kept columns give from the right, down to their texts.
        RoomCase{"payments_kept_columns_from_the_right",
                 PAYMENTS,
                 120 + 90 + 76 + 90 + 85 + 115 + 60 - 10,
                 ShrinkPolicy::rightmost_first,
                 {40, 88, 40, 76, 87, 81, 114, 60, 40}},
        RoomCase{"no_columns", {}, 300, ShrinkPolicy::proportional, {}}));

// Whatever the width, the columns fill it exactly once it can hold every column at the minimum, and a
// column that keeps its text is never cut while the columns that give way still have width to give.
TEST(ColumnRooms, FillTheViewAndCutKeptTextsLast) {
    for (const auto* columns : {&DASHBOARD, &PAYMENTS}) {
        int least_with_names_gone = 0;
        for (const ColumnRoom& column : *columns)
            least_with_names_gone +=
                column.gives_way ? MIN_COLUMN_WIDTH : std::max(MIN_COLUMN_WIDTH, column.least);
        for (ShrinkPolicy policy : {ShrinkPolicy::proportional, ShrinkPolicy::rightmost_first}) {
            for (int available = 40 * static_cast<int>(columns->size()); available <= 1400; available += 7) {
                const std::vector<int> fitted = fit_column_widths(*columns, available, policy);
                ASSERT_EQ(std::accumulate(fitted.begin(), fitted.end(), 0), available) << available;
                for (std::size_t c = 0; c < fitted.size(); ++c) {
                    EXPECT_GE(fitted[c], MIN_COLUMN_WIDTH);
                    if (!(*columns)[c].gives_way && available >= least_with_names_gone) {
                        EXPECT_GE(fitted[c], (*columns)[c].least) << "column " << c << " at " << available;
                    }
                }
            }
        }
    }
}

} // namespace
