// The history at the window's first size: the detail's entry lines whole beside the month list, with no
// sideways scrolling, before and after a Refresh; and the list's fitting, which measures only the texts
// that can be widest, giving the widths a measurement of every text gives.

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

#include "app.h"
#include "gui_support.h"
#include "history.h"
#include "money.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

const QStringList NAMES = {"Mortgage",
                           "Council Tax",
                           "Water",
                           "Electricity and gas",
                           "Broadband",
                           "Mobile phones x3",
                           "Car insurance",
                           "Home insurance",
                           "Netflix",
                           "Gym membership",
                           "Childcare",
                           "School dinners",
                           "Credit card",
                           "Car finance",
                           "TV licence",
                           "Pension top-up",
                           "Savings pot",
                           "Groceries (weekly)",
                           "Petrol",
                           "Window cleaner",
                           "A very long subscription name here"};

/// Two years of months, the last one current with 42 entries (a detail taller than the pane), incomes in
/// the thousands and savings grown into the tens of thousands.
std::int64_t make_two_years() {
    set_fixed_clock(LocalTime{2026, 12, 15, 10, 30});
    std::int64_t last = 0;
    for (int i = 0; i < 24; ++i) {
        const int year = 2025 + i / 12;
        const int month = 1 + i % 12;
        MonthRecord record = get_or_create_month(year, month);
        update_month_income(record.id, 2850 + 100 * (i % 3));
        last = record.id;
    }
    for (int e = 0; e < 42; ++e) {
        const QString& name = NAMES[e % NAMES.size()];
        const std::int64_t id =
            add_month_entry(last, name.toStdString(), 9.99 + 3.31 * e, "direct_debit", 1 + e % 28);
        if (e % 3 == 0) toggle_entry_paid(id, 1, 10.5 + 3 * e);
    }
    return last;
}

struct Window {
    App app;
    Window() {
        app.resize(1180, 720);
        app.show();
        if (!QTest::qWaitForWindowExposed(&app)) qFatal("no window");
        app._show("history");
        QApplication::processEvents();
    }
    template <typename T> T* find(const char* name) { return app.view("history")->findChild<T*>(name); }
    QTreeWidget* list() { return find<QTreeWidget>("_list"); }
    void select(int row) {
        const QRect rect = list()->visualItemRect(list()->topLevelItem(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

// Every column of the list inside the list's view, its heading and cells whole, and the list left of the
// detail card.
void check_list_whole(Window& window) {
    QTreeWidget* list = window.list();
    const QHeaderView* header = list->header();
    const QFontMetricsF metrics(list->font());
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString heading = list->headerItem()->text(c);
        QVERIFY2(header->sectionViewportPosition(c) + header->sectionSize(c) <= list->viewport()->width(),
                 qPrintable(heading));
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(heading));
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QString text = list->topLevelItem(r)->text(c);
            QVERIFY2(metrics.horizontalAdvance(text) + theme::cell_text_margins(list) <= list->columnWidth(c),
                     qPrintable(text));
        }
    }
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    const QWidget* detail = window.find<QWidget>("detailcard");
    const QWidget* view = window.app.view("history");
    QVERIFY(list->mapTo(view, QPoint(list->width(), 0)).x() < detail->mapTo(view, QPoint()).x());
}

// Every line of the detail shown whole: not wrapped, inside the scroll frame's view, no sideways scrolling.
void check_detail_whole(Window& window) {
    auto* scroll = window.find<QScrollArea>("_detail_scroll");
    auto* body = window.find<QLabel>("_detail_body");
    QCOMPARE(QFontInfo(body->font()).pixelSize(), 11);
    const QStringList lines = body->text().split('\n');
    QVERIFY(lines.size() > 40);
    const QFontMetrics metrics(body->font());
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) < body->width(), qPrintable(line));
    // Unwrapped: as tall as its lines.
    QTRY_COMPARE(body->height(), body->heightForWidth(100000));
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QVERIFY(body->mapTo(scroll->viewport(), QPoint(body->width(), 0)).x() <= scroll->viewport()->width());
}

} // namespace

class TestColumnsHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }

    void detail_lines_fit_beside_the_list_at_the_first_size();
    void refresh_keeps_every_column_of_the_list_whole();
    void a_month_with_huge_figures_keeps_the_list_whole();
    void widest_text_is_found_without_measuring_every_text();
    void list_widths_equal_those_of_measuring_every_cell();
};

void TestColumnsHistory::detail_lines_fit_beside_the_list_at_the_first_size() {
    TempStore store;
    make_two_years();
    Window window;
    window.select(0);
    QCOMPARE(window.find<QLabel>("_detail_title")->text(), QStringLiteral("December 2026"));
    QApplication::processEvents();
    check_detail_whole(window);
    check_list_whole(window);
}

