// How table columns share the width of their view: the dashboard's and history's proportional shrink,
// the payments screen's shrink from the right, and the even share of extra width both use. The expected
// widths are those the screens' earlier fitters gave for the same widths.

#include <gtest/gtest.h>

#include <numeric>

#include "column_widths.h"

using namespace paylune;

namespace {

const std::vector<int> DASHBOARD{200, 120, 60, 95, 95, 80, 100};
const std::vector<int> PAYMENTS{190, 90, 115, 70, 90, 85, 115, 60, 160};

struct FitCase {
    const char* what;
    std::vector<int> widths;
    int available;
    ShrinkPolicy policy;
    std::vector<int> fitted;
};
void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.what;
}

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, GivesTheWidthsTheScreensHadBefore) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fit_column_widths(c.widths, c.available, c.policy), c.fitted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitTest,
    ::testing::Values(
        FitCase{"dashboard_exact", DASHBOARD, 750, ShrinkPolicy::proportional, DASHBOARD},
        // 10 spare over 7 columns: one each, and the 3 left over to the rightmost three.
        FitCase{
            "dashboard_wider", DASHBOARD, 760, ShrinkPolicy::proportional, {201, 121, 61, 96, 97, 82, 102}},
        // 50 missing, taken by what each has above 40; the 3 rounding leaves come off the widest.
        FitCase{
            "dashboard_narrower", DASHBOARD, 700, ShrinkPolicy::proportional, {180, 112, 58, 90, 90, 76, 94}},
        FitCase{"dashboard_far_too_narrow", DASHBOARD, 200, ShrinkPolicy::proportional,
                std::vector<int>(7, 40)},
        FitCase{"no_width_at_all", DASHBOARD, 0, ShrinkPolicy::proportional, std::vector<int>(7, 40)},
        FitCase{"one_column_above_the_minimum", {40, 100}, 90, ShrinkPolicy::proportional, {40, 50}},
        FitCase{"all_at_the_minimum", {40, 40}, 30, ShrinkPolicy::proportional, {40, 40}},
        FitCase{"payments_exact", PAYMENTS, 975, ShrinkPolicy::rightmost_first, PAYMENTS},
        FitCase{"payments_wider",
                PAYMENTS,
                985,
                ShrinkPolicy::rightmost_first,
                {191, 91, 116, 71, 91, 86, 116, 61, 162}},
        // The notes give way first, and only they.
        FitCase{"payments_narrower",
                PAYMENTS,
                900,
                ShrinkPolicy::rightmost_first,
                {190, 90, 115, 70, 90, 85, 115, 60, 85}},
        // Notes and Active down to 40, then Last Payment gives the rest; the amounts keep their widths.
        FitCase{"payments_much_narrower",
                PAYMENTS,
                800,
                ShrinkPolicy::rightmost_first,
                {190, 90, 115, 70, 90, 85, 80, 40, 40}},
        FitCase{"payments_far_too_narrow", PAYMENTS, 100, ShrinkPolicy::rightmost_first,
                std::vector<int>(9, 40)},
        FitCase{"rightmost_all_at_the_minimum", {40, 40}, 30, ShrinkPolicy::rightmost_first, {40, 40}},
        FitCase{"no_columns", {}, 500, ShrinkPolicy::proportional, {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(FitColumnWidths, FillsTheWidthExactlyWheneverTheMinimumAllows) {
    for (ShrinkPolicy policy : {ShrinkPolicy::proportional, ShrinkPolicy::rightmost_first}) {
        for (int available = 280; available <= 1400; available += 7) {
            const std::vector<int> fitted = fit_column_widths(DASHBOARD, available, policy);
            EXPECT_EQ(std::accumulate(fitted.begin(), fitted.end(), 0), available) << available;
            for (int width : fitted)
                EXPECT_GE(width, MIN_COLUMN_WIDTH) << available;
        }
    }
}

struct WidenCase {
    const char* what;
    int width, text_width, cap, widened;
};
void PrintTo(const WidenCase& c, std::ostream* out) {
    *out << c.what;
}

class WidenTest : public ::testing::TestWithParam<WidenCase> {};

TEST_P(WidenTest, WidensForTheTextUpToTheCap) {
    const WidenCase& c = GetParam();
    EXPECT_EQ(widen_for_text(c.width, c.text_width, c.cap), c.widened);
}

INSTANTIATE_TEST_SUITE_P(Cases, WidenTest,
                         ::testing::Values(WidenCase{"text_fits", 90, 60, 170, 90},
                                           WidenCase{"text_wider", 90, 130, 170, 130},
                                           WidenCase{"text_at_the_cap", 90, 170, 170, 170},
                                           WidenCase{"text_beyond_the_cap", 90, 2400, 170, 170},
                                           WidenCase{"cap_below_the_width", 130, 2400, 100, 130}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
