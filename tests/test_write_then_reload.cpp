// A write that is stored while the screen cannot read it back, and rows another program deleted while
// the screen showed them: on the dashboard and on the payments screen, through buttons and dialogs.
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>

#include <functional>

#include "actions_support.h"
#include "dashboard_support.h"
#include "dialogs.h"
#include "payments_manager.h"
#include "payments_support.h"
#include "recurring_dialog.h"
#include "store_guard.h"

using namespace paylune;
using namespace paylune::testing;
using paylune::reliability::RawDb;

namespace {

// Types real key events instead of setting the text, so the field reacts as it does to a user. The
// selection makes the first key replace the old text: without it, 120 typed into a field holding
// 100 would be added to it. A failed QVERIFY2 records the failure but leaves only this helper, not
// the test that called it.
void replace_text(QWidget* dialog, const char* name, const QString& text) {
    QLineEdit* edit = dialog->findChild<QLineEdit*>(name);
    QVERIFY2(edit, name);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void press_save(QWidget* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
}

/// Arms the entry form to be filled with a name and an amount and saved.
void fill_entry_form(const QString& name, const QString& amount) {
    // The handler runs when the form opens, after this function has returned, so name and amount
    // are captured as copies.
    when_modal<EntryDialog>([=](EntryDialog* dialog) {
        replace_text(dialog, "name_var", name);
        replace_text(dialog, "amount_var", amount);
        press_save(dialog);
    });
}

/// Arms the mark-paid form to be confirmed with the amount it offers.
void confirm_mark_paid() {
    when_modal<MarkPaidDialog>([](MarkPaidDialog* dialog) {
        // Only Return is pressed, so the offered amount goes through unchanged.
        QTest::keyClick(dialog->findChild<QLineEdit*>("paid_var"), Qt::Key_Return);
    });
}

/// Rent (unpaid, 100 on day 5) and Phone (paid 95 of 100 on day 12) in December 2025.
void seed_rent_and_phone(DashboardFixture& f) {
    // One unpaid and one paid entry, so that marking and unmarking each have a row to act on. Rent
    // is added first, and the expected name lists rely on that order.
    const std::int64_t month = f.december().id;
    add_month_entry(month, "Rent", 100, "direct_debit", 5);
    const std::int64_t phone = add_month_entry(month, "Phone", 100, "credit_card", 12);
    toggle_entry_paid(phone, 1, 95);
}

// Reads the first column from top to bottom, so comparing the result checks the order of the rows
// as well as their names.
QStringList shown_names(QTreeWidget* tree) {
    QStringList names;
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        names << tree->topLevelItem(r)->text(0);
    return names;
}

// Returns the first entry with this name, so names must stay unique within the month. An absent
// name gives nullopt: use the result without a check only where the entry is known to exist.
std::optional<MonthEntry> stored_entry(DashboardFixture& f, const std::string& name) {
    for (const MonthEntry& entry : f.december_entries())
        if (entry.name == name) return entry;
    return std::nullopt;
}

std::optional<RecurringPayment> stored_payment(const std::string& name) {
    for (const RecurringPayment& payment : get_all_recurring_payments())
        if (payment.name == name) return payment;
    return std::nullopt;
}

/// One dashboard command whose reload fails: what the user does, what the file then holds, and what the
/// screen shows once it loads again.
struct DashboardCase {
    const char* name;
    // Runs while the lock is armed, and must arm any form before the click that opens it.
    std::function<void(DashboardFixture&)> perform;
    // Runs once the lock and the box catcher are gone, before the screen has loaded again.
    std::function<void(DashboardFixture&)> check_stored;
    // Runs last, after the screen has left the month and come back.
    std::function<void(DashboardFixture&)> check_shown;
};

// Column 5 holds the status. A missing row gives an empty string, so a comparison fails with a
// readable message instead of following a null pointer.
QString status_of(DashboardFixture& f, const QString& name) {
    QTreeWidgetItem* row = f.row_named(name);
    return row ? row->text(5) : QString();
}

// The list is built on the first call and lives until the program ends, so references to its
// elements stay valid. The data function and the test index the same list, so its order ties each
// row to its case.
const std::vector<DashboardCase>& dashboard_cases() {
    static const std::vector<DashboardCase> cases = {
        {"add entry",
         [](DashboardFixture& f) {
             fill_entry_form("Gym", "30");
             QTest::mouseClick(f.button("_add_btn"), Qt::LeftButton);
         },
         [](DashboardFixture& f) {
             // The two seeded entries and the new one; a second write of Gym would make four.
             QCOMPARE(f.december_entries().size(), std::size_t{3});
             QVERIFY(stored_entry(f, "Gym"));
         },
         [](DashboardFixture& f) {
             QCOMPARE(shown_names(f.tree()), QStringList({"Rent", "Phone", "Gym"}));
         }},
        {"edit entry",
         [](DashboardFixture& f) {
             // The row has to be selected first, as the button acts on the selection. The edit
             // also changes the name, so both checks look for the new one.
             f.click_row("Rent");
             fill_entry_form("Rent and rates", "120");
             QTest::mouseClick(f.button("_edit_btn"), Qt::LeftButton);
         },
         [](DashboardFixture& f) { QCOMPARE(stored_entry(f, "Rent and rates")->amount, 120.0); },
         [](DashboardFixture& f) { QVERIFY(f.row_named("Rent and rates")); }},
        {"delete entry",
         [](DashboardFixture& f) {
             // The question this raises is answered Yes by the box catcher set up in the test.
             f.click_row("Rent");
             QTest::mouseClick(f.button("_delete_btn"), Qt::LeftButton);
         },
         [](DashboardFixture& f) { QVERIFY(!stored_entry(f, "Rent")); },
         [](DashboardFixture& f) { QCOMPARE(shown_names(f.tree()), QStringList({"Phone"})); }},
        {"mark paid",
         [](DashboardFixture& f) {
             f.click_row("Rent");
             confirm_mark_paid();
             QTest::mouseClick(f.button("_mark_paid_btn"), Qt::LeftButton);
         },
         [](DashboardFixture& f) {
             // Compared as optionals, so an unset flag fails the check just as 0 does.
             QCOMPARE(stored_entry(f, "Rent")->is_paid, std::optional<std::int64_t>(1));
         },
         [](DashboardFixture& f) { QCOMPARE(status_of(f, "Rent"), QString("✓ Paid")); }},
        {"unmark",
         [](DashboardFixture& f) {
             // Phone is the seeded row that is already paid.
             f.click_row("Phone");
             QTest::mouseClick(f.button("_unmark_btn"), Qt::LeftButton);
         },
         [](DashboardFixture& f) {
             QCOMPARE(stored_entry(f, "Phone")->is_paid, std::optional<std::int64_t>(0));
         },
         [](DashboardFixture& f) { QCOMPARE(status_of(f, "Phone"), QString("Unpaid")); }},
        {"save income",
         [](DashboardFixture& f) {
             f.type_income("2500");
             QTest::mouseClick(f.button("_save_income_btn"), Qt::LeftButton);
         },
         [](DashboardFixture& f) { QCOMPARE(f.december().income, std::optional<double>(2500)); },
         [](DashboardFixture& f) { QCOMPARE(f.card("income"), QString("£2,500.00")); }},
    };
    return cases;
}

/// The screen as it was before the command: the rows and the cards of the seeded month.
struct DashboardShown {
    QStringList rows;
    QString status_rent;
    QString status_phone;
    QString income;
    // The defaulted comparison covers each member, so a field added here joins the check by
    // itself, provided shown_on fills it.
    bool operator==(const DashboardShown&) const = default;
};

// The values follow the order of the members. The two statuses have the same type, so swapping
// them would still compile.
DashboardShown shown_on(DashboardFixture& f) {
    return {shown_names(f.tree()), status_of(f, "Rent"), status_of(f, "Phone"), f.card("income")};
}

// Next and then previous ends on the month it began with, making the screen load it again through
// its own buttons.
void step_away_and_back(DashboardFixture& f) {
    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QTest::mouseClick(f.button("_prev_btn"), Qt::LeftButton);
}

// Box texts are compared whole, so a change of wording in the program has to be repeated here.
const QString ENTRY_GONE = QStringLiteral("This entry no longer exists");
const QString PAYMENT_GONE = QStringLiteral("This payment no longer exists");

/// The payments screen on a fresh store, shown at a usual size.
struct PaymentsScreen {
    PaymentsScreen() {
        view.resize(1100, 600);
        view.show();
        // Kept for the test to check in its own body: a failed QVERIFY here would only leave the
        // constructor and let the test go on.
        exposed = QTest::qWaitForWindowExposed(&view);
    }
    QTreeWidget* tree() const { return view.findChild<QTreeWidget*>("_tree"); }
    void click(const char* name) { QTest::mouseClick(view.findChild<QPushButton*>(name), Qt::LeftButton); }
    // Finds the row by the name on screen, which may differ from the stored one. The click goes to
    // the viewport because visualItemRect gives viewport coordinates.
    void select(const QString& name) {
        const QList<QTreeWidgetItem*> found = tree()->findItems(name, Qt::MatchExactly, 0);
        QVERIFY2(!found.isEmpty(), qPrintable("no row " + name));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          tree()->visualItemRect(found.first()).center());
    }

    // Declared before the view, so the store exists when the view is built and is destroyed only
    // after it.
    TempStore store;
    PaymentsManagerView view;
    bool exposed = false;
};

} // namespace

