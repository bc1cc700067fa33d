// Walks and sizes at the limits: regions near the Single range, walks at
// and just beyond single precision, the largest step count. Each region
// plots (with the columns and points it must give) or is refused with its
// error and message; none hangs.
//
// The counts were worked out by hand, or for the longer walks by stepping
// the counted-loop rule in a separate script (round to Single after every
// addition), not with the code under test.
#include <QtTest>

#include <optional>
#include <string>

#include "plotting/bands/modQuarvel.h"
#include "runtime/core/RuntimeError.h"
#include "support/CountingSurface.h"
#include "support/RecordingSurface.h"

using quarvel::RuntimeError;
using quarvel::testing::CountingSurface;
using quarvel::testing::FixedFields;

namespace {

// The spacing of Singles in [1, 2).
constexpr float kUlp = 0x1p-23f;

}  // namespace

class tst_limits : public QObject {
    Q_OBJECT

  private slots:
    void walksAndSizes_data();
    void walksAndSizes();
};

void tst_limits::walksAndSizes_data() {
    QTest::addColumn<float>("xLow");
    QTest::addColumn<float>("xHigh");
    QTest::addColumn<float>("yLow");
    QTest::addColumn<float>("yHigh");
    QTest::addColumn<QString>("iterations");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("viewSet");
    QTest::addColumn<int>("error");        // 0: the plot ends normally
    QTest::addColumn<QString>("message");  // a part of the error's message
    QTest::addColumn<qint64>("columns");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<qint64>("pSets");

    // Near the Single range. x and y walk -1e38, 0, 1e38; with one pass
    // every point but the origin is full red then ForeColor.
    QTest::newRow("1e38 square, N = 1: 3 x 3 points")
        << -1e38f << 1e38f << -1e38f << 1e38f << "1"
        << "2" << true << 0 << "" << 3LL << 3LL << 17LL;
    // The second pass squares 1e38: the first point overflows, unpainted.
    QTest::newRow("1e38 square, N = 2: overflow at the first point")
        << -1e38f << 1e38f << -1e38f << 1e38f << "2"
        << "2" << true << 6 << "Fields \"X Low\": \"-1E+38\" and \"X High\": \"1E+38\"" << 0LL
        << -1LL << 0LL;
    // x walks 2^127, 1.5 * 2^127; the next counter, 2^128, is beyond the
    // range: both columns are painted, then the overflow.
    QTest::newRow("walk whose next counter overflows")
        << 0x1p127f << 0x1.8p127f << 0.0f << 0x1.8p125f << "1"
        << "1" << true << 6 << "The x value after the last column is too large" << 2LL << 2LL
        << 8LL;
    QTest::newRow("difference beyond the range: no view")
        << -3e38f << 3e38f << -1.0f << 1.0f << "1"
        << "2" << false << 6 << "X High - X Low is too large" << 0LL << -1LL << 0LL;
    // W = 0, so the margin 2/3 * 1e38 is added to 3e38.
    QTest::newRow("view corner beyond the range: no view")
        << 3e38f << 3e38f << 0.0f << 1e38f << "1"
        << "2" << false << 6 << "The right edge of the view is too large" << 0LL << -1LL << 0LL;

    // At the single-precision limit near 1 (spacing kUlp). A step of 0.75
    // spacings moves the counter one spacing at a time: 4 values, not S + 1.
    QTest::newRow("three spacings wide, S = 4: 4 x 4 points")
        << 1.0f << 1.0f + 3 * kUlp << 1.0f << 1.0f + 3 * kUlp << "1"
        << "4" << true << 0 << "" << 4LL << 4LL << 32LL;
    // A step of half a spacing: 1 + step rounds back to 1 (a tie, to even).
    QTest::newRow("two spacings wide, S = 4: x refused")
        << 1.0f << 1.0f + 2 * kUlp << 0.0f << 1.0f << "1"
        << "4" << true << 5 << "too narrow in x" << 0LL << -1LL << 0LL;
    QTest::newRow("two spacings high, S = 4: y refused")
        << 0.0f << 1.0f << 1.0f << 1.0f + 2 * kUlp << "1"
        << "4" << true << 5 << "too narrow in y" << 0LL << -1LL << 0LL;
    // The step (3/8 of a spacing above 1) still moves the counter below 1,
    // where Singles are twice as dense, and stalls at 1: refused all the
    // same, before any point.
    QTest::newRow("walk that stalls where Singles get coarser")
        << 1.0f - kUlp << 1.0f + 2 * kUlp << -1.0f << 1.0f << "1"
        << "8" << true << 5 << "too narrow in x" << 0LL << -1LL << 0LL;
    // Deep zooms with S = 500 near x = 1: 1e-4 wide plots (dx is 1.68
    // spacings, rounded to 2 at every step: 420 columns), 2e-5 is refused.
    QTest::newRow("1e-4 wide at x = 1, S = 500: 420 columns")
        << 1.0f << 1.0001f << 0.0f << 0.0001f << "1"
        << "500" << true << 0 << "" << 420LL << 500LL << 420000LL;
    QTest::newRow("2e-5 wide at x = 1, S = 500: refused")
        << 1.0f << 1.00002f << 0.0f << 0.00002f << "1"
        << "500" << true << 5 << "too narrow in x" << 0LL << -1LL << 0LL;
    QTest::newRow("zero width: a zero step, refused")
        << 0.5f << 0.5f << -1.0f << 1.0f << "10"
        << "10" << true << 5 << "too narrow in x" << 0LL << -1LL << 0LL;
    QTest::newRow("click: a view of no extent, refused")
        << 0.3f << 0.3f << 0.2f << 0.2f << "10"
        << "10" << false << 5 << "no width or no height" << 0LL << -1LL << 0LL;
    // 1e-44 is 7 of the smallest subnormals; dx = 1.75 of them rounds to 2:
    // 0, 2, 4, 6 on each axis, all inside the disc (black, one PSet each).
    QTest::newRow("subnormal region: 4 x 4 black points")
        << 0.0f << 1e-44f << 0.0f << 1e-44f << "1"
        << "4" << true << 0 << "" << 4LL << 4LL << 16LL;

    // The step count at the ends of the Integer range.
    QTest::newRow("S = -32768.5 (to -32768): nothing painted")
        << -1.5f << 1.5f << -1.5f << 1.5f << "10"
        << "-32768.5" << true << 0 << "" << 0LL << -1LL << 0LL;
    QTest::newRow("S = 32767.5: overflow naming Steps")
        << -1.5f << 1.5f << -1.5f << 1.5f << "10"
        << "32767.5" << true << 6 << "Field \"Steps\": \"32767.5\"" << 0LL << -1LL << 0LL;
    // S = 32767 walks 32769 values over 1..2; N = 0 fails at the first point
    // (0 / 0 in its colour), before anything is painted.
    QTest::newRow("S = 32767, N = 0: error at the first point")
        << 1.0f << 2.0f << 1.0f << 2.0f << "0"
        << "32767" << true << 6 << "Field \"Iterations\": \"0\"" << 0LL << -1LL << 0LL;
}

