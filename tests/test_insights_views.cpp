// A payment's history from the payments screen, the trend from the history screen, and the due and
// projection tooltips, against a real store with a fixed clock.

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "categories.h"
#include "chart_widget.h"
#include "dashboard.h"
#include "gui_support.h"
#include "history.h"
#include "money.h"
#include "month.h"
#include "payment_history_dialog.h"
#include "payments_manager.h"
#include "support/raw_db.h"
#include "trend.h"
#include "trend_dialog.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Noon on the given day, the form the fixed clock takes.
LocalTime on(int year, int month, int day) {
    return {year, month, day, 12, 0};
}

// Expected amounts go through the same formatter as the program's own text, so a comparison with
// them tests the figure and not its format.
QString money(double amount) {
    return QString::fromStdString(money_text(amount));
}

/// Opens a month with the clock on its first day, as the dashboard opens it.
MonthRecord open_month(int year, int month) {
    // The clock stays on this day after the call, so a test sets its own "today" once its months
    // are open.
    set_fixed_clock(on(year, month, 1));
    return get_or_create_month(year, month);
}

// Gives the first entry of that name, which matters where a month holds two entries named alike.
MonthEntry entry_named(const MonthRecord& month, const std::string& name) {
    for (const MonthEntry& entry : get_month_entries(month.id))
        if (entry.name == name) return entry;
    // QVERIFY can't be used here, as it returns without a value. A missing name leaves a warning
    // in the log and a default entry, and the checks that follow fail on the figures.
    qWarning("no entry %s", name.c_str());
    return {};
}

// The clock has to be set before the toggle, because the date recorded as paid is the clock's day.
// Without an amount the entry counts as paid at its scheduled amount: 240 for the car loan in May.
// The clock is left on the day of payment.
void pay(const MonthRecord& month, const std::string& name, std::optional<double> amount, LocalTime when) {
    set_fixed_clock(when);
    toggle_entry_paid(entry_named(month, name).id, 1, amount);
}

// Making the row current is what a click would do, so the view reacts to it as to a user's
// selection. A name that is not in the tree leaves the selection as it was.
void select_row(QTreeWidget* tree, const QString& first_column) {
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        if (tree->topLevelItem(r)->text(0) == first_column) tree->setCurrentItem(tree->topLevelItem(r));
}

/// Moves the pointer over a month of the chart and gives the text it shows there.
QString hover_over(ChartWidget* chart, int slot) {
    // Slots count from 0 at the oldest month drawn.
    const QPoint point = chart->slot_centre(slot);
    QMouseEvent move(QEvent::MouseMove, point, chart->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the text read next already belongs to
    // this slot, and no real pointer has to move.
    QApplication::sendEvent(chart, &move);
    return chart->hover_text();
}

// A missing label gives a text with its name in it, so the comparison fails and says which label
// is absent, where a null pointer would crash the whole run.
QString label_text(QWidget* parent, const char* name) {
    auto* label = parent->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared, with init before and
// cleanup after each one. Every test therefore starts on a store of its own, and nothing one test
// writes can reach the next.
class InsightsViewsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { _store = std::make_unique<TempStore>(); }
    // Without this reset, init would build the next store while the last one still existed, since
    // the assignment destroys the old object only after the new one is made.
    void cleanup() { _store.reset(); }

    void history_without_a_selection_asks_for_one();
    void history_dialog_lists_the_months_figures_projection_and_chart();
    void history_of_a_payment_without_entries_or_balance();
    void history_read_as_its_row_is_selected_follows_later_writes_and_the_clock();
    void history_shown_again_holds_only_the_new_payment();
    void balance_tooltip_gives_the_projection();
    void dashboard_due_tooltips_in_the_current_and_a_past_month();
    void trend_plots_every_month_as_its_summary_gives_it();
    void trend_on_an_empty_store();
    void trend_after_a_write_shows_the_written_figures();
    void trend_all_months_read_as_it_opens_follows_a_later_write();
    void trend_shown_again_opens_on_the_last_12_months();
    void trend_store_failure_is_shown_and_opens_nothing();
    void trend_category_read_failure_is_shown_in_the_dialog();

private:
    std::unique_ptr<TempStore> _store;
};

// With no row current the view has no payment to show, and it must say so in a box and not open an
// empty dialog.
void InsightsViewsTest::history_without_a_selection_asks_for_one() {
    add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    PaymentsManagerView view;
    SeenBox box;
    // The box is modal and holds up show_payment_history until it is closed, so its answer has to
    // be arranged before the call.
    answer_box(&box);
    view.show_payment_history();
    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("Select"));
    QCOMPARE(box.text, QStringLiteral("Select a payment first."));
}

