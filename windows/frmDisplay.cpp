#include "windows/frmDisplay.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include <QClipboard>
#include <QCursor>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include "deep/DeepSurfaceEngine.h"
#include "navigation/DeepSteps.h"
#include "navigation/DenseSteps.h"
#include "navigation/ViewSteps.h"
#include "navigation/ZoomRegion.h"
#include "picture/PictureEntries.h"
#include "picture/PictureFile.h"
#include "picture/PictureName.h"
#include "picture/PictureSaver.h"
#include "runtime/core/Conversions.h"
#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/ImageMemory.h"
#include "runtime/qt/InputGate.h"
#include "runtime/qt/MouseArguments.h"
#include "runtime/qt/Twips.h"
#include "windows/ActionKeys.h"
#include "windows/DisplayMenus.h"
#include "windows/DragBox.h"
#include "windows/NavigationInput.h"
#include "windows/PictureDialogs.h"
#include "windows/PictureDrop.h"

namespace quarvel {

namespace {

constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 3195;

// The widest read-out: two negative seven-digit numbers with exponents.
constexpr const char* kWidestPosition = "-8.888888E-38  -8.888888E-38";

// How often a running plot's progress goes on the screen (about 60 Hz).
constexpr int kTickMilliseconds = 16;

// How long after the first picture a new size of the window still makes it
// again: a window manager's late answer to the maximize (on a loaded
// machine it came more than 2 s late; with nothing done meanwhile the new
// picture only replaces one of the same view).
constexpr qint64 kSettleMilliseconds = 5000;

QLabel* MakeHint(QWidget& form, const char* name, const char* caption, int left, int top, int width,
                 int height) {
    auto* label = new QLabel(QString::fromLatin1(caption), &form);
    label->setObjectName(QString::fromLatin1(name));
    PlaceInTwips(*label, left, top, width, height);
    // Opaque, like a label of the form's own colour: readable on any picture.
    label->setAutoFillBackground(true);
    label->setVisible(false);
    return label;
}

// One saver for the program: a save goes on when its window closes, and
// the program waits for it at its end.
PictureSaver& Saver() {
    static PictureSaver* saver = new PictureSaver(QCoreApplication::instance());
    return *saver;
}

}  // namespace

frmDisplay::frmDisplay()
    : SurfaceForm(QStringLiteral("Quarvel Display"), kClientWidth, kClientHeight, OnClose::Unload),
      controller_(Surface(), fields_),
      menus_(new DisplayMenus(*this, [this](Action id) { PerformInTurn(id); })) {
    setObjectName(QStringLiteral("frmDisplay"));
    lblPosition =
        MakeHint(*this, "lblPosition", "Right mouse click for coordinates.", 120, 720, 2655, 255);
    lblExpand =
        MakeHint(*this, "lblExpand", "Left mouse press, move, release for expanded region view.",
                 120, 960, 2655, 495);
    lblExpand->setWordWrap(true);
    // The design sizes were made for a smaller font: the caption and the
    // widest coordinates would be cut short and the hint would wrap beyond
    // its two lines. Grow both labels to what this font needs, keeping their
    // places.
    const int needed = std::max(
        lblPosition->sizeHint().width(),
        lblPosition->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestPosition)) +
            2 * lblPosition->margin() + 2);
    lblPosition->resize(std::max(lblPosition->width(), needed), lblPosition->height());
    const int width = std::max(lblExpand->width(), lblPosition->width());
    lblExpand->resize(width, std::max(lblExpand->height(), lblExpand->heightForWidth(width)));
    // Above the hints, below the progress bar; shown from the first plot.
    lblStatus = MakeHint(*this, "lblStatus", "", 120, 90, 2655, 255);
    lblStatus->setTextInteractionFlags(Qt::NoTextInteraction);
    InputGate::LetThrough(*this, [this](const QEvent& event) {
        return IsNavigation(event) || IsPanInput(event);
    });
    InputGate::WatchHeld(*this, [this](const QEvent& event) { ShowHeldDrag(event); });
    controller_.SetClient({this->width(), height()});
    setAcceptDrops(true);

    tick_.setInterval(kTickMilliseconds);
    connect(&tick_, &QTimer::timeout, this, &frmDisplay::Tick);
    connect(&controller_, &ViewController::stepping, this, &frmDisplay::Stepping);
    connect(&Saver(), &PictureSaver::Saved, this, [this](const QString&, const QString& failure) {
        if (failure.isEmpty()) {
            return;
        }
        if (closing_) {
            // No box once the window began to close: the message stays.
            std::cerr << failure.toLocal8Bit().constData() << '\n';
            return;
        }
        QMessageBox::warning(this, QStringLiteral("Quarvel"), failure);
    });
    connect(&controller_, &ViewController::plotStarted, this, &frmDisplay::PlotStarted);
    connect(&controller_, &ViewController::plotEnded, this, &frmDisplay::PlotEnded);
    connect(&controller_, &ViewController::refused, this, &frmDisplay::ShowStatus);
    connect(&controller_, &ViewController::noted, this, &frmDisplay::ShowStatus);
    connect(&controller_, &ViewController::recoloured, this, [this] { TakeChanges(); });
    connect(&controller_, &ViewController::stepFailed, this, [](const std::exception_ptr& error) {
        // Through the one catch point, as if the gesture had raised it here.
        Dispatch([error] { std::rethrow_exception(error); });
    });
}

