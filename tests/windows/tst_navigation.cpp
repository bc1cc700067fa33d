// The display window's navigation steps: the wheel about the mouse, the
// zoom keys, the arrows, Home, Forward and Back by key, a step made during
// a long plot, the status line and the copied command line, bookmarks.
//
// On the 1280 x 1024 screen the default region's view is (-2, 1.5)-(2, -1.5).
// The zoom keys and the arrows aim at a view four thirds as wide as high
// about fixed points, so their regions are worked out by hand: 1.25 about
// the centre (0, 0) gives 5 x 3.75; an arrow moves by 4/8 = 0.5 (Shift by
// 2), upward by 3/8 = 0.375 (Shift by 1.5).

#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

#include "render/Render.h"
#include "runtime/core/Conversions.h"
#include "runtime/qt/InputGate.h"
#include "scene/Scene.h"
#include "support/GuiSupport.h"
#include "support/PictureDifference.h"

using namespace quarvel;
using namespace quarvel::testing;

Q_DECLARE_METATYPE(quarvel::Region)

namespace {

// The texts that render the display window's scene.
PlotTexts TextsOf(const Scene& scene) {
    PlotTexts texts;
    texts.xLow.text = SingleToRoundTripText(scene.region.XLow);
    texts.xHigh.text = SingleToRoundTripText(scene.region.XHigh);
    texts.yLow.text = SingleToRoundTripText(scene.region.YLow);
    texts.yHigh.text = SingleToRoundTripText(scene.region.YHigh);
    texts.steps.text = std::to_string(scene.steps);
    texts.iterations.text = std::to_string(scene.iterations);
    return texts;
}

// A file dropped on a window, as a file manager drops it.
void DropFile(QWidget& w, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(w.width() / 2, w.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    QVERIFY(drop.isAccepted());
}

// How a saved picture is opened.
enum class Opening { CtrlO, DropOnDisplay, DropOnParameters };

}  // namespace

Q_DECLARE_METATYPE(Opening)
Q_DECLARE_METATYPE(quarvel::testing::Texts)

class NavigationTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }
    void init() { StartWithTexts(Texts{"-1.5", "1.5", "-1.5", "1.5", "120", "50"}); }
    void cleanup() { QVERIFY(EndWithPlotStopped()); }

    void keys_data();
    void keys();
    void wheelKeepsThePointUnderTheMouse();
    void forwardAfterBack();
    void stepDuringALongPlotEndsWithTheRendersPicture();
    void statusLineAndCopiedCommand();
    void bookmarkOpensTheSavedView_data();
    void bookmarkOpensTheSavedView();
    void pictureWithoutTheSceneNamesTheFile();
    void ctrlZeroPlotsAPointOnEveryPixel_data();
    void ctrlZeroPlotsAPointOnEveryPixel();
    void ctrlZeroSaysWhenNoStepsFillTheClient();
    void fullScreenPlotsForTheNewSize();
    void fullScreenDuringAPlotPlotsForTheNewSize_data();
    void fullScreenDuringAPlotPlotsForTheNewSize();
    void panDrag_data();
    void panDrag();
    void panDragDuringALongPlot();
    void heldZoomDragShowsItsBox();
};

void NavigationTest::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Region>("expected");
    QTest::newRow("minus") << int{Qt::Key_Minus} << 0 << Region{-2.5f, 2.5f, -1.875f, 1.875f};
    QTest::newRow("plus") << int{Qt::Key_Plus} << int{Qt::ShiftModifier}
                          << Region{-1.6f, 1.6f, -1.2f, 1.2f};
    QTest::newRow("equals") << int{Qt::Key_Equal} << 0 << Region{-1.6f, 1.6f, -1.2f, 1.2f};
    QTest::newRow("right") << int{Qt::Key_Right} << 0 << Region{-1.5f, 2.5f, -1.5f, 1.5f};
    QTest::newRow("left") << int{Qt::Key_Left} << 0 << Region{-2.5f, 1.5f, -1.5f, 1.5f};
    QTest::newRow("up") << int{Qt::Key_Up} << 0 << Region{-2.0f, 2.0f, -1.125f, 1.875f};
    QTest::newRow("shift+down") << int{Qt::Key_Down} << int{Qt::ShiftModifier}
                                << Region{-2.0f, 2.0f, -3.0f, 0.0f};
    QTest::newRow("shift+right") << int{Qt::Key_Right} << int{Qt::ShiftModifier}
                                 << Region{0.0f, 4.0f, -1.5f, 1.5f};
}

