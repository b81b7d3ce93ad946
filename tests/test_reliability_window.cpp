// The window facing faults and odd data: start-up on files found in place of a healthy store, another
// program holding the file while the user works, and names of every awkward kind in the tables.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app.h"
#include "dashboard_support.h"
#include "dialogs.h"
#include "payments_manager.h"
#include "reliability_support.h"
#include "store_guard.h"

using namespace paylune;
using namespace paylune::testing;
using paylune::reliability::LockHolder;
using paylune::reliability::RawDb;
using paylune::testing::ui::column_texts;
namespace fs = std::filesystem;

namespace {

// A path meant to lead nowhere, so that start-up in these tests does not rest on an image file.
QString missing_logo() {
    return QStringLiteral("/nonexistent/logo.png");
}

/// Answers the next message box, allowing for a store call that first waits out its busy timeout.
void answer_slow_box(SeenBox* seen) {
    // Call this before the click that fails: the box is modal and holds up the click until it is
    // answered. The 15 seconds leave room for the store's wait on the lock before the box appears.
    answer_box(seen, QMessageBox::Ok, 15000);
}

} // namespace

// The start-up tests build an App on a file they prepared in a scratch folder; the others use a
// DashboardFixture and reach past the window to lock the file or write raw bytes into it.
class ReliabilityWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void starts_on_files_the_store_can_use_data();
    void starts_on_files_the_store_can_use();
    void start_up_on_a_damaged_file_fails_and_keeps_its_bytes_data();
    void start_up_on_a_damaged_file_fails_and_keeps_its_bytes();
    void locked_file_shows_the_error_keeps_the_window_and_then_saves();
    void locked_file_abandons_an_added_entry_until_released();
    void awkward_names_show_as_stored_in_the_tables();
};

void ReliabilityWindowTest::starts_on_files_the_store_can_use_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("zero-length file") << "empty";
    QTest::newRow("earlier layout") << "earlier";
}

// Puts a file of the given kind in place, starts the whole window on it and reads the dashboard,
// so opening, any upgrade and the first load are tested together.
void ReliabilityWindowTest::starts_on_files_the_store_can_use() {
    QFETCH(QString, kind);
    paylune::reliability::ScratchFolder folder;
    const fs::path file = folder / "data" / "paylune.db";
    // The folder has to exist first, because SQLite creates a missing file but not a missing
    // folder.
    fs::create_directories(file.parent_path());
    // Path and clock are set before the App is built, so it opens this file and shows December
    // 2025, the month the inserted rows belong to.
    set_db_path(file);
    set_fixed_clock(DECEMBER_2025);
    if (kind == "empty") {
        paylune::reliability::put_file(file, "");
    } else {
        // The month goes in first and gets id 1, which the entry names as its month_id. RawDb is a
        // temporary here, gone at the end of the statement and so before the App opens the file.
        RawDb(file).exec(
            "CREATE TABLE months (id INTEGER PRIMARY KEY AUTOINCREMENT, year INTEGER NOT NULL, month INTEGER "
            "NOT NULL,"
            " income REAL DEFAULT 0, savings_from_previous REAL DEFAULT 0, is_closed INTEGER DEFAULT 0,"
            " notes TEXT DEFAULT NULL, UNIQUE(year, month));"
            "CREATE TABLE month_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, month_id INTEGER NOT NULL,"
            " recurring_payment_id INTEGER, name TEXT NOT NULL, amount REAL NOT NULL DEFAULT 0,"
            " category TEXT DEFAULT 'other', day_of_month INTEGER, is_paid INTEGER DEFAULT 0, date_paid TEXT,"
            " notes TEXT, FOREIGN KEY (month_id) REFERENCES months(id) ON DELETE CASCADE);"
            "INSERT INTO months (year, month, income) VALUES (2025, 12, 2100);"
            "INSERT INTO month_entries (month_id, name, amount, category, day_of_month, is_paid, date_paid)"
            " VALUES (1, 'Rent', 800, 'direct_debit', 1, 1, '2025-12-01');");
    }
    App app(missing_logo());
    auto* view = qobject_cast<DashboardView*>(app.view("dashboard"));
    QVERIFY(view);
    const QString month = view->findChild<QLabel*>("_month_lbl")->text();
    QVERIFY2(month.startsWith("December") && month.endsWith("2025"), qPrintable(month));
    auto* tree = view->findChild<QTreeWidget*>("_tree");
    QCOMPARE(column_texts(tree, 0), kind == "empty" ? QStringList{} : QStringList{"Rent"});
    // The income of 2100 less the paid 800 leaves the 1,300 expected on the card.
    if (kind == "earlier") {
        // The paid entry of the earlier layout counts at its scheduled amount until the upgrade's column is
        // set.
        QCOMPARE(view->findChild<QLabel*>("card_remaining")->text(), QString("£1,300.00"));
    }
    // Lifts the fixed clock so it does not carry over into the tests that follow in this process.
    set_fixed_clock(std::nullopt);
}

