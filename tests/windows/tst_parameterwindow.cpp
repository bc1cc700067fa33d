// The parameter window: its design, focus, keys and Run.

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QToolTip>

#include "support/GuiSupport.h"

using namespace quarvel;
using namespace quarvel::testing;

// Checks the parameter window's start state, its fixed layout, its Tab chain, which keys press its
// buttons, and how an overlong paste is cut. A test with a matching _data slot runs once per row
// added there and fetches the columns by name. The program is started once and no init or cleanup
// resets it, so the tests share the one window that Parameters() returns. Qt Test runs the slots
// in declaration order, and that matters: the first test reads the start focus before tabOrder
// moves it, and design expects Steps 500 before altRPressesRun puts 10 there.
class ParameterWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }

    void startsAsPlainWindowWithFocusInXLow();
    void design_data();
    void design();
    void tabOrder_data();
    void tabOrder();
    void enterAndEscPressNothing_data();
    void enterAndEscPressNothing();
    void altRPressesRun();
    void longPasteIsCutWithANotice_data();
    void longPasteIsCutWithANotice();
};

void ParameterWindowTest::startsAsPlainWindowWithFocusInXLow() {
    frmQuarvel& p = Parameters();
    // Activation comes asynchronously from the window system, and QApplication::focusWidget() is
    // null until a window of the program is active.
    QVERIFY(WaitForFocus(p));
    QCOMPARE(p.windowTitle(), QString("Quarvel"));
    QCOMPARE(p.size(), QSize(222, 342));  // 3330 x 5130 twips
    // A QDialog handles Enter and Esc itself: Esc rejects it and Enter clicks its default button.
    // A plain window does neither, which enterAndEscPressNothing relies on.
    QVERIFY(qobject_cast<QDialog*>(&p) == nullptr);
    QVERIFY(p.isVisible());
    QCOMPARE(QApplication::focusWidget(), p.txtXLow);
}

// Every row of the design: kind, text, place and size in pixels (twips / 15).
void ParameterWindowTest::design_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    // Each row's tag is also the object name by which design() finds the control, so the two must
    // match exactly. The lines of the form are 40 pixels apart and a label shares its field's top:
    // Steps, the fifth, is at 32 + 4 * 40 = 192.
    QTest::newRow("txtXLow") << "QLineEdit"
                             << "-1.5" << QRect(96, 32, 81, 25);
    QTest::newRow("txtXHigh") << "QLineEdit"
                              << "1.5" << QRect(96, 72, 81, 25);
    QTest::newRow("txtYLow") << "QLineEdit"
                             << "-1.5" << QRect(96, 112, 81, 25);
    QTest::newRow("txtYHigh") << "QLineEdit"
                              << "1.5" << QRect(96, 152, 81, 25);
    QTest::newRow("txtSteps") << "QLineEdit"
                              << "500" << QRect(96, 192, 81, 25);
    QTest::newRow("txtIterations") << "QLineEdit"
                                   << "100" << QRect(96, 232, 81, 25);
    QTest::newRow("Label1") << "QLabel"
                            << "X Low" << QRect(8, 32, 81, 17);
    QTest::newRow("Label2") << "QLabel"
                            << "X High" << QRect(8, 72, 81, 17);
    QTest::newRow("Label3") << "QLabel"
                            << "Y Low" << QRect(8, 112, 81, 17);
    QTest::newRow("Label4") << "QLabel"
                            << "Y High" << QRect(8, 152, 81, 17);
    QTest::newRow("Label5") << "QLabel"
                            << "Steps" << QRect(8, 192, 81, 17);
    QTest::newRow("Label6") << "QLabel"
                            << "Iterations" << QRect(8, 232, 81, 17);
    QTest::newRow("Command1") << "QPushButton"
                              << "&Run" << QRect(8, 272, 81, 33);
    QTest::newRow("Command2") << "QPushButton"
                              << "E&xit" << QRect(112, 272, 81, 33);
}

