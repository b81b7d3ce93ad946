// The history facing a file another program changed: amounts far beyond any household's, and a table
// renamed away just as the user switches to the screen.
#include <QtTest>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "app.h"
#include "gui_support.h"
#include "history.h"
#include "money.h"
#include "payments_support.h"
#include "reliability_support.h"
#include "seen_pixels.h"
#include "store_guard.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;
using paylune::reliability::RawDb;

namespace {

// Gives a path inside the store's own temporary folder at which no test here puts a file.
QString missing_logo(const TempStore& store) {
    return QString::fromStdString((store.folder() / "no_logo.png").string());
}

} // namespace

// Qt Test runs each private slot as a test, in the order declared. Each test makes its own
// TempStore before its App, so the window is destroyed before the store, and a table left renamed
// by a failed check stays with that test's store.
class HistoryFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    // Runs after each test, even one that a failed check ended early, so a fixed clock does not
    // carry over into the next test.
    void cleanup() { set_fixed_clock(std::nullopt); }

    void huge_stored_amounts_keep_every_column_in_view();
    void a_failed_first_load_abandons_the_switch_with_one_box();
    void a_failed_reload_abandons_a_later_switch_too();
};

void HistoryFaultsTest::huge_stored_amounts_keep_every_column_in_view() {
    TempStore store;
    set_fixed_clock(LocalTime{2025, 7, 15, 10, 30});
    const MonthRecord june = get_or_create_month(2025, 6);
    const MonthRecord july = get_or_create_month(2025, 7);
    update_month_income(june.id, 1234567.89);
    // Another program stores an income no field of this one accepts.
    RawDb(db_path()).exec("UPDATE months SET income = 1e308 WHERE id = " + std::to_string(july.id));

    App app(missing_logo(store));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // Taken before the history opens, so that a window pushed wider by the huge amount shows up in
    // the later comparison.
    const QSize first_size = app.size();
    QTest::mouseClick(app.findChild<QPushButton*>("history"), Qt::LeftButton);
    QWidget* view = app.view("history");
    QVERIFY(view && view->isVisible());
    auto* list = view->findChild<QTreeWidget*>("_list");
    // Checked before any row is indexed, since topLevelItem gives null for a row that is not
    // there. The newest month comes first: July is row 0 and June is row 1.
    QCOMPARE(list->topLevelItemCount(), 2);
    // The cell keeps the whole amount; the column shows what fits of it.
    QCOMPARE(list->topLevelItem(0)->text(1), QString::fromStdString(money_text(1e308)));

    // The window keeps its size, every column, Status last, lies inside the screen, and the detail card
    // beside the list keeps most of its room (uncapped, the Income column alone was thousands wide).
    QCOMPARE(app.size(), first_size);
    const QHeaderView* header = list->header();
    // The right edge of column 5, the last one, moved into the view's coordinates so it can be
    // compared with the view's width. A section starting at 400 and 90 wide ends at 490 before the
    // mapping.
    const int status_end =
        list->viewport()->mapTo(view, QPoint(header->sectionPosition(5) + header->sectionSize(5), 0)).x();
    QVERIFY2(status_end <= view->width(), qPrintable(QString::number(status_end)));
    const QWidget* detail = view->findChild<QWidget*>("detailcard");
    QVERIFY(detail);
    const int detail_start = detail->mapTo(view, QPoint(0, 0)).x();
    // The card must begin to the right of the last column and at least 250 pixels before the
    // view's right edge: in a view 900 wide, at 650 at the latest.
    QVERIFY2(detail_start > status_end && view->width() - detail_start >= 250,
             qPrintable(QString::number(detail_start)));

    // A figure in the millions still shows whole, as the history's own tests show for every column.
    const QFontMetrics metrics(list->font());
    const QString june_income = list->topLevelItem(1)->text(1);
    QCOMPARE(june_income, QString("£1,234,567.89"));
    // Text and cell margins together must fit the column, otherwise the figure would be drawn cut
    // short.
    QVERIFY(metrics.horizontalAdvance(june_income) + theme::cell_text_margins(list) <= list->columnWidth(1));
}

