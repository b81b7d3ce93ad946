#pragma once
// Calendar arithmetic shared by the due dates, the debt projection and the charts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paylune {

/// A calendar date.
struct CalendarDate {
    std::int64_t year = 0;
    std::int64_t month = 0; ///< 1 to 12
    std::int64_t day = 0;   ///< 1 to the month's length
    auto operator<=>(const CalendarDate&) const = default;
};

/// Days in the month (1 to 12) of the Gregorian calendar; 0 for a month outside 1 to 12.
int days_in_month(std::int64_t year, std::int64_t month);
/// Reads "YYYY-MM-DD" as a real date; absent otherwise.
std::optional<CalendarDate> parse_iso_date(std::string_view text);
/// The due date of a day in a month: a day past the month's end is its last day. Absent for a day
/// below 1 or a month outside 1 to 12.
std::optional<CalendarDate> due_date_in(std::int64_t year, std::int64_t month, std::int64_t day);
/// Whole days from `from` to `to` (negative when `to` is earlier).
std::int64_t days_between(const CalendarDate& from, const CalendarDate& to);
/// A month counted from January of year 0: year * 12 + month - 1, so consecutive months differ by 1.
std::int64_t month_index(std::int64_t year, std::int64_t month);
/// "April 2025" for a month index.
std::string month_name_of_index(std::int64_t index);
/// "30 April 2025".
std::string long_date_text(const CalendarDate& date);

} // namespace paylune
