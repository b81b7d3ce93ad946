// The keyboard's way round the window: Tab follows the reading order of each screen and dialog, the
// focus is ringed in the accent colour only once the keyboard is in use, and F1 lists every shortcut the
// screens really have.
#include <QtTest>

#include <QLineEdit>
#include <QScrollBar>

#include "dashboard.h"
#include "dialogs.h"
#include "focus_ring.h"
#include "history.h"
#include "keys_support.h"
#include "payments_manager.h"
#include "recurring_dialog.h"
#include "shortcut_overview.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

/// The objectNames the focus visits, Tab after Tab, starting from first, until it comes back round.
QStringList tab_walk(QWidget* first, int most = 40) {
    // A dialog is the modal widget as soon as it shows, but keyboard focus only arrives once the window
    // system has made it active; on a busy machine that can be a few event loops later.
    QWidget* window = first->window();
    if (!window->isActiveWindow()) {
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window)) qWarning("the window did not become active");
    }
    // The focus is set by code with a neutral reason, and the start is then read back from the
    // application rather than taken from first, because a widget with a focus proxy hands its
    // focus on and the walk must end at whichever widget really got it.
    first->setFocus(Qt::OtherFocusReason);
    QStringList names;
    QWidget* start = QApplication::focusWidget();
    // The walk ends when Tab comes back to the start, when nothing holds the focus, or after most
    // names. The last case keeps a focus chain that loops without passing the start from running
    // for ever: it gives 40 names, and the comparison in the caller fails instead of hanging.
    for (int i = 0; i < most && QApplication::focusWidget(); ++i) {
        names << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == start) break;
    }
    return names;
}

// The walk is registered before open runs, since open blocks in the dialog's exec. The walk fills
// names while that exec is still running, so the list is complete by the time open returns.
QStringList tab_walk_in_dialog(const std::function<void()>& open, const QString& first) {
    QStringList names;
    when_modal<QDialog>([&](QDialog* dialog) { names = tab_walk(dialog->findChild<QWidget*>(first)); });
    open();
    return names;
}

// The dialog test takes the front of both the recurring payments and June's entries, so this must
// leave at least one of each. The payment is added first, then June is made.
void seed() {
    add_recurring_payment("Netflix", 10.99, "direct_debit", 3, std::nullopt, std::nullopt, 0, "");
    get_or_create_month(2025, 6);
}

} // namespace

class KeyboardFocusTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the windows built later already have the
    // theme, and the ring's pixel can be compared with its accent colour.
    void initTestCase() { theme::apply(*qApp); }

    void tab_follows_the_reading_order_of_each_screen();
    void tab_follows_the_reading_order_of_each_dialog();
    void the_ring_shows_keyboard_focus_only();
    void f1_lists_every_shortcut_the_screens_have();
    void f1_again_opens_the_overview_as_it_first_opened();
};

// Each walk starts on the sidebar's first button, so the names expected are the sidebar's three
// followed by the screen's own: 3 + 5 = 8 for the payments screen. The lists must match exactly,
// so a missing, extra or swapped stop fails.
void KeyboardFocusTest::tab_follows_the_reading_order_of_each_screen() {
    WindowFixture window(seed);
    const QStringList sidebar = {"dashboard", "payments", "history"};
    const std::vector<std::pair<QString, QStringList>> screens = {
        {"dashboard",
         {"_prev_btn", "_next_btn", "_income_entry", "_save_income_btn", "_add_btn", "_edit_btn",
          "_delete_btn", "_mark_paid_btn", "_unmark_btn", "_tree"}},
        {"payments", {"_add_btn", "_edit_btn", "_delete_btn", "_toggle_btn", "_tree"}},
        {"history", {"export_btn", "refresh_btn", "_list", "_detail_scroll"}},
    };
    for (const auto& [screen, order] : screens) {
        window.app->_show(screen);
        QStringList walked = tab_walk(window.app->findChild<QWidget*>("dashboard"));
        QCOMPARE(walked, sidebar + order);
    }
}

