#pragma once

#include "runtime/core/Conversions.h"

namespace quarvel {

// Where the plotter reads its two parameters: the current texts of the
// parameter window's Iterations and Steps fields, read afresh at every call.
class ParameterFields {
  public:
    virtual ~ParameterFields() = default;
    virtual FieldText IterationsText() const = 0;
    virtual FieldText StepsText() const = 0;
};

}  // namespace quarvel
