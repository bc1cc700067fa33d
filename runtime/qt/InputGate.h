#pragma once

#include <deque>
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

namespace quarvel {

// Holds the user's input to the program's windows while a plot runs, so
// that it takes effect after the plot, in the order it was made, exactly as
// if the plot had held the thread. Some input acts at once: Esc asks the
// plot to stop; a widget marked with ActAtOnce (Exit) is pressed at once;
// closing a window is never held. Painting, the window manager's pings and
// everything else that is not input go on as usual.
class InputGate : public QObject {
    Q_OBJECT

  public:
    // The one gate, installed on the application when first used.
    static InputGate& Instance();

    // Input from now on is held, and Esc calls `stop`.
    void Hold(std::function<void()> stop);
    // Input goes through again; what was held is delivered in order until
    // the queue is empty or a delivered input holds the gate again.
    void Release();
    bool Holding() const { return holding_; }

    // Runs `action` now, or, while input is held, after what is held.
    void RunInOrder(std::function<void()> action);

    // Input to this widget (and its children) is never held.
    static void ActAtOnce(QWidget& widget);
    // Input to this form that `passes` accepts is never held (the display
    // window's navigation steps, which end the plot themselves).
    static void LetThrough(QWidget& form, std::function<bool(const QEvent&)> passes);
    // `seen` is shown each input to this form as it is held, so that the
    // form can show what waits (a zoom box being dragged); it must not act
    // on it: the input takes effect in its turn.
    static void WatchHeld(QWidget& form, std::function<void(const QEvent&)> seen);
    // Whether input is waiting for its turn.
    bool HasHeld() const { return !held_.empty(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Held;
    InputGate();
    ~InputGate() override;
    bool IsHeldInput(QObject* watched, QEvent* event) const;
    void Deliver();

    bool holding_ = false;
    bool delivering_ = false;
    std::function<void()> stop_;
    std::deque<std::unique_ptr<Held>> held_;
};

}  // namespace quarvel
