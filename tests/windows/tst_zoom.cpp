// Zoom by a left drag with its box, Back, and the coordinate read-out of
// the other buttons.
//
// On the 1280 x 1024 screen the default view (-2, 1.5)-(2, -1.5) gives the
// centre of pixel (p, q) the point x = -2 + (2p + 1) / 640 and
// y = 1.5 - 3 (2q + 1) / 2048. The pixels used here have centres that are
// exact Singles, so every corner and view below is worked out exactly:
//   p 322 -> -0.9921875   577 -> -0.1953125   642 -> 0.0078125   702 -> 0.1953125
//   q 255 -> 0.75146484375   462 -> 0.14501953125   511 -> 0.00146484375
//     562 -> -0.14794921875   767 -> -0.74853515625
// Dragging from (577, 462) to (702, 562) selects W = 0.390625 and
// H = -0.29296875 = -0.75 W, so the view is the region itself, which lies
// wholly inside the disc of radius 0.25: every sample point is black.

#include <QLabel>

#include "support/GuiSupport.h"

using namespace quarvel;
using namespace quarvel::testing;

Q_DECLARE_METATYPE(quarvel::ViewCorners)
Q_DECLARE_METATYPE(quarvel::testing::Texts)

namespace {

// The drag from (577, 462) to (702, 562), and the same square in the other
// directions but one: the view is upright.
const ViewCorners kDiscView{-0.1953125f, 0.14501953125f, 0.1953125f, -0.14794921875f};

void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(w, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, modifiers, to);
    QVERIFY(WaitForPlot());
}

// The pixels of the screen that differ from what the screen shows with a
// 1-pixel white outline from corner `a` to corner `b` (both on it) and a
// black one just outside it over the picture, or with no outline for an
// empty box. Only below and right
// of the hint labels.
int ScreenOffTheBox(frmDisplay& d, QPoint a, QPoint b) {
    const QImage screen = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& picture = d.Picture();
    const QRect box = a == b ? QRect() : QRect(a, b).normalized();
    const QRect rim = box.adjusted(-1, -1, 1, 1);
    const auto onEdge = [](const QRect& r, int x, int y) {
        return r.isValid() && r.contains(x, y) &&
               (x == r.left() || x == r.right() || y == r.top() || y == r.bottom());
    };
    int off = 0;
    for (int y = 200; y < d.height(); ++y) {
        for (int x = 300; x < d.width(); ++x) {
            const QRgb expected = onEdge(box, x, y)   ? qRgb(255, 255, 255)
                                  : onEdge(rim, x, y) ? qRgb(0, 0, 0)
                                                      : picture.pixel(x, y);
            off += screen.pixel(x, y) != expected ? 1 : 0;
        }
    }
    return off;
}

enum class BackBy { Backspace, MouseButton };

void GoBack(frmDisplay& d, BackBy by) {
    if (by == BackBy::Backspace) {
        QTest::keyClick(&d, Qt::Key_Backspace);
    } else {
        QTest::mouseClick(&d, Qt::BackButton, {}, {900, 900});
    }
    QVERIFY(WaitForPlot());
}

}  // namespace

Q_DECLARE_METATYPE(BackBy)

class ZoomTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }
    void cleanup() { KeepDisplayPictureIfFailed(); }
    void init() { CloseDisplay(); }

    void dragZoomsToTheDraggedRegion();
    void zoomNestsInTheZoomedView();
    void diagonalDirections_data();
    void diagonalDirections();
    void readOut_data();
    void readOut();
    void modifiersChangeNothing_data();
    void modifiersChangeNothing();
    void releaseWithoutViewLeavesThePicture_data();
    void releaseWithoutViewLeavesThePicture();
    void thinDragsAreRefused_data();
    void thinDragsAreRefused();
    void releaseWithoutPressUsesTheLastCorner();
    void activationAfterZoomDrawsTheTypedRegion();
    void stepsChangedAfterRunTakeEffectAtTheZoom_data();
    void stepsChangedAfterRunTakeEffectAtTheZoom();
    void zoomBoxFollowsTheMouseOverThePicture();
    void escCancelsTheZoom();
    void backOverSeveralZooms_data();
    void backOverSeveralZooms();
    void backAfterAnActivation();

  private:
    frmDisplay* RunWith(const Texts& texts) {
        SetTexts(texts);
        return PressRun() ? frmDisplay::Existing() : nullptr;
    }
};