void InsightsViewsTest::history_dialog_lists_the_months_figures_projection_and_chart() {
    // The payment has to exist before the months are opened, as its entries are made when a month
    // is. Day 31, the last month 2026-01 and the balance of 2880 feed the late count and the
    // projection checked below.
    add_recurring_payment("Car loan", 240, "loan", 31, std::nullopt, std::string("2026-01"), 2880, "");
    const MonthRecord april = open_month(2025, 4);
    const MonthRecord may = open_month(2025, 5);
    const MonthRecord june = open_month(2025, 6);
    add_month_entry(june.id, "Car loan", 999, "loan", 3); // typed by hand: not the payment's
    pay(april, "Car loan", 250, on(2025, 5, 2));          // day 31 of April is the 30th: late
    pay(may, "Car loan", std::nullopt, on(2025, 5, 31));
    // This day fixes what "this year", "the last 12 months" and the projection's first payment
    // mean in the texts below.
    set_fixed_clock(on(2025, 6, 10));

    PaymentsManagerView view;
    select_row(view.findChild<QTreeWidget*>("_tree"), "Car loan");
    bool seen = false;
    // The work on the dialog is handed over in advance, because show_payment_history does not
    // return until the dialog is closed.
    when_modal<PaymentHistoryDialog>(
        [&](PaymentHistoryDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("History: Car loan"));
            // Equal minimum and maximum sizes mean the user cannot resize the dialog.
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            QCOMPARE(label_text(dialog, "_title_lbl"), QStringLiteral("Car loan"));
            QCOMPARE(label_text(dialog, "_subtitle_lbl"),
                     QStringLiteral("£240.00 a month  ·  Day 31  ·  Loan / Debt"));
            auto* tree = dialog->findChild<QTreeWidget*>("_months_tree");
            QVERIFY(tree);
            // June holds two entries named Car loan, yet there are three rows: the history goes by
            // the payment an entry was made from, not by its name.
            QCOMPARE(tree->topLevelItemCount(), 3);
            // The columns are the month, the scheduled amount, the paid amount, the date paid and
            // the difference. June is unpaid, so the last three are dashes, not zeros.
            QCOMPARE(row_texts(tree, 0), (QStringList{"June 2025", "£240.00", "—", "—", "—"}));
            QCOMPARE(row_texts(tree, 1),
                     (QStringList{"May 2025", "£240.00", "£240.00", "2025-05-31", "£0.00"}));
            // Paid 250 against 240 scheduled, so the difference is £10.00 over.
            QCOMPARE(row_texts(tree, 2),
                     (QStringList{"April 2025", "£240.00", "£250.00", "2025-05-02", "£10.00"}));
            // 250 for April and 240 for May. June is scheduled but unpaid and adds nothing.
            QCOMPARE(label_text(dialog, "_this_year_lbl"), QStringLiteral("Paid in 2025: £490.00"));
            QCOMPARE(label_text(dialog, "_last_12_lbl"),
                     QStringLiteral("Paid in the last 12 months: £490.00"));
            // 490 / 2: the average is over paid months, so June does not pull it down.
            QCOMPARE(label_text(dialog, "_average_lbl"),
                     QStringLiteral("Average per paid month: £245.00 (2 months paid)"));
            // April was due on the 30th and paid on 2 May, which is late; May was paid on the
            // 31st, its due day. June is left out of both counts.
            QCOMPARE(label_text(dialog, "_late_lbl"),
                     QStringLiteral("Paid late: 1 of 2 paid months with a due day"));
            // The 12 payments start in June 2025 and end in May 2026. Up to the last payment
            // month, January 2026, there are 8 of them, 1920 in all, which leaves 960.
            QCOMPARE(label_text(dialog, "_projection_lbl"),
                     QStringLiteral(
                         "£2,880.00 at £240.00 a month: 12 months left, cleared in May 2026 (this month's "
                         "payment counted)\nLast payment January 2026 leaves £960.00 still owed\n"
                         "Based on the balance as entered: marking payments paid does not change it"));
            // 24 monthly slots ending with June 2025; April is the 22nd.
            auto* chart = dialog->findChild<ChartWidget*>("_chart");
            // Showing the dialog activates its layout, so the chart has its real size before
            // positions in it are asked for.
            dialog->show();
            QCOMPARE(hover_over(chart, 21), QStringLiteral("April 2025\nScheduled: £240.00\nPaid: £250.00"));
            // Slot 23 is the current month. An unpaid entry still shows its scheduled amount with
            // a dash for the paid one, while a month without the payment reads "No entry".
            QCOMPARE(hover_over(chart, 23), QStringLiteral("June 2025\nScheduled: £240.00\nPaid: —"));
            QCOMPARE(hover_over(chart, 0), QStringLiteral("July 2023\nNo entry"));
            // The value labels run upwards from zero, so the first is the bottom of the axis.
            QCOMPARE(chart->value_labels().first(), QStringLiteral("£0"));
            QVERIFY(chart->value_labels().last().startsWith("£"));
            dialog->findChild<QPushButton*>("close_btn")->click();
        },
        &seen);
    view.show_payment_history();
    QVERIFY(seen);
}

