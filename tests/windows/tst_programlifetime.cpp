// How the program ends: when no window is open, and at Exit.

#include <QSignalSpy>

#include "support/GuiSupport.h"

using namespace quarvel;
using namespace quarvel::testing;

class ProgramLifetimeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }

    void closingOneWindowKeepsTheProgram();
    void closingBothWindowsEndsTheProgram();
    void altXEndsTheProgramWithStatusZero();  // last: nothing runs after End
};

void ProgramLifetimeTest::closingOneWindowKeepsTheProgram() {
    SetTexts({.steps = "10"});
    QVERIFY(PressRun());
    bool displayStillOpen = false;
    QTimer::singleShot(0, [] { Parameters().close(); });
    QTimer::singleShot(300, [&] {
        displayStillOpen = frmDisplay::Existing() != nullptr;
        CloseDisplay();
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(displayStillOpen);  // the program ran on until then
    QVERIFY(!HasEnded());
    StartUp(Parameters());  // the next test needs a running program again
}

void ProgramLifetimeTest::closingBothWindowsEndsTheProgram() {
    QVERIFY(PressRun());
    QTimer::singleShot(0, [] {
        CloseDisplay();
        Parameters().close();
    });
    QCOMPARE(QApplication::exec(), 0);
    StartUp(Parameters());
}

void ProgramLifetimeTest::altXEndsTheProgramWithStatusZero() {
    QVERIFY(PressRun());
    QVERIFY(ActivateParameters());
    QSignalSpy exitClicked(Parameters().Command2, &QPushButton::clicked);
    // Exit is clicked inside the key press, not after the 100 ms that an
    // access key shows its button pressed.
    int clickedInThePress = -1;
    QTimer::singleShot(0, [&] {
        QTest::keyClick(Parameters().txtXLow, Qt::Key_X, Qt::AltModifier);
        clickedInThePress = exitClicked.count();
    });
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(clickedInThePress, 1);
    QCOMPARE(exitClicked.count(), 1);
    QVERIFY(HasEnded());
    QVERIFY(frmDisplay::Existing() == nullptr);
    QVERIFY(!Parameters().isVisible());
    // No handler runs after End: Run opens nothing.
    Parameters().Command1->click();
    QVERIFY(frmDisplay::Existing() == nullptr);
}

QTEST_MAIN(ProgramLifetimeTest)
#include "tst_programlifetime.moc"
