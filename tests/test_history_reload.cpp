// The history shown again: whatever was written since it was last shown, from any screen, by undo or redo,
// by a month fill or by another program, is on the list at the next showing; with nothing written it
// comes back as a fresh read leaves it, at its top with no month selected.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <functional>

#include "keys_support.h"
#include "month_fill.h"
#include "support/raw_db.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Another program's connection; a failure throws, which fails the test.
using OtherProgram = RawConnection;

// June 2025 (the window's month) and May, made in that order so that neither copies or carries from the
// other, each with an income and its entries; then a payment June lacks.
void seed_store() {
    const MonthRecord june = get_or_create_month(2025, 6);
    const MonthRecord may = get_or_create_month(2025, 5);
    update_month_income(may.id, 1800);
    add_month_entry(may.id, "Rent", 900, "direct_debit", 1);
    update_month_income(june.id, 2000);
    add_month_entry(june.id, "Rent", 900, "direct_debit", 1);
    add_month_entry(june.id, "Food", 150.5, "variable", std::nullopt);
    add_recurring_payment("Gym", 30, "other", 5, std::nullopt, std::nullopt, 0, "");
}

std::int64_t june_id() {
    return get_or_create_month(2025, 6).id;
}

QTreeWidget* month_list(WindowFixture& w) {
    return w.app->view("history")->findChild<QTreeWidget*>("_list");
}

/// The list's row for the month, each cell's text, as the user reads it.
QStringList row_of(WindowFixture& w, const QString& title) {
    QTreeWidget* list = month_list(w);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        if (item->text(0) != title) continue;
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << item->text(c);
        return cells;
    }
    return {};
}

void show_history(WindowFixture& w) {
    w.app->_show("history");
    QApplication::processEvents();
}

void save_income(WindowFixture& w, const QString& income) {
    w.app->_show("dashboard");
    w.find<QLineEdit>("_income_entry")->setText(income);
    w.find<QAbstractButton>("_save_income_btn")->click();
}

struct WriteCase {
    const char* what;
    std::function<void(WindowFixture&)> write;
    QStringList june; // the June row shown after it
};

} // namespace

class TestHistoryReload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void cleanup() { set_fixed_clock(std::nullopt); }

    void every_write_shows_at_the_next_showing_data();
    void every_write_shows_at_the_next_showing();
    void shown_again_unwritten_is_at_its_top_with_none_selected();
    void the_current_month_moves_with_the_clock_without_a_write();
};

void TestHistoryReload::every_write_shows_at_the_next_showing_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("income saved on the dashboard") << 0;
    QTest::newRow("entry added through the store, as the dashboard adds it") << 1;
    QTest::newRow("the income save undone") << 2;
    QTest::newRow("the undone save redone") << 3;
    QTest::newRow("the month filled from the recurring payments") << 4;
    QTest::newRow("another program's write") << 5;
    QTest::newRow("another program's write to a file in write-ahead mode") << 6;
}

