// paylune_bench_insights: the reads behind a payment's history dialog (one get_payment_history) and
// the trend dialog as it opens (get_month_overviews, then get_category_totals over the last 12
// months) and when "All months" is chosen (get_category_totals over every month), over the 50-year
// database as the store makes it ("full"), the same data without the index on
// month_entries(month_id) ("no_index") and an empty store ("empty"). Before timing, it checks on
// both big files that every month's category totals add up to the month's total out.

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "bench_support.h"
#include "payment_history.h"
#include "trend.h"

namespace paylune::bench {
namespace {

/// The payment with the most entries on record: the longest history the dialog can show.
std::int64_t longest_history_payment(const std::filesystem::path& file) {
    RawDb db(file);
    return db.scalar("SELECT COALESCE((SELECT recurring_payment_id FROM month_entries "
                     "WHERE recurring_payment_id IS NOT NULL GROUP BY recurring_payment_id "
                     "ORDER BY COUNT(*) DESC, recurring_payment_id LIMIT 1), 1)");
}

void run_payment_history(benchmark::State& state, Db db) {
    const std::int64_t payment = longest_history_payment(db_path());
    std::size_t months = 0;
    for (auto _ : state) {
        PaymentHistory history = get_payment_history(payment);
        benchmark::DoNotOptimize(history.months.data());
        months = history.months.size();
    }
    state.counters["months"] = static_cast<double>(months);
    (void)db;
}

/// The trend dialog as it opens: every month's totals, then the categories of the last 12 months.
void run_trend_open(benchmark::State& state, Db) {
    std::size_t months = 0;
    for (auto _ : state) {
        std::vector<TrendPoint> points = trend_series(get_month_overviews(), 12);
        std::vector<CategoryTotal> totals;
        if (!points.empty()) totals = get_category_totals(points.front(), points.back());
        benchmark::DoNotOptimize(totals.data());
        months = points.size();
    }
    state.counters["months"] = static_cast<double>(months);
}

/// "All months" chosen: the categories over every month on record (the series are already held).
void run_trend_all_categories(benchmark::State& state, Db) {
    const std::vector<TrendPoint> points = trend_series(get_month_overviews());
    std::size_t categories = 0;
    for (auto _ : state) {
        std::vector<CategoryTotal> totals;
        if (!points.empty()) totals = get_category_totals(points.front(), points.back());
        benchmark::DoNotOptimize(totals.data());
        categories = totals.size();
    }
    state.counters["categories"] = static_cast<double>(categories);
}

void check_category_totals(const std::filesystem::path& file, const char* label) {
    set_db_path(file);
    int different = 0;
    for (const MonthOverview& o : get_month_overviews()) {
        const TrendPoint month{o.month.year, o.month.month};
        double sum = 0;
        for (const CategoryTotal& total : get_category_totals(month, month))
            sum += total.total;
        if (std::abs(sum - o.summary.total_out) > 1e-6 * std::max(1.0, std::abs(o.summary.total_out)))
            ++different;
    }
    std::printf("category totals check (%s): %s\n", label,
                different == 0 ? "every month's categories add up to its total out"
                               : ("DIFFERENT in " + std::to_string(different) + " months").c_str());
    std::fflush(stdout);
}

void register_insight_benchmarks() {
    using Body = void (*)(benchmark::State&, Db);
    const std::pair<const char*, Body> actions[] = {{"payment_history", run_payment_history},
                                                    {"trend_open", run_trend_open},
                                                    {"trend_all_categories", run_trend_all_categories}};
    for (const auto& [action, body] : actions) {
        for (Db db : {Db::full, Db::no_index, Db::empty}) {
            const std::string name = std::string(action) + "/" + db_label(db);
            benchmark::RegisterBenchmark((name + "/store").c_str(),
                                         [body = body, db, name](benchmark::State& state) {
                                             try {
                                                 use_copy_of(base_reading_db(db), work_file(name));
                                                 body(state, db);
                                             } catch (const std::exception& failure) {
                                                 state.SkipWithError(failure.what());
                                             }
                                         })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace
} // namespace paylune::bench

int main(int argc, char** argv) {
    return paylune::bench::run_benchmark_program(argc, argv, paylune::bench::Needs::store, [] {
        if (paylune::bench::setup().check) {
            paylune::bench::check_category_totals(paylune::bench::setup().full_db, "full");
            paylune::bench::check_category_totals(paylune::bench::setup().no_index_db, "no_index");
        }
        paylune::bench::register_insight_benchmarks();
    });
}
