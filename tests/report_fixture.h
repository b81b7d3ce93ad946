#pragma once
// A small month handed to the report writers, built by hand (the writers never read the store).

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "database.h"
#include "support/files.h"

namespace paylune::testing {

inline MonthEntry entry(std::string name, double amount, std::optional<std::string> category,
                        std::optional<std::int64_t> day, bool paid = false,
                        std::optional<std::string> date_paid = std::nullopt) {
    MonthEntry e;
    e.name = std::move(name);
    e.amount = amount;
    e.category = std::move(category);
    e.day_of_month = day;
    e.is_paid = paid ? 1 : 0;
    e.date_paid = std::move(date_paid);
    return e;
}

inline MonthRecord june_2025() {
    MonthRecord m;
    m.id = 7;
    m.year = 2025;
    m.month = 6;
    m.income = 2500;
    return m;
}

inline const char* const HOSTILE_NAME = "Council Tax & <Water> \"North\" 'East'";
inline const char* const LONG_NAME = "A very long credit card name that overflows";
inline const char* const UNICODE_NAME = "Caf\u00e9 cr\u00e8me \U0001F600";

/// Handed in out of category order; covers a paid entry with a date, unpaid ones, a long name, a hostile
/// name, a non-ASCII name, entries without a day, an unknown category and absent and empty categories.
inline std::vector<MonthEntry> fixture_entries() {
    MonthEntry mortgage = entry("Mortgage", 950, "direct_debit", 1, true, "2025-06-01");
    mortgage.amount_paid = 900; // the reports always show the scheduled amount
    return {
        entry(UNICODE_NAME, 3.5, "variable", 0),
        entry("Gym", 30, std::nullopt, 5),
        mortgage,
        entry("Home insurance", 20, "home_insurance", 3),
        entry(LONG_NAME, 45, "credit_card", 28, true, "2025-06-03"),
        entry(HOSTILE_NAME, 120.25, "direct_debit", 15),
        entry("Window cleaner", 12, "", std::nullopt),
    };
}

inline MonthSummary fixture_summary() {
    return {2500, 1000.5, 1180.75, 995, 185.75, 1319.25, 2319.75};
}

/// The clock the reports stamp: 2025-06-30 09:05.
inline void fix_report_clock() {
    set_fixed_clock(LocalTime{2025, 6, 30, 9, 5});
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

/// The names in a folder, to see that no temporary file was left behind.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace paylune::testing

#include <csignal>
#include <sys/resource.h>

namespace paylune::testing {

/// Caps the size of any file this process writes, until destroyed: writes past it fail with EFBIG,
/// which holds for root as well, so a write can be made to fail halfway.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        _saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _saved_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _saved{};
    void (*_saved_handler)(int) = SIG_DFL;
};

} // namespace paylune::testing
