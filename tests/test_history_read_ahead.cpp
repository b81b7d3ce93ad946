// The history's listings read ahead on another thread after the window's first frame: the first show
// that takes them shows what a fresh read shows, any write or a new month in between is seen, and a read
// ahead that failed leaves the show to read (and to report a failure) as it always does.
#include <QtTest>

#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>

#include "app.h"
#include "gui_support.h"
#include "history.h"
#include "listings_read_ahead.h"
#include "store_guard.h"
#include "support/raw_db.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

constexpr LocalTime JUNE_15{2025, 6, 15, 9, 0};

// June 2025 (the window's month), May and a closed April, with incomes and entries; March has no income.
void seed_store() {
    const MonthRecord march = get_or_create_month(2025, 3);
    const MonthRecord april = get_or_create_month(2025, 4);
    const MonthRecord may = get_or_create_month(2025, 5);
    const MonthRecord june = get_or_create_month(2025, 6);
    add_month_entry(march.id, "Rent", 900, "direct_debit", 1);
    update_month_income(april.id, 1750.25);
    add_month_entry(april.id, "Rent", 900, "direct_debit", 1);
    close_month(april.id);
    update_month_income(may.id, 1800);
    add_month_entry(may.id, "Food", 150.5, "variable", std::nullopt);
    update_month_income(june.id, 2000);
    add_month_entry(june.id, "Rent", 900, "direct_debit", 1);
    add_month_entry(june.id, "Gym", 30.99, "card", 5);
}

QString no_logo(const TempStore& store) {
    return QString::fromStdString((store.folder() / "no_logo.png").string());
}

/// Delivers events until the window's read ahead has ended; false when the window has none to take.
bool read_ahead_ended(QWidget& window) {
    return QTest::qWaitFor([&window] {
        ListingsReadAhead* reader = ListingsReadAhead::of(window);
        return reader && reader->wait();
    });
}

/// Every cell of the list as it is drawn and keyed: text, colour, alignment, and the row's key and tag.
QList<QStringList> seen_rows(const QTreeWidget* list) {
    QList<QStringList> rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        QStringList cells{item->data(0, Qt::UserRole).toString(), item->data(0, theme::TAG_ROLE).toString()};
        for (int c = 0; c < list->columnCount(); ++c)
            cells << item->text(c) << item->foreground(c).color().name()
                  << QString::number(item->textAlignment(c));
        rows << cells;
    }
    return rows;
}

QTreeWidget* month_list(const App& app) {
    QWidget* history = app.view("history");
    return history ? history->findChild<QTreeWidget*>("_list") : nullptr;
}

/// The list as a screen that reads the file now shows it.
QList<QStringList> fresh_rows() {
    HistoryView fresh;
    return seen_rows(fresh.findChild<QTreeWidget*>("_list"));
}

QStringList row_titled(const QTreeWidget* list, const QString& title) {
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

void same_listing(const MonthListing& got, const MonthListing& want) {
    QCOMPARE(got.month.id, want.month.id);
    QCOMPARE(got.month.year, want.month.year);
    QCOMPARE(got.month.month, want.month.month);
    QCOMPARE(got.month.income, want.month.income);
    QCOMPARE(got.month.savings_from_previous, want.month.savings_from_previous);
    QCOMPARE(got.month.is_closed, want.month.is_closed);
    QCOMPARE(got.income, want.income);
    QCOMPARE(got.total_out, want.total_out);
    QCOMPARE(got.remaining, want.remaining);
    QCOMPARE(got.total_savings, want.total_savings);
}

struct BetweenCase {
    std::function<void()> change;
    QString title;
    QStringList row; // the row titled so after the change, or empty when no such row is shown
};

} // namespace

class TestHistoryReadAhead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void cleanup() { set_fixed_clock(std::nullopt); }

    void the_read_ahead_is_what_a_read_now_finds_while_nothing_changed();
    void the_first_show_after_a_read_ahead_shows_what_a_fresh_read_shows();
    void a_change_between_the_read_ahead_and_the_first_show_is_seen_data();
    void a_change_between_the_read_ahead_and_the_first_show_is_seen();
    void a_history_built_before_the_first_frame_reads_beside_its_build();
    void a_failed_read_ahead_leaves_the_show_to_read_data();
    void a_failed_read_ahead_leaves_the_show_to_read();
};

void TestHistoryReadAhead::the_read_ahead_is_what_a_read_now_finds_while_nothing_changed() {
    TempStore store;
    set_fixed_clock(JUNE_15);
    seed_store();
    const std::vector<MonthListing> now = get_month_listings();
    QCOMPARE(now.size(), std::size_t{4});

    QWidget window;
    ListingsReadAhead::start_after_first_frame(window);
    window.show();
    QVERIFY(read_ahead_ended(window));
    // Another month current by now: what was read ahead is not taken.
    QVERIFY(!ListingsReadAhead::of(window)->take(ReadMark::take(2025, 7)));

    QWidget second;
    ListingsReadAhead::start_after_first_frame(second);
    second.show();
    QVERIFY(read_ahead_ended(second));
    ListingsReadAhead* reader = ListingsReadAhead::of(second);
    const std::optional<std::vector<MonthListing>> ahead = reader->take(ReadMark::take(2025, 6));
    QVERIFY(ahead);
    QCOMPARE(ahead->size(), now.size());
    for (std::size_t i = 0; i < now.size(); ++i)
        same_listing((*ahead)[i], now[i]);
    // Taken once: a later show reads for itself.
    QVERIFY(!reader->take(ReadMark::take(2025, 6)));
}

