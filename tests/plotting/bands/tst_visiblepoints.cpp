// Leaving out the points that later ones paint over: which walk values stay
// visible on a pixel axis (worked by hand), and that a surface on a pixel
// grid ends in the same picture, pixel for pixel, as the full plain walk,
// on every path and thread count, with the same error where one can arise
// (those plots take the full walk).

#include <QtTest>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plotting/PlotOptions.h"
#include "plotting/PlotProgress.h"
#include "plotting/bands/VisiblePoints.h"
#include "plotting/bands/modQuarvel.h"
#include "runtime/core/RuntimeError.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using quarvel::testing::FixedFields;
using quarvel::testing::GridSurface;

Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(quarvel::Region)

namespace {

struct Picture {
    std::vector<Colour> pixels;
    std::optional<int> error;
    PlotStats stats;
};

Picture Plot(Region region, const char* steps, const char* iterations, int width, int height,
             PlotOptions options, bool direct = true, bool unset = false) {
    GridSurface surface(width, height, direct);
    if (unset) {
        surface.LeaveUnset();
    }
    const FixedFields fields(iterations, steps);
    Picture picture;
    try {
        PlotRegion(surface, fields, region, options, &picture.stats);
    } catch (const RuntimeError& error) {
        picture.error = error.number();
    }
    picture.pixels = surface.Picture();
    return picture;
}

QByteArray FirstDifferentPixel(const std::vector<Colour>& expected,
                               const std::vector<Colour>& actual, int width) {
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i]) {
            return QByteArray("pixel ") + QByteArray::number(static_cast<int>(i) % width) + ", " +
                   QByteArray::number(static_cast<int>(i) / width) + ": expected " +
                   QByteArray::number(expected[i], 16) + ", got " +
                   QByteArray::number(actual[i], 16);
        }
    }
    return "the pictures differ in size";
}

// A new picture that asks the plot to stop once its first tile is
// written: the other threads end with the tiles they hold.
class StoppingGrid : public GridSurface {
  public:
    StoppingGrid(int width, int height, PlotProgress& progress)
        : GridSurface(width, height), progress_(progress) {}
    void WriteTile(std::span<const int> columns, std::span<const int> rows,
                   std::span<const Colour> colours) override {
        GridSurface::WriteTile(columns, rows, colours);
        progress_.stop.store(true);
    }

  private:
    PlotProgress& progress_;
};

}  // namespace

class tst_visiblepoints : public QObject {
    Q_OBJECT

  private slots:
    void visibleValues_data();
    void visibleValues();
    void samePictureAsTheFullWalk_data();
    void samePictureAsTheFullWalk();
    void publishedOnceWritten_data();
    void publishedOnceWritten();
    void unsetPixelsAllSetAndPublished_data();
    void unsetPixelsAllSetAndPublished();
    void cannotFail_data();
    void cannotFail();
};

// One unit a pixel over 0..10, the axis upright or turned.
void tst_visiblepoints::visibleValues_data() {
    QTest::addColumn<bool>("turned");
    QTest::addColumn<std::vector<float>>("walk");
    QTest::addColumn<std::vector<float>>("visible");
    QTest::addColumn<std::vector<int>>("pixels");
    QTest::newRow("two values a pixel, the later wins")
        << false << std::vector<float>{0.2f, 0.7f, 1.1f, 1.9f, 2.5f}
        << std::vector<float>{0.7f, 1.9f, 2.5f} << std::vector<int>{0, 1, 2};
    QTest::newRow("off the grid on both sides")
        << false << std::vector<float>{-0.5f, 0.0f, 9.99f, 10.0f, 1e30f}
        << std::vector<float>{0.0f, 9.99f} << std::vector<int>{0, 9};
    QTest::newRow("sparser than the pixels")
        << false << std::vector<float>{1.5f, 4.5f, 7.5f} << std::vector<float>{1.5f, 4.5f, 7.5f}
        << std::vector<int>{1, 4, 7};
    // A downward walk on an upright axis: still the last in walk order.
    QTest::newRow("walking down") << false << std::vector<float>{3.9f, 3.4f, 3.0f, 2.6f}
                                  << std::vector<float>{3.0f, 2.6f} << std::vector<int>{3, 2};
    // Turned: value v lies on pixel floor(10 - v), so 10 is on pixel 0
    // (with 9.5) and 0 would be on pixel 10, off the grid.
    QTest::newRow("turned axis") << true << std::vector<float>{0.2f, 0.7f, 9.5f, 10.0f, 0.0f}
                                 << std::vector<float>{0.7f, 10.0f} << std::vector<int>{9, 0};
    QTest::newRow("empty walk") << false << std::vector<float>{} << std::vector<float>{}
                                << std::vector<int>{};
}

