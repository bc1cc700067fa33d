// The display window's commands from the action table: the key map against
// the rules it replaced, over random keys and modifiers; the menus' entries,
// what choosing them does, and their turn during a plot and on a closing
// window.
//
// The default region's view on the 1280 x 1024 screen is (-2, 1.5)-(2, -1.5)
// (four thirds as wide as high): a notch in about the centre keeps 0.8 of
// it, (-1.6, 1.2)-(1.6, -1.2), the region -1.6 1.6 -1.2 1.2.

#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>

#include "support/GuiSupport.h"
#include "windows/ActionKeys.h"
#include "windows/DisplayMenus.h"
#include "windows/NavigationInput.h"

using namespace quarvel;
using namespace quarvel::testing;

Q_DECLARE_METATYPE(quarvel::Action)

namespace {

// What the window did with a key before its commands were a table: the
// branches of its key handler, in their order, written out again. The
// keypad's mark is dropped first: the step keys ignored it then, and now
// every key does (Alt with a keypad arrow goes back too).
std::optional<Action> Before(const QKeyEvent& pressed, bool zoomDrag) {
    const QKeyEvent event(QEvent::KeyPress, pressed.key(),
                          pressed.modifiers() & ~Qt::KeypadModifier);
    const int key = event.key();
    const Qt::KeyboardModifiers m = event.modifiers();
    if (key == Qt::Key_Escape && zoomDrag) {
        return Action::CancelZoom;
    }
    if ((key == Qt::Key_Backspace && m == Qt::NoModifier) ||
        (key == Qt::Key_Left && m == Qt::AltModifier)) {
        return Action::Back;
    }
    if ((key == Qt::Key_Backspace && m == Qt::ShiftModifier) ||
        (key == Qt::Key_Right && m == Qt::AltModifier)) {
        return Action::Forward;
    }
    if (key == Qt::Key_F11 && m == Qt::NoModifier) {
        return Action::FullScreen;
    }
    if (key == Qt::Key_D && m == Qt::ControlModifier) {
        return Action::ToggleDeep;
    }
    if (key == Qt::Key_C && m == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return Action::CopyCommand;
    }
    if (key == Qt::Key_0 && m == Qt::ControlModifier) {
        return Action::Dense;
    }
    const bool shift = m == Qt::ShiftModifier;
    if (m == Qt::NoModifier || shift) {
        switch (key) {
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                return Action::ZoomIn;
            case Qt::Key_Minus:
                return Action::ZoomOut;
            case Qt::Key_Left:
                return shift ? Action::MoveLeftFar : Action::MoveLeft;
            case Qt::Key_Right:
                return shift ? Action::MoveRightFar : Action::MoveRight;
            case Qt::Key_Up:
                return shift ? Action::MoveUpFar : Action::MoveUp;
            case Qt::Key_Down:
                return shift ? Action::MoveDownFar : Action::MoveDown;
            case Qt::Key_Home:
                if (!shift) {
                    return Action::Home;
                }
                break;
            default:
                break;
        }
    }
    if (event.matches(QKeySequence::Save)) {
        return Action::SavePicture;
    }
    if (event.matches(QKeySequence::Open)) {
        return Action::OpenPicture;
    }
    if (event.matches(QKeySequence::Copy)) {
        return Action::CopyPicture;
    }
    // Keys that did nothing then and open the menus now.
    if (key == Qt::Key_F10 && m == Qt::NoModifier) {
        return Action::ShowMenuBar;
    }
    if ((key == Qt::Key_Menu && m == Qt::NoModifier) ||
        (key == Qt::Key_F10 && m == Qt::ShiftModifier)) {
        return Action::ShowContextMenu;
    }
    // Keys that did nothing then and colour the picture now.
    if (key == Qt::Key_P && (m == Qt::NoModifier || m == Qt::ShiftModifier)) {
        return m == Qt::NoModifier ? Action::NextPalette : Action::PreviousPalette;
    }
    if (key == Qt::Key_T && m == Qt::NoModifier) {
        return Action::NextTransfer;
    }
    if (key == Qt::Key_C && m == Qt::NoModifier) {
        return Action::CycleColours;
    }
    if (key == Qt::Key_G && m == Qt::ControlModifier) {
        return Action::EditGradient;
    }
    if (key == Qt::Key_R && m == Qt::ControlModifier) {
        return Action::EngineColouring;
    }
    return std::nullopt;
}

// The input that passed the gate during a plot then: the steps, and F11
// (its new size stops the plot and makes the picture again).
bool WasStep(std::optional<Action> action) {
    return action && ((*action >= Action::ZoomIn && *action <= Action::Dense) ||
                      *action == Action::FullScreen);
}

// What the key map makes of a key now: its row, if that applies.
std::optional<Action> Now(const QKeyEvent& event, bool zoomDrag) {
    const ActionRow* row = ActionOfKey(event);
    if (row == nullptr || (row->when == When::ZoomDrag && !zoomDrag)) {
        return std::nullopt;
    }
    return row->id;
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMenu* MenuOf(QMenuBar& bar, std::string_view title) {
    for (QAction* action : bar.actions()) {
        if (action->menu() != nullptr && action->text() == Text(title)) {
            return action->menu();
        }
    }
    return nullptr;
}

}  // namespace

class DisplayCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }
    void init() { StartWithTexts(Texts{"-1.5", "1.5", "-1.5", "1.5", "120", "50"}); }
    void cleanup() { QVERIFY(EndWithPlotStopped()); }

    void everyKeyOfTheTableIsItsRow_data();
    void everyKeyOfTheTableIsItsRow();
    void keyMapAsBeforeOverRandomKeys();
    void menusHoldEveryEntry();
    void entriesDoWhatTheirKeysDo();
    void f10OpensTheMenuBarAndItHidesAgain();
    void menuKeyOpensTheContextMenu();
    void entryDuringAPlotTakesItsTurn();
    void entryHeldForAClosingWindowOpensNothing();
};