void TestHistoryReadAhead::the_first_show_after_a_read_ahead_shows_what_a_fresh_read_shows() {
    TempStore store;
    set_fixed_clock(JUNE_15);
    seed_store();
    App app(no_logo(store));
    app.show();
    QVERIFY(read_ahead_ended(app));

    QTest::mouseClick(app.findChild<QPushButton*>("history"), Qt::LeftButton);
    const QTreeWidget* list = month_list(app);
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(seen_rows(list), fresh_rows());
    QCOMPARE(row_titled(list, "April 2025"),
             QStringList({"April 2025", "£1,750.25", "£900.00", "£850.25", "£850.25", "Done"}));
    QVERIFY(!ListingsReadAhead::of(app));
}

void TestHistoryReadAhead::a_change_between_the_read_ahead_and_the_first_show_is_seen_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("an income saved by this program") << 0;
    QTest::newRow("an entry added by this program") << 1;
    QTest::newRow("an amount changed by another program") << 2;
    QTest::newRow("a month added by another program") << 3;
    QTest::newRow("the next month begun, nothing written") << 4;
}

void TestHistoryReadAhead::a_change_between_the_read_ahead_and_the_first_show_is_seen() {
    QFETCH(int, index);
    const std::vector<BetweenCase> cases = {
        {[] { update_month_income(get_or_create_month(2025, 6).id, 2100); },
         "June 2025",
         {"June 2025", "£2,100.00", "£930.99", "£1,169.01", "£1,169.01", "Now"}},
        {[] { add_month_entry(get_or_create_month(2025, 6).id, "Water", 30, "other", 9); },
         "June 2025",
         {"June 2025", "£2,000.00", "£960.99", "£1,039.01", "£1,039.01", "Now"}},
        {[] { RawConnection(db_path()).exec("UPDATE month_entries SET amount = 950 WHERE name = 'Rent'"); },
         "June 2025",
         {"June 2025", "£2,000.00", "£980.99", "£1,019.01", "£1,019.01", "Now"}},
        {[] {
             RawConnection(db_path()).exec("INSERT INTO months (year, month, income) VALUES (2025, 2, 1200)");
         },
         "February 2025",
         {"February 2025", "£1,200.00", "£0.00", "£1,200.00", "£1,200.00", "Open"}},
        {[] {
             set_fixed_clock(LocalTime{2025, 7, 1, 9, 0});
         },
         "June 2025",
         {"June 2025", "£2,000.00", "£930.99", "£1,069.01", "£1,069.01", "Open"}},
    };
    const BetweenCase& between = cases.at(static_cast<std::size_t>(index));

    TempStore store;
    set_fixed_clock(JUNE_15);
    seed_store();
    App app(no_logo(store));
    app.show();
    QVERIFY(read_ahead_ended(app));
    between.change();

    app._show("history");
    const QTreeWidget* list = month_list(app);
    QVERIFY(list);
    QCOMPARE(row_titled(list, between.title), between.row);
    QCOMPARE(seen_rows(list), fresh_rows());
}

// A window not yet painted has not begun its read ahead: the history built meanwhile reads the listings
// beside its build, a change made just before included, and takes the read as it would a read ahead.
void TestHistoryReadAhead::a_history_built_before_the_first_frame_reads_beside_its_build() {
    TempStore store;
    set_fixed_clock(JUNE_15);
    seed_store();
    App app(no_logo(store));
    QVERIFY(ListingsReadAhead::of(app));
    RawConnection(db_path()).exec("UPDATE month_entries SET amount = 950 WHERE name = 'Rent'");

    app._show("history");
    const QTreeWidget* list = month_list(app);
    QVERIFY(list);
    QVERIFY(!ListingsReadAhead::of(app));
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(row_titled(list, "June 2025"),
             QStringList({"June 2025", "£2,000.00", "£980.99", "£1,019.01", "£1,019.01", "Now"}));
    QCOMPARE(row_titled(list, "April 2025"),
             QStringList({"April 2025", "£1,750.25", "£950.00", "£800.25", "£800.25", "Done"}));
}

void TestHistoryReadAhead::a_failed_read_ahead_leaves_the_show_to_read_data() {
    QTest::addColumn<bool>("file_back");
    QTest::newRow("the file back by the show: read then") << true;
    QTest::newRow("a folder in its place: the read fails as always") << false;
}

// The file goes away between the window's start and its first frame, so the read ahead cannot open it.
void TestHistoryReadAhead::a_failed_read_ahead_leaves_the_show_to_read() {
    QFETCH(bool, file_back);
    TempStore store;
    set_fixed_clock(JUNE_15);
    seed_store();
    App app(no_logo(store));
    const std::filesystem::path file = db_path();
    const std::filesystem::path away = file.string() + ".away";
    std::filesystem::rename(file, away);
    app.show();
    QVERIFY(read_ahead_ended(app));
    // Reading ahead never makes a file of its own.
    QVERIFY(!std::filesystem::exists(file));

    if (file_back) {
        std::filesystem::rename(away, file);
        BoxCatcher boxes;
        QTest::mouseClick(app.findChild<QPushButton*>("history"), Qt::LeftButton);
        QCOMPARE(boxes.count(), 0);
        const QTreeWidget* list = month_list(app);
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 4);
        QCOMPARE(seen_rows(list), fresh_rows());
        return;
    }
    std::filesystem::create_directory(file);
    {
        BoxCatcher boxes;
        QTest::mouseClick(app.findChild<QPushButton*>("history"), Qt::LeftButton);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.title(), STORE_ERROR_TITLE);
    }
    QVERIFY(!app.view("history"));
    QCOMPARE(app.active_view(), std::optional<QString>("dashboard"));
}

QTEST_MAIN(TestHistoryReadAhead)
#include "test_history_read_ahead.moc"