// Qt Test calls a slot ending in _data first, then runs its partner once for each row that was
// added.
class WriteThenReloadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    // Runs after each test, failed ones included, so a clock fixed by one does not carry over to
    // the next.
    void cleanup() { set_fixed_clock(std::nullopt); }

    void dashboard_says_saved_when_only_the_reload_fails_data();
    void dashboard_says_saved_when_only_the_reload_fails();
    void payments_say_saved_when_only_the_reload_fails_data();
    void payments_say_saved_when_only_the_reload_fails();
    void an_entry_deleted_elsewhere_is_said_gone_and_its_row_goes_data();
    void an_entry_deleted_elsewhere_is_said_gone_and_its_row_goes();
    void a_payment_deleted_elsewhere_is_said_gone_and_its_row_goes_data();
    void a_payment_deleted_elsewhere_is_said_gone_and_its_row_goes();
    void toggle_keeps_another_windows_edit();
};

void WriteThenReloadTest::dashboard_says_saved_when_only_the_reload_fails_data() {
    // A row carries only the position of its case: 0 is "add entry" and 5 is "save income".
    QTest::addColumn<int>("index");
    for (int i = 0; i < static_cast<int>(dashboard_cases().size()); ++i)
        QTest::newRow(dashboard_cases()[static_cast<std::size_t>(i)].name) << i;
}

