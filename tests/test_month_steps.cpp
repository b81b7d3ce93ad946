// The dashboard's month steps at the first and last month of the four-digit years: the step does
// nothing, says nothing and creates no month outside them.

#include <QtTest>

#include "dashboard_support.h"

using namespace paylune;
using namespace paylune::testing;

class MonthStepsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void edges_data();
    void edges();
};

// Qt Test pairs this with edges() by the _data suffix and runs that slot once per row. Outward is
// the button that would leave the four-digit years, inward the one that leads back.
void MonthStepsTest::edges_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("outward");
    QTest::addColumn<QString>("inward");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stepped_in");
    QTest::newRow("back from January 1000") << 1000 << 1 << "_prev_btn"
                                            << "_next_btn"
                                            << "January  1000"
                                            << "February  1000";
    QTest::newRow("forward from December 9999") << 9999 << 12 << "_next_btn"
                                                << "_prev_btn"
                                                << "December  9999"
                                                << "November  9999";
}

void MonthStepsTest::edges() {
    // The names and types must match the columns added in edges_data().
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, outward);
    QFETCH(QString, inward);
    QFETCH(QString, shown);
    QFETCH(QString, stepped_in);
    DashboardFixture f;
    // Set before open(), because the dashboard starts at the clock's month.
    set_fixed_clock(LocalTime{year, month, 15, 12, 0});
    f.open();
    QCOMPARE(f.label("_month_lbl")->text(), shown);

    // Pressed three times, so a hidden count that moved on with each press would show up in the
    // label, the year or the later step inward.
    const SeenBox boxed = box_during([&] {
        for (int press = 0; press < 3; ++press)
            QTest::mouseClick(f.button(outward.toUtf8().constData()), Qt::LeftButton);
    });
    QVERIFY(!boxed.shown);
    QCOMPARE(f.label("_month_lbl")->text(), shown);
    QCOMPARE(f.view().year(), year);
    QCOMPARE(f.view().month(), month);
    const std::vector<MonthRecord> months = get_all_months();
    // One record means that the presses created no month beyond the edge, such as December 999 or
    // January 10000.
    QCOMPARE(months.size(), std::size_t(1));
    QCOMPARE(months.front().year, std::int64_t(year));
    QCOMPARE(months.front().month, std::int64_t(month));

    // The other way still steps.
    QTest::mouseClick(f.button(inward.toUtf8().constData()), Qt::LeftButton);
    QCOMPARE(f.label("_month_lbl")->text(), stepped_in);
    // The edge month and the one stepped into: this step does create its month.
    QCOMPARE(get_all_months().size(), std::size_t(2));
}

QTEST_MAIN(MonthStepsTest)
#include "test_month_steps.moc"
