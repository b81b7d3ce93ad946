// The recurring payments shown again: whatever was written since they were last shown, on this screen,
// by undo or redo, or by another program, is in the table at the next showing; with nothing written the
// table comes back as a fresh read leaves it: no payment selected, the rows in view where they were.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <functional>

#include "keys_support.h"
#include "recurring_dialog.h"
#include "support/modal.h"
#include "support/raw_db.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

using OtherProgram = RawConnection;

// Gym (active), Rent (active, last paid in August: ending soon in June) and Old Loan (inactive).
void seed_store() {
    // Gym goes in first yet is expected third in the table, so the expected rows below follow the
    // screen's own order, neither insertion nor amount: Water at 41 is expected under Gym at 30.
    add_recurring_payment("Gym", 30, "other", 5, std::nullopt, std::nullopt, 0, "");
    // The end month decides Rent's colour. It is gold while the clock is within three months of
    // August 2025, so the expected rows depend on the date the test runs under.
    add_recurring_payment("Rent", 900, "direct_debit", 1, std::nullopt, "2025-08", 0, "");
    const std::int64_t loan =
        add_recurring_payment("Old Loan", 50, "loans", 9, std::nullopt, std::nullopt, 0, "");
    // Switched off after it is added, using the id returned. Its 50 must then stay out of the
    // monthly total: 30 + 900 = 930.
    set_recurring_active(loan, 0);
}

QTreeWidget* payments_table(WindowFixture& w) {
    return w.app->view("payments")->findChild<QTreeWidget*>("_tree");
}

QString status(WindowFixture& w) {
    return w.app->view("payments")->findChild<QLabel*>("_info_lbl")->text();
}

/// Each row as the user reads it: name, amount, active, and the colour it is written in.
QStringList rows(WindowFixture& w) {
    QTreeWidget* table = payments_table(w);
    QStringList shown;
    for (int r = 0; r < table->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = table->topLevelItem(r);
        // The colour is read from the first column only. It comes out as a "#rrggbb" name, the
        // same form as the constants below, so a wrong colour fails the same comparison as a wrong
        // amount.
        shown << QStringList{item->text(0), item->text(1), item->text(7), item->foreground(0).color().name()}
                     .join(" | ");
    }
    return shown;
}

// Pending events are run before returning, so layout and scrolling have settled when a test reads
// the table.
void show_payments(WindowFixture& w) {
    w.app->_show("payments");
    QApplication::processEvents();
}

// If no row has the name, the earlier selection is left alone; if several have it, the last one
// wins.
void select(WindowFixture& w, const QString& name) {
    QTreeWidget* table = payments_table(w);
    for (int r = 0; r < table->topLevelItemCount(); ++r)
        if (table->topLevelItem(r)->text(0) == name) table->setCurrentItem(table->topLevelItem(r));
}

void click(WindowFixture& w, const char* button) {
    QTest::mouseClick(w.find<QPushButton>(button), Qt::LeftButton);
}

/// Arms the payment form to be given a new amount and saved.
void fill_amount(const QString& amount) {
    // Arm this before the click that opens the form. The amount is captured by value because the
    // callback runs after this function has returned.
    when_modal<RecurringDialog>([=](RecurringDialog* dialog) {
        QLineEdit* edit = dialog->findChild<QLineEdit*>("amount_var");
        // Typing replaces selected text; without this the new digits would be added to the amount
        // already in the field.
        edit->selectAll();
        QTest::keyClicks(edit, amount);
        QTest::mouseClick(dialog->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
    });
}

/// Arms the payment form to be filled as a new payment, Water at 41, and saved.
void fill_new_water() {
    when_modal<RecurringDialog>([](RecurringDialog* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("name_var"), "Water");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("amount_var"), "41");
        QTest::mouseClick(dialog->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
    });
}

// The form is armed first, then Gym is selected, since editing needs a selection, and only then is
// the button clicked. A failed wait returns from this helper alone, not from the test that called
// it.
void edit_gym_to_35(WindowFixture& w) {
    fill_amount("35");
    select(w, "Gym");
    click(w, "_edit_btn");
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

const QString TEXT = theme::TEXT.name();
const QString MUTED = theme::MUTED.name();
const QString GOLD = theme::GOLD.name();

// These rows are built from the colour names above, and constants in one file are initialised in
// the order written, so the colours must stay first.
const QString GYM = "Gym | £30.00 | Yes | " + TEXT;
const QString GYM_35 = "Gym | £35.00 | Yes | " + TEXT;
const QString RENT = "Rent | £900.00 | Yes | " + GOLD;
const QString LOAN = "Old Loan | £50.00 | No | " + MUTED;

// One way of changing the data, run while the payments are on screen, with what the next showing
// must hold.
struct WriteCase {
    std::function<void(WindowFixture&)> write;
    QStringList rows; // the table shown after it
    QString status;
};

} // namespace

