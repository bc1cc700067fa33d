// The deep engine behind the engine seam: on a surface of pixels it paints
// each pixel by the oracle's count and the default colour rule (directly or
// point by point), through a plot job it stops when asked, and a surface
// without pixels is refused; the outcomes it keeps are the oracle's counts
// (the rows it completed, when stopped) and colour again to its pixels.

#include <QtTest>

#include <cmath>
#include <set>
#include <vector>

#include "DeepViews.h"
#include "Oracle.h"
#include "colour/ColourPass.h"
#include "deep/DeepSurfaceEngine.h"
#include "plotting/PlotJob.h"
#include "support/GradientFormula.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using namespace quarvel::deep;
using quarvel::testing::GridSurface;

namespace {

// The colour rule worked out here: (n / N) * 128 + 127, a half to the even
// one; ForeColor for a pixel that never escaped.
Colour Expected(std::int32_t n, std::int32_t limit, Colour fore) {
    return n < 0 ? fore : RGB(static_cast<int>(std::nearbyint(n / double(limit) * 128 + 127)), 0, 0);
}

}  // namespace

class tst_deepsurface : public QObject {
    Q_OBJECT

  private slots:
    void paintsTheOraclesCounts_data();
    void paintsTheOraclesCounts();
    void stopsThroughThePlotJob();
    void refusesASurfaceWithoutPixels();
    void plotsShareTheirLastFrame();
    void defaultColouringFollowsItsFormula_data();
    void defaultColouringFollowsItsFormula();
    void defaultShowsStructureAtEveryDepth_data();
    void defaultShowsStructureAtEveryDepth();
};

void tst_deepsurface::paintsTheOraclesCounts_data() {
    QTest::addColumn<bool>("direct");
    QTest::addColumn<int>("gridWidth");  // the grid beyond the 48 x 36 shown
    QTest::addColumn<int>("gridHeight");
    QTest::newRow("pixels written directly") << true << 48 << 36;
    QTest::newRow("point by point") << false << 48 << 36;
    // A window's image that grew past its client: the view is the client's.
    QTest::newRow("a grid larger than the area shown") << true << 56 << 55;
}

void tst_deepsurface::paintsTheOraclesCounts() {
    QFETCH(bool, direct);
    QFETCH(int, gridWidth);
    QFETCH(int, gridHeight);
    const auto& v = quarvel::deep::testing::kDeepViews[6];  // minibrot 1e-30
    QCOMPARE(QString(v.name), QStringLiteral("minibrot 1e-30"));
    GridSurface surface(gridWidth, gridHeight, direct, 48, 36);
    // The scene's own size is not the surface's: the surface's is taken.
    const DeepSurfaceEngine engine({v.re, v.im, v.extent, 1, 1, 4000}, DeepRedColouring());
    PlotOptions options;
    options.threads = 2;
    const PlotStats stats = engine.Plot(surface, options);
    QVERIFY(!stats.stopped);
    QCOMPARE(stats.points, std::uint64_t{48 * 36});
    std::vector<std::int32_t> oracle(48 * 36);
    quarvel::deep::testing::OracleCounts({v.re, v.im, v.extent, 48, 36, 4000}, oracle, 2);
    QVERIFY(std::count(oracle.begin(), oracle.end(), -1) > 0);
    for (int j = 0; j < gridHeight; ++j) {
        for (int i = 0; i < gridWidth; ++i) {
            const Colour shown = surface.pixels[static_cast<std::size_t>(j) * gridWidth + i];
            if (i < 48 && j < 36) {
                QCOMPARE(shown, Expected(oracle[static_cast<std::size_t>(j) * 48 + i], 4000,
                                         GridSurface::kFore));
            } else {
                QCOMPARE(shown, GridSurface::kBlank);
            }
        }
    }
    // The outcomes kept are the oracle's counts, and coloured again they
    // give the pixels shown, without computing anything.
    const DeepFrames::Frame frame = engine.LastFrame();
    QVERIFY(frame.outcomes != nullptr);
    QVERIFY(frame.complete);
    QCOMPARE(frame.outcomes->Width(), 48);
    QCOMPARE(frame.outcomes->Height(), 36);
    QCOMPARE(frame.outcomes->Limit(), 4000);
    QCOMPARE(std::vector<std::int32_t>(frame.outcomes->Counts().begin(),
                                       frame.outcomes->Counts().end()),
             oracle);
    GridSurface again(gridWidth, gridHeight);
    const ColourPass pass(*frame.outcomes, engine.ColouringOfPlots(), GridSurface::kFore);
    pass.Run(pass.Whole(), again, 3);
    QVERIFY(again.pixels == surface.pixels);
    if (direct) {
        QCOMPARE(surface.writesAfterPublish, 0);
        QCOMPARE(surface.publishedTwice, 0);
        QCOMPARE(std::count(surface.pixelPublished.begin(), surface.pixelPublished.end(), 1),
                 std::ptrdiff_t{48 * 36});
    }
}

