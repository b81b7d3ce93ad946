// The shared helper behind every screen's commands: one table row gives an action, its button where the
// row asks for one, and the row activation of a table; a menu-only row makes no button.
#include <QtTest>

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>

#include <stdexcept>

#include "screen_actions.h"
#include "theme.h"

using namespace paylune;

namespace {

// Each command only appends its own name to ran, so one comparison checks which commands ran, how
// often and in what order.
class FakeScreen : public QWidget {
public:
    void first() { ran << "first"; }
    void placed() { ran << "placed"; }
    void menu_only() { ran << "menu_only"; }
    void last() { ran << "last"; }
    QStringList ran;
};

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// order matters: the toolbar check expects it, and commands()[2] must be the menu-only row.
const std::vector<ActionRow<FakeScreen>>& rows() {
    static const std::vector<ActionRow<FakeScreen>> table = {
        {{.key = "first",
          .button_name = "_first_btn",
          .text = "First",
          .look = toolbar_look(120, theme::ACCENT)},
         &FakeScreen::first},
        {{.key = "placed",
          .button_name = "_placed_btn",
          .text = "Placed",
          .look = {60, 32, theme::ACCENT, 6, 12, std::nullopt},
          .place = ButtonPlace::screen},
         &FakeScreen::placed},
        {{.key = "menu_only", .text = "Menu only", .place = ButtonPlace::none, .in_row_menu = true},
         &FakeScreen::menu_only},
        {{.key = "last",
          .button_name = "_last_btn",
          .text = "Last",
          .look = toolbar_look(90, theme::NEUTRAL_BUTTON)},
         &FakeScreen::last},
    };
    return table;
}

QStringList toolbar_buttons(const theme::Toolbar& toolbar) {
    QStringList names;
    // A layout item that is a spacer has no widget; the cast then gives null and the item is
    // skipped.
    for (int i = 0; i < toolbar.row->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(toolbar.row->itemAt(i)->widget()))
            names << button->objectName();
    return names;
}

} // namespace

class ScreenActionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void one_row_gives_the_action_and_only_the_buttons_asked_for();
    void a_double_click_on_the_table_triggers_the_rows_action();
};

void ScreenActionsTest::one_row_gives_the_action_and_only_the_buttons_asked_for() {
    FakeScreen screen;
    ScreenActions actions(&screen, rows());
    theme::Toolbar toolbar = theme::make_toolbar(&screen);
    actions.fill_toolbar(toolbar);
    // Toolbar rows only, in table order; the screen places its own, and a menu-only row has none.
    QCOMPARE(toolbar_buttons(toolbar), QStringList({"_first_btn", "_last_btn"}));
    // The row marked ButtonPlace::screen gets its button only from this call, with the 60 by 32
    // size from its look.
    QPushButton* placed = actions.make_button("placed", &screen);
    QCOMPARE(placed->size(), QSize(60, 32));
    QCOMPARE(placed->text(), QString("Placed"));
    QCOMPARE(screen.findChild<QPushButton*>("_first_btn")->size(), QSize(120, 34));

    // All four rows give an action on the screen, although just two of them put a button in the
    // toolbar.
    QCOMPARE(screen.actions().size(), 4);
    QVERIFY(actions.action("menu_only")->shortcuts().isEmpty());
    QVERIFY(actions.commands()[2].desc.in_row_menu);
    // One command is run through its action, one through a toolbar button and one through the
    // placed button; the order in ran shows that each route reaches its own method once.
    actions.action("menu_only")->trigger();
    QTest::mouseClick(screen.findChild<QPushButton*>("_last_btn"), Qt::LeftButton);
    QTest::mouseClick(placed, Qt::LeftButton);
    QCOMPARE(screen.ran, QStringList({"menu_only", "last", "placed"}));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, actions.action("no_such_command"));
}

void ScreenActionsTest::a_double_click_on_the_table_triggers_the_rows_action() {
    FakeScreen screen;
    ScreenActions actions(&screen, rows());
    auto* tree = new QTreeWidget(&screen);
    tree->setHeaderLabels({"Name"});
    new QTreeWidgetItem(tree, QStringList{"Rent"});
    activate_rows_with(tree, actions.action("first"));
    screen.resize(300, 200);
    tree->resize(300, 200);
    // The window must be on screen before row positions are read, since visualItemRect depends on
    // a finished layout.
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    const QPoint row = tree->visualItemRect(tree->topLevelItem(0)).center();
    // A double click with the right button must run nothing, so ran is checked before the left
    // button is tried.
    QTest::mouseDClick(tree->viewport(), Qt::RightButton, {}, row);
    QCOMPARE(screen.ran, QStringList{});
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row);
    // With a single row at the top of a tree 200 high, y = 180 lies well below it, yet the command
    // runs a second time.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(150, 180)); // the empty area too
    QCOMPARE(screen.ran, QStringList({"first", "first"}));
}

QTEST_MAIN(ScreenActionsTest)
#include "test_screen_actions.moc"
