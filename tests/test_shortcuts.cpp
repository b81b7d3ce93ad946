// Every screen command from the keyboard and from the tables' context menus: each shortcut does what its
// button does, only on the screen shown and never past a modal dialog, and a row command with no row
// selected says "Select" as the button does.
#include <QtTest>

#include <QLabel>
#include <QMenu>

#include "dashboard.h"
#include "export_dialog.h"
#include "history.h"
#include "keys_support.h"
#include "month_fill_dialog.h"
#include "payments_manager.h"
#include "statement_dialog.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

/// One key on one screen: the row selected first (empty: none), and the modal window it must open
/// (title and, for a message box, text; an empty title: none) or the check of what it changed.
struct KeyCase {
    // A plain C string because QVERIFY2 takes its message as const char*, so a failed check can
    // name the case.
    const char* name;
    QString screen;
    QString row;
    QKeySequence keys;
    QString modal_title;
    QString modal_text;
    // Runs after the wait for the modal window; left empty, the case checks the modal window
    // alone.
    std::function<void(WindowFixture&)> check = {};
};

// Gives each window the same start: June 2025 with Netflix unpaid and Rent paid, one active
// recurring payment Gym, and an empty-handed look at May so that history has two months. Gym is
// added after June was created, so June holds two entries.
void seed(WindowFixture& window) {
    const MonthRecord june = get_or_create_month(2025, 6);
    add_month_entry(june.id, "Netflix", 10.99, "direct_debit", 3);
    const std::int64_t paid = add_month_entry(june.id, "Rent", 900, "direct_debit", 1);
    toggle_entry_paid(paid, 1, 900.0);
    add_recurring_payment("Gym", 30, "direct_debit", 5, std::nullopt, std::nullopt, 0, "");
    get_or_create_month(2025, 5);
    window.app->_show("dashboard");
    // The rows above were written straight to the store, so the dashboard is told to load again
    // before a test looks at its table.
    qobject_cast<DashboardView*>(window.app->view("dashboard"))->_load();
}

// The history screen names its table _list, the other two name theirs _tree. The result is null if
// no such child exists.
QTreeWidget* table_of(WindowFixture& window, const QString& screen) {
    return window.app->view(screen)->findChild<QTreeWidget*>(screen == "history" ? "_list" : "_tree");
}

QString month_shown(WindowFixture& window) {
    return window.find<QLabel>("_month_lbl")->text();
}

// Reads the store and not the table, so it shows what a command really saved. An entry no longer
// there gives "gone", which keeps a deletion apart from a change of state.
QString entry_state(const QString& name) {
    for (const MonthEntry& e : get_month_entries(get_or_create_month(2025, 6).id))
        if (QString::fromStdString(e.name) == name) return e.paid() ? "paid" : "unpaid";
    return "gone";
}

} // namespace

class ShortcutsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    // Both prompts may hold lambdas that refer to a finished test's locals, so they are dropped
    // after each test, passed or failed.
    void cleanup() {
        set_save_path_prompt({});
        set_open_path_prompt({});
    }

    void each_shortcut_does_what_its_button_does();
    void return_on_a_row_does_what_a_double_click_does();
    void hidden_screens_and_modal_dialogs_take_no_shortcut();
    void export_goes_through_the_save_dialog_with_the_month_read_afresh();
    void window_keys_switch_screens_and_quit();
    void context_menus_list_the_commands_valid_there();
    void right_click_selects_the_row_and_shows_its_menu();
};

