#pragma once

#include <string>

#include "plotting/ParameterFields.h"
#include "plotting/Region.h"

namespace quarvel::bench {

// One plot of a benchmark: its region, iteration limit and steps.
struct Case {
    const char* name;
    float xLow, xHigh, yLow, yHigh;
    int N;
    int S;

    Region RegionOf() const { return {xLow, xHigh, yLow, yHigh}; }
};

// The two texts of a case, as the parameter window would hold them.
class Fields : public ParameterFields {
  public:
    Fields(int N, int S) : iterations_(std::to_string(N)), steps_(std::to_string(S)) {}
    FieldText IterationsText() const override { return {"Iterations", iterations_}; }
    FieldText StepsText() const override { return {"Steps", steps_}; }

  private:
    std::string iterations_;
    std::string steps_;
};

}  // namespace quarvel::bench