// ... and the place stays whatever size the window takes.
void ParameterWindowTest::design() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    frmQuarvel& p = Parameters();
    auto* control = p.findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(control != nullptr);
    // Compares the exact class name, so a subclass with its own Q_OBJECT would fail here. A
    // mismatch returns from the test, which is why the last branch below can use its cast to
    // QPushButton without a null check.
    QCOMPARE(QString(control->metaObject()->className()), kind);
    QVERIFY(control->isVisible());
    QVERIFY(control->isEnabled());
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(field->text(), text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QVERIFY(label->buddy() == nullptr);
    } else {
        auto* button = qobject_cast<QPushButton*>(control);
        QCOMPARE(button->text(), text);
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    const QSize design = p.size();
    // One size larger than the design, one so small that most controls lie outside it, then the
    // design size again. A layout manager or anchoring would move or stretch the control in at
    // least one of them.
    for (const QSize size : {QSize(640, 700), QSize(100, 90), design}) {
        p.resize(size);
        QCOMPARE(control->geometry(), geometry);
    }
    p.showMaximized();
    QCOMPARE(control->geometry(), geometry);
    // The window is shared, so it leaves the maximized state and takes its measured size again for
    // the next row and the later tests.
    p.showNormal();
    p.resize(design);
    QCOMPARE(control->geometry(), geometry);
}

void ParameterWindowTest::tabOrder_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("to");
    const char* chain[] = {"txtXLow",  "txtXHigh",      "txtYLow",  "txtYHigh",
                           "txtSteps", "txtIterations", "Command1", "Command2"};
    const int n = static_cast<int>(std::size(chain));
    for (int i = 0; i < n; ++i) {
        // The modulo closes the chain into a ring: for i = 7, (7 + 1) % 8 = 0, so Tab from
        // Command2 leads to txtXLow. Each pass adds the step and its reverse, 16 rows in all.
        const char* next = chain[(i + 1) % n];
        QTest::addRow("Tab from %s", chain[i]) << chain[i] << false << next;
        QTest::addRow("Shift+Tab from %s", next) << next << true << chain[i];
    }
}

void ParameterWindowTest::tabOrder() {
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    QFETCH(QString, to);
    frmQuarvel& p = Parameters();
    QVERIFY(ActivateParameters());
    auto* start = p.findChild<QWidget*>(from);
    start->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), start);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab, so the
    // simulated key has to take that form.
    QTest::keyClick(start, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), p.findChild<QWidget*>(to));
}

void ParameterWindowTest::enterAndEscPressNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    // Key_Return is the main keyboard's key and Key_Enter the keypad's. Qt delivers them as
    // different keys, so each has its own row.
    QTest::newRow("Return in txtXLow") << "txtXLow" << int(Qt::Key_Return);
    QTest::newRow("Enter in txtSteps") << "txtSteps" << int(Qt::Key_Enter);
    QTest::newRow("Esc in txtIterations") << "txtIterations" << int(Qt::Key_Escape);
}

void ParameterWindowTest::enterAndEscPressNothing() {
    QFETCH(QString, field);
    QFETCH(int, key);
    frmQuarvel& p = Parameters();
    QVERIFY(ActivateParameters());
    // The spies are connected before the key is sent and count clicks however they arise, so an
    // access-key style click that lands late is counted too.
    QSignalSpy run(p.Command1, &QPushButton::clicked);
    QSignalSpy exit(p.Command2, &QPushButton::clicked);
    auto* edit = p.findChild<QLineEdit*>(field);
    edit->setFocus(Qt::OtherFocusReason);
    const QString before = edit->text();
    QTest::keyClick(edit, Qt::Key(key));
    QTest::qWait(300);  // longer than an animated click takes
    QCOMPARE(run.count(), 0);
    QCOMPARE(exit.count(), 0);
    QVERIFY(frmDisplay::Existing() == nullptr);
    QVERIFY(p.isVisible());
    QCOMPARE(edit->text(), before);
}

