#pragma once

#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QTimer>

#include "actions/DisplayActions.h"
#include "navigation/ViewController.h"
#include "picture/PictureFile.h"
#include "plotting/PlotOptions.h"
#include "plotting/Region.h"
#include "runtime/core/RuntimeError.h"
#include "runtime/qt/SingleInstance.h"
#include "runtime/qt/SurfaceForm.h"
#include "windows/DisplayFields.h"
#include "windows/DisplaySettings.h"
#include "windows/DragBox.h"
#include "windows/StepPreview.h"

class QLabel;

namespace quarvel {
class DisplayMenus;
class GradientEditor;
}

namespace quarvel {

// The display window: plots the typed region at every activation, zooms by
// a left drag and shows the coordinates under the mouse for other buttons.
// Its model (the region, the regions drawn, the plot and its rules) is a
// ViewController; the window forwards its gestures there, puts the picture
// on the screen as it grows and shows how a plot ended. Input made during a
// plot waits for its end (Esc stops it), but for the navigation steps (the
// wheel, the zoom keys, the arrows and Home), which end it and plot their
// region at once, showing the picture before them moved and scaled to the
// new region until the new plot's pixels replace it. Backspace and Alt+Left
// go back, Alt+Right and Shift+Backspace forward; a middle or Shift+left
// drag moves the picture and draws the region it then shows; F11 toggles
// full screen and plots again for the new size; a status line shows the
// scene; Ctrl+S saves the picture, Ctrl+C copies it, Ctrl+Shift+C copies
// the command line that renders it; Ctrl+O (or a picture dropped on either
// window) opens a saved picture's scene; Ctrl+0 makes the grid put a point
// on every pixel. The keys and the menus (F10, the Menu key) come from the
// table of commands (actions/DisplayActions.h). It knows the parameter
// window only as the fields it was handed.
class frmDisplay : public SurfaceForm {
    Q_OBJECT

  public:
    frmDisplay();
    ~frmDisplay() override;

    static frmDisplay& Instance() { return SingleInstance<frmDisplay>::Get(); }
    // The loaded instance, or nothing when the window is not open.
    static frmDisplay* Existing() { return SingleInstance<frmDisplay>::Existing(); }

    ViewController& Controller() { return controller_; }

    // The region: first and second corner, in the order given, not sorted.
    Single XLow() const { return controller_.CurrentRegion().XLow; }
    Single XHigh() const { return controller_.CurrentRegion().XHigh; }
    Single YLow() const { return controller_.CurrentRegion().YLow; }
    Single YHigh() const { return controller_.CurrentRegion().YHigh; }
    Region CurrentRegion() const { return controller_.CurrentRegion(); }

    // Whether a plot is running, and a stop request for it (as Esc).
    bool Plotting() const { return controller_.Plotting(); }
    void StopPlot();
    // Whether the last plot that ended was stopped before its end.
    bool LastPlotStopped() const { return controller_.LastPlotStopped(); }
    // Whether the progress bar is on the screen.
    bool ShowsProgress() const { return showsProgress_; }

    // Back to the region drawn before the last zoom, cleared and plotted
    // as a zoom is. Nothing when there is none.
    void Back() { controller_.Back(); }
    void Forward() { controller_.Forward(); }
    // The `quarvel --render` command line that reproduces the view
    // (Ctrl+Shift+C puts it on the clipboard).
    QString RenderCommand() const;
    // Ctrl+D: the default engine or deep, the view kept.
    void ToggleDeep();
    // M and Shift+M: the feature nearest the mouse (the centre without it),
    // looked for off this thread, then framed (ViewController).
    void LocateFeature(deep::FeatureKind kind);
    // What the status line says.
    QString StatusText() const;
    // Whether the picture before the last step is shown where the new
    // plot has not written yet.
    bool ShowsPreview() const { return preview_.Showing(); }
    // Whether the "waiting" mark is on the screen.
    bool ShowsWaiting() const { return showsWaiting_; }
    // The box of a zoom drag held during a plot, drawn until its turn
    // comes; empty when there is none.
    QRect HeldZoomBox() const { return heldBox_.Area(); }
    // Writes the picture to a PNG file; the message of a failure, or an
    // empty text.
    QString SavePictureTo(const QString& path);
    // Asks for a file name and saves there (Ctrl+S), off the window's
    // thread: a save asked for while another runs waits for it, and a
    // failure comes back as a message box.
    void SavePictureAs();
    // Whether a save asked for has not yet reported; waiting until every
    // one is written (their reports then wait in the event queue).
    static bool Saving();
    static void WaitForSaves();
    // Goes to the scene a saved picture keeps, as one navigation step: its
    // steps and iterations become the parameter window's texts (its region
    // texts stay). A file without the scene gives a message naming it.
    // Before the window's first activation it waits for it.
    void OpenPicture(const QString& path);
    // Sets the Steps text to the least, from the client area's larger side
    // up, whose grid puts a point on every pixel the region covers
    // (DenseSteps), and plots the region again as one navigation step
    // (Ctrl+0); where no Steps can, the status line says so and nothing
    // changes.
    void PlotDense();
    // Asks for a saved picture and opens it (Ctrl+O).
    void OpenPictureAs();
    // Puts the picture on the clipboard (Ctrl+C).
    void CopyPicture();
    // The picture of the client area, without the hint labels.
    QImage ClientPicture();