void DisplayCommandsTest::everyKeyOfTheTableIsItsRow_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<Action>("action");
    for (const ActionRow& row : kDisplayActions) {
        for (const std::string_view key : row.keys) {
            if (!key.empty()) {
                QTest::addRow("%s %s", row.name.data(), Text(key).toUtf8().constData())
                    << Text(key) << row.id;
            }
        }
    }
}

void DisplayCommandsTest::everyKeyOfTheTableIsItsRow() {
    // The text the menus and the documents show is the key Qt reads, and
    // pressing it runs its row, from the keypad too.
    QFETCH(QString, key);
    QFETCH(Action, action);
    const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
    QCOMPARE(sequence.count(), 1);
    QVERIFY(sequence[0].key() != Qt::Key_unknown);
    for (const Qt::KeyboardModifiers extra :
         {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::KeypadModifier}}) {
        const QKeyEvent event(QEvent::KeyPress, sequence[0].key(),
                              sequence[0].keyboardModifiers() | extra);
        const ActionRow* row = ActionOfKey(event);
        QVERIFY(row != nullptr);
        QCOMPARE(row->id, action);
    }
}

void DisplayCommandsTest::keyMapAsBeforeOverRandomKeys() {
    // Keys that the branches named, their neighbours and some they never
    // named, with any of the modifiers, during a zoom drag or not.
    const int keys[] = {Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Left,   Qt::Key_Right,
                        Qt::Key_Up,     Qt::Key_Down,      Qt::Key_Home,   Qt::Key_End,
                        Qt::Key_F10,    Qt::Key_F11,       Qt::Key_F12,    Qt::Key_Menu,
                        Qt::Key_D,      Qt::Key_C,         Qt::Key_S,      Qt::Key_O,
                        Qt::Key_V,      Qt::Key_0,         Qt::Key_1,      Qt::Key_Plus,
                        Qt::Key_Equal,  Qt::Key_Minus,     Qt::Key_Insert, Qt::Key_Copy,
                        Qt::Key_Tab,    Qt::Key_Return,    Qt::Key_Space,  Qt::Key_Delete,
                        Qt::Key_P,      Qt::Key_T,         Qt::Key_G,      Qt::Key_R};
    const Qt::KeyboardModifier modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier,
                                              Qt::AltModifier, Qt::MetaModifier,
                                              Qt::KeypadModifier};
    QRandomGenerator random(27);
    for (int i = 0; i < 8000; ++i) {
        const int key = keys[random.bounded(static_cast<int>(std::size(keys)))];
        Qt::KeyboardModifiers held;
        for (const Qt::KeyboardModifier modifier : modifiers) {
            // Few at a time, as people press them.
            if (random.bounded(3) == 0) {
                held |= modifier;
            }
        }
        const bool zoomDrag = random.bounded(2) == 0;
        const QKeyEvent event(QEvent::KeyPress, key, held);
        const std::optional<Action> before = Before(event, zoomDrag);
        const std::optional<Action> now = Now(event, zoomDrag);
        const QString what = QKeySequence(QKeyCombination(held, Qt::Key(key))).toString();
        QVERIFY2(now == before, qPrintable(what));
        // The gate lets through the steps, as it did.
        QCOMPARE(IsNavigation(event), WasStep(Before(event, false)));
    }
}

