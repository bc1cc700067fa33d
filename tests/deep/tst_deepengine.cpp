// The deep engine's edges: the scene's texts and their errors (in any
// locale), counts of hand-worked points, the stop flag in the orbit and in
// the pixels, the reuse of the orbit, the colours of the default engine's
// rule, and the counts file.

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "DeepViews.h"
#include "Oracle.h"
#include "deep/DeepCost.h"
#include "deep/DeepEngine.h"
#include "deep/DeepPaint.h"
#include "deep/MpReal.h"
#include "deep/ReferenceOrbit.h"

using namespace quarvel;
using namespace quarvel::deep;

namespace {

std::vector<std::int32_t> Render(DeepEngine& engine, const DeepScene& scene,
                                 DeepOutcome* outcome = nullptr,
                                 const std::atomic<bool>* stop = nullptr) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(scene.width) * scene.height, -7);
    DeepOptions options;
    options.threads = 3;
    const DeepOutcome o = engine.Render(scene, counts, stop, options);
    if (outcome != nullptr) {
        *outcome = o;
    }
    return counts;
}

// Pixels written by PaintCounts, by column and row.
class RecordingTarget : public PixelTarget {
  public:
    RecordingTarget(int w, int h) : width(w), colours(static_cast<std::size_t>(w) * h, 0xdead) {}
    void WriteColumn(int column, std::span<const int> rows,
                     std::span<const Colour> values) override {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            colours[static_cast<std::size_t>(rows[k]) * width + column] = values[k];
        }
    }
    void Publish(int c1, int c2, int r1, int r2) override {
        published.push_back({c1, c2, r1, r2});
    }
    int width;
    std::vector<Colour> colours;
    std::vector<std::array<int, 4>> published;
};

}  // namespace

class tst_deepengine : public QObject {
    Q_OBJECT

  private slots:
    void badScenesAreRefused_data();
    void badScenesAreRefused();
    void edgeScenesAreAccepted_data();
    void edgeScenesAreAccepted();
    void decimalTextsIgnoreTheLocale();
    void countsOfHandWorkedPoints_data();
    void countsOfHandWorkedPoints();
    void escapesTheDoublesCannotSee_data();
    void escapesTheDoublesCannotSee();
    void lanesMatchTheOnePixelLoop_data();
    void lanesMatchTheOnePixelLoop();
    void stopEndsTheOrbitAndThePixels();
    void orbitLooksAtTheStopFlagEveryStep();
    void costIsKnownBeforeTheRender();
    void durationsInWords_data();
    void durationsInWords();
    void keptOrbitServesLaterViews();
    void zoomsOrbitServesEveryFrame();
    void coloursFollowTheDefaultRule();
};

