/*
 * Supports benchmark programs: it makes the database files they measure, offers a baseline store
 * written straight on SQLite, and prints a summary that sets other timings against that baseline.
 * run_benchmark_program drives the whole: it reads the flags into the one Setup that setup()
 * returns, has prepare_databases build the files, and only then lets the caller register its
 * benchmarks and runs them. FloorStore keeps one connection and its prepared statements for its
 * whole life; its queries borrow a statement through Use, which resets it at scope end.
 * SummaryReporter collects figures as runs are reported and prints its tables in Finalize.
 */
#include "bench_support.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "sqlite_handle.h"

namespace paylune::bench {
namespace {

// Reads the message from the connection, so call it before another SQLite call on db replaces the
// error. A null db gives the fixed text instead.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// Runs a statement that has no parameters and whose rows, if it has some, are not wanted; begin,
// commit and rollback go through here. The reset comes before the check so the statement can be
// stepped again even after a failure, and SQLite still holds the failed step's message for fail.
void step_done(sqlite3* db, sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) fail(db, "step");
}

/// Resets and clears a prepared statement when the scope that used it ends.
class Use {
public:
    // Borrows the statement: FloorStore owns and finalizes it. Two live Use objects on one
    // statement would disturb each other, so let one end before making the next.
    explicit Use(sqlite3_stmt* stmt) : _stmt(stmt) {}
    // An unreset SELECT would keep its read open, and bindings left behind would carry over into
    // the next use of the same statement.
    ~Use() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    // A copy would reset the shared statement when it died, while the first object was still
    // reading rows.
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    // The binders return the object so that calls can be chained up to done(). Parameter indexes
    // start at 1, whereas the column readers below count from 0.
    Use& i(int index, std::int64_t value) {
        sqlite3_bind_int64(_stmt, index, value);
        return *this;
    }
    Use& d(int index, double value) {
        sqlite3_bind_double(_stmt, index, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so value may be a temporary such as the
    // result of today(). The length is passed explicitly, so the text does not have to end at its
    // first zero byte.
    Use& t(int index, const std::string& value) {
        sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& n(int index) {
        sqlite3_bind_null(_stmt, index);
        return *this;
    }
    // An empty optional is bound as SQL NULL, which keeps "not given" apart from 0 or an empty
    // text.
    template <typename T> Use& oi(int index, const std::optional<T>& value) {
        return value ? i(index, *value) : n(index);
    }
    Use& od(int index, const std::optional<double>& value) { return value ? d(index, *value) : n(index); }
    Use& ot(int index, const std::optional<std::string>& value) {
        return value ? t(index, *value) : n(index);
    }

    // Steps once: true means a row is ready for the column readers, false means the statement has
    // finished. Other results, a busy database included, throw; fail never returns, so no value is
    // missing at the end.
    bool row() {
        int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(sqlite3_db_handle(_stmt), "step");
    }
    // Drives a writing statement to its end. An INSERT, UPDATE or DELETE without RETURNING yields
    // no rows, so this is normally a single step.
    void done() {
        while (row()) {
        }
    }

    std::int64_t int64(int column) const { return sqlite3_column_int64(_stmt, column); }
    double real(int column) const { return sqlite3_column_double(_stmt, column); }
    // The text is fetched before its byte count, because sqlite3_column_bytes then measures the
    // UTF-8 form just produced. The result is a copy, needed since SQLite's pointer dies at the
    // next step or reset. NULL becomes an empty string; use otext where the difference matters.
    std::string text(int column) const {
        const unsigned char* value = sqlite3_column_text(_stmt, column);
        return value ? std::string(reinterpret_cast<const char*>(value),
                                   static_cast<std::size_t>(sqlite3_column_bytes(_stmt, column)))
                     : std::string();
    }
    bool null(int column) const { return sqlite3_column_type(_stmt, column) == SQLITE_NULL; }
    // NULL has to be tested first: sqlite3_column_int64 returns 0 for it, which would look like a
    // stored zero. oreal and otext follow the same pattern.
    std::optional<std::int64_t> oint64(int column) const {
        return null(column) ? std::nullopt : std::optional(int64(column));
    }
    std::optional<double> oreal(int column) const {
        return null(column) ? std::nullopt : std::optional(real(column));
    }
    std::optional<std::string> otext(int column) const {
        return null(column) ? std::nullopt : std::optional(text(column));
    }

private:
    sqlite3_stmt* _stmt;
};

// Reads by position, so the query must start with the columns of MONTH_COLUMNS in that order. The
// overview query does so too and puts its two sums after them, at 7 and 8.
MonthRecord read_month(const Use& row) {
    return {row.int64(0), row.int64(1),  row.int64(2), row.oreal(3),
            row.oreal(4), row.oint64(5), row.otext(6)};
}

// Missing income or savings count as 0. With income 2000, savings_in 100, total_out 1500 and
// total_paid 900, total_unpaid is 600, remaining is 500 and total_savings is 600. remaining may be
// negative and is not clamped here, unlike the carry in get_or_create_month.
MonthSummary summary_of(const MonthRecord& month, double total_out, double total_paid) {
    MonthSummary summary;
    summary.income = month.income.value_or(0);
    summary.savings_in = month.savings_from_previous.value_or(0);
    summary.total_out = total_out;
    summary.total_paid = total_paid;
    summary.total_unpaid = total_out - total_paid;
    summary.remaining = summary.income - total_out;
    summary.total_savings = summary.savings_in + summary.remaining;
    return summary;
}

// Year 2024 and month 3 give "2024-03". The zero padding makes text order equal date order, which
// the start_month and end_month comparisons of the seeding query depend on.
std::string two_digits_key(std::int64_t year, std::int64_t month) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month));
    return buffer;
}

// The date in the machine's local time zone, as in "2024-03-09"; localtime_r fills a local struct
// instead of the shared one localtime uses.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

// The order is part of the contract with read_month, which picks columns by number. Change both
// together.
#define MONTH_COLUMNS "id, year, month, income, savings_from_previous, is_closed, notes"
// get_month_entries reads these by position, 0 to 10; a column added in the middle would shift all
// those after it.
#define ENTRY_COLUMNS                                                                                        \
    "id, month_id, recurring_payment_id, name, amount, amount_paid, category, day_of_month, is_paid, "       \
    "date_paid, notes"
// The store's two sums over a month's entries: a paid entry counts at what was paid.
#define TOTAL_OUT_SUM                                                                                        \
    "COALESCE(SUM(CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount) ELSE amount END), 0)"
// Without an ELSE an unpaid entry yields NULL, which SUM skips. Take a paid entry of 50 with 45
// paid and an unpaid one of 30: this sum is 45 and the one above is 75. A paid entry with no
// amount_paid counts at its amount. SUM over no rows is NULL, hence the outer COALESCE to 0.
#define TOTAL_PAID_SUM "COALESCE(SUM(CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount) END), 0)"
// get_all_recurring_payments reads these by position, 0 to 9.
#define PAYMENT_COLUMNS                                                                                      \
    "id, name, amount, category, day_of_month, start_month, end_month, outstanding_balance, notes, "         \
    "is_active"

} // namespace

