#include "runtime/qt/InputGate.h"

#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "runtime/qt/Form.h"

namespace quarvel {

namespace {

const char* const kActsAtOnce = "quarvelActsAtOnce";

// What a form lets through the gate, and who watches its input held.
struct FormRules {
    QPointer<QWidget> form;
    std::function<bool(const QEvent&)> passes;
    std::function<void(const QEvent&)> seen;
};
std::vector<FormRules>& AllRules() {
    static std::vector<FormRules> rules;
    return rules;
}

FormRules& RulesOf(QWidget& form) {
    std::vector<FormRules>& rules = AllRules();
    std::erase_if(rules, [](const FormRules& r) { return r.form.isNull(); });
    for (FormRules& r : rules) {
        if (r.form == &form) {
            return r;
        }
    }
    return rules.emplace_back(FormRules{&form, nullptr, nullptr});
}

// The rules of the form an event's target lies on, if it has any.
const FormRules* RulesFor(const QWidget* target) {
    const QWidget* window = target != nullptr ? target->window() : nullptr;
    for (const FormRules& r : AllRules()) {
        if (window != nullptr && r.form == window) {
            return &r;
        }
    }
    return nullptr;
}

bool LetsThrough(const QWidget* target, const QEvent& event) {
    const FormRules* rules = RulesFor(target);
    return rules != nullptr && rules->passes && rules->passes(event);
}

void ShowHeld(const QWidget* target, const QEvent& event) {
    const FormRules* rules = RulesFor(target);
    if (rules != nullptr && rules->seen) {
        rules->seen(event);
    }
}

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

bool ActsAtOnce(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->property(kActsAtOnce).toBool()) {
            return true;
        }
    }
    return false;
}

// The widget of one of our forms that an event is for: input arrives at
// a form's platform window first, shortcuts at the widget that owns them.
const QWidget* TargetOf(QObject* watched, const QEvent* event, bool& ours) {
    ours = false;
    if (auto* window = qobject_cast<QWindow*>(watched)) {
        Form* form = Form::FromWindow(window);
        if (form == nullptr) {
            return nullptr;
        }
        ours = true;
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const QWidget* under = form->childAt(mouse->position().toPoint());
            return under != nullptr ? under : form;
        }
        return form;
    }
    if (event->type() == QEvent::Shortcut) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            ours = qobject_cast<Form*>(widget->window()) != nullptr;
            return widget;
        }
    }
    return nullptr;
}

// A mouse or wheel event made anew when its turn comes. A copy would not
// do: its point is shared with the pointing device's, which later events
// move, so a held release would arrive where the mouse went next.
std::function<void()> Replay(QObject* receiver, const QSinglePointEvent& event) {
    QPointer<QObject> target(receiver);
    const QEvent::Type type = event.type();
    const QPointF position = event.position();
    const QPointF scene = event.scenePosition();
    const QPointF global = event.globalPosition();
    const Qt::MouseButton button = event.button();
    const Qt::MouseButtons buttons = event.buttons();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const quint64 timestamp = event.timestamp();
    const QPointingDevice* device = event.pointingDevice();
    if (type == QEvent::Wheel) {
        const auto& wheel = static_cast<const QWheelEvent&>(event);
        const QPoint pixels = wheel.pixelDelta();
        const QPoint angle = wheel.angleDelta();
        const Qt::ScrollPhase phase = wheel.phase();
        const bool inverted = wheel.inverted();
        return [=] {
            if (target) {
                QWheelEvent made(position, global, pixels, angle, buttons, modifiers, phase,
                                 inverted, Qt::MouseEventNotSynthesized, device);
                made.setTimestamp(timestamp);
                QCoreApplication::sendEvent(target, &made);
            }
        };
    }
    return [=] {
        if (target) {
            QMouseEvent made(type, position, scene, global, button, buttons, modifiers, device);
            made.setTimestamp(timestamp);
            QCoreApplication::sendEvent(target, &made);
        }
    };
}

}  // namespace

// One held input: an event for an object (delivered again as it was), or
// an action.
struct InputGate::Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    std::function<void()> action;
};

InputGate& InputGate::Instance() {
    static InputGate* gate = [] {
        auto* made = new InputGate;
        QCoreApplication::instance()->installEventFilter(made);
        return made;
    }();
    return *gate;
}

InputGate::InputGate() : QObject(QCoreApplication::instance()) {}

InputGate::~InputGate() = default;

void InputGate::ActAtOnce(QWidget& widget) {
    widget.setProperty(kActsAtOnce, true);
}

void InputGate::LetThrough(QWidget& form, std::function<bool(const QEvent&)> passes) {
    RulesOf(form).passes = std::move(passes);
}

void InputGate::WatchHeld(QWidget& form, std::function<void(const QEvent&)> seen) {
    RulesOf(form).seen = std::move(seen);
}

void InputGate::Hold(std::function<void()> stop) {
    holding_ = true;
    stop_ = std::move(stop);
}

void InputGate::Release() {
    holding_ = false;
    stop_ = nullptr;
    Deliver();
}

void InputGate::RunInOrder(std::function<void()> action) {
    if (holding_ || !held_.empty()) {
        auto held = std::make_unique<Held>();
        held->action = std::move(action);
        held_.push_back(std::move(held));
        if (!holding_) {
            Deliver();
        }
        return;
    }
    action();
}

void InputGate::Deliver() {
    if (delivering_) {
        return;  // the outer delivery goes on with the queue
    }
    delivering_ = true;
    while (!holding_ && !held_.empty()) {
        std::unique_ptr<Held> next = std::move(held_.front());
        held_.pop_front();
        if (next->action) {
            next->action();
        } else if (next->receiver) {
            QCoreApplication::sendEvent(next->receiver, next->event.get());
        }
    }
    delivering_ = false;
}

bool InputGate::IsHeldInput(QObject* watched, QEvent* event) const {
    if (!IsInput(event->type())) {
        return false;
    }
    bool ours = false;
    const QWidget* target = TargetOf(watched, event, ours);
    return ours && !ActsAtOnce(target) && !LetsThrough(target, *event);
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        // A button's shortcut would show the button pressed for 100 ms
        // before clicking it; a button that acts at once is clicked now.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button != nullptr && ActsAtOnce(button) && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    if (!holding_ || delivering_ || !IsHeldInput(watched, event)) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (event->type() == QEvent::KeyPress && stop_) {
                stop_();
            }
            return true;
        }
    }
    auto held = std::make_unique<Held>();
    if (event->type() == QEvent::Shortcut) {
        // A button's shortcut clicks it after a pause; held, it is
        // clicked at once in its turn, so nothing after it overtakes it.
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            QPointer<QAbstractButton> target(button);
            held->action = [target] {
                if (target) {
                    target->click();
                }
            };
        }
    }
    if (!held->action) {
        if (auto* pointer = dynamic_cast<QSinglePointEvent*>(event)) {
            held->action = Replay(watched, *pointer);
        } else {
            held->receiver = watched;
            held->event.reset(event->clone());
        }
    }
    held_.push_back(std::move(held));
    bool ours = false;
    ShowHeld(TargetOf(watched, event, ours), *event);
    return true;
}

}  // namespace quarvel