// A payment's months are read on a worker as its row is selected; the dialog shows what a read of its own
// would: another program's write after that read, a payment selected since, and a later day on the clock.
void InsightsViewsTest::history_read_as_its_row_is_selected_follows_later_writes_and_the_clock() {
    add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    // Both payments are there before the months open, so each has an entry in December and in
    // January; only Rent's are paid.
    add_recurring_payment("Phone", 20, "other", 3, std::nullopt, std::nullopt, 0, "");
    const MonthRecord december = open_month(2024, 12);
    const MonthRecord january = open_month(2025, 1);
    pay(december, "Rent", std::nullopt, on(2024, 12, 1));
    pay(january, "Rent", std::nullopt, on(2025, 1, 1));
    set_fixed_clock(on(2025, 1, 20));

    PaymentsManagerView view;
    auto* payments = view.findChild<QTreeWidget*>("_tree");
    // One showing of the history for whatever row is selected. It gives the first three columns of
    // each row, then the year's total, as plain strings, since the dialog is closed by the time
    // they are compared.
    const auto history_shown = [&view](const std::function<void()>& before_the_opening) {
        QStringList shown;
        bool seen = false;
        when_modal<PaymentHistoryDialog>(
            [&](PaymentHistoryDialog* dialog) {
                auto* tree = dialog->findChild<QTreeWidget*>("_months_tree");
                for (int r = 0; tree && r < tree->topLevelItemCount(); ++r)
                    shown << row_texts(tree, r).mid(0, 3).join(" | ");
                shown << label_text(dialog, "_this_year_lbl");
                dialog->findChild<QPushButton*>("close_btn")->click();
            },
            &seen);
        // Waiting first makes sure the change comes after the worker's read. Without it the worker
        // might pick the change up by itself, and the test would pass even if an outdated read
        // were shown.
        view.wait_for_history_read();
        before_the_opening();
        view.show_payment_history();
        // An opening that failed gives an empty list, and the warning tells that apart from a
        // history with wrong rows.
        if (!seen) qWarning("the history did not open");
        return shown;
    };

    // Rent is selected once for the next three showings. The later changes must therefore be
    // noticed at the opening, with no new selection to start another read.
    select_row(payments, "Rent");
    const QStringList rent{"January 2025 | £950.00 | £950.00", "December 2024 | £950.00 | £950.00",
                           "Paid in 2025: £950.00"};
    QCOMPARE(history_shown([] {}), rent);
    // A second connection writes past the store's own functions, as another program would.
    // January's paid amount and the 2025 total must both become 900, while December stays as it
    // was.
    QCOMPARE(history_shown([&] {
                 RawConnection(db_path()).exec(
                     "UPDATE month_entries SET amount_paid = 900 WHERE name = 'Rent' AND month_id = " +
                     std::to_string(january.id));
             }),
             (QStringList{"January 2025 | £950.00 | £900.00", "December 2024 | £950.00 | £950.00",
                          "Paid in 2025: £900.00"}));
    // Nothing in the file changes here, only the day. The rows stay, but the total now covers
    // 2026, in which nothing was paid.
    QCOMPARE(history_shown([] { set_fixed_clock(on(2026, 2, 1)); }),
             (QStringList{"January 2025 | £950.00 | £900.00", "December 2024 | £950.00 | £950.00",
                          "Paid in 2026: £0.00"}));

    // The rows must be Phone's, not those left from Rent. The clock is still in 2026.
    select_row(payments, "Phone");
    QCOMPARE(history_shown([] {}),
             (QStringList{"January 2025 | £20.00 | —", "December 2024 | £20.00 | —", "Paid in 2026: £0.00"}));
}

