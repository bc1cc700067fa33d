#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

namespace quarvel {

class Form;

// Raises Activate when one of the program's forms becomes the active one
// among its forms. Focus moving to a message box or to another program is
// not a change of form, so coming back from either raises nothing; and a
// box closing over the form that opened it cannot start a loop.
class ActivationTracker : public QObject {
    Q_OBJECT

  public:
    // Starts following the application's focus window (once).
    static void Install();

    // A closed form is no longer the last one activated.
    static void Forget(const Form* form);

  private:
    explicit ActivationTracker(QObject* parent);
    void FocusWindowChanged(QWindow* window);

    static ActivationTracker* instance_;
    QPointer<Form> last_;
};

}  // namespace quarvel
