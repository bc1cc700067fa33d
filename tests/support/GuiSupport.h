#pragma once

// Helpers shared by the window tests: start the program under the test's
// own application, set the fields, wait for activations, catch error boxes.

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRgb>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "plotting/PlotTexts.h"
#include "runtime/qt/Program.h"
#include "windows/frmDisplay.h"
#include "windows/frmQuarvel.h"

namespace quarvel {

// Exact comparisons with readable failures: a QCOMPARE of two floats would
// be fuzzy.
inline char* toString(const ViewCorners& v) {
    return QTest::toString(QString::asprintf("(%.9g, %.9g)-(%.9g, %.9g)", v.x1, v.y1, v.x2, v.y2));
}
inline char* toString(const std::optional<ViewCorners>& v) {
    return v ? toString(*v) : QTest::toString("no Scale");
}
inline char* toString(const Region& r) {
    return QTest::toString(
        QString::asprintf("%.9g, %.9g, %.9g, %.9g", r.XLow, r.XHigh, r.YLow, r.YHigh));
}

namespace testing {

// The view of the default region on the 1280 x 1024 screen.
inline const ViewCorners kDefaultView{-2.0f, 1.5f, 2.0f, -1.5f};

// The display window's region fields, in their order.
inline Region RegionOf(const frmDisplay& d) {
    return d.CurrentRegion();
}

inline frmQuarvel& Parameters() {
    return frmQuarvel::Instance();
}

inline void StartProgramOnce() {
    static bool started = false;
    if (!started) {
        started = true;
        StartUp(Parameters());
    }
}

// The six texts, top to bottom.
struct Texts {
    QString xLow = "-1.5", xHigh = "1.5", yLow = "-1.5", yHigh = "1.5";
    QString steps = "500", iterations = "100";
};

// The texts as a render takes them.
inline PlotTexts ToPlotTexts(const Texts& t) {
    PlotTexts texts;
    texts.xLow.text = t.xLow.toStdString();
    texts.xHigh.text = t.xHigh.toStdString();
    texts.yLow.text = t.yLow.toStdString();
    texts.yHigh.text = t.yHigh.toStdString();
    texts.steps.text = t.steps.toStdString();
    texts.iterations.text = t.iterations.toStdString();
    return texts;
}

inline void SetTexts(const Texts& t) {
    frmQuarvel& p = Parameters();
    p.txtXLow->setText(t.xLow);
    p.txtXHigh->setText(t.xHigh);
    p.txtYLow->setText(t.yLow);
    p.txtYHigh->setText(t.yHigh);
    p.txtSteps->setText(t.steps);
    p.txtIterations->setText(t.iterations);
}

inline bool IsFocusWindow(const QWidget& w) {
    return w.windowHandle() != nullptr && QGuiApplication::focusWindow() == w.windowHandle();
}

// Until the display window's plot, if any, has ended and its end has been
// handled (the input held meanwhile delivered).
[[nodiscard]] inline bool WaitForPlot(int timeoutMs = 20000) {
    return QTest::qWaitFor(
        [] {
            const frmDisplay* d = frmDisplay::Existing();
            return d == nullptr || !d->Plotting();
        },
        timeoutMs);
}

// The Activate handler starts its plot inside the focus change: once the
// window has the focus and the plot has ended, the activation is done.
[[nodiscard]] inline bool WaitForFocus(const QWidget& w, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return IsFocusWindow(w); }, timeoutMs) && WaitForPlot();
}

// Brings the parameter window to the front, as a user clicking on it does.
[[nodiscard]] inline bool ActivateParameters() {
    frmQuarvel& p = Parameters();
    if (!p.isVisible()) {
        p.show();
    }
    p.activateWindow();
    return WaitForFocus(p);
}

// Presses Run as the user does: with the parameter window in front.
[[nodiscard]] inline bool PressRun() {
    if (!ActivateParameters()) {
        return false;
    }
    QTest::mouseClick(Parameters().Command1, Qt::LeftButton);
    return frmDisplay::Existing() != nullptr && WaitForFocus(*frmDisplay::Existing());
}