void ShortcutsTest::each_shortcut_does_what_its_button_does() {
    int asked_for_statement = 0;
    // Answers like a cancelled file choice, with an empty path, so the import goes no further. The
    // counter is what shows that the key reached the command.
    set_open_path_prompt([&](QWidget*, const QString&, const QString&) {
        ++asked_for_statement;
        return QString();
    });
    const std::vector<KeyCase> cases = {
        {"add entry", "dashboard", "", QKeySequence::New, "Add Entry", ""},
        {"edit entry", "dashboard", "Netflix", Qt::Key_F2, "Edit Entry", ""},
        {"edit without a row", "dashboard", "", Qt::Key_F2, "Select", "Select an entry first."},
        {"delete asks", "dashboard", "Netflix", Qt::Key_Delete, "Delete", "Delete 'Netflix'?",
         [](WindowFixture&) { QCOMPARE(entry_state("Netflix"), QString("unpaid")); }},
        {"delete without a row", "dashboard", "", Qt::Key_Delete, "Select", "Select an entry first."},
        {"mark paid", "dashboard", "Netflix", Qt::CTRL | Qt::Key_M, "Mark as Paid", ""},
        {"mark paid without a row", "dashboard", "", Qt::CTRL | Qt::Key_M, "Select",
         "Select an entry first."},
        {"unmark", "dashboard", "Rent", Qt::CTRL | Qt::SHIFT | Qt::Key_M, "", "",
         [](WindowFixture&) { QCOMPARE(entry_state("Rent"), QString("unpaid")); }},
        {"unmark without a row", "dashboard", "", Qt::CTRL | Qt::SHIFT | Qt::Key_M, "Select",
         "Select an entry first."},
        {"previous month", "dashboard", "", Qt::ALT | Qt::Key_Left, "", "",
         [](WindowFixture& w) { QCOMPARE(month_shown(w), QString("May  2025")); }},
        {"previous month by page", "dashboard", "", Qt::CTRL | Qt::Key_PageUp, "", "",
         [](WindowFixture& w) { QCOMPARE(month_shown(w), QString("May  2025")); }},
        {"next month", "dashboard", "", Qt::ALT | Qt::Key_Right, "", "",
         [](WindowFixture& w) { QCOMPARE(month_shown(w), QString("July  2025")); }},
        {"next month by page", "dashboard", "", Qt::CTRL | Qt::Key_PageDown, "", "",
         [](WindowFixture& w) { QCOMPARE(month_shown(w), QString("July  2025")); }},
        {"update from recurring", "dashboard", "", Qt::CTRL | Qt::Key_U, UPDATE_FROM_RECURRING_TEXT, ""},
        {"import statement", "dashboard", "", Qt::CTRL | Qt::Key_I, "", "",
         [&](WindowFixture&) { QCOMPARE(asked_for_statement, 1); }},
        {"refresh", "dashboard", "", Qt::Key_F5, "", "",
         [](WindowFixture& w) { QCOMPARE(table_of(w, "dashboard")->topLevelItemCount(), 3); }},
        {"add payment", "payments", "", QKeySequence::New, "Add Recurring Payment", ""},
        {"edit payment", "payments", "Gym", Qt::Key_F2, "Edit Payment", ""},
        {"edit payment without a row", "payments", "", Qt::Key_F2, "Select", "Select a payment first."},
        {"delete payment asks", "payments", "Gym", Qt::Key_Delete, "Delete",
         "Delete 'Gym'?\n\nThis won't affect past month entries.",
         [](WindowFixture&) { QCOMPARE(get_all_recurring_payments().size(), std::size_t(1)); }},
        {"toggle active", "payments", "Gym", Qt::CTRL | Qt::Key_T, "", "",
         [](WindowFixture&) {
             // Gym starts active, so one toggle must store 0. The value is optional, so it is
             // compared with an optional holding 0.
             QCOMPARE(get_all_recurring_payments().front().is_active, std::optional<std::int64_t>(0));
         }},
        {"toggle without a row", "payments", "", Qt::CTRL | Qt::Key_T, "Select", "Select a payment first."},
        {"payment history", "payments", "Gym", Qt::CTRL | Qt::Key_H, "History: Gym", ""},
        {"payment history without a row", "payments", "", Qt::CTRL | Qt::Key_H, "Select",
         "Select a payment first."},
        {"refresh payments", "payments", "", Qt::Key_F5, "", "",
         [](WindowFixture& w) { QCOMPARE(table_of(w, "payments")->topLevelItemCount(), 2); }},
        {"export without a month", "history", "", Qt::CTRL | Qt::Key_E, "Select", "Select a month first."},
        {"trend", "history", "", Qt::CTRL | Qt::Key_T, "Trend", ""},
        {"refresh history", "history", "", Qt::Key_F5, "", "",
         [](WindowFixture& w) { QCOMPARE(table_of(w, "history")->topLevelItemCount(), 3); }},
    };
    // Each case gets its own window and seeded data, so a case that unmarks, toggles or changes
    // month cannot affect the next one.
    for (const KeyCase& c : cases) {
        WindowFixture window;
        seed(window);
        window.app->_show(c.screen);
        QTreeWidget* tree = table_of(window, c.screen);
        if (!c.row.isEmpty()) select_row(tree, c.row);
        // A refresh must show what another program wrote since the screen's last load.
        if (QString(c.name).startsWith("refresh")) {
            // One new row for each screen, written without telling it. After F5 the counts must be
            // 2 + 1 = 3 entries, 1 + 1 = 2 payments and 2 + 1 = 3 months; a screen that did not
            // reload would still show the smaller number.
            add_month_entry(get_or_create_month(2025, 6).id, "Water", 30, "other", 9);
            add_recurring_payment("Phone", 12, "other", 8, std::nullopt, std::nullopt, 0, "");
            get_or_create_month(2025, 4);
        }
        SeenModal seen;
        // Armed before the key press, so that it is waiting when the window opens. The No answer
        // keeps the delete cases from deleting, which their checks then confirm in the store.
        if (!c.modal_title.isEmpty()) note_modal(&seen, answer(QMessageBox::No));
        press(window.app.get(), c.keys);
        // Where a modal window is expected this waits up to two seconds for it. Where none is, the
        // handler was never armed, shown stays false and the line passes at once, so the proof
        // lies in the check below.
        QTRY_COMPARE_WITH_TIMEOUT(seen.shown, !c.modal_title.isEmpty(), 2000);
        if (!c.modal_title.isEmpty()) {
            QVERIFY2(seen.title == c.modal_title, c.name);
            QVERIFY2(seen.text == c.modal_text, qPrintable(QString(c.name) + ": " + seen.text));
        }
        // The check receives the same window the key was pressed in, so it can read labels and
        // tables as well as the store.
        if (c.check) c.check(window);
    }
}