// The screen keeps its dialog between showings: the second one, for a payment without entries or balance,
// shows nothing of the first, at the dialog's own size and place, however the first was left.
void InsightsViewsTest::history_shown_again_holds_only_the_new_payment() {
    add_recurring_payment("Car loan", 240, "loan", 31, std::nullopt, std::string("2026-01"), 2880, "");
    const MonthRecord may = open_month(2025, 5);
    pay(may, "Car loan", std::nullopt, on(2025, 5, 31));
    // Added after May was opened, so the gym has no entry in it, and without a balance it has no
    // projection either. The car loan has both, which makes anything left over from it visible.
    add_recurring_payment("Gym", 29.99, "other", std::nullopt, std::nullopt, std::nullopt, 0, "");
    set_fixed_clock(on(2025, 6, 10));
    PaymentsManagerView view;
    auto* payments = view.findChild<QTreeWidget*>("_tree");

    // Values copied out of the dialog while it is open, because the same dialog is filled anew for
    // the next payment.
    struct Shown {
        QString title;
        QSize size;
        QPoint place;
        QStringList months;
        // The number of month tables found in the dialog; more than one would mean the earlier
        // content was not removed.
        int tables = 0;
        bool projection = false;
        QString average;
    };
    // Selects the payment, waits for its months and opens the history once. The size and place are
    // noted before the dialog is moved, so they are those it opened with.
    const auto shown_for = [&](const QString& name) {
        Shown shown;
        bool seen = false;
        when_modal<PaymentHistoryDialog>(
            [&](PaymentHistoryDialog* dialog) {
                shown.title = dialog->windowTitle();
                shown.size = dialog->size();
                shown.place = dialog->pos();
                const QList<QTreeWidget*> tables = dialog->findChildren<QTreeWidget*>("_months_tree");
                shown.tables = static_cast<int>(tables.size());
                for (int r = 0; !tables.isEmpty() && r < tables.first()->topLevelItemCount(); ++r)
                    shown.months << tables.first()->topLevelItem(r)->text(0);
                shown.projection = dialog->findChild<QLabel*>("_projection_lbl") != nullptr;
                shown.average = label_text(dialog, "_average_lbl");
                dialog->move(dialog->pos() + QPoint(40, 30)); // as if dragged away, then closed
                dialog->findChild<QPushButton*>("close_btn")->click();
            },
            &seen);
        select_row(payments, name);
        view.wait_for_history_read();
        view.show_payment_history();
        if (!seen) qWarning("the history did not open");
        return shown;
    };

    const Shown loan = shown_for("Car loan");
    QCOMPARE(loan.title, QStringLiteral("History: Car loan"));
    QCOMPARE(loan.months, (QStringList{"May 2025"}));
    QVERIFY(loan.projection);

    const Shown gym = shown_for("Gym");
    QCOMPARE(gym.title, QStringLiteral("History: Gym"));
    // Exactly one table, and an empty one: the car loan's table was replaced, not joined by a
    // second.
    QCOMPARE(gym.tables, 1);
    QCOMPARE(gym.months, QStringList());
    QVERIFY(!gym.projection);
    QCOMPARE(gym.average, QStringLiteral("Average per paid month: — (0 months paid)"));
    QCOMPARE(gym.size, loan.size);
    // The first showing ended 40 to the right and 30 down from here, so an equal place means the
    // dialog was put back before it was shown again.
    QCOMPARE(gym.place, loan.place);
}

void InsightsViewsTest::history_of_a_payment_without_entries_or_balance() {
    // No month is opened in this test, so the payment exists with no entry at all.
    add_recurring_payment("Gym", 29.99, "other", std::nullopt, std::nullopt, std::nullopt, 0, "");
    set_fixed_clock(on(2025, 6, 10));
    PaymentsManagerView view;
    select_row(view.findChild<QTreeWidget*>("_tree"), "Gym");
    bool seen = false;
    when_modal<PaymentHistoryDialog>(
        [&](PaymentHistoryDialog* dialog) {
            QCOMPARE(dialog->findChild<QTreeWidget*>("_months_tree")->topLevelItemCount(), 0);
            QCOMPARE(label_text(dialog, "_average_lbl"),
                     QStringLiteral("Average per paid month: — (0 months paid)"));
            // With no paid month to count, the label gives a sentence of its own and not "0 of 0".
            QCOMPARE(label_text(dialog, "_late_lbl"),
                     QStringLiteral("Paid late: no paid month with a due day"));
            QVERIFY(!dialog->findChild<QLabel*>("_projection_lbl"));
            // The pointer has not been over the chart, so there is no text to show.
            QCOMPARE(dialog->findChild<ChartWidget*>("_chart")->hover_text(), QString());
        },
        &seen);
    view.show_payment_history();
    QVERIFY(seen);
}