void tst_deepengine::badScenesAreRefused_data() {
    QTest::addColumn<QString>("re");
    QTest::addColumn<QString>("im");
    QTest::addColumn<QString>("extent");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "-0.5x" << "0" << "1e-10" << 4 << 3 << 10 << "real part";
    QTest::newRow("decimal comma") << "-0,5" << "0" << "1e-10" << 4 << 3 << 10 << "real part";
    QTest::newRow("blank") << " -0.5" << "0" << "1e-10" << 4 << 3 << 10 << "real part";
    QTest::newRow("empty imaginary") << "0" << "" << "1e-10" << 4 << 3 << 10 << "imaginary";
    QTest::newRow("exponent without digits") << "0" << "1e" << "1e-10" << 4 << 3 << 10
                                             << "imaginary";
    QTest::newRow("two points") << "0" << "0" << "1.0.0" << 4 << 3 << 10 << "extent";
    QTest::newRow("zero extent") << "0" << "0" << "0" << 4 << 3 << 10 << "positive";
    QTest::newRow("negative extent") << "0" << "0" << "-1e-5" << 4 << 3 << 10 << "positive";
    QTest::newRow("huge extent") << "0" << "0" << "1e3" << 4 << 3 << 10 << "between";
    QTest::newRow("far centre") << "5" << "0" << "1" << 4 << 3 << 10 << "within 4";
    QTest::newRow("no width") << "0" << "0" << "1" << 0 << 3 << 10 << "size";
    QTest::newRow("negative height") << "0" << "0" << "1" << 4 << -3 << 10 << "size";
    QTest::newRow("too many pixels") << "0" << "0" << "1" << 65536 << 65536 << 10 << "2^31";
    QTest::newRow("zero limit") << "0" << "0" << "1" << 4 << 3 << 0 << "limit";
    // The range is read on the texts: an exponent beyond MPFR's own would
    // round to infinity or zero before a check of the value.
    QTest::newRow("extent past MPFR's exponent") << "0" << "0" << "1e999999999" << 4 << 3 << 10
                                                 << "between";
    QTest::newRow("extent far past it") << "0" << "0" << "1e99999999999" << 4 << 3 << 10
                                        << "between";
    QTest::newRow("extent below MPFR's exponent") << "0" << "0" << "1e-999999999" << 4 << 3
                                                  << 10 << "between";
    QTest::newRow("extent just below the floor") << "0" << "0" << "9e-100003" << 4 << 3 << 10
                                                 << "between";
    QTest::newRow("extent a digit below the floor") << "0" << "0" << "0.99999e-100000" << 4 << 3
                                                    << 10 << "between";
    QTest::newRow("extent just above 100") << "0" << "0" << "100.000000000000000000000001" << 4
                                           << 3 << 10 << "between";
    QTest::newRow("centre just beyond 4")
        << "0" << "-4.00000000000000000000000000000000000000000001" << "1" << 4 << 3 << 10
        << "within 4";
    QTest::newRow("centre beyond 4 by its exponent") << "0.5e1" << "0" << "1" << 4 << 3 << 10
                                                     << "within 4";
}

// The edges themselves are in range, written any way.
void tst_deepengine::edgeScenesAreAccepted_data() {
    QTest::addColumn<QString>("re");
    QTest::addColumn<QString>("extent");
    QTest::newRow("the floor") << "-1.5" << "1e-100000";
    QTest::newRow("the floor written otherwise") << "0" << "000.0010e-99997";
    QTest::newRow("100") << "0" << "100";
    QTest::newRow("100 written otherwise") << "0" << "0.1000e3";
    QTest::newRow("centre at 4") << "4.000" << "1";
    QTest::newRow("centre at -4 by its exponent") << "-40e-1" << "1";
}

void tst_deepengine::edgeScenesAreAccepted() {
    QFETCH(QString, re);
    QFETCH(QString, extent);
    const DeepView view = ParseDeepScene({re.toStdString(), "0", extent.toStdString(), 4, 3, 10});
    QVERIFY(mpfr_number_p(view.re.get()));
    QVERIFY(view.extent.m > 0);
}

void tst_deepengine::badScenesAreRefused() {
    QFETCH(QString, re);
    QFETCH(QString, im);
    QFETCH(QString, extent);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, limit);
    QFETCH(QString, message);
    const DeepScene scene{re.toStdString(), im.toStdString(), extent.toStdString(), width, height,
                          limit};
    try {
        (void)ParseDeepScene(scene);
        QFAIL("accepted");
    } catch (const DeepSceneError& error) {
        QVERIFY2(QString(error.what()).contains(message), error.what());
    }
}

// Under a decimal-comma locale the texts keep the point, and numbers come
// back with it.
void tst_deepengine::decimalTextsIgnoreTheLocale() {
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const MpReal x = DecimalToMp("-1.25e-1", 128);
    const std::string text = MpToDecimal(x, 10);
    const bool decimal = IsDecimalText("0,5");
    std::setlocale(LC_ALL, saved.c_str());
    QCOMPARE(mpfr_get_d(x.get(), MPFR_RNDN), -0.125);
    QCOMPARE(QString::fromStdString(text), QStringLiteral("-1.25e-1"));
    QVERIFY(!decimal);
    if (!comma) {
        QWARN("de_DE.UTF-8 is not installed (scripts/setup.sh installs it): the "
              "conversions ran in the C locale only");
    }
    // Long texts keep every digit they need.
    std::string threes = "0.";
    threes.append(400, '3');
    const MpReal third = DecimalToMp(threes, 1400);
    MpReal three(1400);
    mpfr_mul_ui(three.get(), third.get(), 3, MPFR_RNDN);
    mpfr_ui_sub(three.get(), 1, three.get(), MPFR_RNDN);
    // 1 - 3 x 0.33...3 (400 threes) is 10^-400, about 2^-1328.8.
    QVERIFY(mpfr_sgn(three.get()) > 0);
    QCOMPARE(static_cast<long>(mpfr_get_exp(three.get())), -1328L);
}

