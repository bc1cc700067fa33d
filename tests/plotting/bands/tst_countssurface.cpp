// The counts kept beside a picture: each pixel's count against the outcome,
// worked out one point at a time by the reference arithmetic, of the last
// sample point the plain walk paints on it (gaps between the points, the
// disc, points that never escape, on one thread and on several); the
// picture the same as without the counts; and the plots that paint points
// one by one, whose counts are incomplete.

#include <QtTest>

#include <cstdint>
#include <vector>

#include "plotting/PlotOptions.h"
#include "plotting/bands/CountsSurface.h"
#include "plotting/bands/modQuarvel.h"
#include "plotting/reference/SamplePoint.h"
#include "runtime/core/PixelMapping.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using quarvel::testing::FixedFields;
using quarvel::testing::GridSurface;
using quarvel::testing::RecordingSurface;
using quarvel::testing::SurfaceCall;

Q_DECLARE_METATYPE(quarvel::Region)

namespace {

// The counts a picture of width x height pixels must keep: the plain walk
// recorded, each coloured point iterated on its own and mapped by the
// recorded Scale to its pixel, the last one there kept; -1 for the disc and
// for n = N, -2 where no point lands.
std::vector<std::int32_t> IndependentCounts(Region region, const FixedFields& fields, int N,
                                            int width, int height) {
    RecordingSurface recording;
    PlotOptions plain;
    plain.path = PlotPath::Plain;
    PlotRegion(recording, fields, region, plain);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(width) * height, -2);
    PixelMapping mapping;
    for (const SurfaceCall& call : recording.calls) {
        if (call.kind == SurfaceCall::Kind::Scale) {
            mapping = PixelMapping::FromScale(std::bit_cast<float>(call.a),
                                              std::bit_cast<float>(call.b),
                                              std::bit_cast<float>(call.c),
                                              std::bit_cast<float>(call.d), width, height);
        }
        if (call.kind != SurfaceCall::Kind::PSetColour) {
            continue;
        }
        const auto pixel = mapping.ToPixel(call.x(), call.y());
        if (!pixel || pixel->x < 0 || pixel->y < 0 || pixel->x >= width || pixel->y >= height) {
            continue;
        }
        const PointOutcome outcome = SamplePoint(call.x(), call.y(), static_cast<Integer>(N));
        counts[static_cast<std::size_t>(pixel->y) * width + pixel->x] =
            outcome.inDisc || outcome.n == N ? -1 : outcome.n;
    }
    return counts;
}

QByteArray FirstDifference(const std::vector<std::int32_t>& expected,
                           const std::vector<std::int32_t>& actual, int width) {
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i]) {
            return "pixel " + QByteArray::number(static_cast<int>(i) % width) + ", " +
                   QByteArray::number(static_cast<int>(i) / width) + ": expected " +
                   QByteArray::number(expected[i]) + ", got " + QByteArray::number(actual[i]);
        }
    }
    return "the counts differ in size";
}

}  // namespace

class CountsSurfaceTest : public QObject {
    Q_OBJECT

  private slots:
    void countsOfTheLastPointOnEachPixel_data();
    void countsOfTheLastPointOnEachPixel();
    void pointsPaintedOneByOneLeaveTheCountsIncomplete_data();
    void pointsPaintedOneByOneLeaveTheCountsIncomplete();
};

