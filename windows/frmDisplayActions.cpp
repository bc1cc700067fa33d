// The display window's commands bound to their handlers: the one place that
// says what each row of kDisplayActions does.

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>

#include "navigation/ViewSteps.h"
#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/InputGate.h"
#include "windows/DisplayMenus.h"
#include "windows/NavigationInput.h"
#include "windows/frmDisplay.h"

namespace quarvel {

// Tells whether a row's condition holds at this moment; a value matching neither case counts as
// not applying.
bool frmDisplay::Applies(const ActionRow& row) const {
    switch (row.when) {
        case When::Always:
            return true;
        case When::ZoomDrag:
            return zoomBox_.Shown();
    }
    return false;
}

// Keeps a menu entry in step with the keys: a row marked ActsAtOnce runs here and now, while
// another goes through the input gate so that it cannot overtake input held before it.
void frmDisplay::PerformInTurn(Action id) {
    if (ActionRowOf(id).duringPlot == DuringPlot::ActsAtOnce) {
        Perform(id);
        return;
    }
    // The closure may run after the window is gone, so it holds a QPointer, which turns null on
    // destruction, and its own copy of the id.
    InputGate::Instance().RunInOrder([window = QPointer<frmDisplay>(this), id] {
        // The condition is asked when the turn comes, not when the entry was chosen, since a zoom
        // drag may have begun or ended in between.
        if (window && window->Applies(ActionRowOf(id))) {
            window->Perform(id);
        }
    });
}

// Does not ask Applies itself, so a caller has to check the row's condition first.
void frmDisplay::Perform(Action id) {
    if (closing_) {
        return;
    }
    Dispatch([&] {
        switch (id) {
            case Action::CancelZoom:
                // The release of this drag then draws nothing.
                controller_.CancelZoom();
                update(zoomBox_.Hide());
                break;
            case Action::Back:
                Back();
                break;
            case Action::Forward:
                Forward();
                break;
            case Action::ZoomIn:
                // 120 is Qt's angle delta for one notch of an ordinary wheel, so a key press zooms
                // by one notch, about the centre instead of the mouse.
                controller_.ZoomCentre(WheelScale(120));
                break;
            case Action::ZoomOut:
                controller_.ZoomCentre(WheelScale(-120));
                break;
            case Action::MoveLeft:
                controller_.PanByFraction(-kArrowPan, 0);
                break;
            case Action::MoveRight:
                controller_.PanByFraction(kArrowPan, 0);
                break;
            case Action::MoveUp:
                // Up is positive here, opposite to Qt's pixel rows, which grow downwards.
                controller_.PanByFraction(0, kArrowPan);
                break;
            case Action::MoveDown:
                controller_.PanByFraction(0, -kArrowPan);
                break;
            case Action::MoveLeftFar:
                controller_.PanByFraction(-kShiftArrowPan, 0);
                break;
            case Action::MoveRightFar:
                controller_.PanByFraction(kShiftArrowPan, 0);
                break;
            case Action::MoveUpFar:
                controller_.PanByFraction(0, kShiftArrowPan);
                break;
            case Action::MoveDownFar:
                controller_.PanByFraction(0, -kShiftArrowPan);
                break;
            case Action::Home:
                // The fields are read at each press, so the region typed now counts, not the one
                // last plotted.
                controller_.Home(fields_.TypedRegion());
                break;
            case Action::Dense:
                PlotDense();
                break;
            case Action::ToggleDeep:
                ToggleDeep();
                break;
            case Action::ZoomToMinibrot:
                LocateFeature(deep::FeatureKind::Minibrot);
                break;
            case Action::ZoomToMisiurewicz:
                LocateFeature(deep::FeatureKind::Misiurewicz);
                break;
            case Action::FullScreen:
                ToggleFullScreen();
                break;
            case Action::SavePicture:
                SavePictureAs();
                break;
            case Action::OpenPicture:
                OpenPictureAs();
                break;
            case Action::CopyPicture:
                CopyPicture();
                break;
            case Action::CopyCommand:
                QGuiApplication::clipboard()->setText(RenderCommand());
                break;
            case Action::NextPalette:
                // From a red rule the first press, in either direction, only switches to the
                // gradient colouring; later ones step through the palettes.
                StepPalette(1);
                break;
            case Action::PreviousPalette:
                StepPalette(-1);
                break;
            case Action::NextTransfer:
                // Goes forward only and wraps after four transfers: 3 becomes (3 + 1) % 4 = 0.
                StepTransfer();
                break;
            case Action::CycleColours:
                ToggleCycling();
                break;
            case Action::EditGradient:
                EditGradient();
                break;
            case Action::EngineColouring:
                // This also stops the cycling, whose next frame would otherwise choose a gradient
                // colouring again.
                UseEngineColouring();
                break;
            case Action::ShowMenuBar:
                menus_->OpenBar();
                break;
            case Action::ShowContextMenu: {
                // At the mouse when it is on the window, else at its middle.
                const QPoint mouse = mapFromGlobal(QCursor::pos());
                // The test needs window coordinates and the menu global ones. With an 800 by 600
                // client area at (100, 50), a mouse at (20, 20) maps to (-80, -30), outside, so
                // the menu opens at the middle, (399, 299), which is (499, 349) on the screen.
                menus_->OpenContext(mapToGlobal(rect().contains(mouse) ? mouse : rect().center()));
                break;
            }
        }
    });
}

}  // namespace quarvel
