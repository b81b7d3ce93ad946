// Work put off until the window is on screen: it runs once, after the first paint of the window and
// never before, and a window shown but never painted still gets it.
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include "first_frame.h"

namespace {

/// A window that counts its paints and, when the put-off work runs, how many it had by then.
class CountingWindow : public QWidget {
public:
    int paints = 0;
    int paints_when_run = -1;
    int runs = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT
private slots:
    void runs_once_after_the_first_paint();
    void a_window_never_painted_gets_it_a_second_later();
    void a_window_closed_first_drops_it();
};

void FirstFrameTest::runs_once_after_the_first_paint() {
    CountingWindow window;
    window.resize(300, 200);
    paylune::after_first_frame(window, [&window] {
        window.paints_when_run = window.paints;
        ++window.runs;
    });
    QCoreApplication::processEvents();
    QCOMPARE(window.runs, 0);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.runs, 1);
    QVERIFY(window.paints_when_run >= 1);
    window.update();
    QTRY_VERIFY(window.paints >= 2);
    QTest::qWait(1200);
    QCOMPARE(window.runs, 1);
}

void FirstFrameTest::a_window_never_painted_gets_it_a_second_later() {
    CountingWindow window;
    int runs = 0;
    paylune::after_first_frame(window, [&runs] { ++runs; });
    QTest::qWait(300);
    QCOMPARE(runs, 0);
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
    QCOMPARE(window.paints, 0);
}

void FirstFrameTest::a_window_closed_first_drops_it() {
    int runs = 0;
    {
        CountingWindow window;
        paylune::after_first_frame(window, [&runs] { ++runs; });
    }
    QTest::qWait(1200);
    QCOMPARE(runs, 0);
}

QTEST_MAIN(FirstFrameTest)
#include "test_first_frame.moc"
