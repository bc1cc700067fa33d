// The display window: Run, activation, the hint labels and error reports.
//
// The screen is 1280 x 1024 and the window fills it, so the default view
// (-2, 1.5)-(2, -1.5) puts x at pixel column floor((x + 2) * 320) and y at
// row floor((1.5 - y) * 1024 / 3). Sample points of a walk with S steps lie
// at x = -1.5 + 3k/S (likewise y); the pixels below are chosen well inside
// their squares, and their colours follow from c by hand.

#include <QLabel>

#include "runtime/core/Colour.h"
#include "support/GuiSupport.h"

using namespace quarvel;
using namespace quarvel::testing;

namespace {

const QRect kScreen(0, 0, 1280, 1024);

}  // namespace

class DisplayWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }
    void cleanup() { KeepDisplayPictureIfFailed(); }
    void init() {
        CloseDisplay();
        SetTexts({});
    }

    void loadMaximizesAndDrawsNothing();
    void runOpensMaximizedAndDraws();
    void secondRunDrawsAgainWithoutClearing();
    void secondRunKeepsARestoredSize();
    void restoredTakesItsDesignSizeOnTheScreen_data();
    void restoredTakesItsDesignSizeOnTheScreen();
    void runAfterCloseOpensAFreshWindow();
    void badFieldIsReportedAndProgramGoesOn_data();
    void badFieldIsReportedAndProgramGoesOn();
    void messageSaysWhatToMend_data();
    void messageSaysWhatToMend();
    void longTextIsShortenedToFitTheScreen();
    void closedParameterWindowKeepsTheTexts();
    void errorReopensAClosedParameterWindow();
};

void DisplayWindowTest::loadMaximizesAndDrawsNothing() {
    frmDisplay& d = frmDisplay::Instance();
    QCOMPARE(d.size(), QSize(312, 213));  // 4680 x 3195 twips
    QVERIFY(!d.IsLoaded());
    d.Load();
    QVERIFY(d.IsLoaded());
    QCOMPARE(d.GetWindowState(), Form::WindowState::Maximized);
    QVERIFY(!d.isVisible());
    QVERIFY(!d.LastScale());
    QVERIFY(!d.lblPosition->isVisibleTo(&d));
    QVERIFY(!d.lblExpand->isVisibleTo(&d));
    QVERIFY(IsBlank(d));
}

void DisplayWindowTest::runOpensMaximizedAndDraws() {
    QVERIFY(ActivateParameters());
    QTest::mouseClick(Parameters().Command1, Qt::LeftButton);
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(d != nullptr);
    // Loaded and shown; its activation, and so the plot, is still to come.
    QVERIFY(d->isVisible());
    QVERIFY(!d->LastScale());
    QVERIFY(!d->lblPosition->isVisible());
    QVERIFY(!d->lblExpand->isVisible());
    QVERIFY(WaitForFocus(*d));

    QCOMPARE(d->windowTitle(), QString("Quarvel Display"));
    QVERIFY(d->isMaximized());
    QCOMPARE(d->geometry(), kScreen);
    QCOMPARE(d->LastScale(), kDefaultView);
    QCOMPARE(RegionOf(*d), (Region{-1.5f, 1.5f, -1.5f, 1.5f}));
    QVERIFY(d->lblPosition->isVisible());
    QVERIFY(d->lblExpand->isVisible());
    QCOMPARE(d->lblPosition->text(), QString("Right mouse click for coordinates."));
    QCOMPARE(d->lblExpand->text(),
             QString("Left mouse press, move, release for expanded region view."));
    // At their design places (120, 720 and 120, 960 twips), at least their
    // design sizes, and large enough for the hint in this font.
    QCOMPARE(d->lblPosition->pos(), QPoint(8, 48));
    QCOMPARE(d->lblExpand->pos(), QPoint(8, 64));
    QVERIFY(d->lblPosition->width() >= 177 && d->lblPosition->height() == 17);
    QVERIFY(d->lblExpand->width() >= 177 && d->lblExpand->height() >= 33);
    QVERIFY(d->lblExpand->heightForWidth(d->lblExpand->width()) <= d->lblExpand->height());
    QVERIFY(d->lblPosition->sizeHint().width() <= d->lblPosition->width());

    // S = 500: a column every 1.92 pixels from 160, a row every 2.048 from 1024.
    // k = 5, j = 10: c = (-1.47, -1.44), |c|^2 = 4.23 > 4: n = 1, red 128.
    QCOMPARE(PixelAt(*d, 169, 1003), qRgb(128, 0, 0));
    // k = 245, j = 240: c = (-0.03, -0.06), inside the disc: black.
    QCOMPARE(PixelAt(*d, 630, 532), qRgb(0, 0, 0));
    // k = 270, j = 300: c = (0.12, 0.3), deep in the main cardioid: never
    // escapes, ends in the drawing colour.
    QCOMPARE(PixelAt(*d, 678, 409), TextColour(*d));
    // Left of the region (the view's margin) and a column between samples.
    QCOMPARE(PixelAt(*d, 100, 500), Background(*d));
    QCOMPARE(PixelAt(*d, 162, 600), Background(*d));
}

