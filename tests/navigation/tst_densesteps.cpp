// The Steps of Ctrl+0, judged by a plot at those Steps: the counts kept
// beside its picture have no pixel without a point (kCountUnpainted) among
// those whose centres lie within the region, worked out by hand for each
// row; the Steps are not below the client's larger side, and where they
// are above it the Steps one fewer (or, beyond the Steps tried one by one,
// 64 above the side) leave a gap: the search raises them only as needed. Where no Steps can fill
// the client, none are given, and the plot at the larger side leaves a gap and at the field's
// largest value leaves one too or refuses the walk.

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "navigation/DenseSteps.h"
#include "plotting/bands/CountsSurface.h"
#include "plotting/bands/modQuarvel.h"
#include "plotting/reference/PointCount.h"
#include "runtime/core/RuntimeError.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using quarvel::testing::FixedFields;
using quarvel::testing::GridSurface;

Q_DECLARE_METATYPE(quarvel::Region)

namespace {

// The pixels that must each have a point: columns first..last, rows
// first..last, inclusive.
struct Covered {
    int firstColumn = 0;
    int lastColumn = 0;
    int firstRow = 0;
    int lastRow = 0;
};

// The counts of the region plotted with limit 1 at `steps` on a client of
// width x height; nothing when the plot refuses the grid.
std::optional<std::vector<std::int32_t>> CountsAt(const Region& region, int steps, int width,
                                                  int height) {
    const FixedFields fields("1", std::to_string(steps));
    GridSurface picture(width, height);
    CountsSurface counting(picture, width, height);
    try {
        PlotRegion(counting, fields, region);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
    if (!counting.Complete()) {
        return std::nullopt;
    }
    return counting.TakeCounts();
}

// The first pixel of `covered` without a point, as "column, row".
std::optional<QByteArray> FirstGap(const std::vector<std::int32_t>& counts, int width,
                                   const Covered& covered) {
    for (int column = covered.firstColumn; column <= covered.lastColumn; ++column) {
        for (int row = covered.firstRow; row <= covered.lastRow; ++row) {
            if (counts[static_cast<std::size_t>(row) * width + column] == kCountUnpainted) {
                return QByteArray::number(column) + ", " + QByteArray::number(row);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

Q_DECLARE_METATYPE(Covered)

class DenseStepsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyPixelTheRegionCoversHasAPoint_data();
    void everyPixelTheRegionCoversHasAPoint();
};

void DenseStepsTest::everyPixelTheRegionCoversHasAPoint_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<Covered>("covered");
    QTest::addColumn<bool>("possible");
    // A column known to have no point at Steps = the larger side, or -1.
    QTest::addColumn<int>("gapAtSide");

    // Width 1.048576, height 0.786432 (four thirds): the view is the
    // region (its margin, -1.5e-8, is far below a pixel), spread over the
    // whole client. At 1920 steps the walk's rounding leaves column 347
    // without a point.
    QTest::newRow("a view filling 1920x1061, a gap at 1920 steps")
        << Region{-1.0769114f, -0.0283354f, -0.32019538f, 0.46623662f} << 1920 << 1061
        << Covered{0, 1919, 0, 1060} << true << 347;
    // The square default region: its view (-2, 1.5)-(2, -1.5) puts x -1.5
    // at pixel 1280 / 8 = 160 and 1.5 at 1120: columns 160..1119, all rows.
    QTest::newRow("square region on 1280x1024") << Region{-1.5f, 1.5f, -1.5f, 1.5f} << 1280 << 1024
                                                << Covered{160, 1119, 0, 1023} << true << -1;
    // The same over 1920: pixels 240 to 1680.
    QTest::newRow("square region on 1920x1061") << Region{-1.5f, 1.5f, -1.5f, 1.5f} << 1920 << 1061
                                                << Covered{240, 1679, 0, 1060} << true << -1;
    // Width 3, height 1: margin 0.375 * 3 - 0.5 = 0.625, view y 1.125 to
    // -1.125 over 600 rows: y 0.5 at (1.125 - 0.5) / 2.25 * 600 = 166.67,
    // -0.5 at 433.33; centres 167.5 .. 432.5 lie within.
    QTest::newRow("flat region: rows between the margins")
        << Region{-2.0f, 1.0f, -0.5f, 0.5f} << 800 << 600 << Covered{0, 799, 167, 432} << true
        << -1;
    // Both differences -3: margin (2/3)(-3) + 1.5 = -0.5, view x from 1.5
    // (left) to -2.5 (right), y from -1.5 (top) to 1.5: x 1 at
    // (1.5 - 1) * 160 = 80, x -2 at 560. The walks run downward.
    QTest::newRow("mirrored region, walked downward")
        << Region{1.0f, -2.0f, 1.5f, -1.5f} << 640 << 480 << Covered{80, 559, 0, 479} << true << -1;
    // Width 3, height 2.25: margin 0; the rows (900) are the larger side.
    QTest::newRow("client higher than wide") << Region{-2.0f, 1.0f, -1.125f, 1.125f} << 600 << 900
                                             << Covered{0, 599, 0, 899} << true << -1;
    // Width 7.2479e-5 over 1280 pixels: 5.66e-8 a pixel, 1.9 spacings of
    // Singles near 0.3 (2^-25): a step of about a pixel moves the walk by
    // one spacing or two, and two can step over a pixel; the gaps end only
    // with a step well below a pixel, beyond the Steps tried one by one.
    QTest::newRow("near Single's resolution")
        << Region{0.3f, 0.30007249f, 0.1f, 0.10005436f} << 1280 << 960 << Covered{0, 1279, 0, 959}
        << true << -1;
    // 1024 spacings of Singles at 1 (2^-23) over 1920 pixels: a pixel is
    // 0.53 of a spacing, so some hold no Single at all.
    QTest::newRow("pixels narrower than a Single's spacing")
        << Region{1.0f, 1.0001220703125f, 0.5f, 0.500091552734375f} << 1920 << 1440
        << Covered{0, 1919, 0, 1439} << false << -1;
}

void DenseStepsTest::everyPixelTheRegionCoversHasAPoint() {
    QFETCH(Region, region);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(Covered, covered);
    QFETCH(bool, possible);
    QFETCH(int, gapAtSide);
    const int side = std::max(width, height);

    if (gapAtSide >= 0) {
        // The fixture is the fault: one point per pixel is not enough.
        const auto counts = CountsAt(region, side, width, height);
        QVERIFY(counts);
        for (int row = 0; row < height; ++row) {
            QCOMPARE((*counts)[static_cast<std::size_t>(row) * width + gapAtSide], kCountUnpainted);
        }
    }

    const std::optional<Integer> steps = DenseSteps(region, {width, height});
    if (!possible) {
        QVERIFY(!steps);
        const auto atSide = CountsAt(region, side, width, height);
        QVERIFY(atSide);
        QVERIFY(FirstGap(*atSide, width, covered));
        const auto atMost = CountsAt(region, std::numeric_limits<Integer>::max(), width, height);
        QVERIFY(!atMost || FirstGap(*atMost, width, covered));
        return;
    }
    QVERIFY(steps);
    QVERIFY2(*steps >= side, QByteArray::number(*steps));
    const auto counts = CountsAt(region, *steps, width, height);
    QVERIFY(counts);
    const std::optional<QByteArray> gap = FirstGap(*counts, width, covered);
    QVERIFY2(!gap,
             "no point at pixel " + gap.value_or("") + " with steps " + QByteArray::number(*steps));
    // Tried one by one above the side, then a 32nd more at a time.
    if (*steps > side) {
        const int fewer = *steps <= side + 64 ? *steps - 1 : side + 64;
        const auto fewerCounts = CountsAt(region, fewer, width, height);
        QVERIFY(fewerCounts);
        QVERIFY2(FirstGap(*fewerCounts, width, covered),
                 QByteArray::number(fewer) + " steps fill the client too");
    }
}

QTEST_APPLESS_MAIN(DenseStepsTest)
#include "tst_densesteps.moc"
