// The deep engine against the oracle (every pixel iterated directly in MPFR
// at twice the engine's precision) on a table of views: minibrots centred
// and off-centre, Misiurewicz tips, the needle, spirals, depths from 1e-10
// to beyond 1e-1000 and limits up to 10^6. At least 99.9 % of the pixels
// get the oracle's count, and the pixels that differ form no 4-connected
// patch of more than 4 (a glitch shows as a patch; a lone pixel on a
// chaotic boundary is the limit of any finite precision). The same for
// views generated from a seed (ViewGenerator.h): the needle's tip, the
// escape circle, level lines, the set's boundary, parabolic points.

#include <QtTest>

#include <algorithm>
#include <thread>
#include <vector>

#include "Compare.h"
#include "DeepViews.h"
#include "Oracle.h"
#include "ViewGenerator.h"
#include "deep/DeepEngine.h"

using namespace quarvel::deep;
using namespace quarvel::deep::testing;

namespace {

int Threads() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 6);
}

void AddRows(bool slow) {
    QTest::addColumn<int>("index");
    for (int k = 0; k < static_cast<int>(std::size(kDeepViews)); ++k) {
        if (kDeepViews[k].slow == slow) {
            QTest::newRow(kDeepViews[k].name) << k;
        }
    }
}

void CheckScene(const char* name, const DeepScene& scene) {
    std::vector<std::int32_t> engine(static_cast<std::size_t>(scene.width) * scene.height, -7);
    std::vector<std::int32_t> oracle(engine.size(), -7);
    DeepEngine deep;
    DeepOptions options;
    options.threads = Threads();
    QCOMPARE(deep.Render(scene, engine, nullptr, options), DeepOutcome::Done);
    OracleCounts(scene, oracle, Threads());
    const CountDifference d = CompareCounts(engine, oracle, scene.width, scene.height);
    qInfo("%s: %s; %lld pixels recomputed", name, d.Text().c_str(),
          static_cast<long long>(deep.Stats().recomputed));
    QVERIFY2(d.Agreement() >= 0.999, d.Text().c_str());
    QVERIFY2(d.largestPatch <= 4, d.Text().c_str());
    // The view shows structure: not one count everywhere.
    QVERIFY(std::count(oracle.begin(), oracle.end(), oracle.front()) <
            static_cast<std::ptrdiff_t>(oracle.size()));
}

void CheckView(int index) {
    const DeepTestView& v = kDeepViews[index];
    CheckScene(v.name, DeepScene{v.re, v.im, v.extent, v.width, v.height, v.limit});
}

// The generated views of this run's seed (ViewGenerator.h).
const std::vector<GeneratedView>& Generated() {
    static const std::vector<GeneratedView> views = [] {
        const std::uint64_t seed = ViewSeed();
        qInfo("generated views from seed %llu (QUARVEL_DEEP_SEED=fresh for a new one)",
              static_cast<unsigned long long>(seed));
        return GenerateViews(seed);
    }();
    return views;
}

void AddGeneratedRows(bool slow) {
    QTest::addColumn<int>("index");
    const auto& views = Generated();
    for (int k = 0; k < static_cast<int>(views.size()); ++k) {
        if (views[static_cast<std::size_t>(k)].slow == slow) {
            QTest::newRow(views[static_cast<std::size_t>(k)].name.c_str()) << k;
        }
    }
}

void CheckGenerated(int index) {
    const GeneratedView& v = Generated()[static_cast<std::size_t>(index)];
    qInfo("%s: centre %s %s", v.name.c_str(), v.scene.centreRe.substr(0, 60).c_str(),
          v.scene.centreIm.substr(0, 60).c_str());
    CheckScene(v.name.c_str(), v.scene);
}

}  // namespace

class tst_deeporacle : public QObject {
    Q_OBJECT

  private slots:
    void views_data() { AddRows(false); }
    void views() {
        QFETCH(int, index);
        CheckView(index);
    }
    void slowViews_data() { AddRows(true); }
    void slowViews() {
        QFETCH(int, index);
        CheckView(index);
    }
    void generatedViews_data() { AddGeneratedRows(false); }
    void generatedViews() {
        QFETCH(int, index);
        CheckGenerated(index);
    }
    void slowGeneratedViews_data() { AddGeneratedRows(true); }
    void slowGeneratedViews() {
        QFETCH(int, index);
        CheckGenerated(index);
    }
};

QTEST_GUILESS_MAIN(tst_deeporacle)
#include "tst_deeporacle.moc"
