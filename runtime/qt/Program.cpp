#include "runtime/qt/Program.h"

#include <QApplication>

#include "runtime/qt/ActivationTracker.h"
#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/Form.h"

namespace quarvel {

namespace {

bool ended = false;

}  // namespace

void StartUp(Form& startUpForm) {
    ActivationTracker::Install();
    SetErrorOwner(&startUpForm);
    startUpForm.Show();
}

int RunProgram(int& argc, char** argv, const std::function<Form&()>& startUpForm) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    StartUp(startUpForm());
    const int status = QApplication::exec();
    Form::DestroyAll();
    return status;
}

void End() {
    if (ended) {
        return;
    }
    ended = true;
    Form::CloseAll();
    QCoreApplication::exit(0);
}

bool HasEnded() {
    return ended;
}

}  // namespace quarvel
