#pragma once

#include "runtime/qt/SingleInstance.h"
#include "runtime/qt/SurfaceForm.h"

class QLabel;

namespace quarvel {

// The display window: plots the typed region at every activation, zooms by
// a left drag and shows the coordinates under the mouse for other buttons.
class frmDisplay : public SurfaceForm {
    Q_OBJECT

  public:
    frmDisplay();

    static frmDisplay& Instance() { return SingleInstance<frmDisplay>::Get(); }
    // The loaded instance, or nothing when the window is not open.
    static frmDisplay* Existing() { return SingleInstance<frmDisplay>::Existing(); }

    // The region: first and second corner, in the order given, not sorted.
    Single XLow() const { return XLow_; }
    Single XHigh() const { return XHigh_; }
    Single YLow() const { return YLow_; }
    Single YHigh() const { return YHigh_; }

    QLabel* lblPosition;
    QLabel* lblExpand;

  protected:
    void OnLoad() override;
    void OnActivate() override;
    void OnMouseDown(Integer button, Integer shift, Single x, Single y) override;
    void OnMouseUp(Integer button, Integer shift, Single x, Single y) override;

  private:
    void PlotAndShowHints();

    Single XLow_ = 0;
    Single XHigh_ = 0;
    Single YLow_ = 0;
    Single YHigh_ = 0;
};

}  // namespace quarvel
