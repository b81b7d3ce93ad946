// paylune_bench_app: each action as the user waits for it on the real main window (App, 1180 x 720):
// from the call that starts the action to the end of a synchronous repaint of the window. Over the
// 50-year store (600 months) and a 100-year one (1,200 months, the largest --paylune_history_sizes),
// both as the store makes them. Entry writes are timed as the screen runs them once its dialog has closed:
// the store call, the dashboard's reload and the repaint. Month steps, the income save and the
// history's Refresh are driven through their buttons; the screens through App::_show.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise (scripts/bench.sh also runs
// it on Xvfb).

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

#include "app.h"
#include "bench_support.h"
#include "clock.h"
#include "dashboard.h"
#include "theme.h"

namespace paylune::bench {
namespace {

/// A window over its own copy of a base store, with the clock on a chosen month.
class Window {
public:
    Window(const std::filesystem::path& base, const std::string& name, YearMonth at) {
        use_copy_of(base, work_file(name));
        set_fixed_clock(LocalTime{at.year, at.month, 15, 12, 0});
        open();
    }
    void open() {
        _app = std::make_unique<App>();
        _app->resize(1180, 720);
        _app->show();
        settle();
    }
    App& app() { return *_app; }
    DashboardView& dashboard() { return *static_cast<DashboardView*>(_app->view("dashboard")); }
    template <typename Widget = QWidget> Widget& find(const char* name) {
        auto* widget = _app->findChild<Widget*>(name);
        if (!widget) throw std::runtime_error(std::string("no widget named ") + name);
        return *widget;
    }
    void click(const char* button) { find<QAbstractButton>(button).click(); }
    /// Ends the action: the window painted synchronously, pending events delivered. The layout requests
    /// and the deferred updates a show posts go first, as the event loop delivers them ahead of its
    /// low-priority paint request; painting before them would paint the screen a second time after.
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        _app->repaint();
        QApplication::processEvents();
    }
    /// The dashboard's month as its record, opened if needed (it is on record while shown).
    std::int64_t month_id() { return get_or_create_month(dashboard().year(), dashboard().month()).id; }

private:
    std::unique_ptr<App> _app;
};

struct Store {
    std::string label;
    std::filesystem::path base;
    YearMonth first;
    YearMonth last;
};

using Body = void (*)(benchmark::State&, const Store&, const std::string&);

std::int64_t first_unpaid(std::int64_t month_id) {
    for (const MonthEntry& e : get_month_entries(month_id))
        if (!e.is_paid.value_or(0)) return e.id;
    throw std::runtime_error("the month has no unpaid entry");
}

void entry_add(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    std::int64_t month = w.month_id();
    for (auto _ : state) {
        std::int64_t id = add_month_entry(month, "Window cleaner", 15, "other", 9);
        w.dashboard()._load();
        w.settle();
        state.PauseTiming();
        delete_month_entry(id);
        state.ResumeTiming();
    }
}

void entry_edit(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    std::int64_t id = first_unpaid(w.month_id());
    bool flip = false;
    for (auto _ : state) {
        update_entry(id, flip ? "Council tax" : "Council tax (band C)", flip ? 150 : 152.5, "direct_debit", 1,
                     std::nullopt);
        flip = !flip;
        w.dashboard()._load();
        w.settle();
    }
}

void entry_delete(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    std::int64_t month = w.month_id();
    for (auto _ : state) {
        state.PauseTiming();
        std::int64_t id = add_month_entry(month, "Window cleaner", 15, "other", 9);
        w.dashboard()._load();
        state.ResumeTiming();
        delete_month_entry(id);
        w.dashboard()._load();
        w.settle();
    }
}

void mark_paid(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    std::int64_t id = first_unpaid(w.month_id());
    for (auto _ : state) {
        toggle_entry_paid(id, 1, 151.25);
        w.dashboard()._load();
        w.settle();
        state.PauseTiming();
        toggle_entry_paid(id, 0);
        w.dashboard()._load();
        state.ResumeTiming();
    }
}

void unmark_paid(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    std::int64_t id = first_unpaid(w.month_id());
    for (auto _ : state) {
        state.PauseTiming();
        toggle_entry_paid(id, 1, 151.25);
        w.dashboard()._load();
        state.ResumeTiming();
        toggle_entry_paid(id, 0);
        w.dashboard()._load();
        w.settle();
    }
}

void income_save(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    auto& income = w.find<QLineEdit>("_income_entry");
    bool flip = false;
    for (auto _ : state) {
        income.setText(flip ? "2450.00" : "2475.50");
        flip = !flip;
        w.click("_save_income_btn");
        w.settle();
    }
}

void step_existing(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    bool back = true;
    for (auto _ : state) {
        w.click(back ? "_prev_btn" : "_next_btn");
        back = !back;
        w.settle();
    }
}

/// Steps from the newest month into the next, which opens as a copy of the newest.
void step_copied(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    RawDb raw(db_path());
    for (auto _ : state) {
        w.click("_next_btn");
        w.settle();
        state.PauseTiming();
        w.click("_prev_btn");
        remove_month(raw.handle(), month_after(s.last));
        state.ResumeTiming();
    }
}

/// Steps back from the oldest month into one whose previous month is not on record: seeded from
/// the recurring payments.
void step_seeded(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.first);
    RawDb raw(db_path());
    for (auto _ : state) {
        w.click("_prev_btn");
        w.settle();
        state.PauseTiming();
        w.click("_next_btn");
        remove_month(raw.handle(), month_before(s.first));
        state.ResumeTiming();
    }
}