void tst_deepengine::countsOfHandWorkedPoints_data() {
    // A 1 x 1 scene samples its centre exactly.
    QTest::addColumn<QString>("re");
    QTest::addColumn<QString>("im");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("count");
    QTest::newRow("-2 stays at |z|^2 = 4") << "-2" << "0" << 1000 << -1;
    QTest::newRow("2 escapes at z_2") << "2" << "0" << 100 << 2;
    QTest::newRow("-1.5-1.5i escapes at z_1") << "-1.5" << "-1.5" << 100 << 1;
    QTest::newRow("0.25 never") << "0.25" << "0" << 100 << -1;
    QTest::newRow("limit 1 tests z_0 only") << "3" << "3" << 1 << -1;
    QTest::newRow("limit 2 tests z_1") << "3" << "3" << 2 << 1;
    // z: 0, 1, 2, 5: |z_3|^2 = 25.
    QTest::newRow("1 escapes at z_3") << "1" << "0" << 100 << 3;
    QTest::newRow("1 with limit 3") << "1" << "0" << 3 << -1;
    QTest::newRow("i is preperiodic") << "0" << "1" << 100000 << -1;
}

void tst_deepengine::countsOfHandWorkedPoints() {
    QFETCH(QString, re);
    QFETCH(QString, im);
    QFETCH(int, limit);
    QFETCH(int, count);
    for (const char* extent : {"1e-5", "1e-400"}) {
        DeepEngine engine;
        const auto counts = Render(engine, {re.toStdString(), im.toStdString(), extent, 1, 1, limit});
        QCOMPARE(counts[0], count);
    }
}

// Points that leave the circle |z| = 2 by far less than a double resolves,
// or stay inside it by as little. A 1 x 1 scene samples its centre, which
// the engine holds exactly at an extent below the offset.
//   -2 - 10^-k: |z_1|^2 = 4 + 4 10^-k + 10^-2k > 4, count 1.
//   1.2 + 1.6i lies on the circle (1.44 + 2.56 = 4): times 1 + 10^-k,
//   |z_1|^2 = 4 (1 + 10^-k)^2 > 4, count 1; with the imaginary part
//   1.6 - 10^-k, |z_1|^2 = 4 - 3.2 10^-k + 10^-2k < 4, and z_2 = c^2 + c
//   = (1.44 - 2.56 + 1.2, 3.84 + 1.6) + O(10^-k) has |z_2|^2 > 29: count 2.
//   2i (1 + 10^-k): count 1; 2i (1 - 10^-k): z_2 = -4 + 2i + O(10^-k),
//   count 2.
void tst_deepengine::escapesTheDoublesCannotSee_data() {
    QTest::addColumn<QString>("re");
    QTest::addColumn<QString>("im");
    QTest::addColumn<QString>("extent");
    QTest::addColumn<int>("count");
    for (const int k : {20, 30, 100, 300, 1000, 3000}) {
        const QString zeros = QString(k - 2, '0');
        const QString extent = QStringLiteral("1e-%1").arg(k + 5);
        const QByteArray at = QByteArray::number(k);
        QTest::newRow(("-2 - 10^-" + at).constData()) << "-2.0" + zeros + "1"
                                                      << "0" << extent << 1;
        QTest::newRow(("(1.2 + 1.6i)(1 + 10^-" + at + ")").constData())
            << "1.2" + zeros + "12"
            << "1.6" + zeros + "16" << extent << 1;
        QTest::newRow(("1.2 + (1.6 - 10^-" + at + ")i").constData())
            << "1.2"
            << "1.5" + QString(k - 1, '9') << extent << 2;
        QTest::newRow(("2i (1 + 10^-" + at + ")").constData())
            << "0"
            << "2.0" + zeros + "2" << extent << 1;
        QTest::newRow(("2i (1 - 10^-" + at + ")").constData())
            << "0"
            << "1." + QString(k - 1, '9') + "8" << extent << 2;
    }
}

