#include "database.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "backup.h"
#include "clock.h"
#include "month.h"
#include "sqlite_handle.h"
#include "store_rows.h"

#include <sqlite3.h>

#include <system_error>
#include <thread>

namespace paylune {
namespace {

std::filesystem::path& stored_db_path() {
    static std::filesystem::path path = std::filesystem::path("data") / "paylune.db";
    return path;
}

constexpr std::string_view CREATE_RECURRING_PAYMENTS = R"(CREATE TABLE IF NOT EXISTS recurring_payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    amount REAL NOT NULL DEFAULT 0,
    category TEXT DEFAULT 'other',
    day_of_month INTEGER DEFAULT 1,
    start_month TEXT DEFAULT NULL,
    end_month TEXT DEFAULT NULL,
    outstanding_balance REAL DEFAULT 0,
    notes TEXT DEFAULT NULL,
    is_active INTEGER DEFAULT 1
))";

constexpr std::string_view CREATE_MONTHS = R"(CREATE TABLE IF NOT EXISTS months (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    year INTEGER NOT NULL,
    month INTEGER NOT NULL,
    income REAL DEFAULT 0,
    savings_from_previous REAL DEFAULT 0,
    is_closed INTEGER DEFAULT 0,
    notes TEXT DEFAULT NULL,
    UNIQUE(year, month)
))";

constexpr std::string_view CREATE_MONTH_ENTRIES = R"(CREATE TABLE IF NOT EXISTS month_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    month_id INTEGER NOT NULL,
    recurring_payment_id INTEGER DEFAULT NULL,
    name TEXT NOT NULL,
    amount REAL NOT NULL DEFAULT 0,
    amount_paid REAL DEFAULT NULL,
    category TEXT DEFAULT 'other',
    day_of_month INTEGER DEFAULT NULL,
    is_paid INTEGER DEFAULT 0,
    date_paid TEXT DEFAULT NULL,
    notes TEXT DEFAULT NULL,
    FOREIGN KEY (month_id) REFERENCES months(id) ON DELETE CASCADE
))";

// Entries are always read a month at a time; without this index every read scans every month's entries.
constexpr std::string_view CREATE_ENTRIES_BY_MONTH =
    "CREATE INDEX IF NOT EXISTS month_entries_by_month ON month_entries(month_id)";

// Every month's totals read from the index alone, without a visit to the table's rows. `id` follows
// `month_id` so a month's entries come in the order the month index gives them: the sums add in the
// same order whichever of the two a read goes through, and stay the same to the last bit.
constexpr std::string_view CREATE_ENTRY_TOTALS =
    "CREATE INDEX IF NOT EXISTS month_entries_totals "
    "ON month_entries(month_id, id, is_paid, amount_paid, amount)";

// A paid entry counts at what was paid (its scheduled amount when no amount was recorded).
constexpr std::string_view COUNTED_AMOUNT =
    "CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount) ELSE amount END";
constexpr std::string_view TOTAL_OUT_SUM =
    "COALESCE(SUM(CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount) ELSE amount END), 0)";
static_assert(TOTAL_OUT_SUM.substr(13, COUNTED_AMOUNT.size()) == COUNTED_AMOUNT);
constexpr std::string_view TOTAL_PAID_SUM =
    "COALESCE(SUM(CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount) END), 0)";

constexpr std::string_view MONTH_SELECT =
    "SELECT id, year, month, income, savings_from_previous, is_closed, notes FROM months ";
constexpr std::string_view ENTRY_SELECT =
    "SELECT id, month_id, recurring_payment_id, name, amount, amount_paid, "
    "category, day_of_month, is_paid, date_paid, notes FROM month_entries ";
constexpr std::string_view PAYMENT_SELECT =
    "SELECT id, name, amount, category, day_of_month, start_month, end_month, "
    "outstanding_balance, notes, is_active FROM recurring_payments ";

/// The pieces of one statement, joined.
template <typename... Parts> std::string sql(const Parts&... parts) {
    std::string text;
    (text.append(std::string_view(parts)), ...);
    return text;
}

// Column-wise copy of the previous month's entries; the paid state starts afresh.
constexpr std::string_view COPY_PREVIOUS_ENTRIES =
    "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, category, day_of_month, notes, "
    "amount_paid, is_paid, date_paid) "
    "SELECT ?, recurring_payment_id, name, amount, category, day_of_month, notes, NULL, 0, NULL "
    "FROM month_entries WHERE month_id = ? ORDER BY id";