void ShortcutsTest::return_on_a_row_does_what_a_double_click_does() {
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"dashboard", "Netflix", "Mark as Paid"},
        {"payments", "Gym", "Edit Payment"},
    };
    for (const auto& [screen, row, title] : cases) {
        WindowFixture window;
        seed(window);
        window.app->_show(screen);
        QTreeWidget* tree = table_of(window, screen);
        select_row(tree, row);
        // Return is sent to the table itself and acts on its row, unlike the shortcuts, which are
        // pressed on the main window.
        tree->setFocus();
        SeenModal seen;
        note_modal(&seen);
        QTest::keyClick(tree, Qt::Key_Return);
        QTRY_VERIFY(seen.shown);
        QCOMPARE(seen.title, title);
    }
    // With no row selected Return does nothing: no box, no dialog.
    WindowFixture window;
    // Seeding leaves the dashboard on show, the screen where Return on a row would open Mark as
    // Paid.
    seed(window);
    QTreeWidget* tree = table_of(window, "dashboard");
    tree->clearSelection();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(!QApplication::activeModalWidget());
}

void ShortcutsTest::hidden_screens_and_modal_dialogs_take_no_shortcut() {
    WindowFixture window;
    seed(window);
    // Seeding has already shown the dashboard, so after these two lines both other screens have
    // been on view and are hidden behind history.
    window.app->_show("payments");
    window.app->_show("history");
    // The dashboard's month keys and the payments' toggle act on neither hidden screen.
    press(window.app.get(), Qt::ALT | Qt::Key_Left);
    window.app->_show("payments");
    // With Gym selected, a toggle that leaked through would change is_active; without a row it
    // would only open the "Select" box.
    select_row(table_of(window, "payments"), "Gym");
    window.app->_show("history");
    SeenModal trend;
    note_modal(&trend);
    // Ctrl+T belongs to two screens: it toggles a payment on payments and opens the trend on
    // history. Only the shown screen may answer, so Trend must open and Gym must stay active.
    press(window.app.get(), Qt::CTRL | Qt::Key_T);
    QTRY_VERIFY(trend.shown);
    QCOMPARE(trend.title, QString("Trend"));
    QCOMPARE(get_all_recurring_payments().front().is_active, std::optional<std::int64_t>(1));
    window.app->_show("dashboard");
    // The Alt+Left pressed earlier would have moved the hidden dashboard to May; the label is read
    // once the dashboard is back on view.
    QCOMPARE(month_shown(window), QString("June  2025"));

    // While the add dialog is open, the window's keys reach the dialog only.
    SeenModal dialog;
    // Starts as true so that the test also fails if the handler never runs and nothing is
    // measured.
    bool switched = true;
    note_modal(&dialog, [&](QDialog* open) {
        // Both keys go to the open dialog. Ctrl+2 would show payments and Alt+Right would show
        // July if the main window took them.
        QTest::keySequence(open, QKeySequence(Qt::CTRL | Qt::Key_2));
        QTest::keySequence(open, QKeySequence(Qt::ALT | Qt::Key_Right));
        switched = window.app->active_view() != std::optional<QString>("dashboard");
    });
    press(window.app.get(), QKeySequence::New);
    QTRY_VERIFY(dialog.shown);
    QVERIFY(!switched);
    QCOMPARE(month_shown(window), QString("June  2025"));
}

