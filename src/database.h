#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace paylune {

/// A failure of the store; what() carries SQLite's own message.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

/// Points the store at its database file (DB_PATH); main sets data/paylune.db beside the program.
void set_db_path(const std::filesystem::path& path);
/// The database file every store operation opens.
std::filesystem::path db_path();

/// Creates the tables when missing and adds month_entries.amount_paid to files that lack it.
void init_db();

/// The month's record, created with its carry-over and seeded entries when not on record yet.
MonthRecord get_or_create_month(std::int64_t year, std::int64_t month);
/// Every month on record, newest first.
std::vector<MonthRecord> get_all_months();
void update_month_income(std::int64_t month_id, double income);
void close_month(std::int64_t month_id);

/// The month's seven totals, worked out afresh.
MonthSummary get_month_summary(std::int64_t month_id);
/// Every month on record, newest first, each with the totals get_month_summary gives, in one read.
std::vector<MonthOverview> get_month_overviews();
/// The month's entries by category rank, day (no day first) and name.
std::vector<MonthEntry> get_month_entries(std::int64_t month_id);
std::int64_t add_month_entry(std::int64_t month_id, const std::string& name, double amount,
                             const std::string& category, std::optional<std::int64_t> day_of_month);
/// Marks an entry paid (stamping today's date) or, with is_paid 0, not paid.
void toggle_entry_paid(std::int64_t entry_id, std::int64_t is_paid,
                       std::optional<double> amount_paid = std::nullopt);
void update_entry(std::int64_t entry_id, const std::string& name, double amount, const std::string& category,
                  std::optional<std::int64_t> day_of_month, std::optional<std::string> notes);
void delete_month_entry(std::int64_t entry_id);

/// Every recurring payment, by category key and then name.
std::vector<RecurringPayment> get_all_recurring_payments();
std::int64_t add_recurring_payment(const std::string& name, double amount, const std::string& category,
                                   std::optional<std::int64_t> day_of_month,
                                   std::optional<std::string> start_month,
                                   std::optional<std::string> end_month, double balance,
                                   const std::string& notes);
void update_recurring_payment(std::int64_t pid, const std::string& name, double amount,
                              const std::string& category, std::optional<std::int64_t> day_of_month,
                              std::optional<std::string> start_month, std::optional<std::string> end_month,
                              double balance, const std::string& notes, std::int64_t is_active);
void delete_recurring_payment(std::int64_t pid);
void update_recurring_balance(std::int64_t pid, double new_balance);

/// One entry by id, absent when no such entry is on record.
std::optional<MonthEntry> get_entry(std::int64_t entry_id);
/// One recurring payment by id, absent when no such payment is on record.
std::optional<RecurringPayment> get_recurring_payment(std::int64_t pid);

/// The category rank that orders a month's entries.
inline constexpr const char* _CAT_ORDER =
    "CASE category WHEN 'direct_debit' THEN 1 WHEN 'credit_card' THEN 2 WHEN 'loan' THEN 3 "
    "WHEN 'variable' THEN 4 ELSE 5 END";

} // namespace paylune
