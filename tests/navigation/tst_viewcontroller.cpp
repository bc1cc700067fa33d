// The display window's model without a window: the typed region, the zoom
// corners and their cancel, Back, the newest plot winning, and the names
// in the errors it reports.

#include <QSignalSpy>
#include <QtTest>

#include "navigation/ViewController.h"
#include "plotting/PlotTexts.h"
#include "plotting/bands/modQuarvel.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using namespace quarvel::testing;

Q_DECLARE_METATYPE(quarvel::ViewController::PlotEnd)
Q_DECLARE_METATYPE(quarvel::Region)

namespace {

const Region kDefault{-1.5f, 1.5f, -1.5f, 1.5f};

RegionTexts Typed(const char* xLow, const char* xHigh, const char* yLow, const char* yHigh) {
    PlotTexts texts;
    texts.xLow.text = xLow;
    texts.xHigh.text = xHigh;
    texts.yLow.text = yLow;
    texts.yHigh.text = yHigh;
    return texts.TypedRegion();
}

// A controller on a small picture, with what its signals said.
struct Fixture {
    GridSurface surface{64, 48};
    FixedFields fields{"50", "60"};
    ViewController controller{surface, fields};
    std::vector<ViewController::PlotEnd> ends;
    int starts = 0;

    Fixture() {
        QObject::connect(&controller, &ViewController::plotStarted, [this] { ++starts; });
        QObject::connect(&controller, &ViewController::plotEnded,
                         [this](const ViewController::PlotEnd& end) { ends.push_back(end); });
    }
    // A plot still running ends while what its end is told to still exists.
    ~Fixture() { controller.Close(); }

    [[nodiscard]] bool WaitForPlot() {
        return QTest::qWaitFor([this] { return !controller.Plotting(); }, 20000);
    }

    // A plot that lasts until it is stopped: one thread, no repeat test,
    // a region inside the set at the largest limit.
    void MakePlotsLast() {
        fields.iterations = "32767";
        fields.steps = "400";
        PlotOptions slow;
        slow.threads = 1;
        slow.repeatTest = false;
        controller.SetPlotOptions(slow);
    }

    bool Blank() const {
        return std::all_of(surface.pixels.begin(), surface.pixels.end(),
                           [](Colour c) { return c == GridSurface::kBlank; });
    }
};

// The screen the navigation steps' expected values were worked out for
// (tests/navigation/viewsteps_expected.py), with the default region, whose
// view is (-2, 1.5)-(2, -1.5).
constexpr ClientSize kScreen{1280, 1005};

// A controller over the default region on that screen, with a clock that
// the test moves.
struct Navigating : Fixture {
    History::Clock::time_point now{};

    Navigating() {
        controller.SetClient(kScreen);
        controller.SetClock([this] { return now; });
        controller.PlotTyped(Typed("-1.5", "1.5", "-1.5", "1.5"));
    }
    void Later(int milliseconds) { now += std::chrono::milliseconds(milliseconds); }
};

QString Text(const Region& r) {
    return QString::asprintf("%.9g %.9g %.9g %.9g", r.XLow, r.XHigh, r.YLow, r.YHigh);
}

std::string Named(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeError& raised) {
        std::string named;
        for (const FieldText& field : raised.fields()) {
            named += (named.empty() ? "" : "; ") + field.label + "=" + field.text;
        }
        return named;
    }
}

}  // namespace

class tst_viewcontroller : public QObject {
    Q_OBJECT

  private slots:
    void typedRegionPlotsOverThePicture();
    void badTextLeavesTheValuesBeforeItStored();
    void pressAndReleaseZoomClearingFirst();
    void cancelledZoomDrawsNothing();
    void clickWithoutAViewLeavesThePicture();
    void backReturnsThroughTheRegionsDrawn();
    void newerPlotWins();
    void plotErrorsNameTheFieldsAsTyped();
    void zoomErrorsNameTheValues();
    void closedControllerPlotsNothing();
    void navigationSteps_data();
    void navigationSteps();
    void wheelTurnsAddUp();
    void stepSmallerThanTheRoundingKeepsItsAim();
    void historyMergesRunsBackAndForward();
    void stepDuringAPlotEndsItForACleanPicture();
    void previewViewsAcrossEngines();
    void longDeepFrameSaysSoAndStops();
};