// ---- set-up ---------------------------------------------------------------------------------------

Setup& setup() {
    // Built on the first call and shared from then on, so flags parsed in run_benchmark_program
    // are seen by every later caller.
    static Setup instance;
    return instance;
}

// Gives a benchmark a fresh copy to change while base stays as it was. Side files left from an
// earlier database at this path go first, since SQLite could otherwise try to replay an old
// journal or log into the new copy. A missing side file is no error, but a failed copy throws
// before set_db_path is reached.
void use_copy_of(const std::filesystem::path& base, const std::filesystem::path& to) {
    std::error_code ignored;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(to.string() + suffix, ignored);
    std::filesystem::copy_file(base, to, std::filesystem::copy_options::overwrite_existing);
    set_db_path(to);
}

// Turns a benchmark name into a file name: "add/store:1" becomes "add_store_1.db" in the work
// folder. Names that differ only in the replaced characters share one file.
std::filesystem::path work_file(const std::string& name) {
    std::string file = name;
    std::replace_if(
        file.begin(), file.end(), [](char c) { return c == '/' || c == ':' || c == ' '; }, '_');
    return setup().workdir / (file + ".db");
}

namespace {

/// Names of the indexes whose first column is month_entries.month_id.
std::vector<std::string> month_index_names(RawDb& db) {
    // seqno 0 is an index's first column. An index that has month_id only in a later place is left
    // out, because it cannot serve a plain lookup by month_id.
    sqlite3_stmt* stmt = nullptr;
    const char* sql = "SELECT m.name FROM sqlite_master AS m, pragma_index_info(m.name) AS i "
                      "WHERE m.type = 'index' AND m.tbl_name = 'month_entries' AND i.seqno = 0 "
                      "AND i.name = 'month_id'";
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) fail(db.handle(), sql);
    std::vector<std::string> names;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

// Quotes a name as an SQL identifier, doubling quotes inside it: a"b becomes "a""b". Identifiers
// cannot be bound as parameters, so the DROP statement has to be put together as text.
std::string quoted_name(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

bool has_month_index(const std::filesystem::path& file) {
    RawDb db(file);
    return !month_index_names(db).empty();
}

// Overwrites to and leaves from unchanged. The names come back as a finished list with their query
// already finalized; SQLite refuses to drop an index while a SELECT on the connection is still
// running.
std::filesystem::path copy_without_month_index(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    RawDb db(to);
    for (const std::string& name : month_index_names(db))
        db.exec("DROP INDEX " + quoted_name(name));
    // Without the freed pages the file is laid out as one that never had the index.
    db.exec("VACUUM");
    // Looks again in the result, so that a measurement "without the index" cannot quietly run with
    // one.
    if (!month_index_names(db).empty()) throw std::runtime_error("the index is still there: " + to.string());
    return to;
}

// Entries go before the month, because the subquery finds the month's id through the row that the
// second DELETE removes. If the month does not exist the subquery is NULL, nothing matches, and
// the call succeeds without a change. The text is built from integers only, so it needs no
// quoting.
void remove_month(sqlite3* db, YearMonth ym) {
    std::string where = "(SELECT id FROM months WHERE year = " + std::to_string(ym.year) +
                        " AND month = " + std::to_string(ym.month) + ")";
    std::string sql = "BEGIN IMMEDIATE; DELETE FROM month_entries WHERE month_id = " + where +
                      "; DELETE FROM months WHERE id = " + where + "; COMMIT;";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, "remove month");
}

// ---- the floor ----------------------------------------------------------------------------------------

FloorStore::FloorStore(const std::filesystem::path& file) {
    // sqlite3_open_v2 usually hands back a handle even when it fails. It must still be closed, and
    // the message is copied out first because it belongs to the handle.
    if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::string message = _db ? sqlite3_errmsg(_db) : "cannot open";
        sqlite3_close(_db);
        throw std::runtime_error(message + ": " + file.string());
    }
    // Waits up to 3000 ms for another connection's lock before a step fails as busy.
    sqlite3_busy_timeout(_db, 3000);
    // SQLite keeps this setting per connection, not in the file, so it is set on each open.
    if (sqlite3_exec(_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(_db, "pragma");
    // IMMEDIATE takes the write lock at the start, so what is read inside the transaction cannot
    // be changed by another writer before the commit.
    _begin = prepare("BEGIN IMMEDIATE");
    _commit = prepare("COMMIT");
    _rollback = prepare("ROLLBACK");
    _find_month = prepare("SELECT " MONTH_COLUMNS " FROM months WHERE year = ? AND month = ?");
    _month_by_id = prepare("SELECT " MONTH_COLUMNS " FROM months WHERE id = ?");
    _all_months = prepare("SELECT " MONTH_COLUMNS " FROM months ORDER BY year DESC, month DESC");
    // Adds up the planned amount and ignores what was really paid, so the carry into a new month
    // can differ from the month's summary, which uses amount_paid.
    _scheduled_total = prepare("SELECT COALESCE(SUM(amount), 0) FROM month_entries WHERE month_id = ?");
    _insert_month =
        prepare("INSERT INTO months (year, month, income, savings_from_previous) VALUES (?, ?, 0, ?)");
    // Copies the plan but not the payment state: the copies start unpaid, with no date and no
    // amount paid. ORDER BY id keeps the new ids in the order of the old ones.
    _copy_entries = prepare("INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, "
                            "category, day_of_month, notes, "
                            "amount_paid, is_paid, date_paid) SELECT ?, recurring_payment_id, name, amount, "
                            "category, day_of_month, "
                            "notes, NULL, 0, NULL FROM month_entries WHERE month_id = ? ORDER BY id");
    // The payment's own id lands in recurring_payment_id. Both parameters take the same month key
    // and both ends are inclusive: for "2024-03", a payment with start_month "2024-03" or
    // end_month "2024-03" is taken. A NULL bound leaves that side open.
    _seed_entries =
        prepare("INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, category, "
                "day_of_month, notes, "
                "amount_paid, is_paid, date_paid) SELECT ?, id, name, amount, category, day_of_month, NULL, "
                "NULL, 0, NULL "
                "FROM recurring_payments WHERE is_active = 1 AND (start_month IS NULL OR start_month <= ?) "
                "AND (end_month IS NULL OR end_month >= ?) ORDER BY id");
    _set_income = prepare("UPDATE months SET income = ? WHERE id = ?");
    _totals = prepare("SELECT " TOTAL_OUT_SUM ", " TOTAL_PAID_SUM " FROM month_entries WHERE month_id = ?");
    // One pass sums the entries per month, in place of one query for each month. The LEFT JOIN
    // keeps months without entries, whose missing sums become 0.
    _overviews =
        prepare("SELECT m.id, m.year, m.month, m.income, m.savings_from_previous, m.is_closed, m.notes, "
                "COALESCE(t.total_out, 0), COALESCE(t.total_paid, 0) FROM months m LEFT JOIN "
                "(SELECT month_id, " TOTAL_OUT_SUM " AS total_out, " TOTAL_PAID_SUM " AS total_paid "
                "FROM month_entries GROUP BY month_id) t ON t.month_id = m.id "
                "ORDER BY m.year DESC, m.month DESC");
    // _CAT_ORDER is spliced in as SQL text. The temporary string lives until the whole expression
    // ends, so its c_str() stays valid during prepare.
    _entries =
        prepare((std::string("SELECT " ENTRY_COLUMNS " FROM month_entries WHERE month_id = ? ORDER BY ") +
                 _CAT_ORDER + ", day_of_month, name")
                    .c_str());
    _add_entry = prepare("INSERT INTO month_entries (month_id, name, amount, category, day_of_month) "
                         "VALUES (?, ?, ?, ?, ?)");
    _mark_paid = prepare("UPDATE month_entries SET is_paid = ?, date_paid = ?, amount_paid = ? WHERE id = ?");
    _unmark_paid =
        prepare("UPDATE month_entries SET is_paid = 0, date_paid = NULL, amount_paid = NULL WHERE id = ?");
    _update_entry = prepare("UPDATE month_entries SET name = ?, amount = ?, category = ?, day_of_month = ?, "
                            "notes = ? WHERE id = ?");
    _delete_entry = prepare("DELETE FROM month_entries WHERE id = ?");
    _payments = prepare("SELECT " PAYMENT_COLUMNS " FROM recurring_payments ORDER BY category, name");
}

// Statements first: sqlite3_close refuses to close a connection that still has unfinalized ones.
FloorStore::~FloorStore() {
    for (sqlite3_stmt* stmt : _all)
        sqlite3_finalize(stmt);
    sqlite3_close(_db);
}

// Registers the statement in _all, from which the destructor finalizes it, so the named members
// are plain pointers that own nothing. PERSISTENT tells SQLite that the statement will be kept and
// used many times.
sqlite3_stmt* FloorStore::prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail(_db, sql);
    _all.push_back(stmt);
    return stmt;
}

void FloorStore::begin() {
    step_done(_db, _begin);
}
void FloorStore::commit() {
    step_done(_db, _commit);
}
void FloorStore::rollback() {
    step_done(_db, _rollback);
}

// The record is built, texts copied, before query goes out of scope and resets the statement. That
// lets get_or_create_month call this several times on the same statement.
std::optional<MonthRecord> FloorStore::find_month(std::int64_t year, std::int64_t month) {
    Use query(_find_month);
    query.i(1, year).i(2, month);
    if (!query.row()) return std::nullopt;
    return read_month(query);
}

// For ids that are expected to exist: an unknown one throws, where find_month returns an empty
// optional.
MonthRecord FloorStore::month_by_id(std::int64_t month_id) {
    Use query(_month_by_id);
    query.i(1, month_id);
    if (!query.row()) throw std::runtime_error("no month with id " + std::to_string(month_id));
    return read_month(query);
}

MonthRecord FloorStore::get_or_create_month(std::int64_t year, std::int64_t month) {
    // An existing month is returned without taking the write lock.
    if (auto existing = find_month(year, month)) return *existing;
    begin();
    try {
        // Looks a second time now that the lock is held: another connection may have added the
        // month since the first look, and inserting then would make a second one or fail.
        if (auto existing = find_month(year, month)) {
            commit();
            return *existing;
        }
        // January steps back to December of the year before: 2024 and 1 give 2023 and 12.
        std::int64_t previous_year = month > 1 ? year : year - 1;
        std::int64_t previous_month = month > 1 ? month - 1 : 12;
        std::optional<MonthRecord> previous = find_month(previous_year, previous_month);
        double carry = 0;
        if (previous) {
            // The sum has no GROUP BY, so it yields one row even for a month without entries, and
            // the result of row() need not be tested. The inner scope resets the statement before
            // the insert.
            Use total(_scheduled_total);
            total.i(1, previous->id);
            total.row();
            carry =
                previous->savings_from_previous.value_or(0) + previous->income.value_or(0) - total.real(0);
            // Only a surplus moves on. Savings 100 plus income 2000 less 1900 planned carries 200;
            // with 2300 planned the result is -200 and 0 is carried.
            if (carry < 0) carry = 0;
        }
        {
            Use insert(_insert_month);
            insert.i(1, year).i(2, month).d(3, carry).done();
        }
        // Must be read before the entries are inserted, as each insert on this connection moves
        // the last rowid on.
        std::int64_t month_id = sqlite3_last_insert_rowid(_db);
        // The test is whether the previous month exists, not whether it has entries: after an
        // empty month the new one stays empty too. Recurring payments are used only when there is
        // no month directly before.
        if (previous) {
            Use copy(_copy_entries);
            copy.i(1, month_id).i(2, previous->id).done();
        } else {
            std::string key = two_digits_key(year, month);
            Use seed(_seed_entries);
            seed.i(1, month_id).t(2, key).t(3, key).done();
        }
        // Reads the row back so the caller gets what the table holds, with column defaults filled
        // in.
        MonthRecord created = month_by_id(month_id);
        commit();
        return created;
    } catch (...) {
        // By now the Use objects of the try block are gone and their statements reset. The
        // rollback also removes the month row if copying its entries failed, so no half-made month
        // remains.
        rollback();
        throw;
    }
}

std::vector<MonthRecord> FloorStore::get_all_months() {
    Use query(_all_months);
    std::vector<MonthRecord> months;
    while (query.row())
        months.push_back(read_month(query));
    return months;
}

// An id without a row updates nothing and raises no error. As in the other writers, the inner
// scope resets the statement before the commit.
void FloorStore::update_month_income(std::int64_t month_id, double income) {
    begin();
    {
        Use update(_set_income);
        update.d(1, income).i(2, month_id).done();
    }
    commit();
}

// month_by_id runs first, so an unknown id throws instead of giving a summary of zeros.
MonthSummary FloorStore::get_month_summary(std::int64_t month_id) {
    MonthRecord month = month_by_id(month_id);
    Use totals(_totals);
    totals.i(1, month_id);
    totals.row();
    return summary_of(month, totals.real(0), totals.real(1));
}

std::vector<MonthOverview> FloorStore::get_month_overviews() {
    Use query(_overviews);
    std::vector<MonthOverview> overviews;
    while (query.row()) {
        MonthRecord month = read_month(query);
        // The sums sit right after the seven month columns; summary_of is shared with
        // get_month_summary, so both report by the same rules.
        overviews.push_back({month, summary_of(month, query.real(7), query.real(8))});
    }
    return overviews;
}

std::vector<MonthEntry> FloorStore::get_month_entries(std::int64_t month_id) {
    Use query(_entries);
    query.i(1, month_id);
    std::vector<MonthEntry> entries;
    while (query.row())
        entries.push_back({query.int64(0), query.int64(1), query.oint64(2), query.text(3), query.real(4),
                           query.oreal(5), query.otext(6), query.oint64(7), query.oint64(8), query.otext(9),
                           query.otext(10)});
    return entries;
}

std::int64_t FloorStore::add_month_entry(std::int64_t month_id, const std::string& name, double amount,
                                         const std::string& category,
                                         std::optional<std::int64_t> day_of_month) {
    begin();
    {
        Use insert(_add_entry);
        insert.i(1, month_id).t(2, name).d(3, amount).t(4, category).oi(5, day_of_month).done();
    }
    // Taken before the commit and before other inserts on this connection. recurring_payment_id is
    // not in the insert, so the entry has no link to a recurring payment.
    std::int64_t id = sqlite3_last_insert_rowid(_db);
    commit();
    return id;
}

// Marking paid stamps today's date; an empty amount_paid is stored as NULL, and the sums then
// count the full amount. Unmarking clears both fields. is_paid is stored as passed and the sums
// test for 1, so pass 1 for paid.
void FloorStore::toggle_entry_paid(std::int64_t entry_id, std::int64_t is_paid,
                                   std::optional<double> amount_paid) {
    begin();
    if (is_paid != 0) {
        Use update(_mark_paid);
        update.i(1, is_paid).t(2, today()).od(3, amount_paid).i(4, entry_id).done();
    } else {
        Use update(_unmark_paid);
        update.i(1, entry_id).done();
    }
    commit();
}

// Replaces all five fields at once: an empty day_of_month or notes overwrites the stored value
// with NULL. Payment state is not touched.
void FloorStore::update_entry(std::int64_t entry_id, const std::string& name, double amount,
                              const std::string& category, std::optional<std::int64_t> day_of_month,
                              std::optional<std::string> notes) {
    begin();
    {
        Use update(_update_entry);
        update.t(1, name).d(2, amount).t(3, category).oi(4, day_of_month).ot(5, notes).i(6, entry_id).done();
    }
    commit();
}

void FloorStore::delete_month_entry(std::int64_t entry_id) {
    begin();
    {
        Use remove(_delete_entry);
        remove.i(1, entry_id).done();
    }
    commit();
}

std::vector<RecurringPayment> FloorStore::get_all_recurring_payments() {
    Use query(_payments);
    std::vector<RecurringPayment> payments;
    while (query.row())
        payments.push_back({query.int64(0), query.text(1), query.real(2), query.otext(3), query.oint64(4),
                            query.otext(5), query.otext(6), query.oreal(7), query.otext(8), query.oint64(9)});
    return payments;
}

// ---- the summary ------------------------------------------------------------------------------------

SummaryReporter::SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

// Prints through the base class as usual, then keeps one figure per action and kind. A later run
// of the same pair overwrites the earlier one, so a median reported after its repetitions is what
// stays.
void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
        const std::string& name = run.run_name.function_name;
        // The part after the last slash is the kind and the arguments move to the action: function
        // name "months/floor" with args "120" gives action "months/120" and kind "floor". Without
        // a slash the kind is "store".
        auto slash = name.rfind('/');
        std::string action = slash == std::string::npos ? name : name.substr(0, slash);
        std::string kind = slash == std::string::npos ? "store" : name.substr(slash + 1);
        if (!run.run_name.args.empty()) action += "/" + run.run_name.args;
        // Tested before the next line creates the map entry; _order then lists each action once,
        // in the order first seen.
        if (!_figures.contains(action)) _order.push_back(action);
        Figure& figure = _figures[action][kind];
        // The multiplier is the number of time units in a second, so the division gives seconds:
        // 2500 us / 1e6 * 1e3 = 2.5 ms.
        figure.ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        for (const auto& [counter, value] : run.counters)
            figure.counters[counter] = value.value;
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    char line[512];
    out << "\nSummary: wall-clock time per action; floor = the same queries on one open connection with "
           "prepared statements;\nframe = within one 60 Hz frame ("
        << FRAME_MS << " ms)\n";
    std::snprintf(line, sizeof line, "%-44s %12s %12s %12s  %-6s %s\n", "action", "per-op (ms)", "floor (ms)",
                  "per-op/floor", "frame", "notes");
    out << line;
    for (const std::string& action : _order) {
        const auto& kinds = _figures[action];
        // The measured side is the first of "store", "write" and "screen" that was recorded. An
        // action with none of them, such as one with only a floor, gets no line.
        auto store = kinds.find("store");
        if (store == kinds.end()) store = kinds.find("write");
        if (store == kinds.end()) store = kinds.find("screen");
        if (store == kinds.end()) continue;
        auto floor = kinds.find("floor");
        std::string notes;
        for (const auto& [counter, value] : store->second.counters) {
            char text[64];
            std::snprintf(text, sizeof text, "%s=%g ", counter.c_str(), value);
            notes += text;
        }
        char floor_text[32] = "-";
        char ratio_text[32] = "-";
        if (floor != kinds.end()) {
            std::snprintf(floor_text, sizeof floor_text, "%.3f", floor->second.ms);
            // A store time of 6.0 ms over a floor of 1.5 ms prints "4.0x". Without a floor both
            // columns keep their dash.
            std::snprintf(ratio_text, sizeof ratio_text, "%.1fx", store->second.ms / floor->second.ms);
        }
        std::snprintf(line, sizeof line, "%-44s %12.3f %12s %12s  %-6s %s\n", action.c_str(),
                      store->second.ms, floor_text, ratio_text, store->second.ms < FRAME_MS ? "ok" : "MISSED",
                      notes.c_str());
        out << line;
    }
    print_growth(out);
    out.flush();
}