class TestPaymentsReload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    // Runs after every test function and every data row, even a failed one, so a clock set in one
    // test cannot reach the next.
    void cleanup() { set_fixed_clock(std::nullopt); }

    void every_write_shows_at_the_next_showing_data();
    void every_write_shows_at_the_next_showing();
    void shown_again_unwritten_has_none_selected_and_stays_scrolled();
    void the_ending_soon_colour_moves_with_the_clock_without_a_write();
};

// Each row carries only a position in the list of cases in the test itself. The two lists must be
// kept in the same order and length, or a label will describe another case's write.
void TestPaymentsReload::every_write_shows_at_the_next_showing_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("payment added on the screen") << 0;
    QTest::newRow("payment edited on the screen") << 1;
    QTest::newRow("payment deleted on the screen") << 2;
    QTest::newRow("payment switched off on the screen") << 3;
    QTest::newRow("the edit undone") << 4;
    QTest::newRow("the undone edit redone") << 5;
    QTest::newRow("another program's write") << 6;
    QTest::newRow("another program's write to a file in write-ahead mode") << 7;
}

void TestPaymentsReload::every_write_shows_at_the_next_showing() {
    QFETCH(int, index);
    const QString all_three =
        QStringLiteral("2 active  ·  Monthly total: £930.00  ·  Gold = ending ≤3 months");
    const std::vector<WriteCase> cases = {
        {[](WindowFixture& w) {
             fill_new_water();
             click(w, "_add_btn");
             QTRY_VERIFY(!QApplication::activeModalWidget());
         },
         {RENT, LOAN, GYM, "Water | £41.00 | Yes | " + TEXT},
         QStringLiteral("3 active  ·  Monthly total: £971.00  ·  Gold = ending ≤3 months")},
        {edit_gym_to_35,
         {RENT, LOAN, GYM_35},
         QStringLiteral("2 active  ·  Monthly total: £935.00  ·  Gold = ending ≤3 months")},
        {[](WindowFixture& w) {
             // The catcher must exist before the click, as it answers the confirmation with Yes.
             // The count proves that exactly one box was shown.
             BoxCatcher yes(QMessageBox::Yes);
             select(w, "Gym");
             click(w, "_delete_btn");
             QTRY_COMPARE(yes.count(), 1);
         },
         {RENT, LOAN},
         QStringLiteral("1 active  ·  Monthly total: £900.00  ·  Gold = ending ≤3 months")},
        {[](WindowFixture& w) {
             select(w, "Gym");
             click(w, "_toggle_btn");
         },
         {RENT, LOAN, "Gym | £30.00 | No | " + MUTED},
         QStringLiteral("1 active  ·  Monthly total: £900.00  ·  Gold = ending ≤3 months")},
        {[](WindowFixture& w) {
             edit_gym_to_35(w);
             // The undo should bring back the starting table, so an edit that never happened would
             // pass unnoticed without this check.
             QCOMPARE(rows(w).at(2), GYM_35);
             w.app->_show("dashboard");
             // Undone while the dashboard is up, so the change reaches the payments table through
             // its next showing.
             w.app->undo();
         },
         {RENT, LOAN, GYM},
         all_three},
        {[](WindowFixture& w) {
             edit_gym_to_35(w);
             w.app->undo();
             // Shows that the undo took effect; otherwise the redo would have nothing to do and
             // the edited row would still match.
             QCOMPARE(rows(w).at(2), GYM);
             w.app->_show("dashboard");
             w.app->redo();
         },
         {RENT, LOAN, GYM_35},
         QStringLiteral("2 active  ·  Monthly total: £935.00  ·  Gold = ending ≤3 months")},
        {[](WindowFixture&) {
             // The connection is a temporary, gone at the end of the statement, so the write is
             // complete before the payments are shown again.
             OtherProgram(db_path()).exec("UPDATE recurring_payments SET amount = 35 WHERE name = 'Gym'");
         },
         {RENT, LOAN, GYM_35},
         QStringLiteral("2 active  ·  Monthly total: £935.00  ·  Gold = ending ≤3 months")},
        {[](WindowFixture& w) {
             OtherProgram other(db_path());
             // In write-ahead mode SQLite puts commits in a separate log, and the main database
             // file may stay unchanged for a while. A change must be noticed all the same.
             other.exec("PRAGMA journal_mode = WAL");
             // Shown once after the mode switch, so that the update below is the only thing new at
             // the final showing.
             show_payments(w);
             w.app->_show("dashboard");
             other.exec("UPDATE recurring_payments SET amount = 35 WHERE name = 'Gym'");
         },
         {RENT, LOAN, GYM_35},
         QStringLiteral("2 active  ·  Monthly total: £935.00  ·  Gold = ending ≤3 months")},
    };
    const WriteCase& write_case = cases.at(static_cast<std::size_t>(index));

    WindowFixture w(seed_store);
    show_payments(w);
    // The starting table is checked first, so a later difference can only come from the write.
    QCOMPARE(rows(w), (QStringList{RENT, LOAN, GYM}));
    QCOMPARE(status(w), all_three);
    write_case.write(w);
    // Leaves the payments so that the next call is a fresh showing. Cases that already ended on
    // the dashboard just show it again.
    w.app->_show("dashboard");
    show_payments(w);
    QCOMPARE(rows(w), write_case.rows);
    QCOMPARE(status(w), write_case.status);
}