void WriteThenReloadTest::dashboard_says_saved_when_only_the_reload_fails() {
    QFETCH(int, index);
    const DashboardCase& step = dashboard_cases()[static_cast<std::size_t>(index)];
    DashboardFixture f;
    seed_rent_and_phone(f);
    f.open();
    // Taken before the command, as the failed reload must leave exactly this on screen.
    const DashboardShown before = shown_on(f);
    {
        // Has to be in place before the command runs. The enclosing block ends its life, so the
        // checks further down can read the store again.
        LockAfterCommit other(db_path());
        BoxCatcher boxes(QMessageBox::Yes); // Yes for the delete question, then the box closes the warning
        step.perform(f);
        // Proves that the lock took hold; otherwise the command could have passed without its
        // reload ever being put to the test.
        QVERIFY(other.locked());
        // Waiting for the count alone could end while a box is still open, so no modal window may
        // remain either. The count is a minimum because deleting asks a question before the
        // warning comes.
        QTRY_VERIFY_WITH_TIMEOUT(boxes.count() >= 1 && !QApplication::activeModalWidget(), 15000);
        QCOMPARE(boxes.title(), STORE_ERROR_TITLE);
        QCOMPARE(boxes.text(), QString("Saved, but the screen could not be refreshed: database is locked"));
        // The screen keeps what it showed and stays usable.
        QCOMPARE(shown_on(f), before);
        QVERIFY(f.view().isVisible());
    }
    // Stored once: the user, told it was saved, has no reason to repeat it.
    step.check_stored(f);
    // Done only after the store was checked, so the stored result is established before the screen
    // gets its chance to catch up.
    step_away_and_back(f);
    step.check_shown(f);
}