void DisplayWindowTest::secondRunDrawsAgainWithoutClearing() {
    // S = 100: columns every 9.6 pixels from 160, rows every 10.24 from 1024.
    SetTexts({.steps = "100"});
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QCOMPARE(PixelAt(*d, 169, 1013), qRgb(128, 0, 0));  // c = (-1.47, -1.47)
    QCOMPARE(PixelAt(*d, 179, 1003), qRgb(128, 0, 0));  // c = (-1.44, -1.44)

    // S = 50 paints columns 160, 179, 198 ... and with N = 1 every point
    // outside the disc ends in the drawing colour.
    SetTexts({.steps = "50", .iterations = "1"});
    QVERIFY(PressRun());
    QCOMPARE(frmDisplay::Existing(), d);
    QCOMPARE(PixelAt(*d, 179, 1003), TextColour(*d));   // drawn again
    QCOMPARE(PixelAt(*d, 169, 1013), qRgb(128, 0, 0));  // not cleared
}

void DisplayWindowTest::secondRunKeepsARestoredSize() {
    SetTexts({.steps = "10"});
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    d->showNormal();
    d->setGeometry(50, 60, 400, 300);
    SetTexts({.xLow = "-1", .steps = "10"});
    QVERIFY(PressRun());
    QCOMPARE(frmDisplay::Existing(), d);
    QVERIFY(!d->isMaximized());
    QCOMPARE(d->size(), QSize(400, 300));
    // W = 2.5, H = 3 >= W: M = 2 - 1.25 = 0.75.
    QCOMPARE(d->LastScale(), (ViewCorners{-1.75f, 1.5f, 2.25f, -1.5f}));
}

void DisplayWindowTest::restoredTakesItsDesignSizeOnTheScreen_data() {
    QTest::addColumn<bool>("throughTheForm");
    QTest::newRow("WindowState = Normal") << true;
    QTest::newRow("showNormal, as the title bar does") << false;
}

// Opened maximized, the window has no normal size of its own: restored, it
// takes its design (4680 x 3195 twips of client), whole on the 1280 x 1024
// screen, and the next Run plots into that size.
void DisplayWindowTest::restoredTakesItsDesignSizeOnTheScreen() {
    QFETCH(bool, throughTheForm);
    SetTexts({.steps = "10"});
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(d->isMaximized());
    if (throughTheForm) {
        d->SetWindowState(Form::WindowState::Normal);
    } else {
        d->showNormal();
    }
    QTRY_VERIFY(!d->isMaximized());
    QTRY_COMPARE(d->size(), QSize(312, 213));
    QVERIFY2(kScreen.contains(d->frameGeometry()),
             qPrintable(QString("frame at %1, %2, %3 x %4")
                            .arg(d->frameGeometry().x())
                            .arg(d->frameGeometry().y())
                            .arg(d->frameGeometry().width())
                            .arg(d->frameGeometry().height())));
    QVERIFY(PressRun());
    QCOMPARE(d->size(), QSize(312, 213));
    CloseDisplay();
}