void CountsSurfaceTest::countsOfTheLastPointOnEachPixel_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("N");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("threads");
    // Each row's picture holds the counts named: the disc and the set are
    // -1, the gaps between fewer points than pixels -2.
    QTest::newRow("gaps, disc and set: fewer steps than pixels")
        << Region{-2.0f, 1.0f, -1.5f, 1.5f} << 25 << 60 << 80 << 60 << 1;
    QTest::newRow("many points to a pixel, the last one shown")
        << Region{-2.0f, 1.0f, -1.5f, 1.5f} << 300 << 60 << 80 << 60 << 1;
    QTest::newRow("limit 1: every point painted never escaped")
        << Region{-2.0f, 1.0f, -1.5f, 1.5f} << 40 << 1 << 50 << 40 << 1;
    QTest::newRow("the neck, a high limit")
        << Region{-0.752f, -0.748f, 0.0f, 0.004f} << 120 << 3000 << 64 << 48 << 1;
    QTest::newRow("tiles on several threads")
        << Region{-2.0f, 1.0f, -1.5f, 1.5f} << 400 << 200 << 320 << 240 << 4;
    QTest::newRow("a flat region: many columns to a pixel, a few rows")
        << Region{-3.0f, 3.0f, -0.1f, 0.1f} << 90 << 50 << 30 << 90 << 2;
}

void CountsSurfaceTest::countsOfTheLastPointOnEachPixel() {
    QFETCH(Region, region);
    QFETCH(int, steps);
    QFETCH(int, N);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, threads);
    const FixedFields fields(std::to_string(N), std::to_string(steps));
    PlotOptions options;
    options.threads = threads;

    GridSurface plain(width, height);
    PlotRegion(plain, fields, region, options);
    GridSurface picture(width, height);
    CountsSurface counting(picture, width, height);
    PlotStats stats;
    PlotRegion(counting, fields, region, options, &stats);
    QVERIFY(counting.Complete());
    QCOMPARE(stats.threads > 1, threads > 1);
    QVERIFY2(picture.pSets == 0, "the plot took the visible points");
    // The picture is the one made without the counts, pixel for pixel.
    QVERIFY(picture.pixels == plain.pixels);

    const std::vector<std::int32_t> counts = counting.TakeCounts();
    const std::vector<std::int32_t> expected = IndependentCounts(region, fields, N, width, height);
    QVERIFY2(counts == expected, FirstDifference(expected, counts, width));
    // What each row holds, so no case is left untried.
    const auto has = [&](auto test) { return std::any_of(counts.begin(), counts.end(), test); };
    QVERIFY(has([](std::int32_t c) { return c == -1; }));
    if (steps < width) {
        QVERIFY(has([](std::int32_t c) { return c == -2; }));
    }
    if (N > 1) {
        QVERIFY(has([](std::int32_t c) { return c >= 0; }));
    }
}

void CountsSurfaceTest::pointsPaintedOneByOneLeaveTheCountsIncomplete_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QString>("iterations");
    QTest::addColumn<bool>("direct");
    QTest::newRow("a picture without direct pixels")
        << Region{-2.0f, 1.0f, -1.5f, 1.5f} << "50" << false;
    QTest::newRow("a limit below 1") << Region{-2.0f, 1.0f, -1.5f, 1.5f} << "-3" << true;
    QTest::newRow("points beyond 1e19")
        << Region{-1.5e19f, 1.5e19f, -1.5e19f, 1.5e19f} << "1" << true;
}

void CountsSurfaceTest::pointsPaintedOneByOneLeaveTheCountsIncomplete() {
    QFETCH(Region, region);
    QFETCH(QString, iterations);
    QFETCH(bool, direct);
    const FixedFields fields(iterations.toStdString(), "30");
    GridSurface plain(40, 30, direct);
    PlotRegion(plain, fields, region);
    GridSurface picture(40, 30, direct);
    CountsSurface counting(picture, 40, 30);
    PlotRegion(counting, fields, region);
    QVERIFY(!counting.Complete());
    QVERIFY(picture.pSets > 0);
    QVERIFY(picture.pixels == plain.pixels);
    // Cleared, the picture has no points and the counts are whole again.
    counting.Cls();
    QVERIFY(counting.Complete());
    QVERIFY(picture.pixels == std::vector<Colour>(40 * 30, GridSurface::kBlank));
    QVERIFY(counting.TakeCounts() == std::vector<std::int32_t>(40 * 30, -2));
}

QTEST_APPLESS_MAIN(CountsSurfaceTest)
#include "tst_countssurface.moc"
