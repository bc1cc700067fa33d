// When a long plot puts its progress on the screen.

#include <QTest>
#include <vector>

#include "runtime/core/RepaintThrottle.h"

using quarvel::RepaintThrottle;
using Ms = std::chrono::milliseconds;

Q_DECLARE_METATYPE(std::vector<int>)

class RepaintThrottleTest : public QObject {
    Q_OBJECT

  private slots:
    void due_data();
    void due();
};

void RepaintThrottleTest::due_data() {
    QTest::addColumn<std::vector<int>>("columnsAtMs");  // times of ColumnDone since Scale
    QTest::addColumn<std::vector<int>>("repaintsAtMs");
    QTest::newRow("short plot: never") << std::vector<int>{1, 20, 50, 99} << std::vector<int>{};
    QTest::newRow("first after a tenth") << std::vector<int>{99, 100, 101} << std::vector<int>{100};
    QTest::newRow("then every 90 ms") << std::vector<int>{100, 150, 189, 190, 250, 280, 370}
                                      << std::vector<int>{100, 190, 280, 370};
    QTest::newRow("slow columns: each one")
        << std::vector<int>{150, 400, 900} << std::vector<int>{150, 400, 900};
}

void RepaintThrottleTest::due() {
    QFETCH(std::vector<int>, columnsAtMs);
    QFETCH(std::vector<int>, repaintsAtMs);
    const RepaintThrottle::Clock::time_point start{Ms(5000)};
    RepaintThrottle throttle;
    throttle.Start(start);
    std::vector<int> repaints;
    for (const int t : columnsAtMs) {
        if (throttle.Due(start + Ms(t))) {
            repaints.push_back(t);
        }
    }
    QCOMPARE(repaints, repaintsAtMs);
}

QTEST_APPLESS_MAIN(RepaintThrottleTest)
#include "tst_repaintthrottle.moc"
