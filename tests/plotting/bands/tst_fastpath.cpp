// The band engine against the plain one-point path: for every region of the
// table, on every vector path this processor offers and the portable one,
// on one thread and on many, with and without the repeat test, the complete
// sequence of surface calls must be the same, and so must the error that
// ends a plot, after the same calls.

#include <QtTest>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plotting/PlotOptions.h"
#include "plotting/bands/modQuarvel.h"
#include "runtime/core/RuntimeError.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using quarvel::testing::FixedFields;
using quarvel::testing::RecordingSurface;
using quarvel::testing::SurfaceCall;

namespace {

struct Case {
    const char* name;
    quarvel::Region region;
    const char* iterations;
    const char* steps;
    bool bands;  // whether the band engine may take it (else the plain path runs)
};

// Small step counts keep the table quick (it also runs under the sanitizers).
const Case kRegions[] = {
    {"defaults, 100 steps", -1.5f, 1.5f, -1.5f, 1.5f, "100", "100", true},
    {"widths negative", 1.5f, -1.5f, -1.5f, 1.5f, "100", "60", true},
    {"both negative", 1.5f, -1.5f, 1.5f, -1.5f, "100", "60", true},
    {"selection upward press", -1.0f, 1.0f, 1.0f, -0.5f, "100", "60", true},
    {"second rule, negative margin", -2.0f, 2.0f, -1.8f, 1.8f, "100", "60", true},
    {"deep zoom near the precision limit", -0.74364f, -0.74362f, 0.13182f, 0.13184f, "500", "64",
     true},
    {"boundary, long orbits", -0.75f, -0.73f, 0.1f, 0.12f, "2000", "40", true},
    {"N = 1", -1.5f, 1.5f, -1.5f, 1.5f, "1", "40", true},
    {"N = 2", -2.0f, 2.0f, -2.0f, 2.0f, "2", "40", true},
    {"N = 63", -2.0f, 1.0f, -1.2f, 1.2f, "63", "40", true},
    {"N = 64", -2.0f, 1.0f, -1.2f, 1.2f, "64", "40", true},
    {"N = 0 after disc points", -0.1f, 0.5f, -0.1f, 0.5f, "0", "10", false},
    {"N negative", -1.5f, 1.5f, -1.5f, 1.5f, "-7", "30", false},
    {"points up to 9.9e18", -9.9e18f, 9.9e18f, -9.9e18f, 9.9e18f, "50", "30", true},
    {"points near 1.9e19 overflow", -1.9e19f, 1.9e19f, -1.9e19f, 1.9e19f, "50", "30", false},
    {"S = 1", -1.0f, 1.0f, -1.0f, 1.0f, "100", "1", true},
    {"more threads than columns", -2.0f, 1.0f, -1.0f, 1.0f, "300", "5", true},
    // Where the repeat test fires often, rarely, always and never.
    {"defaults region, N = 1000", -1.5f, 1.5f, -1.5f, 1.5f, "1000", "50", true},
    {"wide region, N = 5000", -2.0f, 1.0f, -1.2f, 1.2f, "5000", "30", true},
    {"inside the main cardioid", -0.45f, -0.35f, 0.35f, 0.45f, "3000", "16", true},
    {"wholly outside", 0.5f, 1.0f, 0.5f, 1.0f, "300", "20", true},
    {"N = 32767, tiny steps", -1.5f, 1.5f, -1.5f, 1.5f, "32767", "4", true},
    {"period-2 bulb", -1.05f, -0.95f, -0.05f, 0.05f, "3000", "8", true},
    // Across the edges where an orbit is only just held by a trap: the
    // main cardioid's (at a generic angle and at its cusp), the period-2
    // bulb's, and where the two meet. Points just outside escape late.
    {"across the main cardioid's edge", 0.365f, 0.385f, 0.185f, 0.2f, "32767", "12", true},
    {"across the cardioid's cusp", 0.24f, 0.26f, -0.01f, 0.01f, "32767", "12", true},
    {"where the cardioid meets the bulb", -0.76f, -0.74f, -0.01f, 0.01f, "32767", "12", true},
    {"across the period-2 bulb's edge", -1.26f, -1.24f, -0.01f, 0.01f, "32767", "12", true},
    // Inside the cardioid near its edge, where orbits reach a repeating
    // state only after about 1600 passes.
    {"near the cardioid's edge, inside", 0.369f, 0.3698f, 0.1933f, 0.1941f, "3000", "10", true},
};

// The region with the default step count, plotted once more on the
// automatic path only.
const Case kDefaults = {"defaults", -1.5f, 1.5f, -1.5f, 1.5f, "100", "500", true};

struct Plot {
    std::vector<SurfaceCall> calls;
    std::optional<int> error;  // the error number that ended the plot, if any
    std::string detail;
    PlotStats stats;
};

Plot Run(const Case& region, const PlotOptions& options) {
    Plot plot;
    RecordingSurface surface;
    const FixedFields fields(region.iterations, region.steps);
    try {
        PlotRegion(surface, fields, region.region, options, &plot.stats);
    } catch (const RuntimeError& error) {
        plot.error = error.number();
        plot.detail = error.detail();
    }
    plot.calls = std::move(surface.calls);
    return plot;
}

// The plain path's plot of a region, made once however many rows use it.
const Plot& Reference(const Case& region) {
    static std::map<std::string, Plot> made;
    auto found = made.find(region.name);
    if (found == made.end()) {
        PlotOptions plain;
        plain.path = PlotPath::Plain;
        found = made.emplace(region.name, Run(region, plain)).first;
    }
    return found->second;
}

// Where two call sequences part, told in words.
QByteArray FirstDifference(const std::vector<SurfaceCall>& expected,
                           const std::vector<SurfaceCall>& actual) {
    const std::size_t common = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!(expected[i] == actual[i])) {
            return QByteArray("call ") + QByteArray::number(static_cast<qulonglong>(i)) +
                   ": expected " + expected[i].toString().c_str() + ", got " +
                   actual[i].toString().c_str();
        }
    }
    return QByteArray("expected ") + QByteArray::number(static_cast<qulonglong>(expected.size())) +
           " calls, got " + QByteArray::number(static_cast<qulonglong>(actual.size()));
}

