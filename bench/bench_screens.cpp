// paylune_bench_screens: what the user waits for on each screen's load, store calls and table fill
// and one paint together, over the 50-year database as the store makes it ("full"), the same data
// in a file without the index on month_entries(month_id) ("no_index") and an empty store
// ("empty"); and the main window built, shown and painted in a process that has already built one
// (the part of start-up that is the program's own, with the toolkit's one-time costs already paid).
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>

#include <exception>
#include <string>

#include "app.h"
#include "bench_support.h"
#include "clock.h"
#include "dashboard.h"
#include "history.h"
#include "payments_manager.h"
#include "theme.h"

namespace paylune::bench {
namespace {

/// The dashboard opens the local clock's month: fix the clock on the newest month on record.
void clock_on_newest_month() {
    YearMonth ym = setup().full.last_month;
    set_fixed_clock(LocalTime{ym.year, ym.month, 15, 12, 0});
}

/// The content area's size in the 1180 x 720 window beside the 215-pixel sidebar.
void show_like_content(QWidget& view) {
    view.resize(965, 720);
    view.show();
    QApplication::processEvents();
}

template <typename View>
void run_view_load(benchmark::State& state, const std::filesystem::path& base, const std::string& name) {
    use_copy_of(base, work_file(name));
    clock_on_newest_month();
    View view;
    show_like_content(view);
    for (auto _ : state) {
        view._load();
        view.repaint();
    }
}

void register_screen_benchmarks() {
    auto add = [](const std::string& name, auto body) {
        benchmark::RegisterBenchmark(name.c_str(),
                                     [name, body](benchmark::State& state) {
                                         try {
                                             body(state, name);
                                         } catch (const std::exception& failure) {
                                             state.SkipWithError(failure.what());
                                         }
                                         set_fixed_clock(std::nullopt);
                                     })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    };
    for (Db db : {Db::full, Db::no_index, Db::empty}) {
        std::string label = db_label(db);
        std::filesystem::path month_base = base_month_db(db);
        std::filesystem::path reading_base = base_reading_db(db);
        add("dashboard_load/" + label + "/screen",
            [month_base](benchmark::State& state, const std::string& name) {
                run_view_load<DashboardView>(state, month_base, name);
            });
        add("payments_load/" + label + "/screen",
            [reading_base](benchmark::State& state, const std::string& name) {
                run_view_load<PaymentsManagerView>(state, reading_base, name);
            });
        add("history_load/" + label + "/screen",
            [reading_base](benchmark::State& state, const std::string& name) {
                run_view_load<HistoryView>(state, reading_base, name);
            });
        add("main_window_warm/" + label + "/screen",
            [month_base](benchmark::State& state, const std::string& name) {
                use_copy_of(month_base, work_file(name));
                clock_on_newest_month();
                for (auto _ : state) {
                    App window;
                    window.show();
                    window.repaint();
                    QApplication::processEvents();
                }
            });
    }
}

} // namespace
} // namespace paylune::bench

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    paylune::theme::apply(app);
    return paylune::bench::run_benchmark_program(argc, argv, paylune::bench::Needs::store,
                                                 paylune::bench::register_screen_benchmarks);
}
