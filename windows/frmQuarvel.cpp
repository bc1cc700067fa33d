#include "windows/frmQuarvel.h"

#include <iterator>

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/InputGate.h"
#include "runtime/qt/Program.h"
#include "runtime/qt/TextLimit.h"
#include "runtime/qt/Twips.h"
#include "windows/frmDisplay.h"

namespace quarvel {

namespace {

// The design: client area and controls in twips, the controls in tab order.
constexpr int kClientWidth = 3330;
constexpr int kClientHeight = 5130;

template <class Control>
Control* MakeControl(QWidget& form, const char* name, const QString& text, int left, int top,
                     int width, int height) {
    auto* control = new Control(text, &form);
    control->setObjectName(QString::fromLatin1(name));
    PlaceInTwips(*control, left, top, width, height);
    return control;
}

// Far more than any number needs, and still quick to edit; a longer text
// put in is cut, and the user told so.
constexpr int kFieldTextLimit = 32767;

// Told at the field, after the change that cut: what was left out.
void NoticeCut(QLineEdit& field, int cut) {
    const QLocale numbers(QLocale::English);
    const QString notice =
        QStringLiteral("The text was cut to %1 characters, the most a field holds: %2 %3 left out.")
            .arg(numbers.toString(kFieldTextLimit), numbers.toString(cut),
                 cut == 1 ? QStringLiteral("character was") : QStringLiteral("characters were"));
    QTimer::singleShot(0, &field, [field = QPointer<QLineEdit>(&field), notice] {
        if (field != nullptr && field->isVisible()) {
            QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), notice, field);
        }
    });
}

FieldText TextOf(const QLabel& label, const QLineEdit& field) {
    return {label.text().toStdString(), field.text().toStdString()};
}

}  // namespace

frmQuarvel::frmQuarvel()
    : Form(QStringLiteral("Quarvel"), kClientWidth, kClientHeight, OnClose::KeepAlive) {
    setObjectName(QStringLiteral("frmQuarvel"));
    // Made in tab order, which is also Qt's focus chain.
    txtXLow = MakeControl<QLineEdit>(*this, "txtXLow", "-1.5", 1440, 480, 1215, 375);
    txtXHigh = MakeControl<QLineEdit>(*this, "txtXHigh", "1.5", 1440, 1080, 1215, 375);
    txtYLow = MakeControl<QLineEdit>(*this, "txtYLow", "-1.5", 1440, 1680, 1215, 375);
    txtYHigh = MakeControl<QLineEdit>(*this, "txtYHigh", "1.5", 1440, 2280, 1215, 375);
    txtSteps = MakeControl<QLineEdit>(*this, "txtSteps", "500", 1440, 2880, 1215, 375);
    txtIterations = MakeControl<QLineEdit>(*this, "txtIterations", "100", 1440, 3480, 1215, 375);
    Label1 = MakeControl<QLabel>(*this, "Label1", "X Low", 120, 480, 1215, 255);
    Label2 = MakeControl<QLabel>(*this, "Label2", "X High", 120, 1080, 1215, 255);
    Label3 = MakeControl<QLabel>(*this, "Label3", "Y Low", 120, 1680, 1215, 255);
    Label4 = MakeControl<QLabel>(*this, "Label4", "Y High", 120, 2280, 1215, 255);
    Label5 = MakeControl<QLabel>(*this, "Label5", "Steps", 120, 2880, 1215, 255);
    Label6 = MakeControl<QLabel>(*this, "Label6", "Iterations", 120, 3480, 1215, 255);
    Command1 = MakeControl<QPushButton>(*this, "Command1", "&Run", 120, 4080, 1215, 495);
    Command2 = MakeControl<QPushButton>(*this, "Command2", "E&xit", 1680, 4080, 1215, 495);

    QWidget* tabOrder[] = {txtXLow,  txtXHigh,      txtYLow,  txtYHigh,
                           txtSteps, txtIterations, Command1, Command2};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    }
    // A plain widget, not a dialog: no default or cancel button, so Enter
    // and Esc in a field press nothing.
    for (QPushButton* button : {Command1, Command2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Exit ends the program at once, also while a plot runs.
    InputGate::ActAtOnce(*Command2);
    connect(Command1, &QPushButton::clicked, this,
            [this] { Dispatch([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this,
            [this] { Dispatch([this] { Command2_Click(); }); });
    for (QLineEdit* field : {txtXLow, txtXHigh, txtYLow, txtYHigh, txtSteps, txtIterations}) {
        LimitText(*field, kFieldTextLimit, [field](int cut) { NoticeCut(*field, cut); });
    }
    txtXLow->setFocus();
}

FieldText frmQuarvel::XLowText() const {
    return TextOf(*Label1, *txtXLow);
}
FieldText frmQuarvel::XHighText() const {
    return TextOf(*Label2, *txtXHigh);
}
FieldText frmQuarvel::YLowText() const {
    return TextOf(*Label3, *txtYLow);
}
FieldText frmQuarvel::YHighText() const {
    return TextOf(*Label4, *txtYHigh);
}
FieldText frmQuarvel::StepsText() const {
    return TextOf(*Label5, *txtSteps);
}
FieldText frmQuarvel::IterationsText() const {
    return TextOf(*Label6, *txtIterations);
}

void frmQuarvel::Command1_Click() {
    frmDisplay& display = frmDisplay::Instance();
    display.Load();
    display.Show();
}

void frmQuarvel::Command2_Click() {
    End();
}

}  // namespace quarvel