void NavigationTest::keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(Region, expected);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    PressKey(*d, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(RegionOf(*d), expected);
    QVERIFY(WaitForPlot());
    // Home: the typed region again, as its own entry.
    PressKey(*d, Qt::Key_Home);
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_Backspace);
    QCOMPARE(RegionOf(*d), expected);
    QVERIFY(WaitForPlot());
}

void NavigationTest::wheelKeepsThePointUnderTheMouse() {
    // Ten notches in at one pixel and three out: the point under it stays
    // under it, within the spacing of Singles at the smallest view.
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    const QPoint at(1000, 200);
    const UserPoint before = d->PointAt(at);
    for (const int delta : {120, 120, 120, 120, 120, 120, 120, 120, 120, 120, -120, -120, -120}) {
        Wheel(*d, at, delta);
        QTRY_VERIFY(d->Plotting() || d->PointAt(at).x != before.x || delta < 0);
        QVERIFY(WaitForPlot());
    }
    const UserPoint after = d->PointAt(at);
    // 0.8^7 of a view 4 wide over 1280 pixels: a pixel is 6.6e-4 wide.
    QVERIFY2(std::fabs(after.x - before.x) < 1e-5 && std::fabs(after.y - before.y) < 1e-5,
             qPrintable(QString::asprintf("%.9g %.9g -> %.9g %.9g", before.x, before.y, after.x,
                                          after.y)));
}

void NavigationTest::forwardAfterBack() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    PressKey(*d, Qt::Key_Minus);
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(RegionOf(*d), (Region{-2.5f, 2.5f, -1.875f, 1.875f}));
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_Backspace);
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_Backspace, Qt::ShiftModifier);
    QCOMPARE(RegionOf(*d), (Region{-2.5f, 2.5f, -1.875f, 1.875f}));
    QVERIFY(WaitForPlot());
    QTest::mouseClick(d->windowHandle(), Qt::BackButton, {}, QPoint(600, 600));
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
    QVERIFY(WaitForPlot());
    QTest::mouseClick(d->windowHandle(), Qt::ForwardButton, {}, QPoint(600, 600));
    QCOMPARE(RegionOf(*d), (Region{-2.5f, 2.5f, -1.875f, 1.875f}));
}

void NavigationTest::stepDuringALongPlotEndsWithTheRendersPicture() {
    // The minus key ends the long plot at once and plots its region, with
    // the fields as they are now; the picture is then the render's.
    frmDisplay* d = StartSlowPlot();
    QVERIFY(d);
    PressKey(*d, Qt::Key_Minus);
    QCOMPARE(RegionOf(*d), (Region{-0.333333343f, 0.333333343f, -0.25f, 0.25f}));
    QVERIFY(WaitForPlot(10000));
    QVERIFY(!d->LastPlotStopped());
    QVERIFY(!d->ShowsPreview());
    const Scene scene = d->Controller().CurrentScene();
    QCOMPARE(scene.steps, Integer{150});
    const QString difference =
        ComparePictures(d->ClientPicture(), RenderPicture(TextsOf(scene), d->size()), "window");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void NavigationTest::statusLineAndCopiedCommand() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(d->lblStatus->isVisible());
    QCOMPARE(d->lblStatus->text(), QString("Region -1.5 1.5 -1.5 1.5   Steps 120   Iterations 50"));
    PressKey(*d, Qt::Key_Minus);
    QVERIFY(WaitForPlot());
    QCOMPARE(d->lblStatus->text(),
             QString("Region -2.5 2.5 -1.875 1.875   Steps 120   Iterations 50"));
    PressKey(*d, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("quarvel --render quarvel.png --region -2.5 2.5 -1.875 1.875 --steps 120 "
                     "--iterations 50 --size %1x%2")
                 .arg(d->width())
                 .arg(d->height()));
}

void NavigationTest::bookmarkOpensTheSavedView_data() {
    QTest::addColumn<Opening>("opening");
    QTest::newRow("Ctrl+O") << Opening::CtrlO;
    QTest::newRow("dropped on the display window") << Opening::DropOnDisplay;
    QTest::newRow("dropped on the parameter window") << Opening::DropOnParameters;
}