const std::string SEED_FROM_RECURRING =
    "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, category, day_of_month, notes, "
    "amount_paid, is_paid, date_paid) "
    "SELECT ?, id, name, amount, category, day_of_month, NULL, NULL, 0, NULL FROM recurring_payments "
    "WHERE " +
    std::string(store::APPLIES_TO_MONTH_KEY) + " ORDER BY id";

MonthRecord read_month(const Statement& row) {
    return {row.int64("id"),
            row.int64("year"),
            row.int64("month"),
            row.optional_real("income"),
            row.optional_real("savings_from_previous"),
            row.optional_int64("is_closed"),
            row.optional_text("notes")};
}

// Entries and payments are read in their hundreds a screen: their columns are taken by their places in
// ENTRY_SELECT and PAYMENT_SELECT, the only statements whose rows these read, not looked up by name.
MonthEntry read_entry(const Statement& row) {
    return {row.int64_at(0),         row.int64_at(1),          row.optional_int64_at(2),
            row.text_at(3),          row.real_at(4),           row.optional_real_at(5),
            row.optional_text_at(6), row.optional_int64_at(7), row.optional_int64_at(8),
            row.optional_text_at(9), row.optional_text_at(10)};
}

RecurringPayment read_payment(const Statement& row) {
    return {row.int64_at(0),         row.text_at(1),           row.real_at(2),
            row.optional_text_at(3), row.optional_int64_at(4), row.optional_text_at(5),
            row.optional_text_at(6), row.optional_real_at(7),  row.optional_text_at(8),
            row.optional_int64_at(9)};
}

void ensure_folder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return;
    std::string reason = error ? error.message() : "a file of that name is in the way";
    throw StoreError("Cannot create the folder " + folder.string() + ": " + reason);
}

void enforce_foreign_keys(Connection& connection) {
    connection.execute("PRAGMA foreign_keys = ON");
}

/// The thread's kept connection to the store's file, with foreign keys enforced.
Connection _conn() {
    ensure_folder(db_path().parent_path());
    return Connection::kept(db_path(), enforce_foreign_keys);
}

/// A connection of its own to the store's file, with foreign keys enforced, closed after use.
Connection _own_conn() {
    ensure_folder(db_path().parent_path());
    Connection connection(db_path());
    enforce_foreign_keys(connection);
    return connection;
}

std::vector<std::string> month_entries_columns(Connection& connection) {
    Statement columns(connection, "PRAGMA table_info(month_entries)");
    std::vector<std::string> names;
    while (columns.step())
        names.push_back(columns.text("name"));
    return names;
}

std::int64_t schema_objects(Connection& connection) {
    Statement count(connection, "SELECT count(*) AS objects FROM sqlite_master");
    count.step();
    return count.int64("objects");
}

std::int64_t synchronous_level(Connection& connection) {
    Statement level(connection, "PRAGMA synchronous");
    level.step();
    return level.int64("synchronous");
}

std::optional<MonthRecord> find_month(Connection& connection, std::int64_t year, std::int64_t month) {
    Statement query(connection, sql(MONTH_SELECT, "WHERE year = ? AND month = ?"));
    query.bind_all(year, month);
    if (!query.step()) return std::nullopt;
    return read_month(query);
}

MonthRecord month_by_id(Connection& connection, std::int64_t month_id) {
    Statement query(connection, sql(MONTH_SELECT, "WHERE id = ?"));
    query.bind_all(month_id);
    if (!query.step()) throw StoreError("No month on record with id " + std::to_string(month_id) + ".");
    return read_month(query);
}

double scheduled_total(Connection& connection, std::int64_t month_id) {
    Statement query(connection,
                    "SELECT COALESCE(SUM(amount), 0) AS total FROM month_entries WHERE month_id = ?");
    query.bind_all(month_id);
    query.step();
    return query.real("total");
}

double carry_over_from(Connection& connection, const MonthRecord& previous) {
    double carry = previous.savings_from_previous.value_or(0) + previous.income.value_or(0) -
                   scheduled_total(connection, previous.id);
    return carry < 0 ? 0 : carry;
}

std::int64_t insert_month(Connection& connection, std::int64_t year, std::int64_t month, double carry) {
    Statement insert(connection,
                     "INSERT INTO months (year, month, income, savings_from_previous) VALUES (?, ?, 0, ?)");
    insert.bind_all(year, month, carry);
    insert.run();
    return connection.last_insert_id();
}