void tst_viewcontroller::typedRegionPlotsOverThePicture() {
    Fixture f;
    f.surface.pixels[0] = RGB(1, 2, 3);  // left by an earlier picture, outside the walk
    f.controller.PlotTyped(Typed("-1.5", "1.5", "-1.5", "1.5"));
    QVERIFY(f.controller.Plotting());
    QCOMPARE(f.starts, 1);
    QVERIFY(f.WaitForPlot());
    QCOMPARE(f.controller.CurrentRegion(), kDefault);
    QCOMPARE(f.ends.size(), std::size_t{1});
    QVERIFY(f.ends[0].reported && !f.ends[0].stopped && !f.ends[0].error);
    QCOMPARE(f.surface.pixels[0], RGB(1, 2, 3));  // not cleared
    QVERIFY(!f.Blank());
    QCOMPARE(f.controller.Source().steps, std::string("60"));
    QCOMPARE(f.controller.Source().iterations, std::string("50"));
}

void tst_viewcontroller::badTextLeavesTheValuesBeforeItStored() {
    Fixture f;
    try {
        f.controller.PlotTyped(Typed("-1", "2", "x", "4"));
        QFAIL("no error");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int{RuntimeError::TypeMismatch});
        QCOMPARE(error.fields().front().label, std::string("Y Low"));
        QCOMPARE(error.fields().front().text, std::string("x"));
    }
    QCOMPARE(f.controller.CurrentRegion(), (Region{-1.0f, 2.0f, 0.0f, 0.0f}));
    QVERIFY(!f.controller.Plotting());
    QCOMPARE(f.starts, 0);
}

void tst_viewcontroller::pressAndReleaseZoomClearingFirst() {
    Fixture f;
    f.controller.PlotTyped(Typed("-1.5", "1.5", "-1.5", "1.5"));
    QVERIFY(f.WaitForPlot());
    const Colour marker = RGB(1, 2, 3);
    f.surface.pixels.back() = marker;  // outside the default walk
    f.controller.PressCorner(-1.0f, 1.0f);
    QCOMPARE(f.controller.CurrentRegion(), (Region{-1.0f, 1.5f, 1.0f, 1.5f}));
    f.controller.ReleaseCorner(1.0f, -0.5f);
    QCOMPARE(f.controller.CurrentRegion(), (Region{-1.0f, 1.0f, 1.0f, -0.5f}));
    QCOMPARE(f.starts, 2);
    QVERIFY(f.WaitForPlot());
    // Cleared before the plot, which then painted the zoomed region.
    QVERIFY(f.surface.pixels.back() != marker);
    QVERIFY(!f.Blank());
    QCOMPARE(f.ends.size(), std::size_t{2});
}

void tst_viewcontroller::cancelledZoomDrawsNothing() {
    Fixture f;
    f.controller.PlotTyped(Typed("-1.5", "1.5", "-1.5", "1.5"));
    QVERIFY(f.WaitForPlot());
    const std::vector<Colour> before = f.surface.pixels;
    f.controller.PressCorner(-1.0f, 1.0f);
    f.controller.CancelZoom();
    f.controller.ReleaseCorner(1.0f, -0.5f);
    QCOMPARE(f.starts, 1);
    QVERIFY(f.surface.pixels == before);
    // The press stored its corner as a press does; the release stored none.
    QCOMPARE(f.controller.CurrentRegion(), (Region{-1.0f, 1.5f, 1.0f, 1.5f}));
    // The next drag zooms again.
    f.controller.PressCorner(-1.0f, 1.0f);
    f.controller.ReleaseCorner(0.0f, 0.0f);
    QCOMPARE(f.starts, 2);
    QVERIFY(f.WaitForPlot());
}

void tst_viewcontroller::clickWithoutAViewLeavesThePicture() {
    Fixture f;
    f.controller.PlotTyped(Typed("-1.5", "1.5", "-1.5", "1.5"));
    QVERIFY(f.WaitForPlot());
    const std::vector<Colour> before = f.surface.pixels;
    f.controller.PressCorner(0.5f, 0.5f);
    f.controller.ReleaseCorner(0.5f, 0.5f);
    QCOMPARE(f.starts, 1);
    QVERIFY(f.surface.pixels == before);
    // Nothing was drawn, so Back has nowhere to go.
    f.controller.Back();
    QCOMPARE(f.starts, 1);
}

