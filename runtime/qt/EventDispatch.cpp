#include "runtime/qt/EventDispatch.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "runtime/qt/Form.h"
#include "runtime/qt/Program.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel {

namespace {

QPointer<Form>& ErrorOwner() {
    static QPointer<Form> owner;
    return owner;
}

void ReportError(const RuntimeError& error) {
    Form* owner = ErrorOwner();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quarvel"),
                    QString::fromStdString(DescribeError(error)), QMessageBox::Ok, owner);
    box.exec();
    // Neither the platform nor a window manager can be left to pick the next
    // active window: the owner holds the fields the user has to mend.
    if (owner != nullptr && !HasEnded()) {
        owner->Show();
    }
}

}  // namespace

void SetErrorOwner(Form* owner) {
    ErrorOwner() = owner;
}

void Dispatch(const std::function<void()>& handler) {
    if (HasEnded()) {
        return;
    }
    try {
        handler();
    } catch (const RuntimeError& error) {
        ReportError(error);
    }
}

}  // namespace quarvel