void tst_limits::walksAndSizes() {
    QFETCH(float, xLow);
    QFETCH(float, xHigh);
    QFETCH(float, yLow);
    QFETCH(float, yHigh);
    QFETCH(QString, iterations);
    QFETCH(QString, steps);
    QFETCH(bool, viewSet);
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(qint64, columns);
    QFETCH(qint64, rows);
    QFETCH(qint64, pSets);

    CountingSurface surface;
    const FixedFields fields(iterations.toStdString(), steps.toStdString());
    std::optional<RuntimeError> raised;
    try {
        quarvel::PlotRegion(surface, fields, {xLow, xHigh, yLow, yHigh});
    } catch (const RuntimeError& e) {
        raised = e;
    }

    QCOMPARE(raised ? raised->number() : 0, error);
    if (raised) {
        RuntimeError named = *raised;
        quarvel::NameFields(named);
        const QString shown = QString::fromStdString(quarvel::DescribeError(named));
        QVERIFY2(shown.contains(message), qPrintable(shown));
    }
    QCOMPARE(surface.scales, viewSet ? 1 : 0);
    QCOMPARE(surface.columns, columns);
    if (rows >= 0) {
        QCOMPARE(surface.rowsOfFirstColumn, rows);
        QVERIFY(surface.columnsEqual);
    }
    QCOMPARE(surface.pSets(), pSets);
}

QTEST_APPLESS_MAIN(tst_limits)
#include "tst_limits.moc"
