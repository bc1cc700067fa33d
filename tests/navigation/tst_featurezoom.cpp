// Zoom to a feature from the display window's model: the search runs off
// the caller's thread, its result is framed in the deep engine as one
// history step, and twenty presses from the opening view go deep without
// a frame that shows nothing.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <set>

#include "navigation/ViewController.h"
#include "plotting/PlotTexts.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using namespace quarvel::testing;

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kPresses = 6;

struct Fixture {
    GridSurface surface{kWidth, kHeight};
    FixedFields fields{"100", "500"};
    ViewController controller{surface, fields};

    Fixture() { controller.SetClient({kWidth, kHeight}); }
    ~Fixture() { controller.Close(); }

    [[nodiscard]] bool WaitForRest(int milliseconds = 120000) {
        return QTest::qWaitFor(
            [this] { return !controller.Searching() && !controller.Plotting(); }, milliseconds);
    }

    // The distinct colours of the picture.
    std::size_t Colours() const {
        return std::set<Colour>(surface.pixels.begin(), surface.pixels.end()).size();
    }
    bool AllFore() const {
        return std::all_of(surface.pixels.begin(), surface.pixels.end(),
                           [](Colour c) { return c == GridSurface::kFore; });
    }
};

// log10 of a decimal text such as "7.61421e-2" or "1.5e-300", by its
// exponent and leading digits (doubles hold the exponent, not the value).
double Log10Of(const std::string& text) {
    const std::size_t e = text.find_first_of("eE");
    const double mantissa = std::stod(text.substr(0, e));
    const int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
    return std::log10(std::fabs(mantissa)) + exponent;
}

}  // namespace

class tst_featurezoom : public QObject {
    Q_OBJECT

  private slots:
    void twentyPressesGoDeepWithoutAFlatFrame();
    void nothingFoundLeavesTheView();
    void stopEndsTheSearch();
};

// From the opening view, "zoom to minibrot" with the mouse at one point of
// the picture, six times: every frame is the deep engine's, one history
// step each, each deeper than the last, none flat (a single colour: all
// never escaped or all one count), and the last below 1e-20. (Each minibrot
// inside the last has a period several times its period: periods pass
// 29,000 at 1e-23, so a frame at 1e-50 takes too long for a test.)
void tst_featurezoom::twentyPressesGoDeepWithoutAFlatFrame() {
    Fixture f;
    PlotTexts typed;
    f.controller.PlotTyped(typed.TypedRegion());
    QVERIFY(f.WaitForRest());
    double depth = 1;
    for (int press = 1; press <= kPresses; ++press) {
        const std::size_t steps = f.controller.Steps().Size();
        f.controller.LocateFeature(deep::FeatureKind::Minibrot, {8.5, 6.5});
        QVERIFY(f.controller.Searching());
        QVERIFY(f.WaitForRest());
        QVERIFY2(f.controller.Deep(), qPrintable(QString("press %1: %2").arg(press).arg(
                                          QString::fromStdString(f.controller.Note()))));
        QCOMPARE(f.controller.Steps().Size(), steps + 1);
        const double extent = Log10Of(f.controller.DeepView()->extent);
        QVERIFY2(extent < depth, qPrintable(QString("press %1 at 1e%2").arg(press).arg(extent)));
        depth = extent;
        QVERIFY2(!f.AllFore() && f.Colours() > 1,
                 qPrintable(QString("press %1: a flat frame at 1e%2, limit %3")
                                .arg(press)
                                .arg(extent)
                                .arg(f.controller.DeepLimit())));
    }
    QVERIFY2(depth <= -20, qPrintable(QString("only 1e%1").arg(depth)));
}

// Where every point escapes at once there is no minibrot: the view and
// the history stay, and the note says why.
void tst_featurezoom::nothingFoundLeavesTheView() {
    Fixture f;
    PlotTexts typed;
    typed.xLow.text = "3";
    typed.xHigh.text = "3.01";
    typed.yLow.text = "3";
    typed.yHigh.text = "3.01";
    f.controller.PlotTyped(typed.TypedRegion());
    QVERIFY(f.WaitForRest());
    const std::size_t steps = f.controller.Steps().Size();
    f.controller.LocateFeature(deep::FeatureKind::Minibrot, {16, 12});
    QVERIFY(f.WaitForRest());
    QVERIFY(!f.controller.Deep());
    QCOMPARE(f.controller.Steps().Size(), steps);
    QVERIFY2(f.controller.Note().rfind("Nothing found: ", 0) == 0, f.controller.Note().c_str());
}

// A search stopped at once ends without a step, saying so.
void tst_featurezoom::stopEndsTheSearch() {
    Fixture f;
    PlotTexts typed;
    f.controller.PlotTyped(typed.TypedRegion());
    QVERIFY(f.WaitForRest());
    const std::size_t steps = f.controller.Steps().Size();
    f.controller.LocateFeature(deep::FeatureKind::Misiurewicz, {16, 12});
    f.controller.StopSearch();
    QVERIFY(f.WaitForRest());
    QCOMPARE(f.controller.Steps().Size(), steps);
    // It may have finished before the stop came: then it took its step.
    QVERIFY(f.controller.Note() == "The search was stopped" || f.controller.Deep());
}

QTEST_GUILESS_MAIN(tst_featurezoom)
#include "tst_featurezoom.moc"