void KeyboardFocusTest::tab_follows_the_reading_order_of_each_dialog() {
    WindowFixture window(seed);
    QWidget* parent = window.app.get();
    // The entry is copied, not held by reference, because the vector it comes from is gone at the
    // end of this statement, while the dialog further down still needs it.
    const MonthEntry entry = get_month_entries(get_or_create_month(2025, 6).id).front();
    QCOMPARE(tab_walk_in_dialog([&] { EntryDialog(parent, "Add Entry").exec(); }, "name_var"),
             QStringList({"name_var", "amount_var", "day_var", "cat_var", "save_btn", "cancel_btn"}));
    QCOMPARE(tab_walk_in_dialog([&] { MarkPaidDialog(parent, entry).exec(); }, "paid_var"),
             QStringList({"paid_var", "save_btn", "cancel_btn"}));
    // The payment list is a temporary that lives until the end of the whole expression, exec
    // included, so the front element stays valid for as long as the dialog is open.
    QCOMPARE(
        tab_walk_in_dialog(
            [&] { RecurringDialog(parent, "Edit Payment", get_all_recurring_payments().front()).exec(); },
            "name_var"),
        QStringList({"name_var", "amount_var", "day_var", "balance_var", "start_var", "end_var", "notes_var",
                     "cat_var", "active_var", "save_btn", "cancel_btn"}));
}

void KeyboardFocusTest::the_ring_shows_keyboard_focus_only() {
    WindowFixture window(seed);
    auto ring = [&] { return window.app->findChild<QWidget*>("_focus_ring"); };
    // The ring is looked up anew at each call and may be absent, so no ring at all counts as not
    // shown.
    auto shown = [&] { return ring() && ring()->isVisible(); };
    QVERIFY2(!shown(), "no ring at start-up, so the window looks as it always has");

    auto* add = window.find<QWidget>("_add_btn");
    QTest::mouseClick(add->window()->findChild<QWidget*>("_income_entry"), Qt::LeftButton);
    QVERIFY(!shown());

    // Focus set by code only puts the start in place. The Tab that follows is the first key
    // pressed, and it must both move the focus to the next button and bring up the ring.
    window.find<QWidget>("_mark_paid_btn")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* focused = QApplication::focusWidget();
    QCOMPARE(focused->objectName(), QString("_unmark_btn"));
    QVERIFY(shown());
    // The focused widget's rectangle is moved into window coordinates, as its own position is
    // relative to its parent. The ring's geometry is compared with it directly, so the ring's
    // parent must share the window's origin.
    const QRect around(focused->mapTo(window.app.get(), QPoint(0, 0)), focused->size());
    QVERIFY(ring()->geometry().contains(around));
    QVERIFY(ring()->geometry().adjusted(6, 6, -6, -6).intersects(around));
    const QImage picture = window.app->grab().toImage();
    // This is the point above the middle of the widget's top edge, just past the gap. With a gap
    // of 2 and a top at 100, say, it would be row 97, where the frame's line must be.
    const QPoint edge(around.center().x(), around.top() - FocusRingFrame::GAP - 1);
    QCOMPARE(picture.pixelColor(edge).name(), theme::ACCENT.name());

    // Backtab moves it along; a mouse click puts it away.
    QTest::keyClick(focused, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("_mark_paid_btn"));
    QVERIFY(
        ring()->geometry().contains(QRect(QApplication::focusWidget()->mapTo(window.app.get(), QPoint(0, 0)),
                                          QApplication::focusWidget()->size())));
    QTest::mouseClick(window.find<QWidget>("_income_entry"), Qt::LeftButton);
    QVERIFY(!shown());
}