// A picture saved after two steps, opened again from another region with
// other steps and iterations: one navigation step to the saved region, the
// parameter window's Steps and Iterations texts the saved ones, its region
// texts as typed, and the same pixels.
void NavigationTest::bookmarkOpensTheSavedView() {
    QFETCH(Opening, opening);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("bookmark.png");
    int asked = 0;
    DisplaySettings settings;
    settings.askForOpenPath = [&](QWidget*, const QString&) {
        ++asked;
        return path;
    };
    Parameters().SetDisplaySettings(settings);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    PressKey(*d, Qt::Key_Minus);
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_Right);
    QVERIFY(WaitForPlot());
    // Worked out as the keys' rows: 5 x 3.75 about (0, 0), then 5/8 right.
    const Region saved{-1.875f, 3.125f, -1.875f, 1.875f};
    QCOMPARE(RegionOf(*d), saved);
    QCOMPARE(d->SavePictureTo(path), QString());
    const QImage picture = d->ClientPicture();

    Parameters().txtSteps->setText("30");
    Parameters().txtIterations->setText("20");
    PressKey(*d, Qt::Key_Home);
    QVERIFY(WaitForPlot());
    QVERIFY(d->ClientPicture() != picture);
    switch (opening) {
        case Opening::CtrlO:
            PressKey(*d, Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(asked, 1);
            break;
        case Opening::DropOnDisplay:
            DropFile(*d, path);
            break;
        case Opening::DropOnParameters:
            DropFile(Parameters(), path);
            break;
    }
    QCOMPARE(RegionOf(*d), saved);
    QVERIFY(WaitForPlot());
    QCOMPARE(Parameters().txtSteps->text(), QString("120"));
    QCOMPARE(Parameters().txtIterations->text(), QString("50"));
    QCOMPARE(Parameters().txtXLow->text(), QString("-1.5"));
    const QString difference = ComparePictures(d->ClientPicture(), picture, "bookmark");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // One step: Back is Home's region.
    PressKey(*d, Qt::Key_Backspace);
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
}

void NavigationTest::pictureWithoutTheSceneNamesTheFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("plain.png");
    QImage plain(8, 8, QImage::Format_RGB32);
    plain.fill(Qt::red);
    plain.setText("Steps", "100");
    QVERIFY(plain.save(path));
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    BoxCatcher catcher;
    DropFile(*d, path);
    QVERIFY(QTest::qWaitFor([&] { return !catcher.boxes().empty(); }));
    QVERIFY2(catcher.boxes().front().text.contains("\"" + path + "\"") &&
                 catcher.boxes().front().text.contains("it has no \"Region\" entry"),
             qPrintable(catcher.boxes().front().text));
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
    QCOMPARE(Parameters().txtSteps->text(), QString("120"));
}

void NavigationTest::ctrlZeroPlotsAPointOnEveryPixel_data() {
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("lastColumn");
    // Whether 1280 steps, one per pixel of the client's width, leave a
    // column without a point.
    QTest::addColumn<bool>("gapsAtTheWidth");
    // On the 1280 x 1024 screen the client is 1280 wide, higher than it is
    // wide never: Steps 1280. The default region's view (-2, 1.5)-(2, -1.5)
    // puts it over pixels 160 to 1120 across and the whole height: with
    // 1281 points per axis over 960 pixels every one of them is painted.
    QTest::newRow("the default region: the width's steps")
        << Texts{"-1.5", "1.5", "-1.5", "1.5", "120", "50"} << 161 << 1118 << false;
    // Width 1.28, height 0.96 (four thirds): the view is the region, over
    // the whole client; at 1280 steps the walk's rounding steps over
    // columns 168 and 1262, so Ctrl+0 takes more.
    QTest::newRow("a view that the width's steps leave gaps in")
        << Texts{"-0.0601", "1.2199", "-0.48", "0.48", "1280", "50"} << 0 << 1279 << true;
}

void NavigationTest::ctrlZeroPlotsAPointOnEveryPixel() {
    QFETCH(Texts, texts);
    QFETCH(int, firstColumn);
    QFETCH(int, lastColumn);
    QFETCH(bool, gapsAtTheWidth);
    SetTexts(texts);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QCOMPARE(d->width(), 1280);
    const QRgb background = d->palette().color(QPalette::Window).rgb();
    const auto gaps = [&](const QImage& shown) {
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = firstColumn; x <= lastColumn; ++x) {
                count += shown.pixel(x, y) == background ? 1 : 0;
            }
        }
        return count;
    };
    // Before: at Steps 120 most pixels keep the background; at 1280 the
    // columns the walk steps over do.
    QVERIFY(gaps(d->ClientPicture()) > 0);
    const Region region = RegionOf(*d);
    const std::size_t entries = d->Controller().Steps().Size();
    PressKey(*d, Qt::Key_0, Qt::ControlModifier);
    if (gapsAtTheWidth) {
        QVERIFY(Parameters().txtSteps->text().toInt() > 1280);
    } else {
        QCOMPARE(Parameters().txtSteps->text(), QString("1280"));
    }
    QVERIFY(WaitForPlot());
    QCOMPARE(RegionOf(*d), region);
    const Scene scene = d->Controller().CurrentScene();
    QCOMPARE(QString::number(scene.steps), Parameters().txtSteps->text());
    const QImage shown = d->ClientPicture();
    const QString difference =
        ComparePictures(shown, RenderPicture(TextsOf(scene), d->size()), "dense");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(gaps(shown), 0);
    // One navigation step.
    QCOMPARE(d->Controller().Steps().Size(), entries + 1);
}

