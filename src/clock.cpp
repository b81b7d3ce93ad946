/*
 * Reads the local time, or a fixed time held in process-wide state that overrides it, and formats
 * it as text.
 */
#include "clock.h"

#include <cstdio>
#include <ctime>

namespace paylune {
namespace {

std::optional<LocalTime>& fixed_clock() {
    static std::optional<LocalTime> fixed;
    return fixed;
}

} // namespace

LocalTime local_now() {
    if (fixed_clock()) return *fixed_clock();
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 3 become 2025 and 4.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

void set_fixed_clock(std::optional<LocalTime> fixed) {
    fixed_clock() = fixed;
}

std::string today_iso() {
    LocalTime now = local_now();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", now.year, now.month, now.day);
    return buffer;
}

std::string now_stamp() {
    // One reading supplies both date and time, so they still belong together at midnight.
    LocalTime now = local_now();
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute);
    return buffer;
}

} // namespace paylune