template <bool first_time>
void show_screen(benchmark::State& state, const Store& s, const std::string& name, const char* key) {
    Window w(s.base, name, s.last);
    for (auto _ : state) {
        state.PauseTiming();
        if (first_time) w.open();
        w.app()._show("dashboard");
        w.settle();
        state.ResumeTiming();
        w.app()._show(key);
        w.settle();
    }
}

void payments_first(benchmark::State& st, const Store& s, const std::string& n) {
    show_screen<true>(st, s, n, "payments");
}
void payments_again(benchmark::State& st, const Store& s, const std::string& n) {
    show_screen<false>(st, s, n, "payments");
}
void history_first(benchmark::State& st, const Store& s, const std::string& n) {
    show_screen<true>(st, s, n, "history");
}
void history_again(benchmark::State& st, const Store& s, const std::string& n) {
    show_screen<false>(st, s, n, "history");
}
void dashboard_again(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    for (auto _ : state) {
        state.PauseTiming();
        w.app()._show("payments");
        w.settle();
        state.ResumeTiming();
        w.app()._show("dashboard");
        w.settle();
    }
}

// Selects a month of the history's list per iteration, the next chosen by next_row from the last.
void walk_history(benchmark::State& state, const Store& s, const std::string& name,
                  const std::function<int(int row, int count)>& next_row) {
    Window w(s.base, name, s.last);
    w.app()._show("history");
    w.settle();
    auto& list = w.find<QTreeWidget>("_list");
    if (list.topLevelItemCount() < 2) throw std::runtime_error("the history lists fewer than two months");
    int row = 0;
    for (auto _ : state) {
        list.setCurrentItem(list.topLevelItem(row));
        row = next_row(row, list.topLevelItemCount());
        w.settle();
    }
}

void history_select(benchmark::State& state, const Store& s, const std::string& name) {
    walk_history(state, s, name, [](int row, int) { return 1 - row; });
}

/// Selects the months one after another down the list, so each detail is one not shown before (until
/// the list comes round again), where history_select goes back and forth between two.
void history_select_each(benchmark::State& state, const Store& s, const std::string& name) {
    walk_history(state, s, name, [](int row, int count) { return (row + 1) % count; });
}

/// The history shown and nothing done: the window's repaint alone, the floor under every history action.
void history_repaint(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    w.app()._show("history");
    w.settle();
    for (auto _ : state)
        w.settle();
}

void history_refresh(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    w.app()._show("history");
    w.settle();
    for (auto _ : state) {
        w.click("refresh_btn");
        w.settle();
    }
}

void register_app_benchmarks() {
    const Setup& setup_done = setup();
    // Stores are labelled by their months on record, so the summary shows how each action grows.
    std::vector<Store> stores{{std::to_string(setup_done.full.months), setup_done.full_db,
                               setup_done.full.first_month, setup_done.full.last_month}};
    if (!setup_done.history_dbs.empty()) {
        const auto& [months, file] = *setup_done.history_dbs.rbegin();
        YearMonth last = setup_done.full.last_month;
        if (months != setup_done.full.months)
            stores.push_back({std::to_string(months), file, months_from(last, 1 - months), last});
    }
    const std::vector<std::pair<const char*, Body>> actions{{"entry_add", entry_add},
                                                            {"entry_edit", entry_edit},
                                                            {"entry_delete", entry_delete},
                                                            {"mark_paid", mark_paid},
                                                            {"unmark", unmark_paid},
                                                            {"income_save", income_save},
                                                            {"step_existing", step_existing},
                                                            {"step_copied", step_copied},
                                                            {"step_seeded", step_seeded},
                                                            {"show_payments_first", payments_first},
                                                            {"show_payments_again", payments_again},
                                                            {"show_history_first", history_first},
                                                            {"show_history_again", history_again},
                                                            {"show_dashboard_again", dashboard_again},
                                                            {"history_select", history_select},
                                                            {"history_select_each", history_select_each},
                                                            {"history_repaint", history_repaint},
                                                            {"history_refresh", history_refresh}};
    for (const Store& store : stores) {
        for (const auto& [action, body] : actions) {
            std::string name = std::string(action) + "/" + store.label + "/screen";
            benchmark::RegisterBenchmark(name.c_str(),
                                         [name, store, body = body](benchmark::State& state) {
                                             try {
                                                 body(state, store, name);
                                             } catch (const std::exception& failure) {
                                                 state.SkipWithError(failure.what());
                                             }
                                             set_fixed_clock(std::nullopt);
                                         })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace
} // namespace paylune::bench

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    paylune::theme::apply(app);
    // The 100-year store beside the 50-year one, unless the command line asks for other sizes.
    paylune::bench::setup().history_sizes = {1200};
    return paylune::bench::run_benchmark_program(argc, argv, paylune::bench::Needs::store,
                                                 paylune::bench::register_app_benchmarks);
}