// 1024 spacings of Singles at 1 (2^-23) over 1280 pixels: a pixel is 0.8
// of a spacing, so some hold no Single and no Steps can fill the client.
// Ctrl+0 then says so and leaves the Steps, the picture and the history.
void NavigationTest::ctrlZeroSaysWhenNoStepsFillTheClient() {
    SetTexts(Texts{"1", "1.0001220703125", "0.5", "0.500091552734375", "120", "50"});
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    const QImage before = d->ClientPicture();
    const std::size_t entries = d->Controller().Steps().Size();
    PressKey(*d, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(!d->Plotting());
    QCOMPARE(Parameters().txtSteps->text(), QString("120"));
    QVERIFY2(d->StatusText().contains("No Steps up to 32767 puts a point on every pixel"),
             qPrintable(d->StatusText()));
    QCOMPARE(d->Controller().Steps().Size(), entries);
    QVERIFY(d->ClientPicture() == before);
}

// F11 from the restored window (312 x 213) to full screen (the whole
// 1280 x 1024 screen) and back: each time the picture is made again for the
// new client, the render's picture at that size, with no strip of the old
// size left. Home first, so that no refit of the first picture is pending.
void NavigationTest::fullScreenPlotsForTheNewSize() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    d->showNormal();
    QTRY_COMPARE(d->size(), QSize(312, 213));
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_Home);
    QVERIFY(WaitForPlot());
    for (const QSize size : {QSize(1280, 1024), QSize(312, 213)}) {
        PressKey(*d, Qt::Key_F11);
        QTRY_COMPARE(d->size(), size);
        QCOMPARE(d->isFullScreen(), size.width() == 1280);
        QVERIFY(WaitForPlot());
        const Scene scene = d->Controller().CurrentScene();
        QCOMPARE(scene.client, (ClientSize{size.width(), size.height()}));
        const QString difference = ComparePictures(
            d->ClientPicture(), RenderPicture(TextsOf(scene), size), "full screen");
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void NavigationTest::fullScreenDuringAPlotPlotsForTheNewSize_data() {
    QTest::addColumn<bool>("lateResize");
    // F11 passes the input held during a plot: its resize stops the plot.
    QTest::newRow("F11 during a plot") << false;
    // A window manager may answer F11 in more than one resize: a second
    // one (1280 x 1000) arrives while a step plots for the full screen.
    QTest::newRow("a late resize during a step's plot") << true;
}

// The plot running when the new size arrives is stopped and the picture
// made again for the new client, with the fields as they are then (quick
// texts in place of the long plot's).
void NavigationTest::fullScreenDuringAPlotPlotsForTheNewSize() {
    QFETCH(bool, lateResize);
    DisplaySettings slow;
    slow.plot.threads = 1;
    slow.plot.repeatTest = false;
    Parameters().SetDisplaySettings(slow);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    d->showNormal();
    QTRY_COMPARE(d->size(), QSize(312, 213));
    QVERIFY(WaitForPlot());
    if (lateResize) {
        PressKey(*d, Qt::Key_F11);
        QTRY_COMPARE(d->size(), QSize(1280, 1024));
        QVERIFY(WaitForPlot());
    }
    SetTexts(Texts{"-0.2", "0.2", "-0.2", "0.2", "2000", "32767"});
    PressKey(*d, Qt::Key_Home);
    QVERIFY(d->Plotting());
    SetTexts(Texts{"-0.2", "0.2", "-0.2", "0.2", "150", "40"});
    const QSize size = lateResize ? QSize(1280, 1000) : QSize(1280, 1024);
    if (lateResize) {
        d->resize(size);
    } else {
        PressKey(*d, Qt::Key_F11);
        QVERIFY2(d->isFullScreen(), "F11 waited for the plot");
    }
    QTRY_COMPARE(d->size(), size);
    QVERIFY(WaitForPlot());
    const Scene scene = d->Controller().CurrentScene();
    QCOMPARE(scene.iterations, Integer{40});
    QCOMPARE(scene.client, (ClientSize{size.width(), size.height()}));
    const QString difference =
        ComparePictures(d->ClientPicture(), RenderPicture(TextsOf(scene), size), "full screen");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void NavigationTest::panDrag_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("middle") << int{Qt::MiddleButton} << 0;
    QTest::newRow("shift+left") << int{Qt::LeftButton} << int{Qt::ShiftModifier};
}

// 60 and then 68 pixels to the right of a view 4 wide over 1280 pixels
// (1/320 each): the view moves 0.1875 and then 0.4 in all to the left, its
// height stays. Each move is a step while the button is held: the strip it
// uncovers is computed before the release, and the drag is one entry.
void NavigationTest::panDrag() {
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(WaitForPlot());
    const std::size_t entries = d->Controller().Steps().Size();
    QWindow* w = d->windowHandle();
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QTest::mousePress(w, Qt::MouseButton(button), mods, {500, 400});
    QTest::mouseMove(w, {560, 400});
    QTRY_COMPARE(RegionOf(*d), (Region{-2.1875f, 1.8125f, -1.5f, 1.5f}));
    QVERIFY(WaitForPlot());
    QString difference = ComparePictures(
        d->ClientPicture(), RenderPicture(TextsOf(d->Controller().CurrentScene()), d->size()),
        "pan held");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QTest::mouseMove(w, {628, 400});
    QTest::mouseRelease(w, Qt::MouseButton(button), mods, {628, 400});
    QTRY_COMPARE(RegionOf(*d), (Region{-2.4f, 1.6f, -1.5f, 1.5f}));
    QVERIFY(WaitForPlot());
    difference = ComparePictures(
        d->ClientPicture(), RenderPicture(TextsOf(d->Controller().CurrentScene()), d->size()),
        "pan");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(d->Controller().Steps().Size(), entries + 1);
    PressKey(*d, Qt::Key_Backspace);
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
}

// A pan drag made during the long plot is not held: its first move ends
// the plot and moves the view at once (the view 0.53 wide over 1280
// pixels: 128 pixels to the right take it 0.053 to the left, its height
// kept to the rounding of its step), and the
// picture at the release's end is the render's of the view it shows.
void NavigationTest::panDragDuringALongPlot() {
    frmDisplay* d = StartSlowPlot();
    QVERIFY(d);
    QWindow* w = d->windowHandle();
    QTest::mousePress(w, Qt::MiddleButton, {}, {500, 400});
    QTest::mouseMove(w, {628, 400});
    QTRY_VERIFY(RegionOf(*d).XLow < -0.25f);
    QTest::mouseRelease(w, Qt::MiddleButton, {}, {628, 400});
    const Region region = RegionOf(*d);
    QVERIFY2(std::fabs(region.XLow - (-0.2666667 - 0.0533333)) < 1e-6 &&
                 std::fabs(region.XHigh - (0.2666667 - 0.0533333)) < 1e-6 &&
                 std::fabs(region.YLow + 0.2) < 1e-7 && std::fabs(region.YHigh - 0.2) < 1e-7,
             toString(region));
    QVERIFY(WaitForPlot(10000));
    const QString difference = ComparePictures(
        d->ClientPicture(), RenderPicture(TextsOf(d->Controller().CurrentScene()), d->size()),
        "pan during a plot");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A zoom drag made during the long plot waits for its end, but its box is
// drawn as it is made, white with a black rim outside; Esc ends the plot,
// and the drag then zooms.
void NavigationTest::heldZoomDragShowsItsBox() {
    frmDisplay* d = StartSlowPlot();
    QVERIFY(d);
    const Region before = RegionOf(*d);
    QWindow* w = d->windowHandle();
    QTest::mousePress(w, Qt::LeftButton, {}, {300, 300});
    QTest::mouseMove(w, {600, 500});
    QVERIFY(InputGate::Instance().HasHeld());
    QCOMPARE(d->HeldZoomBox(), QRect(QPoint(300, 300), QPoint(600, 500)));
    const QImage shown = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.pixel(300, 400), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(299, 400), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(450, 299), qRgb(0, 0, 0));
    QTest::mouseRelease(w, Qt::LeftButton, {}, {600, 500});
    QCOMPARE(RegionOf(*d), before);
    QTRY_VERIFY(d->ShowsWaiting());
    PressKey(*d, Qt::Key_Escape);
    QTRY_VERIFY(RegionOf(*d) != before);
    QVERIFY(d->HeldZoomBox().isNull());
    QVERIFY(WaitForPlot(10000));
}

QTEST_MAIN(NavigationTest)
#include "tst_navigation.moc"