/// Families measured at several sizes ("<family>/<months>"): the cost per month shows whether they grow
/// linearly.
void SummaryReporter::print_growth(std::ostream& out) {
    std::map<std::string, std::map<std::string, std::map<int, double>>> families; // family -> kind -> N -> ms
    for (const std::string& action : _order) {
        auto slash = action.rfind('/');
        if (slash == std::string::npos) continue;
        const char* size_text = action.c_str() + slash + 1;
        char* end = nullptr;
        long size = std::strtol(size_text, &end, 10);
        // Only a tail that is wholly a positive number counts as a size: "months/120" passes,
        // "months/store" does not.
        if (end == size_text || *end != '\0' || size <= 0) continue;
        for (const auto& [kind, figure] : _figures[action])
            families[action.substr(0, slash)][kind][static_cast<int>(size)] = figure.ms;
    }
    char line[256];
    for (const auto& [family, kinds] : families) {
        for (const auto& [kind, sizes] : kinds) {
            // Growth needs at least two sizes. The map is ordered by size, so its first element is
            // the smallest and serves as the base.
            if (sizes.size() < 2) continue;
            auto smallest = *sizes.begin();
            out << "\n"
                << family << " (" << kind
                << ") against months on record; linear when the cost per month "
                   "stays flat:\n";
            for (const auto& [months, ms] : sizes) {
                // Time growth divided by size growth. From 2 ms at 12 months to 30 ms at 120
                // months it is (30 / 2) / (120 / 12) = 1.50x, at 250 us per month. The base line
                // itself shows 1.00x.
                double relative = (ms / smallest.second) / (static_cast<double>(months) / smallest.first);
                std::snprintf(
                    line, sizeof line,
                    "  %5d months: %10.3f ms, %8.2f us per month, %5.2fx the per-month cost at %d\n", months,
                    ms, ms * 1000.0 / months, relative, smallest.first);
                out << line;
            }
        }
    }
}