void tst_viewcontroller::backReturnsThroughTheRegionsDrawn() {
    Fixture f;
    f.controller.PlotTyped(Typed("-1.5", "1.5", "-1.5", "1.5"));
    QVERIFY(f.WaitForPlot());
    const Region first{-1.0f, 1.0f, 1.0f, -0.5f};
    const Region second{-0.5f, 0.0f, 0.5f, 0.0f};
    for (const Region& zoom : {first, second}) {
        f.controller.PressCorner(zoom.XLow, zoom.YLow);
        f.controller.ReleaseCorner(zoom.XHigh, zoom.YHigh);
        QVERIFY(f.WaitForPlot());
    }
    f.controller.Back();
    QCOMPARE(f.controller.CurrentRegion(), first);
    QVERIFY(f.WaitForPlot());
    f.controller.Back();
    QCOMPARE(f.controller.CurrentRegion(), kDefault);
    QVERIFY(f.WaitForPlot());
    f.controller.Back();  // nothing before the typed region
    QCOMPARE(f.controller.CurrentRegion(), kDefault);
    QCOMPARE(f.starts, 5);
}

// A zoom started from code during a plot ends that plot unreported and
// plots the new region; Back waits for no plot and does nothing meanwhile.
void tst_viewcontroller::newerPlotWins() {
    Fixture f;
    f.MakePlotsLast();
    f.controller.PlotTyped(Typed("-0.2", "0.2", "-0.2", "0.2"));
    QVERIFY(f.controller.Plotting());
    f.controller.PressCorner(-0.1f, 0.1f);
    f.controller.ReleaseCorner(0.1f, -0.1f);
    QCOMPARE(f.ends.size(), std::size_t{1});
    QVERIFY(!f.ends[0].reported);
    QVERIFY(f.controller.Plotting());
    QCOMPARE(f.controller.CurrentRegion(), (Region{-0.1f, 0.1f, 0.1f, -0.1f}));
    f.controller.Back();
    QCOMPARE(f.controller.CurrentRegion(), (Region{-0.1f, 0.1f, 0.1f, -0.1f}));
    f.controller.Stop();
    QVERIFY(f.WaitForPlot());
    QCOMPARE(f.ends.size(), std::size_t{2});
    QVERIFY(f.ends[1].reported && f.ends[1].stopped);
    QVERIFY(f.controller.LastPlotStopped());
}

void tst_viewcontroller::plotErrorsNameTheFieldsAsTyped() {
    Fixture f;
    f.controller.PlotTyped(Typed("-3e38", "3e38", "-1", "1"));
    QVERIFY(f.WaitForPlot());
    QCOMPARE(f.ends.size(), std::size_t{1});
    QVERIFY(f.ends[0].error);
    QCOMPARE(Named(f.ends[0].error), std::string("X Low=-3e38; X High=3e38"));
}

void tst_viewcontroller::zoomErrorsNameTheValues() {
    Fixture f;
    f.controller.PlotTyped(Typed("-1", "1", "-1", "1"));
    QVERIFY(f.WaitForPlot());
    f.controller.PressCorner(-3e38f, 0.0f);
    try {
        f.controller.ReleaseCorner(3e38f, 1.0f);
        QFAIL("no error");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int{RuntimeError::Overflow});
        QCOMPARE(Named(std::make_exception_ptr(error)), std::string("X Low=-3E+38; X High=3E+38"));
    }
    QCOMPARE(f.starts, 1);
}

void tst_viewcontroller::closedControllerPlotsNothing() {
    Fixture f;
    f.MakePlotsLast();
    f.controller.PlotTyped(Typed("-0.2", "0.2", "-0.2", "0.2"));
    QVERIFY(f.controller.Plotting());
    f.controller.Close();
    QVERIFY(!f.controller.Plotting());
    QCOMPARE(f.ends.size(), std::size_t{1});
    QVERIFY(!f.ends[0].reported);
    f.controller.PlotTyped(Typed("-1", "1", "-1", "1"));
    f.controller.PressCorner(0.0f, 0.0f);
    f.controller.ReleaseCorner(1.0f, 1.0f);
    QVERIFY(!f.controller.Plotting());
    QCOMPARE(f.starts, 1);
}