void ZoomTest::dragZoomsToTheDraggedRegion() {
    // S = 100 first: c = (-1.47, -1.47) at (169, 1013) escapes at once.
    frmDisplay* d = RunWith({.steps = "100"});
    QVERIFY(d != nullptr);
    QCOMPARE(PixelAt(*d, 169, 1013), qRgb(128, 0, 0));

    Parameters().txtSteps->setText("3");
    Drag(d, {577, 462}, {702, 562});
    QCOMPARE(RegionOf(*d), (Region{-0.1953125f, 0.1953125f, 0.14501953125f, -0.14794921875f}));
    QCOMPARE(d->LastScale(), kDiscView);
    // Three steps: columns at 0, 1280/3 and 2560/3, rows at 0, 1024/3, 2048/3.
    for (const QPoint p : {QPoint(0, 0), QPoint(426, 341), QPoint(853, 682), QPoint(0, 682)}) {
        QCOMPARE(PixelAt(*d, p.x(), p.y()), qRgb(0, 0, 0));
    }
    // Cleared first: the old picture is gone, and between samples is blank.
    for (const QPoint p : {QPoint(169, 1013), QPoint(1, 1), QPoint(427, 341), QPoint(640, 512)}) {
        QCOMPARE(PixelAt(*d, p.x(), p.y()), Background(*d));
    }
    QVERIFY(d->lblPosition->isVisible());
    QVERIFY(d->lblExpand->isVisible());
    // The fields keep what was typed.
    QCOMPARE(Parameters().txtXLow->text(), QString("-1.5"));
}

void ZoomTest::zoomNestsInTheZoomedView() {
    frmDisplay* d = RunWith({.steps = "3"});
    QVERIFY(d != nullptr);
    Drag(d, {577, 462}, {702, 562});
    QCOMPARE(d->LastScale(), kDiscView);
    // In that view pixel centres are x = -0.1953125 + 5 (2p + 1) / 32768 and
    // y = 0.14501953125 - 75 (2q + 1) / 524288: (640, 512) -> (5/32768,
    // -843/524288), (960, 768) -> (3205/32768, -39243/524288). W = 0.09765625,
    // H = -0.0732421875 = -0.75 W: again the view is the region.
    Drag(d, {640, 512}, {960, 768});
    QCOMPARE(RegionOf(*d),
             (Region{5.0f / 32768, 3205.0f / 32768, -843.0f / 524288, -39243.0f / 524288}));
    QCOMPARE(d->LastScale(),
             (ViewCorners{5.0f / 32768, -843.0f / 524288, 3205.0f / 32768, -39243.0f / 524288}));
    QCOMPARE(PixelAt(*d, 0, 0), qRgb(0, 0, 0));
    QCOMPARE(PixelAt(*d, 640, 512), Background(*d));
}

void ZoomTest::diagonalDirections_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<ViewCorners>("view");
    QTest::addColumn<QString>("nearTopLeft");  // the read-out at pixel (1, 1)
    // Down-right: H < W, second rule, M = 0.29296875.
    QTest::newRow("down-right") << QPoint(577, 462) << QPoint(702, 562) << kDiscView
                                << "-0.1948547  0.1445904";
    // Up-left: H >= W, first rule, M = 0.1953125 + 0.1953125.
    QTest::newRow("up-left") << QPoint(702, 562) << QPoint(577, 462) << kDiscView
                             << "-0.1948547  0.1445904";
    // Up-right: H < W, M = 0.
    QTest::newRow("up-right") << QPoint(577, 562) << QPoint(702, 462) << kDiscView
                              << "-0.1948547  0.1445904";
    // Down-left: both differences negative, M = 0: the picture turns by half
    // a turn, x growing to the left and y downward.
    QTest::newRow("down-left") << QPoint(702, 462) << QPoint(577, 562)
                               << ViewCorners{0.1953125f, -0.14794921875f, -0.1953125f,
                                              0.14501953125f}
                               << "0.1948547  -0.1475201";
}

void ZoomTest::diagonalDirections() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(ViewCorners, view);
    QFETCH(QString, nearTopLeft);
    frmDisplay* d = RunWith({.steps = "3"});
    QVERIFY(d != nullptr);
    Drag(d, press, release);
    QCOMPARE(d->LastScale(), view);
    QTest::mouseClick(d, Qt::RightButton, {}, {1, 1});
    QCOMPARE(d->lblPosition->text(), nearTopLeft);
}

