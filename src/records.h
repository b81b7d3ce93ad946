#pragma once
// The records the store reads and writes, as the screens, dialogs and report writers receive them.

#include <cstdint>
#include <optional>
#include <string>

namespace paylune {

struct RecurringPayment {
    std::int64_t id = 0;
    std::string name;
    double amount = 0;
    std::optional<std::string> category;
    std::optional<std::int64_t> day_of_month;
    std::optional<std::string> start_month;
    std::optional<std::string> end_month;
    std::optional<double> outstanding_balance;
    std::optional<std::string> notes;
    std::optional<std::int64_t> is_active;
    bool operator==(const RecurringPayment&) const = default;
};

struct MonthRecord {
    std::int64_t id = 0;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::optional<double> income;
    std::optional<double> savings_from_previous;
    std::optional<std::int64_t> is_closed;
    std::optional<std::string> notes;
    bool operator==(const MonthRecord&) const = default;
};

struct MonthEntry {
    std::int64_t id = 0;
    std::int64_t month_id = 0;
    std::optional<std::int64_t> recurring_payment_id;
    std::string name;
    double amount = 0;
    std::optional<double> amount_paid;
    std::optional<std::string> category;
    std::optional<std::int64_t> day_of_month;
    std::optional<std::int64_t> is_paid;
    std::optional<std::string> date_paid;
    std::optional<std::string> notes;
    /// Paid when is_paid holds anything but 0; an absent flag is not paid.
    bool paid() const { return is_paid.value_or(0) != 0; }
    bool operator==(const MonthEntry&) const = default;
};

struct MonthSummary {
    double income = 0;
    double savings_in = 0;
    double total_out = 0;
    double total_paid = 0;
    double total_unpaid = 0;
    double remaining = 0;
    double total_savings = 0;
    bool operator==(const MonthSummary&) const = default;
};

/// A month on record with its totals, as the history lists it.
struct MonthOverview {
    MonthRecord month;
    MonthSummary summary;
    bool operator==(const MonthOverview&) const = default;
};

} // namespace paylune