inline void CloseDisplay() {
    if (frmDisplay* d = frmDisplay::Existing()) {
        d->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A picture test that fails keeps the picture it saw, next to the test's
// binary in the build tree, wherever the test was started from.
inline void KeepPictureIfFailed(const QImage& picture) {
    if (!QTest::currentTestFailed() || picture.isNull()) {
        return;
    }
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag()) {
        name += '-' + QString::fromLatin1(tag);
    }
    name.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
    const QString path = QCoreApplication::applicationDirPath() + '/' +
                         QCoreApplication::applicationName() + '-' + name + ".png";
    if (picture.save(path)) {
        qInfo("picture kept in %s", qPrintable(path));
    }
}

inline void KeepDisplayPictureIfFailed() {
    if (frmDisplay* d = frmDisplay::Existing()) {
        KeepPictureIfFailed(d->Picture());
    }
}

inline QRgb PixelAt(frmDisplay& d, int x, int y) {
    return d.Picture().pixel(x, y);
}
inline QRgb Background(const QWidget& w) {
    return w.palette().color(QPalette::Window).rgb();
}
inline QRgb TextColour(const QWidget& w) {
    return w.palette().color(QPalette::WindowText).rgb();
}

// A key pressed and released on the window, as the platform delivers it.
inline void PressKey(QWidget& w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(w.windowHandle(), key, modifiers);
}

// A wheel turn of `delta` eighths of a degree over client point `at`.
inline void Wheel(QWidget& w, QPoint at, int delta) {
    QWheelEvent wheel(QPointF(at), QPointF(w.mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.windowHandle(), &wheel);
}

// Nothing painted: every pixel of the picture is still the background.
inline bool IsBlank(SurfaceForm& s) {
    QImage blank(s.Picture().size(), QImage::Format_RGB32);
    blank.fill(Background(s));
    return s.Picture() == blank;
}

// Closes every modal box that appears, recording what it showed. `afterClose`
// runs right after each box is closed, before the program goes on. The timer
// looks for a box every `pollMs` milliseconds.
class BoxCatcher {
  public:
    struct Box {
        QString title;
        QString text;
        QWidget* parent = nullptr;
        QRect frame;         // the box on the screen, its frame included
        QRect screen;        // the screen's available area
        int textWidth = 0;   // the width the box gives its text
        int widestWord = 0;  // the widest run of the text without a blank
    };

    explicit BoxCatcher(std::function<void()> afterClose = {}, int pollMs = 20)
        : afterClose_(std::move(afterClose)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(pollMs);
    }

    // More than `limit` boxes since the last Reset are a loop: `onLoop` runs
    // instead of `afterClose`, once that box is closed.
    void OnLoop(std::size_t limit, std::function<void()> onLoop) {
        loopLimit_ = limit;
        onLoop_ = std::move(onLoop);
    }

    void Reset() { boxes_.clear(); }
    const std::vector<Box>& boxes() const { return boxes_; }

  private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        Box seen{box->windowTitle(), box->text(), box->parentWidget(), box->frameGeometry(),
                 box->screen()->availableGeometry()};
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.textWidth = label->contentsRect().width();
            const QFontMetrics metrics = label->fontMetrics();
            for (const QString& line : label->text().split('\n')) {
                for (const QString& word : line.split(' ')) {
                    seen.widestWord = std::max(seen.widestWord, metrics.horizontalAdvance(word));
                }
            }
        }
        boxes_.push_back(seen);
        box->done(QMessageBox::Ok);
        if (boxes_.size() > loopLimit_) {
            if (onLoop_) {
                onLoop_();
            }
            // Without a handler, stop feeding the loop, so the test sees the
            // count instead of hanging.
            return;
        }
        if (afterClose_) {
            afterClose_();
        }
    }

    QTimer timer_;
    std::function<void()> afterClose_;
    std::size_t loopLimit_ = 3;
    std::function<void()> onLoop_;
    std::vector<Box> boxes_;
};

// The window tests' frame around each test: the display closed, the typed
// texts set and the display's settings at their defaults before; after,
// the picture kept on a failure and any plot stopped and ended.
inline void StartWithTexts(const Texts& texts) {
    CloseDisplay();
    SetTexts(texts);
    Parameters().SetDisplaySettings(DisplaySettings{});
}

// A plot of tens of seconds (one thread, no repeat test, inside the set at
// 32767) of the region -0.2 0.2 -0.2 0.2, begun and painting, with the
// settings' other choices; the texts are then light ones (150 steps, 40
// iterations) for the next plot. The display window, or null.
inline frmDisplay* StartSlowPlot(DisplaySettings slow = {}) {
    slow.plot.threads = 1;
    slow.plot.repeatTest = false;
    Parameters().SetDisplaySettings(slow);
    SetTexts(Texts{"-0.2", "0.2", "-0.2", "0.2", "2000", "32767"});
    if (!ActivateParameters()) {
        return nullptr;
    }
    QTest::mouseClick(Parameters().Command1, Qt::LeftButton);
    const bool started = QTest::qWaitFor([] {
        const frmDisplay* d = frmDisplay::Existing();
        return d != nullptr && d->Plotting() && !IsBlank(*frmDisplay::Existing());
    });
    SetTexts(Texts{"-0.2", "0.2", "-0.2", "0.2", "150", "40"});
    return started ? frmDisplay::Existing() : nullptr;
}

[[nodiscard]] inline bool EndWithPlotStopped() {
    KeepDisplayPictureIfFailed();
    if (frmDisplay* d = frmDisplay::Existing()) {
        d->StopPlot();
    }
    return WaitForPlot();
}

}  // namespace testing
}  // namespace quarvel
