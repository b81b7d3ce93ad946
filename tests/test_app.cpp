// The main window: start-up, the sidebar, lazy screens, the logo and the start-up failures.

#include <QtTest>

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "app.h"
#include "dashboard.h"
#include "gui_support.h"
#include "seen_pixels.h"
#include "support/files.h"
#include "support/raw_db.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Saves a plain blue picture of the given size in the store's temporary folder, so it goes away
// with the store. The tests care about its size and not its content.
QString write_logo(const TempStore& store, int width, int height) {
    const QString path = QString::fromStdString((store.folder() / "logo.png").string());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    image.save(path);
    return path;
}

// Gives a path at which the tests create no file, so the window starts without a logo.
QString missing_logo(const TempStore& store) {
    return QString::fromStdString((store.folder() / "no_logo.png").string());
}

} // namespace

/// Stands in for the browser: records the addresses the program asks to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to stay a slot taking one QUrl: QDesktopServices finds it by the name given as a string,
    // which the compiler cannot check.
    void open(const QUrl& url) { opened << url; }
};

class AppTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }

    void starts_on_the_dashboard_alone();
    void creates_each_screen_once_and_keeps_the_dashboard_as_left();
    void logo_height_rounds_half_to_even_data();
    void logo_height_rounds_half_to_even();
    void shows_the_logo_scaled_to_140_wide();
    void leaves_out_a_missing_or_unreadable_logo();
    void logo_and_version_open_the_web_page();
    void start_up_fails_on_a_file_that_is_no_database();
    void start_up_fails_when_the_month_cannot_be_opened();
};

void AppTest::starts_on_the_dashboard_alone() {
    // Declared before the window, so that the database path is set when App is built and the
    // folder outlives it. Its destructor also releases the clock fixed on the next line.
    TempStore store;
    set_fixed_clock(LocalTime{2025, 12, 20, 9, 0});
    App app(missing_logo(store));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QCOMPARE(app.windowTitle(), QString("Paylune"));
    QCOMPARE(app.size(), QSize(1180, 720));
    QCOMPARE(app.minimumSize(), QSize(960, 600));
    QCOMPARE(app.findChild<QWidget*>("sidebar")->width(), 215);

    QVERIFY(app.view("dashboard") && app.view("dashboard")->isVisible());
    // A null view means the screen has not been built yet; the other screens come into being on
    // their first visit.
    QVERIFY(!app.view("payments"));
    QVERIFY(!app.view("history"));
    QCOMPARE(app.active_view(), std::optional<QString>("dashboard"));
    // The month follows from the fixed clock, 20 December 2025, and not from the day of the test
    // run.
    QCOMPARE(app.findChild<QLabel*>("_month_lbl")->text(), QString("December  2025"));

    const std::vector<std::pair<QString, QString>> buttons = {
        {"dashboard", " 📊   Dashboard"}, {"payments", " 💳   Payments"}, {"history", " 📅   History"}};
    for (const auto& [key, text] : buttons) {
        auto* button = app.findChild<QPushButton*>(key);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->size(), QSize(187, 42));
        // One comparison covers both directions: the dashboard's button must be highlighted and
        // the other two must not.
        QCOMPARE(highlighted(button), key == "dashboard");
        if (key != "dashboard") QVERIFY(shows_colour(seen_on_window(button), theme::SECONDARY_TEXT));
    }

    app.resize(1400, 900);
    // Lets the event loop run, so that the layout has dealt with the new size before the widths
    // are read.
    QTest::qWait(20);
    QCOMPARE(app.findChild<QWidget*>("sidebar")->width(), 215);
    // The sidebar keeps its 215 pixels and the content takes the rest, here 1185.
    QCOMPARE(app.findChild<QWidget*>("content")->width(), 1400 - 215);
}

void AppTest::creates_each_screen_once_and_keeps_the_dashboard_as_left() {
    TempStore store;
    set_fixed_clock(LocalTime{2025, 12, 20, 9, 0});
    App app(missing_logo(store));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // The pointer is kept to show at the end that the same widget returns and not a new one built
    // in its place.
    QWidget* dashboard = app.view("dashboard");
    // Moves the dashboard from December 2025 to January 2026. This is the state that must survive
    // the visits to the other screens.
    QTest::mouseClick(app.findChild<QPushButton*>("_next_btn"), Qt::LeftButton);

    QTest::mouseClick(app.findChild<QPushButton*>("payments"), Qt::LeftButton);
    QWidget* payments = app.view("payments");
    QVERIFY(payments && payments->isVisible());
    QVERIFY(!dashboard->isVisible());
    QVERIFY(highlighted(app.findChild<QPushButton*>("payments")));
    QVERIFY(!highlighted(app.findChild<QPushButton*>("dashboard")));
    // A second click on the screen already open must neither replace nor duplicate it.
    QTest::mouseClick(app.findChild<QPushButton*>("payments"), Qt::LeftButton);
    QCOMPARE(app.view("payments"), payments);
    QVERIFY(!app.view("history"));

    QTest::mouseClick(app.findChild<QPushButton*>("history"), Qt::LeftButton);
    QVERIFY(app.view("history")->isVisible());
    QCOMPARE(app.active_view(), std::optional<QString>("history"));

    QTest::mouseClick(app.findChild<QPushButton*>("dashboard"), Qt::LeftButton);
    QCOMPARE(app.view("dashboard"), dashboard);
    QVERIFY(dashboard->isVisible() && !payments->isVisible() && !app.view("history")->isVisible());
    QCOMPARE(app.findChild<QLabel*>("_month_lbl")->text(), QString("January  2026"));
    QCOMPARE(app.findChildren<DashboardView*>().size(), 1);
    // December from the start and January from the Next button; going round the screens has opened
    // no further month.
    QCOMPARE(get_all_months().size(), std::size_t(2));
}