struct Config {
    PlotPath path;
    int threads;
    bool repeatTest;
};

// The paths this processor can run, the portable one always among them.
std::vector<PlotPath> BandPaths() {
    std::vector<PlotPath> paths;
    for (PlotPath path : kBandPaths) {
        if (PathAvailable(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// A surface that fails at its k-th PSet, as a surface whose painting fails.
class FailingSurface : public RecordingSurface {
  public:
    explicit FailingSurface(long failAt) : failAt_(failAt) {}
    void PSet(Single x, Single y, Colour colour) override {
        Count();
        RecordingSurface::PSet(x, y, colour);
    }
    void PSet(Single x, Single y) override {
        Count();
        RecordingSurface::PSet(x, y);
    }

  private:
    void Count() {
        if (++made_ == failAt_) {
            throw RuntimeError::InvalidCallError("the surface failed");
        }
    }
    long failAt_;
    long made_ = 0;
};

}  // namespace

class tst_fastpath : public QObject {
    Q_OBJECT

  private slots:
    void sameCallsAsPlain_data();
    void sameCallsAsPlain();
    void surfaceErrorStopsAtTheSamePoint_data();
    void surfaceErrorStopsAtTheSamePoint();
    void repeatTestSavesPasses_data();
    void repeatTestSavesPasses();
};

void tst_fastpath::sameCallsAsPlain_data() {
    QTest::addColumn<int>("region");  // index into kRegions, -1 for the defaults
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("repeatTest");

    std::vector<Config> configs;
    for (PlotPath path : BandPaths()) {
        configs.push_back({path, 1, true});
        configs.push_back({path, 7, true});
        configs.push_back({path, 3, false});
    }
    configs.push_back({PlotPath::Automatic, 0, true});
    for (int r = 0; r < static_cast<int>(std::size(kRegions)); ++r) {
        for (const Config& c : configs) {
            QTest::addRow("%s | %s, %d threads%s", kRegions[r].name, PlotPathName(c.path),
                          c.threads, c.repeatTest ? "" : ", no repeat test")
                << r << static_cast<int>(c.path) << c.threads << c.repeatTest;
        }
    }
    QTest::addRow("defaults | automatic")
        << -1 << static_cast<int>(PlotPath::Automatic) << 0 << true;
}

void tst_fastpath::sameCallsAsPlain() {
    QFETCH(int, region);
    QFETCH(int, path);
    QFETCH(int, threads);
    QFETCH(bool, repeatTest);
    const Case& r = region < 0 ? kDefaults : kRegions[region];

    PlotOptions options;
    options.path = static_cast<PlotPath>(path);
    options.threads = threads;
    options.repeatTest = repeatTest;
    const Plot& plain = Reference(r);
    const Plot fast = Run(r, options);

    QVERIFY2(fast.calls == plain.calls, FirstDifference(plain.calls, fast.calls).constData());
    QCOMPARE(fast.error, plain.error);
    QCOMPARE(fast.detail, plain.detail);
    // The engine really ran where it may, and the plain path elsewhere.
    const PlotPath expected = !r.bands                              ? PlotPath::Plain
                              : options.path == PlotPath::Automatic ? BestPath()
                                                                    : options.path;
    QCOMPARE(PlotPathName(fast.stats.path), PlotPathName(expected));
    if (r.bands && threads > 1) {
        QVERIFY2(fast.stats.threads > 1, "the plot ran on one thread only");
    }
    if (!repeatTest && !fast.error) {
        QCOMPARE(fast.stats.passes, plain.stats.passes);
    }
}

void tst_fastpath::surfaceErrorStopsAtTheSamePoint_data() {
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("threads");
    QTest::addColumn<long>("failAt");
    for (PlotPath path : BandPaths()) {
        for (int threads : {1, 9}) {
            // The first paint, one inside the second column, one deep in
            // the grid, and the very last (-1: a ForeColor repaint).
            for (long failAt : {1L, 45L, 2000L, -1L}) {
                QTest::addRow("%s, %d threads, fails at PSet %ld", PlotPathName(path), threads,
                              failAt)
                    << static_cast<int>(path) << threads << failAt;
            }
        }
    }
}

void tst_fastpath::surfaceErrorStopsAtTheSamePoint() {
    QFETCH(int, path);
    QFETCH(int, threads);
    QFETCH(long, failAt);
    // N = 1: every point is painted twice (red, then ForeColor).
    const FixedFields fields("1", "50");
    auto plotOn = [&](FailingSurface& surface, const PlotOptions& options) -> std::string {
        try {
            PlotRegion(surface, fields, {1.0f, 2.0f, 1.0f, 2.0f}, options);
        } catch (const RuntimeError& error) {
            return error.detail();
        }
        return "no error";
    };
    PlotOptions plain;
    plain.path = PlotPath::Plain;
    if (failAt < 0) {
        FailingSurface whole(0);
        QCOMPARE(plotOn(whole, plain), std::string("no error"));
        failAt = static_cast<long>(whole.paints().size());
    }
    FailingSurface expected(failAt);
    const std::string expectedError = plotOn(expected, plain);
    QCOMPARE(expectedError, std::string("the surface failed"));

    PlotOptions options;
    options.path = static_cast<PlotPath>(path);
    options.threads = threads;
    FailingSurface actual(failAt);
    QCOMPARE(plotOn(actual, options), expectedError);
    QVERIFY2(actual.calls == expected.calls,
             FirstDifference(expected.calls, actual.calls).constData());
}

// The repeat and trap tests end points early that never escape: inside the
// main cardioid almost every pass is spared; near its edge, where orbits
// reach a repeating state only after about 1600 passes, the trap still
// spares most; and none is spared wholly outside the set (no orbit there
// repeats or settles before it escapes).
void tst_fastpath::repeatTestSavesPasses_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("saving");  // the least factor, 0 for none at all
    for (PlotPath path : BandPaths()) {
        for (const auto& [name, saving] :
             {std::pair{"inside the main cardioid", 10},
              std::pair{"near the cardioid's edge, inside", 3}, std::pair{"wholly outside", 0}}) {
            QTest::addRow("%s | %s", name, PlotPathName(path))
                << QString(name) << static_cast<int>(path) << saving;
        }
    }
}

void tst_fastpath::repeatTestSavesPasses() {
    QFETCH(QString, region);
    QFETCH(int, path);
    QFETCH(int, saving);
    const Case* found = nullptr;
    for (const Case& r : kRegions) {
        if (region == r.name) {
            found = &r;
        }
    }
    QVERIFY(found);
    PlotOptions with;
    with.path = static_cast<PlotPath>(path);
    PlotOptions without = with;
    without.repeatTest = false;
    const Plot on = Run(*found, with);
    const Plot off = Run(*found, without);
    QVERIFY(on.calls == off.calls);
    const auto count = [&](auto which) {
        return static_cast<std::size_t>(std::count_if(off.calls.begin(), off.calls.end(), which));
    };
    const std::size_t foreColor = count(
        [](const SurfaceCall& call) { return call.kind == SurfaceCall::Kind::PSetForeColor; });
    const std::size_t paints = count([](const SurfaceCall& call) {
        return call.kind == SurfaceCall::Kind::PSetColour ||
               call.kind == SurfaceCall::Kind::PSetForeColor;
    });
    if (saving == 0) {
        QCOMPARE(foreColor, std::size_t{0});  // every point escapes
        QCOMPARE(on.stats.passes, off.stats.passes);
    } else {
        // No point escapes (and none lies in the disc): each is painted
        // twice.
        QCOMPARE(foreColor * 2, paints);
        QVERIFY2(on.stats.passes * static_cast<unsigned long long>(saving) < off.stats.passes,
                 qPrintable(QString("%1 passes with the tests, %2 without")
                                .arg(on.stats.passes)
                                .arg(off.stats.passes)));
    }
}

QTEST_APPLESS_MAIN(tst_fastpath)
#include "tst_fastpath.moc"
