// Ctrl+D in the display window: the default engine or deep, the view kept;
// the deep steps of the wheel, the keys, Back and Home; the status line.
//
// The typed region -1.5 1.5 -1.5 1.5 on the 1280 x 1024 client gives the
// view (-2, 1.5)-(2, -1.5): its centre is (0, 0) and its width 4, so deep
// mode starts at centre "0 0", extent "4". Deep pixels are square, the view
// 4 * 1024 / 1280 = 3.2 high; back in the default engine the view is
// 4 * 0.75 = 3 high again with the same width: the region -2 2 -1.5 1.5,
// where it started (the mouse off the window: the centre is kept). A wheel notch in (scale 0.8) over pixel
// (1000, 200) keeps the point at its centre (1000.5, 200.5): with spacing
// 4 / 1280 = 1/320, the centre moves by (1000.5 - 640) * 0.2 / 320 =
// 0.2253125 right and (512 - 200.5) * 0.2 / 320 = 0.1946875 up, the extent
// becomes 3.2.

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>

#include <vector>

#include "deep/DeepEngine.h"
#include "deep/DeepViews.h"
#include "deep/MpReal.h"
#include "render/Render.h"
#include "scene/Scene.h"
#include "support/DeepBookmark.h"
#include "support/GuiSupport.h"
#include "support/PictureDifference.h"

using namespace quarvel;
using namespace quarvel::testing;

namespace {

// The deep place against worked values, to well within a double's rounding.
bool IsNear(const DeepPlace& place, double re, double im, double extent) {
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-15; };
    return near(ValueOf(place.centreRe), re) && near(ValueOf(place.centreIm), im) &&
           near(ValueOf(place.extent), extent);
}

QByteArray Describe(const std::optional<DeepPlace>& place) {
    return QByteArray::fromStdString(place ? place->centreRe + " " + place->centreIm + " " +
                                                 place->extent
                                           : std::string("(not deep)"));
}

}  // namespace

class DeepZoomTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }
    void init() {
        // Ctrl+D keeps the point under the mouse: off the window, the centre.
        QCursor::setPos(-100, -100);
        StartWithTexts(Texts{"-1.5", "1.5", "-1.5", "1.5", "120", "50"});
    }
    void cleanup() { QVERIFY(EndWithPlotStopped()); }

    void ctrlDKeepsTheViewBothWays();
    void wheelInDeepKeepsThePointAndDrawsTheDeepRender();
    void resolutionOffersDeepAndDeepStaysBeyondSingles();
    void deepBookmarkRoundTrip();
    void panDragInDeep();
    void longCentreFitsTheStatusLine();
};

void DeepZoomTest::ctrlDKeepsTheViewBothWays() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QCOMPARE(d->size(), QSize(1280, 1024));
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    const std::optional<DeepPlace> place = d->Controller().CurrentScene().deep;
    QVERIFY(place);
    QCOMPARE(*place, (DeepPlace{"0", "0", "4"}));
    QCOMPARE(d->lblStatus->text(), QString("deep   Centre 0 0   Extent 4   Iterations 50"));
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QVERIFY(!d->Controller().Deep());
    QCOMPARE(RegionOf(*d), (Region{-2.0f, 2.0f, -1.5f, 1.5f}));
    QCOMPARE(d->lblStatus->text(), QString("Region -2 2 -1.5 1.5   Steps 120   Iterations 50"));
    // Back: the deep scene again, from the history.
    PressKey(*d, Qt::Key_Backspace);
    QVERIFY(WaitForPlot());
    QCOMPARE(d->Controller().CurrentScene().deep, (std::optional<DeepPlace>{{"0", "0", "4"}}));
}