void ReliabilityWindowTest::start_up_on_a_damaged_file_fails_and_keeps_its_bytes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("store cut in half") << "cut"
                                       << "database disk image is malformed";
    QTest::newRow("data is a regular file") << "data file"
                                            << "Cannot create the folder";
}

// Starting must throw a StoreError that gives the reason, and must leave the damaged file byte for
// byte as found, so the user can still try to rescue it.
void ReliabilityWindowTest::start_up_on_a_damaged_file_fails_and_keeps_its_bytes() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    paylune::reliability::ScratchFolder folder;
    const fs::path file = folder / "data" / "paylune.db";
    set_db_path(file);
    // The path whose bytes must survive: the store itself when it is cut, or the plain file
    // standing where the data folder belongs.
    fs::path kept = file;
    if (kind == "cut") {
        init_db();
        MonthRecord june = get_or_create_month(2025, 6);
        // Sixty names of over 150 bytes come to more than 9,000 bytes, so the store spans several
        // pages and cutting it in half loses some of them.
        for (int i = 0; i < 60; ++i)
            add_month_entry(june.id, "Entry " + std::to_string(i) + std::string(150, '.'), i, "other", 1);
        std::string whole = file_bytes(file);
        // The first half keeps the SQLite header, so the file still passes for a database and the
        // damage shows only when the lost pages are missed.
        paylune::reliability::put_file(file, whole.substr(0, whole.size() / 2));
    } else {
        kept = file.parent_path();
        paylune::reliability::put_file(kept, "my notes");
    }
    const std::string before = file_bytes(kept);
    try {
        App app(missing_logo());
        QFAIL("the window started on a damaged store");
    } catch (const StoreError& failure) {
        QVERIFY2(QString(failure.what()).contains(reason), failure.what());
    }
    QCOMPARE(file_bytes(kept), before);
}