void DisplayCommandsTest::menusHoldEveryEntry() {
    QVERIFY(PressRun());
    frmDisplay& d = *frmDisplay::Existing();
    DisplayMenus& menus = d.Menus();
    QVERIFY(!menus.Bar().isVisible());
    for (const ActionRow& row : kDisplayActions) {
        QAction* entry = menus.EntryOf(row.id);
        if (row.menu == Menu::None) {
            QVERIFY2(entry == nullptr, row.name.data());
            continue;
        }
        QVERIFY2(entry != nullptr, row.name.data());
        QCOMPARE(entry->objectName(), Text(row.name));
        // Its text and first key, as a menu shows a shortcut; no shortcut of
        // its own, which would pass the key by the gate.
        QCOMPARE(entry->text(), Text(row.menuText) + "\t" + Text(row.keys[0]));
        QVERIFY(entry->shortcut().isEmpty());
        QVERIFY(menus.Context().actions().contains(entry));
        for (const MenuTitle& title : kMenuTitles) {
            QMenu* menu = MenuOf(menus.Bar(), title.title);
            QVERIFY(menu != nullptr);
            QCOMPARE(menu->actions().contains(entry), title.menu == row.menu);
        }
    }
}

void DisplayCommandsTest::entriesDoWhatTheirKeysDo() {
    QVERIFY(PressRun());
    frmDisplay& d = *frmDisplay::Existing();
    DisplayMenus& menus = d.Menus();
    const Region typed{-1.5f, 1.5f, -1.5f, 1.5f};
    const Region zoomed{-1.6f, 1.6f, -1.2f, 1.2f};
    menus.EntryOf(Action::ZoomIn)->trigger();
    QCOMPARE(RegionOf(d), zoomed);
    QVERIFY(WaitForPlot());
    menus.EntryOf(Action::Home)->trigger();
    QCOMPARE(RegionOf(d), typed);
    QVERIFY(WaitForPlot());
    menus.EntryOf(Action::Back)->trigger();
    QCOMPARE(RegionOf(d), zoomed);
    QVERIFY(WaitForPlot());
    menus.EntryOf(Action::Forward)->trigger();
    QCOMPARE(RegionOf(d), typed);
    QVERIFY(WaitForPlot());
    QGuiApplication::clipboard()->setText(QStringLiteral("nothing yet"));
    menus.EntryOf(Action::CopyCommand)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("quarvel --render quarvel.png --region -1.5 1.5 -1.5 1.5 --steps 120 "
                     "--iterations 50 --size %1x%2")
                 .arg(d.width())
                 .arg(d.height()));
    const bool full = d.isFullScreen();
    menus.EntryOf(Action::FullScreen)->trigger();
    QCOMPARE(d.isFullScreen(), !full);
    menus.EntryOf(Action::FullScreen)->trigger();
    QCOMPARE(d.isFullScreen(), full);
}

