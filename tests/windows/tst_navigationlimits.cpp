// The navigation steps at both engines' limits in the display window: a step
// that one engine would refuse is refused before it is taken, with a note in
// the status line and no box; whatever an engine throws is shown, never
// ends the program; the deep limit beside the 16-bit field; the deep
// centre's digits, the deep read-out and save name; Ctrl+D on a client of
// another shape than the default engine's 4:3 view.

#include <QCursor>
#include <QLabel>
#include <QTemporaryDir>
#include <QWindow>

#include <new>
#include <stdexcept>

#include "deep/DeepScene.h"
#include "deep/MpReal.h"
#include "scene/Scene.h"
#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/Program.h"
#include "support/DeepBookmark.h"
#include "support/GuiSupport.h"

using namespace quarvel;
using namespace quarvel::testing;

namespace {

// A centre of 130 digits, as a bookmark may hold it.
const char* const kLongRe =
    "-0.776610592599701866234829103748561928374650192837465019283746501928374650192837465019283"
    "7465019283746501928374650192837465";
const char* const kLongIm =
    "0.131264917465019283746501928374650192837465019283746501928374650192837465019283746501928"
    "37465019283746501928374650192837465";

enum Scenario { CentreBeyond4, WheelBackInDeep, PanDragsInDeep, WheelBackThenDeep, FloorWheelIn };

}  // namespace

Q_DECLARE_METATYPE(Scenario)

class NavigationLimitsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }
    void init() {
        QCursor::setPos(-100, -100);
        StartWithTexts(Texts{"-1.5", "1.5", "-1.5", "1.5", "120", "50"});
    }
    void cleanup() {
        KeepDisplayPictureIfFailed();
        QVERIFY(EndWithPlotStopped());
    }

    void deepRangeIsRefusedBeforeTheStep_data();
    void deepRangeIsRefusedBeforeTheStep();
    void bookmarkBelowTheFloorIsRefusedAsItOpens();
    void wheelStopsWhereTheWalkStops();
    void deepLimitAboveTheFieldStaysApart();
    void zoomKeysKeepTheCentreDigits();
    void ctrlDKeepsThePointUnderTheMouse();
    void deepReadOutAndSaveNameComeFromTheDeepView();
    void anyErrorIsShownNeverFatal_data();
    void anyErrorIsShownNeverFatal();
};

void NavigationLimitsTest::deepRangeIsRefusedBeforeTheStep_data() {
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("note");
    // The typed region 8 12: its view's centre is at 10.
    QTest::newRow("Ctrl+D with the centre at 10") << CentreBeyond4 << "within 4 of the origin";
    // 4 * 1.25^14 = 91 is the last notch within 100.
    QTest::newRow("25 notches back in deep") << WheelBackInDeep << "between 1e-100000 and 100";
    // Each drag of 260 pixels of 1/320 moves the centre by 0.8125 to the
    // left: the fifth passes 4.
    QTest::newRow("seven pan drags in deep") << PanDragsInDeep << "within 4 of the origin";
    // 17 notches back in the default engine make the view 4 * 1.25^17 = 177
    // wide: Ctrl+D would pass 100.
    QTest::newRow("17 notches back, then Ctrl+D") << WheelBackThenDeep << "between 1e-100000 and 100";
    QTest::newRow("a bookmark at the floor, 5 notches in") << FloorWheelIn
                                                           << "between 1e-100000 and 100";
}