// A save that fails on a locked file must show the error, change neither store nor card, and keep
// the typed income so that a second press is enough.
void ReliabilityWindowTest::locked_file_shows_the_error_keeps_the_window_and_then_saves() {
    DashboardFixture fixture;
    DashboardView& view = fixture.open();
    {
        // The lock is taken after the window has loaded, so it is the save that meets it. It lasts
        // until the end of this block, and the store is read again only after that.
        LockHolder other(db_path(), "BEGIN EXCLUSIVE");
        QVERIFY(other.holding());
        fixture.type_income("2500");
        SeenBox box;
        answer_slow_box(&box);
        QTest::mouseClick(fixture.button("_save_income_btn"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(box.shown, 15000);
        QCOMPARE(box.title, STORE_ERROR_TITLE);
        QVERIFY2(box.text.contains("database is locked"), qPrintable(box.text));
        QCOMPARE(fixture.card("income"), QString("£0.00"));
    }
    QCOMPARE(fixture.december().income, std::optional<double>(0));
    QVERIFY(view.isVisible());
    QCOMPARE(fixture.income_field()->text(), QString("2500"));

    // The same press, now the other program has let go.
    QTest::mouseClick(fixture.button("_save_income_btn"), Qt::LeftButton);
    QCOMPARE(fixture.december().income, std::optional<double>(2500));
    QCOMPARE(fixture.card("income"), QString("£2,500.00"));
}

// An entry added while the file is locked is dropped, not queued: after the lock goes, table and
// store are empty, and a second try gives exactly one Gym.
void ReliabilityWindowTest::locked_file_abandons_an_added_entry_until_released() {
    DashboardFixture fixture;
    fixture.open();
    auto add_gym = [&](SeenBox* box) {
        // Set up before the click on the add button, since the entry dialog is modal and the click
        // does not return until it closes.
        when_modal<EntryDialog>([](EntryDialog* dialog) {
            QLineEdit* name = dialog->findChild<QLineEdit*>("name_var");
            QLineEdit* amount = dialog->findChild<QLineEdit*>("amount_var");
            QVERIFY(name && amount);
            QTest::keyClicks(name, "Gym");
            // Selecting first makes the typed 30 replace whatever amount the field already holds.
            amount->selectAll();
            QTest::keyClicks(amount, "30");
            QTest::mouseClick(dialog->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
        });
        // The second call passes null because no error is expected then, so no answer is left
        // waiting for a box.
        if (box) answer_slow_box(box);
        QTest::mouseClick(fixture.button("_add_btn"), Qt::LeftButton);
    };
    {
        LockHolder other(db_path(), "BEGIN EXCLUSIVE");
        QVERIFY(other.holding());
        SeenBox box;
        add_gym(&box);
        QTRY_VERIFY_WITH_TIMEOUT(box.shown, 15000);
        QCOMPARE(box.title, STORE_ERROR_TITLE);
        QVERIFY2(box.text.contains("database is locked"), qPrintable(box.text));
    }
    QVERIFY(fixture.december_entries().empty());
    QCOMPARE(fixture.tree()->topLevelItemCount(), 0);

    add_gym(nullptr);
    QCOMPARE(fixture.december_entries().size(), std::size_t{1});
    QCOMPARE(column_texts(fixture.tree(), 0), QStringList{"Gym"});
}

// Names must come through store and tables unchanged: not cut short, not run as SQL, not shown as
// markup and not stripped of control or direction marks.
void ReliabilityWindowTest::awkward_names_show_as_stored_in_the_tables() {
    std::string long_name;
    // Four characters repeated 2,500 times make 10,000, or 22,500 bytes in UTF-8, as the euro sign
    // takes three bytes and the emoji four.
    for (int i = 0; i < 2500; ++i)
        long_name += "Ab\u20ac\U0001F600";
    const std::vector<std::string> names = {
        long_name,
        "O'Brien \"Quoted\"; semi;",
        "'); DROP TABLE months; --",
        "<b>bold</b> &amp; <i>",
        "tab\there\x01",
        "\U0001F4B3 Card \U0001F468\u200D\U0001F469\u200D\U0001F467",
        "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 \u202Eevil\u202C",
    };
    // The bytes ff and fe never occur in UTF-8, and e9 opens a three-byte sequence that the end of
    // the text cuts off.
    const std::string not_utf8 = "\xff\xfe caf\xe9";
    DashboardFixture fixture;
    MonthRecord december = fixture.december();
    for (const auto& name : names) {
        add_month_entry(december.id, name, 1, "other", 1);
        add_recurring_payment(name, 1, "other", 1, std::nullopt, std::nullopt, 0, "");
    }
    {
        // Written straight through SQLite so the bytes reach the file exactly as given. Being
        // bound with its length, the text needs no closing zero, and SQLITE_TRANSIENT has SQLite
        // take its own copy.
        RawDb db(db_path());
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db.handle(),
                           "INSERT INTO month_entries (month_id, name, amount, category, day_of_month) "
                           "VALUES (?, ?, 1, 'other', 2)",
                           -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, december.id);
        sqlite3_bind_text(stmt, 2, not_utf8.data(), static_cast<int>(not_utf8.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
    QStringList expected;
    for (const auto& name : names)
        expected << QString::fromStdString(name);

    fixture.open();
    // The table orders by day, then name; the entry of bytes that are no UTF-8 has day 2, so comes last.
    QStringList shown = column_texts(fixture.tree(), 0);
    QCOMPARE(shown.size(), expected.size() + 1);
    QStringList named = shown.mid(0, expected.size());
    // Both lists are sorted alike, since the table orders the day 1 entries by name while expected
    // follows the order of insertion.
    named.sort();
    expected.sort();
    QCOMPARE(named, expected);
    // Bytes that are no UTF-8 show with replacement characters, and the file keeps them as they were.
    QCOMPARE(shown.last(), QString::fromUtf8(not_utf8.data(), static_cast<int>(not_utf8.size())));
    QCOMPARE(fixture.december_entries().back().name, not_utf8);

    // The same names were also stored as recurring payments, all but the one that is no UTF-8, so
    // the sorted list from above serves again without an extra row.
    PaymentsManagerView payments;
    payments._load();
    QStringList listed = column_texts(payments.findChild<QTreeWidget*>("_tree"), 0);
    listed.sort();
    QCOMPARE(listed, expected);
}

QTEST_MAIN(ReliabilityWindowTest)
#include "test_reliability_window.moc"
