#include "windows/frmDisplay.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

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
#include "windows/DragBox.h"
#include "windows/NavigationInput.h"
#include "windows/PictureDialogs.h"
#include "windows/PictureDrop.h"
#include "windows/frmQuarvel.h"

namespace quarvel {

namespace {

constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 3195;

// The widest read-out: two negative seven-digit numbers with exponents.
constexpr const char* kWidestPosition = "-8.888888E-38  -8.888888E-38";

// How often a running plot's progress goes on the screen (about 60 Hz),
// and after how long a plot shows how far it is.
constexpr int kTickMilliseconds = 16;
constexpr qint64 kProgressAfterMilliseconds = 200;
constexpr int kProgressHeight = 4;
// The mark that input waits for the plot's end, at the progress bar's end.
constexpr int kWaitingWidth = 64;
constexpr int kWaitingHeight = 16;

// How long after the first picture a new size of the window still makes it
// again: a window manager's late answer to the maximize.
constexpr qint64 kSettleMilliseconds = 2000;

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
      controller_(Surface(), frmQuarvel::Instance()) {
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
    connect(&controller_, &ViewController::resolutionReached, this, &frmDisplay::ShowStatus);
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
    const frmQuarvel& fields = frmQuarvel::Instance();
    controller_.PlotTyped(
        {fields.XLowText(), fields.XHighText(), fields.YLowText(), fields.YHighText()});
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
    QPointer<QLabel> label(lblPosition);
    InputGate::Instance().RunInOrder(
        [label, text = QString::fromStdString(SingleToText(x) + "  " + SingleToText(y))] {
            if (label) {
                label->setText(text);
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

void frmDisplay::TakePan() {
    panQueued_ = false;
    if (!panFrom_ || closing_) {
        return;
    }
    const QPoint moved = panTo_ - panStepped_;
    if (moved.isNull()) {
        return;
    }
    panStepped_ = panTo_;
    // The step stops the plot running, shows the picture moved, and plots
    // the view it then shows: the strips uncovered are computed while the
    // drag goes on, and it ends on the exact picture of its last view.
    controller_.PanPixels(moved.x(), moved.y(), std::exchange(panStarted_, true));
}

bool frmDisplay::IsPanInput(const QEvent& event) const {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto& mouse = static_cast<const QMouseEvent&>(event);
            return !panFrom_ && !zoomBox_.Shown() &&
                   PansFrom(ButtonCode(mouse.button()), ShiftState(mouse.modifiers()));
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return panFrom_.has_value();
        default:
            return false;
    }
}

void frmDisplay::ShowHeldDrag(const QEvent& event) {
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick &&
        event.type() != QEvent::MouseMove) {
        return;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    const QPoint pixel = PixelOf(mouse.position());
    if (event.type() == QEvent::MouseMove) {
        if (mouse.buttons() & Qt::LeftButton) {
            update(heldBox_.MoveTo(pixel));
        }
    } else if (mouse.button() == Qt::LeftButton && !PansFrom(1, ShiftState(mouse.modifiers()))) {
        ++heldPresses_;
        update(heldBox_.Start(pixel));
    }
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
    const frmQuarvel& fields = frmQuarvel::Instance();
    const ViewController::PictureSource& source = controller_.Source();
    if (first_ == FirstPicture::Made && firstMade_.elapsed() < kSettleMilliseconds &&
        controller_.CurrentRegion() == source.region &&
        fields.StepsText().text == source.steps &&
        fields.IterationsText().text == source.iterations) {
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
    first_ = FirstPicture::Kept;
    refit_ = false;
    controller_.Stop();
}

void frmDisplay::Stepping(const ViewCorners& from, const ViewCorners& to) {
    // The picture of `from` as it is on the screen, moved and scaled so
    // that each of its points lies where the view `to` puts it.
    if (!preview_.Start(Displayed(), from, to, size())) {
        update();  // no preview to show: none of an earlier one either
    }
}

void frmDisplay::TakeChanges() {
    const QRegion changed = Surface().TakeChanges();
    if (!changed.isEmpty()) {
        preview_.Cover(changed);
        update(changed);
    }
}

QImage frmDisplay::Displayed() {
    TakeChanges();
    QImage shown = Surface().Shown().copy(rect());
    if (preview_.Showing()) {
        QPainter painter(&shown);
        preview_.Paint(painter, rect());
    }
    return shown;
}

void frmDisplay::EndPreview() {
    if (preview_.Showing()) {
        preview_.End();
        update();
    }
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
    deepNote_.clear();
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
        text = "deep   Centre " + scene.deep->centreRe + " " + scene.deep->centreIm + "   Extent " +
               scene.deep->extent + "   Iterations " + controller_.Source().iterations;
    } else {
        text = "Region " + RegionToText(scene.region) + "   Steps " + std::to_string(scene.steps) +
               "   Iterations " + std::to_string(scene.iterations);
    }
    if (!deepNote_.empty()) {
        text += "   " + deepNote_;
    } else if (!denseNote_.empty()) {
        text += "   " + denseNote_;
    } else if (controller_.AtResolution()) {
        text += "   The default engine's resolution is reached: Ctrl+D zooms on in deep";
    }
    return QString::fromStdString(text);
}

void frmDisplay::ToggleDeep() {
    deepNote_.clear();
    if (!controller_.ToggleDeep()) {
        deepNote_ = controller_.Deep()
                        ? "Staying deep: Singles cannot hold this view"
                        : "No view to switch to deep";
    }
    ShowStatus();
}

QString frmDisplay::RenderCommand() const {
    return QString::fromStdString(RenderCommandLine(controller_.CurrentScene(), "quarvel.png"));
}

void frmDisplay::Tick() {
    TakeChanges();
    if (Plotting() && plotClock_.elapsed() >= kProgressAfterMilliseconds) {
        showsProgress_ = true;
        update(0, 0, width(), kProgressHeight);
    }
    const bool waiting = Plotting() && InputGate::Instance().HasHeld();
    if (waiting != showsWaiting_) {
        showsWaiting_ = waiting;
        update(WaitingMark());
    }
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
        const SceneReading reading = ReadScene(*read.entries);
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
    frmQuarvel& fields = frmQuarvel::Instance();
    if (scene->deep) {
        fields.txtIterations->setText(QString::number(scene->deepIterations));
        Dispatch([&] { controller_.GoToDeep(*scene->deep); });
        return;
    }
    fields.txtSteps->setText(QString::number(scene->steps));
    fields.txtIterations->setText(QString::number(scene->iterations));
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
    frmQuarvel::Instance().txtSteps->setText(QString::number(*steps));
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
    const QString proposed =
        QDir(PictureFolder()).filePath(DefaultPictureName(controller_.CurrentRegion()));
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

QRect frmDisplay::WaitingMark() const {
    return QRect(width() - kWaitingWidth, 0, kWaitingWidth, kWaitingHeight);
}

void frmDisplay::PaintOverlay(QPainter& painter) {
    preview_.Paint(painter, rect());
    if (showsWaiting_) {
        const QRect mark = WaitingMark();
        painter.fillRect(mark, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(mark, Qt::AlignCenter, QStringLiteral("waiting"));
    }
    heldBox_.Paint(painter);
    zoomBox_.Paint(painter);
    if (showsProgress_ && Plotting()) {
        const int done = static_cast<int>(controller_.Share() * width());
        painter.fillRect(0, 0, std::min(done, width() - kWaitingWidth), kProgressHeight,
                         palette().highlight());
    }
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
    if (event->key() == Qt::Key_Escape && zoomBox_.Shown()) {
        // The release of this drag then draws nothing.
        controller_.CancelZoom();
        update(zoomBox_.Hide());
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_Left && modifiers == Qt::AltModifier)) {
        Dispatch([this] { Back(); });
        return;
    }
    if ((event->key() == Qt::Key_Backspace && modifiers == Qt::ShiftModifier) ||
        (event->key() == Qt::Key_Right && modifiers == Qt::AltModifier)) {
        Dispatch([this] { Forward(); });
        return;
    }
    if (IsFullScreenToggle(*event)) {
        ToggleFullScreen();
        return;
    }
    if (event->key() == Qt::Key_D && modifiers == Qt::ControlModifier) {
        Dispatch([this] { ToggleDeep(); });
        return;
    }
    if (event->key() == Qt::Key_C && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        QGuiApplication::clipboard()->setText(RenderCommand());
        return;
    }
    if (const KeyStep step = KeyStepOf(*event); step != KeyStep::None) {
        const double pan = (modifiers & Qt::ShiftModifier) ? kShiftArrowPan : kArrowPan;
        Dispatch([&] {
            switch (step) {
                case KeyStep::ZoomIn:
                    controller_.ZoomCentre(WheelScale(120));
                    break;
                case KeyStep::ZoomOut:
                    controller_.ZoomCentre(WheelScale(-120));
                    break;
                case KeyStep::Left:
                    controller_.PanByFraction(-pan, 0);
                    break;
                case KeyStep::Right:
                    controller_.PanByFraction(pan, 0);
                    break;
                case KeyStep::Up:
                    controller_.PanByFraction(0, pan);
                    break;
                case KeyStep::Down:
                    controller_.PanByFraction(0, -pan);
                    break;
                case KeyStep::Home: {
                    const frmQuarvel& fields = frmQuarvel::Instance();
                    controller_.Home({fields.XLowText(), fields.XHighText(), fields.YLowText(),
                                      fields.YHighText()});
                    break;
                }
                case KeyStep::Dense:
                    PlotDense();
                    break;
                case KeyStep::None:
                    break;
            }
        });
        return;
    }
    if (event->matches(QKeySequence::Save)) {
        SavePictureAs();
        return;
    }
    if (event->matches(QKeySequence::Open)) {
        OpenPictureAs();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        CopyPicture();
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