// ---- the program ----------------------------------------------------------------------------------------

namespace {

// Matches only at the start of arg and needs the "=". value is left alone on a mismatch; "--name="
// matches with an empty value.
bool flag_value(const std::string& arg, const std::string& flag, std::string& value) {
    std::string prefix = "--" + flag + "=";
    if (arg.rfind(prefix, 0) != 0) return false;
    value = arg.substr(prefix.size());
    return true;
}

// The whole text must be a number: "12x", an empty text and "-1" all throw.
int to_count(const std::string& text, const char* flag) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 0)
        throw std::runtime_error(std::string("bad --") + flag);
    return static_cast<int>(value);
}

GeneratedCounts counts_of(const std::filesystem::path& file) {
    RawDb db(file);
    GeneratedCounts counts;
    counts.months = static_cast<int>(db.scalar("SELECT COUNT(*) FROM months"));
    counts.entries = db.scalar("SELECT COUNT(*) FROM month_entries");
    counts.payments = static_cast<int>(db.scalar("SELECT COUNT(*) FROM recurring_payments"));
    // Turning year and month into one number lets MIN and MAX compare across years. 2024-03 is
    // 2024 * 12 + 2 = 24290; dividing by 12 gives 2024 back, and the remainder 2 plus 1 gives
    // month 3.
    std::int64_t first = db.scalar("SELECT MIN(year * 12 + month - 1) FROM months");
    std::int64_t last = db.scalar("SELECT MAX(year * 12 + month - 1) FROM months");
    counts.first_month = {static_cast<int>(first / 12), static_cast<int>(first % 12 + 1)};
    counts.last_month = {static_cast<int>(last / 12), static_cast<int>(last % 12 + 1)};
    return counts;
}

