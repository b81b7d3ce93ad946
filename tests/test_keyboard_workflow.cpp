// A whole month kept from the keyboard alone: after start-up the test sends nothing but key events, to the
// window and to the dialogs the keys open, and the store must end as the user meant.
#include <QtTest>

#include <QFile>

#include "export_dialog.h"
#include "keys_support.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

/// The widget a key typed now reaches: the focused one of the modal dialog, or of the window.
QWidget* key_target(QWidget* window) {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal->focusWidget() ? modal->focusWidget() : modal;
    return QApplication::focusWidget() ? QApplication::focusWidget() : window;
}

/// Types each text into the focused field and Tabs on to the next, then presses Return to save.
std::function<void(QDialog*)> type_fields(QStringList texts) {
    return [texts](QDialog* dialog) {
        for (const QString& text : texts) {
            QWidget* field = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Tab);
        }
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    };
}

/// Sends the keys to the dialog and waits for it to close (a message box's button clicks a moment later).
std::function<void(QDialog*)> keys_in_dialog(std::vector<QKeySequence> keys) {
    return [keys](QDialog* dialog) {
        for (const QKeySequence& key : keys)
            QTest::keySequence(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
        QTRY_VERIFY(!dialog->isVisible());
    };
}

/// Presses a key that opens a modal window and lets act work it by keys.
void press_into_dialog(WindowFixture& w, const QKeySequence& key, std::function<void(QDialog*)> act,
                       const QString& title) {
    SeenModal seen;
    note_modal(&seen, act);
    press(w.app.get(), key);
    QTRY_VERIFY(seen.shown);
    QCOMPARE(seen.title, title);
}

/// Tabs on until the named widget has the focus, as a user Tabs round to it.
void tab_to(WindowFixture& w, const QString& name) {
    for (int i = 0; i < 30; ++i) {
        if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name &&
            QApplication::focusWidget()->isVisible())
            return;
        press(w.app.get(), Qt::Key_Tab);
    }
    QFAIL(qPrintable("Tab never reached " + name));
}

/// Selects the row'th row of the table with the keys: Home and Space select the first, Down moves on.
void pick_row(WindowFixture& w, int row) {
    tab_to(w, "_tree");
    press(w.app.get(), Qt::Key_Home);
    press(w.app.get(), Qt::Key_Space);
    for (int i = 0; i < row; ++i)
        press(w.app.get(), Qt::Key_Down);
}

} // namespace

class KeyboardWorkflowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void cleanup() { set_save_path_prompt({}); }
    void a_month_kept_by_keys_alone();
};

void KeyboardWorkflowTest::a_month_kept_by_keys_alone() {
    WindowFixture w;
    const QString report_path = QString::fromStdString((w.store.folder() / "june.txt").string());
    // The save dialog's seam: the user would type this path into it.
    set_save_path_prompt([&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return SaveChoice(report_path, "Text report (*.txt)");
    });

    // Two recurring payments on the payments screen.
    press(w.app.get(), Qt::CTRL | Qt::Key_2);
    press_into_dialog(w, QKeySequence::New, type_fields({"Netflix", "10.99", "3"}), "Add Recurring Payment");
    press_into_dialog(w, QKeySequence::New, type_fields({"Rent", "900", "1"}), "Add Recurring Payment");
    QCOMPARE(get_all_recurring_payments().size(), std::size_t(2));

    // June, opened empty at start-up, filled from them.
    press(w.app.get(), Qt::CTRL | Qt::Key_1);
    press_into_dialog(w, Qt::CTRL | Qt::Key_U, keys_in_dialog({Qt::Key_Return}),
                      "Update from recurring payments");
    const std::int64_t june = get_or_create_month(2025, 6).id;
    QCOMPARE(get_month_entries(june).size(), std::size_t(2));

    // The income.
    tab_to(w, "_income_entry");
    press(w.app.get(), QKeySequence::SelectAll);
    QTest::keyClicks(key_target(w.app.get()), "2500");
    press(w.app.get(), Qt::Key_Return);
    QCOMPARE(get_or_create_month(2025, 6).income, std::optional<double>(2500));

    // Rows: Rent (day 1) first, Netflix second. Mark Rent paid, take it back, mark Netflix paid.
    pick_row(w, 0);
    press_into_dialog(w, Qt::CTRL | Qt::Key_M, keys_in_dialog({Qt::Key_Return}), "Mark as Paid");
    pick_row(w, 0);
    press(w.app.get(), Qt::CTRL | Qt::SHIFT | Qt::Key_M);
    pick_row(w, 1);
    press_into_dialog(w, Qt::Key_Return, keys_in_dialog({Qt::Key_Return}), "Mark as Paid");
    // Delete Rent, answering the question's Yes from the keyboard.
    pick_row(w, 0);
    press_into_dialog(w, QKeySequence::Delete, keys_in_dialog({Qt::Key_Y}), "Delete");
    QCOMPARE(get_month_entries(june).size(), std::size_t(1));

    // Undo the delete and the mark paid, then redo the mark paid.
    press(w.app.get(), Qt::CTRL | Qt::Key_Z);
    press(w.app.get(), Qt::CTRL | Qt::Key_Z);
    press(w.app.get(), Qt::CTRL | Qt::SHIFT | Qt::Key_Z);

    // Export the month shown.
    press_into_dialog(w, Qt::CTRL | Qt::Key_E, keys_in_dialog({Qt::Key_Return}), "Exported");

    const std::vector<MonthEntry> entries = get_month_entries(june);
    QCOMPARE(entries.size(), std::size_t(2));
    const MonthEntry& rent = entries[0];
    const MonthEntry& netflix = entries[1];
    QCOMPARE(rent.name, std::string("Rent"));
    QVERIFY(!rent.paid());
    QCOMPARE(rent.amount_paid, std::optional<double>());
    QCOMPARE(rent.date_paid, std::optional<std::string>());
    QCOMPARE(netflix.name, std::string("Netflix"));
    QVERIFY(netflix.paid());
    QCOMPARE(netflix.amount_paid, std::optional<double>(10.99));
    QCOMPARE(netflix.date_paid, std::optional<std::string>("2025-06-15"));
    QVERIFY(rent.recurring_payment_id && netflix.recurring_payment_id);
    QCOMPARE(get_or_create_month(2025, 6).income, std::optional<double>(2500));
    QCOMPARE(get_all_recurring_payments().size(), std::size_t(2));

    QFile report(report_path);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    QVERIFY2(text.contains("£2,500.00") && text.contains("Rent") && text.contains("Netflix"),
             qPrintable(text));
}

QTEST_MAIN(KeyboardWorkflowTest)
#include "test_keyboard_workflow.moc"