void KeyboardFocusTest::f1_lists_every_shortcut_the_screens_have() {
    WindowFixture window(seed);
    window.app->_show("payments");
    window.app->_show("history");
    window.app->_show("dashboard");
    // What the overview must show: every action of the window and of each screen that has a key.
    QStringList expected;
    // Each line is written as name|keys, the same form the table's rows are read in below, with
    // spaces round the name cut off on both sides so that indenting doesn't matter. Commands
    // without a shortcut are left out.
    auto add_all = [&](const ScreenActions& actions) {
        for (const ScreenActions::Command& command : actions.commands())
            if (!command.action->shortcuts().isEmpty())
                expected << command.desc.plain_name.trimmed() + "|" + keys_text(command.action->shortcuts());
    };
    add_all(window.app->actions());
    add_all(qobject_cast<DashboardView*>(window.app->view("dashboard"))->actions());
    add_all(qobject_cast<PaymentsManagerView*>(window.app->view("payments"))->actions());
    add_all(qobject_cast<HistoryView*>(window.app->view("history"))->actions());
    // Without this, an empty list of expected lines would let the loop below pass with nothing
    // checked.
    QVERIFY(expected.size() > 20);

    for (const QKeySequence& key : {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Question)}) {
        QStringList listed;
        SeenModal seen;
        // The handler is set before the key is pressed and reads the rows while the dialog is up.
        // Both lists start empty for each key, so the second key can't pass on what the first one
        // opened.
        note_modal(&seen, [&](QDialog* dialog) {
            auto* table = dialog->findChild<QTreeWidget*>("_shortcuts");
            for (int r = 0; r < table->topLevelItemCount(); ++r)
                listed << table->topLevelItem(r)->text(0).trimmed() + "|" + table->topLevelItem(r)->text(1);
        });
        press(window.app.get(), key);
        QTRY_VERIFY(seen.shown);
        QCOMPARE(seen.title, QString("Keyboard Shortcuts"));
        // The check goes one way: every expected line must be in the table, but the table may hold
        // further rows, such as the one looked for next.
        for (const QString& line : expected)
            QVERIFY2(listed.contains(line), qPrintable(line));
        QVERIFY(listed.contains("Mark the selected entry paid (on a row)|Return"));
    }
}

// The window keeps its overview between showings: however the last one was left (made smaller, scrolled
// to its end, the keys moved down the list), the next opens at its own size, from the top.
void KeyboardFocusTest::f1_again_opens_the_overview_as_it_first_opened() {
    WindowFixture window(seed);
    // The defaults of -1 can't be mistaken for the top row or an unscrolled list, so if the
    // overview never opens the comparisons with 0 fail.
    struct Shown {
        QSize size;
        int scrolled = -1;
        int current_row = -1;
    };
    const auto open_and_leave = [&](bool disarrange) {
        Shown shown;
        SeenModal seen;
        note_modal(&seen, [&](QDialog* dialog) {
            auto* table = dialog->findChild<QTreeWidget*>("_shortcuts");
            // The state is noted before anything is disarranged, so it shows how the dialog opened
            // and not how it was left.
            shown = {dialog->size(), table->verticalScrollBar()->value(),
                     table->indexOfTopLevelItem(table->currentItem())};
            if (!disarrange) return;
            dialog->resize(400, 300);
            // The resize has to reach the table's layout first, so that scrolling to the bottom
            // works with the scroll range of the smaller window.
            QApplication::processEvents();
            table->setCurrentItem(table->topLevelItem(table->topLevelItemCount() - 1));
            table->scrollToBottom();
            // This proves the list really was scrolled; otherwise the second opening would be at 0
            // without anything having been put back.
            QVERIFY(table->verticalScrollBar()->value() > 0);
        });
        press(window.app.get(), QKeySequence(Qt::Key_F1));
        // A warning is used because QVERIFY leaves with a bare return, which doesn't fit a lambda
        // that returns a value.
        if (!seen.shown) qWarning("the overview did not open");
        return shown;
    };

    const Shown first = open_and_leave(true);
    const Shown again = open_and_leave(false);
    // The first opening is held to fixed numbers and the second to the first, so a wrong size
    // can't pass merely by being the same twice.
    QCOMPARE(first.size, QSize(520, 560));
    QCOMPARE(again.size, first.size);
    QCOMPARE(again.scrolled, 0);
    QCOMPARE(again.current_row, 0);
}

QTEST_MAIN(KeyboardFocusTest)
#include "test_keyboard_focus.moc"