void InsightsViewsTest::balance_tooltip_gives_the_projection() {
    // 1000 at 300 takes 4 payments, June to September 2025. Up to December there would be 7, or
    // 2100, which is 1100 more than owed.
    add_recurring_payment("Car loan", 300, "loan", 5, std::nullopt, std::string("2025-12"), 1000, "");
    add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    // A balance with a monthly amount of 0 can't be projected, since no number of payments would
    // clear it.
    add_recurring_payment("Interest free", 0, "loan", 1, std::nullopt, std::nullopt, 500, "");
    set_fixed_clock(on(2025, 6, 10));
    PaymentsManagerView view;
    auto* tree = view.findChild<QTreeWidget*>("_tree");
    // Column 4 is the Balance column. A row that is not found gives a text of its own, because an
    // empty one would pass for "no tooltip".
    auto tooltip_of = [&](const QString& name) {
        for (int r = 0; r < tree->topLevelItemCount(); ++r)
            if (tree->topLevelItem(r)->text(0) == name) return tree->topLevelItem(r)->toolTip(4);
        return QStringLiteral("<no row>");
    };
    QCOMPARE(
        tooltip_of("Car loan"),
        QStringLiteral("£1,000.00 at £300.00 a month: 4 months left, cleared in September 2025 (this month's "
                       "payment counted)\nLast payment December 2025 pays £1,100.00 more than owed\n"
                       "Based on the balance as entered: marking payments paid does not change it"));
    QCOMPARE(tooltip_of("Rent"), QString());
    QCOMPARE(tooltip_of("Interest free"), QString());
    QCOMPARE(tree->topLevelItem(0)->toolTip(0), QString()); // only the Balance cell
}

void InsightsViewsTest::dashboard_due_tooltips_in_the_current_and_a_past_month() {
    // Set around 12 May: three days ahead, the day itself, two days before, and day 31, which is
    // 19 days ahead in May and has to be clamped in April.
    const std::pair<const char*, int> days[] = {
        {"Energy", 15}, {"Council Tax", 12}, {"Phone", 10}, {"Rent", 31}};
    for (const auto& [name, day] : days)
        add_recurring_payment(name, 50, "direct_debit", day, std::nullopt, std::nullopt, 0, "");
    add_recurring_payment("Groceries", 400, "variable", std::nullopt, std::nullopt, std::nullopt, 0, "");
    const MonthRecord april = open_month(2025, 4);
    open_month(2025, 5);
    // Paid in April only, so Phone is overdue in May and has no tooltip in April.
    pay(april, "Phone", std::nullopt, on(2025, 4, 10));
    set_fixed_clock(on(2025, 5, 12));

    DashboardView view;
    auto* tree = view.findChild<QTreeWidget*>("_tree");
    // Gives each row's tooltip by its name. The due text should be the same in every column, so a
    // column that differs replaces the text with a marker, and the comparison for that row fails.
    auto tips = [&] {
        QMap<QString, QString> by_name;
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            QTreeWidgetItem* row = tree->topLevelItem(r);
            by_name[row->text(0)] = row->toolTip(0);
            for (int c = 1; c < tree->columnCount(); ++c)
                if (row->toolTip(c) != row->toolTip(0)) by_name[row->text(0)] = "<differs by column>";
        }
        return by_name;
    };
    QMap<QString, QString> may = tips();
    QCOMPARE(may["Energy"], QStringLiteral("Due in 3 days"));
    QCOMPARE(may["Council Tax"], QStringLiteral("Due today"));
    QCOMPARE(may["Phone"], QStringLiteral("Overdue by 2 days"));
    QCOMPARE(may["Rent"], QStringLiteral("Due in 19 days"));
    QCOMPARE(may["Groceries"], QString());

    // The view opened on May, the clock's month, so one step back is April.
    view.findChild<QPushButton*>("_prev_btn")->click();
    QCOMPARE(view.month(), 4);
    QMap<QString, QString> past = tips();
    // Day 31 becomes 30 April, and a past month names the date in place of a number of days.
    QCOMPARE(past["Rent"], QStringLiteral("Unpaid, was due 30 April 2025"));
    QCOMPARE(past["Energy"], QStringLiteral("Unpaid, was due 15 April 2025"));
    QCOMPARE(past["Phone"], QString()); // paid
    QCOMPARE(past["Groceries"], QString());

    // Two steps, from April through May to June.
    view.findChild<QPushButton*>("_next_btn")->click();
    view.findChild<QPushButton*>("_next_btn")->click();
    QCOMPARE(view.month(), 6);
    // June is after the clock's month, so even unpaid entries with a due day have nothing to say
    // yet.
    for (const QString& tip : tips())
        QCOMPARE(tip, QString()); // a month still to come
}

