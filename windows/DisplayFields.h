#pragma once

#include <string>

#include "plotting/ParameterFields.h"

namespace quarvel {

// What the display window reads and sets of the parameter fields: the
// region texts as typed (read at every activation and by Home), Steps and
// Iterations (its controller reads them at every plot), and a text set
// (Ctrl+0 sets Steps, a bookmark Steps and Iterations). The parameter
// window is one; the display window knows no more of it than this.
class DisplayFields : public ParameterFields {
  public:
    virtual RegionTexts TypedRegion() const = 0;
    virtual void SetText(Field field, const std::string& text) = 0;
};

// The fields a display window reads: those of the window that opened it,
// or, before any was handed over, the default texts (and nothing to set).
class HandedFields final : public DisplayFields {
  public:
    // The fields must outlive the display window (the parameter window
    // lives as long as the program).
    void HandOver(DisplayFields& fields) { fields_ = &fields; }

    FieldText IterationsText() const override;
    FieldText StepsText() const override;
    RegionTexts TypedRegion() const override;
    void SetText(Field field, const std::string& text) override;

  private:
    DisplayFields* fields_ = nullptr;
};

}  // namespace quarvel
