#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "categories.h"
#include "records.h"
#include "store_error.h"

namespace paylune {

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
/// A month as the history's list shows it: its record without the notes, and the four figures shown,
/// each the same to the last bit as get_month_summary's.
struct MonthListing {
    MonthRecord month;
    double income = 0;
    double total_out = 0;
    double remaining = 0;
    double total_savings = 0;
};
/// Every month on record, newest first, with what the history's list shows of it, in one read.
std::vector<MonthListing> get_month_listings();
/// The store file as its last write left it: any commit that writes to the file, by this program or
/// another, gives a different stamp.
struct StoreStamp {
    std::string file;
    std::uint32_t change_counter = 0;
    std::uint32_t pages = 0;
    std::int64_t modified = 0;
    bool operator==(const StoreStamp&) const = default;
};
/// The file's stamp now; absent when the file cannot tell (a file in write-ahead mode commits without
/// counting), so whoever keeps what it read must read again.
std::optional<StoreStamp> get_store_stamp();
class Connection;
/// The stamp of the store `file` over a connection open on it; inside a read transaction, the stamp of the
/// state of the file that transaction reads.
std::optional<StoreStamp> get_store_stamp(Connection& connection, const std::filesystem::path& file);
/// What a screen's last read saw: the file's stamp and the month current then. A screen shown again may
/// skip its read while both are unchanged; a file without a stamp is always read again.
struct ReadMark {
    std::optional<StoreStamp> stamp;
    std::pair<int, int> month{0, 0};

    /// The mark a read made now, in the given current month, leaves.
    static ReadMark take(int year, int month) { return {get_store_stamp(), {year, month}}; }
    /// Whether a read now would find what the read that left `earlier` found.
    bool unchanged_since(const ReadMark& earlier) const { return stamp && *this == earlier; }
    bool operator==(const ReadMark&) const = default;
};
/// The listings and the mark their read leaves, in one read of the file over a connection that only
/// reads: it never creates a missing file nor runs what waits for the next read-write open, so it may run
/// on another thread while the window uses the store. The month is the one current when it was asked for.
struct MarkedListings {
    ReadMark mark;
    std::vector<MonthListing> listings;
};
/// How a long read passes over the file: in one pass, as a read ahead that no one waits for does, or
/// shared out between threads (a file of many months or entries), as a read waited for does.
enum class ReadPass { one, shared_out };
MarkedListings read_marked_listings(const std::filesystem::path& file, int year, int month,
                                    ReadPass pass = ReadPass::one);
/// The month's entries by category rank, day (no day first) and name.
std::vector<MonthEntry> get_month_entries(std::int64_t month_id);
/// A month with its entries and its summary, read one after the other over one connection, as
/// get_month_entries and get_month_summary read them.
struct MonthContents {
    MonthRecord month;
    std::vector<MonthEntry> entries;
    MonthSummary summary;
};
/// The month as get_or_create_month gives it, with its entries and summary.
MonthContents get_month_contents(std::int64_t year, std::int64_t month);
/// The entries and summary of a month on record, read afresh.
MonthContents get_month_contents(const MonthRecord& month);
std::int64_t add_month_entry(std::int64_t month_id, const std::string& name, double amount,
                             const std::string& category, std::optional<std::int64_t> day_of_month);
// The writes to one entry or one payment tell whether the record was there: false when no row has the id
// (another program deleted it), in which case nothing changed.

/// Marks an entry paid (stamping today's date) or, with is_paid 0, not paid; false when the entry is gone.
bool toggle_entry_paid(std::int64_t entry_id, std::int64_t is_paid,
                       std::optional<double> amount_paid = std::nullopt);
/// Rewrites an entry's fields; false when the entry is gone.
bool update_entry(std::int64_t entry_id, const std::string& name, double amount, const std::string& category,
                  std::optional<std::int64_t> day_of_month, std::optional<std::string> notes);
void delete_month_entry(std::int64_t entry_id);

/// Every recurring payment, by category key and then name.
std::vector<RecurringPayment> get_all_recurring_payments();
std::int64_t add_recurring_payment(const std::string& name, double amount, const std::string& category,
                                   std::optional<std::int64_t> day_of_month,
                                   std::optional<std::string> start_month,
                                   std::optional<std::string> end_month, double balance,
                                   const std::string& notes);
/// Rewrites every field of a payment; false when the payment is gone.
bool update_recurring_payment(std::int64_t pid, const std::string& name, double amount,
                              const std::string& category, std::optional<std::int64_t> day_of_month,
                              std::optional<std::string> start_month, std::optional<std::string> end_month,
                              double balance, const std::string& notes, std::int64_t is_active);
/// Sets whether a payment is active, leaving its other fields as stored; false when the payment is gone.
bool set_recurring_active(std::int64_t pid, std::int64_t is_active);
void delete_recurring_payment(std::int64_t pid);
void update_recurring_balance(std::int64_t pid, double new_balance);

/// One entry by id, absent when no such entry is on record.
std::optional<MonthEntry> get_entry(std::int64_t entry_id);
/// One recurring payment by id, absent when no such payment is on record.
std::optional<RecurringPayment> get_recurring_payment(std::int64_t pid);

/// The category rank that orders a month's entries.
inline constexpr const char* _CAT_ORDER = CATEGORY_RANK_SQL.data();

} // namespace paylune