void DeepZoomTest::wheelInDeepKeepsThePointAndDrawsTheDeepRender() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QCOMPARE(d->size(), QSize(1280, 1024));
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    Wheel(*d, QPoint(1000, 200), 120);
    QTRY_VERIFY(d->Controller().CurrentScene().deep != (std::optional<DeepPlace>{{"0", "0", "4"}}));
    QVERIFY(WaitForPlot());
    const std::optional<DeepPlace> place = d->Controller().CurrentScene().deep;
    QVERIFY2(place && IsNear(*place, 0.2253125, 0.1946875, 3.2), Describe(place).constData());
    QVERIFY(d->lblStatus->text().startsWith("deep   Centre "));

    // The window's pixels are the command line's deep render of that scene.
    const deep::DeepScene scene{place->centreRe, place->centreIm, place->extent, 1280, 1024, 50};
    std::vector<std::int32_t> counts(1280 * 1024);
    deep::DeepEngine engine;
    engine.Render(scene, counts);
    const QString difference =
        ComparePictures(d->ClientPicture(), DeepPicture(counts, 1280, 1024, 50), "window");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The keys step the deep view: minus widens it by 1.25 about the centre.
    PressKey(*d, Qt::Key_Minus);
    QVERIFY(WaitForPlot());
    const std::optional<DeepPlace> wider = d->Controller().CurrentScene().deep;
    QVERIFY2(wider && IsNear(*wider, 0.2253125, 0.1946875, 4.0), Describe(wider).constData());
    // An arrow moves it by an eighth of its width: 0.5 to the right.
    PressKey(*d, Qt::Key_Right);
    QVERIFY(WaitForPlot());
    const std::optional<DeepPlace> panned = d->Controller().CurrentScene().deep;
    QVERIFY2(panned && IsNear(*panned, 0.7253125, 0.1946875, 4.0), Describe(panned).constData());
    // Back undoes the pan, Home leaves deep mode for the typed region.
    PressKey(*d, Qt::Key_Backspace);
    QVERIFY(WaitForPlot());
    QCOMPARE(d->Controller().CurrentScene().deep, wider);
    PressKey(*d, Qt::Key_Home);
    QVERIFY(WaitForPlot());
    QVERIFY(!d->Controller().Deep());
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
}

void DeepZoomTest::resolutionOffersDeepAndDeepStaysBeyondSingles() {
    // A view 2e-5 wide at -0.75: about ten zooms in reach the default
    // engine's resolution (Singles there are 6e-8 apart).
    SetTexts(Texts{"-0.75001", "-0.74999", "0.09999", "0.10001", "2", "50"});
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    for (int i = 0; i < 40 && !d->Controller().AtResolution(); ++i) {
        PressKey(*d, Qt::Key_Plus, Qt::ShiftModifier);
        QVERIFY(WaitForPlot());
    }
    QVERIFY(d->Controller().AtResolution());
    QVERIFY2(d->lblStatus->text().endsWith(
                 "The default engine's resolution is reached: Ctrl+D zooms on in deep"),
             qPrintable(d->lblStatus->text()));
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QVERIFY(d->Controller().Deep());
    const double extent = ValueOf(d->Controller().CurrentScene().deep->extent);
    // Twenty steps in deep: 0.8^20 of the width, beyond what Singles hold.
    for (int i = 0; i < 20; ++i) {
        PressKey(*d, Qt::Key_Plus, Qt::ShiftModifier);
        QVERIFY(WaitForPlot());
    }
    const double deeper = ValueOf(d->Controller().CurrentScene().deep->extent);
    QVERIFY(std::fabs(deeper / extent - std::pow(0.8, 20)) < 1e-12);
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QVERIFY(d->Controller().Deep());
    QVERIFY2(d->lblStatus->text().endsWith("Staying deep: Singles cannot hold this view"),
             qPrintable(d->lblStatus->text()));
}

