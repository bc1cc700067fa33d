#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarvel::bench {

// The console report, and for every measured run of a benchmark its name
// and the wall time of one iteration handed to Take, for a summary of the
// best runs. No colour codes: the output is meant to be copied.
class BestRunReporter : public benchmark::ConsoleReporter {
  public:
    BestRunReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double seconds =
                run.real_accumulated_time /
                static_cast<double>(std::max<benchmark::IterationCount>(1, run.iterations));
            Take(run.run_name.function_name, run, seconds);
        }
    }

  protected:
    virtual void Take(const std::string& name, const Run& run, double seconds) = 0;

    // Whether `seconds` beats the best kept for `name`, or none is kept.
    template <class Results>
    static bool Faster(const Results& results, const std::string& name, double seconds) {
        const auto found = results.find(name);
        return found == results.end() || seconds < found->second.seconds;
    }
};

}  // namespace quarvel::bench