void TestHistoryReload::every_write_shows_at_the_next_showing() {
    QFETCH(int, index);
    const std::vector<WriteCase> cases = {
        {"save",
         [](WindowFixture& w) { save_income(w, "2100"); },
         {"June 2025", "£2,100.00", "£1,050.50", "£1,049.50", "£1,049.50", "Now"}},
        {"add",
         [](WindowFixture&) { add_month_entry(june_id(), "Water", 30, "other", 9); },
         {"June 2025", "£2,000.00", "£1,080.50", "£919.50", "£919.50", "Now"}},
        {"undo",
         [](WindowFixture& w) {
             save_income(w, "2100");
             show_history(w);
             QCOMPARE(row_of(w, "June 2025").at(1), QStringLiteral("£2,100.00"));
             w.app->undo();
         },
         {"June 2025", "£2,000.00", "£1,050.50", "£949.50", "£949.50", "Now"}},
        {"redo",
         [](WindowFixture& w) {
             save_income(w, "2100");
             w.app->undo();
             show_history(w);
             QCOMPARE(row_of(w, "June 2025").at(1), QStringLiteral("£2,000.00"));
             w.app->redo();
         },
         {"June 2025", "£2,100.00", "£1,050.50", "£1,049.50", "£1,049.50", "Now"}},
        {"fill",
         [](WindowFixture&) { apply_month_fill(plan_month_fill(june_id())); },
         {"June 2025", "£2,000.00", "£1,080.50", "£919.50", "£919.50", "Now"}},
        {"other program",
         [](WindowFixture&) {
             OtherProgram(db_path()).exec("UPDATE months SET income = 2500 WHERE year = 2025 AND month = 6");
         },
         {"June 2025", "£2,500.00", "£1,050.50", "£1,449.50", "£1,449.50", "Now"}},
        {"write-ahead",
         [](WindowFixture& w) {
             OtherProgram other(db_path());
             other.exec("PRAGMA journal_mode = WAL");
             show_history(w);
             w.app->_show("dashboard");
             other.exec("UPDATE months SET income = 2500 WHERE year = 2025 AND month = 6");
         },
         {"June 2025", "£2,500.00", "£1,050.50", "£1,449.50", "£1,449.50", "Now"}},
    };
    const WriteCase& write_case = cases.at(static_cast<std::size_t>(index));

    WindowFixture w(seed_store);
    show_history(w);
    const QStringList june_before = {"June 2025", "£2,000.00", "£1,050.50", "£949.50", "£949.50", "Now"};
    QCOMPARE(row_of(w, "June 2025"), june_before);
    w.app->_show("dashboard");
    write_case.write(w);
    w.app->_show("dashboard");
    show_history(w);
    QCOMPARE(row_of(w, "June 2025"), write_case.june);
    // The month not written to is as it was.
    QCOMPARE(row_of(w, "May 2025"),
             (QStringList{"May 2025", "£1,800.00", "£900.00", "£900.00", "£900.00", "Open"}));
}

void TestHistoryReload::shown_again_unwritten_is_at_its_top_with_none_selected() {
    WindowFixture w([] {
        seed_store();
        // Enough months to scroll the list.
        for (int month = 1; month <= 12; ++month)
            for (int year = 2021; year <= 2024; ++year)
                get_or_create_month(year, month);
    });
    show_history(w);
    QTreeWidget* list = month_list(w);
    QCOMPARE(list->topLevelItemCount(), 50);
    list->setCurrentItem(list->topLevelItem(40));
    list->scrollToItem(list->topLevelItem(40));
    QApplication::processEvents();
    auto* title = w.app->view("history")->findChild<QLabel*>("_detail_title");
    auto* body = w.app->view("history")->findChild<QLabel*>("_detail_body");
    QCOMPARE(title->text(), list->topLevelItem(40)->text(0));
    const QString detail = body->text();
    QVERIFY(detail.contains("PAYMENTS"));
    QVERIFY(list->verticalScrollBar()->value() > 0);

    w.app->_show("dashboard");
    show_history(w);
    QCOMPARE(list->topLevelItemCount(), 50);
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(list->currentItem(), nullptr);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(title->text(), list->topLevelItem(40)->text(0));
    QCOMPARE(body->text(), detail);
    // Selecting the same month again shows the same detail.
    list->setCurrentItem(list->topLevelItem(40));
    QCOMPARE(body->text(), detail);
    QCOMPARE(list->selectedItems().size(), 1);
}

void TestHistoryReload::the_current_month_moves_with_the_clock_without_a_write() {
    WindowFixture w(seed_store);
    show_history(w);
    QCOMPARE(row_of(w, "June 2025").last(), QStringLiteral("Now"));
    w.app->_show("dashboard");
    // Back in May: no write, but the month that is current is another one.
    set_fixed_clock(LocalTime{2025, 5, 31, 23, 59});
    show_history(w);
    QCOMPARE(row_of(w, "June 2025").last(), QStringLiteral("Open"));
    QCOMPARE(row_of(w, "May 2025").last(), QStringLiteral("Now"));
}

QTEST_MAIN(TestHistoryReload)
#include "test_history_reload.moc"