// A bookmark of a view 1e-300 wide about the Misiurewicz point i, written
// by hand, opened with Ctrl+O: deep mode there with its limit, the status
// line and the copied command line say so, and the pixels are the deep
// render's. Saved from the window and opened again after Home, the same
// place and pixels.
void DeepZoomTest::deepBookmarkRoundTrip() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString written = folder.filePath("written.png");
    const QString saved = folder.filePath("saved.png");
    QVERIFY(SaveDeepBookmark(written, "0 1", "1e-300", "5000"));
    QString opened = written;
    DisplaySettings settings;
    settings.askForOpenPath = [&](QWidget*, const QString&) { return opened; };
    Parameters().SetDisplaySettings(settings);

    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QCOMPARE(d->size(), QSize(1280, 1024));
    PressKey(*d, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    const DeepPlace place{"0", "1", "1e-300"};
    QCOMPARE(d->Controller().CurrentScene().deep, std::optional<DeepPlace>(place));
    QCOMPARE(Parameters().txtIterations->text(), QString("5000"));
    QCOMPARE(Parameters().txtSteps->text(), QString("120"));
    QCOMPARE(d->lblStatus->text(), QString("deep   Centre 0 1   Extent 1e-300   Iterations 5000"));
    PressKey(*d, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("quarvel --render quarvel.png --deep --centre 0 1 --extent 1e-300 "
                     "--iterations 5000 --size 1280x1024"));
    std::vector<std::int32_t> counts(1280 * 1024);
    deep::DeepEngine engine;
    engine.Render({"0", "1", "1e-300", 1280, 1024, 5000}, counts);
    const QImage expected = DeepPicture(counts, 1280, 1024, 5000);
    QString difference = ComparePictures(d->ClientPicture(), expected, "opened");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    QCOMPARE(d->SavePictureTo(saved), QString());
    const QImage file(saved);
    QCOMPARE(file.text("Engine"), QString("deep"));
    QCOMPARE(file.text("Centre"), QString("0 1"));
    QCOMPARE(file.text("Extent"), QString("1e-300"));
    QCOMPARE(file.text("Iterations"), QString("5000"));
    QCOMPARE(file.text("Size"), QString("1280x1024"));
    PressKey(*d, Qt::Key_Home);
    QVERIFY(WaitForPlot());
    QVERIFY(!d->Controller().Deep());
    opened = saved;
    PressKey(*d, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QCOMPARE(d->Controller().CurrentScene().deep, std::optional<DeepPlace>(place));
    difference = ComparePictures(d->ClientPicture(), expected, "reopened");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A middle drag 100 and then 28 pixels to the right in deep mode: 128
// pixels of 1/320 move the centre 0.4 to the left, as one history entry.
void DeepZoomTest::panDragInDeep() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QCOMPARE(d->size(), QSize(1280, 1024));
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QWindow* w = d->windowHandle();
    QTest::mousePress(w, Qt::MiddleButton, {}, {500, 400});
    QTest::mouseMove(w, {600, 400});
    QTRY_VERIFY(d->Controller().CurrentScene().deep != (std::optional<DeepPlace>{{"0", "0", "4"}}));
    QTest::mouseMove(w, {628, 400});
    QTest::mouseRelease(w, Qt::MiddleButton, {}, {628, 400});
    QVERIFY(WaitForPlot());
    const std::optional<DeepPlace> place = d->Controller().CurrentScene().deep;
    QVERIFY2(place && IsNear(*place, -0.4, 0, 4), Describe(place).constData());
    PressKey(*d, Qt::Key_Backspace);
    QVERIFY(WaitForPlot());
    QCOMPARE(d->Controller().CurrentScene().deep, (std::optional<DeepPlace>{{"0", "0", "4"}}));
}

// A centre of some 300 digits: the status line gives way in its middle to
// fit the window, and keeps the whole text as its tool tip.
void DeepZoomTest::longCentreFitsTheStatusLine() {
    const auto& v = quarvel::deep::testing::kDeepViews[15];
    QCOMPARE(QString(v.name), QStringLiteral("minibrot 1e-300"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("deep.png");
    QVERIFY(SaveDeepBookmark(path, QString(v.re) + " " + v.im, v.extent, "200"));
    DisplaySettings settings;
    settings.askForOpenPath = [&](QWidget*, const QString&) { return path; };
    Parameters().SetDisplaySettings(settings);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    PressKey(*d, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    const QString full = QString("deep   Centre %1 %2   Extent 1e-300   Iterations 200")
                             .arg(v.re, v.im);
    QCOMPARE(d->StatusText(), full);
    QCOMPARE(d->lblStatus->toolTip(), full);
    const QString shown = d->lblStatus->text();
    QVERIFY2(shown.startsWith("deep   Centre -1.945") && shown.endsWith("Iterations 200") &&
                 shown.contains(QChar(0x2026)),
             qPrintable(shown));
    QVERIFY(d->lblStatus->geometry().right() < d->width());
}

QTEST_MAIN(DeepZoomTest)
#include "tst_deepzoom.moc"