frmDisplay::~frmDisplay() {
    // Nothing may paint the picture once the window is gone.
    controller_.Close();
}

void frmDisplay::Use(const DisplaySettings& settings) {
    settings_ = settings;
    controller_.SetPlotOptions(settings.plot);
}

void frmDisplay::OnLoad() {
    SetWindowState(WindowState::Maximized);
}

void frmDisplay::OnActivate() {
    controller_.PlotTyped(fields_.TypedRegion());
    activated_ = true;
    if (!pendingPicture_.isEmpty()) {
        OpenPicture(std::exchange(pendingPicture_, QString()));
    }
}

void frmDisplay::OnMouseDown(Integer button, Integer shift, Single x, Single y) {
    if (PansFrom(button, shift) && !panFrom_ && !zoomBox_.Shown()) {
        // A pan drag: every move is a step, the picture moved at once.
        panFrom_ = MousePixel();
        panTo_ = *panFrom_;
        panStepped_ = *panFrom_;
        panStarted_ = false;
        if (button == 1) {
            return;
        }
    }
    if (button == 1) {
        if (heldPresses_ > 0 && --heldPresses_ == 0) {
            update(heldBox_.Hide());  // its drag has its turn: the zoom box takes over
        }
        controller_.PressCorner(x, y);
        update(zoomBox_.Start(MousePixel()));
        return;
    }
    // The read-out keeps its turn behind the input held (a middle press
    // passes the gate for its pan).
    // In deep mode the surface's view is its pixels: the point comes from
    // the deep place, with the digits its depth needs.
    std::string point = SingleToText(x) + "  " + SingleToText(y);
    if (const std::optional<DeepPlace>& deep = controller_.DeepView()) {
        const QPoint pixel = MousePixel();
        const auto [re, im] =
            DeepPointText(*deep, controller_.Client(), {pixel.x() + 0.5, pixel.y() + 0.5});
        point = re + "  " + im;
    }
    QPointer<QLabel> label(lblPosition);
    InputGate::Instance().RunInOrder([label, text = QString::fromStdString(point)] {
        if (label) {
            // Deep digits can outrun the label: their middle gives way, the
            // tool tip keeps them all.
            label->setText(label->fontMetrics().elidedText(
                text, Qt::ElideMiddle, label->contentsRect().width() - 2 * label->margin()));
            label->setToolTip(text);
        }
    });
}

void frmDisplay::OnMouseMove(Integer button, Integer /*shift*/, Single /*x*/, Single /*y*/) {
    if (panFrom_ && (button & 5) != 0) {
        panTo_ = MousePixel();
        if (!panQueued_) {
            // Moves that arrive before the step runs are taken at once.
            panQueued_ = true;
            QMetaObject::invokeMethod(this, &frmDisplay::TakePan, Qt::QueuedConnection);
        }
        return;
    }
    if (zoomBox_.Shown() && (button & 1) != 0) {
        update(zoomBox_.MoveTo(MousePixel()));
    }
}