void ZoomTest::readOut_data() {
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QString>("text");
    const Texts standard{.steps = "3"};
    // x from -2^-13 to 2^-13 and y from 3 * 2^-15 to -3 * 2^-15: H = 0.75 W,
    // the view is the region. Pixel (117, 1023) has its centre at
    // x = -209 * 2^-21 and y = -3069 * 2^-25.
    const Texts tiny{.xLow = "-0.0001220703125",
                     .xHigh = "0.0001220703125",
                     .yLow = "-0.000091552734375",
                     .yHigh = "0.000091552734375",
                     .steps = "3"};
    for (const int button : {int(Qt::RightButton), int(Qt::MiddleButton)}) {
        const char* name = button == Qt::RightButton ? "right" : "middle";
        QTest::addRow("%s, positive", name)
            << standard << button << QPoint(642, 255) << "0.0078125  0.7514648";
        QTest::addRow("%s, negative", name)
            << standard << button << QPoint(322, 767) << "-0.9921875  -0.7485352";
        QTest::addRow("%s, tiny", name)
            << tiny << button << QPoint(117, 1023) << "-9.965897E-05  -9.146333E-05";
    }
}

void ZoomTest::readOut() {
    QFETCH(Texts, texts);
    QFETCH(int, button);
    QFETCH(QPoint, pixel);
    QFETCH(QString, text);
    frmDisplay* d = RunWith(texts);
    QVERIFY(d != nullptr);
    const QImage before = d->Picture().copy();
    const auto view = d->LastScale();
    const Region region = RegionOf(*d);

    QTest::mouseClick(d, Qt::MouseButton(button), {}, pixel);
    QCOMPARE(d->lblPosition->text(), text);
    QVERIFY(d->lblPosition->isVisible());
    QVERIFY(d->lblPosition->width() >= d->lblPosition->fontMetrics().horizontalAdvance(text));
    // Nothing else changes, on the press or on the release.
    QVERIFY(d->Picture() == before);
    QCOMPARE(d->LastScale(), view);
    QCOMPARE(RegionOf(*d), region);
}

void ZoomTest::modifiersChangeNothing_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("none") << Qt::KeyboardModifiers();
    // Shift alone makes a left drag a pan (tst_navigation).
    QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Shift+Ctrl") << (Qt::ShiftModifier | Qt::ControlModifier);
    QTest::newRow("all three") << (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

void ZoomTest::modifiersChangeNothing() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    frmDisplay* d = RunWith({.steps = "3"});
    QVERIFY(d != nullptr);
    QTest::mouseClick(d, Qt::RightButton, modifiers, {642, 255});
    QCOMPARE(d->lblPosition->text(), QString("0.0078125  0.7514648"));
    Drag(d, {577, 462}, {702, 562}, modifiers);
    QCOMPARE(d->LastScale(), kDiscView);
    QCOMPARE(PixelAt(*d, 426, 341), qRgb(0, 0, 0));
}

void ZoomTest::releaseWithoutViewLeavesThePicture_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("click") << QPoint(400, 300) << QPoint(400, 300) << false;
    QTest::newRow("double click") << QPoint(400, 300) << QPoint(400, 300) << true;
    QTest::newRow("horizontal, to the left") << QPoint(600, 300) << QPoint(400, 300) << false;
    QTest::newRow("vertical, downward") << QPoint(400, 300) << QPoint(400, 500) << false;
}

void ZoomTest::releaseWithoutViewLeavesThePicture() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, doubleClick);
    frmDisplay* d = RunWith({.steps = "100"});
    QVERIFY(d != nullptr);
    const QImage before = d->Picture().copy();
    BoxCatcher catcher;
    if (doubleClick) {
        // What the platform sends for two quick presses at one spot.
        QTest::mousePress(d, Qt::LeftButton, {}, press);
        QTest::mouseRelease(d, Qt::LeftButton, {}, press);
        QTest::mouseDClick(d, Qt::LeftButton, {}, press);
        QTest::mouseRelease(d, Qt::LeftButton, {}, press);
    } else {
        Drag(d, press, release);
    }
    QTest::qWait(100);
    QVERIFY(catcher.boxes().empty());
    QVERIFY(d->Picture() == before);
    QCOMPARE(d->LastScale(), kDefaultView);
    // Both corners were stored as usual.
    QCOMPARE(d->XLow() == d->XHigh(), press.x() == release.x());
    QCOMPARE(d->YLow() == d->YHigh(), press.y() == release.y());
    QVERIFY(d->XLow() != -1.5f);  // the press was stored
}

void ZoomTest::thinDragsAreRefused_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::newRow("horizontal, to the right") << QPoint(400, 300) << QPoint(600, 300);
    QTest::newRow("vertical, upward") << QPoint(400, 500) << QPoint(400, 300);
}