enum class Gesture { Wheel, ZoomKey, Arrow, Drag };

void tst_viewcontroller::navigationSteps_data() {
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<Region>("expected");
    // Worked out by tests/navigation/viewsteps_expected.py (the step in
    // double, each corner rounded to Single, the fit written out).
    QTest::newRow("wheel notch in at pixel (1000, 200)")
        << Gesture::Wheel << 1000.5 << 200.5 << 120.0
        << Region{-1.37468755f, 1.8253125f, -1.01970148f, 1.3802985f};
    QTest::newRow("wheel notch out at the centre")
        << Gesture::Wheel << 640.0 << 502.5 << -120.0 << Region{-2.5f, 2.5f, -1.875f, 1.875f};
    QTest::newRow("minus key") << Gesture::ZoomKey << 1.25 << 0.0 << 0.0
                               << Region{-2.5f, 2.5f, -1.875f, 1.875f};
    // By hand: 0.8 of the view 4 x 3 about its centre (0, 0) is 3.2 x 2.4,
    // corners rounded to Single.
    QTest::newRow("plus key") << Gesture::ZoomKey << 0.8 << 0.0 << 0.0
                              << Region{-1.6f, 1.6f, -1.2f, 1.2f};
    QTest::newRow("arrow right") << Gesture::Arrow << 0.125 << 0.0 << 0.0
                                 << Region{-1.5f, 2.5f, -1.5f, 1.5f};
    QTest::newRow("shift+up") << Gesture::Arrow << 0.0 << 0.5 << 0.0
                              << Region{-2.0f, 2.0f, 0.0f, 3.0f};
    QTest::newRow("drag by (128, -100.5)")
        << Gesture::Drag << 128.0 << -100.5 << 0.0
        << Region{-2.4000001f, 1.60000002f, -1.79999995f, 1.20000005f};
}

void tst_viewcontroller::navigationSteps() {
    QFETCH(Gesture, gesture);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(Region, expected);
    Navigating f;
    QVERIFY(f.WaitForPlot());
    switch (gesture) {
        case Gesture::Wheel:
            f.controller.Wheel({a, b}, static_cast<int>(c));
            QCOMPARE(f.starts, 1);  // taken by a queued call
            QTRY_COMPARE(f.starts, 2);
            break;
        case Gesture::ZoomKey:
            f.controller.ZoomCentre(a);
            break;
        case Gesture::Arrow:
            f.controller.PanByFraction(a, b);
            break;
        case Gesture::Drag:
            f.controller.PanPixels(a, b);
            break;
    }
    QCOMPARE(f.starts, 2);
    QVERIFY2(f.controller.CurrentRegion() == expected,
             qPrintable(Text(f.controller.CurrentRegion()) + " != " + Text(expected)));
    QVERIFY(f.WaitForPlot());
    QCOMPARE(f.controller.Steps().Size(), std::size_t{2});
}

void tst_viewcontroller::wheelTurnsAddUp() {
    // Half notches made before the step is taken are one notch.
    Navigating f;
    QVERIFY(f.WaitForPlot());
    f.controller.Wheel({1000.5, 200.5}, 60);
    f.controller.Wheel({1000.5, 200.5}, 60);
    QTRY_COMPARE(f.starts, 2);
    QCoreApplication::processEvents();
    QCOMPARE(f.starts, 2);
    QCOMPARE(f.controller.CurrentRegion(),
             (Region{-1.37468755f, 1.8253125f, -1.01970148f, 1.3802985f}));
    QVERIFY(f.WaitForPlot());
}