void TestColumnsHistory::refresh_keeps_every_column_of_the_list_whole() {
    TempStore store;
    make_two_years();
    Window window;
    window.select(0);
    const int list_width = window.list()->width();
    window.find<QPushButton>("refresh_btn")->click();
    QApplication::processEvents();
    QCOMPARE(window.list()->topLevelItemCount(), 24);
    QCOMPARE(window.list()->width(), list_width);
    check_list_whole(window);
    check_detail_whole(window);
    // Away and back, the screen's own reload: the same.
    window.app._show("dashboard");
    window.app._show("history");
    QApplication::processEvents();
    check_list_whole(window);
}

// Millions in the list leave the detail less than its lines: the list still shows them whole and the
// detail scrolls sideways rather than cut an amount.
void TestColumnsHistory::a_month_with_huge_figures_keeps_the_list_whole() {
    TempStore store;
    const std::int64_t last = make_two_years();
    update_month_income(last, 2500000);
    Window window;
    window.select(0);
    QApplication::processEvents();
    check_list_whole(window);
    auto* body = window.find<QLabel>("_detail_body");
    const QFontMetrics metrics(body->font());
    for (const QString& line : body->text().split('\n'))
        QVERIFY2(metrics.horizontalAdvance(line) < body->width(), qPrintable(line));
}

void TestColumnsHistory::widest_text_is_found_without_measuring_every_text() {
    const QStringList fixture = {
        "£1,111.11",
        "£9,999.99",
        "£-1,234.56",
        "£10,000.00",
        "£0.00",
        "2026-12-05",
        "2027-01",
        "Day 1",
        "Day 28",
        "✓ Paid",
        "Unpaid",
        "Café crème 😀",
        "👨‍👩‍👧‍👦 family",
        "１２３４５",
        "Ｗ１９",
        "٣٤٥٦",
        "A1 B2 C3",
        "iiiiiiiiiiii",
        "WWWWW",
        "September 2025",
        "May 2025",
        "£1e308",
        "",
        "12,34",
        "1 1 1 1 1 1",
        "W1W",
    };
    for (const QFont& font :
         {theme::table_font(10), theme::table_font(10, true), theme::mono_font(11), theme::ui_font(13)}) {
        // Each text alone, and the whole fixture, against measuring each text.
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        for (const QString& text : fixture) {
            const int alone = static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
            QCOMPARE(theme::widest_text_advance(font, {text}), alone);
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        QCOMPARE(theme::widest_text_advance(font, fixture), static_cast<int>(std::ceil(widest)));
        // Without the widest text the answer follows the next one: no text is skipped by its length.
        QCOMPARE(theme::widest_text_advance(font, {"iiiiiiiiiiii", "WWWWW"}),
                 static_cast<int>(std::ceil(std::max(metrics.horizontalAdvance("iiiiiiiiiiii"),
                                                     metrics.horizontalAdvance("WWWWW")))));
    }
    QCOMPARE(theme::widest_text_advance(theme::table_font(10), {}), 0);
}

// 120 months of amounts of every size and sign: each column's width is what measuring every cell gives.
void TestColumnsHistory::list_widths_equal_those_of_measuring_every_cell() {
    TempStore store;
    set_fixed_clock(LocalTime{2026, 12, 15, 10, 30});
    for (int i = 0; i < 120; ++i) {
        MonthRecord record = get_or_create_month(2017 + i / 12, 1 + i % 12);
        update_month_income(record.id, std::pow(10.0, i % 7) * (1 + i % 9) / 7.0);
        if (i % 5 == 0) add_month_entry(record.id, "Out", std::pow(10.0, i % 6) * 1.3, "other", 1);
    }
    HistoryView view;
    view.resize(1800, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* list = view.findChild<QTreeWidget*>("_list");
    QCOMPARE(list->topLevelItemCount(), 120);
    const QFontMetricsF metrics(list->font());
    const qreal widest_figure = metrics.horizontalAdvance(theme::WIDEST_FIGURE);
    const QList<int> set_widths = {130, 90, 90, 80, 80, 65};
    for (int c = 0; c < list->columnCount(); ++c) {
        qreal widest = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(list->topLevelItem(r)->text(c)));
        const int cells =
            static_cast<int>(std::ceil(std::min(widest, widest_figure))) + theme::cell_text_margins(list);
        const int expected = std::max({set_widths[c], cells, list->header()->sectionSizeHint(c)});
        QCOMPARE(list->columnWidth(c), expected);
    }
}

QTEST_MAIN(TestColumnsHistory)
#include "test_columns_history.moc"
