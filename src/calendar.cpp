/*
 * Checks dates, counts the days between them and numbers months. Parsing and due dates both rest
 * on days_in_month, whose 0 for a month outside the year makes them return no date. Day
 * differences come from turning both dates into day counts and subtracting. The functions share no
 * state, so they can be called in any order.
 */
#include "calendar.h"

#include <algorithm>
#include <cstdio>

#include "month.h"

namespace paylune {
namespace {

bool is_leap(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // C++ division truncates towards zero, so a remainder with differing signs takes one off: -1 /
    // 12 is 0, then -1 here. Eras and month indexes before year 0 depend on it.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 (Howard Hinnant's days_from_civil).
std::int64_t days_from_civil(const CalendarDate& date) {
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t year_of_era = y - era * 400;
    // March becomes month 0 and February month 11, so a leap day falls at the end of the counted
    // year: 1 January 1970 is day 306 of year 1969 and comes out as 0.
    const std::int64_t shifted_month = date.month + (date.month > 2 ? -3 : 9);
    const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + date.day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

std::optional<std::int64_t> digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

int days_in_month(std::int64_t year, std::int64_t month) {
    static constexpr int LENGTHS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && is_leap(year)) return 29;
    return LENGTHS[month - 1];
}

std::optional<CalendarDate> parse_iso_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digits(text.substr(0, 4));
    const auto month = digits(text.substr(5, 2));
    const auto day = digits(text.substr(8, 2));
    if (!year || !month || !day) return std::nullopt;
    // Month 0 or 13 has length 0, so this one test refuses a bad month as well.
    if (*day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
    return CalendarDate{*year, *month, *day};
}

std::optional<CalendarDate> due_date_in(std::int64_t year, std::int64_t month, std::int64_t day) {
    const int length = days_in_month(year, month);
    if (length == 0 || day < 1) return std::nullopt;
    return CalendarDate{year, month, std::min<std::int64_t>(day, length)};
}

std::int64_t days_between(const CalendarDate& from, const CalendarDate& to) {
    return days_from_civil(to) - days_from_civil(from);
}

std::int64_t month_index(std::int64_t year, std::int64_t month) {
    return year * 12 + month - 1;
}

std::string month_name_of_index(std::int64_t index) {
    const std::int64_t year = floor_div(index, 12);
    // Index -1 gives year -1 and month 12, so the array is read only at 1 to 12.
    const std::int64_t month = index - year * 12 + 1;
    return std::string(MONTH_NAMES[static_cast<std::size_t>(month)]) + " " + std::to_string(year);
}

std::string long_date_text(const CalendarDate& date) {
    const std::string name = std::string(month_name(date.month).value_or("?"));
    return std::to_string(date.day) + " " + name + " " + std::to_string(date.year);
}

} // namespace paylune
