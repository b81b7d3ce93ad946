// "Update from recurring payments" as the user meets it: the empty-month hint, the dialog, and the
// dashboard after Apply or Cancel, on a real store; and the Payments screen's hint.
#include <QCheckBox>
#include <QKeySequence>
#include <QScrollArea>

#include <fstream>

#include "dashboard_support.h"
#include "month_fill_dialog.h"
#include "payments_manager.h"
#include "recurring_dialog.h"
#include "seen_pixels.h"
#include "store_guard.h"
#include "support/files.h"

using namespace paylune;
using namespace paylune::testing;
using paylune::testing::ui::column_texts;

namespace {

const QString EMPTY_MONTH_HINT = QStringLiteral(
    "No payments in this month yet — click here or press Ctrl+U to update from recurring payments");

// The category is fixed to direct debit, so the rows in these tests are ordered by day alone, with
// a missing day first.
std::int64_t add_payment(const std::string& name, double amount, std::optional<std::int64_t> day,
                         std::optional<std::string> end = std::nullopt) {
    return add_recurring_payment(name, amount, "direct_debit", day, std::nullopt, end, 0, "");
}

// Both the dashboard and the Payments screen name their hint label this way. The result is null if
// the screen has no such label.
QLabel* hint_of(QWidget* screen) {
    return screen->findChild<QLabel*>("_empty_hint");
}

/// The check boxes of the dialog, top to bottom, as "text [x]" or "text [ ]".
QStringList rows_of(MonthFillDialog* dialog) {
    QStringList rows;
    // Qt reads a single & in a check box text as a shortcut mark, so a literal one is stored
    // doubled; "M&&S card" is turned back into "M&S card" here.
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        rows << box->text().replace("&&", "&") + (box->isChecked() ? " [x]" : " [ ]");
    return rows;
}

/// What the dialog showed before its handler answered it.
struct SeenDialog {
    // Stays false if no dialog came up, so tests check it before trusting the other fields.
    bool shown = false;
    QString title, month;
    QStringList rows;
    QSize size;
    bool modal = false;
};

/// Arms the next MonthFillDialog: records it, unticks the rows named, then presses the key.
void answer_dialog(SeenDialog* seen, const QStringList& untick, Qt::Key key) {
    // Has to be armed before the action that opens the dialog, because a modal dialog holds up the
    // caller until it is answered. The lambda copies the pointer, so the SeenDialog must live
    // until then.
    when_modal<MonthFillDialog>([=](MonthFillDialog* dialog) {
        seen->shown = true;
        seen->title = dialog->windowTitle();
        seen->month = dialog->findChild<QLabel*>("_month_title")->text();
        seen->rows = rows_of(dialog);
        seen->size = dialog->size();
        seen->modal = dialog->isModal();
        // Compares the part before the first separator: "Phone  ·  £25.50  ·  no day" gives
        // "Phone". This is the raw text, so a name with & would have to be passed with it doubled.
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            if (untick.contains(box->text().section("  ·  ", 0, 0))) box->setChecked(false);
        // Return applies the ticked rows and Escape cancels.
        QTest::keyClick(dialog, key);
    });
}

} // namespace

class TestMonthFill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }

    void empty_month_hint_opens_the_dialog_and_apply_fills_the_month();
    void hint_sits_in_the_table_and_follows_the_rows();
    void escape_cancels_and_changes_nothing();
    void ended_and_deleted_payments_are_offered_for_removal_but_paid_ones_never();
    void nothing_to_update_is_said_without_a_dialog();
    void change_while_the_dialog_is_open_is_refused_and_the_month_reloaded();
    void store_failure_is_shown_and_the_month_kept();
    void payments_screen_hint_names_the_add_button_and_opens_the_form();
};

void TestMonthFill::empty_month_hint_opens_the_dialog_and_apply_fills_the_month() {
    DashboardFixture f;
    f.open(); // a first start: December 2025 is opened before any recurring payment exists
    QVERIFY(hint_of(&f.view())->isVisible());
    QCOMPARE(hint_of(&f.view())->text(), EMPTY_MONTH_HINT);

    add_payment("Rent", 950, 1);
    add_payment("Phone", 25.5, std::nullopt);
    add_payment("M&S card", 40, 12);
    SeenDialog seen;
    answer_dialog(&seen, {"Phone"}, Qt::Key_Return);
    // The click returns after the dialog has been answered and closed, so the checks below see the
    // final state.
    QTest::mouseClick(hint_of(&f.view()), Qt::LeftButton);

    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Update from recurring payments"));
    QCOMPARE(seen.month, QStringLiteral("December 2025"));
    QVERIFY(seen.modal);
    QCOMPARE(seen.size, QSize(480, 420));
    // Recorded before Phone was unticked, which is why all three rows show [x]: rows start out
    // ticked.
    QCOMPARE(seen.rows, QStringList({"Phone  ·  £25.50  ·  no day [x]", "Rent  ·  £950.00  ·  day 1 [x]",
                                     "M&S card  ·  £40.00  ·  day 12 [x]"}));

    QCOMPARE(column_texts(f.tree(), 0), QStringList({"Rent", "M&S card"}));
    QCOMPARE(row_texts(f.tree(), 0),
             QStringList({"Rent", "Direct Debit", "Day 1", "£950.00", "—", "Unpaid", "—"}));
    // 950 for Rent plus 40 for the M&S card; the unticked Phone at 25.50 isn't counted.
    QCOMPARE(f.card("total_out"), QStringLiteral("£990.00"));
    QCOMPARE(f.label("_status_lbl")->text(), QStringLiteral("0 of 2 paid"));
    QVERIFY(!hint_of(&f.view())->isVisible());
    // Without the link to its payment, an entry would look as if added by hand and its payment
    // would be offered again.
    for (const MonthEntry& entry : f.december_entries())
        QVERIFY(entry.recurring_payment_id.has_value());

    // The unticked payment is offered again next time, and nothing else.
    SeenDialog again;
    answer_dialog(&again, {}, Qt::Key_Escape);
    f.view().update_from_recurring();
    QCOMPARE(again.rows, QStringList({"Phone  ·  £25.50  ·  no day [x]"}));
}

