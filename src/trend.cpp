#include "trend.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <string_view>

#include <sqlite3.h>

#include "calendar.h"
#include "money.h"
#include "sqlite_handle.h"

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

// The aggregate's step: the totals so far are the function's user data; a range holds a handful of
// categories, so the list is searched.
void add_to_category_total(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto& totals = *static_cast<std::vector<CategoryTotal>*>(sqlite3_user_data(context));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const std::string_view category(text ? text : "",
                                    static_cast<std::size_t>(sqlite3_value_bytes(arguments[0])));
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

void finish_category_totals(sqlite3_context* context) {
    sqlite3_result_null(context);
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
    Connection connection(db_path());
    connection.execute("PRAGMA foreign_keys = ON");
    std::vector<CategoryTotal> totals;
    if (sqlite3_create_function(connection.handle(), "add_to_category_total", 2, SQLITE_UTF8, &totals,
                                nullptr, add_to_category_total, finish_category_totals) != SQLITE_OK)
        connection.fail();
    Statement query(connection, CATEGORY_TOTALS_SELECT);
    query.bind_all(month_index(first.year, first.month), month_index(last.year, last.month));
    while (query.step()) {
    }
    std::stable_sort(totals.begin(), totals.end(), [](const CategoryTotal& a, const CategoryTotal& b) {
        return std::pair(category_rank(a.category), a.category) <
               std::pair(category_rank(b.category), b.category);
    });
    return totals;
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