void HistoryFaultsTest::a_failed_first_load_abandons_the_switch_with_one_box() {
    TempStore store;
    set_fixed_clock(LocalTime{2025, 12, 20, 9, 0});
    App app(missing_logo(store));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QWidget* dashboard = app.view("dashboard");
    auto* history_button = app.findChild<QPushButton*>("history");
    auto* dashboard_button = app.findChild<QPushButton*>("dashboard");

    // Done after the window is up but before the history has ever been opened, so the failure
    // falls in the building of that screen.
    RawDb(db_path()).exec("ALTER TABLE months RENAME TO months_away");
    {
        BoxCatcher boxes;
        QTest::mouseClick(history_button, Qt::LeftButton);
        // Exactly one box: a second report of the same failure would fail here too.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.title(), STORE_ERROR_TITLE);
        QVERIFY2(boxes.text().contains("no such table: months"), qPrintable(boxes.text()));
    }
    QVERIFY(dashboard->isVisible());
    QVERIFY(highlighted(dashboard_button));
    QVERIFY(!highlighted(history_button));
    QCOMPARE(app.active_view(), std::optional<QString>("dashboard"));
    // No half-built screen is kept, so the next press has to build the history anew.
    QVERIFY(!app.view("history"));

    // Once the file is mended, the next press shows the screen.
    RawDb(db_path()).exec("ALTER TABLE months_away RENAME TO months");
    {
        BoxCatcher boxes;
        QTest::mouseClick(history_button, Qt::LeftButton);
        QCOMPARE(boxes.count(), 0);
    }
    QVERIFY(app.view("history") && app.view("history")->isVisible());
    QVERIFY(!dashboard->isVisible());
    QVERIFY(highlighted(history_button));
    QCOMPARE(app.view("history")->findChild<QTreeWidget*>("_list")->topLevelItemCount(), 1);
}

// Differs from the first-load test in that each screen has been shown once, so the failure meets a
// view that already exists and must outlive it.
void HistoryFaultsTest::a_failed_reload_abandons_a_later_switch_too() {
    TempStore store;
    set_fixed_clock(LocalTime{2025, 12, 20, 9, 0});
    App app(missing_logo(store));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // Each key names both the button and the view.
    for (const char* key : {"history", "payments"}) {
        auto* button = app.findChild<QPushButton*>(key);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(app.findChild<QPushButton*>("dashboard"), Qt::LeftButton);
        QWidget* screen = app.view(key);
        QVERIFY(screen && !screen->isVisible());

        // The QByteArray makes this a comparison of text; two plain char pointers would be
        // compared by address.
        const char* table = QByteArray(key) == "history" ? "months" : "recurring_payments";
        RawDb(db_path()).exec(std::string("ALTER TABLE ") + table + " RENAME TO away");
        {
            BoxCatcher boxes;
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.title(), STORE_ERROR_TITLE);
            QVERIFY2(boxes.text().contains(QString("no such table: ") + table), qPrintable(boxes.text()));
        }
        QVERIFY(app.view("dashboard")->isVisible());
        QVERIFY(!screen->isVisible());
        QVERIFY(highlighted(app.findChild<QPushButton*>("dashboard")));
        QVERIFY(!highlighted(button));
        // Restoring the name also frees "away" for the next pass of the loop.
        RawDb(db_path()).exec(std::string("ALTER TABLE away RENAME TO ") + table);
        QTest::mouseClick(button, Qt::LeftButton);
        // The same view pointer as before the failure: the screen is shown again, not replaced.
        QVERIFY(screen->isVisible());
        QVERIFY(highlighted(button));
        QTest::mouseClick(app.findChild<QPushButton*>("dashboard"), Qt::LeftButton);
    }
}

// Supplies main, with the application object the widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(HistoryFaultsTest)
#include "test_history_faults.moc"