void tst_visiblepoints::visibleValues() {
    QFETCH(bool, turned);
    QFETCH(std::vector<float>, walk);
    QFETCH(std::vector<float>, visible);
    QFETCH(std::vector<int>, pixels);
    const PixelMapping mapping = turned ? PixelMapping::FromScale(10, 10, 0, 0, 10, 10)
                                        : PixelMapping::FromScale(0, 0, 10, 10, 10, 10);
    Walk w;
    w.values = walk;
    for (const bool columns : {true, false}) {
        const VisibleWalk v =
            columns ? VisibleColumns(w, mapping, 10) : VisibleRows(w, mapping, 10);
        QCOMPARE(v.values, visible);
        QCOMPARE(v.pixels, pixels);
    }
}

void tst_visiblepoints::samePictureAsTheFullWalk_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("iterations");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("skips");  // whether fewer points than the walk's are computed
    const Region defaults{-1.5f, 1.5f, -1.5f, 1.5f};
    QTest::newRow("denser than the pixels") << defaults << "500"
                                            << "100" << QSize(200, 150) << true;
    QTest::newRow("many tiles, none whole") << defaults << "700"
                                            << "100" << QSize(301, 203) << true;
    QTest::newRow("sparser than the pixels") << defaults << "60"
                                             << "100" << QSize(200, 150) << true;
    QTest::newRow("both axes reversed") << Region{1.5f, -1.5f, 1.5f, -1.5f} << "300"
                                        << "100" << QSize(160, 120) << true;
    QTest::newRow("x reversed") << Region{1.5f, -1.5f, -1.5f, 1.5f} << "300"
                                << "100" << QSize(160, 120) << true;
    QTest::newRow("a selection dragged upward") << Region{-1.0f, 1.0f, 1.0f, -0.5f} << "250"
                                                << "100" << QSize(160, 120) << true;
    QTest::newRow("negative steps: nothing") << defaults << "-5"
                                             << "100" << QSize(64, 48) << false;
    QTest::newRow("window far smaller than the grid") << defaults << "2000"
                                                      << "50" << QSize(40, 30) << true;
    QTest::newRow("rows painted outside the surface") << Region{-2.0f, 2.0f, -1.8f, 1.8f} << "200"
                                                      << "100" << QSize(160, 120) << true;
    QTest::newRow("boundary, long orbits") << Region{-0.75f, -0.73f, 0.1f, 0.12f} << "200"
                                           << "2000" << QSize(120, 90) << true;
    QTest::newRow("N = 1") << defaults << "300"
                           << "1" << QSize(100, 75) << true;
    QTest::newRow("N = 32767") << Region{-1.0f, 0.5f, -0.6f, 0.6f} << "64"
                               << "32767" << QSize(48, 36) << true;
    QTest::newRow("N negative") << defaults << "300"
                                << "-7" << QSize(100, 75) << true;
    // Where an error can arise the full walk runs, so the error stops the
    // plot after the same points.
    QTest::newRow("N = 0: the full walk") << Region{-0.1f, 0.5f, -0.1f, 0.5f} << "400"
                                          << "0" << QSize(100, 75) << false;
    QTest::newRow("points beyond 1e19: the full walk")
        << Region{-1.9e19f, 1.9e19f, -1.9e19f, 1.9e19f} << "300"
        << "50" << QSize(100, 75) << false;
    QTest::newRow("a walk that overflows: the full walk")
        << Region{3.0e38f, 3.4e38f, 0.0f, 1.0f} << "3"
        << "50" << QSize(100, 75) << false;
    QTest::newRow("points up to 9.9e18") << Region{-9.9e18f, 9.9e18f, -9.9e18f, 9.9e18f} << "300"
                                         << "50" << QSize(100, 75) << true;
}