void frmDisplay::OnMouseUp(Integer button, Integer /*shift*/, Single x, Single y) {
    if (panFrom_ && (button == 1 || button == 4)) {
        panTo_ = MousePixel();
        TakePan();
        panFrom_.reset();
        return;
    }
    if (button != 1) {
        return;
    }
    update(zoomBox_.Hide());
    controller_.ReleaseCorner(x, y);
}

void frmDisplay::OnResize() {
    controller_.SetClient({width(), height()});
    if (lblStatus->isVisible()) {
        ShowStatus();  // as much of it as the new width holds
    }
    if (fullScreenToggled_.isValid() && fullScreenToggled_.elapsed() < kSettleMilliseconds &&
        first_ != FirstPicture::NotYet) {
        // The window manager's answer to F11: the picture on the screen is
        // made again for the new client, whatever was done since.
        if (controller_.Plotting()) {
            refit_ = true;
            controller_.Stop();
        } else {
            RefitFirstPicture();
        }
        return;
    }
    if (size() == firstSize_) {
        return;
    }
    if (first_ == FirstPicture::Making) {
        // Its picture is for another size: stopped and made again.
        refit_ = true;
        controller_.Stop();
        return;
    }
    // Nothing done since: no press begun, no field changed.
    const ViewController::PictureSource& source = controller_.Source();
    if (first_ == FirstPicture::Made && firstMade_.elapsed() < kSettleMilliseconds &&
        controller_.CurrentRegion() == source.region &&
        fields_.StepsText().text == source.steps &&
        fields_.IterationsText().text == source.iterations) {
        RefitFirstPicture();
    }
}