void InsightsViewsTest::trend_plots_every_month_as_its_summary_gives_it() {
    add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    add_recurring_payment("Card", 60, "credit_card", 9, std::nullopt, std::nullopt, 0, "");
    std::vector<MonthRecord> months;
    for (int i = 0; i < 14; ++i) { // December 2024 to January 2026
        // The count starts from December: i = 0 gives 11 / 12 = 0 and 11 % 12 + 1 = 12, December
        // 2024; i = 1 gives January 2025; i = 13 gives 24 / 12 = 2, January 2026.
        const int year = 2024 + (11 + i) / 12;
        const int month = (11 + i) % 12 + 1;
        months.push_back(open_month(year, month));
        // Every month has a different income, 1000 to 1130, so a chart shifted by one slot cannot
        // match.
        update_month_income(months.back().id, 1000 + 10 * i);
    }
    // March 2025, with the card paid at 75.50 where 60 was scheduled: the trend has to count what
    // was paid.
    pay(months[3], "Card", 75.5, on(2025, 3, 9));
    add_month_entry(months[13].id, "Boiler", 400, "other", std::nullopt);
    set_fixed_clock(on(2026, 1, 5));

    HistoryView view;
    bool seen = false;
    when_modal<TrendDialog>(
        [&](TrendDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Trend"));
            auto* range = dialog->findChild<QComboBox*>("_range_menu");
            auto* chart = dialog->findChild<ChartWidget*>("_chart");
            auto* categories = dialog->findChild<QTreeWidget*>("_categories_tree");
            dialog->show();
            QCOMPARE(range->currentText(), QStringLiteral("Last 12 months"));
            // The last 12 months on record, in calendar order: February 2025 to January 2026.
            for (int slot = 0; slot < 12; ++slot) {
                // Of 14 months the last 12 are drawn, so slot 0 is the third month made, February
                // 2025.
                const MonthRecord& month = months[static_cast<std::size_t>(slot + 2)];
                const MonthSummary s = get_month_summary(month.id);
                // The names are indexed by the month's number itself, 1 for January, with no 1
                // taken off.
                const QString expected =
                    QString::fromUtf8(MONTH_NAMES[static_cast<std::size_t>(month.month)]) + ' ' +
                    QString::number(month.year) + "\nIncome: " + money(s.income) +
                    "\nTotal out: " + money(s.total_out) + "\nTotal savings: " + money(s.total_savings);
                QCOMPARE(hover_over(chart, slot), expected);
            }
            QCOMPARE(label_text(dialog, "_categories_title"),
                     QStringLiteral("Outgoings per category, February 2025 to January 2026 (12 months)"));
            QCOMPARE(categories->topLevelItemCount(), 3);
            // Rent is 12 times 950. The total out is 11,400 + 735.50 + 400 = 12,535.50, of which
            // rent is 90.9%. The categories come with the largest first.
            QCOMPARE(row_texts(categories, 0),
                     (QStringList{"Direct Debit", "£11,400.00", "£950.00", "90.9%"}));
            // Eleven months at 60 and one at 75.50 make 735.50. The average divides by the 12
            // months of the range, not by the months that have such an entry, so the single 400
            // below averages 33.33.
            QCOMPARE(row_texts(categories, 1), (QStringList{"Credit Card", "£735.50", "£61.29", "5.9%"}));
            QCOMPARE(row_texts(categories, 2), (QStringList{"Other", "£400.00", "£33.33", "3.2%"}));

            // The third choice of the menu. The chart and the table are refilled before the call
            // returns, so they can be checked at once.
            range->setCurrentIndex(2);
            QCOMPARE(range->currentText(), QStringLiteral("All months"));
            QCOMPARE(hover_over(chart, 0).section('\n', 0, 0), QStringLiteral("December 2024"));
            QCOMPARE(hover_over(chart, 13).section('\n', 0, 0), QStringLiteral("January 2026"));
            QCOMPARE(label_text(dialog, "_categories_title"),
                     QStringLiteral("Outgoings per category, December 2024 to January 2026 (14 months)"));
            // 14 months at 950: the table follows the chosen range along with the chart.
            QCOMPARE(row_texts(categories, 0).at(1), QStringLiteral("£13,300.00"));
            // Month names along the bottom, none for a slot between labels.
            const auto labels = chart->month_labels();
            QVERIFY(!labels.empty());
            for (const auto& [slot, text] : labels)
                QVERIFY2(text.contains(' '), qPrintable(text));
            // Slot 0 is December 2024, yet the first label is a January, so the labels do not
            // simply start at the first slot.
            QCOMPARE(labels.front().second.left(3), QStringLiteral("Jan"));
        },
        &seen);
    view.show_trend();
    QVERIFY(seen);
}