void DisplayWindowTest::runAfterCloseOpensAFreshWindow() {
    SetTexts({.steps = "10"});
    QVERIFY(PressRun());
    QVERIFY(frmDisplay::Existing()->lblExpand->isVisible());
    CloseDisplay();
    QVERIFY(frmDisplay::Existing() == nullptr);
    QVERIFY(Parameters().isVisible());

    QVERIFY(ActivateParameters());
    QTest::mouseClick(Parameters().Command1, Qt::LeftButton);
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(d != nullptr);
    QVERIFY(!d->lblPosition->isVisible());
    QVERIFY(!d->lblExpand->isVisible());
    QVERIFY(WaitForFocus(*d));
    QVERIFY(d->isMaximized());
    QCOMPARE(d->geometry(), kScreen);
    QCOMPARE(d->LastScale(), kDefaultView);
    QVERIFY(d->lblPosition->isVisible());
    QVERIFY(d->lblExpand->isVisible());
}

void DisplayWindowTest::badFieldIsReportedAndProgramGoesOn_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("stored");  // region fields converted before it
    QTest::newRow("X Low not a number") << "txtXLow"
                                        << "abc"
                                        << "13"
                                        << "X Low" << 0;
    QTest::newRow("X High empty") << "txtXHigh"
                                  << ""
                                  << "13"
                                  << "X High" << 1;
    QTest::newRow("Y Low beyond Single") << "txtYLow"
                                         << "1e39"
                                         << "6"
                                         << "Y Low" << 2;
    QTest::newRow("Y High decimal comma") << "txtYHigh"
                                          << "1,5"
                                          << "13"
                                          << "Y High" << 3;
    QTest::newRow("Steps not a number") << "txtSteps"
                                        << "ten"
                                        << "13"
                                        << "Steps" << 4;
    QTest::newRow("Iterations beyond Integer") << "txtIterations"
                                               << "40000"
                                               << "6"
                                               << "Iterations" << 4;
}

void DisplayWindowTest::badFieldIsReportedAndProgramGoesOn() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, label);
    QFETCH(int, stored);
    SetTexts({.xLow = "-1", .xHigh = "1", .yLow = "-0.5", .yHigh = "0.5", .steps = "10"});
    Parameters().findChild<QLineEdit*>(field)->setText(text);

    // As a window manager may do, focus goes back to the display window as
    // soon as the box closes: that must not plot (and fail) again.
    BoxCatcher catcher([] {
        if (frmDisplay* d = frmDisplay::Existing()) {
            d->activateWindow();
        }
    });
    QVERIFY(ActivateParameters());
    QTest::mouseClick(Parameters().Command1, Qt::LeftButton);
    QTRY_COMPARE(catcher.boxes().size(), std::size_t(1));
    QTRY_VERIFY(IsFocusWindow(Parameters()));
    QTest::qWait(300);
    QCOMPARE(catcher.boxes().size(), std::size_t(1));
    QVERIFY(IsFocusWindow(Parameters()));
    QVERIFY(!HasEnded());

    const BoxCatcher::Box& box = catcher.boxes().front();
    QCOMPARE(box.title, QString("Quarvel"));
    QCOMPARE(box.parent, &Parameters());
    QVERIFY2(box.text.contains("'" + error + "'"), qPrintable(box.text));
    QVERIFY2(box.text.contains('"' + label + '"'), qPrintable(box.text));
    QVERIFY2(box.text.contains('"' + text + '"'), qPrintable(box.text));

    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(d != nullptr && d->isVisible());
    QVERIFY(!d->lblExpand->isVisible());  // the plot never ended
    const Region typed{-1.0f, 1.0f, -0.5f, 0.5f};
    const Region expected{stored > 0 ? typed.XLow : 0, stored > 1 ? typed.XHigh : 0,
                          stored > 2 ? typed.YLow : 0, stored > 3 ? typed.YHigh : 0};
    QCOMPARE(RegionOf(*d), expected);
    QVERIFY(IsBlank(*d));  // nothing was painted
}

