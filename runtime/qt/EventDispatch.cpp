#include "runtime/qt/EventDispatch.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QString>

#include "runtime/core/RuntimeError.h"
#include "runtime/qt/Form.h"
#include "runtime/qt/Program.h"

namespace quarvel {

namespace {

QPointer<Form>& ErrorOwner() {
    static QPointer<Form> owner;
    return owner;
}

// The widest a quoted text may be in a box on this screen. A message box
// wraps its text at blanks within half the screen (500 px at most) and
// widens only for a word longer than that; two thirds of it leave room for
// the label and the quotes around the text.
int QuotedTextWidth(const QWidget* owner) {
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 640;
    return std::min(screenWidth / 2, 500) * 2 / 3;
}

void ReportError(const RuntimeError& error) {
    Form* owner = ErrorOwner();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quarvel"), QString(), QMessageBox::Ok,
                    owner);
    // The fields' texts as typed, whatever they hold: never read as markup,
    // and a long one shortened in its middle to fit the screen (the field
    // keeps it whole).
    box.setTextFormat(Qt::PlainText);
    const QFontMetrics metrics = box.fontMetrics();
    const int width = QuotedTextWidth(owner);
    box.setText(QString::fromStdString(DescribeError(error, [&](const std::string& visible) {
        return metrics.elidedText(QString::fromStdString(visible), Qt::ElideMiddle, width)
            .toStdString();
    })));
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
    // Whatever a handler raises stops it and is shown: an engine's own
    // error types and the standard library's as run-time errors with their
    // text, so that no error beneath a window ends the program.
    try {
        handler();
    } catch (const RuntimeError& error) {
        ReportError(error);
    } catch (const std::bad_alloc&) {
        ReportError(RuntimeError::OutOfMemoryError("there is not enough memory for this"));
    } catch (const std::exception& error) {
        ReportError(RuntimeError::InvalidCallError(error.what()));
    } catch (...) {
        ReportError(RuntimeError::InvalidCallError("an error of unknown kind"));
    }
}

}  // namespace quarvel