void tst_deepengine::escapesTheDoublesCannotSee() {
    QFETCH(QString, re);
    QFETCH(QString, im);
    QFETCH(QString, extent);
    QFETCH(int, count);
    DeepEngine engine;
    const auto counts =
        Render(engine, {re.toStdString(), im.toStdString(), extent.toStdString(), 1, 1, 100});
    QCOMPARE(counts[0], count);
}

void tst_deepengine::lanesMatchTheOnePixelLoop_data() {
    QTest::addColumn<int>("index");
    for (int k = 0; k < static_cast<int>(std::size(quarvel::deep::testing::kDeepViews)); ++k) {
        const auto& v = quarvel::deep::testing::kDeepViews[k];
        // The lanes serve the views within the doubles.
        if (!v.slow && ParseDeepScene({v.re, v.im, v.extent, v.width, v.height, v.limit})
                               .spacing.e > -900) {
            QTest::newRow(v.name) << k;
        }
    }
}

// The vector lanes are a faster path to the same counts, pixel for pixel.
void tst_deepengine::lanesMatchTheOnePixelLoop() {
    QFETCH(int, index);
    const auto& v = quarvel::deep::testing::kDeepViews[index];
    const DeepScene scene{v.re, v.im, v.extent, v.width, v.height, v.limit};
    std::vector<std::int32_t> lanes(static_cast<std::size_t>(v.width) * v.height, -7);
    std::vector<std::int32_t> single(lanes.size(), -7);
    DeepOptions options;
    options.threads = 3;
    DeepEngine engine;
    QCOMPARE(engine.Render(scene, lanes, nullptr, options), DeepOutcome::Done);
    options.lanes = false;
    DeepEngine other;
    QCOMPARE(other.Render(scene, single, nullptr, options), DeepOutcome::Done);
    QCOMPARE(lanes, single);
}

void tst_deepengine::stopEndsTheOrbitAndThePixels() {
    // The cusp of the main cardioid with the largest limit: pixels outside
    // escape after some 10^7 passes, those inside settle as slowly; with a
    // short orbit the time goes to the pixels, both in the lanes and in
    // the one-pixel loop (at 1e-300). At 1e-3000 the orbit alone takes long.
    struct Case {
        DeepScene scene;
        std::int64_t longestOrbit;
    };
    const Case cases[] = {{{"0.25", "0", "1e-14", 64, 48, 2147483647}, 4096},
                          {{"0.25", "0", "1e-300", 64, 48, 2147483647}, 4096},
                          {{"-0.1", "0.1", "1e-3000", 8, 6, 2147483647}, 1 << 21}};
    for (const Case& c : cases) {
        DeepOptions options;
        options.threads = 3;
        options.longestOrbit = c.longestOrbit;
        std::vector<std::int32_t> counts(static_cast<std::size_t>(64) * 48);
        const std::span<std::int32_t> span(counts.data(), static_cast<std::size_t>(
                                                              c.scene.width * c.scene.height));
        std::atomic<bool> stop{true};
        DeepEngine engine;
        QCOMPARE(engine.Render(c.scene, span, &stop, options), DeepOutcome::Stopped);
        // Set while it runs.
        stop = false;
        std::thread setter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop = true;
        });
        const DeepOutcome outcome = engine.Render(c.scene, span, &stop, options);
        setter.join();
        QCOMPARE(outcome, DeepOutcome::Stopped);
    }
}

// At the deepest views one MPFR step takes milliseconds: the orbit stops at
// the very step at which it finds the flag set, wherever that is.
void tst_deepengine::orbitLooksAtTheStopFlagEveryStep() {
    const MpReal re = DecimalToMp("-0.1", 256), im = DecimalToMp("0.1", 256);
    ReferenceOrbit orbit(re, im);
    QVERIFY(orbit.ExtendTo(5, ExpReal{}, nullptr));
    QCOMPARE(orbit.Last(), std::int64_t{5});
    const std::atomic<bool> stop{true};
    QVERIFY(!orbit.ExtendTo(1000, ExpReal{}, &stop));
    QCOMPARE(orbit.Last(), std::int64_t{5});
    // Still valid: it goes on from there.
    QVERIFY(orbit.ExtendTo(1000, ExpReal{}, nullptr));
    QCOMPARE(orbit.Last(), std::int64_t{1000});
}

