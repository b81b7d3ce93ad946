#pragma once

#include <optional>
#include <string>

namespace paylune {

/// A moment on the local clock.
struct LocalTime {
    int year = 0;
    int month = 0; ///< 1 to 12
    int day = 0;   ///< 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const LocalTime&) const = default;
};

/// The local clock now, or the fixed time a test has set.
LocalTime local_now();
/// Fixes the clock for tests; nullopt returns to the real clock.
void set_fixed_clock(std::optional<LocalTime> fixed);
/// Today as "YYYY-MM-DD".
std::string today_iso();
/// Now as "YYYY-MM-DD HH:MM", the stamp of the reports.
std::string now_stamp();

} // namespace paylune
