// How the program ends: when no window is open, and at Exit.

#include <QSignalSpy>
#include <chrono>
#include <optional>

#include "support/GuiSupport.h"

using namespace quarvel;
using namespace quarvel::testing;
using namespace std::chrono_literals;

namespace {

// Runs the event loop until the program ends it, with its exit status. A
// program that has not ended within the limit is stopped there: nothing,
// so that the test fails in seconds and says why, not at CTest's timeout.
std::optional<int> ExecUntilEnd(std::chrono::milliseconds limit = 5s) {
    bool expired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        expired = true;
        QCoreApplication::exit(-1);
    });
    guard.start(limit);
    const int status = QApplication::exec();
    if (expired) {
        return std::nullopt;
    }
    return status;
}

}  // namespace

// Fails the test when the program did not end (the guard stopped it) or
// ended with another status than 0.
#define QUARVEL_VERIFY_ENDS_WITH_ZERO(status, when)                                 \
    do {                                                                            \
        QVERIFY2((status).has_value(), "the program did not end within 5 s " when); \
        QCOMPARE(*(status), 0);                                                     \
    } while (false)

class ProgramLifetimeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }

    void aProgramThatDoesNotEndIsStopped();
    void closingOneWindowKeepsTheProgram();
    void closingBothWindowsEndsTheProgram();
    void altXEndsTheProgramWithStatusZero();  // last: nothing runs after End
};

// The guard itself: nothing ends the program here.
void ProgramLifetimeTest::aProgramThatDoesNotEndIsStopped() {
    QVERIFY(!ExecUntilEnd(100ms).has_value());
    QVERIFY(!HasEnded());
    QVERIFY(Parameters().isVisible());
}

void ProgramLifetimeTest::closingOneWindowKeepsTheProgram() {
    SetTexts({.steps = "10"});
    QVERIFY(PressRun());
    bool displayStillOpen = false;
    QTimer::singleShot(0, [] { Parameters().close(); });
    QTimer::singleShot(300, [&] {
        displayStillOpen = frmDisplay::Existing() != nullptr;
        CloseDisplay();
    });
    const std::optional<int> status = ExecUntilEnd();
    QUARVEL_VERIFY_ENDS_WITH_ZERO(status, "after both windows were closed one after the other");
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
    const std::optional<int> status = ExecUntilEnd();
    QUARVEL_VERIFY_ENDS_WITH_ZERO(status, "after both windows were closed");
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
    const std::optional<int> status = ExecUntilEnd();
    QUARVEL_VERIFY_ENDS_WITH_ZERO(status, "after Alt+X");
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