void TestPaymentsReload::shown_again_unwritten_has_none_selected_and_stays_scrolled() {
    WindowFixture w([] {
        seed_store();
        // Enough payments to scroll the table.
        for (int n = 0; n < 60; ++n)
            add_recurring_payment("Payment " + std::to_string(100 + n), 10, "other", 3, std::nullopt,
                                  std::nullopt, 0, "");
    });
    show_payments(w);
    QTreeWidget* table = payments_table(w);
    QCOMPARE(table->topLevelItemCount(), 63);
    table->setCurrentItem(table->topLevelItem(50));
    table->scrollToItem(table->topLevelItem(50));
    QApplication::processEvents();
    const int scrolled = table->verticalScrollBar()->value();
    // With nothing scrolled, the later comparison of positions would hold trivially.
    QVERIFY(scrolled > 0);
    // Taken before the first column is narrowed, so these are the fitted widths to return to.
    QList<int> widths;
    for (int c = 0; c < table->columnCount(); ++c)
        widths << table->columnWidth(c);
    // A column dragged narrower is fitted again, as a refill fits it.
    table->setColumnWidth(0, 40);

    w.app->_show("dashboard");
    show_payments(w);
    QCOMPARE(table->topLevelItemCount(), 63);
    // Three seeded rows come first, so row 50 is number 47 of the added ones, counting from 0: 100
    // + 47 = 147. Starting at 100 keeps every name three digits long, so text order and number
    // order agree.
    QCOMPARE(table->topLevelItem(50)->text(0), QStringLiteral("Payment 147"));
    QVERIFY(table->selectedItems().isEmpty());
    // The current item is checked apart from the selection, because Qt tracks the two separately
    // and a row can be current without being selected.
    QCOMPARE(table->currentItem(), nullptr);
    // A refill leaves the rows in view where they were.
    QCOMPARE(table->verticalScrollBar()->value(), scrolled);
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    QList<int> widths_after;
    for (int c = 0; c < table->columnCount(); ++c)
        widths_after << table->columnWidth(c);
    QCOMPARE(widths_after, widths);
    // The screen's commands still need a selection, as after a fresh read.
    BoxCatcher boxes;
    click(w, "_edit_btn");
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.text(), QStringLiteral("Select a payment first."));
}

void TestPaymentsReload::the_ending_soon_colour_moves_with_the_clock_without_a_write() {
    WindowFixture w(seed_store);
    show_payments(w);
    QCOMPARE(rows(w), (QStringList{RENT, LOAN, GYM}));
    // The clock is changed while the payments are off screen, so the new colour has to come from
    // the next showing.
    w.app->_show("dashboard");
    // Back in January: no write, but August is more than three months away.
    set_fixed_clock(LocalTime{2025, 1, 10, 9, 0});
    show_payments(w);
    // January to August is seven months, so Rent loses its gold and takes the ordinary text
    // colour, while the other two rows stay as they were.
    QCOMPARE(rows(w), (QStringList{"Rent | £900.00 | Yes | " + TEXT, LOAN, GYM}));
}

// The test class is declared in a .cpp file, so its generated moc code has to be included here,
// after the class.
QTEST_MAIN(TestPaymentsReload)
#include "test_payments_reload.moc"