// Qt Test calls this slot to fill the table for the slot of the same name without "_data", which
// then runs once for each row.
void AppTest::logo_height_rounds_half_to_even_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("shown");
    QTest::newRow("560x140") << 560 << 140 << 35;
    // The height is 140 * height / width: 140 * 250 / 400 = 87.5. Rounding half up would give 88
    // as well, so it takes the next two rows, 80.5 and 50.5, to tell the two rules apart.
    QTest::newRow("400x250: 87.5 goes up to even") << 400 << 250 << 88;
    QTest::newRow("400x230: 80.5 goes down to even") << 400 << 230 << 80;
    QTest::newRow("280x101: 50.5 goes down to even") << 280 << 101 << 50;
    QTest::newRow("300x100: 46.67 to nearest") << 300 << 100 << 47;
}

void AppTest::logo_height_rounds_half_to_even() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, shown);
    QCOMPARE(logo_height_for(width, height), shown);
}

void AppTest::shows_the_logo_scaled_to_140_wide() {
    TempStore store;
    App app(write_logo(store, 400, 250));
    QLabel* logo = app.findChild<QLabel*>("_logo_lbl");
    QVERIFY(logo);
    // 400x250 is one of the half cases above, so this also shows that the window uses the rounded
    // height of 88.
    QCOMPARE(logo->pixmap().size(), QSize(140, 88));
    QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(app.findChild<QLabel*>("_version_lbl")->text(), QString("v1.1"));
}

void AppTest::leaves_out_a_missing_or_unreadable_logo() {
    TempStore store;
    const std::filesystem::path garbage = store.folder() / "garbage.png";
    write_bytes(garbage, "not a picture at all");
    // Two ways to have no logo: a path without a file, and a file that exists but cannot be read
    // as a picture.
    for (const QString& logo : {missing_logo(store), QString::fromStdString(garbage.string())}) {
        App app(logo);
        // The label must be absent altogether, not present and empty, while the version below
        // still shows and keeps its hand cursor.
        QVERIFY(!app.findChild<QLabel*>("_logo_lbl"));
        QLabel* version = app.findChild<QLabel*>("_version_lbl");
        QCOMPARE(version->text(), QString("v1.1"));
        QCOMPARE(version->cursor().shape(), Qt::PointingHandCursor);
    }
}

void AppTest::logo_and_version_open_the_web_page() {
    TempStore store;
    App app(write_logo(store, 560, 140));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    UrlCatcher browser;
    const QUrl page(product_web_page());
    // The handler is registered by scheme, so an address without one would leave the clicks below
    // uncaught.
    QVERIFY(page.isValid() && !page.scheme().isEmpty());
    QDesktopServices::setUrlHandler(page.scheme(), &browser, "open");
    QTest::mouseClick(app.findChild<QLabel*>("_version_lbl"), Qt::LeftButton);
    QTest::mouseClick(app.findChild<QLabel*>("_logo_lbl"), Qt::LeftButton);
    // The right button must open nothing: three clicks, but two addresses expected.
    QTest::mouseClick(app.findChild<QLabel*>("_version_lbl"), Qt::RightButton);
    // Taken off before the comparison, because a failing QCOMPARE returns from the slot at once
    // and would skip it.
    QDesktopServices::unsetUrlHandler(page.scheme());
    QCOMPARE(browser.opened, QList<QUrl>({page, page}));
}

void AppTest::start_up_fails_on_a_file_that_is_no_database() {
    TempStore store;
    const std::string garbage(4096, '\x5a');
    // Overwrites the database that TempStore has just prepared, at the path the window is about to
    // open.
    write_bytes(db_path(), garbage);
    // The lambda is called on the spot, so the window is built and, if that should succeed,
    // destroyed within the checked expression.
    QVERIFY_THROWS_EXCEPTION(StoreError, [&] { App app(missing_logo(store)); }());
    // A refused file must be left as it was, byte for byte, and not be replaced by a new database.
    QCOMPARE(file_bytes(db_path()), garbage);
}

void AppTest::start_up_fails_when_the_month_cannot_be_opened() {
    TempStore store;
    // The trigger makes SQLite abort inserts into months, so the schema is intact but the first
    // month cannot be created. The connection is a temporary and is closed at the end of this
    // statement, before the file is read.
    const std::string refused =
        RawConnection(db_path()).try_exec("CREATE TRIGGER no_months BEFORE INSERT ON months "
                                          "BEGIN SELECT RAISE(ABORT, 'months are closed'); END;");
    QVERIFY2(refused.empty(), refused.c_str());
    // Read after the trigger was added, so that only changes made by the failed start can show.
    const std::string before = file_bytes(db_path());
    try {
        App app(missing_logo(store));
        // Reached when the constructor does not throw; QFAIL records the failure and leaves the
        // test.
        QFAIL("the window was built without its month");
    } catch (const StoreError& failure) {
        // The trigger's own words must reach the exception, so that the user learns the actual
        // cause.
        QVERIFY2(QString(failure.what()).contains("months are closed"), failure.what());
    }
    QCOMPARE(file_bytes(db_path()), before);
    // Shows through the store as well that no month was left behind half made.
    QVERIFY(get_all_months().empty());
}

QTEST_MAIN(AppTest)
#include "test_app.moc"