void seed_entries(Connection& connection, std::int64_t month_id, std::int64_t year, std::int64_t month,
                  const std::optional<MonthRecord>& previous) {
    if (previous) {
        Statement copy(connection, COPY_PREVIOUS_ENTRIES);
        copy.bind_all(month_id, previous->id);
        copy.run();
        return;
    }
    std::string key = month_key(year, month);
    Statement seed(connection, SEED_FROM_RECURRING);
    seed.bind_all(month_id, key, key);
    seed.run();
}

/// Empty text stands for no month.
std::optional<std::string> stored_month_key(const std::optional<std::string>& key) {
    if (!key || key->empty()) return std::nullopt;
    return key;
}

/// Runs one write statement with the values bound, in its own transaction.
template <typename... Values> void write_one(std::string_view sql, const Values&... values) {
    Connection connection = _conn();
    Transaction transaction(connection);
    Statement(connection, sql).bind_all(values...).run();
    transaction.commit();
}

/// Runs one UPDATE of the row with an id, in its own transaction; false when no row has that id.
template <typename... Values> bool update_existing(std::string_view sql, const Values&... values) {
    Connection connection = _conn();
    Transaction transaction(connection);
    Statement(connection, sql).bind_all(values...).run();
    const bool found = sqlite3_changes(connection.handle()) > 0;
    transaction.commit();
    return found;
}

/// Runs one INSERT with the values bound, in its own transaction, and gives the new row's id.
template <typename... Values> std::int64_t insert_one(std::string_view sql, const Values&... values) {
    Connection connection = _conn();
    Transaction transaction(connection);
    Statement(connection, sql).bind_all(values...).run();
    std::int64_t id = connection.last_insert_id();
    transaction.commit();
    return id;
}

} // namespace

void set_db_path(const std::filesystem::path& path) {
    stored_db_path() = path;
}

std::filesystem::path db_path() {
    return stored_db_path();
}

void init_db() {
    // Its own connection: the syncs it turns off for a brand-new file must not stay off for later writes.
    Connection connection = _own_conn();
    const std::vector<std::string> columns = month_entries_columns(connection);
    // A file with no table holds nothing to lose, so its creation skips the syncs (16 of a first start's
    // 23). A power cut before the next synced commit (the month the window opens) can leave the file
    // missing, empty or holding only the first tables, which the next start's CREATE ... IF NOT EXISTS
    // completes; at worst pages written out of order, a damaged file that holds no records. The
    // statements still commit one at a time, as on a file with tables.
    const bool brand_new = schema_objects(connection) == 0;
    const std::int64_t default_sync = brand_new ? synchronous_level(connection) : 0;
    if (brand_new) connection.execute("PRAGMA synchronous = OFF");
    if (std::find(columns.begin(), columns.end(), "amount_paid") == columns.end()) {
        if (!columns.empty()) report_backup_failure(take_before_upgrade_backup(db_path()));
        try {
            connection.execute("ALTER TABLE month_entries ADD COLUMN amount_paid REAL");
        } catch (const StoreError&) {
            // Expected on a new file, where the table does not exist yet. Another program starting at
            // the same moment may have made the upgrade first; only a table still without the column
            // (locked, read-only) must stop start-up instead of failing every read later.
            const std::vector<std::string> now = month_entries_columns(connection);
            if (!columns.empty() && std::find(now.begin(), now.end(), "amount_paid") == now.end()) throw;
        }
    }
    connection.execute(CREATE_RECURRING_PAYMENTS);
    connection.execute(CREATE_MONTHS);
    connection.execute(CREATE_MONTH_ENTRIES);
    // Only a table made here gets the indexes: a file found on disk is never changed beyond its upgrade.
    if (columns.empty()) {
        connection.execute(CREATE_ENTRIES_BY_MONTH);
        connection.execute(CREATE_ENTRY_TOTALS);
    }
    if (brand_new) connection.execute("PRAGMA synchronous = " + std::to_string(default_sync));
}

MonthRecord get_or_create_month(std::int64_t year, std::int64_t month) {
    Connection connection = _conn();
    return store::or_create_month(connection, year, month);
}