    // How this window's plots run and who answers its save dialog, from
    // the next plot and the next save on (the parameter window's Run hands
    // its settings over).
    void Use(const DisplaySettings& settings);
    // The fields it reads and sets from now on (Run hands over the
    // parameter window's); until then the default texts.
    void ReadFieldsFrom(DisplayFields& fields) { fields_.HandOver(fields); }

    // Runs a command of the table as its key does; the menus' entries call
    // this.
    void Perform(Action id);
    // F11: full screen or back; the picture is made again for the new size.
    void ToggleFullScreen();
    // The menu bar and the context menu.
    DisplayMenus& Menus() { return *menus_; }
    // The gradient editor, while it is open.
    GradientEditor* Editor() const { return editor_; }
    // Whether colour cycling runs; a frame of it (its timer's).
    bool Cycling() const { return cycle_.isActive(); }
    void CycleStep();

    QLabel* lblPosition;
    QLabel* lblExpand;
    // The region, steps and iterations on the screen.
    QLabel* lblStatus;

  protected:
    void OnLoad() override;
    void OnActivate() override;
    void OnMouseDown(Integer button, Integer shift, Single x, Single y) override;
    void OnMouseUp(Integer button, Integer shift, Single x, Single y) override;
    void OnMouseMove(Integer button, Integer shift, Single x, Single y) override;
    void OnResize() override;
    void PaintOverlay(QPainter& painter) override;

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Stepping(const ViewCorners& from, const ViewCorners& to);
    void PlotStarted();
    // Takes what the plot finished onto the screen, counting it as
    // covering the preview.
    void TakeChanges();
    // The client area as it is on the screen, without the overlays.
    QImage Displayed();
    void EndPreview();
    void ShowStatus();
    void PlotEnded(const ViewController::PlotEnd& end);
    void Tick();
    void ShowHints();
    QRect WaitingMark() const;
    // A pan drag's moves since its last step, as one navigation step.
    void TakePan();
    // Whether an input event belongs to a pan drag (a press that begins
    // one, or a move or release while one goes on): it passes the gate.
    bool IsPanInput(const QEvent& event) const;
    // Input held during a plot: a zoom drag's press and moves draw its box.
    void ShowHeldDrag(const QEvent& event);
    // The first picture made again, cleared, for the size the window has
    // now; also the picture on the screen after F11 (its resizes come within
    // the settling time of the toggle).
    void RefitFirstPicture();
    // What made the picture on the screen, for its file.
    PictureInfo SourceInfo() const;
    // Whether a command applies now (Esc cancels only a zoom drag).
    bool Applies(const ActionRow& row) const;
    // A menu's entry: the steps act at once, the others in the turn of
    // input held during a plot, as their keys would.
    void PerformInTurn(Action id);

    // The colouring commands (frmDisplayColours.cpp). The colouring shown
    // as a gradient colouring (a red rule's picture goes over to the deep
    // engine's gradient colouring).
    Colouring GradientColouring() const;
    void UseColouring(std::optional<Colouring> colouring, bool record = true);
    void StepPalette(int step);
    void StepTransfer();
    void UseEngineColouring();
    void ToggleCycling();
    void StopCycling();
    void EditGradient();
    // Colour cycling: 30 frames a second, 1/200 of the gradient a frame.
    static constexpr int kCycleMilliseconds = 33;
    static constexpr double kCycleStep = 0.005;

    // The progress bar's height, along the top of the client area.
    static constexpr int kProgressHeight = 4;

    // Before the controller, which reads them.
    HandedFields fields_;
    ViewController controller_;
    DisplayMenus* menus_;
    DisplaySettings settings_;
    QTimer tick_;
    QTimer cycle_;
    GradientEditor* editor_ = nullptr;
    QElapsedTimer plotClock_;
    bool showsProgress_ = false;
    bool showsWaiting_ = false;
    // The picture before the last navigation step, mapped onto the new
    // view, shown outside what the new plot has written.
    StepPreview preview_;
    // The zoom drag being made, while the left button is held.
    DragBox zoomBox_;
    // A pan drag: its press, where the mouse is, where its last step took
    // the picture, whether it has taken one, and a step waiting to run.
    std::optional<QPoint> panFrom_;
    QPoint panTo_;
    QPoint panStepped_;
    bool panStarted_ = false;
    bool panQueued_ = false;
    // The zoom drag held during a plot, drawn as it is made; the held
    // presses of zoom drags not yet delivered.
    DragBox heldBox_;
    int heldPresses_ = 0;
    // Closed: held input delivered to it opens nothing.
    bool closing_ = false;
    // A picture to open once the first activation has plotted.
    bool activated_ = false;
    QString pendingPicture_;
    // A window manager may give the maximized window its final size only
    // while the first picture is made or just after: that picture is then
    // made again for the size the window ends up with. Any other plot, or
    // Esc, keeps the picture as it is from then on.
    enum class FirstPicture { NotYet, Making, Made, Kept };
    FirstPicture first_ = FirstPicture::NotYet;
    QSize firstSize_;          // the client size it is made for
    QElapsedTimer firstMade_;  // since it was made
    bool refit_ = false;       // made again once the running plot has ended
    QElapsedTimer fullScreenToggled_;  // since the last F11
    // Why the last Ctrl+0 changed nothing (cleared by the next, or a plot).
    std::string denseNote_;
};

}  // namespace quarvel