void WriteThenReloadTest::payments_say_saved_when_only_the_reload_fails_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("add") << "add";
    QTest::newRow("edit") << "edit";
    QTest::newRow("delete") << "delete";
    // The name labels the row in the test output; the test itself compares the value, "toggle".
    QTest::newRow("toggle active") << "toggle";
}

void WriteThenReloadTest::payments_say_saved_when_only_the_reload_fails() {
    QFETCH(QString, command);
    PaymentsScreen screen;
    QVERIFY(screen.exposed);
    add_recurring_payment("Gym", 30, "other", 1, std::nullopt, std::nullopt, 0, "");
    // Gym was added after the screen was built, so it has to be loaded before its row can be
    // selected.
    screen.view._load();
    {
        LockAfterCommit other(db_path());
        BoxCatcher boxes(QMessageBox::Yes);
        // Deleting and toggling open no form, so nothing is armed for them.
        if (command == "add" || command == "edit") {
            when_modal<RecurringDialog>([](RecurringDialog* dialog) {
                replace_text(dialog, "name_var", "Water");
                replace_text(dialog, "amount_var", "41");
                press_save(dialog);
            });
        }
        if (command != "add") screen.select("Gym");
        // Toggle is the fallback: a command added to the data without a branch here would click
        // that button.
        screen.click(command == "add"      ? "_add_btn"
                     : command == "edit"   ? "_edit_btn"
                     : command == "delete" ? "_delete_btn"
                                           : "_toggle_btn");
        QVERIFY(other.locked());
        QTRY_VERIFY_WITH_TIMEOUT(boxes.count() >= 1 && !QApplication::activeModalWidget(), 15000);
        QCOMPARE(boxes.title(), STORE_ERROR_TITLE);
        QCOMPARE(boxes.text(), QString("Saved, but the screen could not be refreshed: database is locked"));
        // Holds for all four commands: after the edit, for example, the store has Water while the
        // screen still lists Gym.
        QCOMPARE(shown_names(screen.tree()), QStringList{"Gym"});
    }
    QStringList stored;
    for (const RecurringPayment& payment : get_all_recurring_payments())
        stored << QString::fromStdString(payment.name);
    // Serves both the store and the reloaded screen, so the two must also agree on the order.
    const QStringList expected = command == "add"      ? QStringList{"Gym", "Water"}
                                 : command == "edit"   ? QStringList{"Water"}
                                 : command == "delete" ? QStringList{}
                                                       : QStringList{"Gym"};
    QCOMPARE(stored, expected);
    // Toggling leaves the names alone, so only the flag can show that it was stored.
    if (command == "toggle") QCOMPARE(stored_payment("Gym")->is_active, std::optional<std::int64_t>(0));
    screen.view._load();
    QCOMPARE(shown_names(screen.tree()), expected);
}

void WriteThenReloadTest::an_entry_deleted_elsewhere_is_said_gone_and_its_row_goes_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("row");
    QTest::newRow("edit") << "_edit_btn"
                          << "Rent";
    QTest::newRow("mark paid") << "_mark_paid_btn"
                               << "Rent";
    QTest::newRow("unmark") << "_unmark_btn"
                            << "Phone";
    // The empty command stands for a double-click on the row instead of a button.
    QTest::newRow("double-click") << ""
                                  << "Rent";
}

