// The stop flag: every kernel of the dispatch table ends a band soon after
// the flag is set and says so, a flag never set changes nothing, and a plot
// stopped while its bands are computed paints only what the full plot
// paints, in the same order, never the outcomes of a band cut short.

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "plotting/PlotJob.h"
#include "plotting/PlotOptions.h"
#include "plotting/bands/SingleEngine.h"
#include "plotting/bands/modQuarvel.h"
#include "plotting/kernel/BandKernel.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using quarvel::testing::FixedFields;
using quarvel::testing::GridSurface;
using quarvel::testing::RecordingSurface;

namespace {

// Every point inside the main cardioid: none escapes, so without the repeat
// test each runs all N passes.
constexpr Region kInside{-0.45f, -0.35f, 0.35f, 0.45f};

// A band of 64 x 64 points spread over a region.
struct Band {
    std::vector<Single> xs, ys;
    BandInput Input(Integer N, const std::atomic<bool>* stop) const {
        BandInput input{xs.data(), static_cast<int>(xs.size()), ys.data(),
                        static_cast<int>(ys.size()), N};
        input.stop = stop;
        return input;
    }
    std::size_t Points() const { return xs.size() * ys.size(); }
};

Band MakeBand(Region r) {
    Band band;
    for (int i = 0; i < 64; ++i) {
        band.xs.push_back(r.XLow + (r.XHigh - r.XLow) * static_cast<float>(i) / 63.0f);
        band.ys.push_back(r.YLow + (r.YHigh - r.YLow) * static_cast<float>(i) / 63.0f);
    }
    return band;
}

void AddKernelRows() {
    QTest::addColumn<int>("path");
    for (PlotPath path : kBandPaths) {
        if (KernelFor(path) != nullptr) {
            QTest::newRow(PlotPathName(path)) << static_cast<int>(path);
        }
    }
}

}  // namespace

class tst_stopping : public QObject {
    Q_OBJECT

  private slots:
    void setFlagEndsTheBand_data() { AddKernelRows(); }
    void setFlagEndsTheBand();
    void unsetFlagChangesNothing_data() { AddKernelRows(); }
    void unsetFlagChangesNothing();
    void stoppedPlotPaintsOnlyFinishedBands_data();
    void stoppedPlotPaintsOnlyFinishedBands();
};

void tst_stopping::setFlagEndsTheBand() {
    QFETCH(int, path);
    const BandKernel kernel = KernelFor(static_cast<PlotPath>(path));
    const Band band = MakeBand(kInside);
    const Integer N = 32767;
    std::vector<Integer> outcomes(band.Points());
    const std::atomic<bool> stop{true};
    const BandWork work = kernel(band.Input(N, &stop), outcomes.data(), false);
    QVERIFY(work.stopped);
    // The whole band is 134 M passes; the flag is read within a few points.
    const std::uint64_t whole = band.Points() * static_cast<std::uint64_t>(N);
    QVERIFY2(work.passes * 100 < whole, QByteArray::number(static_cast<qulonglong>(work.passes)));
}

void tst_stopping::unsetFlagChangesNothing() {
    QFETCH(int, path);
    const BandKernel kernel = KernelFor(static_cast<PlotPath>(path));
    // Boundary points: counts of every size, some repeating.
    const Band band = MakeBand({-0.75f, -0.73f, 0.1f, 0.12f});
    const std::atomic<bool> stop{false};
    for (bool repeatTest : {false, true}) {
        std::vector<Integer> without(band.Points());
        std::vector<Integer> with(band.Points());
        const BandWork a = kernel(band.Input(2000, nullptr), without.data(), repeatTest);
        const BandWork b = kernel(band.Input(2000, &stop), with.data(), repeatTest);
        QVERIFY(!a.stopped);
        QVERIFY(!b.stopped);
        QCOMPARE(b.passes, a.passes);
        QVERIFY(with == without);
    }
}

void tst_stopping::stoppedPlotPaintsOnlyFinishedBands_data() {
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("grid");  // the visible-point path onto pixels, else every call
    for (PlotPath path : kBandPaths) {
        if (!PathAvailable(path)) {
            continue;
        }
        for (int threads : {1, 7}) {
            for (bool grid : {false, true}) {
                QTest::addRow("%s, %d threads, %s", PlotPathName(path), threads,
                              grid ? "pixels" : "every call")
                    << static_cast<int>(path) << threads << grid;
            }
        }
    }
}

void tst_stopping::stoppedPlotPaintsOnlyFinishedBands() {
    QFETCH(int, path);
    QFETCH(int, threads);
    QFETCH(bool, grid);
    // 90 k points at N = 32767 without the repeat test: seconds of work,
    // stopped once the first columns are shown. The full plot, with the
    // repeat test (the same paints), is quick.
    const FixedFields fields("32767", "300");
    PlotOptions options;
    options.path = static_cast<PlotPath>(path);
    options.threads = threads;
    PlotOptions slow = options;
    slow.repeatTest = false;

    auto stopEarly = [&](DrawingSurface& surface) {
        PlotJob job(surface, SingleEngine::CopyingTexts(fields, kInside), slow);
        while (!job.Finished() && job.Share() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        job.RequestStop();
        job.Join();
        QVERIFY(!job.Error());
        QVERIFY(job.Stopped());
    };

    if (grid) {
        GridSurface full(64, 48);
        PlotRegion(full, fields, kInside, options);
        GridSurface stopped(64, 48);
        stopEarly(stopped);
        std::size_t shown = 0;
        for (std::size_t i = 0; i < full.pixels.size(); ++i) {
            QVERIFY(stopped.pixels[i] == GridSurface::kBlank ||
                    stopped.pixels[i] == full.pixels[i]);
            shown += stopped.pixels[i] != GridSurface::kBlank ? 1 : 0;
        }
        QVERIFY(shown < full.pixels.size());
    } else {
        RecordingSurface full;
        PlotRegion(full, fields, kInside, options);
        RecordingSurface stopped;
        stopEarly(stopped);
        QVERIFY(stopped.calls.size() < full.calls.size());
        QVERIFY(std::equal(stopped.calls.begin(), stopped.calls.end(), full.calls.begin()));
    }
}

QTEST_APPLESS_MAIN(tst_stopping)
#include "tst_stopping.moc"
