// Every table of the main window at its smallest and its first size: money, dates, days and states keep
// their whole text (cells and headings), names and notes give way, and exactly the cut cells show their
// full text on hover, beside the tooltips the screens give of their own.

#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include "app.h"
#include "gui_support.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

/// A household with long names and notes, amounts from pennies to a million, dates and ended payments.
void make_household() {
    set_fixed_clock(LocalTime{2026, 12, 15, 10, 30});
    MonthRecord november = get_or_create_month(2026, 11);
    update_month_income(november.id, 48250.75);
    MonthRecord december = get_or_create_month(2026, 12);
    update_month_income(december.id, 3850);
    const std::int64_t mortgage = add_month_entry(
        december.id, "Mortgage with the Nationwide Building Society", 1234.56, "direct_debit", 28);
    toggle_entry_paid(mortgage, 1, 1250.75);
    add_month_entry(december.id, "Council Tax", 145.50, "direct_debit", 1);
    add_month_entry(december.id, "Home extension loan from the builder's own finance company", 12345.67,
                    "loan", 5);
    add_month_entry(december.id, "Café crème 😀 every morning before work", 4.50, "variable", std::nullopt);
    const std::int64_t pension =
        add_month_entry(december.id, "Lottery win paid into the pension", 1234567.89, "other", 12);
    toggle_entry_paid(pension, 1, std::nullopt);

    add_recurring_payment("Mortgage with the Nationwide Building Society", 1234.56, "direct_debit", 28,
                          "2019-04", "2044-03", 184321.09,
                          "Fixed rate until March 2027, then the lender's variable rate unless remortgaged");
    add_recurring_payment("Car finance", 289.99, "loan", 3, std::nullopt, "2027-02", 867.0, "");
    add_recurring_payment("Gym", 30, "other", 9, "2024-01", std::nullopt, 0, "Cancel in January");
    add_recurring_payment("Broadband and television bundle with sport", 72.5, "credit_card", std::nullopt,
                          std::nullopt, std::nullopt, 0, "");
}

struct Table {
    const char* screen;
    const char* tree;
    QList<int> kept; // the columns that keep their whole text
};

const QList<Table> TABLES = {
    {"dashboard", "_tree", {2, 3, 4, 5, 6}},
    {"payments", "_tree", {1, 3, 4, 5, 6, 7}},
    {"history", "_list", {0, 1, 2, 3, 4, 5}},
};

bool cut(const QTreeWidget* tree, int row, int column) {
    const QString text = tree->topLevelItem(row)->text(column);
    return QFontMetricsF(tree->font()).horizontalAdvance(text) + theme::cell_text_margins(tree) >
           tree->columnWidth(column);
}

QString where(const Table& table, int row, int column) {
    return QStringLiteral("%1 row %2 column %3").arg(table.screen).arg(row).arg(column);
}

} // namespace

class TestColumnsScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void cleanup() { QToolTip::hideText(); }

    void money_and_dates_stay_whole_and_cut_cells_say_their_text_data();
    void money_and_dates_stay_whole_and_cut_cells_say_their_text();
    void hovering_a_cut_cell_shows_its_text_with_the_screens_own_tooltip();
};

void TestColumnsScreens::money_and_dates_stay_whole_and_cut_cells_say_their_text_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest 960x600") << QSize(960, 600);
    QTest::newRow("first 1180x720") << QSize(1180, 720);
    QTest::newRow("wide 1600x900") << QSize(1600, 900);
}

void TestColumnsScreens::money_and_dates_stay_whole_and_cut_cells_say_their_text() {
    QFETCH(QSize, size);
    TempStore store;
    make_household();
    App app;
    app.resize(size);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QCOMPARE(app.size(), size);
    int cut_cells = 0;
    for (const Table& table : TABLES) {
        app._show(table.screen);
        auto* tree = app.view(table.screen)->findChild<QTreeWidget*>(table.tree);
        QVERIFY(tree && tree->topLevelItemCount() >= 2);
        QTRY_VERIFY(tree->isVisible());
        QApplication::processEvents();
        // The columns fill the view, or (the history's list) the list is as wide as its columns.
        int sum = 0;
        for (int c = 0; c < tree->columnCount(); ++c)
            sum += tree->columnWidth(c);
        QCOMPARE(sum, tree->viewport()->width());
        for (int c : table.kept) {
            QVERIFY2(tree->columnWidth(c) >= tree->header()->sectionSizeHint(c),
                     qPrintable(where(table, -1, c) + " heading " + tree->headerItem()->text(c)));
            for (int r = 0; r < tree->topLevelItemCount(); ++r)
                QVERIFY2(!cut(tree, r, c),
                         qPrintable(where(table, r, c) + " " + tree->topLevelItem(r)->text(c)));
        }
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            for (int c = 0; c < tree->columnCount(); ++c) {
                const QTreeWidgetItem* item = tree->topLevelItem(r);
                const QString tip = theme::cell_tooltip(tree, item, c);
                if (cut(tree, r, c)) {
                    ++cut_cells;
                    QVERIFY2(tip.startsWith(item->text(c)), qPrintable(where(table, r, c) + " " + tip));
                } else {
                    QVERIFY2(!tip.contains(item->text(c)) || item->toolTip(c).contains(item->text(c)),
                             qPrintable(where(table, r, c) + " " + tip));
                }
                QVERIFY2(item->toolTip(c).isEmpty() || tip.endsWith(item->toolTip(c)),
                         qPrintable(where(table, r, c) + " " + tip));
            }
        }
    }
    // The long names and notes are cut at the two smaller sizes, not when there is room for them.
    if (size.width() <= 1180) QVERIFY(cut_cells >= 3);
}

