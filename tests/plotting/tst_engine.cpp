// The engine seam: a plot job runs any engine, the Single engine is
// PlotRegion's plot, a view handed to it is the view of the plot, and the
// tiles of a picture, each the plot of its part of the picture's view, put
// together are the picture.

#include <QtTest>

#include <atomic>
#include <stdexcept>

#include "plotting/Engine.h"
#include "plotting/PlotJob.h"
#include "plotting/PlotTexts.h"
#include "plotting/bands/SingleEngine.h"
#include "plotting/bands/modQuarvel.h"
#include "plotting/reference/ViewFit.h"
#include "runtime/qt/ImageSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using namespace quarvel::testing;

Q_DECLARE_METATYPE(quarvel::Region)

namespace {

// A surface that also counts what a plot job tells it.
class JobSurface : public RecordingSurface {
  public:
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    void PlotStarts() override { ++started; }
    void PlotEnded() override { ++ended; }
};

// An engine of its own: it paints one point and reports it, throws, or
// runs until it is stopped.
class OnePointEngine : public Engine {
  public:
    enum class Then { Paint, Throw, WaitForStop };
    explicit OnePointEngine(Then then) : then_(then) {}

    PlotStats Plot(DrawingSurface& surface, const PlotOptions& options) const override {
        surface.Scale(0, 0, 4, 3);
        if (then_ == Then::Throw) {
            throw RuntimeError::OverflowError();
        }
        if (then_ == Then::WaitForStop) {
            while (!options.progress->stop.load()) {
                std::this_thread::yield();
            }
            PlotStats stopped;
            stopped.stopped = true;
            return stopped;
        }
        surface.PSet(1, 2, RGB(7, 8, 9));
        PlotStats stats;
        stats.points = 1;
        return stats;
    }

  private:
    Then then_;
};

// Runs a job to its end, as the window's thread does.
void RunToEnd(PlotJob& job) {
    QVERIFY(QTest::qWaitFor([&] { return job.Finished(); }, 10000));
    job.Join();
}

QImage RenderedPart(const PlotTexts& texts, const Region& region,
                    const std::optional<ViewCorners>& view, QRect part, QSize picture,
                    const PlotOptions& options) {
    ImageSurface surface(part.size(), RGB(240, 240, 240), RGB(0, 0, 0));
    if (part.size() != picture) {
        surface.ShowPart(part.topLeft(), picture);
    }
    SingleEngine engine(texts, region);
    if (view) {
        engine.SetView(*view);
    }
    engine.Plot(surface, options);
    surface.TakeChanges();
    return surface.ClientPicture();
}

}  // namespace

class tst_engine : public QObject {
    Q_OBJECT

  private slots:
    void jobRunsAnyEngine();
    void jobReportsTheEnginesError();
    void jobStopsTheEngine();
    void singleEngineIsThePlotOfPlotRegion_data();
    void singleEngineIsThePlotOfPlotRegion();
    void copiedTextsAreThoseOfTheStart();
    void handedViewIsTheViewOfThePlot();
    void tilesPutTogetherAreThePicture_data();
    void tilesPutTogetherAreThePicture();
    void pictureWithoutScreenIsThePlainPlot_data();
    void pictureWithoutScreenIsThePlainPlot();
};

void tst_engine::jobRunsAnyEngine() {
    JobSurface surface;
    std::atomic<int> finishedCalls{0};
    PlotJob job(surface, std::make_unique<OnePointEngine>(OnePointEngine::Then::Paint), {},
                [&] { ++finishedCalls; });
    QCOMPARE(surface.started.load(), 1);
    RunToEnd(job);
    QCOMPARE(finishedCalls.load(), 1);
    QCOMPARE(surface.ended.load(), 1);
    QVERIFY(!job.Error());
    QVERIFY(!job.Stopped());
    QCOMPARE(job.Stats().points, std::uint64_t{1});
    QCOMPARE(surface.paints().size(), std::size_t{1});
    QCOMPARE(surface.paints().front().colour, RGB(7, 8, 9));
    job.Join();  // a second join tells the surface nothing more
    QCOMPARE(surface.ended.load(), 1);
}

void tst_engine::jobReportsTheEnginesError() {
    JobSurface surface;
    PlotJob job(surface, std::make_unique<OnePointEngine>(OnePointEngine::Then::Throw), {});
    RunToEnd(job);
    QVERIFY(job.Error());
    try {
        std::rethrow_exception(job.Error());
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int{RuntimeError::Overflow});
    }
    QCOMPARE(surface.ended.load(), 1);
}

