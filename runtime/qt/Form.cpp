#include "runtime/qt/Form.h"

#include <algorithm>
#include <vector>

#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "runtime/qt/ActivationTracker.h"
#include "runtime/qt/Twips.h"

namespace quarvel {

namespace {

std::vector<Form*>& Registry() {
    static std::vector<Form*> forms;
    return forms;
}

}  // namespace

Form::Form(const QString& caption, int clientWidthTwips, int clientHeightTwips, OnClose onClose)
    : QWidget(nullptr), onClose_(onClose) {
    setWindowTitle(caption);
    ResizeClientInTwips(*this, clientWidthTwips, clientHeightTwips);
    designClient_ = size();
    if (onClose_ == OnClose::Unload) {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    Registry().push_back(this);
}

Form::~Form() {
    ActivationTracker::Forget(this);
    auto& forms = Registry();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    RunUnloadHook();
}

void Form::RunUnloadHook() {
    if (unloadHook_) {
        auto hook = std::move(unloadHook_);
        unloadHook_ = nullptr;
        hook();
    }
}

void Form::Load() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    OnLoad();
}

void Form::Show() {
    Load();
    if (!isVisible()) {
        if (state_ == WindowState::Maximized) {
            // Without a window manager showMaximized() keeps the old size;
            // fill the available area ourselves so the picture is full size
            // either way.
            if (QScreen* s = screen()) {
                setGeometry(s->availableGeometry());
            }
            showMaximized();
        } else if (state_ == WindowState::Minimized) {
            showMinimized();
        } else {
            show();
        }
    } else if (windowState() & Qt::WindowMinimized) {
        // Back to the state it had before, maximized or not.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    raise();
    activateWindow();
}

void Form::SetWindowState(WindowState state) {
    state_ = state;
    if (!isVisible()) {
        return;
    }
    switch (state) {
        case WindowState::Normal:
            showNormal();
            break;
        case WindowState::Minimized:
            showMinimized();
            break;
        case WindowState::Maximized:
            showMaximized();
            break;
    }
}

void Form::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        constexpr Qt::WindowStates kNotNormal =
            Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
        if ((before & Qt::WindowMaximized) && !(windowState() & kNotNormal)) {
            PlaceRestored();
        }
    }
    QWidget::changeEvent(event);
}

void Form::PlaceRestored() {
    resize(designClient_);
    const QScreen* s = screen();
    if (s == nullptr) {
        return;
    }
    // Centred in the area free of panels; the frame as it is now, as the
    // window manager drew it.
    const QRect area = s->availableGeometry();
    const QSize frame = designClient_ + (frameGeometry().size() - geometry().size());
    const QPoint centred = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

void Form::closeEvent(QCloseEvent* event) {
    event->accept();
    ActivationTracker::Forget(this);
    if (onClose_ == OnClose::Unload) {
        // Qt deletes the widget later (WA_DeleteOnClose); from now on the
        // class has no instance and the next use loads a fresh one.
        RunUnloadHook();
    }
}

Form* Form::FromWindow(const QWindow* window) {
    if (window == nullptr) {
        return nullptr;
    }
    for (Form* form : Registry()) {
        if (form->windowHandle() == window) {
            return form;
        }
    }
    return nullptr;
}

void Form::CloseAll() {
    // Closing may delete forms: work on guarded copies.
    std::vector<QPointer<Form>> forms(Registry().begin(), Registry().end());
    for (const auto& form : forms) {
        if (form && form->isVisible()) {
            form->close();
        }
    }
}

void Form::DestroyAll() {
    while (!Registry().empty()) {
        delete Registry().back();
    }
}

}  // namespace quarvel
