#pragma once
// What one recurring payment cost month by month: every entry on record seeded or copied from it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"

namespace paylune {

/// One entry of the payment in a month on record.
struct PaymentMonth {
    std::int64_t month_id = 0;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t entry_id = 0;
    double scheduled = 0;
    std::optional<double>
        paid; ///< what was paid (the scheduled amount when none was recorded); absent if unpaid
    std::optional<std::string> date_paid;
    std::optional<std::int64_t> day_of_month;
    bool operator==(const PaymentMonth&) const = default;
};

/// The figures under a payment's history.
struct PaymentHistorySummary {
    double paid_this_year = 0;                    ///< paid in months of the current calendar year
    double paid_last_12_months = 0;               ///< paid in the current month and the eleven before it
    int paid_months = 0;                          ///< months holding a paid entry
    std::optional<double> average_per_paid_month; ///< absent when nothing was paid
    int months_paid_late = 0;                     ///< paid after the month's due day
    int months_with_due_day = 0; ///< paid months whose entry has a day and a readable date paid
    bool operator==(const PaymentHistorySummary&) const = default;
};

struct PaymentHistory {
    std::vector<PaymentMonth> months; ///< newest first
    PaymentHistorySummary summary;
    bool operator==(const PaymentHistory&) const = default;
};

/// Every month on record holding an entry with this recurring_payment_id, newest first, with the
/// summary as of today on the clock; one store call. Hand-added entries (no id) never count.
PaymentHistory get_payment_history(std::int64_t recurring_payment_id);

/// As get_payment_history, taking the payment's months from what an earlier read or a read ahead kept
/// while the file is unchanged since.
PaymentHistory get_payment_history_kept(std::int64_t recurring_payment_id);
/// Reads the payment's months into what get_payment_history_kept keeps, over a read-only connection of its
/// own to `file`, so it may run on another thread while the window uses the store. A failure keeps nothing:
/// get_payment_history_kept then reads (and reports) for itself.
void keep_payment_history_ahead(const std::filesystem::path& file,
                                std::int64_t recurring_payment_id) noexcept;

/// The summary figures of a history (newest first or in any order) as of `today`.
PaymentHistorySummary summarise_payment_history(const std::vector<PaymentMonth>& months,
                                                const LocalTime& today);

/// Whether the entry was paid after its month's due day (a day past the month's end is its last day);
/// absent when it has no day, is unpaid, or its date paid does not read as "YYYY-MM-DD".
std::optional<bool> paid_late(const PaymentMonth& month);

} // namespace paylune