void DisplayWindowTest::messageSaysWhatToMend_data() {
    QTest::addColumn<QStringList>("texts");  // "field=text", over a small default plot
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("fields");  // the line that names them, as typed
    QTest::addColumn<QString>("note");    // a part of the line below it

    const QString noStep = "The text comes to 0 steps: the grid needs at least one step.";
    const QString noIteration =
        "The text comes to 0 iterations: the colour needs at least one iteration.";
    const QString range =
        "is too large for the arithmetic: it must stay within \u00b13.402823E+38.";
    QTest::newRow("steps 0") << QStringList{"txtSteps=0"} << 11 << "Field \"Steps\": \"0\""
                             << noStep;
    QTest::newRow("steps 0.4") << QStringList{"txtSteps=0.4"} << 11 << "Field \"Steps\": \"0.4\""
                               << noStep;
    QTest::newRow("steps 1e-46") << QStringList{"txtSteps=1e-46"} << 11
                                 << "Field \"Steps\": \"1e-46\"" << noStep;
    QTest::newRow("iterations 0") << QStringList{"txtIterations=0"} << 6
                                  << "Field \"Iterations\": \"0\"" << noIteration;
    QTest::newRow("iterations 1e-46") << QStringList{"txtIterations=1e-46"} << 6
                                      << "Field \"Iterations\": \"1e-46\"" << noIteration;
    // The first point, (-3e38, -1.5), overflows in its second pass.
    QTest::newRow("x low far out")
        << QStringList{"txtXLow=-3e38"} << 6 << "Field \"X Low\": \"-3e38\""
        << "The sample point (-3E+38, -1.5) is too far out for the arithmetic: sample points "
           "must lie within about 1.844674E+19 of the origin.";
    // Two fields whose difference overflows while the view is fitted: both,
    // with the texts as typed.
    QTest::newRow("x difference beyond the range")
        << QStringList{"txtXLow=-3e38", "txtXHigh= 3E38"} << 6
        << "Fields \"X Low\": \"-3e38\" and \"X High\": \" 3E38\""
        << "X High - X Low " + range;
    QTest::newRow("margin beyond the range")
        << QStringList{"txtXLow=1.5e38", "txtXHigh=-1.5e38", "txtYLow=-1.5e38", "txtYHigh=1.5e38"}
        << 6
        << "Fields \"X Low\": \"1.5e38\", \"X High\": \"-1.5e38\", \"Y Low\": \"-1.5e38\" and "
           "\"Y High\": \"1.5e38\""
        << "The margin of the view " + range;
    QTest::newRow("y walk beyond the range after the first column")
        << QStringList{"txtXLow=0",     "txtXHigh=1e38", "txtYLow=2e38",
                       "txtYHigh=3e38", "txtSteps=1",    "txtIterations=1"}
        << 6 << "Fields \"Y Low\": \"2e38\" and \"Y High\": \"3e38\""
        << "The y value after the last row " + range;
    QTest::newRow("carriage return shown as \\r")
        << QStringList{"txtYLow=-1.5\r"} << 13 << "Field \"Y Low\": \"-1.5\\r\""
        << "";
}

