#pragma once
// Shared pieces of the benchmark programs: the prepared base databases, a raw SQLite handle for
// work done outside the timed region, the floor (the store's queries on one open connection with
// prepared statements) and the reporter that prints the summary of figures and ratios.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "generator.h"
#include "support/raw_db.h"

namespace paylune::bench {

/// One 60 Hz frame, the budget of every user action.
inline constexpr double FRAME_MS = 1000.0 / 60.0;

/// What the command line chose, and the databases made from it.
struct Setup {
    std::filesystem::path workdir;
    bool own_workdir = false;
    GenerateOptions full_options; ///< how the full database was (or is to be) generated
    std::filesystem::path full_db;
    GeneratedCounts full;               ///< what the full database holds
    bool full_has_month_index = false;  ///< whether the full database has an index on month_entries(month_id)
    std::filesystem::path no_index_db;  ///< the full database's data in a file without that index
    std::filesystem::path empty_db;     ///< init_db only
    std::filesystem::path one_month_db; ///< the newest month with its entries, nothing else
    std::filesystem::path payments_db;  ///< the recurring payments, no month
    std::vector<int> history_sizes{60, 300, 600};
    bool check = true; ///< compare the floor's records with the store's before timing
    std::map<int, std::filesystem::path> history_dbs;          ///< months on record -> database
    std::map<int, std::filesystem::path> history_no_index_dbs; ///< the same, without the index
};

/// The run's setup; valid once run_benchmark_program has parsed the command line.
Setup& setup();

/// Copies a base database to `to` (replacing it and any journal) and points the store at it.
void use_copy_of(const std::filesystem::path& base, const std::filesystem::path& to);
/// A working file of the work folder, named after the benchmark.
std::filesystem::path work_file(const std::string& name);

/// The stores a benchmark runs over: the 50-year file as the store makes it, the same without the
/// month index, and a new store holding only what the action needs.
enum class Db { full, no_index, empty };

inline const char* db_label(Db db) {
    switch (db) {
    case Db::full:
        return "full";
    case Db::no_index:
        return "no_index";
    case Db::empty:
        return "empty";
    }
    return "?";
}

/// The 50-year file of a store kind, and the files an action starts from: one month of entries, or
/// the whole file for reads (an empty store for the empty kind).
inline std::filesystem::path big_db(Db db) {
    return db == Db::no_index ? setup().no_index_db : setup().full_db;
}
inline std::filesystem::path base_month_db(Db db) {
    return db == Db::empty ? setup().one_month_db : big_db(db);
}
inline std::filesystem::path base_reading_db(Db db) {
    return db == Db::empty ? setup().empty_db : big_db(db);
}

/// Another program's connection to a base or working file (the test-support library's): a failure
/// throws, a locked file is waited on for up to 3 s, and a missing file is not created.
inline constexpr testing::RawPolicy BENCH_CONNECTION{testing::throw_failure, testing::TextValues::every_byte,
                                                     SQLITE_OPEN_READWRITE, 3000};

class RawDb : public testing::RawConnection {
public:
    explicit RawDb(const std::filesystem::path& file) : RawConnection(file, BENCH_CONNECTION) {}
};

/// Whether the file has an index leading with month_entries.month_id (init_db makes one in new files).
bool has_month_index(const std::filesystem::path& file);
/// Copies `from` to `to` and drops every index leading with month_entries.month_id from the copy, then
/// vacuums it: the same data laid out as a file from before the index (or from elsewhere) would be.
std::filesystem::path copy_without_month_index(const std::filesystem::path& from,
                                               const std::filesystem::path& to);

/// Removes a month and its entries (the store never deletes a month; the benchmarks do, to open it again).
void remove_month(sqlite3* db, YearMonth ym);

/// The store's reads and writes, as the store runs them, on one connection opened once, with every
/// statement prepared once: what the operations would cost without a connection per operation.
class FloorStore {
public:
    explicit FloorStore(const std::filesystem::path& file);
    ~FloorStore();
    FloorStore(const FloorStore&) = delete;
    FloorStore& operator=(const FloorStore&) = delete;

    MonthRecord get_or_create_month(std::int64_t year, std::int64_t month);
    std::vector<MonthRecord> get_all_months();
    void update_month_income(std::int64_t month_id, double income);
    MonthSummary get_month_summary(std::int64_t month_id);
    /// Every month with its totals, by the store's correlated-subquery SQL.
    std::vector<MonthOverview> get_month_overviews();
    std::vector<MonthEntry> get_month_entries(std::int64_t month_id);
    std::int64_t add_month_entry(std::int64_t month_id, const std::string& name, double amount,
                                 const std::string& category, std::optional<std::int64_t> day_of_month);
    void toggle_entry_paid(std::int64_t entry_id, std::int64_t is_paid, std::optional<double> amount_paid);
    void update_entry(std::int64_t entry_id, const std::string& name, double amount,
                      const std::string& category, std::optional<std::int64_t> day_of_month,
                      std::optional<std::string> notes);
    void delete_month_entry(std::int64_t entry_id);
    std::vector<RecurringPayment> get_all_recurring_payments();

    sqlite3* handle() const { return _db; }

private:
    sqlite3_stmt* prepare(const char* sql);
    void begin();
    void commit();
    void rollback();
    std::optional<MonthRecord> find_month(std::int64_t year, std::int64_t month);
    MonthRecord month_by_id(std::int64_t month_id);

    sqlite3* _db = nullptr;
    std::vector<sqlite3_stmt*> _all;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    sqlite3_stmt* _find_month = nullptr;
    sqlite3_stmt* _month_by_id = nullptr;
    sqlite3_stmt* _all_months = nullptr;
    sqlite3_stmt* _scheduled_total = nullptr;
    sqlite3_stmt* _insert_month = nullptr;
    sqlite3_stmt* _copy_entries = nullptr;
    sqlite3_stmt* _seed_entries = nullptr;
    sqlite3_stmt* _set_income = nullptr;
    sqlite3_stmt* _totals = nullptr;
    sqlite3_stmt* _overviews = nullptr;
    sqlite3_stmt* _entries = nullptr;
    sqlite3_stmt* _add_entry = nullptr;
    sqlite3_stmt* _mark_paid = nullptr;
    sqlite3_stmt* _unmark_paid = nullptr;
    sqlite3_stmt* _update_entry = nullptr;
    sqlite3_stmt* _delete_entry = nullptr;
    sqlite3_stmt* _payments = nullptr;
};

/// Console output as usual, then a table of each action's store time, its floor and their ratio.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    /// Colours only on a terminal.
    SummaryReporter();
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figure {
        double ms = 0;
        std::map<std::string, double> counters;
    };
    void print_growth(std::ostream& out);
    std::vector<std::string> _order;
    std::map<std::string, std::map<std::string, Figure>> _figures; ///< action -> store|floor -> figure
};

/// Which databases a program needs beside the full one.
enum class Needs { reports, store };

/// Parses the program's own flags (--paylune_*), prepares the databases, registers the benchmarks
/// with `register_all` and runs them with the summary reporter.
int run_benchmark_program(int argc, char** argv, Needs needs, const std::function<void()>& register_all);

} // namespace paylune::bench