void ParameterWindowTest::altRPressesRun() {
    frmQuarvel& p = Parameters();
    // Few steps keep the plot that Run starts short. The 10 stays in the field afterwards.
    SetTexts({.steps = "10"});
    QVERIFY(ActivateParameters());
    QSignalSpy run(p.Command1, &QPushButton::clicked);
    // The key goes to a text field, not to the button, so this covers both the window-wide access
    // key and, further down, that the letter R is not typed into the field.
    QTest::keyClick(p.txtYHigh, Qt::Key_R, Qt::AltModifier);
    // The access key animates the click: it lands about 100 ms later.
    QTRY_COMPARE(run.count(), 1);
    QVERIFY(frmDisplay::Existing() != nullptr);
    QVERIFY(WaitForFocus(*frmDisplay::Existing()));
    QVERIFY(frmDisplay::Existing()->lblExpand->isVisible());
    QCOMPARE(p.txtYHigh->text(), QString("1.5"));  // the key typed nothing
    CloseDisplay();
}

void ParameterWindowTest::longPasteIsCutWithANotice_data() {
    QTest::addColumn<QString>("before");  // the field's text, '|' where the cursor is
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("notice");  // empty: none is shown

    const QString million(1'000'000, '7');
    // 1,000,000 - 32,767 = 967,233 characters are left out.
    QTest::newRow("a million characters") << "|" << million << QString(32767, '7')
                                          << "cut to 32,767 characters, the most a field "
                                             "holds: 967,233 characters were left out.";
    // The end of what was pasted goes, the text around it stays.
    QTest::newRow("into the middle")
        << "-|1.5" << QString(40000, '9') << "-" + QString(32763, '9') + "1.5"
        << "7,237 characters were left out.";
    QTest::newRow("exactly up to the limit")
        << "-1.|" << QString(32763, '5') << "-1." + QString(32764, '5').chopped(1) << "";
    // Characters, not code units: a pair of surrogates is never split.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each of these characters takes two QChars, so the 32,767 kept have a size() of 65,534. A
    // limit counted in QChars would stop after 16,383 of them and half of the next.
    QTest::newRow("one character too many, beyond the basic plane")
        << "|" << emoji.repeated(32768) << emoji.repeated(32767) << "1 character was left out.";
}

// A text put in beyond the limit is cut, and the user is told so at the
// field; the limit is far beyond any number.
void ParameterWindowTest::longPasteIsCutWithANotice() {
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QFETCH(QString, notice);
    frmQuarvel& p = Parameters();
    QVERIFY(ActivateParameters());
    QToolTip::hideText();  // the notice of a row before
    // hideText() hides the tip after a short delay. Without this wait an old notice could fail a
    // row that expects none, or be taken for the new one.
    QTRY_VERIFY(!QToolTip::isVisible());
    const qsizetype cursor = before.indexOf('|');
    // The bar's index is also the cursor position once the bar is removed: "-|1.5" gives "-1.5"
    // with the cursor at 1. The position is set after setText(), which moves the cursor to the
    // end.
    p.txtXHigh->setText(QString(before).remove(cursor, 1));
    p.txtXHigh->setFocus();
    p.txtXHigh->setCursorPosition(static_cast<int>(cursor));
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(p.txtXHigh, Qt::Key_V, Qt::ControlModifier);

    // The lengths are compared first so that a failure shows both numbers; the texts themselves,
    // up to 65,534 QChars long, are then checked without being printed.
    QCOMPARE(p.txtXHigh->text().size(), after.size());
    QVERIFY(p.txtXHigh->text() == after);
    if (notice.isEmpty()) {
        // Absence can't be waited for, so a notice gets 50 ms to appear before the row counts as
        // having none.
        QTest::qWait(50);
        QVERIFY2(!QToolTip::isVisible(), qPrintable(QToolTip::text()));
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        // The row holds only a fragment of the notice, and case is ignored so that the fragment
        // may also stand at the start of a sentence.
        QVERIFY2(QToolTip::text().contains(notice, Qt::CaseInsensitive),
                 qPrintable(QToolTip::text()));
    }
    p.txtXHigh->setText("1.5");
}

// The class is declared in a .cpp file, so the moc output for it has to be included here; without
// it the Q_OBJECT members would have no definitions.
QTEST_MAIN(ParameterWindowTest)
#include "tst_parameterwindow.moc"