void tst_engine::jobStopsTheEngine() {
    JobSurface surface;
    {
        PlotJob job(surface, std::make_unique<OnePointEngine>(OnePointEngine::Then::WaitForStop),
                    {});
        QVERIFY(!job.Finished());
        job.RequestStop();
        RunToEnd(job);
        QVERIFY(job.Stopped());
    }
    {
        // The destructor stops a running engine and waits for it.
        PlotJob job(surface, std::make_unique<OnePointEngine>(OnePointEngine::Then::WaitForStop),
                    {});
    }
    QCOMPARE(surface.started.load(), 2);
    QCOMPARE(surface.ended.load(), 2);
}

void tst_engine::singleEngineIsThePlotOfPlotRegion_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QString>("iterations");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("path");
    QTest::newRow("defaults, sparse") << Region{-1.5f, 1.5f, -1.5f, 1.5f} << "100" << "60"
                                      << int(PlotPath::Automatic);
    QTest::newRow("reversed, plain") << Region{1.0f, -2.0f, 1.25f, -0.75f} << "40" << "50"
                                     << int(PlotPath::Plain);
    QTest::newRow("zero steps") << Region{-1.5f, 1.5f, -1.5f, 1.5f} << "100" << "0"
                                << int(PlotPath::Automatic);
}

// Every call the same, and the same error where there is one.
void tst_engine::singleEngineIsThePlotOfPlotRegion() {
    QFETCH(Region, region);
    QFETCH(QString, iterations);
    QFETCH(QString, steps);
    QFETCH(int, path);
    const FixedFields fields(iterations.toStdString(), steps.toStdString());
    PlotOptions options;
    options.path = static_cast<PlotPath>(path);
    auto run = [&](auto plot) {
        RecordingSurface surface;
        int error = 0;
        try {
            plot(surface);
        } catch (const RuntimeError& raised) {
            error = raised.number();
        }
        return std::make_pair(surface.calls, error);
    };
    const auto byRegion = run([&](DrawingSurface& s) { PlotRegion(s, fields, region, options); });
    const auto byEngine =
        run([&](DrawingSurface& s) { SingleEngine(fields, region).Plot(s, options); });
    QVERIFY(!byRegion.first.empty());
    QCOMPARE(byEngine.second, byRegion.second);
    QVERIFY(byEngine.first == byRegion.first);
}

void tst_engine::copiedTextsAreThoseOfTheStart() {
    FixedFields fields("50", "40");
    const Region region{-1.5f, 1.5f, -1.5f, 1.5f};
    const std::unique_ptr<SingleEngine> copied = SingleEngine::CopyingTexts(fields, region);
    RecordingSurface before;
    PlotRegion(before, fields, region);
    fields = FixedFields("abc", "7");
    RecordingSurface after;
    copied->Plot(after, {});
    QVERIFY(after.calls == before.calls);
    QCOMPARE(copied->PlottedRegion(), region);
}

// The surface gets the view handed in, bit for bit; the grid is still
// walked over the region, so the points are those of the fitted plot.
void tst_engine::handedViewIsTheViewOfThePlot() {
    const FixedFields fields("30", "20");
    const Region region{-1.0f, 0.5f, -0.5f, 0.75f};
    const ViewCorners view{-3.0f, 2.0f, 1.0f, -1.0f};
    SingleEngine engine(fields, region);
    engine.SetView(view);
    RecordingSurface handed;
    engine.Plot(handed, {});
    QCOMPARE(handed.calls.front().kind, SurfaceCall::Kind::Scale);
    QCOMPARE(handed.calls.front().x(), view.x1);
    QCOMPARE(handed.calls.front().y(), view.y1);
    QCOMPARE(std::bit_cast<float>(handed.calls.front().c), view.x2);
    QCOMPARE(std::bit_cast<float>(handed.calls.front().d), view.y2);
    RecordingSurface fitted;
    PlotRegion(fitted, fields, region);
    QVERIFY(!(fitted.calls.front() == handed.calls.front()));
    QVERIFY(handed.paints() == fitted.paints());
}

void tst_engine::tilesPutTogetherAreThePicture_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("iterations");
    QTest::addColumn<bool>("handedView");
    QTest::addColumn<bool>("everyPoint");  // every point painted, none left out
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("tile");
    QTest::newRow("defaults, one point a pixel")
        << Region{-1.5f, 1.5f, -1.5f, 1.5f} << "240" << "100" << false << false << QSize(320, 240)
        << QSize(100, 70);
    QTest::newRow("denser than the pixels, every point")
        << Region{-0.76f, -0.72f, 0.08f, 0.12f} << "500" << "250" << false << true
        << QSize(200, 150) << QSize(64, 64);
    QTest::newRow("reversed region, handed view, sparse")
        << Region{1.0f, -2.0f, 1.25f, -0.75f} << "90" << "40" << true << false << QSize(240, 180)
        << QSize(77, 50);
}