void NavigationLimitsTest::deepRangeIsRefusedBeforeTheStep() {
    QFETCH(Scenario, scenario);
    QFETCH(QString, note);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString bookmark = folder.filePath("floor.png");
    QVERIFY(SaveDeepBookmark(bookmark, "-1.5 0", "1e-100000", "20"));
    DisplaySettings settings;
    settings.askForOpenPath = [&](QWidget*, const QString&) { return bookmark; };
    Parameters().SetDisplaySettings(settings);
    if (scenario == CentreBeyond4) {
        SetTexts(Texts{"8", "12", "-1.5", "1.5", "120", "50"});
    }
    BoxCatcher catcher;
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QCOMPARE(d->size(), QSize(1280, 1024));
    const auto ctrlD = [d] {
        PressKey(*d, Qt::Key_D, Qt::ControlModifier);
        return WaitForPlot();
    };
    const auto notch = [d](int delta) {
        const Scene before = d->Controller().CurrentScene();
        Wheel(*d, QPoint(640, 512), delta);
        // The notch is queued: it has run once the scene changed or a note says why not.
        return QTest::qWaitFor([&] {
            return d->Controller().CurrentScene() != before || !d->Controller().Note().empty();
        }) && WaitForPlot();
    };
    switch (scenario) {
        case CentreBeyond4:
            QVERIFY(ctrlD());
            QVERIFY(!d->Controller().Deep());
            break;
        case WheelBackInDeep:
            QVERIFY(ctrlD());
            for (int i = 0; i < 25; ++i) {
                QVERIFY(notch(-120));
            }
            QVERIFY(ValueOf(d->Controller().DeepView()->extent) <= 100);
            break;
        case PanDragsInDeep:
            QVERIFY(ctrlD());
            for (int i = 0; i < 7; ++i) {
                QTest::mousePress(d->windowHandle(), Qt::MiddleButton, {}, {900, 500});
                QTest::mouseMove(d->windowHandle(), {1160, 500});
                QTest::mouseRelease(d->windowHandle(), Qt::MiddleButton, {}, {1160, 500});
                QVERIFY(WaitForPlot());
            }
            QVERIFY(std::fabs(ValueOf(d->Controller().DeepView()->centreRe)) <= 4);
            break;
        case WheelBackThenDeep:
            for (int i = 0; i < 17; ++i) {
                QVERIFY(notch(-120));
            }
            QVERIFY(ctrlD());
            QVERIFY(!d->Controller().Deep());
            break;
        case FloorWheelIn:
            PressKey(*d, Qt::Key_O, Qt::ControlModifier);
            QVERIFY(WaitForPlot());
            QCOMPARE(d->Controller().DeepView()->extent, std::string("1e-100000"));
            for (int i = 0; i < 5; ++i) {
                QVERIFY(notch(120));
            }
            QCOMPARE(d->Controller().DeepView()->extent, std::string("1e-100000"));
            break;
    }
    QVERIFY2(d->lblStatus->toolTip().contains(note), qPrintable(d->lblStatus->toolTip()));
    // The refused step left the history at a scene that can be shown: Back
    // and Forward go on without a box.
    PressKey(*d, Qt::Key_Backspace);
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_Backspace, Qt::ShiftModifier);
    QVERIFY(WaitForPlot());
    QTest::qWait(50);
    QVERIFY(catcher.boxes().empty());
    QVERIFY(!HasEnded());
}

void NavigationLimitsTest::bookmarkBelowTheFloorIsRefusedAsItOpens() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("below.png");
    QVERIFY(SaveDeepBookmark(path, "0 0", "9e-100003", "20"));
    DisplaySettings settings;
    settings.askForOpenPath = [&](QWidget*, const QString&) { return path; };
    Parameters().SetDisplaySettings(settings);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    BoxCatcher catcher;
    PressKey(*d, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(catcher.boxes().size(), std::size_t(1));
    QVERIFY2(catcher.boxes()[0].text.contains("between 1e-100000 and 100"),
             qPrintable(catcher.boxes()[0].text));
    QVERIFY(!d->Controller().Deep());
    QVERIFY(!HasEnded());
}

// X -0.5 0.5, Y 0.5 1.5 at Steps 1920: the wheel forward over (960, 549)
// reaches a view whose y step no longer moves the walk in Single well
// before the corners' rounding is off by a 32nd. The notch there is
// refused with the offer of Ctrl+D; the picture is the last one shown, and
// Back goes on without a box.
void NavigationLimitsTest::wheelStopsWhereTheWalkStops() {
    SetTexts(Texts{"-0.5", "0.5", "0.5", "1.5", "1920", "1000"});
    BoxCatcher catcher;
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    for (int i = 0; i < 80 && !d->Controller().AtResolution(); ++i) {
        const Scene before = d->Controller().CurrentScene();
        Wheel(*d, QPoint(960, 549), 120);
        QVERIFY(QTest::qWaitFor([&] {
            return d->Controller().CurrentScene() != before || d->Controller().AtResolution();
        }));
        QVERIFY(WaitForPlot());
        QVERIFY(catcher.boxes().empty());
    }
    QVERIFY(d->Controller().AtResolution());
    QVERIFY2(d->lblStatus->toolTip().endsWith("Ctrl+D zooms on in deep"),
             qPrintable(d->lblStatus->toolTip()));
    QVERIFY(!IsBlank(*d));
    PressKey(*d, Qt::Key_Backspace);
    QVERIFY(WaitForPlot());
    QTest::qWait(50);
    QVERIFY(catcher.boxes().empty());
}