void frmDisplay::ToggleFullScreen() {
    // The new size comes with a resize, maybe late and in more than one.
    fullScreenToggled_.start();
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void frmDisplay::RefitFirstPicture() {
    first_ = FirstPicture::Making;
    firstSize_ = size();
    controller_.PlotAgain();
}

void frmDisplay::StopPlot() {
    controller_.StopSearch();
    first_ = FirstPicture::Kept;
    refit_ = false;
    controller_.Stop();
}

void frmDisplay::PlotStarted() {
    if (preview_.TakeFresh()) {
        // The clearing before the step is hidden by the preview.
        Surface().TakeChanges();
        update();
    } else {
        EndPreview();
        // A zoom cleared the picture: that goes on the screen at once.
        TakeChanges();
    }
    if (first_ == FirstPicture::NotYet) {
        first_ = FirstPicture::Making;
        firstSize_ = size();
    } else if (first_ != FirstPicture::Making) {
        first_ = FirstPicture::Kept;
    }
    denseNote_.clear();
    ShowStatus();
    InputGate::Instance().Hold([this] { StopPlot(); });
    if (!tick_.isActive()) {
        plotClock_.start();
        tick_.start();
    }
}

void frmDisplay::ShowStatus() {
    const QString text = StatusText();
    // A deep centre's digits can outrun the window: their middle gives way
    // on the screen (Ctrl+Shift+C copies them all).
    const int room =
        std::max(0, width() - 2 * lblStatus->x() - 2 * lblStatus->margin() - 2 * lblStatus->frameWidth());
    lblStatus->setText(lblStatus->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    lblStatus->setToolTip(text);
    lblStatus->adjustSize();
    lblStatus->setVisible(true);
}

QString frmDisplay::StatusText() const {
    const Scene scene = controller_.CurrentScene();
    std::string text;
    if (scene.deep) {
        // The deep limit, which the Iterations field may not hold.
        text = "deep   Centre " + scene.deep->centreRe + " " + scene.deep->centreIm + "   Extent " +
               scene.deep->extent + "   Iterations " + std::to_string(scene.deepIterations);
    } else {
        text = "Region " + RegionToText(scene.region) + "   Steps " + std::to_string(scene.steps) +
               "   Iterations " + std::to_string(scene.iterations);
    }
    if (!controller_.Note().empty()) {
        text += "   " + controller_.Note();
    } else if (!denseNote_.empty()) {
        text += "   " + denseNote_;
    }
    return QString::fromStdString(text);
}

void frmDisplay::LocateFeature(deep::FeatureKind kind) {
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    const QPoint pixel = rect().contains(mouse) ? PixelOf(QPointF(mouse)) : rect().center();
    controller_.LocateFeature(kind, {pixel.x() + 0.5, pixel.y() + 0.5});
    ShowStatus();
}

void frmDisplay::ToggleDeep() {
    // The point under the mouse stays where it is; without the mouse on
    // the client, the centre.
    std::optional<ClientPoint> at;
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    if (rect().contains(mouse)) {
        const QPoint pixel = PixelOf(QPointF(mouse));
        at = ClientPoint{pixel.x() + 0.5, pixel.y() + 0.5};
    }
    controller_.ToggleDeep(at);
    ShowStatus();
}

QString frmDisplay::RenderCommand() const {
    return QString::fromStdString(RenderCommandLine(controller_.CurrentScene(), settings_.program, "quarvel.png"));
}

void frmDisplay::PlotEnded(const ViewController::PlotEnd& end) {
    if (end.replaced) {
        // A newer plot starts at once and keeps the gate, the clock and
        // the preview.
        return;
    }
    tick_.stop();
    TakeChanges();
    EndPreview();
    if (showsProgress_) {
        showsProgress_ = false;
        update(0, 0, width(), kProgressHeight);
    }
    if (showsWaiting_) {
        showsWaiting_ = false;
        update(WaitingMark());
    }
    if (first_ == FirstPicture::Making) {
        first_ = FirstPicture::Made;
        firstMade_.start();
    }
    if (std::exchange(refit_, false) && end.reported && !end.error) {
        // Input stays held: it follows the picture made again.
        RefitFirstPicture();
        return;
    }
    if (end.reported) {
        if (end.error) {
            // Through the one catch point, as if the plot had raised it here.
            Dispatch([error = end.error] { std::rethrow_exception(error); });
        } else {
            ShowHints();
        }
    }
    InputGate::Instance().Release();
}

void frmDisplay::ShowHints() {
    lblPosition->setVisible(true);
    lblExpand->setVisible(true);
}

QImage frmDisplay::ClientPicture() {
    return CopyOfImage(Picture(), rect());
}

PictureInfo frmDisplay::SourceInfo() const {
    // The region of the picture, not of a zoom box pressed since.
    Scene scene = controller_.CurrentScene();
    scene.region = controller_.Source().region;
    return {WriteScene(scene)};
}

void frmDisplay::OpenPicture(const QString& path) {
    if (closing_) {
        return;
    }
    if (!activated_) {
        pendingPicture_ = path;
        return;
    }
    const PictureEntriesReading read = ReadPictureEntries(path);
    QString failure = read.failure;
    std::optional<Scene> scene;
    if (read.entries) {
        const SceneReading reading = deep::ReadDrawableScene(*read.entries);
        scene = reading.scene;
        if (!scene) {
            failure = QStringLiteral("\"%1\" holds no view to go to: %2.")
                          .arg(path, QString::fromStdString(reading.problem));
        }
    }
    if (!scene) {
        QMessageBox::warning(this, QStringLiteral("Quarvel"), failure);
        return;
    }
    // The bookmark's colouring (none: the engine's own) goes with its view.
    controller_.ChooseColouring(scene->colouring);
    if (scene->deep) {
        // The deep limit is the controller's own; the field (16 bits) shows
        // it where it can hold it.
        if (scene->deepIterations <= 32767) {
            fields_.SetText(Field::Iterations, std::to_string(scene->deepIterations));
        }
        Dispatch([&] { controller_.GoToDeep(*scene->deep, scene->deepIterations); });
        return;
    }
    fields_.SetText(Field::Steps, std::to_string(scene->steps));
    fields_.SetText(Field::Iterations, std::to_string(scene->iterations));
    Dispatch([&] { controller_.GoTo(scene->region); });
}

void frmDisplay::PlotDense() {
    denseNote_.clear();
    const std::optional<Integer> steps =
        DenseSteps(controller_.CurrentRegion(), {width(), height()});
    if (!steps) {
        denseNote_ = "No Steps up to 32767 puts a point on every pixel of this view";
        ShowStatus();
        return;
    }
    fields_.SetText(Field::Steps, std::to_string(*steps));
    controller_.GoTo(controller_.CurrentRegion());
}

void frmDisplay::OpenPictureAs() {
    const QString path = settings_.askForOpenPath ? settings_.askForOpenPath(this, PictureFolder())
                                                  : AskForOpenPath(this, PictureFolder());
    if (!path.isEmpty()) {
        OpenPicture(path);
    }
}

void frmDisplay::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void frmDisplay::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (!path.isEmpty()) {
        event->acceptProposedAction();
        OpenPicture(path);
    }
}

QString frmDisplay::SavePictureTo(const QString& path) {
    return WritePicture(ClientPicture(), SourceInfo(), path);
}

void frmDisplay::SavePictureAs() {
    const std::optional<DeepPlace>& deep = controller_.DeepView();
    const QString proposed = QDir(PictureFolder())
                                 .filePath(deep ? DefaultPictureName(ShortDeepName(*deep))
                                                : DefaultPictureName(controller_.CurrentRegion()));
    const QString path =
        settings_.askForPath ? settings_.askForPath(this, proposed) : AskForSavePath(this, proposed);
    if (path.isEmpty()) {
        return;
    }
    QImage picture;
    try {
        picture = ClientPicture();
    } catch (const RuntimeError& error) {
        QMessageBox::warning(this, QStringLiteral("Quarvel"),
                             QStringLiteral("The picture could not be saved to \"%1\": %2")
                                 .arg(PicturePath(path), QString::fromStdString(error.detail())));
        return;
    }
    // Encoded and written on the saver's thread; a failure comes back as
    // a message box.
    Saver().Save(std::move(picture), SourceInfo(), PicturePath(path));
}

bool frmDisplay::Saving() {
    return Saver().Busy();
}

void frmDisplay::WaitForSaves() {
    Saver().WaitUntilWritten();
}

void frmDisplay::CopyPicture() {
    QGuiApplication::clipboard()->setImage(ClientPicture());
}

void frmDisplay::closeEvent(QCloseEvent* event) {
    // Closing stops the plot at once; nothing is reported. The input held
    // meanwhile goes on once this instance is unloaded, so that a Run
    // pressed before opens a new one instead of showing this closing one.
    closing_ = true;
    SurfaceForm::closeEvent(event);
    controller_.Close();
}

void frmDisplay::keyPressEvent(QKeyEvent* event) {
    if (closing_) {
        // Held for a window that began to close: dropped, so nothing opens
        // a dialog after the close box.
        return;
    }
    if (event->key() == Qt::Key_Escape && controller_.Searching()) {
        controller_.StopSearch();  // without a plot, Esc has only the search to stop
        return;
    }
    if (const ActionRow* row = ActionOfKey(*event); row != nullptr && Applies(*row)) {
        Perform(row->id);
        return;
    }
    SurfaceForm::keyPressEvent(event);
}

void frmDisplay::mousePressEvent(QMouseEvent* event) {
    // The mouse's Back button has no button code: it raises no MouseDown.
    if (event->button() == Qt::BackButton) {
        Dispatch([this] { Back(); });
        return;
    }
    if (event->button() == Qt::ForwardButton) {
        Dispatch([this] { Forward(); });
        return;
    }
    SurfaceForm::mousePressEvent(event);
}

void frmDisplay::wheelEvent(QWheelEvent* event) {
    // The point under the pixel the mouse is on.
    const QPoint pixel = PixelOf(event->position());
    controller_.Wheel({pixel.x() + 0.5, pixel.y() + 0.5}, event->angleDelta().y());
    event->accept();
}


}  // namespace quarvel