void ShortcutsTest::export_goes_through_the_save_dialog_with_the_month_read_afresh() {
    for (const QString screen : {"dashboard", "history"}) {
        WindowFixture window;
        seed(window);
        window.app->_show(screen);
        // The dashboard exports the month it shows, but history needs a selected row and would
        // otherwise say "Select a month first."
        if (screen == "history") select_row(table_of(window, "history"), "June 2025");
        // Written after the screen's load: the report must carry it all the same.
        update_month_income(get_or_create_month(2025, 6).id, 2500);
        // The target lies in the folder of this round's store, so the two rounds do not write to
        // the same file.
        const QString target = QString::fromStdString((window.store.folder() / "june.txt").string());
        QString title;
        // Takes the place of the save dialog. A title that is no longer empty afterwards shows
        // that the export asked for a path this way.
        set_save_path_prompt([&](QWidget*, const QString& t, const QString&, const QString&, const QString&) {
            title = t;
            return SaveChoice(target, "Text report (*.txt)");
        });
        SeenModal done;
        note_modal(&done);
        press(window.app.get(), Qt::CTRL | Qt::Key_E);
        // The file is opened only once the closing box has appeared, because the export may still
        // be running when press returns.
        QTRY_VERIFY(done.shown);
        QVERIFY(!title.isEmpty());
        QFile report(target);
        QVERIFY2(report.open(QIODevice::ReadOnly), qPrintable(screen));
        const QString text = QString::fromUtf8(report.readAll());
        // The sum is the sign that fresh data was used: the income of 2500 was stored after the
        // screen loaded, and the report must print it as £2,500.00.
        QVERIFY2(text.contains("JUNE 2025") && text.contains("Netflix") && text.contains("£2,500.00"),
                 qPrintable(text));
    }
}

void ShortcutsTest::window_keys_switch_screens_and_quit() {
    WindowFixture window;
    // Each key leads to a different screen from the one before, so a key that does nothing cannot
    // pass by finding its screen already shown.
    const std::vector<std::pair<QKeySequence, QString>> keys = {{Qt::CTRL | Qt::Key_2, "payments"},
                                                                {Qt::CTRL | Qt::Key_3, "history"},
                                                                {Qt::CTRL | Qt::Key_1, "dashboard"}};
    for (const auto& [key, screen] : keys) {
        press(window.app.get(), key);
        QCOMPARE(window.app->active_view(), std::optional<QString>(screen));
        QVERIFY(window.app->view(screen)->isVisible());
        // The focus lands in the screen's table, ready for the arrow keys.
        auto* focused = qobject_cast<QTreeWidget*>(QApplication::focusWidget());
        // The cast gives null if the focus is nowhere or on another kind of widget, so that is
        // tested before the ancestor check, which rules out a table on a different screen.
        QVERIFY(focused && window.app->view(screen)->isAncestorOf(focused));
    }
    // Comes last because it closes the window that the earlier steps need.
    press(window.app.get(), Qt::CTRL | Qt::Key_Q);
    QVERIFY(!window.app->isVisible());
}