// A view of non-zero extent whose walk on one axis cannot advance (a box
// of no height or no width: the step on that axis is 0): refused before it
// is taken, with the
// note in the status line, the picture and the history as they were, and
// no error box; the program goes on.
void ZoomTest::thinDragsAreRefused() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    frmDisplay* d = RunWith({.steps = "100"});
    QVERIFY(d != nullptr);
    const QImage before = d->Picture().copy();
    const std::size_t entries = d->Controller().Steps().Size();
    BoxCatcher catcher;
    Drag(d, press, release);
    QTRY_VERIFY(d->Controller().AtResolution());
    QTest::qWait(100);
    QVERIFY(catcher.boxes().empty());
    QVERIFY(!HasEnded());
    QVERIFY(!d->Plotting());
    QCOMPARE(d->LastScale(), kDefaultView);
    QVERIFY(d->Picture() == before);
    QCOMPARE(d->Controller().Steps().Size(), entries);
    QVERIFY2(d->lblStatus->text().endsWith(
                 "The default engine's resolution is reached: Ctrl+D zooms on in deep"),
             qPrintable(d->lblStatus->text()));
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
}

void ZoomTest::releaseWithoutPressUsesTheLastCorner() {
    frmDisplay* d = RunWith({.steps = "3"});
    QVERIFY(d != nullptr);
    // The activation left (-1.5, -1.5) as the first corner. Released at
    // (0.0078125, 0.00146484375): W = 1.5078125 > H = 1.50146484375, so
    // M = 0.5654296875 - 0.750732421875 = -0.185302734375.
    QTest::mouseRelease(d, Qt::LeftButton, {}, {642, 511});
    QVERIFY(WaitForPlot());
    QCOMPARE(d->LastScale(), (ViewCorners{-1.5f, -0.183837890625f, 0.0078125f, -1.314697265625f}));
}

void ZoomTest::activationAfterZoomDrawsTheTypedRegion() {
    frmDisplay* d = RunWith({.steps = "3"});
    QVERIFY(d != nullptr);
    Drag(d, {577, 462}, {702, 562});
    QCOMPARE(PixelAt(*d, 426, 341), qRgb(0, 0, 0));

    // Ten steps this time: columns at 160 + 96k, rows at 1024 - 102.4j.
    Parameters().txtSteps->setText("10");
    QVERIFY(ActivateParameters());
    d->activateWindow();
    QVERIFY(WaitForFocus(*d));
    QCOMPARE(d->LastScale(), kDefaultView);
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
    // c = (-1.5, -1.2) escapes at z2: n = 2, red 130 ...
    QCOMPARE(PixelAt(*d, 160, 921), qRgb(130, 0, 0));
    // ... over the zoomed picture, which was not cleared.
    QCOMPARE(PixelAt(*d, 426, 341), qRgb(0, 0, 0));
}

void ZoomTest::stepsChangedAfterRunTakeEffectAtTheZoom_data() {
    QTest::addColumn<QString>("runSteps");
    QTest::addColumn<QString>("zoomSteps");
    QTest::addColumn<bool>("sixthPainted");  // pixel (213, 170): a sample for S = 6
    QTest::newRow("3, then 6") << "3"
                               << "6" << true;
    QTest::newRow("6, then 3") << "6"
                               << "3" << false;
}

void ZoomTest::stepsChangedAfterRunTakeEffectAtTheZoom() {
    QFETCH(QString, runSteps);
    QFETCH(QString, zoomSteps);
    QFETCH(bool, sixthPainted);
    frmDisplay* d = RunWith({.steps = runSteps});
    QVERIFY(d != nullptr);
    Parameters().txtSteps->setText(zoomSteps);
    Drag(d, {577, 462}, {702, 562});
    QCOMPARE(PixelAt(*d, 426, 341), qRgb(0, 0, 0));
    QCOMPARE(PixelAt(*d, 213, 170), sixthPainted ? qRgb(0, 0, 0) : Background(*d));
}

void ZoomTest::zoomBoxFollowsTheMouseOverThePicture() {
    frmDisplay* d = RunWith({.steps = "100"});
    QVERIFY(d != nullptr);
    const QImage before = d->Picture().copy();
    QCOMPARE(ScreenOffTheBox(*d, {}, {}), 0);

    QTest::mousePress(d, Qt::LeftButton, {}, {700, 600});
    QTest::mouseMove(d, {1000, 900});
    QCOMPARE(ScreenOffTheBox(*d, {700, 600}, {1000, 900}), 0);
    // Up and left of the press: the old box goes, the new one shows.
    QTest::mouseMove(d, {400, 300});
    QCOMPARE(ScreenOffTheBox(*d, {700, 600}, {400, 300}), 0);
    QVERIFY(d->Picture() == before);  // drawn over the image, not into it

    QTest::mouseRelease(d, Qt::LeftButton, {}, {400, 300});
    QVERIFY(WaitForPlot());
    QVERIFY(d->LastScale() != kDefaultView);
    QCOMPARE(ScreenOffTheBox(*d, {}, {}), 0);
}