// Each error keeps its number and description and names, on a line of its
// own, the fields that led to it with their texts, then what to mend.
void DisplayWindowTest::messageSaysWhatToMend() {
    QFETCH(QStringList, texts);
    QFETCH(int, error);
    QFETCH(QString, fields);
    QFETCH(QString, note);
    SetTexts({.steps = "10"});
    for (const QString& change : texts) {
        const qsizetype at = change.indexOf('=');
        Parameters().findChild<QLineEdit*>(change.left(at))->setText(change.mid(at + 1));
    }
    BoxCatcher catcher;
    QVERIFY(ActivateParameters());
    QTest::mouseClick(Parameters().Command1, Qt::LeftButton);
    QTRY_COMPARE(catcher.boxes().size(), std::size_t(1));

    const BoxCatcher::Box& box = catcher.boxes().front();
    const QStringList lines = box.text.split('\n');
    QVERIFY2(box.text.startsWith(QString("Run-time error '%1':\n\n").arg(error)),
             qPrintable(box.text));
    const qsizetype at = lines.indexOf(fields);
    QVERIFY2(at > 0, qPrintable(box.text));
    if (!note.isEmpty()) {
        QVERIFY2(at + 1 < lines.size() && lines[at + 1].contains(note), qPrintable(box.text));
    }
    QVERIFY2(!box.text.contains('\r'), qPrintable(box.text));
    QVERIFY(box.screen.contains(box.frame));
    QTRY_VERIFY(IsFocusWindow(Parameters()));
}

// The message shortens a long text in its middle so that the box fits the
// screen; the field keeps the whole text, and the next Run reads it again.
void DisplayWindowTest::longTextIsShortenedToFitTheScreen() {
    const QString longText = "1" + QString(9998, '0') + "2";
    SetTexts({.xLow = longText, .steps = "10"});
    BoxCatcher catcher;
    QVERIFY(ActivateParameters());
    QTest::mouseClick(Parameters().Command1, Qt::LeftButton);
    QTRY_COMPARE(catcher.boxes().size(), std::size_t(1));

    const BoxCatcher::Box& box = catcher.boxes().front();
    QVERIFY2(
        box.widestWord <= box.textWidth,
        qPrintable(QString("a word %1 px wide in %2 px").arg(box.widestWord).arg(box.textWidth)));
    QVERIFY2(box.screen.contains(box.frame),
             qPrintable(QString("box %1 px wide").arg(box.frame.width())));
    QVERIFY2(box.text.contains(QString("Field \"X Low\": \"1000")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QString("\u2026")) && box.text.contains("0002\""),
             qPrintable(box.text));
    QVERIFY2(box.text.size() < 300, qPrintable(box.text));
    QCOMPARE(Parameters().txtXLow->text(), longText);
}

void DisplayWindowTest::closedParameterWindowKeepsTheTexts() {
    SetTexts({.steps = "10"});
    QVERIFY(PressRun());
    QVERIFY(ActivateParameters());
    Parameters().txtXLow->setText("-1");
    Parameters().close();
    QVERIFY(!Parameters().isVisible());
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(d != nullptr && d->isVisible());
    d->activateWindow();
    QVERIFY(WaitForFocus(*d));
    QVERIFY(!HasEnded());
    QCOMPARE(RegionOf(*d), (Region{-1.0f, 1.5f, -1.5f, 1.5f}));
    QCOMPARE(d->LastScale(), (ViewCorners{-1.75f, 1.5f, 2.25f, -1.5f}));
    Parameters().Show();
}

// The box goes back to the window that holds the fields, even when the user
// had closed it.
void DisplayWindowTest::errorReopensAClosedParameterWindow() {
    SetTexts({.steps = "10"});
    QVERIFY(PressRun());
    QVERIFY(ActivateParameters());
    Parameters().txtYHigh->setText("x");
    Parameters().close();
    BoxCatcher catcher;
    frmDisplay::Existing()->activateWindow();
    QTRY_COMPARE(catcher.boxes().size(), std::size_t(1));
    QVERIFY(catcher.boxes().front().text.contains("\"Y High\""));
    QTRY_VERIFY(IsFocusWindow(Parameters()));
    QVERIFY(Parameters().isVisible());
    QCOMPARE(Parameters().txtYHigh->text(), QString("x"));
}

QTEST_MAIN(DisplayWindowTest)
#include "tst_displaywindow.moc"
