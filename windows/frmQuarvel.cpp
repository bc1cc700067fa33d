#include "windows/frmQuarvel.h"

#include <iterator>

#include <QDragEnterEvent>
#include <QDropEvent>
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
#include "windows/PictureDrop.h"
#include "windows/frmDisplay.h"

namespace quarvel {

namespace {

// The design: client area and controls in twips, the controls in tab order.
constexpr int kClientWidth = 3330;
constexpr int kClientHeight = 5130;
// One row per field, top to bottom in the table's order.
constexpr int kFirstRowTop = 480;
constexpr int kRowPitch = 600;
constexpr const char* kBoxNames[] = {"txtXLow",  "txtXHigh", "txtYLow",
                                     "txtYHigh", "txtSteps", "txtIterations"};
constexpr const char* kLabelNames[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"};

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

}  // namespace

frmQuarvel::frmQuarvel()
    : Form(QStringLiteral("Quarvel"), kClientWidth, kClientHeight, OnClose::KeepAlive) {
    setObjectName(QStringLiteral("frmQuarvel"));
    // Made in tab order, which is also Qt's focus chain: the six fields of
    // the table, each text box with its label on the row beside it.
    QLineEdit** const boxes[] = {&txtXLow, &txtXHigh, &txtYLow, &txtYHigh, &txtSteps, &txtIterations};
    QLabel** const labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    for (const FieldRow& row : kFieldTable) {
        const auto index = static_cast<std::size_t>(row.field);
        const int top = kFirstRowTop + static_cast<int>(index) * kRowPitch;
        *boxes[index] = MakeControl<QLineEdit>(*this, kBoxNames[index], row.defaultText, 1440,
                                               top, 1215, 375);
    }
    for (const FieldRow& row : kFieldTable) {
        const auto index = static_cast<std::size_t>(row.field);
        const int top = kFirstRowTop + static_cast<int>(index) * kRowPitch;
        *labels[index] =
            MakeControl<QLabel>(*this, kLabelNames[index], row.label, 120, top, 1215, 255);
    }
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
    setAcceptDrops(true);
}

FieldText frmQuarvel::XLowText() const {
    return TextOf(Field::XLow, txtXLow->text().toStdString());
}
FieldText frmQuarvel::XHighText() const {
    return TextOf(Field::XHigh, txtXHigh->text().toStdString());
}
FieldText frmQuarvel::YLowText() const {
    return TextOf(Field::YLow, txtYLow->text().toStdString());
}
FieldText frmQuarvel::YHighText() const {
    return TextOf(Field::YHigh, txtYHigh->text().toStdString());
}
FieldText frmQuarvel::StepsText() const {
    return TextOf(Field::Steps, txtSteps->text().toStdString());
}
FieldText frmQuarvel::IterationsText() const {
    return TextOf(Field::Iterations, txtIterations->text().toStdString());
}

RegionTexts frmQuarvel::TypedRegion() const {
    return {XLowText(), XHighText(), YLowText(), YHighText()};
}

void frmQuarvel::SetText(Field field, const std::string& text) {
    QLineEdit* const boxes[] = {txtXLow, txtXHigh, txtYLow, txtYHigh, txtSteps, txtIterations};
    boxes[static_cast<std::size_t>(field)]->setText(QString::fromStdString(text));
}

void frmQuarvel::SetDisplaySettings(const DisplaySettings& settings) {
    displaySettings_ = settings;
    if (frmDisplay* display = frmDisplay::Existing()) {
        display->Use(settings);
    }
}

void frmQuarvel::Command1_Click() {
    frmDisplay& display = frmDisplay::Instance();
    display.ReadFieldsFrom(*this);
    display.Use(displaySettings_);
    display.Load();
    display.Show();
}

void frmQuarvel::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void frmQuarvel::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    if (frmDisplay* display = frmDisplay::Existing(); display == nullptr || !display->isVisible()) {
        Command1_Click();
    }
    frmDisplay::Instance().OpenPicture(path);
}

void frmQuarvel::Command2_Click() {
    End();
}

}  // namespace quarvel