// The trend takes the list's figures only while the file is as the list read it: a write since, by this
// program or another, is charted.
void InsightsViewsTest::trend_after_a_write_shows_the_written_figures() {
    const MonthRecord april = open_month(2025, 4);
    const MonthRecord may = open_month(2025, 5);
    update_month_income(april.id, 1200);
    update_month_income(may.id, 1300);
    set_fixed_clock(on(2025, 5, 20));
    HistoryView view;
    // Opens the trend from the same view each time and gives the second line of the hover text,
    // the income. The view's list is not reloaded by the test in between, so new figures can only
    // come from the view noticing the write.
    const auto income_charted = [&view](int slot) {
        QString income;
        bool seen = false;
        when_modal<TrendDialog>(
            [&](TrendDialog* dialog) {
                income = hover_over(dialog->findChild<ChartWidget*>("_chart"), slot).section('\n', 1, 1);
            },
            &seen);
        view.show_trend();
        if (!seen) qWarning("the trend did not open");
        return income;
    };
    // Two months are on record: slot 0 is April and slot 1 is May.
    QCOMPARE(income_charted(1), QStringLiteral("Income: ") + money(1300));

    update_month_income(may.id, 1450.5);
    QCOMPARE(income_charted(1), QStringLiteral("Income: ") + money(1450.5));
    // This write goes round the store's functions, so the view can learn of it only from the file.
    RawConnection(db_path()).exec("UPDATE months SET income = 999.99 WHERE id = " + std::to_string(april.id));
    QCOMPARE(income_charted(0), QStringLiteral("Income: ") + money(999.99));
    QCOMPARE(income_charted(1), QStringLiteral("Income: ") + money(1450.5));
}

// "All months" is read on a worker as the dialog opens; a change after that read, here by another program,
// is what the choice shows, and without one the choice shows what a read of its own gives.
void InsightsViewsTest::trend_all_months_read_as_it_opens_follows_a_later_write() {
    add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    std::vector<MonthRecord> months;
    // Fifteen months, so that "All months" and the last 12 give different totals.
    for (int i = 0; i < 15; ++i) // January 2025 to March 2026
        months.push_back(open_month(2025 + i / 12, i % 12 + 1));
    set_fixed_clock(on(2026, 3, 5));
    HistoryView view;
    // One showing of the trend in which a change can be made between the read for "All months" and
    // the choice of it. It gives the first row of the category table.
    const auto all_months_rent = [&view](const std::function<void()>& before_the_choice) {
        QStringList row;
        bool seen = false;
        when_modal<TrendDialog>(
            [&](TrendDialog* dialog) {
                // The read has to be over before the change is made, or it might already contain
                // it and prove nothing.
                dialog->wait_for_all_months_read();
                before_the_choice();
                dialog->findChild<QComboBox*>("_range_menu")->setCurrentIndex(2);
                row = row_texts(dialog->findChild<QTreeWidget*>("_categories_tree"), 0);
            },
            &seen);
        view.show_trend();
        if (!seen) qWarning("the trend did not open");
        return row;
    };
    // 15 times 950 is 14,250, and as the only category it is 100% of the total.
    QCOMPARE(all_months_rent([] {}), (QStringList{"Direct Debit", "£14,250.00", "£950.00", "100.0%"}));
    // The same total asked of the store directly, over January 2025 to March 2026.
    QCOMPARE(get_category_totals({2025, 1}, {2026, 3}),
             (std::vector<CategoryTotal>{{"direct_debit", 14250}}));

    const std::string first = std::to_string(months.front().id);
    // January 2025 lies outside the last 12 months, so only the "All months" figures can show the
    // change: 50 more makes 14,300, and over 15 months the average is 953.33.
    QCOMPARE(all_months_rent([&] {
                 RawConnection(db_path()).exec("UPDATE month_entries SET amount = 1000 WHERE month_id = " +
                                               first);
             }),
             (QStringList{"Direct Debit", "£14,300.00", "£953.33", "100.0%"}));
    // A new showing with no change in between gives the written figures again, not those of the
    // first read.
    QCOMPARE(all_months_rent([] {}), (QStringList{"Direct Debit", "£14,300.00", "£953.33", "100.0%"}));
}