void TestMonthFill::hint_sits_in_the_table_and_follows_the_rows() {
    DashboardFixture f;
    add_payment("Rent", 950, 1);
    // The payment is added before the dashboard opens, the reverse of the first-start test, so the
    // month has a row and the hint must stay hidden.
    f.open(); // December is seeded with Rent
    QLabel* hint = hint_of(&f.view());
    QCOMPARE(hint->parentWidget(), f.tree()->viewport());
    QVERIFY(!hint->isVisible());

    // Stepping back to a month whose previous month is on record and empty shows an empty month.
    get_or_create_month(2025, 10);
    // October is seeded with Rent when opened, so its entries are deleted by hand. November is
    // then opened by the step back and copies an empty October.
    f.run_sql("DELETE FROM month_entries WHERE month_id = (SELECT id FROM months WHERE month = 10)");
    QTest::mouseClick(f.button("_prev_btn"), Qt::LeftButton);
    QCOMPARE(f.label("_month_lbl")->text(), QStringLiteral("November  2025"));
    QCOMPARE(f.tree()->topLevelItemCount(), 0);
    QVERIFY(hint->isVisible());
    QVERIFY(f.tree()->viewport()->rect().contains(hint->geometry()));
    // Muted text straight on the table's rows, with no fill of its own.
    const QImage seen = seen_on_window(hint);
    // Looks at the pixels as drawn on the window: the muted colour must appear as text, and the
    // top right corner, clear of the text, must still show the row background.
    QVERIFY(shows_colour(seen, theme::MUTED));
    QCOMPARE(seen.pixel(seen.width() - 1, 0), theme::ROW_BG.rgb());
    // At the smallest window the dashboard gets (960 less the 215 sidebar) the line still fits whole.
    f.view().resize(745, 600);
    // Lets the resize and the layout events be handled before the geometry is read.
    QTest::qWait(50);
    // A width equal to the size hint means that the text isn't cut off.
    QCOMPARE(hint->width(), hint->sizeHint().width());
    QVERIFY(f.tree()->viewport()->rect().contains(hint->geometry()));

    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QCOMPARE(column_texts(f.tree(), 0), QStringList({"Rent"}));
    QVERIFY(!hint->isVisible());
}

