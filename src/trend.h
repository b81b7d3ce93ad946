#pragma once
// The months as a chart: each month's income, outgoings and savings in calendar order, and the
// outgoings per category over a range of months.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database.h"

namespace paylune {

/// One month of the chart.
struct TrendPoint {
    std::int64_t year = 0;
    std::int64_t month = 0;
    double income = 0;
    double total_out = 0;
    double total_savings = 0;
    bool operator==(const TrendPoint&) const = default;
};

/// The months of the overviews (newest first, as the store gives them) in calendar order, oldest
/// first; only the newest `last` of them, or all when `last` is 0.
std::vector<TrendPoint> trend_series(const std::vector<MonthOverview>& overviews, std::size_t last = 0);
/// Every month of the listings (newest first, as the store gives them) in calendar order: the same
/// points the months' overviews give, since the listings carry the same figures.
std::vector<TrendPoint> trend_series(const std::vector<MonthListing>& listings);

/// A category's outgoings over a range of months, counted as the months' total out counts them.
struct CategoryTotal {
    std::string category; ///< the stored key; empty when none is stored
    double total = 0;
    bool operator==(const CategoryTotal&) const = default;
};

/// The outgoings per category over the months on record from `first` to `last` (inclusive), by
/// category rank and then key; one store call. Categories without an entry in the range are left out.
std::vector<CategoryTotal> get_category_totals(const TrendPoint& first, const TrendPoint& last);
/// The same, but a range read before is not read again while the file's stamp is the one of that read
/// (a file without a stamp is always read).
std::vector<CategoryTotal> get_category_totals_kept(const TrendPoint& first, const TrendPoint& last);
/// Reads the range into what get_category_totals_kept keeps, over a read-only connection of its own to
/// `file`, so it may run on a worker thread; a read that fails keeps nothing, and the next
/// get_category_totals_kept reads (and reports) for itself.
void keep_category_totals_ahead(const std::filesystem::path& file, const TrendPoint& first,
                                const TrendPoint& last) noexcept;

/// Round steps for a value axis over low to high and 0: about max_ticks steps of 1, 2, 2.5 or 5 times a
/// power of ten, 0 among them, the first at or below low and the last at or above high.
std::vector<double> axis_ticks(double low, double high, int max_ticks);
/// An axis label: "£2,500", "£-500", "£0.50" (pence only when the step is under a pound).
std::string axis_money_text(double value, double step);

} // namespace paylune