// The history keeps its trend dialog between showings: after "All months" was chosen, the next showing
// opens on the last 12 months again, with nothing left of the last.
void InsightsViewsTest::trend_shown_again_opens_on_the_last_12_months() {
    add_recurring_payment("Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    for (int i = 0; i < 15; ++i) // January 2025 to March 2026
        open_month(2025 + i / 12, i % 12 + 1);
    set_fixed_clock(on(2026, 3, 5));
    HistoryView view;
    struct Shown {
        QString range;
        QString categories;
        QStringList first_row;
        int menus = 0;
    };
    // Notes what the dialog opened with and only then chooses "All months", so it is closed on
    // that choice and the next showing has something to undo.
    const auto shown_then_all_chosen = [&view] {
        Shown shown;
        bool seen = false;
        when_modal<TrendDialog>(
            [&](TrendDialog* dialog) {
                auto* range = dialog->findChild<QComboBox*>("_range_menu");
                shown = {range->currentText(), label_text(dialog, "_categories_title"),
                         row_texts(dialog->findChild<QTreeWidget*>("_categories_tree"), 0),
                         static_cast<int>(dialog->findChildren<QComboBox*>("_range_menu").size())};
                range->setCurrentIndex(2);
            },
            &seen);
        view.show_trend();
        if (!seen) qWarning("the trend did not open");
        return shown;
    };
    const Shown first = shown_then_all_chosen();
    const Shown again = shown_then_all_chosen();
    QCOMPARE(first.range, QStringLiteral("Last 12 months"));
    QCOMPARE(again.range, first.range);
    QCOMPARE(again.categories,
             QStringLiteral("Outgoings per category, April 2025 to March 2026 (12 months)"));
    // 12 months at 950. With the earlier choice still in force it would be 14,250 over 15 months.
    QCOMPARE(again.first_row, (QStringList{"Direct Debit", "£11,400.00", "£950.00", "100.0%"}));
    // A single range menu shows that the second showing did not add its controls to the first
    // one's.
    QCOMPARE(again.menus, 1);
}

void InsightsViewsTest::trend_on_an_empty_store() {
    // No month has been opened, so the list is empty; the trend still opens, with a title that
    // says so.
    HistoryView view;
    bool seen = false;
    when_modal<TrendDialog>(
        [&](TrendDialog* dialog) {
            QCOMPARE(label_text(dialog, "_categories_title"),
                     QStringLiteral("Outgoings per category: no months on record"));
            QCOMPARE(dialog->findChild<QTreeWidget*>("_categories_tree")->topLevelItemCount(), 0);
            // A chart without months has nothing under the pointer, and asking for its first slot
            // must not fail.
            QCOMPARE(hover_over(dialog->findChild<ChartWidget*>("_chart"), 0), QString());
        },
        &seen);
    view.show_trend();
    QVERIFY(seen);
}

/// Overwrites the store's file with bytes that are no database.
void spoil_store_file() {
    QFile file(QString::fromStdString(db_path().string()));
    // A failure here returns from this helper only; the calling test goes on with the store intact
    // and fails at its own checks.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are needed: SQLite takes an empty file for a new database, so truncating alone
    // would not make a read fail.
    file.write(QByteArray(4096, 'x'));
}

void InsightsViewsTest::trend_category_read_failure_is_shown_in_the_dialog() {
    open_month(2025, 5);
    HistoryView view;
    bool seen = false;
    SeenBox box;
    when_modal<TrendDialog>(
        [&](TrendDialog* dialog) {
            // Spoiled only once the dialog is open, so the opening succeeds on a good file and the
            // failure belongs to the range chosen next.
            spoil_store_file();
            // The error box appears inside setCurrentIndex and waits there for its answer, so the
            // answer is set up first.
            answer_box(&box);
            dialog->findChild<QComboBox*>("_range_menu")->setCurrentIndex(2);
            QVERIFY(box.shown);
            QCOMPARE(box.title, QStringLiteral("Database Error"));
            QCOMPARE(label_text(dialog, "_categories_title"),
                     QStringLiteral("Outgoings per category could not be read"));
            // The rows of the range shown before are gone: old figures under a title that reports
            // a failure would mislead.
            QCOMPARE(dialog->findChild<QTreeWidget*>("_categories_tree")->topLevelItemCount(), 0);
        },
        &seen);
    view.show_trend();
    QVERIFY(seen);
}

void InsightsViewsTest::trend_store_failure_is_shown_and_opens_nothing() {
    HistoryView view;
    // Spoiled after the view was made, so the view's own reading is past and the error comes from
    // show_trend.
    spoil_store_file();
    SeenBox box;
    answer_box(&box);
    view.show_trend();
    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("Database Error"));
    QVERIFY(box.text.startsWith("The action was not completed."));
    // Once the box is answered no dialog may be left open, not even an empty trend.
    QVERIFY(!QApplication::activeModalWidget());
}

// Makes the application object the widgets need and runs the test slots. The moc file is included
// below because a class with Q_OBJECT declared in a source file needs its generated code in the
// same unit.
QTEST_MAIN(InsightsViewsTest)
#include "test_insights_views.moc"