void tst_viewcontroller::stepSmallerThanTheRoundingKeepsItsAim() {
    // A pan by 5e-6 of a pixel moves x by 1.5625e-8, less than a quarter of
    // a Single's spacing below 2 (2^-23). The first step gives the view's
    // own corners as the region; the next one plots nothing, and a thousand
    // add up to 0.005 pixel, 1.5625e-5: x has moved by that (within the
    // rounding).
    Navigating f;
    QVERIFY(f.WaitForPlot());
    f.controller.PanPixels(-5e-6, 0);
    QCOMPARE(f.controller.CurrentRegion(), (Region{-2.0f, 2.0f, -1.5f, 1.5f}));
    QCOMPARE(f.starts, 2);
    QVERIFY(f.WaitForPlot());
    f.controller.PanPixels(-5e-6, 0);
    QCOMPARE(f.starts, 2);
    for (int i = 2; i < 1000; ++i) {
        f.controller.PanPixels(-5e-6, 0);
        QVERIFY(f.WaitForPlot());
    }
    QVERIFY(f.WaitForPlot());
    const Region moved = f.controller.CurrentRegion();
    QVERIFY2(std::fabs(moved.XLow - (-2.0 + 1.5625e-5)) < 1e-6, qPrintable(Text(moved)));
    QVERIFY2(std::fabs(moved.XHigh - (2.0 + 1.5625e-5)) < 1e-6, qPrintable(Text(moved)));
}

void tst_viewcontroller::historyMergesRunsBackAndForward() {
    // Arrow right moves the view by 4/8 = 0.5, exactly.
    Navigating f;
    const Region typed = kDefault;
    const Region once{-1.5f, 2.5f, -1.5f, 1.5f};
    const Region twice{-1.0f, 3.0f, -1.5f, 1.5f};
    const Region thrice{-0.5f, 3.5f, -1.5f, 1.5f};
    QVERIFY(f.WaitForPlot());
    f.controller.PanByFraction(0.125, 0);
    QCOMPARE(f.controller.CurrentRegion(), once);
    f.Later(499);  // one run with the press before
    f.controller.PanByFraction(0.125, 0);
    QCOMPARE(f.controller.CurrentRegion(), twice);
    f.Later(500);  // a new entry
    f.controller.PanByFraction(0.125, 0);
    QCOMPARE(f.controller.CurrentRegion(), thrice);
    QCOMPARE(f.controller.Steps().Size(), std::size_t{3});
    QVERIFY(f.WaitForPlot());
    f.controller.Back();
    QCOMPARE(f.controller.CurrentRegion(), twice);
    QVERIFY(f.WaitForPlot());
    f.controller.Back();
    QCOMPARE(f.controller.CurrentRegion(), typed);
    QVERIFY(f.WaitForPlot());
    f.controller.Forward();
    QCOMPARE(f.controller.CurrentRegion(), twice);
    QVERIFY(f.WaitForPlot());
    f.controller.Forward();
    QCOMPARE(f.controller.CurrentRegion(), thrice);
    QVERIFY(f.WaitForPlot());
    f.controller.Forward();  // none after the last
    QCOMPARE(f.controller.CurrentRegion(), thrice);
    // A step after Back drops the entries ahead.
    f.controller.Back();
    QVERIFY(f.WaitForPlot());
    f.Later(1000);
    f.controller.ZoomCentre(1.25);  // about (1, 0): 5 x 3.75
    QCOMPARE(f.controller.CurrentRegion(), (Region{-1.5f, 3.5f, -1.875f, 1.875f}));
    QVERIFY(f.WaitForPlot());
    f.controller.Forward();
    QCOMPARE(f.controller.CurrentRegion(), (Region{-1.5f, 3.5f, -1.875f, 1.875f}));
    QCOMPARE(f.controller.Steps().Size(), std::size_t{3});
    // Wheel notches less than 0.5 s apart are one entry too.
    for (int i = 0; i < 5; ++i) {
        f.Later(400);
        const int starts = f.starts;
        f.controller.Wheel({640.0, 502.5}, 120);
        QTRY_COMPARE(f.starts, starts + 1);
        QCOMPARE(f.controller.Steps().Size(), std::size_t{4});
    }
    QTRY_VERIFY(!f.controller.Plotting());
    f.controller.Back();
    QCOMPARE(f.controller.CurrentRegion(), (Region{-1.5f, 3.5f, -1.875f, 1.875f}));
}

