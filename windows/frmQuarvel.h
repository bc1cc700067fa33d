#pragma once

#include "runtime/qt/Form.h"
#include "runtime/qt/SingleInstance.h"
#include "windows/DisplayFields.h"
#include "windows/DisplaySettings.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quarvel {

// The parameter window: six text fields with their labels, Run and Exit;
// a saved picture dropped on it is opened in the display window.
// It computes nothing; its readers take the texts at every use. Closing it
// only hides it, so the fields keep what was typed for the display window,
// which Run hands them to (DisplayFields).
class frmQuarvel : public Form, public DisplayFields {
    Q_OBJECT

  public:
    frmQuarvel();

    static frmQuarvel& Instance() { return SingleInstance<frmQuarvel>::Get(); }

    // Each field's current text, labelled and with its id (ParameterFields.h).
    FieldText XLowText() const;
    FieldText XHighText() const;
    FieldText YLowText() const;
    FieldText YHighText() const;
    FieldText IterationsText() const override;
    FieldText StepsText() const override;
    RegionTexts TypedRegion() const override;
    void SetText(Field field, const std::string& text) override;

    // What the display window opened by Run is given; set anew, it also
    // reaches the one open now.
    void SetDisplaySettings(const DisplaySettings& settings);

    QLineEdit* txtXLow;
    QLineEdit* txtXHigh;
    QLineEdit* txtYLow;
    QLineEdit* txtYHigh;
    QLineEdit* txtSteps;
    QLineEdit* txtIterations;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QPushButton* Command1;
    QPushButton* Command2;

  protected:
    // A saved picture dropped here is opened by the display window (Run
    // first, when it is not open).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Command1_Click();
    void Command2_Click();

    DisplaySettings displaySettings_;
};

}  // namespace quarvel
