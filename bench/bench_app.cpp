// paylune_bench_app: each action as the user waits for it on the real main window (App, 1180 x 720):
// from the call that starts the action to the end of a synchronous repaint of the window. Over the
// 50-year store (600 months) and a 100-year one (1,200 months, the largest --paylune_history_sizes),
// both as the store makes them. Entry writes are timed as the screen runs them once its dialog has closed:
// the store call, the dashboard's reload and the repaint. Month steps, the income save and the
// history's Refresh are driven through their buttons; the screens through App::_show. The dialogs and
// the entries table's menu are opened by the calls their keys make and timed until they are painted
// (met inside their own event loop), the undo and redo through App's own, with the notice they show.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise (scripts/bench.sh also runs
// it on Xvfb).

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app.h"
#include "bench_support.h"
#include "clock.h"
#include "dashboard.h"
#include "dialogs.h"
#include "export_dialog.h"
#include "history.h"
#include "listings_read_ahead.h"
#include "month_fill_dialog.h"
#include "payment_history.h"
#include "payment_history_dialog.h"
#include "payments_manager.h"
#include "recorded_change.h"
#include "recurring_dialog.h"
#include "shortcut_overview.h"
#include "statement_dialog.h"
#include "theme.h"
#include "trend_dialog.h"

namespace paylune::bench {
namespace {

/// Counts the events the application delivers while it lives.
class DeliveredEvents : public QObject {
public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent*) override {
        ++count;
        return false;
    }
    int count = 0;
};

constexpr int MAX_SETTLE_PASSES = 8;

/// Ends an action on a window: the window painted synchronously, pending events delivered. The layout
/// requests and the deferred updates a show posts go first, as the event loop delivers them ahead of its
/// low-priority paint request; painting before them would paint the window a second time after. The
/// repaint leaves alone what paints its whole area itself (a table's rows), which an item view lays out
/// from a zero timer and paints from the request that layout posts: the events are delivered pass by pass
/// until a pass delivers none, so the action ends with those rows on screen too.
void settle_window(QWidget& window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    window.repaint();
    DeliveredEvents delivered;
    for (int pass = 0; pass < MAX_SETTLE_PASSES; ++pass) {
        delivered.count = 0;
        QApplication::processEvents();
        if (delivered.count == 0) break;
    }
}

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
    void settle() { settle_window(*_app); }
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

/// What a first show finds of the history's listings read ahead after the window's first frame: left as
/// the window left it, read to its end (as a user's first click finds it), or dropped (the show reads cold).
enum class ReadAhead { as_left, ended, dropped };

/// Delivers the window's events until its read ahead has ended; false when it has none, or none ends in
/// the time a window that is never painted waits for it.
bool read_ahead_ended(App& app) {
    QElapsedTimer waited;
    waited.start();
    while (ListingsReadAhead* reader = ListingsReadAhead::of(app)) {
        if (reader->wait()) return true;
        if (waited.elapsed() > 3000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

template <bool first_time, ReadAhead read_ahead = ReadAhead::as_left>
void show_screen(benchmark::State& state, const Store& s, const std::string& name, const char* key) {
    Window w(s.base, name, s.last);
    for (auto _ : state) {
        state.PauseTiming();
        if (first_time) w.open();
        w.app()._show("dashboard");
        w.settle();
        if (read_ahead == ReadAhead::ended && !read_ahead_ended(w.app()))
            throw std::runtime_error("the window read nothing ahead");
        if (read_ahead == ReadAhead::dropped) delete ListingsReadAhead::of(w.app());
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
    show_screen<true, ReadAhead::ended>(st, s, n, "history");
}
void history_first_cold(benchmark::State& st, const Store& s, const std::string& n) {
    show_screen<true, ReadAhead::dropped>(st, s, n, "history");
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

// The dialogs and menus: each waits in its own event loop (a modal dialog's exec, a menu's), so the
// window is met there. The watch is a zero timer: it runs as the window's loop first turns, so the time
// up to then is the program's own work, and nothing is spent waiting.

/// Watches for the modal window (or, for a menu, the popup) the next call opens; once it is up, paints it
/// as settle() paints the main window and hands it to `opened` inside its loop. Whatever `opened` leaves
/// open is closed, as is a window of another kind (its title kept, for the error).
template <typename Shown> class OpenWatch {
public:
    explicit OpenWatch(std::function<void(Shown&)> opened) : _opened(std::move(opened)) {
        _timer.setInterval(0);
        QObject::connect(&_timer, &QTimer::timeout, [this] { _poll(); });
        _timer.start();
    }
    /// Throws unless the window came, naming what came instead.
    void require(const char* what) const {
        if (_seen) return;
        throw std::runtime_error(std::string("no ") + what + " opened" +
                                 (_other.isEmpty() ? std::string() : ": " + _other.toStdString()));
    }

private:
    static constexpr bool is_menu = std::is_base_of_v<QMenu, Shown>;
    void _poll() {
        QWidget* up = is_menu ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (!up || !up->isVisible()) return;
        _timer.stop();
        if (auto* shown = qobject_cast<Shown*>(up)) {
            _seen = true;
            settle_window(*shown);
            _opened(*shown);
        } else {
            auto* box = qobject_cast<QMessageBox*>(up);
            _other = up->windowTitle() + (box ? QStringLiteral(": ") + box->text() : QString());
        }
        if (!up->isVisible()) return;
        if (auto* dialog = qobject_cast<QDialog*>(up))
            dialog->reject();
        else
            up->close();
    }

    std::function<void(Shown&)> _opened;
    QTimer _timer;
    bool _seen = false;
    QString _other;
};

/// Times `start` until the window it opens is painted; the window is closed, and the main window painted
/// again under it, untimed.
template <typename Shown>
void time_opening(benchmark::State& state, Window& w, const char* what, const std::function<void()>& start) {
    for (auto _ : state) {
        OpenWatch<Shown> watch([&](Shown&) { state.PauseTiming(); });
        start();
        watch.require(what);
        w.settle();
        state.ResumeTiming();
    }
}

/// An edit of the first unpaid entry of the month shown, made as the dashboard makes it, on the undo stack.
void record_entry_edit(Window& w) {
    const std::int64_t id = first_unpaid(w.month_id());
    RecordedChange change(&w.app().undo_stack(), "edit entry 'Council tax'", DASHBOARD_SCREEN,
                          w.dashboard().year(), w.dashboard().month());
    change.watch_entry(id);
    update_entry(id, "Council tax (band C)", 152.5, "direct_debit", 1, std::nullopt);
    change.keep();
    w.dashboard()._load();
    w.settle();
    if (!w.app().undo_stack().can_undo()) throw std::runtime_error("the edit was not recorded");
}

void undo_edit(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    record_entry_edit(w);
    for (auto _ : state) {
        w.app().undo();
        w.settle();
        state.PauseTiming();
        w.app().redo();
        w.settle();
        state.ResumeTiming();
    }
}

void redo_edit(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    record_entry_edit(w);
    for (auto _ : state) {
        state.PauseTiming();
        w.app().undo();
        w.settle();
        state.ResumeTiming();
        w.app().redo();
        w.settle();
    }
}

/// Ctrl+U on the newest month: the recurring payments its entries do not hold are offered.
void month_fill_open(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    time_opening<MonthFillDialog>(state, w, "month update dialog",
                                  [&] { w.dashboard().update_from_recurring(); });
}

/// A small statement paying the first `count` unpaid entries of the month, in full, on the 10th.
std::filesystem::path write_statement(std::int64_t month_id, YearMonth ym, std::size_t count) {
    const std::filesystem::path file = work_file("statement.csv");
    std::ofstream out(file, std::ios::trunc);
    out << "Date,Details,Money Out,Money In\n";
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-10", ym.year, ym.month);
    std::size_t written = 0;
    for (const MonthEntry& e : get_month_entries(month_id)) {
        if (e.paid() || written == count) continue;
        char amount[32];
        std::snprintf(amount, sizeof amount, "%.2f", e.amount);
        out << date << ",\"" << e.name << "\"," << amount << ",\n";
        ++written;
    }
    if (!out.flush() || written == 0) throw std::runtime_error("cannot write the statement");
    return file;
}

/// Points Ctrl+I's file prompt at a small statement for the month shown while it lives.
class StatementPrompt {
public:
    explicit StatementPrompt(Window& w, const Store& s) {
        const QString path = QString::fromStdString(write_statement(w.month_id(), s.last, 8).string());
        set_open_path_prompt([path](QWidget*, const QString&, const QString&) { return path; });
    }
    ~StatementPrompt() { set_open_path_prompt({}); }
};

/// Ctrl+I: the file read, matched to the month's entries and shown for review.
void statement_open(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    StatementPrompt prompt(w, s);
    time_opening<StatementDialog>(state, w, "statement dialog", [&] { w.dashboard().import_statement(); });
}

int paid_count(std::int64_t month_id) {
    int paid = 0;
    for (const MonthEntry& e : get_month_entries(month_id))
        paid += e.paid() ? 1 : 0;
    return paid;
}

/// The review's "Apply" with its proposed matches ticked: from the click to the dashboard painted with
/// the entries paid. Undone (untimed) for the next round.
void statement_apply(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    StatementPrompt prompt(w, s);
    const std::int64_t month = w.month_id();
    const int paid_before = paid_count(month);
    for (auto _ : state) {
        state.PauseTiming();
        bool applied = false;
        OpenWatch<StatementDialog> watch([&](StatementDialog& dialog) {
            auto* apply = dialog.findChild<QAbstractButton*>("save_btn");
            if (!apply) return;
            state.ResumeTiming();
            applied = true;
            apply->click();
        });
        w.dashboard().import_statement();
        watch.require("statement dialog");
        if (!applied) throw std::runtime_error("the statement dialog has no Apply button");
        w.settle();
        state.PauseTiming();
        if (paid_count(month) == paid_before) throw std::runtime_error("the statement marked nothing paid");
        w.app().undo();
        w.settle();
        state.ResumeTiming();
    }
}

/// The payment with an entry in every month on record, selected on the payments screen.
void select_longest_payment(Window& w, const Store& s) {
    std::optional<std::int64_t> payment;
    for (const MonthEntry& e : get_month_entries(w.month_id()))
        if (e.recurring_payment_id) {
            payment = e.recurring_payment_id;
            break;
        }
    if (!payment) throw std::runtime_error("no entry of the month comes from a recurring payment");
    if (get_payment_history(*payment).months.size() < static_cast<std::size_t>(std::stoi(s.label)))
        throw std::runtime_error("the payment has no entry in some month");
    w.app()._show("payments");
    w.settle();
    auto* payments = w.app().view("payments")->findChild<QTreeWidget*>("_tree");
    if (!payments) throw std::runtime_error("the payments screen has no table");
    for (int row = 0; row < payments->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = payments->topLevelItem(row);
        if (item->data(0, Qt::UserRole).toString().toLongLong() == *payment) {
            payments->setCurrentItem(item);
            w.settle();
            return;
        }
    }
    throw std::runtime_error("the payment is not listed");
}

void payment_history_open(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    select_longest_payment(w, s);
    auto* payments = static_cast<PaymentsManagerView*>(w.app().view("payments"));
    time_opening<PaymentHistoryDialog>(state, w, "payment history",
                                       [&] { payments->show_payment_history(); });
}

/// The same after a write since the payment was selected (untimed: an entry marked paid and unmarked):
/// the months kept from the selection's read ahead are read again.
void payment_history_after_write(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    select_longest_payment(w, s);
    auto* payments = static_cast<PaymentsManagerView*>(w.app().view("payments"));
    payments->wait_for_history_read();
    const std::int64_t entry = first_unpaid(w.month_id());
    for (auto _ : state) {
        state.PauseTiming();
        toggle_entry_paid(entry, 1, 151.25);
        toggle_entry_paid(entry, 0);
        state.ResumeTiming();
        OpenWatch<PaymentHistoryDialog> watch([&](PaymentHistoryDialog&) { state.PauseTiming(); });
        payments->show_payment_history();
        watch.require("payment history");
        w.settle();
        state.ResumeTiming();
    }
}

HistoryView& shown_history(Window& w) {
    w.app()._show("history");
    w.settle();
    return *static_cast<HistoryView*>(w.app().view("history"));
}

/// The trend over every month on record, as it opens (the last 12 months charted).
void trend_open(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    HistoryView& history = shown_history(w);
    time_opening<TrendDialog>(state, w, "trend dialog", [&] { history.show_trend(); });
}

/// How "All months" meets the file: unchanged since the last round (the totals kept), or changed before
/// the dialog opens (untimed: an entry marked paid and unmarked), with the choice made once the read
/// ahead of the dialog's opening has ended, as a user's choice finds it, or at once, as it opens.
enum class TrendChoice { same_file, after_write, at_once_after_write };

/// "All months" chosen in the open trend: from the choice to the dialog painted.
template <TrendChoice choice>
void trend_all(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    HistoryView& history = shown_history(w);
    const std::int64_t entry = first_unpaid(w.month_id());
    for (auto _ : state) {
        state.PauseTiming();
        if (choice != TrendChoice::same_file) {
            toggle_entry_paid(entry, 1, 151.25);
            toggle_entry_paid(entry, 0);
        }
        OpenWatch<TrendDialog> watch([&](TrendDialog& dialog) {
            auto* range = dialog.findChild<QComboBox*>("_range_menu");
            if (!range) return;
            if (choice == TrendChoice::after_write) dialog.wait_for_all_months_read();
            state.ResumeTiming();
            range->setCurrentIndex(range->count() - 1);
            settle_window(dialog);
            state.PauseTiming();
        });
        history.show_trend();
        watch.require("trend dialog");
        w.settle();
        state.ResumeTiming();
    }
}

constexpr Body trend_all_kept = trend_all<TrendChoice::same_file>;
constexpr Body trend_all_written = trend_all<TrendChoice::after_write>;
constexpr Body trend_all_at_once = trend_all<TrendChoice::at_once_after_write>;

void shortcut_overview(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    time_opening<ShortcutOverview>(state, w, "shortcut overview",
                                   [&] { w.app().actions().action("shortcuts")->trigger(); });
}

/// Ctrl+E's save dialog, the real one, up on the screen.
void export_dialog_open(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    set_save_path_prompt({});
    time_opening<QFileDialog>(state, w, "save dialog",
                              [&] { w.dashboard().actions().action("export_month")->trigger(); });
}

/// Ctrl+E with the save dialog answered at once (the tests' seam): the month read, the report written
/// and the "Exported" box painted.
void export_report(benchmark::State& state, const Store& s, const std::string& name,
                   const QString& file_type) {
    Window w(s.base, name, s.last);
    const QString path = QString::fromStdString(work_file("report").string());
    set_save_path_prompt([&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return SaveChoice(path, file_type);
    });
    QString title;
    for (auto _ : state) {
        OpenWatch<QMessageBox> watch([&](QMessageBox& box) {
            state.PauseTiming();
            title = box.windowTitle();
            if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->click();
        });
        w.dashboard().actions().action("export_month")->trigger();
        watch.require("message box");
        if (title != QStringLiteral("Exported"))
            throw std::runtime_error("the export said " + title.toStdString());
        w.settle();
        state.ResumeTiming();
    }
    set_save_path_prompt({});
}

void export_xlsx(benchmark::State& st, const Store& s, const std::string& n) {
    export_report(st, s, n, QStringLiteral("Excel workbook (*.xlsx)"));
}
void export_html(benchmark::State& st, const Store& s, const std::string& n) {
    export_report(st, s, n, QStringLiteral("HTML file (*.html)"));
}
void export_txt(benchmark::State& st, const Store& s, const std::string& n) {
    export_report(st, s, n, QStringLiteral("Text file (*.txt)"));
}

/// A right click on the entries table's first row: the row selected and its menu painted.
void entries_context_menu(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    auto* entries = w.dashboard().findChild<QTreeWidget*>("_tree");
    if (!entries) throw std::runtime_error("the dashboard has no entries table");
    QTreeWidget& tree = *entries;
    if (tree.topLevelItemCount() == 0) throw std::runtime_error("the month has no entries");
    const QPoint at = tree.visualItemRect(tree.topLevelItem(0)).center();
    time_opening<QMenu>(state, w, "context menu", [&] {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree.viewport(), &click);
    });
}

void entry_form_open(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    time_opening<EntryDialog>(state, w, "entry form",
                              [&] { w.dashboard().actions().action("add_entry")->trigger(); });
}

void payment_form_open(benchmark::State& state, const Store& s, const std::string& name) {
    Window w(s.base, name, s.last);
    w.app()._show("payments");
    w.settle();
    auto* payments = static_cast<PaymentsManagerView*>(w.app().view("payments"));
    time_opening<RecurringDialog>(state, w, "payment form",
                                  [&] { payments->actions().action("add_payment")->trigger(); });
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
    const std::vector<std::pair<const char*, Body>> actions{
        {"entry_add", entry_add},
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
        {"show_history_first_cold", history_first_cold},
        {"show_history_again", history_again},
        {"show_dashboard_again", dashboard_again},
        {"history_select", history_select},
        {"history_select_each", history_select_each},
        {"history_repaint", history_repaint},
        {"history_refresh", history_refresh},
        {"undo", undo_edit},
        {"redo", redo_edit},
        {"month_fill_open", month_fill_open},
        {"statement_open", statement_open},
        {"statement_apply", statement_apply},
        {"payment_history_open", payment_history_open},
        {"payment_history_after_write", payment_history_after_write},
        {"trend_open", trend_open},
        {"trend_all_months", trend_all_kept},
        {"trend_all_after_write", trend_all_written},
        {"trend_all_at_once", trend_all_at_once},
        {"shortcut_overview", shortcut_overview},
        {"export_dialog_open", export_dialog_open},
        {"export_xlsx", export_xlsx},
        {"export_html", export_html},
        {"export_txt", export_txt},
        {"entries_context_menu", entries_context_menu},
        {"entry_form_open", entry_form_open},
        {"payment_form_open", payment_form_open}};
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