void TestMonthFill::escape_cancels_and_changes_nothing() {
    DashboardFixture f;
    f.open();
    add_payment("Rent", 950, 1);
    // Read after the payment was added, so opening and cancelling the dialog is all that could
    // change the file before the comparison.
    const std::string before = file_bytes(db_path());
    SeenDialog seen;
    answer_dialog(&seen, {}, Qt::Key_Escape);
    QTest::mouseClick(hint_of(&f.view()), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(f.tree()->topLevelItemCount(), 0);
    QVERIFY(f.december_entries().empty());
    QCOMPARE(file_bytes(db_path()), before);
}

void TestMonthFill::ended_and_deleted_payments_are_offered_for_removal_but_paid_ones_never() {
    DashboardFixture f;
    const std::int64_t gym = add_payment("Gym", 30, 9);
    const std::int64_t loan = add_payment("Car loan", 210, 28);
    add_payment("Rent", 950, 1);
    add_payment("Magazine", 4, 15);
    get_or_create_month(2025, 11); // seeded with all four; December copies November
    delete_recurring_payment(gym);
    update_recurring_payment(loan, "Car loan", 210, "direct_debit", 28, std::nullopt, "2025-11", 0, "", 1);
    f.run_sql("UPDATE recurring_payments SET is_active = 0 WHERE name = 'Magazine'");
    f.open();
    // Day 1 sorts first, so entry 0 is Rent.
    toggle_entry_paid(f.december_entries().at(0).id, 1, 950.0); // Rent, paid: never offered
    // An end of 2025-10 would make Rent count as ended for December; being paid is the one thing
    // that keeps it off the list. The end is moved after December was opened, so the entry is
    // already there.
    f.run_sql("UPDATE recurring_payments SET end_month = '2025-10' WHERE name = 'Rent'");
    // The payment and the end month were written behind the dashboard's back, so it has to read
    // the month again.
    f.view()._load();
    add_month_entry(f.december().id, "Window cleaner", 15, "other", 3); // by hand: never offered

    SeenDialog seen;
    answer_dialog(&seen, {}, Qt::Key_Return);
    f.view().update_from_recurring();
    // Ordered by day: 9, 15 and 28. The loan's last month is November, so December is the first
    // month it no longer covers.
    QCOMPARE(seen.rows, QStringList({"Gym  ·  £30.00  ·  deleted [x]", "Magazine  ·  £4.00  ·  inactive [x]",
                                     "Car loan  ·  £210.00  ·  ended 2025-11 [x]"}));
    QCOMPARE(column_texts(f.tree(), 0), QStringList({"Rent", "Window cleaner"}));
    QCOMPARE(f.label("_status_lbl")->text(), QStringLiteral("1 of 2 paid"));
}

void TestMonthFill::nothing_to_update_is_said_without_a_dialog() {
    DashboardFixture f;
    add_payment("Rent", 950, 1);
    f.open();
    bool dialog_seen = false;
    // Watches for a dialog that must not come; its handler does nothing, and the flag alone
    // records that it was seen.
    when_modal<MonthFillDialog>([](MonthFillDialog*) {}, &dialog_seen, 300);
    SeenBox box;
    answer_box(&box);
    f.view().update_from_recurring();
    QCOMPARE(box.title, QStringLiteral("Nothing to Update"));
    QCOMPARE(box.text,
             QStringLiteral("December 2025 already matches the recurring payments; new ones are added "
                            "on the Payments screen."));
    QCOMPARE(box.icon, QMessageBox::Information);
    // Waits longer than the 300 passed to when_modal, so a dialog that opened late would be
    // noticed before the flag is checked.
    QTest::qWait(400);
    QVERIFY(!dialog_seen);
}

void TestMonthFill::change_while_the_dialog_is_open_is_refused_and_the_month_reloaded() {
    DashboardFixture f;
    f.open();
    add_payment("Rent", 950, 1);
    SeenBox box;
    when_modal<MonthFillDialog>([&](MonthFillDialog* dialog) {
        // Another window of the program adds the same payment's entry meanwhile.
        f.run_sql(
            "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount) "
            "SELECT m.id, p.id, p.name, p.amount FROM months m, recurring_payments p WHERE m.month = 12");
        // Armed before the key press, because the warning opens while the press is still being
        // handled and would otherwise wait for an answer.
        answer_box(&box);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    f.view().update_from_recurring();
    QCOMPARE(box.title, QStringLiteral("Changed"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    // One entry, the other window's: the refused plan added no second one.
    QCOMPARE(f.december_entries().size(), std::size_t{1});
    // The table was empty before, so a Rent row shows that the dashboard read the month again
    // after the refusal.
    QCOMPARE(column_texts(f.tree(), 0), QStringList({"Rent"}));
}

void TestMonthFill::store_failure_is_shown_and_the_month_kept() {
    DashboardFixture f;
    f.open();
    const std::filesystem::path real = db_path();
    const std::filesystem::path blocker = real.parent_path() / "blocker";
    // Writes an ordinary file where the new path needs a folder, so the store can't open or create
    // a database below it. The temporary stream closes at the end of the statement.
    std::ofstream(blocker) << "not a folder";
    set_db_path(blocker / "paylune.db");
    SeenBox box;
    answer_box(&box);
    f.view().update_from_recurring();
    QCOMPARE(box.title, STORE_ERROR_TITLE);
    QCOMPARE(f.label("_month_lbl")->text(), QStringLiteral("December  2025"));
    QVERIFY(hint_of(&f.view())->isVisible());
    // The store path is shared by the whole program, so it is put back before the fixture goes
    // away.
    set_db_path(real);
}

void TestMonthFill::payments_screen_hint_names_the_add_button_and_opens_the_form() {
    TempStore store;
    PaymentsManagerView view;
    view.resize(1000, 640);
    view.show();
    // isVisible() and the mouse click below need the window to be on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QLabel* hint = hint_of(&view);
    QVERIFY(hint->isVisible());
    QCOMPARE(
        hint->text(),
        QStringLiteral("No recurring payments yet — click “+ Add Payment” (or here) to add the first one"));
    QCOMPARE(view.findChild<QPushButton*>("_add_btn")->text(), QStringLiteral("+ Add Payment"));

    bool form_seen = false;
    // Rejecting the form from inside the handler ends its modal loop; without that the click below
    // wouldn't return.
    when_modal<RecurringDialog>([](RecurringDialog* form) { form->reject(); }, &form_seen);
    QTest::mouseClick(hint, Qt::LeftButton);
    QVERIFY(form_seen);

    add_payment("Rent", 950, 1);
    // The payment was added directly to the store, so the view must reload before its hint can
    // follow.
    view._load();
    QVERIFY(!hint->isVisible());
}

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is declared in this .cpp and not in a header.
QTEST_MAIN(TestMonthFill)
#include "test_month_fill_dialog.moc"