MonthRecord store::or_create_month(Connection& connection, std::int64_t year, std::int64_t month) {
    if (auto existing = find_month(connection, year, month)) return *existing;

    // Outside these years a month's key no longer sorts as its date, and seeding would go wrong.
    if (!within_step_years({year, month}))
        throw StoreError("The month " + month_key(year, month) + " is outside " +
                         month_key(FIRST_STEP_YEAR, 1) + " to " + month_key(LAST_STEP_YEAR, 12) + ".");
    Transaction transaction(connection);
    // Another program may have opened the month since the look-up above.
    if (auto existing = find_month(connection, year, month)) return *existing;
    std::optional<MonthRecord> previous;
    if (const std::optional<YearMonth> before = previous_month({year, month}))
        previous = find_month(connection, before->year, before->month);
    double carry = previous ? carry_over_from(connection, *previous) : 0;
    std::int64_t month_id = insert_month(connection, year, month, carry);
    seed_entries(connection, month_id, year, month, previous);
    MonthRecord created = paylune::month_by_id(connection, month_id);
    transaction.commit();
    return created;
}

std::vector<MonthRecord> get_all_months() {
    Connection connection = _conn();
    Statement query(connection, sql(MONTH_SELECT, "ORDER BY year DESC, month DESC"));
    std::vector<MonthRecord> months;
    while (query.step())
        months.push_back(read_month(query));
    return months;
}

void update_month_income(std::int64_t month_id, double income) {
    write_one("UPDATE months SET income = ? WHERE id = ?", income, month_id);
}

void close_month(std::int64_t month_id) {
    write_one("UPDATE months SET is_closed = 1 WHERE id = ?", month_id);
}

namespace {

// The seven totals from a month and its total_out and total_paid.
MonthSummary summary_of(const MonthRecord& month, double total_out, double total_paid) {
    MonthSummary summary;
    summary.income = month.income.value_or(0);
    summary.savings_in = month.savings_from_previous.value_or(0);
    summary.total_out = total_out;
    summary.total_paid = total_paid;
    summary.total_unpaid = summary.total_out - summary.total_paid;
    summary.remaining = summary.income - summary.total_out;
    summary.total_savings = summary.savings_in + summary.remaining;
    return summary;
}

// A row holding total_out and total_paid.
MonthSummary summary_of(const MonthRecord& month, const Statement& totals) {
    return summary_of(month, totals.real("total_out"), totals.real("total_paid"));
}

} // namespace

MonthSummary get_month_summary(std::int64_t month_id) {
    Connection connection = _conn();
    return store::month_summary(connection, month_id);
}

MonthSummary store::month_summary(Connection& connection, std::int64_t month_id) {
    MonthRecord month = paylune::month_by_id(connection, month_id);
    Statement totals(connection, sql("SELECT ", TOTAL_OUT_SUM, " AS total_out, ", TOTAL_PAID_SUM,
                                     " AS total_paid FROM month_entries WHERE month_id = ?"));
    totals.bind_all(month_id);
    totals.step();
    return summary_of(month, totals);
}

std::vector<MonthOverview> get_month_overviews() {
    Connection connection = _conn();
    // One grouped pass over the entries, adding each month's amounts in the order get_month_summary
    // adds them, so the figures are the same to the last bit.
    Statement query(
        connection,
        sql("SELECT m.id, m.year, m.month, m.income, m.savings_from_previous, m.is_closed, m.notes, "
            "COALESCE(t.total_out, 0) AS total_out, COALESCE(t.total_paid, 0) AS total_paid "
            "FROM months m LEFT JOIN (SELECT month_id, ",
            TOTAL_OUT_SUM, " AS total_out, ", TOTAL_PAID_SUM,
            " AS total_paid FROM month_entries GROUP BY month_id) t ON t.month_id = m.id "
            "ORDER BY m.year DESC, m.month DESC"));
    std::vector<MonthOverview> overviews;
    while (query.step()) {
        MonthRecord month = read_month(query);
        overviews.push_back({month, summary_of(month, query)});
    }
    return overviews;
}

namespace {

// One month's SUM of its counted amounts as SQLite before 3.43 adds them: each value in doubles, in the
// order the rows come, and whole numbers also in an exact integer total, which is the sum when every value
// was one.
struct MonthSum {
    double real_sum = 0;
    std::int64_t whole_sum = 0;
    bool counted = false;
    bool approximate = false;