void TestColumnsScreens::hovering_a_cut_cell_shows_its_text_with_the_screens_own_tooltip() {
    TempStore store;
    make_household();
    App app;
    app.resize(960, 600);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    auto* tree = app.view("dashboard")->findChild<QTreeWidget*>("_tree");
    auto hover = [&](int row, int column) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        QRect cell = tree->visualItemRect(item);
        cell.setLeft(tree->header()->sectionViewportPosition(column));
        cell.setWidth(tree->columnWidth(column));
        QHelpEvent event(QEvent::ToolTip, cell.center(), tree->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(tree->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    int council_tax = -1;
    int extension = -1;
    int mortgage = -1;
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        const QString name = tree->topLevelItem(r)->text(0);
        if (name == "Council Tax") council_tax = r;
        if (name.startsWith("Home extension")) extension = r;
        if (name.startsWith("Mortgage")) mortgage = r;
    }
    QVERIFY(council_tax >= 0 && extension >= 0 && mortgage >= 0);
    const QString extension_due = tree->topLevelItem(extension)->toolTip(0);
    QVERIFY2(!extension_due.isEmpty(), "an unpaid entry says when it is due");

    // A cut name of an unpaid row: its full text, a blank line, then when it is due.
    QVERIFY(cut(tree, extension, 0));
    QCOMPARE(hover(extension, 0),
             QStringLiteral("Home extension loan from the builder's own finance company\n\n") +
                 extension_due);
    // The amount beside it is whole: only the due date.
    QVERIFY(!cut(tree, extension, 3));
    QCOMPARE(hover(extension, 3), extension_due);
    // A whole name keeps the screen's own tooltip alone.
    QVERIFY(!cut(tree, council_tax, 0));
    QCOMPARE(hover(council_tax, 0), tree->topLevelItem(council_tax)->toolTip(0));
    // A cut name of a paid row, which has no tooltip of its own: the name alone.
    QVERIFY(cut(tree, mortgage, 0));
    QCOMPARE(tree->topLevelItem(mortgage)->toolTip(0), QString());
    QCOMPARE(hover(mortgage, 0), QStringLiteral("Mortgage with the Nationwide Building Society"));
    // A whole paid amount has nothing to add: the tooltip goes (after the toolkit's short delay).
    QVERIFY(!cut(tree, mortgage, 4));
    hover(mortgage, 4);
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(theme::cell_tooltip(tree, tree->topLevelItem(mortgage), 4), QString());

    // The payments screen's balance projection stays, and a cut note shows whole.
    app._show("payments");
    auto* payments = app.view("payments")->findChild<QTreeWidget*>("_tree");
    QTRY_VERIFY(payments->isVisible());
    int car = -1;
    int mortgage_payment = -1;
    for (int r = 0; r < payments->topLevelItemCount(); ++r) {
        if (payments->topLevelItem(r)->text(0) == "Car finance") car = r;
        if (payments->topLevelItem(r)->text(0).startsWith("Mortgage")) mortgage_payment = r;
    }
    QVERIFY(car >= 0 && mortgage_payment >= 0);
    const QString projection = payments->topLevelItem(car)->toolTip(4);
    QVERIFY(!projection.isEmpty());
    QCOMPARE(theme::cell_tooltip(payments, payments->topLevelItem(car), 4), projection);
    QVERIFY(cut(payments, mortgage_payment, 8));
    QCOMPARE(
        theme::cell_tooltip(payments, payments->topLevelItem(mortgage_payment), 8),
        QStringLiteral("Fixed rate until March 2027, then the lender's variable rate unless remortgaged"));
}

QTEST_MAIN(TestColumnsScreens)
#include "test_columns_screens.moc"