// A bookmark whose deep limit (2000000) the 16-bit Iterations field cannot
// hold: the field keeps its text, the status line and the copied command
// line give the deep limit, and Home, Run and saving go on without a box.
// A view outside the set, where every point escapes at once, keeps the
// limit cheap.
void NavigationLimitsTest::deepLimitAboveTheFieldStaysApart() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("limit.png");
    const QString saved = folder.filePath("saved.png");
    QVERIFY(SaveDeepBookmark(path, "2 2", "0.5", "2000000"));
    DisplaySettings settings;
    settings.askForOpenPath = [&](QWidget*, const QString&) { return path; };
    Parameters().SetDisplaySettings(settings);
    BoxCatcher catcher;
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    PressKey(*d, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QVERIFY(d->Controller().Deep());
    QCOMPARE(Parameters().txtIterations->text(), QString("50"));
    QCOMPARE(d->Controller().DeepLimit(), 2000000);
    QCOMPARE(d->StatusText(), QString("deep   Centre 2 2   Extent 0.5   Iterations 2000000"));
    QVERIFY(d->RenderCommand().contains("--iterations 2000000"));
    // A step keeps the deep limit; so does Back.
    PressKey(*d, Qt::Key_Right);
    QVERIFY(WaitForPlot());
    QCOMPARE(d->Controller().CurrentScene().deepIterations, 2000000);
    PressKey(*d, Qt::Key_Backspace);
    QVERIFY(WaitForPlot());
    QCOMPARE(d->SavePictureTo(saved), QString());
    QCOMPARE(QImage(saved).text("Iterations"), QString("2000000"));
    PressKey(*d, Qt::Key_Home);
    QVERIFY(WaitForPlot());
    QVERIFY(PressRun());
    QTest::qWait(50);
    QVERIFY(catcher.boxes().empty());
    QCOMPARE(Parameters().txtIterations->text(), QString("50"));
}

// `+` and `-` zoom about the centre: a bookmark's 130-digit centre keeps
// every digit through ten presses.
void NavigationLimitsTest::zoomKeysKeepTheCentreDigits() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("long.png");
    QVERIFY(SaveDeepBookmark(path, QString(kLongRe) + " " + kLongIm, "1e-10", "50"));
    DisplaySettings settings;
    settings.askForOpenPath = [&](QWidget*, const QString&) { return path; };
    Parameters().SetDisplaySettings(settings);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    PressKey(*d, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Minus,
                              Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Plus,
                              Qt::Key_Plus, Qt::Key_Plus}) {
        PressKey(*d, key, key == Qt::Key_Plus ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(WaitForPlot());
        const std::optional<DeepPlace> place = d->Controller().DeepView();
        QVERIFY(place);
        QCOMPARE(place->centreRe, std::string(kLongRe));
        QCOMPARE(place->centreIm, std::string(kLongIm));
    }
    // Seven in, three out: 1e-10 * 0.8^4.
    QVERIFY(std::fabs(ValueOf(d->Controller().DeepView()->extent) / 0.4096e-10 - 1) < 1e-12);
}

// A 16:9 client (1280 x 720): the default engine stretches its 4:3 view
// over it, the deep engine has square pixels. Ctrl+D keeps the point under
// the mouse at (1000, 150) within a pixel both ways.
void NavigationLimitsTest::ctrlDKeepsThePointUnderTheMouse() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    d->showNormal();
    d->resize(1280, 720);
    QTRY_COMPARE(d->size(), QSize(1280, 720));
    PressKey(*d, Qt::Key_Home);
    QVERIFY(WaitForPlot());
    const ViewCorners view = *d->LastScale();
    const QPoint mouse(1000, 150);
    QCursor::setPos(d->mapToGlobal(mouse));
    // The default view: x1 + (i + 1/2) / W (x2 - x1), y1 - (j + 1/2) / H (y1 - y2).
    const double px = view.x1 + (mouse.x() + 0.5) / 1280 * (double(view.x2) - view.x1);
    const double py = view.y1 - (mouse.y() + 0.5) / 720 * (double(view.y1) - view.y2);
    const double xPixel = (double(view.x2) - view.x1) / 1280;
    const double yPixel = (double(view.y1) - view.y2) / 720;
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    const std::optional<DeepPlace> place = d->Controller().DeepView();
    QVERIFY(place);
    // The deep view: re + (i + 1/2 - W/2) E / W, im + (H/2 - j - 1/2) E / W.
    const double spacing = ValueOf(place->extent) / 1280;
    const double dx = ValueOf(place->centreRe) + (mouse.x() + 0.5 - 640) * spacing - px;
    const double dy = ValueOf(place->centreIm) + (360 - mouse.y() - 0.5) * spacing - py;
    QVERIFY2(std::fabs(dx) <= spacing && std::fabs(dy) <= spacing,
             qPrintable(QString("%1 %2 against %3").arg(dx).arg(dy).arg(spacing)));
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QVERIFY(!d->Controller().Deep());
    const ViewCorners back = *d->LastScale();
    const double bx = back.x1 + (mouse.x() + 0.5) / 1280 * (double(back.x2) - back.x1) - px;
    const double by = back.y1 - (mouse.y() + 0.5) / 720 * (double(back.y1) - back.y2) - py;
    QVERIFY2(std::fabs(bx) <= xPixel && std::fabs(by) <= yPixel,
             qPrintable(QString("%1 %2").arg(bx).arg(by)));
}