// Each tile is the plot of the same engine onto a surface that shows its
// part of the picture's view: together they are the picture, pixel for
// pixel, whatever the tiles' sizes.
void tst_engine::tilesPutTogetherAreThePicture() {
    QFETCH(Region, region);
    QFETCH(QString, steps);
    QFETCH(QString, iterations);
    QFETCH(bool, handedView);
    QFETCH(bool, everyPoint);
    QFETCH(QSize, picture);
    QFETCH(QSize, tile);
    PlotTexts texts;
    texts.steps.text = steps.toStdString();
    texts.iterations.text = iterations.toStdString();
    std::optional<ViewCorners> view;
    if (handedView) {
        // A view of another shape than the fitted one, off the region's centre.
        view = ViewCorners{-2.5f, 1.75f, 1.5f, -1.25f};
    }
    PlotOptions options;
    options.skipHidden = !everyPoint;
    const QImage whole =
        RenderedPart(texts, region, view, QRect(QPoint(0, 0), picture), picture, options);
    QImage joined(picture, QImage::Format_RGB32);
    joined.fill(Qt::magenta);
    for (int top = 0; top < picture.height(); top += tile.height()) {
        for (int left = 0; left < picture.width(); left += tile.width()) {
            const QRect part =
                QRect(QPoint(left, top), tile).intersected(QRect(QPoint(0, 0), picture));
            const QImage piece = RenderedPart(texts, region, view, part, picture, options);
            QCOMPARE(piece.size(), part.size());
            for (int y = 0; y < part.height(); ++y) {
                for (int x = 0; x < part.width(); ++x) {
                    joined.setPixel(left + x, top + y, piece.pixel(x, y));
                }
            }
        }
    }
    QSet<QRgb> colours;
    int differ = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            differ += whole.pixel(x, y) != joined.pixel(x, y) ? 1 : 0;
            colours.insert(whole.pixel(x, y));
        }
    }
    QCOMPARE(differ, 0);
    QVERIFY(colours.size() > 10);  // a picture, not a blank
}

// A render's picture (no screen) starts unset: the plot's threads set it,
// or its first other use fills it. Either way it comes out as the plain
// path paints it on a window's picture, pixel for pixel.
void tst_engine::pictureWithoutScreenIsThePlainPlot_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QString>("iterations");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QSize>("size");
    const Region defaults{-1.5f, 1.5f, -1.5f, 1.5f};
    QTest::newRow("a point per pixel") << defaults << "100"
                                       << "300" << QSize(400, 300);
    QTest::newRow("denser than the pixels") << defaults << "100"
                                            << "700" << QSize(301, 203);
    QTest::newRow("sparser than the pixels") << defaults << "50"
                                             << "90" << QSize(301, 203);
    QTest::newRow("both axes reversed") << Region{1.5f, -1.5f, 1.5f, -1.5f} << "100"
                                        << "250" << QSize(200, 150);
    // Larger than the images that get pages of their own.
    QTest::newRow("a large picture") << defaults << "30"
                                     << "1400" << QSize(1600, 1400);
    QTest::newRow("N = 0: the plain walk") << Region{-0.1f, 0.5f, -0.1f, 0.5f} << "0"
                                           << "200" << QSize(120, 90);
    QTest::newRow("negative steps: nothing painted") << defaults << "100"
                                                     << "-5" << QSize(64, 48);
}

void tst_engine::pictureWithoutScreenIsThePlainPlot() {
    QFETCH(Region, region);
    QFETCH(QString, iterations);
    QFETCH(QString, steps);
    QFETCH(QSize, size);
    const FixedFields fields(iterations.toStdString(), steps.toStdString());
    const Colour background = RGB(240, 240, 240);
    const Colour foreground = RGB(0, 0, 0);
    const auto plot = [&](DrawingSurface& surface, PlotPath path) {
        PlotOptions options;
        options.path = path;
        try {
            SingleEngine(fields, region).Plot(surface, options);
        } catch (const RuntimeError&) {
            // N = 0 stops both plots after the same points.
        }
    };
    ImageSurface window(size, background, foreground);
    plot(window, PlotPath::Plain);
    window.TakeChanges();
    ImageSurface render(size, background, foreground, ImageSurface::Screen::None);
    plot(render, PlotPath::Automatic);
    QVERIFY(render.TakePicture() == window.ClientPicture());
}

QTEST_GUILESS_MAIN(tst_engine)
#include "tst_engine.moc"