    // COALESCE(SUM(...), 0) read as a real.
    double total() const {
        if (!counted) return 0;
        return approximate ? real_sum : static_cast<double>(whole_sum);
    }
};

struct MonthSums {
    std::unordered_map<std::int64_t, std::size_t> slot_of_month;
    std::vector<MonthSum> sums;
    bool overflowed = false;
};

void add_to_month_sum(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto& scan = *static_cast<MonthSums*>(sqlite3_user_data(context));
    // The join matches an entry to a month by an integer id only.
    if (sqlite3_value_type(arguments[0]) != SQLITE_INTEGER) return;
    const auto slot = scan.slot_of_month.find(sqlite3_value_int64(arguments[0]));
    if (slot == scan.slot_of_month.end()) return;
    MonthSum& sum = scan.sums[slot->second];
    const int type = sqlite3_value_numeric_type(arguments[1]);
    if (type == SQLITE_NULL) return;
    sum.counted = true;
    if (type != SQLITE_INTEGER) {
        sum.real_sum += sqlite3_value_double(arguments[1]);
        sum.approximate = true;
        return;
    }
    const std::int64_t whole = sqlite3_value_int64(arguments[1]);
    sum.real_sum += static_cast<double>(whole);
    if (!sum.approximate && __builtin_add_overflow(sum.whole_sum, whole, &sum.whole_sum)) {
        sum.approximate = true;
        scan.overflowed = true;
    }
}

constexpr std::string_view MONTH_SUMS_SELECT_HEAD = "SELECT add_to_month_sum(month_id, ";

// The totals index as init_db makes it, found on the file: it holds every column the sums read.
bool has_totals_index(Connection& connection) {
    Statement query(connection, "SELECT sql FROM sqlite_master WHERE type = 'index' AND "
                                "name = 'month_entries_totals' AND tbl_name = 'month_entries'");
    constexpr std::string_view if_absent = "IF NOT EXISTS ";
    std::string made(CREATE_ENTRY_TOTALS);
    made.erase(made.find(if_absent), if_absent.size());
    return query.step() && query.text("sql") == made;
}

/// Month ids from `first` to `last`, both included.
struct MonthIdRange {
    std::int64_t first = std::numeric_limits<std::int64_t>::min();
    std::int64_t last = std::numeric_limits<std::int64_t>::max();
};

// The sums of the months with ids in the range, from one pass over their entries through the totals index
// (month, then entry) or the table (entry), so that each month's amounts are added in the order of their
// ids, as get_month_summary adds them.
MonthSums month_sums_over(Connection& connection, const std::vector<MonthListing>& listings, bool indexed,
                          MonthIdRange months) {
    MonthSums scan;
    scan.sums.resize(listings.size());
    for (std::size_t i = 0; i < listings.size(); ++i)
        scan.slot_of_month.emplace(listings[i].month.id, i);
    connection.add_row_visitor("add_to_month_sum", 2, &scan, add_to_month_sum);
    const std::string_view source =
        indexed ? ") FROM month_entries INDEXED BY month_entries_totals" : ") FROM month_entries NOT INDEXED";
    Statement query(connection,
                    sql(MONTH_SUMS_SELECT_HEAD, COUNTED_AMOUNT, source, " WHERE month_id BETWEEN ? AND ?"));
    query.bind_all(months.first, months.last);
    while (query.step()) {
    }
    return scan;
}

std::optional<StoreStamp> stamp_of(Connection& connection, const std::filesystem::path& path);

// Over the totals index, whose entries come month by month, the pass over a file of many months is shared
// out by month between threads (store::read_shares; a file in write-ahead mode has no stamp to check
// their state by: one pass reads it).
// Every month's entries are added in one share, in the same order, so the sums are the same to the bit.
constexpr std::size_t MONTHS_PER_SHARE = 128;
constexpr std::size_t MOST_MONTH_SHARES = 4;

std::vector<MonthIdRange> month_shares(const std::vector<MonthListing>& listings) {
    std::vector<std::int64_t> ids;
    for (const MonthListing& listing : listings)
        ids.push_back(listing.month.id);
    std::sort(ids.begin(), ids.end());
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t shares =
        std::clamp<std::size_t>(ids.size() / MONTHS_PER_SHARE, 1, std::min(MOST_MONTH_SHARES, threads));
    std::vector<MonthIdRange> ranges(shares);
    for (std::size_t k = 1; k < shares; ++k) {
        ranges[k].first = ids[ids.size() * k / shares];
        ranges[k - 1].last = ranges[k].first - 1;
    }
    return ranges;
}

// Every month's total out from one pass over the entries, where a grouped SUM reaches each entry through
// the month index. nullopt where the figures could differ from SUM's in the last bit (another SQLite's way
// of adding) or SUM would fail; the caller then sums in SQL. The caller holds a read transaction on
// `connection`, whose state of the file `stamp` names: while it lasts no commit can change the file (a
// rollback journal's writer waits for every reader), so shares read on other connections read that state.
std::optional<std::vector<double>> month_totals_out(Connection& connection, const std::filesystem::path& file,
                                                    const std::optional<StoreStamp>& stamp,
                                                    const std::vector<MonthListing>& listings) {
    // SQLite 3.43 began to carry a running error term through SUM.
    if (sqlite3_libversion_number() >= 3043000) return std::nullopt;
    const bool indexed = has_totals_index(connection);
    const std::vector<MonthIdRange> shares =
        indexed && stamp ? month_shares(listings) : std::vector<MonthIdRange>{MonthIdRange{}};
    std::vector<MonthSums> summed = store::read_shares(
        connection, file, stamp, shares, [&](Connection& over, const MonthIdRange& months) {
            return month_sums_over(over, listings, indexed, months);
        });
    MonthSums& scan = summed.front();
    for (std::size_t k = 1; k < summed.size(); ++k) {
        // A month's entries are all in one share: the others leave its sum uncounted.
        for (std::size_t i = 0; i < scan.sums.size(); ++i)
            if (summed[k].sums[i].counted) scan.sums[i] = summed[k].sums[i];
        scan.overflowed = scan.overflowed || summed[k].overflowed;
    }
    if (scan.overflowed) return std::nullopt;
    std::vector<double> totals;
    totals.reserve(scan.sums.size());
    for (const MonthSum& sum : scan.sums)
        totals.push_back(sum.total());
    return totals;
}

// The same listings from one statement, every month's entries summed by SQL.
std::vector<MonthListing> listings_in_sql(Connection& connection) {
    Statement query(connection, sql("SELECT m.id, m.year, m.month, m.income, m.savings_from_previous, "
                                    "m.is_closed, COALESCE(t.total_out, 0) AS total_out "
                                    "FROM months m LEFT JOIN (SELECT month_id, ",
                                    TOTAL_OUT_SUM,
                                    " AS total_out FROM month_entries GROUP BY month_id) t "
                                    "ON t.month_id = m.id ORDER BY m.year DESC, m.month DESC"));
    std::vector<MonthListing> listings;
    while (query.step()) {
        MonthRecord month{query.int64("id"),
                          query.int64("year"),
                          query.int64("month"),
                          query.optional_real("income"),
                          query.optional_real("savings_from_previous"),
                          query.optional_int64("is_closed"),
                          std::nullopt};
        const MonthSummary summary = summary_of(month, query.real("total_out"), 0);
        listings.push_back(
            {std::move(month), summary.income, summary.total_out, summary.remaining, summary.total_savings});
    }
    return listings;
}

// The overviews' read without what the list leaves out: the notes and the amount paid. The caller holds a
// read transaction on `connection` to `file`, so the months and their entries are read from one state of
// the file. `stamp` names that state where the sums may be shared out between threads; without it they
// are made in one pass.
std::vector<MonthListing> listings_from(Connection& connection, const std::filesystem::path& file,
                                        const std::optional<StoreStamp>& stamp) {
    Statement months(connection,
                     "SELECT id, year, month, income, savings_from_previous, is_closed FROM months "
                     "ORDER BY year DESC, month DESC");
    std::vector<MonthListing> listings;
    while (months.step()) {
        MonthListing listing;
        listing.month = {months.int64_at(0),
                         months.int64_at(1),
                         months.int64_at(2),
                         months.optional_real_at(3),
                         months.optional_real_at(4),
                         months.optional_int64_at(5),
                         std::nullopt};
        listings.push_back(std::move(listing));
    }
    const std::optional<std::vector<double>> totals = month_totals_out(connection, file, stamp, listings);
    if (!totals) return listings_in_sql(connection);
    for (std::size_t i = 0; i < listings.size(); ++i) {
        MonthListing& listing = listings[i];
        const MonthSummary summary = summary_of(listing.month, (*totals)[i], 0);
        listing.income = summary.income;
        listing.total_out = summary.total_out;
        listing.remaining = summary.remaining;
        listing.total_savings = summary.total_savings;
    }
    return listings;
}

std::optional<StoreStamp> stamp_of(Connection& connection, const std::filesystem::path& path) {
    // A read under way holds the file's shared lock, so no commit can change the header while it is read.
    Statement hold(connection, "SELECT count(*) AS objects FROM sqlite_master");
    hold.step();
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return std::nullopt;
    std::array<unsigned char, 100> header{};
    if (file->pMethods->xRead(file, header.data(), static_cast<int>(header.size()), 0) != SQLITE_OK)
        return std::nullopt;
    // Format versions 1 are the rollback journal's, which counts every commit in the header; a file
    // in write-ahead mode (2) commits to its log without touching it.
    if (header[18] != 1 || header[19] != 1) return std::nullopt;
    auto word_at = [&header](std::size_t offset) {
        return std::uint32_t{header[offset]} << 24 | std::uint32_t{header[offset + 1]} << 16 |
               std::uint32_t{header[offset + 2]} << 8 | std::uint32_t{header[offset + 3]};
    };
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return StoreStamp{path.string(), word_at(24), word_at(28),
                      static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

} // namespace

std::vector<MonthListing> get_month_listings() {
    Connection connection = _conn();
    connection.execute("BEGIN");
    std::vector<MonthListing> listings =
        listings_from(connection, db_path(), stamp_of(connection, db_path()));
    connection.execute("COMMIT");
    return listings;
}

std::optional<StoreStamp> get_store_stamp() {
    Connection connection = _conn();
    return stamp_of(connection, db_path());
}

std::optional<StoreStamp> get_store_stamp(Connection& connection, const std::filesystem::path& file) {
    return stamp_of(connection, file);
}

MarkedListings read_marked_listings(const std::filesystem::path& file, int year, int month, ReadPass pass) {
    Connection connection(file, OpenMode::read_only);
    // The read passes over each page once: a page cache of its default size (2 MiB) would only stay
    // resident in the worker thread's heap once the read is done.
    connection.execute("PRAGMA cache_size = -64");
    // One read transaction: the stamp is the one of the file the listings come from.
    connection.execute("BEGIN");
    const std::optional<StoreStamp> stamp = stamp_of(connection, file);
    const std::optional<StoreStamp> shares_check = pass == ReadPass::shared_out ? stamp : std::nullopt;
    MarkedListings read{{stamp, {year, month}}, listings_from(connection, file, shares_check)};
    connection.execute("COMMIT");
    return read;
}

std::vector<MonthEntry> get_month_entries(std::int64_t month_id) {
    Connection connection = _conn();
    return store::month_entries(connection, month_id);
}

std::vector<MonthEntry> store::month_entries(Connection& connection, std::int64_t month_id) {
    Statement query(connection,
                    sql(ENTRY_SELECT, "WHERE month_id = ? ORDER BY ", _CAT_ORDER, ", day_of_month, name"));
    query.bind_all(month_id);
    std::vector<MonthEntry> entries;
    while (query.step())
        entries.push_back(read_entry(query));
    return entries;
}

namespace {

MonthContents contents_of(Connection& connection, MonthRecord month) {
    MonthContents contents;
    contents.entries = store::month_entries(connection, month.id);
    contents.summary = store::month_summary(connection, month.id);
    contents.month = std::move(month);
    return contents;
}

} // namespace

MonthContents get_month_contents(std::int64_t year, std::int64_t month) {
    Connection connection = _conn();
    return contents_of(connection, store::or_create_month(connection, year, month));
}

MonthContents get_month_contents(const MonthRecord& month) {
    Connection connection = _conn();
    return contents_of(connection, month);
}

std::int64_t add_month_entry(std::int64_t month_id, const std::string& name, double amount,
                             const std::string& category, std::optional<std::int64_t> day_of_month) {
    return insert_one("INSERT INTO month_entries (month_id, name, amount, category, day_of_month) "
                      "VALUES (?, ?, ?, ?, ?)",
                      month_id, name, amount, category, day_of_month);
}

bool toggle_entry_paid(std::int64_t entry_id, std::int64_t is_paid, std::optional<double> amount_paid) {
    if (is_paid != 0) {
        return update_existing(
            "UPDATE month_entries SET is_paid = ?, date_paid = ?, amount_paid = ? WHERE id = ?", is_paid,
            today_iso(), amount_paid, entry_id);
    }
    return update_existing(
        "UPDATE month_entries SET is_paid = 0, date_paid = NULL, amount_paid = NULL WHERE id = ?", entry_id);
}

bool update_entry(std::int64_t entry_id, const std::string& name, double amount, const std::string& category,
                  std::optional<std::int64_t> day_of_month, std::optional<std::string> notes) {
    return update_existing(
        "UPDATE month_entries SET name = ?, amount = ?, category = ?, day_of_month = ?, notes = ? "
        "WHERE id = ?",
        name, amount, category, day_of_month, notes, entry_id);
}

void delete_month_entry(std::int64_t entry_id) {
    write_one("DELETE FROM month_entries WHERE id = ?", entry_id);
}

std::vector<RecurringPayment> get_all_recurring_payments() {
    Connection connection = _conn();
    Statement query(connection, sql(PAYMENT_SELECT, "ORDER BY category, name"));
    std::vector<RecurringPayment> payments;
    while (query.step())
        payments.push_back(read_payment(query));
    return payments;
}

std::int64_t add_recurring_payment(const std::string& name, double amount, const std::string& category,
                                   std::optional<std::int64_t> day_of_month,
                                   std::optional<std::string> start_month,
                                   std::optional<std::string> end_month, double balance,
                                   const std::string& notes) {
    return insert_one("INSERT INTO recurring_payments (name, amount, category, day_of_month, start_month, "
                      "end_month, outstanding_balance, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                      name, amount, category, day_of_month, stored_month_key(start_month),
                      stored_month_key(end_month), balance, notes);
}

bool update_recurring_payment(std::int64_t pid, const std::string& name, double amount,
                              const std::string& category, std::optional<std::int64_t> day_of_month,
                              std::optional<std::string> start_month, std::optional<std::string> end_month,
                              double balance, const std::string& notes, std::int64_t is_active) {
    return update_existing(
        "UPDATE recurring_payments SET name = ?, amount = ?, category = ?, day_of_month = ?, "
        "start_month = ?, end_month = ?, outstanding_balance = ?, notes = ?, is_active = ? WHERE id = ?",
        name, amount, category, day_of_month, stored_month_key(start_month), stored_month_key(end_month),
        balance, notes, is_active, pid);
}

bool set_recurring_active(std::int64_t pid, std::int64_t is_active) {
    return update_existing("UPDATE recurring_payments SET is_active = ? WHERE id = ?", is_active, pid);
}

void delete_recurring_payment(std::int64_t pid) {
    write_one("DELETE FROM recurring_payments WHERE id = ?", pid);
}

void update_recurring_balance(std::int64_t pid, double new_balance) {
    write_one("UPDATE recurring_payments SET outstanding_balance = ? WHERE id = ?", new_balance, pid);
}

std::optional<MonthEntry> get_entry(std::int64_t entry_id) {
    Connection connection = _conn();
    return store::entry_by_id(connection, entry_id);
}

std::optional<RecurringPayment> get_recurring_payment(std::int64_t pid) {
    Connection connection = _conn();
    return store::payment_by_id(connection, pid);
}

namespace store {

Connection open() {
    return _conn();
}

bool read_in_state(const std::filesystem::path& file, const StoreStamp& stamp,
                   const std::function<void(Connection&)>& read) noexcept {
    try {
        Connection connection(file, OpenMode::read_only);
        // One pass over the share's pages: a larger page cache would only stay in the thread's heap.
        connection.execute("PRAGMA cache_size = -64");
        connection.execute("BEGIN");
        if (stamp_of(connection, file) != stamp) return false;
        read(connection);
        connection.execute("COMMIT");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::optional<MonthEntry>> entries_by_id(Connection& connection,
                                                     const std::vector<std::int64_t>& ids) {
    std::vector<std::optional<MonthEntry>> entries;
    entries.reserve(ids.size());
    Statement query(connection, sql(ENTRY_SELECT, "WHERE id = ?"));
    for (std::int64_t id : ids) {
        query.reset();
        query.bind_all(id);
        entries.push_back(query.step() ? std::optional(read_entry(query)) : std::nullopt);
    }
    return entries;
}

std::optional<MonthEntry> entry_by_id(Connection& connection, std::int64_t id) {
    return entries_by_id(connection, {id}).front();
}

std::optional<RecurringPayment> payment_by_id(Connection& connection, std::int64_t id) {
    Statement query(connection, sql(PAYMENT_SELECT, "WHERE id = ?"));
    query.bind_all(id);
    if (!query.step()) return std::nullopt;
    return read_payment(query);
}

std::optional<MonthRecord> month_by_id(Connection& connection, std::int64_t id) {
    Statement query(connection, sql(MONTH_SELECT, "WHERE id = ?"));
    query.bind_all(id);
    if (!query.step()) return std::nullopt;
    return read_month(query);
}

std::string key_of_month(std::int64_t year, std::int64_t month) {
    return month_key(year, month);
}

std::string_view entry_select() {
    return ENTRY_SELECT;
}

MonthEntry entry_from(const Statement& row) {
    return read_entry(row);
}

std::string_view payment_select() {
    return PAYMENT_SELECT;
}

RecurringPayment payment_from(const Statement& row) {
    return read_payment(row);
}

} // namespace store

} // namespace paylune