void tst_deepsurface::stopsThroughThePlotJob() {
    // The cardioid's cusp at the largest limit: it would run for hours.
    GridSurface surface(64, 48);
    auto engine = std::make_unique<DeepSurfaceEngine>(
        DeepScene{"0.25", "0", "1e-14", 1, 1, 2147483647});
    PlotOptions options;
    options.threads = 2;
    const DeepSurfaceEngine* kept = engine.get();
    PlotJob job(surface, std::move(engine), options);
    QTest::qWait(100);
    QVERIFY(!job.Finished());
    job.RequestStop();
    job.Join();
    QVERIFY(job.Stopped());
    QVERIFY(!job.Error());
    // A stopped plot leaves only whole rows, those whose counts were all
    // there: a row is painted through or not at all.
    for (int j = 0; j < 48; ++j) {
        const auto row = surface.pixels.begin() + j * 64;
        const auto blank = std::count(row, row + 64, GridSurface::kBlank);
        QVERIFY2(blank == 0 || blank == 64, qPrintable(QString("row %1").arg(j)));
    }
    // The outcomes kept hold the rows shown and no others.
    const DeepFrames::Frame frame = kept->LastFrame();
    QVERIFY(frame.outcomes != nullptr);
    QVERIFY(!frame.complete);
    for (int j = 0; j < 48; ++j) {
        const bool shown = surface.pixels[static_cast<std::size_t>(j) * 64] != GridSurface::kBlank;
        const auto row = frame.outcomes->Counts().subspan(static_cast<std::size_t>(j) * 64, 64);
        const auto unpainted = std::count(row.begin(), row.end(), kOutcomeUnpainted);
        QVERIFY2(unpainted == (shown ? 0 : 64), qPrintable(QString("row %1").arg(j)));
    }
}

void tst_deepsurface::refusesASurfaceWithoutPixels() {
    quarvel::testing::RecordingSurface surface;
    const DeepSurfaceEngine engine({"0", "1", "1e-10", 1, 1, 100});
    QVERIFY_THROWS_EXCEPTION(RuntimeError, engine.Plot(surface, {}));
}

void tst_deepsurface::plotsShareTheirLastFrame() {
    // Two plots of a window, each by an engine of its own, keep their
    // frames in one place; a frame taken stays as it was.
    const auto frames = std::make_shared<DeepFrames>();
    QVERIFY(frames->Last().outcomes == nullptr);
    const DeepScene first{"-0.75", "0.1", "0.05", 24, 18, 300};
    const DeepScene second{"-0.1", "0.9", "0.2", 24, 18, 500};
    GridSurface surface(24, 18);
    PlotOptions options;
    options.threads = 2;
    DeepSurfaceEngine(first, DeepColouring(), frames).Plot(surface, options);
    const DeepFrames::Frame kept = frames->Last();
    DeepSurfaceEngine(second, DeepColouring(), frames).Plot(surface, options);
    const DeepFrames::Frame last = frames->Last();
    for (const auto& [frame, scene] : {std::pair{kept, first}, std::pair{last, second}}) {
        QVERIFY(frame.outcomes != nullptr);
        QVERIFY(frame.complete);
        QCOMPARE(frame.outcomes->Limit(), scene.limit);
        std::vector<std::int32_t> oracle(24 * 18);
        quarvel::deep::testing::OracleCounts(scene, oracle, 2);
        QCOMPARE(std::vector<std::int32_t>(frame.outcomes->Counts().begin(),
                                           frame.outcomes->Counts().end()),
                 oracle);
    }
}