void prepare_databases(Setup& s, Needs needs) {
    std::filesystem::path base = s.workdir / "base";
    std::filesystem::create_directories(base);
    // A database named by flag is used as it is; otherwise one is generated from the options. Its
    // counts are read from the file in both cases, and the smaller databases below are shaped
    // after them.
    if (s.full_db.empty()) {
        s.full_db = base / "full.db";
        generate_database(s.full_db, s.full_options);
    }
    s.full = counts_of(s.full_db);
    s.full_has_month_index = has_month_index(s.full_db);
    if (s.full.months == 0)
        throw std::runtime_error("the full database holds no month: " + s.full_db.string());
    // The month count was checked just above, so this cannot divide by zero. Integer division
    // rounds down: 250 entries over 12 months give 20.
    long per_month = s.full.entries / s.full.months;

    // A template for the history files: the loop below changes only months, so they differ in
    // length but share entries per month, payments and last month.
    GenerateOptions options{0, static_cast<int>(per_month), s.full.payments, s.full.last_month};
    s.empty_db = base / "empty.db";
    generate_database(s.empty_db, {0, 0, 0, s.full.last_month});
    // Report benchmarks stop here; the paths assigned below stay unset for them.
    if (needs == Needs::reports) return;
    s.no_index_db = copy_without_month_index(s.full_db, base / "full_no_index.db");
    s.one_month_db = base / "one_month.db";
    generate_database(s.one_month_db, {1, options.entries, 0, s.full.last_month});
    s.payments_db = base / "payments.db";
    generate_database(s.payments_db, {0, 0, s.full.payments, s.full.last_month});
    for (int months : s.history_sizes) {
        s.history_dbs[months] = base / ("history_" + std::to_string(months) + ".db");
        options.months = months;
        generate_database(s.history_dbs[months], options);
        s.history_no_index_dbs[months] = copy_without_month_index(
            s.history_dbs[months], base / ("history_" + std::to_string(months) + "_no_index.db"));
    }
}

} // namespace