// The reference orbit's cost before a render. Worked by hand from the
// model (OrbitStepSeconds): at extent 1e-100000 and 1024 pixels the
// spacing is about 2^-332203, so at least 332,192 + 64 bits; one step
// 1.7e-7 + 9.3e-6 (332300 / 8192)^1.46 = 9.3e-6 * 222.8 s, about 2.07 ms;
// N = 2^31 - 1 asks for 2^31 - 2 steps when nothing caps the orbit:
// 4.45e6 s, some 51 days. The render's own cap (2^21 values) makes it
// 2^21 steps, about 72 minutes.
void tst_deepengine::costIsKnownBeforeTheRender() {
    const DeepScene deepest{"-0.1", "0.1", "1e-100000", 1024, 768, 2147483647};
    DeepOptions uncapped;
    uncapped.longestOrbit = std::int64_t{1} << 31;
    const DeepCost cost = EstimateDeepCost(deepest, uncapped);
    QCOMPARE(cost.orbitSteps, std::int64_t{2147483646});
    QVERIFY(cost.bits >= 332192 + 64 && cost.bits <= 332192 + 64 + 16);
    QVERIFY2(cost.orbitSeconds > 45 * 86400.0 && cost.orbitSeconds < 60 * 86400.0,
             DurationText(cost.orbitSeconds).c_str());
    const DeepCost capped = EstimateDeepCost(deepest);
    QCOMPARE(capped.orbitSteps, std::int64_t{1} << 21);
    QVERIFY(capped.orbitSeconds > 3600 && capped.orbitSeconds < 2 * 3600);
    // A limit of 1: Z_1 still.
    QCOMPARE(EstimateDeepCost({"0", "0", "1", 4, 3, 1}).orbitSteps, std::int64_t{1});
    bool refused = false;
    try {
        (void)EstimateDeepCost({"0", "0", "0", 4, 3, 10});
    } catch (const DeepSceneError&) {
        refused = true;
    }
    QVERIFY(refused);
}

void tst_deepengine::durationsInWords_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("below a second") << 0.2 << "about 1 second";
    QTest::newRow("seconds") << 40.0 << "about 40 seconds";
    QTest::newRow("a minute and a half") << 90.0 << "about 2 minutes";  // 1.5 rounds up
    QTest::newRow("hours") << 4.0 * 3600 << "about 4 hours";
    QTest::newRow("51.5 days") << 4.45e6 << "about 52 days";
    QTest::newRow("years") << 10 * 365.25 * 86400 << "about 10 years";
}

void tst_deepengine::durationsInWords() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(DurationText(seconds)), text);
}

void tst_deepengine::keptOrbitServesLaterViews() {
    const auto& v = quarvel::deep::testing::kDeepViews[6];  // minibrot 1e-30
    QCOMPARE(QString(v.name), QStringLiteral("minibrot 1e-30"));
    DeepScene scene{v.re, v.im, v.extent, 48, 36, v.limit};
    DeepEngine engine;
    const auto first = Render(engine, scene);
    QVERIFY(!engine.Stats().orbitReused);
    // The same view again, then a longer limit, then a pan by a third of
    // the extent: the orbit serves all three.
    QCOMPARE(Render(engine, scene), first);
    QVERIFY(engine.Stats().orbitReused);
    scene.limit *= 2;
    auto counts = Render(engine, scene);
    QVERIFY(engine.Stats().orbitReused);
    std::vector<std::int32_t> oracle(counts.size());
    quarvel::deep::testing::OracleCounts(scene, oracle, 3);
    QCOMPARE(counts, oracle);
    scene.centreRe = MpToDecimal(
        [&] {
            MpReal re = DecimalToMp(v.re, 300);
            MpReal shift = DecimalToMp("3.3e-31", 300);
            mpfr_add(re.get(), re.get(), shift.get(), MPFR_RNDN);
            return re;
        }(),
        80);
    counts = Render(engine, scene);
    QVERIFY(engine.Stats().orbitReused);
    quarvel::deep::testing::OracleCounts(scene, oracle, 3);
    QCOMPARE(counts, oracle);
    // Far away: a new orbit.
    Render(engine, {"-1.5", "0", scene.extent, scene.width, scene.height, scene.limit});
    QVERIFY(!engine.Stats().orbitReused);
    QVERIFY(engine.Stats().orbitBytes > 0);
    QVERIFY(engine.Stats().tableBytes > 0);
}