void tst_visiblepoints::samePictureAsTheFullWalk() {
    QFETCH(Region, region);
    QFETCH(QString, steps);
    QFETCH(QString, iterations);
    QFETCH(QSize, size);
    QFETCH(bool, skips);
    const std::string s = steps.toStdString();
    const std::string n = iterations.toStdString();
    PlotOptions plain;
    plain.path = PlotPath::Plain;
    const Picture full = Plot(region, s.c_str(), n.c_str(), size.width(), size.height(), plain);

    struct Variant {
        const char* name;
        PlotPath path;
        int threads;
        bool direct;
        bool unset;  // a new picture: the plot sets the background too
    };
    const Variant variants[] = {
        {"automatic, every core", PlotPath::Automatic, 0, true, false},
        {"automatic, 1 thread", PlotPath::Automatic, 1, true, false},
        {"automatic, 5 threads", PlotPath::Automatic, 5, true, false},
        {"scalar kernel, 3 threads", PlotPath::Scalar, 3, true, false},
        {"no direct pixels", PlotPath::Automatic, 0, false, false},
        {"unset pixels, every core", PlotPath::Automatic, 0, true, true},
        {"unset pixels, 1 thread", PlotPath::Automatic, 1, true, true},
        {"unset pixels, no direct pixels", PlotPath::Automatic, 0, false, true},
    };
    for (const Variant& v : variants) {
        PlotOptions options;
        options.path = v.path;
        options.threads = v.threads;
        const Picture fast = Plot(region, s.c_str(), n.c_str(), size.width(), size.height(),
                                  options, v.direct, v.unset);
        QVERIFY2(fast.pixels == full.pixels,
                 (QByteArray(v.name) + ": " +
                  FirstDifferentPixel(full.pixels, fast.pixels, size.width()))
                     .constData());
        QCOMPARE(fast.error, full.error);
        QVERIFY2((fast.stats.points < full.stats.points) == skips,
                 qPrintable(QString("%1: %2 points, the full walk %3")
                                .arg(v.name)
                                .arg(fast.stats.points)
                                .arg(full.stats.points)));
    }
}

// The threads write tiles of rows within strips of columns; every pixel
// written is published once, after it is written, and no pixel twice.
void tst_visiblepoints::publishedOnceWritten_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("threads");
    const Region defaults{-1.5f, 1.5f, -1.5f, 1.5f};
    QTest::newRow("denser than the pixels, 4 threads") << defaults << "700" << 4;
    QTest::newRow("x reversed, 3 threads") << Region{1.5f, -1.5f, -1.5f, 1.5f} << "500" << 3;
    QTest::newRow("sparser than the pixels, every core") << defaults << "90" << 0;
    QTest::newRow("one thread") << defaults << "400" << 1;
}

void tst_visiblepoints::publishedOnceWritten() {
    QFETCH(Region, region);
    QFETCH(QString, steps);
    QFETCH(int, threads);
    // Taller than a tile and wide enough for several strips, neither a
    // whole number of tiles.
    GridSurface surface(301, 203);
    const std::string s = steps.toStdString();
    PlotOptions options;
    options.threads = threads;
    PlotRegion(surface, FixedFields("100", s.c_str()), region, options);
    QVERIFY(surface.written > 0);
    QCOMPARE(surface.pSets, std::uint64_t{0});
    QCOMPARE(surface.writesAfterPublish, 0);
    QCOMPARE(surface.publishedTwice, 0);
    for (std::size_t i = 0; i < surface.pixelWritten.size(); ++i) {
        QVERIFY2(!surface.pixelWritten[i] || surface.pixelPublished[i],
                 qPrintable(
                     QString("pixel (%1, %2) written, never published").arg(i % 301).arg(i / 301)));
    }
}

