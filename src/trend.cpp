#include "trend.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <optional>
#include <string_view>

#include <sqlite3.h>

#include "calendar.h"
#include "kept_reads.h"
#include "money.h"
#include "sqlite_handle.h"
#include "store_rows.h"

namespace paylune {
namespace {

int category_rank(const std::string& key) {
    static const std::map<std::string, int> RANKS = {
        {"direct_debit", 1}, {"credit_card", 2}, {"loan", 3}, {"variable", 4}};
    const auto found = RANKS.find(key);
    return found == RANKS.end() ? 5 : found->second;
}

// The months are picked first, so the entries are reached through the month index where the file has it.
// Each entry's counted amount (as its month's total out counts it) goes to add_to_category_total, which
// adds it to its category in the order the rows come, month by month: a GROUP BY would sort every entry
// of the range first (two thirds of the read over all months), and a row handed back per entry costs half
// as much again.
constexpr std::string_view CATEGORY_TOTALS_SELECT =
    "SELECT add_to_category_total(COALESCE(category, ''), "
    "CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount) ELSE amount END) "
    "FROM month_entries WHERE month_id IN (SELECT id FROM months WHERE year * 12 + month - 1 BETWEEN ? AND "
    "?)";

constexpr std::string_view RANGE_MONTH_IDS_SELECT =
    "SELECT id FROM months WHERE year * 12 + month - 1 BETWEEN ? AND ? ORDER BY id";
constexpr std::string_view MONTH_COUNT_SELECT = "SELECT count(*) AS months FROM months";

// A range holding most of the months reads most of the entries: one pass over the table in its own order
// then costs less than reaching each entry through the month index. The amounts are gathered with their
// month and added in the index's order (month, then entry), so every total comes out to the same last bit
// as through the index. A pass over the table (never over an index) goes up the entry ids, so within a
// month the entries come in the index's order already and only the months need ordering; the columns go to
// the function as stored (the amount counted is worked out there), since every expression costs the pass a
// step per entry.
constexpr std::string_view ENTRIES_SCAN_SELECT =
    "SELECT gather_counted_entry(month_id, category, is_paid, amount_paid, amount) "
    "FROM month_entries NOT INDEXED";
enum ScanArgument { SCAN_MONTH_ID, SCAN_CATEGORY, SCAN_IS_PAID, SCAN_AMOUNT_PAID, SCAN_AMOUNT };

std::string_view text_argument(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return {text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// The aggregate's step: the totals so far are the function's user data; a range holds a handful of
// categories, so the list is searched.
void add_to_category_total(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto& totals = *static_cast<std::vector<CategoryTotal>*>(sqlite3_user_data(context));
    const std::string_view category = text_argument(arguments[0]);
    const double amount = sqlite3_value_double(arguments[1]);
    for (CategoryTotal& t : totals) {
        if (t.category == category) {
            t.total += amount;
            return;
        }
    }
    try {
        totals.push_back({std::string(category), amount});
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

struct CountedEntry {
    std::int64_t month_id = 0;
    std::size_t category = 0; ///< its place in EntryScan::categories
    double amount = 0;
};

struct EntryScan {
    std::vector<std::int64_t> month_ids; ///< the range's months, ascending
    std::vector<std::string> categories;
    std::vector<CountedEntry> entries;
};

std::size_t category_slot(std::vector<std::string>& categories, std::string_view category) {
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i] == category) return i;
    categories.emplace_back(category);
    return categories.size() - 1;
}

// `is_paid = 1` as SQL compares the stored value: an integer 1, or a real equal to it; text never equals it.
bool counts_as_paid(sqlite3_value* is_paid) {
    switch (sqlite3_value_type(is_paid)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(is_paid) == 1;
    case SQLITE_FLOAT:
        return sqlite3_value_double(is_paid) == 1.0;
    default:
        return false;
    }
}

// The amount the month's total out counts: CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount)
// ELSE amount END.
double counted_amount(sqlite3_value** arguments) {
    sqlite3_value* paid = arguments[SCAN_AMOUNT_PAID];
    const bool paid_amount =
        counts_as_paid(arguments[SCAN_IS_PAID]) && sqlite3_value_type(paid) != SQLITE_NULL;
    return sqlite3_value_double(paid_amount ? paid : arguments[SCAN_AMOUNT]);
}

// The scan's step: keeps the entries of the range's months (a missing category is the empty key). Only a
// whole number names a month, as only a whole number is found among the month ids through the index.
void gather_counted_entry(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto& scan = *static_cast<EntryScan*>(sqlite3_user_data(context));
    if (sqlite3_value_type(arguments[SCAN_MONTH_ID]) != SQLITE_INTEGER) return;
    const std::int64_t month_id = sqlite3_value_int64(arguments[SCAN_MONTH_ID]);
    if (!std::binary_search(scan.month_ids.begin(), scan.month_ids.end(), month_id)) return;
    try {
        scan.entries.push_back({month_id,
                                category_slot(scan.categories, text_argument(arguments[SCAN_CATEGORY])),
                                counted_amount(arguments)});
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

std::vector<CategoryTotal> totals_through_month_index(Connection& connection, std::int64_t first,
                                                      std::int64_t last) {
    std::vector<CategoryTotal> totals;
    connection.add_row_visitor("add_to_category_total", 2, &totals, add_to_category_total);
    Statement query(connection, CATEGORY_TOTALS_SELECT);
    query.bind_all(first, last);
    while (query.step()) {
    }
    return totals;
}

std::vector<CategoryTotal> totals_through_scan(Connection& connection, std::vector<std::int64_t> month_ids) {
    EntryScan scan;
    scan.month_ids = std::move(month_ids);
    connection.add_row_visitor("gather_counted_entry", 5, &scan, gather_counted_entry);
    Statement query(connection, ENTRIES_SCAN_SELECT);
    while (query.step()) {
    }
    // Stable: the entries of a month keep the pass's order, which is the index's.
    const auto month_order = [](const CountedEntry& a, const CountedEntry& b) {
        return a.month_id < b.month_id;
    };
    if (!std::is_sorted(scan.entries.begin(), scan.entries.end(), month_order))
        std::stable_sort(scan.entries.begin(), scan.entries.end(), month_order);
    std::vector<std::optional<double>> sums(scan.categories.size());
    for (const CountedEntry& e : scan.entries)
        sums[e.category] = sums[e.category] ? *sums[e.category] + e.amount : e.amount;
    std::vector<CategoryTotal> totals;
    for (std::size_t i = 0; i < sums.size(); ++i)
        if (sums[i]) totals.push_back({std::move(scan.categories[i]), *sums[i]});
    return totals;
}

std::vector<std::int64_t> range_month_ids(Connection& connection, std::int64_t first, std::int64_t last) {
    Statement query(connection, RANGE_MONTH_IDS_SELECT);
    query.bind_all(first, last);
    std::vector<std::int64_t> ids;
    while (query.step())
        ids.push_back(query.int64("id"));
    return ids;
}

std::int64_t month_count(Connection& connection) {
    Statement query(connection, MONTH_COUNT_SELECT);
    return query.step() ? query.int64("months") : 0;
}

std::vector<CategoryTotal> read_category_totals(Connection& connection, std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> month_ids = range_month_ids(connection, from, to);
    const bool most_months = static_cast<std::int64_t>(month_ids.size()) * 2 > month_count(connection);
    std::vector<CategoryTotal> totals = most_months ? totals_through_scan(connection, std::move(month_ids))
                                                    : totals_through_month_index(connection, from, to);
    std::stable_sort(totals.begin(), totals.end(), [](const CategoryTotal& a, const CategoryTotal& b) {
        return std::pair(category_rank(a.category), a.category) <
               std::pair(category_rank(b.category), b.category);
    });
    return totals;
}

// The totals of the last few ranges read; a range is read again once the file has changed.
using KeptTotals = KeptReads<std::pair<std::int64_t, std::int64_t>, std::vector<CategoryTotal>, 4>;

KeptTotals& kept_totals() {
    static KeptTotals kept;
    return kept;
}

// The totals of the range, kept or read over `connection` in one read transaction, so the stamp kept with
// them is the one of the state of the file they come from.
std::vector<CategoryTotal> kept_category_totals(Connection& connection, const std::filesystem::path& file,
                                                const TrendPoint& first, const TrendPoint& last) {
    const std::int64_t from = month_index(first.year, first.month);
    const std::int64_t to = month_index(last.year, last.month);
    connection.execute("BEGIN");
    const std::optional<StoreStamp> stamp = get_store_stamp(connection, file);
    std::optional<std::vector<CategoryTotal>> totals;
    if (stamp) totals = kept_totals().find(*stamp, {from, to});
    if (!totals) totals = read_category_totals(connection, from, to);
    connection.execute("COMMIT");
    if (stamp) kept_totals().keep(*stamp, {from, to}, *totals);
    return *totals;
}

double nice_step(double raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (factor * magnitude >= raw) return factor * magnitude;
    }
    return 10 * magnitude;
}

} // namespace

std::vector<TrendPoint> trend_series(const std::vector<MonthOverview>& overviews, std::size_t last) {
    const std::size_t count = last == 0 ? overviews.size() : std::min(last, overviews.size());
    std::vector<TrendPoint> points;
    points.reserve(count);
    for (std::size_t i = count; i-- > 0;) {
        const MonthOverview& o = overviews[i];
        points.push_back(
            {o.month.year, o.month.month, o.summary.income, o.summary.total_out, o.summary.total_savings});
    }
    return points;
}

std::vector<TrendPoint> trend_series(const std::vector<MonthListing>& listings) {
    std::vector<TrendPoint> points;
    points.reserve(listings.size());
    for (auto l = listings.rbegin(); l != listings.rend(); ++l)
        points.push_back({l->month.year, l->month.month, l->income, l->total_out, l->total_savings});
    return points;
}

std::vector<CategoryTotal> get_category_totals(const TrendPoint& first, const TrendPoint& last) {
    Connection connection = store::open();
    return read_category_totals(connection, month_index(first.year, first.month),
                                month_index(last.year, last.month));
}

std::vector<CategoryTotal> get_category_totals_kept(const TrendPoint& first, const TrendPoint& last) {
    Connection connection = store::open();
    return kept_category_totals(connection, db_path(), first, last);
}

void keep_category_totals_ahead(const std::filesystem::path& file, const TrendPoint& first,
                                const TrendPoint& last) noexcept {
    try {
        Connection connection(file, OpenMode::read_only);
        kept_category_totals(connection, file, first, last);
    } catch (const std::exception&) {
        // Nothing kept: the dialog's own read meets the failure and reports it.
    }
}

std::vector<double> axis_ticks(double low, double high, int max_ticks) {
    if (!std::isfinite(low) || !std::isfinite(high)) return {0};
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    if (high - low < 1e-9) high = low + 1;
    const double step = nice_step((high - low) / std::max(1, max_ticks));
    std::vector<double> ticks;
    const double first = std::floor(low / step + 1e-9);
    const double last = std::ceil(high / step - 1e-9);
    for (double i = first; i <= last; ++i) {
        // Steps under a pound are tenths or quarters: round away the binary error of 3 x 0.1.
        const double tick = step < 1 ? std::round(i * step * 1e6) / 1e6 : i * step;
        ticks.push_back(i == 0 ? 0.0 : tick);
    }
    return ticks;
}

std::string axis_money_text(double value, double step) {
    if (step < 1) return money_text(value);
    const std::string grouped = grouped_amount(std::round(value));
    return "£" + grouped.substr(0, grouped.size() - 3);
}

} // namespace paylune
