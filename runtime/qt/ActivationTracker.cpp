#include "runtime/qt/ActivationTracker.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/Form.h"
#include "runtime/qt/InputGate.h"

namespace quarvel {

ActivationTracker* ActivationTracker::instance_ = nullptr;

ActivationTracker::ActivationTracker(QObject* parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &ActivationTracker::FocusWindowChanged);
}

void ActivationTracker::Install() {
    if (instance_ == nullptr) {
        instance_ = new ActivationTracker(qGuiApp);
    }
}

void ActivationTracker::Forget(const Form* form) {
    if (instance_ != nullptr && instance_->last_ == form) {
        instance_->last_ = nullptr;
    }
}

void ActivationTracker::FocusWindowChanged(QWindow* window) {
    Form* form = Form::FromWindow(window);
    if (form == nullptr || form == last_) {
        return;
    }
    // Recorded first: the handler may open a modal box, and focus coming
    // back to this form afterwards must not raise Activate again.
    last_ = form;
    // While a plot runs, the activation waits its turn with the input.
    InputGate::Instance().RunInOrder([guarded = QPointer<Form>(form)] {
        if (guarded) {
            Dispatch([&guarded] { guarded->RaiseActivate(); });
        }
    });
}

}  // namespace quarvel