void WriteThenReloadTest::an_entry_deleted_elsewhere_is_said_gone_and_its_row_goes() {
    QFETCH(QString, command);
    QFETCH(QString, row);
    DashboardFixture f;
    seed_rent_and_phone(f);
    f.open();
    // The id has to be read before the row is deleted.
    const std::int64_t gone = stored_entry(f, row.toStdString())->id;
    // Goes past the program's own functions, so the screen is not told and keeps its row. The
    // temporary connection object is gone by the end of the statement, before the command runs.
    RawDb(db_path()).exec("DELETE FROM month_entries WHERE id = " + std::to_string(gone));

    BoxCatcher boxes;
    if (command == "_edit_btn") fill_entry_form("Rent again", "100");
    // A double-click on the unpaid Rent row leads to the same form as the button. Unmarking needs
    // no form.
    if (command == "_mark_paid_btn" || command.isEmpty()) confirm_mark_paid();
    if (command.isEmpty()) {
        f.double_click_row(row);
    } else {
        f.click_row(row);
        QTest::mouseClick(f.button(command.toUtf8().constData()), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(boxes.count() >= 1 && !QApplication::activeModalWidget(), 5000);
    // The wait accepts one box or more; this rules out a second message.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.title(), RECORD_MISSING_TITLE);
    QCOMPARE(boxes.text(), ENTRY_GONE);
    // Reloaded: the row has gone, and nothing was made in its place.
    QVERIFY(!f.row_named(row));
    // One of the two seeded entries is left; an edit that inserted the lost entry again would make
    // it two.
    QCOMPARE(f.december_entries().size(), std::size_t{1});
    QCOMPARE(shown_names(f.tree()).size(), 1);
}

void WriteThenReloadTest::a_payment_deleted_elsewhere_is_said_gone_and_its_row_goes_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("edit") << "_edit_btn";
    QTest::newRow("toggle active") << "_toggle_btn";
}

void WriteThenReloadTest::a_payment_deleted_elsewhere_is_said_gone_and_its_row_goes() {
    QFETCH(QString, command);
    PaymentsScreen screen;
    QVERIFY(screen.exposed);
    const std::int64_t gym = add_recurring_payment("Gym", 30, "other", 1, std::nullopt, std::nullopt, 0, "");
    add_recurring_payment("Water", 41, "other", 2, std::nullopt, std::nullopt, 0, "");
    screen.view._load();
    RawDb(db_path()).exec("DELETE FROM recurring_payments WHERE id = " + std::to_string(gym));

    BoxCatcher boxes;
    if (command == "_edit_btn") {
        when_modal<RecurringDialog>([](RecurringDialog* dialog) {
            replace_text(dialog, "amount_var", "35");
            press_save(dialog);
        });
    }
    // The row is still there to click, as nothing has loaded the screen since the delete.
    screen.select("Gym");
    screen.click(command.toUtf8().constData());
    QTRY_VERIFY_WITH_TIMEOUT(boxes.count() >= 1 && !QApplication::activeModalWidget(), 5000);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.title(), RECORD_MISSING_TITLE);
    QCOMPARE(boxes.text(), PAYMENT_GONE);
    // The test does not call _load after the command, so the row can only have gone through the
    // command's own reload.
    QCOMPARE(shown_names(screen.tree()), QStringList{"Water"});
    QCOMPARE(get_all_recurring_payments().size(), std::size_t{1});
}

void WriteThenReloadTest::toggle_keeps_another_windows_edit() {
    PaymentsScreen screen;
    QVERIFY(screen.exposed);
    // Every field gets a value that the later edit changes, so writing back the old copy would
    // show: the amount, for one, would return from 45 to 30.
    add_recurring_payment("Gym", 30, "other", 1, "2025-01", "2026-06", 120, "old note");
    screen.view._load();
    // Another window edits every field but the flag after this screen read the payment.
    RawDb(db_path()).exec(
        "UPDATE recurring_payments SET name = 'Gym Plus', amount = 45, category = 'loan', "
        "day_of_month = 9, start_month = '2025-03', end_month = NULL, outstanding_balance = 80, "
        "notes = 'new note'");
    // Read after the edit, so the expected record is the other window's version with nothing but
    // the flag changed.
    const RecurringPayment edited = get_all_recurring_payments().at(0);

    BoxCatcher boxes;
    // The screen still shows the old name, although the store already says Gym Plus.
    screen.select("Gym");
    screen.click("_toggle_btn");
    QCOMPARE(boxes.count(), 0);
    RecurringPayment expected = edited;
    expected.is_active = 0;
    // Compares whole records, so a toggle that touched any other field fails here.
    QCOMPARE(get_all_recurring_payments(), std::vector<RecurringPayment>{expected});
    QCOMPARE(shown_names(screen.tree()), QStringList{"Gym Plus"});

    // The second toggle starts from the reloaded row and has to bring the flag back from 0 to 1.
    screen.select("Gym Plus");
    screen.click("_toggle_btn");
    expected.is_active = 1;
    QCOMPARE(get_all_recurring_payments(), std::vector<RecurringPayment>{expected});
}

QTEST_MAIN(WriteThenReloadTest)
#include "test_write_then_reload.moc"