void tst_viewcontroller::stepDuringAPlotEndsItForACleanPicture() {
    // A step made while a long plot runs ends it at once, unreported, and
    // plots the new region; the picture then is that region's alone, as a
    // plot on a cleared picture gives it.
    Navigating f;
    f.MakePlotsLast();
    QVERIFY(f.WaitForPlot());
    f.controller.PlotTyped(Typed("-0.2", "0.2", "-0.2", "0.2"));
    QVERIFY(f.controller.Plotting());
    f.fields.iterations = "50";
    f.fields.steps = "60";
    f.controller.ZoomCentre(1.25);
    QCOMPARE(f.ends.size(), std::size_t{2});
    QVERIFY(!f.ends[1].reported && f.ends[1].replaced);
    QVERIFY(f.controller.Plotting());
    QVERIFY(f.WaitForPlot());
    QCOMPARE(f.ends.size(), std::size_t{3});
    QVERIFY(f.ends[2].reported && !f.ends[2].stopped);

    GridSurface clean{64, 48};
    PlotRegion(clean, f.fields, f.controller.CurrentRegion(), PlotOptions{});
    QVERIFY(!f.Blank());
    QVERIFY(f.surface.pixels == clean.pixels);
}

// The views each step's preview maps between, worked by hand on a client
// of 1280 x 1024: into deep, the default view (-2, 1.5)-(2, -1.5) onto the
// deep place's corners (its pixels square: 3.2 high); in deep, the pixels
// (0, 0)-(1280, 1024) onto where the zoom by 0.8 about the centre puts the
// new view in them; out of deep by Home, the deep corners onto the typed
// region's view. Into a place too deep for Singles and out of it, none.
void tst_viewcontroller::previewViewsAcrossEngines() {
    Fixture f;
    f.controller.SetClient({1280, 1024});
    std::vector<std::pair<ViewCorners, ViewCorners>> steps;
    QObject::connect(
        &f.controller, &ViewController::stepping,
        [&](const ViewCorners& from, const ViewCorners& to) { steps.emplace_back(from, to); });
    const RegionTexts typed = Typed("-1.5", "1.5", "-1.5", "1.5");
    f.controller.PlotTyped(typed);
    QVERIFY(f.WaitForPlot());
    QVERIFY(f.controller.ToggleDeep());
    QVERIFY(f.WaitForPlot());
    f.controller.ZoomCentre(0.8);
    QVERIFY(f.WaitForPlot());
    f.controller.Home(typed);
    QVERIFY(f.WaitForPlot());
    const std::vector<std::pair<ViewCorners, ViewCorners>> expected{
        {{-2.0f, 1.5f, 2.0f, -1.5f}, {-2.0f, 1.6f, 2.0f, -1.6f}},
        {{0.0f, 0.0f, 1280.0f, 1024.0f}, {128.0f, 102.4f, 1152.0f, 921.6f}},
        {{-1.6f, 1.28f, 1.6f, -1.28f}, {-2.0f, 1.5f, 2.0f, -1.5f}}};
    QVERIFY(steps == expected);

    steps.clear();
    f.controller.GoToDeep(DeepPlace{"-1", "0", "1e-10"}, 60);
    QVERIFY(f.WaitForPlot());
    f.controller.Home(typed);
    QVERIFY(f.WaitForPlot());
    QVERIFY(steps.empty());  // neither into the place nor out of it
}

// A deep frame at 1e-99999 with the largest limit: its reference orbit
// runs at some 332,000 bits, a millisecond or more a step, for up to 2^21
// kept steps, over half an hour before any pixel: the note says so as it
// starts, and Stop ends it with the orbit unfinished. A frame of 60 steps
// at 1e-10 says nothing.
void tst_viewcontroller::longDeepFrameSaysSoAndStops() {
    Fixture f;
    f.controller.SetClient({8, 6});
    f.controller.GoToDeep(DeepPlace{"-1", "0", "1e-10"}, 60);
    QVERIFY(f.WaitForPlot());
    QVERIFY2(f.controller.Note().find("may take") == std::string::npos,
             f.controller.Note().c_str());
    f.controller.GoToDeep(DeepPlace{"-1.5", "0.001", "1e-99999"}, 2147483647);
    QVERIFY(f.controller.Plotting());
    QVERIFY2(f.controller.Note().find("may take") != std::string::npos,
             f.controller.Note().c_str());
    f.controller.Stop();
    QVERIFY(f.WaitForPlot());
    QVERIFY(f.controller.LastPlotStopped());
}

QTEST_GUILESS_MAIN(tst_viewcontroller)
#include "tst_viewcontroller.moc"