// In deep mode at "0 1", 1e-300 wide on 1280 x 1024: a right press on
// pixel (100, 200) shows the point (100.5 - 640) 1e-300 / 1280 from 0 and
// (512 - 200.5) 1e-300 / 1280 from 1, to the digits the depth needs (some
// 300); the save dialog proposes a name from the deep view.
void NavigationLimitsTest::deepReadOutAndSaveNameComeFromTheDeepView() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("deep.png");
    QVERIFY(SaveDeepBookmark(path, "0 1", "1e-300", "50"));
    QString proposed;
    DisplaySettings settings;
    settings.askForOpenPath = [&](QWidget*, const QString&) { return path; };
    settings.askForPath = [&](QWidget*, const QString& name) {
        proposed = name;
        return QString();
    };
    Parameters().SetDisplaySettings(settings);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    PressKey(*d, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QTest::mousePress(d->windowHandle(), Qt::RightButton, {}, {100, 200});
    QTest::mouseRelease(d->windowHandle(), Qt::RightButton, {}, {100, 200});
    QTRY_VERIFY(!d->lblPosition->toolTip().isEmpty());
    const QStringList parts = d->lblPosition->toolTip().split("  ");
    QCOMPARE(parts.size(), 2);
    const mpfr_prec_t bits = 1200;
    deep::MpReal re = deep::DecimalToMp(parts[0].toStdString(), bits);
    deep::MpReal im = deep::DecimalToMp(parts[1].toStdString(), bits);
    // In units of the spacing 1e-300 / 1280: re should be -539.5, im - 1 311.5.
    const deep::MpReal spacing = deep::DecimalToMp("7.8125e-304", bits);
    mpfr_div(re.get(), re.get(), spacing.get(), MPFR_RNDN);
    mpfr_sub_ui(im.get(), im.get(), 1, MPFR_RNDN);
    mpfr_div(im.get(), im.get(), spacing.get(), MPFR_RNDN);
    QVERIFY2(std::fabs(mpfr_get_d(re.get(), MPFR_RNDN) + 539.5) < 0.01, qPrintable(parts[0]));
    QVERIFY2(std::fabs(mpfr_get_d(im.get(), MPFR_RNDN) - 311.5) < 0.01, qPrintable(parts[1]));
    QVERIFY(parts[1].size() < 330);

    PressKey(*d, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(QFileInfo(proposed).fileName() == "quarvel deep 0 1 1e-300.png",
             qPrintable(proposed));
}

void NavigationLimitsTest::anyErrorIsShownNeverFatal_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("the deep engine's") << 0 << "the extent must lie";
    QTest::newRow("a conversion's") << 1 << "not a decimal number";
    QTest::newRow("out of memory") << 2 << "memory";
}

// The one catch point shows whatever a handler raises, and the program goes on.
void NavigationLimitsTest::anyErrorIsShownNeverFatal() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QVERIFY(PressRun());
    BoxCatcher catcher;
    Dispatch([kind] {
        switch (kind) {
            case 0:
                throw deep::DeepSceneError("the extent must lie between 1e-100000 and 100");
            case 1:
                throw std::invalid_argument("not a decimal number");
            default:
                throw std::bad_alloc();
        }
    });
    QCOMPARE(catcher.boxes().size(), std::size_t(1));
    QVERIFY2(catcher.boxes()[0].text.contains(text), qPrintable(catcher.boxes()[0].text));
    QVERIFY(!HasEnded());
}

QTEST_MAIN(NavigationLimitsTest)
#include "tst_navigationlimits.moc"