int run_benchmark_program(int argc, char** argv, Needs needs, const std::function<void()>& register_all) {
    // As the program starts, before the files are made.
    leave_out_sqlite_memory_statistics();
    Setup& s = setup();
    // Arguments meant for the benchmark library, which expects the program name in front.
    std::vector<char*> rest{argv[0]};
    bool keep = false;
    try {
        for (int index = 1; index < argc; ++index) {
            std::string arg = argv[index];
            std::string value;
            if (flag_value(arg, "paylune_db", value))
                s.full_db = value;
            else if (flag_value(arg, "paylune_workdir", value))
                s.workdir = value;
            else if (flag_value(arg, "paylune_months", value))
                s.full_options.months = to_count(value, "paylune_months");
            else if (flag_value(arg, "paylune_entries", value))
                s.full_options.entries = to_count(value, "paylune_entries");
            else if (flag_value(arg, "paylune_payments", value))
                s.full_options.payments = to_count(value, "paylune_payments");
            else if (flag_value(arg, "paylune_last", value)) {
                if (!parse_month_key(value, s.full_options.last_month))
                    throw std::runtime_error("bad --paylune_last");
            } else if (flag_value(arg, "paylune_history_sizes", value)) {
                s.history_sizes.clear();
                // The bound includes value.size() so that an empty last piece is still seen: "12,"
                // reaches to_count with an empty text and throws. With "12,60", at goes 0, 3, 6
                // and the loop ends. A size of 0 is raised to 1.
                for (std::size_t at = 0; at <= value.size();) {
                    std::size_t comma = value.find(',', at);
                    if (comma == std::string::npos) comma = value.size();
                    s.history_sizes.push_back(
                        std::max(1, to_count(value.substr(at, comma - at), "paylune_history_sizes")));
                    at = comma + 1;
                }
            } else if (arg == "--paylune_keep")
                keep = true;
            else if (arg == "--paylune_skip_check")
                s.check = false;
            else if (arg.rfind("--paylune_", 0) == 0)
                throw std::runtime_error("unknown flag " + arg);
            else
                rest.push_back(argv[index]);
        }
        if (s.workdir.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "paylune-bench.XXXXXX").string();
            // mkdtemp replaces the X's in place, so pattern then holds the real path. own_workdir
            // records that the folder was made here and may be deleted at the end.
            if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a work folder");
            s.workdir = pattern;
            s.own_workdir = true;
        }
        std::filesystem::create_directories(s.workdir);
        // Resolved once, so the stored path no longer depends on the current directory.
        if (!s.full_db.empty()) s.full_db = std::filesystem::absolute(s.full_db);
        prepare_databases(s, needs);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", argv[0], failure.what());
        return 2;
    }
    std::fprintf(stdout,
                 "full database: %s: %d months (%s to %s), %ld entries, %d recurring payments, %s index on "
                 "month_entries(month_id)\n",
                 s.full_db.c_str(), s.full.months, month_key(s.full.first_month).c_str(),
                 month_key(s.full.last_month).c_str(), s.full.entries, s.full.payments,
                 s.full_has_month_index ? "with an" : "WITHOUT an");
    std::fflush(stdout);

    int rest_count = static_cast<int>(rest.size());
    // Initialize removes the flags it knows from rest and lowers rest_count; what is left over is
    // reported as unrecognized and ends the program with 2, the code also used for failed set-up.
    benchmark::Initialize(&rest_count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 2;
    SummaryReporter reporter;
    int status = 0;
    try {
        // Called only now, when Setup is filled in and the databases exist, so registration may
        // depend on both, for instance on history_sizes.
        register_all();
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", argv[0], failure.what());
        status = 1;
    }
    benchmark::Shutdown();
    // A folder given by flag is never deleted. Errors while deleting are dropped and do not change
    // the exit status.
    if (s.own_workdir && !keep) {
        std::error_code ignored;
        std::filesystem::remove_all(s.workdir, ignored);
    }
    return status;
}

} // namespace paylune::bench