void DisplayCommandsTest::f10OpensTheMenuBarAndItHidesAgain() {
    QVERIFY(PressRun());
    frmDisplay& d = *frmDisplay::Existing();
    const QImage before = d.ClientPicture();
    PressKey(d, Qt::Key_F10);
    QMenuBar& bar = d.Menus().Bar();
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(bar.width(), d.width());
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    QCOMPARE(QApplication::activePopupWidget(), MenuOf(bar, kMenuTitles[0].title));
    QApplication::activePopupWidget()->close();
    QVERIFY(QTest::qWaitFor([&] { return !bar.isVisible(); }));
    // The picture was not made again for a smaller client area.
    QCOMPARE(d.ClientPicture(), before);
    // The keys reach the window again.
    PressKey(d, Qt::Key_Minus);
    QCOMPARE(RegionOf(d), (Region{-2.5f, 2.5f, -1.875f, 1.875f}));
}

void DisplayCommandsTest::menuKeyOpensTheContextMenu() {
    QVERIFY(PressRun());
    frmDisplay& d = *frmDisplay::Existing();
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers{}},
          std::pair{Qt::Key_F10, Qt::KeyboardModifiers{Qt::ShiftModifier}}}) {
        PressKey(d, key, modifiers);
        QVERIFY(QTest::qWaitFor([&] { return d.Menus().Context().isVisible(); }));
        d.Menus().Context().close();
        QVERIFY(QTest::qWaitFor([&] { return !d.Menus().Context().isVisible(); }));
    }
    QVERIFY(!d.Menus().Bar().isVisible());
}

void DisplayCommandsTest::entryDuringAPlotTakesItsTurn() {
    // A step chosen from the menu ends the plot at once, as its key does;
    // anything else waits for the plot's end, as its key would.
    QGuiApplication::clipboard()->setText(QStringLiteral("nothing yet"));
    frmDisplay* d = StartSlowPlot();
    QVERIFY(d);
    d->Menus().EntryOf(Action::CopyCommand)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("nothing yet"));
    QVERIFY(d->Plotting());
    d->Menus().EntryOf(Action::ZoomOut)->trigger();
    // Worked as in the navigation test: 1.25 of the view (-0.2667, 0.2)-
    // (0.2667, -0.2) about its centre.
    QCOMPARE(RegionOf(*d), (Region{-0.333333343f, 0.333333343f, -0.25f, 0.25f}));
    QVERIFY(WaitForPlot(10000));
    // Its turn came after the plot: it copies the view then shown.
    QCOMPARE(QGuiApplication::clipboard()->text(), d->RenderCommand());
}

void DisplayCommandsTest::entryHeldForAClosingWindowOpensNothing() {
    int asked = 0;
    DisplaySettings settings;
    settings.askForPath = [&asked](QWidget*, const QString&) {
        ++asked;
        return QString();
    };
    QPointer<frmDisplay> d = StartSlowPlot(settings);
    QVERIFY(d);
    d->Menus().EntryOf(Action::SavePicture)->trigger();
    QCOMPARE(asked, 0);
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(WaitForPlot());
    QCoreApplication::processEvents();
    QCOMPARE(asked, 0);
    // The same entry on an open window asks.
    QVERIFY(PressRun());
    frmDisplay::Existing()->Menus().EntryOf(Action::SavePicture)->trigger();
    QCOMPARE(asked, 1);
}

QTEST_MAIN(DisplayCommandsTest)
#include "tst_displaycommands.moc"