void ShortcutsTest::context_menus_list_the_commands_valid_there() {
    // The keys are compared as a list, so their order in the menu counts as well as their
    // presence.
    struct MenuCase {
        QString screen;
        QString row;
        QStringList keys;
    };
    const std::vector<MenuCase> cases = {
        {"dashboard",
         "Netflix",
         {"add_entry", "edit_entry", "delete_entry", "mark_paid", "unmark_paid", "update_from_recurring",
          "import_statement", "export_month", "refresh"}},
        {"dashboard",
         "",
         {"add_entry", "update_from_recurring", "import_statement", "export_month", "refresh"}},
        {"payments",
         "Gym",
         {"add_payment", "edit_payment", "delete_payment", "toggle_active", "payment_history", "refresh"}},
        {"payments", "", {"add_payment", "refresh"}},
        {"history", "June 2025", {"export_month", "refresh", "trend"}},
        {"history", "", {"refresh", "trend"}},
    };
    for (const MenuCase& c : cases) {
        WindowFixture window;
        seed(window);
        window.app->_show(c.screen);
        QTreeWidget* tree = table_of(window, c.screen);
        const ScreenActions* actions = nullptr;
        // The three view classes each have their own actions(), so each type is tried in turn and
        // just one cast succeeds. The pointer refers into the view and is good only while this
        // round's window lives.
        if (auto* d = qobject_cast<DashboardView*>(window.app->view(c.screen))) actions = &d->actions();
        if (auto* p = qobject_cast<PaymentsManagerView*>(window.app->view(c.screen))) actions = &p->actions();
        if (auto* h = qobject_cast<HistoryView*>(window.app->view(c.screen))) actions = &h->actions();
        // A point on the named row, or below the last row.
        QPoint at(10, tree->viewport()->height() - 3);
        // Starts with the first row selected, so a click on empty space has a selection to clear.
        select_row(tree, tree->topLevelItem(0)->text(0));
        // For a case with an empty row name no row matches, and the point stays near the bottom
        // edge, below the last row.
        for (int r = 0; r < tree->topLevelItemCount(); ++r)
            if (tree->topLevelItem(r)->text(0) == c.row)
                at = tree->visualItemRect(tree->topLevelItem(r)).center();
        QStringList listed;
        // This call does two jobs: it returns the commands for the point and it sets the selection
        // to match, which is checked after the loop.
        for (QAction* action : actions->context_actions(tree, at)) {
            listed << action->objectName();
            QVERIFY2(!action->shortcut().isEmpty(), qPrintable(action->objectName()));
        }
        QCOMPARE(listed, c.keys);
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        // Over a row exactly that row is selected; over empty space nothing is, so the row
        // commands missing from the list have no row left to act on.
        QCOMPARE(selected.size(), c.row.isEmpty() ? 0 : 1);
        if (!c.row.isEmpty()) QCOMPARE(selected.front()->text(0), c.row);
    }
}

void ShortcutsTest::right_click_selects_the_row_and_shows_its_menu() {
    WindowFixture window;
    seed(window);
    QTreeWidget* tree = table_of(window, "dashboard");
    // With nothing selected beforehand, a selected Rent can come only from the right click.
    tree->clearSelection();
    QTreeWidgetItem* rent = nullptr;
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        if (tree->topLevelItem(r)->text(0) == "Rent") rent = tree->topLevelItem(r);
    // The row is looked up by name, so the test does not depend on how the table is sorted;
    // without it the rectangle below could not be read.
    QVERIFY(rent);
    QStringList entries;
    bool menu_seen = false;
    // The timer is set before the menu opens, because an open menu may hold this function in its
    // own event loop. The lambda then runs inside that loop.
    QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no menu open, menu_seen stays false and the wait further down fails.
        if (!menu) return;
        menu_seen = true;
        for (QAction* action : menu->actions())
            entries << action->text() + "|" + action->shortcut().toString();
        // Choosing "Unmark" from the menu runs it on the row clicked.
        for (QAction* action : menu->actions())
            if (action->objectName() == "unmark_paid") {
                // Making the action active and pressing Return chooses it as a keyboard user
                // would, through the menu and not by triggering the action directly.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        // Reached only when the menu has no unmark_paid; closing it lets the test go on to its
        // checks.
        menu->close();
    });
    const QPoint at = tree->visualItemRect(rent).center();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
    // The context menu event is sent by hand after the click, with the same spot given in viewport
    // and in screen coordinates: the first finds the row, the second places the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &event);
    QTRY_VERIFY(menu_seen);
    // Each entry was stored as text, a bar and the key, so this checks that the menu shows the
    // shortcut next to its command.
    QVERIFY2(entries.contains("✔  Mark Paid|Ctrl+M"), qPrintable(entries.join(", ")));
    QVERIFY(entries.contains("Update from recurring payments|Ctrl+U"));
    // Seeding left Rent paid and nothing was selected, so "unpaid" shows that the menu command ran
    // on the row under the click.
    QTRY_COMPARE(entry_state("Rent"), QString("unpaid"));
}

QTEST_MAIN(ShortcutsTest)
#include "test_shortcuts.moc"