void tst_deepengine::zoomsOrbitServesEveryFrame() {
    // A zoom out of the minibrot at 1e-30 to 1e-3: the orbit made once at
    // the deepest frame's precision serves every frame, even one whose own
    // render would take a quarter of those bits, and each frame has the
    // counts of its own render and of the direct computation, in any order.
    const auto& v = quarvel::deep::testing::kDeepViews[6];
    QCOMPARE(QString(v.name), QStringLiteral("minibrot 1e-30"));
    const DeepScene deepest{v.re, v.im, "1e-30", 48, 36, v.limit};
    DeepEngine zoom;
    QVERIFY(zoom.ShareOrbitFor(deepest));
    DeepEngine alone;
    Render(alone, deepest);
    const mpfr_prec_t deepestBits = alone.Stats().bits;
    for (const char* extent : {"1e-3", "1e-30", "3.5e-12", "1e-20"}) {
        const DeepScene frame{v.re, v.im, extent, 48, 36, v.limit};
        const auto counts = Render(zoom, frame);
        QVERIFY2(zoom.Stats().orbitReused, extent);
        QCOMPARE(zoom.Stats().bits, deepestBits);
        DeepEngine own;
        QCOMPARE(counts, Render(own, frame));
        QVERIFY(own.Stats().bits < deepestBits || std::string(extent) == "1e-30");
        std::vector<std::int32_t> oracle(counts.size());
        quarvel::deep::testing::OracleCounts(frame, oracle, 3);
        QCOMPARE(counts, oracle);
    }
    // A centre elsewhere is not the zoom's: an orbit of its own.
    Render(zoom, {"-1.5", "0", "1e-3", 48, 36, v.limit});
    QVERIFY(!zoom.Stats().orbitReused);
    // Stopped before it is made: no orbit kept.
    std::atomic<bool> stop{true};
    QVERIFY(!zoom.ShareOrbitFor(deepest, &stop));
}

void tst_deepengine::coloursFollowTheDefaultRule() {
    // Hand-worked shades: (n / N) * 128 + 127, a half to the even one.
    const Colour fore = RGB(1, 2, 3);
    QCOMPARE(DeepColour(1, 100, fore), RGB(128, 0, 0));
    QCOMPARE(DeepColour(50, 100, fore), RGB(191, 0, 0));
    QCOMPARE(DeepColour(99, 100, fore), RGB(254, 0, 0));
    QCOMPARE(DeepColour(1, 256, fore), RGB(128, 0, 0));
    QCOMPARE(DeepColour(5, 256, fore), RGB(130, 0, 0));
    QCOMPARE(DeepColour(-1, 100, fore), fore);
    // Limits beyond 16 bits.
    QCOMPARE(DeepColour(1000000, 2000000, fore), RGB(191, 0, 0));
    QCOMPARE(DeepColour(2147483646, 2147483647, fore), RGB(255, 0, 0));

    const std::vector<std::int32_t> counts{1, 50, -1, 99, -1, 2};  // 3 x 2
    std::vector<Colour> buffer(6);
    PaintCounts(counts, 100, fore, buffer);
    const std::vector<Colour> want{RGB(128, 0, 0), RGB(191, 0, 0), fore,
                                   RGB(254, 0, 0), fore,           RGB(130, 0, 0)};
    QCOMPARE(buffer, want);
    RecordingTarget target(3, 2);
    PaintCounts(counts, 3, 2, 100, fore, target);
    QCOMPARE(target.colours, want);
    QCOMPARE(target.published.size(), std::size_t{1});
    QCOMPARE(target.published[0], (std::array<int, 4>{0, 2, 0, 1}));
}

QTEST_GUILESS_MAIN(tst_deepengine)
#include "tst_deepengine.moc"
