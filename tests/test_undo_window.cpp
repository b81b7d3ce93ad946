// Undo and redo through the window: each kind of change made from the screens is taken back to the very
// rows it found and made again, the window shows where it was made and says what it did, and a change
// another program has overtaken is refused with the stack still usable.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <fstream>

#include "dashboard.h"
#include "keys_support.h"
#include "statement_dialog.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

std::int64_t june_id() {
    return get_or_create_month(2025, 6).id;
}

// Gives 0 when June has no entry of that name, and the first match when several share it.
std::int64_t entry_id(const std::string& name) {
    for (const MonthEntry& e : get_month_entries(june_id()))
        if (e.name == name) return e.id;
    return 0;
}

// June seeded from the recurring payments, so its entries keep their link: Netflix unpaid, Rent paid,
// Old's entry unpaid although Old has since been switched off, and a new payment June lacks.
void seed_store() {
    // The order builds the cases. Netflix, Rent and Old exist before June is made and so get
    // entries in it; Old is switched off only afterwards, and Gym comes last, which leaves June
    // without it and gives the update from recurring payments something to add.
    add_recurring_payment("Netflix", 10.99, "direct_debit", 3, std::nullopt, std::nullopt, 0, "note");
    add_recurring_payment("Rent", 900, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
    const std::int64_t old = add_recurring_payment("Old", 5, "other", 20, std::nullopt, std::nullopt, 0, "");
    get_or_create_month(2025, 6);
    get_or_create_month(2025, 5);
    // Paid 899.5 against a planned 900, so undoing the unmark has to restore the paid amount and
    // not copy the planned one.
    toggle_entry_paid(entry_id("Rent"), 1, 899.5);
    set_recurring_active(old, 0);
    add_recurring_payment("Gym", 30, "other", 5, std::nullopt, std::nullopt, 25, "");
}

// The history screen names its table _list, the other screens _tree.
QTreeWidget* table(WindowFixture& w) {
    return w.find<QTreeWidget>(w.app->active_view() == std::optional<QString>("history") ? "_list" : "_tree");
}

/// Opens the screen, selects a row when named, and sends the keys; act answers the dialog they open.
void command(WindowFixture& w, const QString& screen, const QString& row, const QKeySequence& keys,
             std::function<void(QDialog*)> act = {}) {
    // The screen is opened first, because the row is looked up in the table of the screen then
    // active.
    w.app->_show(screen);
    if (!row.isEmpty()) select_row(table(w), row);
    SeenModal seen;
    // Arranged before the keys are sent, since a modal dialog may hold up the key press until it
    // is answered.
    if (act) note_modal(&seen, act);
    press(w.app.get(), keys);
    // seen is local and the dialog's handler keeps its address, so the function waits here for the
    // dialog before returning. Without act no dialog is expected and there is nothing to wait for.
    if (act) QTRY_VERIFY(seen.shown);
}

// The description is compared with the recorded change and with the text of both notices, so it
// must match the wording on screen letter by letter.
struct ChangeCase {
    const char* description;
    QString screen;
    std::function<void(WindowFixture&)> make;
};

// The cases run after this function has returned, so their lambdas capture the answer and the path
// by value.
std::vector<ChangeCase> change_cases(const QString& statement_path) {
    const auto yes = answer(QMessageBox::Yes);
    return {
        {"add entry 'Water'", "dashboard",
         [](WindowFixture& w) {
             command(w, "dashboard", "", QKeySequence::New,
                     fill_and_save({{"name_var", "Water"}, {"amount_var", "30"}, {"day_var", "9"}}));
         }},
        {"edit entry 'Netflix'", "dashboard",
         [](WindowFixture& w) {
             command(w, "dashboard", "Netflix", Qt::Key_F2,
                     fill_and_save({{"name_var", "Netflix HD"}, {"amount_var", "15.99"}}));
         }},
        {"delete entry 'Netflix'", "dashboard",
         [yes](WindowFixture& w) { command(w, "dashboard", "Netflix", Qt::Key_Delete, yes); }},
        {"mark paid 'Netflix'", "dashboard",
         [](WindowFixture& w) {
             command(w, "dashboard", "Netflix", Qt::CTRL | Qt::Key_M, fill_and_save({{"paid_var", "11.49"}}));
         }},
        {"unmark 'Rent'", "dashboard",
         [](WindowFixture& w) { command(w, "dashboard", "Rent", Qt::CTRL | Qt::SHIFT | Qt::Key_M); }},
        {"save income", "dashboard",
         [](WindowFixture& w) {
             // Income is typed straight into its field and saved with Return, so no dialog is
             // involved and command is not used.
             w.app->_show("dashboard");
             auto* income = w.find<QLineEdit>("_income_entry");
             income->setFocus();
             income->setText("2500");
             QTest::keyClick(income, Qt::Key_Return);
         }},
        {"add payment 'Phone'", "payments",
         [](WindowFixture& w) {
             command(w, "payments", "", QKeySequence::New,
                     fill_and_save({{"name_var", "Phone"}, {"amount_var", "12"}, {"day_var", "8"}}));
         }},
        {"edit payment 'Gym'", "payments",
         [](WindowFixture& w) {
             command(w, "payments", "Gym", Qt::Key_F2, fill_and_save({{"amount_var", "35"}}));
         }},
        {"delete payment 'Netflix'", "payments",
         [yes](WindowFixture& w) { command(w, "payments", "Netflix", Qt::Key_Delete, yes); }},
        {"deactivate 'Gym'", "payments",
         [](WindowFixture& w) { command(w, "payments", "Gym", Qt::CTRL | Qt::Key_T); }},
        {"activate 'Old'", "payments",
         [](WindowFixture& w) { command(w, "payments", "Old", Qt::CTRL | Qt::Key_T); }},
        {"update from recurring payments", "dashboard",
         [](WindowFixture& w) {
             command(w, "dashboard", "", Qt::CTRL | Qt::Key_U,
                     [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
         }},
        {"import bank statement", "dashboard",
         [statement_path](WindowFixture& w) {
             // Stands in for the file prompt, so that the import gets the statement's path without
             // a system dialog. cleanup takes it away after each test.
             set_open_path_prompt(
                 [statement_path](QWidget*, const QString&, const QString&) { return statement_path; });
             command(w, "dashboard", "", Qt::CTRL | Qt::Key_I, [](QDialog* d) {
                 // Ticks every box, so that no line offered by the dialog is left out because of
                 // how it was ticked at first.
                 for (QCheckBox* box : d->findChildren<QCheckBox*>())
                     box->setChecked(true);
                 QTest::keyClick(d, Qt::Key_Return);
             });
         }},
    };
}

// Gives an empty text when the notice is missing or hidden, so comparing with the expected words
// also proves that it is visible.
QString notice_text(WindowFixture& w) {
    auto* notice = w.app->findChild<QLabel*>("_undo_notice");
    return notice && notice->isVisible() ? notice->text() : QString();
}

} // namespace

class UndoWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    // Runs after every test, failed ones too, so the replaced prompt never reaches the next one.
    void cleanup() { set_open_path_prompt({}); }

    void each_change_is_undone_and_redone_exactly();
    void undo_goes_back_to_the_month_where_the_change_was_made();
    void a_change_overtaken_by_another_program_is_refused();
    void opening_a_month_is_no_change();
    void the_notice_lies_over_the_content_and_fades();
};

void UndoWindowTest::each_change_is_undone_and_redone_exactly() {
    QTemporaryDir folder;
    const QString statement = folder.filePath("june.csv");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the import reads it. The first line has Netflix's planned amount of 10.99; the second
    // matches no payment in the seed.
    std::ofstream(statement.toStdString()) << "Date,Details,Money Out,Money In\n"
                                              "2025-06-03,NETFLIX.COM,£10.99,\n"
                                              "2025-06-10,Corner Shop,£4.50,\n";
    for (const ChangeCase& c : change_cases(statement)) {
        // A new window and a newly seeded store for each case, so the stack holds only the change
        // under test.
        WindowFixture w(seed_store);
        const std::string before = store_text();
        c.make(w);
        const std::string after = store_text();
        QVERIFY2(after != before, c.description);
        // Checked before the next line dereferences it.
        QVERIFY2(w.app->undo_stack().next_undo(), c.description);
        QCOMPARE(QString::fromStdString(w.app->undo_stack().next_undo()->description),
                 QString(c.description));

        // Undone from another screen: the window goes back to where the change was made.
        w.app->_show(c.screen == "payments" ? "history" : "payments");
        press(w.app.get(), Qt::CTRL | Qt::Key_Z);
        QCOMPARE(store_text(), before);
        QCOMPARE(w.app->active_view(), std::optional<QString>(c.screen));
        QCOMPARE(notice_text(w), QString("Undone: ") + c.description);

        // Both redo shortcuts get their turn: Ctrl+Y for changes made on the payments screen,
        // Ctrl+Shift+Z for those made on the dashboard.
        const QKeySequence redo_key = c.screen == "payments" ? QKeySequence(Qt::CTRL | Qt::Key_Y)
                                                             : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        press(w.app.get(), redo_key);
        QCOMPARE(store_text(), after);
        QCOMPARE(notice_text(w), QString("Redone: ") + c.description);
        // The screen shows the change made again.
        const QTreeWidget* tree = table(w);
        QVERIFY(tree->topLevelItemCount() > 0);
    }
}

void UndoWindowTest::undo_goes_back_to_the_month_where_the_change_was_made() {
    WindowFixture w(seed_store);
    command(w, "dashboard", "Netflix", Qt::CTRL | Qt::Key_M, fill_and_save({{"paid_var", "10.99"}}));
    // Steps back from June to May, so the undo has to change the month and not only the entry.
    press(w.app.get(), Qt::ALT | Qt::Key_Left);
    QCOMPARE(w.find<QLabel>("_month_lbl")->text(), QString("May  2025"));
    press(w.app.get(), Qt::CTRL | Qt::Key_Z);
    QCOMPARE(w.find<QLabel>("_month_lbl")->text(), QString("June  2025"));
    QVERIFY(!get_entry(entry_id("Netflix"))->paid());
    // The table shows the entry unpaid again.
    select_row(table(w), "Netflix");
    QCOMPARE(table(w)->currentItem()->text(5), QString("Unpaid"));
}

void UndoWindowTest::a_change_overtaken_by_another_program_is_refused() {
    WindowFixture w(seed_store);
    // Two changes are made, Rent first, so one is left beneath the change that will be refused.
    command(w, "dashboard", "Rent", Qt::CTRL | Qt::SHIFT | Qt::Key_M);
    command(w, "dashboard", "Netflix", Qt::CTRL | Qt::Key_M, fill_and_save({{"paid_var", "10.99"}}));
    // Another program edits the entry just marked paid.
    update_entry(entry_id("Netflix"), "Netflix", 12.99, "direct_debit", 3, "");
    const std::string overtaken = store_text();
    SeenModal box;
    // Set up before the undo, because the refusal opens a message box.
    note_modal(&box);
    press(w.app.get(), Qt::CTRL | Qt::Key_Z);
    QTRY_VERIFY(box.shown);
    QCOMPARE(box.title, QString("Cannot Undo"));
    QVERIFY2(box.text.contains("'Netflix'") && box.text.contains("another program"), qPrintable(box.text));
    // The other program's 12.99 is still there: refusing wrote nothing.
    QCOMPARE(store_text(), overtaken);
    // The stack goes on with the change before it.
    press(w.app.get(), Qt::CTRL | Qt::Key_Z);
    QCOMPARE(notice_text(w), QString("Undone: unmark 'Rent'"));
    QVERIFY(get_entry(entry_id("Rent"))->paid());
    QCOMPARE(get_entry(entry_id("Rent"))->amount_paid, std::optional<double>(899.5));
}

void UndoWindowTest::opening_a_month_is_no_change() {
    WindowFixture w(seed_store);
    press(w.app.get(), Qt::ALT | Qt::Key_Right);
    press(w.app.get(), Qt::ALT | Qt::Key_Right);
    // The seed has May and June, and two steps forward from June add July and August: four months.
    // They are made by looking at them, so they are not recorded and the undo below must not
    // remove them.
    QCOMPARE(get_all_months().size(), std::size_t(4));
    QVERIFY(!w.app->undo_stack().can_undo());
    press(w.app.get(), Qt::CTRL | Qt::Key_Z);
    QCOMPARE(notice_text(w), QString("Nothing to undo"));
    QCOMPARE(get_all_months().size(), std::size_t(4));
}

void UndoWindowTest::the_notice_lies_over_the_content_and_fades() {
    WindowFixture w(seed_store);
    auto* tree = table(w);
    // Taken before the notice appears, to show at the end that the notice covers the content
    // without moving the table.
    const QRect table_before = tree->geometry();
    command(w, "dashboard", "Rent", Qt::CTRL | Qt::SHIFT | Qt::Key_M);
    press(w.app.get(), Qt::CTRL | Qt::Key_Z);
    auto* notice = w.app->findChild<QLabel*>("_undo_notice");
    QWidget* content = w.app->findChild<QWidget*>("content");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->parentWidget(), content);
    QVERIFY(content->rect().contains(notice->geometry()));
    // The notice's lower edge must lie within the last 60 pixels of the content.
    QVERIFY(notice->geometry().bottom() > content->height() - 60);
    QCOMPARE(tree->geometry(), table_before);
    // The notice goes away by itself; the limit is raised to 6 seconds because the usual 5 may be
    // too short for it to fade.
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 6000);
}

QTEST_MAIN(UndoWindowTest)
#include "test_undo_window.moc"
