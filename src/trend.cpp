#include "trend.h"

#include <algorithm>
#include <cmath>
#include <map>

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
constexpr std::string_view CATEGORY_TOTALS_SELECT =
    "SELECT COALESCE(category, '') AS category, "
    "COALESCE(SUM(CASE WHEN is_paid = 1 THEN COALESCE(amount_paid, amount) ELSE amount END), 0) AS total "
    "FROM month_entries WHERE month_id IN (SELECT id FROM months WHERE year * 12 + month - 1 BETWEEN ? AND "
    "?) "
    "GROUP BY COALESCE(category, '')";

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

std::vector<CategoryTotal> get_category_totals(const TrendPoint& first, const TrendPoint& last) {
    Connection connection(db_path());
    connection.execute("PRAGMA foreign_keys = ON");
    Statement query(connection, CATEGORY_TOTALS_SELECT);
    query.bind_all(month_index(first.year, first.month), month_index(last.year, last.month));
    std::vector<CategoryTotal> totals;
    while (query.step())
        totals.push_back({query.text("category"), query.real("total")});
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
