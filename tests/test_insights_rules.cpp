// The pure rules behind the insights: calendar, debt projection, due texts, the chart's series and axes.

#include <gtest/gtest.h>

#include "calendar.h"
#include "insights.h"
#include "payment_history.h"
#include "trend.h"

namespace paylune {
namespace {

// The hour is fixed at 09:30 and plays no part in the results below: they count whole calendar
// days and months.
LocalTime day(int year, int month, int d) {
    return {year, month, d, 9, 30};
}

// due_date_in lowers a day past the month's end to its last day, so 9999 in June is the 30th. It
// does not raise a day below 1 or wrap a month above 12: those give no date.
TEST(Calendar, MonthLengthsAndDueDatesClampToTheMonthsLastDay) {
    struct Case {
        std::int64_t year, month, day;
        std::optional<CalendarDate> due;
    };
    const Case cases[] = {
        {2025, 4, 31, CalendarDate{2025, 4, 30}}, // 31 in April is 30 April
        {2024, 2, 31, CalendarDate{2024, 2, 29}}, // leap year
        {2023, 2, 29, CalendarDate{2023, 2, 28}},
        {1900, 2, 29, CalendarDate{1900, 2, 28}}, // a century is no leap year...
        {2000, 2, 30, CalendarDate{2000, 2, 29}}, // ...unless divisible by 400
        {2025, 12, 31, CalendarDate{2025, 12, 31}},
        {2025, 1, 1, CalendarDate{2025, 1, 1}},
        {2025, 6, 9999, CalendarDate{2025, 6, 30}},
        {2025, 6, 0, std::nullopt},
        {2025, 6, -3, std::nullopt},
        {2025, 13, 5, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(due_date_in(c.year, c.month, c.day), c.due) << c.year << "-" << c.month << " day " << c.day;
}

// The accepted form is four, two and two digits parted by hyphens with nothing before or after,
// and the day must exist, so 29 February is read in 2024 and refused in 2023.
TEST(Calendar, IsoDatesReadOnlyWhenTheyAreRealDays) {
    EXPECT_EQ(parse_iso_date("2024-02-29"), (CalendarDate{2024, 2, 29}));
    for (const char* bad : {"2023-02-29", "2025-04-31", "2025-13-01", "2025-1-01", "2025/01/01", "",
                            "2025-01-0x", " 2025-01-01", "2025-01-01 10:00"})
        EXPECT_FALSE(parse_iso_date(bad)) << bad;
    // The count is the second date minus the first and keeps its sign. From 28 February to 1 March
    // it is 2 in 2024, with the 29th between them, and 1 in 2023.
    EXPECT_EQ(days_between({2024, 2, 28}, {2024, 3, 1}), 2);
    EXPECT_EQ(days_between({2023, 2, 28}, {2023, 3, 1}), 1);
    EXPECT_EQ(days_between({2025, 12, 31}, {2025, 12, 1}), -30);
    // A month index runs on across the years, so one added to December 2025 is January 2026 with
    // no special step at the year's end.
    EXPECT_EQ(month_name_of_index(month_index(2026, 1)), "January 2026");
    EXPECT_EQ(month_name_of_index(month_index(2025, 12) + 1), "January 2026");
    EXPECT_EQ(long_date_text({2025, 4, 30}), "30 April 2025");
}

// The months left are the balance divided by the amount, rounded up, and the first payment falls
// in the current month. So 1000 at 300 is 3.33, hence 4 payments: May, June, July and August 2025.
TEST(DebtProjection, MonthsLeftRoundUpAndTheClearingMonthCountsThisMonthFirst) {
    struct Case {
        const char* what;
        std::optional<double> balance;
        double amount;
        std::optional<std::int64_t> months_left; // absent: no projection
        const char* cleared_in;
    };
    const Case cases[] = {
        {"exact division", 2880, 240, 12, "April 2026"},
        {"a remainder", 1000, 300, 4, "August 2025"},
        {"pennies that do not divide in binary", 100, 0.10, 1000, "August 2108"},
        {"one payment left", 50, 240, 1, "May 2025"},
        {"less than a penny left", 0.001, 240, 1, "May 2025"},
        {"amount 0", 2880, 0, std::nullopt, ""},
        {"negative amount", 2880, -5, std::nullopt, ""},
        {"balance 0", 0, 240, std::nullopt, ""},
        {"negative balance", -12.5, 240, std::nullopt, ""},
        {"no balance", std::nullopt, 240, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto p = project_debt(c.balance, c.amount, std::nullopt, day(2025, 5, 20));
        // Checked before the skip below, so a projection that should not exist, such as one for an
        // amount of 0, fails here and is not passed over.
        ASSERT_EQ(p.has_value(), c.months_left.has_value()) << c.what;
        if (!p) continue;
        EXPECT_EQ(p->months_left, *c.months_left) << c.what;
        EXPECT_EQ(month_name_of_index(p->cleared_in), c.cleared_in) << c.what;
        // No end month was given to project_debt, so there is nothing to set against the clearing
        // month.
        EXPECT_FALSE(p->last_month) << c.what;
    }
}

// The payments from the current month up to and including the end month are set against the
// balance. May 2025 to January 2026 is 9 payments, 2160 of 2880, which leaves 720; up to June 2026
// it is 14, or 3360, which is 480 too much. An end month already past counts no payment.
TEST(DebtProjection, TheLastPaymentMonthIsCheckedAgainstTheClearingMonth) {
    struct Case {
        const char* what;
        std::optional<std::string> end_month;
        std::string last_line; // empty: no line about the last month
    };
    // 2880 at 240 from May 2025 clears in April 2026.
    const Case cases[] = {
        {"clears exactly", "2026-04", "Last payment April 2026 clears the balance"},
        {"too early", "2026-01", "Last payment January 2026 leaves £720.00 still owed"},
        {"too late", "2026-06", "Last payment June 2026 pays £480.00 more than owed"},
        {"before the current month", "2025-03", "Last payment March 2025 leaves £2,880.00 still owed"},
        {"the current month", "2025-05", "Last payment May 2025 leaves £2,640.00 still owed"},
        {"unreadable", "soon", ""},
        {"empty", "", ""},
        {"none", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto p = project_debt(2880.0, 240, c.end_month, day(2025, 5, 20));
        ASSERT_TRUE(p) << c.what;
        // The order is fixed: the projection first, the line about the last payment month if there
        // is one, and the note about the entered balance last.
        const std::vector<std::string> lines = projection_lines(*p);
        EXPECT_EQ(lines.front(), "£2,880.00 at £240.00 a month: 12 months left, cleared in April 2026 "
                                 "(this month's payment counted)")
            << c.what;
        EXPECT_EQ(lines.back(), "Based on the balance as entered: marking payments paid does not change it");
        // An end month that cannot be read drops only its own line; the projection itself still
        // stands.
        if (c.last_line.empty()) {
            EXPECT_EQ(lines.size(), 2u) << c.what;
        } else {
            ASSERT_EQ(lines.size(), 3u) << c.what;
            EXPECT_EQ(lines[1], c.last_line) << c.what;
        }
    }
}

// 1e300 divided by 0.01 is about 1e302 months, far more than a 64-bit count can hold, so the
// result is marked beyond_reach and its text names no month.
TEST(DebtProjection, AHugeBalanceAtAPennyNamesNoMonth) {
    const auto p = project_debt(1e300, 0.01, std::string("2030-01"), day(2025, 5, 1));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->beyond_reach);
    EXPECT_EQ(projection_lines(*p)[0].find("not cleared within a thousand years") != std::string::npos, true);
    // An infinite balance gives no projection at all, unlike a finite one that is merely too
    // large.
    EXPECT_FALSE(project_debt(std::numeric_limits<double>::infinity(), 10, std::nullopt, day(2025, 5, 1)));
    // The opposite extreme: the quotient is almost 0, and rounding up must still give one payment.
    const auto one_month = project_debt(std::optional<double>(1), 1e300, std::nullopt, day(2025, 5, 1));
    ASSERT_TRUE(one_month);
    EXPECT_EQ(one_month->months_left, 1);
}

// Sets just the two fields these cases vary; the rest of the entry keeps its defaults.
MonthEntry entry_with(std::optional<std::int64_t> day_of_month, bool paid = false) {
    MonthEntry entry;
    entry.day_of_month = day_of_month;
    entry.is_paid = paid ? 1 : 0;
    return entry;
}

// The day is clamped before the days are counted, so day 31 seen on 28 April is due on the 30th,
// in 2 days. A month before today's gives the full date in place of a count, and a month after it
// gives no text.
TEST(DueText, CurrentMonthCountsDaysAndEarlierMonthsNameTheDate) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> day;
        std::int64_t year, month;
        LocalTime today;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"three days ahead", 15, 2025, 6, day(2025, 6, 12), "Due in 3 days"},
        {"tomorrow", 13, 2025, 6, day(2025, 6, 12), "Due in 1 day"},
        {"today", 12, 2025, 6, day(2025, 6, 12), "Due today"},
        {"two days ago", 10, 2025, 6, day(2025, 6, 12), "Overdue by 2 days"},
        {"one day ago", 11, 2025, 6, day(2025, 6, 12), "Overdue by 1 day"},
        {"31 in April is the 30th", 31, 2025, 4, day(2025, 4, 30), "Due today"},
        {"31 in April, on the 28th", 31, 2025, 4, day(2025, 4, 28), "Due in 2 days"},
        {"31 in a leap February", 31, 2024, 2, day(2024, 2, 1), "Due in 28 days"},
        {"30 in a plain February", 30, 2023, 2, day(2023, 2, 28), "Due today"},
        {"last day of the year", 31, 2025, 12, day(2025, 12, 1), "Due in 30 days"},
        {"past month", 31, 2025, 4, day(2025, 5, 2), "Unpaid, was due 30 April 2025"},
        {"past leap February", 30, 2024, 2, day(2025, 1, 1), "Unpaid, was due 29 February 2024"},
        {"past year", 1, 2024, 12, day(2025, 1, 1), "Unpaid, was due 1 December 2024"},
        {"future month", 5, 2025, 7, day(2025, 6, 12), std::nullopt},
        {"no day", std::nullopt, 2025, 6, day(2025, 6, 12), std::nullopt},
        {"day 0", 0, 2025, 6, day(2025, 6, 12), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(due_text(entry_with(c.day), c.year, c.month, c.today), c.text) << c.what;
    EXPECT_FALSE(due_text(entry_with(15, true), 2025, 6, day(2025, 6, 12))) << "a paid entry";
    // Unpaid, this entry would read as due on 15 May 2025; being paid outweighs the date.
    EXPECT_FALSE(due_text(entry_with(15, true), 2025, 5, day(2025, 6, 12))) << "a paid entry of a past month";
}

// Late means after the due day, not on it: day 31 in June is the 30th, so a payment on 30 June is
// in time and one on 1 July is late.
TEST(PaidLate, ComparesTheDatePaidWithTheClampedDueDay) {
    struct Case {
        std::optional<std::int64_t> day;
        std::optional<std::string> date;
        bool paid;
        // Absent when the question has no answer: no due day, a date missing or unreadable, or an
        // entry not paid.
        std::optional<bool> late;
    };
    const Case cases[] = {
        {15, "2025-06-15", true, false},
        {15, "2025-06-16", true, true},
        {31, "2025-06-30", true, false},
        {31, "2025-07-01", true, true},
        {15, "2025-05-30", true, false}, // paid ahead, in the month before
        {std::nullopt, "2025-06-30", true, std::nullopt},
        {15, "yesterday", true, std::nullopt},
        {15, std::nullopt, true, std::nullopt},
        {15, "2025-06-20", false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The initialiser goes by position. An unpaid case has no paid amount but keeps its date,
        // which shows that a date alone does not count as a payment.
        PaymentMonth m{1, 2025, 6, 1, 50, c.paid ? std::optional<double>(50) : std::nullopt, c.date, c.day};
        EXPECT_EQ(paid_late(m), c.late) << c.day.value_or(0) << " " << c.date.value_or("-");
    }
}

MonthOverview overview(std::int64_t year, std::int64_t month, double income, double out, double savings) {
    MonthOverview o;
    o.month.year = year;
    o.month.month = month;
    o.summary.income = income;
    o.summary.total_out = out;
    o.summary.total_savings = savings;
    return o;
}

// The input runs from the newest month to the oldest and the series the other way. A range of 2
// therefore drops November 2025, the last element of the input, and a range longer than the input
// keeps every month.
TEST(TrendSeries, CalendarOrderAndTheNewestMonthsOfTheRange) {
    const std::vector<MonthOverview> newest_first = {
        overview(2026, 1, 3, 2, 1), overview(2025, 12, 30, 20, 10), overview(2025, 11, 300, 200, 100)};
    const std::vector<TrendPoint> all = trend_series(newest_first);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], (TrendPoint{2025, 11, 300, 200, 100}));
    EXPECT_EQ(all[2], (TrendPoint{2026, 1, 3, 2, 1}));
    EXPECT_EQ(trend_series(newest_first, 2), (std::vector<TrendPoint>{all[1], all[2]}));
    EXPECT_EQ(trend_series(newest_first, 12), all);
    EXPECT_TRUE(trend_series({}, 12).empty());
}

// The range is first widened to take in 0, then cut into round steps that reach past both ends.
// With 120 to 980 and a count of 4, 980 / 4 is 245, and the step is 250.
TEST(Axis, TicksAreRoundStepsCoveringTheRangeAndZero) {
    struct Case {
        double low, high;
        // A target for the number of steps, not of ticks: 0 to 2880 with 5 gives three steps of
        // 1000. An empty range is treated as 0 to 1.
        int count;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {0, 2880, 5, {0, 1000, 2000, 3000}},         {120, 980, 4, {0, 250, 500, 750, 1000}},
        {-450, 1200, 4, {-500, 0, 500, 1000, 1500}}, {0, 0, 4, {0, 0.25, 0.5, 0.75, 1}},
        {0, 0.4, 4, {0, 0.1, 0.2, 0.3, 0.4}},        {-90, -10, 3, {-100, -50, 0}},
    };
    // The doubles are compared exactly. Adding 0.1 three times, or multiplying it by 3, gives
    // 0.30000000000000004 and would fail against the 0.3 in the table.
    for (const Case& c : cases)
        EXPECT_EQ(axis_ticks(c.low, c.high, c.count), c.ticks) << c.low << ".." << c.high;
    // The second argument is the step between ticks, and it decides the pence: whole steps show
    // none, a step of 0.25 shows two decimals.
    EXPECT_EQ(axis_money_text(2500, 500), "£2,500");
    EXPECT_EQ(axis_money_text(-500, 500), "£-500");
    EXPECT_EQ(axis_money_text(1250000, 250000), "£1,250,000");
    EXPECT_EQ(axis_money_text(0.5, 0.25), "£0.50");
    EXPECT_EQ(axis_money_text(0, 1000), "£0");
}

} // namespace
} // namespace paylune