void tst_deepsurface::defaultColouringFollowsItsFormula_data() {
    QTest::addColumn<bool>("direct");
    QTest::newRow("pixels written directly") << true;
    QTest::newRow("point by point") << false;
}

void tst_deepsurface::defaultColouringFollowsItsFormula() {
    // The default colouring needs the whole picture (equal area): the rows
    // shown as they complete are coloured again once all are there, so
    // the picture ends by the formula over the oracle's counts.
    QFETCH(bool, direct);
    const auto& v = quarvel::deep::testing::kDeepViews[6];  // minibrot 1e-30
    GridSurface surface(48, 36, direct, 48, 36);
    const DeepSurfaceEngine engine({v.re, v.im, v.extent, 1, 1, 4000});
    QVERIFY(engine.ColouringOfPlots() == DeepColouring());
    QCOMPARE(DeepColouring().transfer, Transfer::Histogram);
    PlotOptions options;
    options.threads = 3;
    engine.Plot(surface, options);
    std::vector<std::int32_t> oracle(48 * 36);
    quarvel::deep::testing::OracleCounts({v.re, v.im, v.extent, 48, 36, 4000}, oracle, 2);
    for (int j = 0; j < 36; ++j) {
        for (int i = 0; i < 48; ++i) {
            const std::size_t at = static_cast<std::size_t>(j) * 48 + i;
            QCOMPARE(surface.pixels[at],
                     quarvel::testing::FormulaColour(DeepColouring(), oracle[at], 4000, oracle));
        }
    }
}

void tst_deepsurface::defaultShowsStructureAtEveryDepth_data() {
    // The public benchmark locations: "NAME RE IM ZOOM ITERATIONS", the
    // picture spanning 4 / ZOOM.
    QTest::addColumn<QString>("re");
    QTest::addColumn<QString>("im");
    QTest::addColumn<QString>("extent");
    QTest::addColumn<int>("limit");
    QFile file(QFINDTESTDATA("benchmark-locations.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(words.size(), 5);
        // 4 / ZOOM for ZOOM = M e X: (4 / M) e -X.
        const QStringList zoom = words[3].toLower().split('e');
        const QString extent =
            QString::number(4.0 / zoom[0].toDouble(), 'g', 17) + "e-" + zoom[1];
        QTest::newRow(qPrintable(words[0])) << words[1] << words[2] << extent << words[4].toInt();
        ++rows;
    }
    QCOMPARE(rows, 3);
}

void tst_deepsurface::defaultShowsStructureAtEveryDepth() {
    // The red rule maps these counts, within a few percent of each other,
    // to a handful of shades; the default colouring spreads them over its
    // gradient, whatever the depth.
    QFETCH(QString, re);
    QFETCH(QString, im);
    QFETCH(QString, extent);
    QFETCH(int, limit);
    GridSurface surface(64, 64);
    const DeepSurfaceEngine engine(
        {re.toStdString(), im.toStdString(), extent.toStdString(), 1, 1, limit});
    PlotOptions options;
    options.threads = 0;
    QVERIFY(!engine.Plot(surface, options).stopped);
    const std::set<Colour> colours(surface.pixels.begin(), surface.pixels.end());
    const DeepFrames::Frame frame = engine.LastFrame();
    const auto counts = frame.outcomes->Counts();
    std::set<Colour> reds;
    for (const std::int32_t n : counts) {
        reds.insert(Expected(n, limit, GridSurface::kFore));
    }
    qInfo("%zu colours, the red rule %zu", colours.size(), reds.size());
    QVERIFY2(colours.size() >= 200,
             qPrintable(QString("%1 colours (the red rule: %2)").arg(colours.size()).arg(reds.size())));
    QVERIFY(colours.size() > 4 * reds.size());
}

QTEST_GUILESS_MAIN(tst_deepsurface)
#include "tst_deepsurface.moc"
