#pragma once
// Writes a household's store as decades of use would leave it: months with their seeded entries,
// paid and unpaid, carry-over worked out as the store works it out, and the standing list of
// recurring payments. Deterministic: the same options give the same file.

#include <filesystem>
#include <string>

namespace paylune::bench {

/// A calendar month.
struct YearMonth {
    int year = 0;
    int month = 0; ///< 1 to 12
    bool operator==(const YearMonth&) const = default;
};

YearMonth month_before(YearMonth ym);
YearMonth month_after(YearMonth ym);
/// ym moved by count months (negative: backwards).
YearMonth months_from(YearMonth ym, int count);
/// "YYYY-MM".
std::string month_key(YearMonth ym);
/// Reads "YYYY-MM"; false when it does not read as a month.
bool parse_month_key(const std::string& text, YearMonth& out);
/// The local clock's month.
YearMonth this_month();

struct GenerateOptions {
    int months = 600;       ///< months on record, ending with last_month
    int entries = 60;       ///< entries in every month
    int payments = 200;     ///< recurring payments
    YearMonth last_month{}; ///< the newest month on record; the local clock's month when left zero
};

struct GeneratedCounts {
    int months = 0;
    long entries = 0;
    int payments = 0;
    YearMonth first_month{};
    YearMonth last_month{};
};

/// Replaces `file` with a new store (schema from init_db) filled as the options say.
GeneratedCounts generate_database(const std::filesystem::path& file, GenerateOptions options);

} // namespace paylune::bench