void ZoomTest::escCancelsTheZoom() {
    frmDisplay* d = RunWith({.steps = "100"});
    QVERIFY(d != nullptr);
    const QImage before = d->Picture().copy();
    QTest::mousePress(d, Qt::LeftButton, {}, {577, 462});
    QTest::mouseMove(d, {702, 562});
    QCOMPARE(ScreenOffTheBox(*d, {577, 462}, {702, 562}), 0);
    QTest::keyClick(d, Qt::Key_Escape);
    QCOMPARE(ScreenOffTheBox(*d, {}, {}), 0);
    // Moving on with the button held shows no box again.
    QTest::mouseMove(d, {800, 700});
    QCOMPARE(ScreenOffTheBox(*d, {}, {}), 0);
    QTest::mouseRelease(d, Qt::LeftButton, {}, {800, 700});
    QTest::qWait(50);
    QVERIFY(!d->Plotting());
    QCOMPARE(d->LastScale(), kDefaultView);
    QVERIFY(d->Picture() == before);
    // The next drag zooms as usual.
    Drag(d, {577, 462}, {702, 562});
    QCOMPARE(d->LastScale(), kDiscView);
}

void ZoomTest::backOverSeveralZooms_data() {
    QTest::addColumn<BackBy>("by");
    QTest::newRow("Backspace") << BackBy::Backspace;
    QTest::newRow("mouse Back button") << BackBy::MouseButton;
}

// Each step back clears and plots the region before, as its zoom did: the
// same picture again.
void ZoomTest::backOverSeveralZooms() {
    QFETCH(BackBy, by);
    frmDisplay* d = RunWith({.steps = "40"});
    QVERIFY(d != nullptr);
    const Region typed = RegionOf(*d);
    const QImage typedPicture = d->Picture().copy();
    // Three nested zooms across the edge of the set: three other pictures.
    Drag(d, {160, 100}, {900, 900});
    const Region first = RegionOf(*d);
    const auto firstView = d->LastScale();
    const QImage firstPicture = d->Picture().copy();
    Drag(d, {400, 300}, {700, 600});
    Drag(d, {100, 100}, {1100, 900});
    QVERIFY(d->Picture() != firstPicture);

    GoBack(*d, by);
    GoBack(*d, by);
    QCOMPARE(RegionOf(*d), first);
    QCOMPARE(d->LastScale(), firstView);
    QVERIFY(d->Picture() == firstPicture);
    QVERIFY(d->lblExpand->isVisible());
    GoBack(*d, by);
    QCOMPARE(RegionOf(*d), typed);
    QCOMPARE(d->LastScale(), kDefaultView);
    QVERIFY(d->Picture() == typedPicture);
    // Nothing before the first region: the picture stays.
    BoxCatcher catcher;
    GoBack(*d, by);
    QCOMPARE(RegionOf(*d), typed);
    QVERIFY(d->Picture() == typedPicture);
    QVERIFY(catcher.boxes().empty());
}

// An activation's typed region is kept like a zoom; drawing the same one
// again right after adds nothing to go back to.
void ZoomTest::backAfterAnActivation() {
    frmDisplay* d = RunWith({.steps = "40"});
    QVERIFY(d != nullptr);
    const Region typed = RegionOf(*d);
    Drag(d, {577, 462}, {702, 562});
    const Region zoomed = RegionOf(*d);

    Parameters().txtXLow->setText("-1");
    for (int i = 0; i < 2; ++i) {
        QVERIFY(ActivateParameters());
        d->activateWindow();
        QVERIFY(WaitForFocus(*d));
    }
    const Region retyped{-1.0f, 1.5f, -1.5f, 1.5f};
    QCOMPARE(RegionOf(*d), retyped);

    GoBack(*d, BackBy::Backspace);
    QCOMPARE(RegionOf(*d), zoomed);
    QCOMPARE(d->LastScale(), kDiscView);
    GoBack(*d, BackBy::Backspace);
    QCOMPARE(RegionOf(*d), typed);
    QCOMPARE(d->LastScale(), kDefaultView);
    // Going back draws no new region: nothing further back.
    GoBack(*d, BackBy::Backspace);
    QCOMPARE(RegionOf(*d), typed);
}

QTEST_MAIN(ZoomTest)
#include "tst_zoom.moc"