// A new picture's pixels left to the plot: every one is set (painted or
// filled with the background) and published once, after it is set,
// whether the plot ends or is stopped; only the pixels no point lands on
// are filled.
void tst_visiblepoints::unsetPixelsAllSetAndPublished_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("threads");
    QTest::addColumn<QString>("stop");  // "never", "at once", "after a tile"
    const Region defaults{-1.5f, 1.5f, -1.5f, 1.5f};
    QTest::newRow("denser than the pixels, 4 threads") << defaults << "700" << 4 << "never";
    QTest::newRow("reversed, 3 threads")
        << Region{1.5f, -1.5f, 1.5f, -1.5f} << "500" << 3 << "never";
    QTest::newRow("sparser than the pixels, every core") << defaults << "90" << 0 << "never";
    QTest::newRow("a part of the view, one thread")
        << Region{-0.5f, 0.2f, -0.3f, 0.9f} << "400" << 1 << "never";
    QTest::newRow("a thin region") << Region{-0.5f, 0.5f, 0.1f, 0.1001f} << "100" << 0 << "never";
    QTest::newRow("stopped before it starts") << defaults << "700" << 4 << "at once";
    QTest::newRow("stopped after a tile, every core") << defaults << "700" << 0 << "after a tile";
    QTest::newRow("stopped after a tile, sparse") << defaults << "90" << 3 << "after a tile";
}

void tst_visiblepoints::unsetPixelsAllSetAndPublished() {
    QFETCH(Region, region);
    QFETCH(QString, steps);
    QFETCH(int, threads);
    QFETCH(QString, stop);
    // Taller than a tile and wide enough for several strips, neither a
    // whole number of tiles.
    const int width = 301;
    const int height = 203;
    PlotProgress progress;
    progress.stop.store(stop == "at once");
    StoppingGrid stopping(width, height, progress);
    GridSurface plain(width, height);
    GridSurface& surface = stop == "after a tile" ? stopping : plain;
    surface.LeaveUnset();
    const std::string s = steps.toStdString();
    PlotOptions options;
    options.threads = threads;
    options.progress = &progress;
    PlotRegion(surface, FixedFields("100", s.c_str()), region, options);
    QCOMPARE(surface.pSets, std::uint64_t{0});
    QCOMPARE(surface.writesAfterPublish, 0);
    QCOMPARE(surface.publishedTwice, 0);
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
        const QString at = QString("pixel (%1, %2)").arg(i % width).arg(i / width);
        QVERIFY2(surface.pixels[i] != GridSurface::kUnset, qPrintable(at + " left unset"));
        QVERIFY2(surface.pixelPublished[i], qPrintable(at + " never published"));
    }
    // Filled only where nothing is painted.
    QCOMPARE(surface.paintedAfterFill, 0);
    if (stop == "never") {
        GridSurface set(width, height);
        options.progress = nullptr;
        PlotRegion(set, FixedFields("100", s.c_str()), region, options);
        QVERIFY(surface.pixels == set.pixels);
    }
}

void tst_visiblepoints::cannotFail_data() {
    QTest::addColumn<float>("last");
    QTest::addColumn<int>("N");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<bool>("cannotFail");
    QTest::newRow("ordinary") << 1.5f << 100 << false << true;
    QTest::newRow("N = 0") << 1.5f << 0 << false << false;
    QTest::newRow("N negative") << 1.5f << -3 << false << true;
    QTest::newRow("at the band limit") << 1e19f << 100 << false << true;
    QTest::newRow("past the band limit") << 1.1e19f << 100 << false << false;
    QTest::newRow("the walk overflows") << 1.5f << 100 << true << false;
}

void tst_visiblepoints::cannotFail() {
    QFETCH(float, last);
    QFETCH(int, N);
    QFETCH(bool, overflows);
    QFETCH(bool, cannotFail);
    Walk columns;
    columns.values = {-1.0f, 0.0f, last};
    if (overflows) {
        columns.ending = Walk::Ending::Overflows;
    }
    Walk rows;
    rows.values = {-1.0f, 1.0f};
    SampleGrid grid;
    grid.N = static_cast<Integer>(N);
    grid.columns = columns;
    grid.rows = rows;
    QCOMPARE(PlotCannotFail(grid), cannotFail);
    std::swap(grid.columns, grid.rows);
    QCOMPARE(PlotCannotFail(grid), cannotFail);
}

QTEST_APPLESS_MAIN(tst_visiblepoints)
#include "tst_visiblepoints.moc"
