// The plotter's speed: the plain one-point path against the band engine on
// the same cases in one run, then a summary with the ratios, the passes
// (iterations) per second per core, the scaling over the cores, the cost
// of painting at the defaults, the memory of the largest grid, and the
// repeat test against none.
//
// Run: build/bench/quarvel_bench  (see README.md, Benchmarks)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSurfaces.h"
#include "plotting/PlotOptions.h"
#include "plotting/WorkerPool.h"
#include "plotting/modQuarvel.h"

namespace {

using namespace quarvel;

struct Case {
    const char* name;
    float xLow, xHigh, yLow, yHigh;
    int N;
    int S;
};

const Case kHeavy = {"heavy", -0.75f, -0.73f, 0.1f, 0.12f, 2000, 2000};
const Case kDefaults = {"defaults", -1.5f, 1.5f, -1.5f, 1.5f, 100, 500};
const Case kLargest = {"S=32767 N=1", 1.0f, 2.0f, 1.0f, 2.0f, 1, 32767};
const Case kRepeatCases[] = {
    {"defaults N=100 S=500", -1.5f, 1.5f, -1.5f, 1.5f, 100, 500},
    {"defaults region N=1000 S=500", -1.5f, 1.5f, -1.5f, 1.5f, 1000, 500},
    {"-2 1 -1.2 1.2 N=5000 S=300", -2.0f, 1.0f, -1.2f, 1.2f, 5000, 300},
    {"boundary N=2000 S=500", -0.75f, -0.73f, 0.1f, 0.12f, 2000, 500},
};

class Fields : public ParameterFields {
  public:
    Fields(int N, int S) : iterations_(std::to_string(N)), steps_(std::to_string(S)) {}
    FieldText IterationsText() const override { return {"Iterations", iterations_}; }
    FieldText StepsText() const override { return {"Steps", steps_}; }

  private:
    std::string iterations_;
    std::string steps_;
};

enum class Surface { Counting, Discarding, Image, ImageColumns };

const char* SurfaceName(Surface s) {
    switch (s) {
        case Surface::Counting:
            return "pset";
        case Surface::Discarding:
            return "none";
        case Surface::Image:
            return "image";
        case Surface::ImageColumns:
            return "image-columns";
    }
    return "?";
}

std::unique_ptr<DrawingSurface> Make(Surface s) {
    switch (s) {
        case Surface::Counting:
            return std::make_unique<bench::CountingSurface>();
        case Surface::Discarding:
            return std::make_unique<bench::DiscardingSurface>();
        case Surface::Image:
            return std::make_unique<bench::ImageSurface>();
        case Surface::ImageColumns:
            return std::make_unique<bench::ImageColumnSurface>();
    }
    return nullptr;
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One plot per iteration; the passes and threads of the last one are the
// counters (every iteration does the same work).
void PlotCase(benchmark::State& state, const Case& c, PlotOptions options, Surface kind) {
    const Fields fields(c.N, c.S);
    auto surface = Make(kind);
    PlotStats stats;
    const long before = PeakResidentKiB();
    for (auto _ : state) {
        PlotRegion(*surface, fields, {c.xLow, c.xHigh, c.yLow, c.yHigh}, options, &stats);
    }
    state.counters["passes"] = static_cast<double>(stats.passes);
    state.counters["threads"] = stats.threads;
    state.counters["peakGrowthKiB"] = static_cast<double>(PeakResidentKiB() - before);
    state.counters["passesPerSecondPerCore"] =
        benchmark::Counter(static_cast<double>(stats.passes) / stats.threads,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(PlotPathName(stats.path));
}

// What the summary needs of a benchmark: its best wall time per plot over
// the repetitions, and its counters.
struct Result {
    double seconds = 0;
    double passes = 0;
    int threads = 1;
    double peakGrowthKiB = 0;
    std::string path;
};

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, Result> results;

    // No colour codes: the output is meant to be copied.
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double seconds =
                run.real_accumulated_time /
                static_cast<double>(std::max<benchmark::IterationCount>(1, run.iterations));
            const std::string name = run.run_name.function_name;
            auto found = results.find(name);
            if (found != results.end() && found->second.seconds <= seconds) {
                continue;
            }
            Result r;
            r.seconds = seconds;
            r.passes = run.counters.at("passes").value;
            r.threads = static_cast<int>(run.counters.at("threads").value);
            r.peakGrowthKiB = run.counters.at("peakGrowthKiB").value;
            r.path = run.report_label;
            results[name] = r;
        }
    }
};

std::string Name(const std::string& group, const std::string& c, const std::string& what,
                 int threads) {
    return group + "/" + c + "/" + what + "/" + std::to_string(threads) + "t";
}

void Register(const std::string& name, const Case& c, PlotOptions options, Surface surface,
              int repetitions, bool once) {
    auto* b = benchmark::RegisterBenchmark(
        name.c_str(),
        [c, options, surface](benchmark::State& state) { PlotCase(state, c, options, surface); });
    b->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(repetitions);
    if (once) {
        b->Iterations(1);
    }
}

PlotOptions Fast(int threads, bool detect = true) {
    PlotOptions o;
    o.threads = threads;
    o.detectCycles = detect;
    return o;
}

PlotOptions Plain() {
    PlotOptions o;
    o.path = PlotPath::Plain;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const int cores = AvailableProcessors();
    const std::string best = PlotPathName(BestPath());

    // First, while the process is small: the memory of the largest grid.
    Register(Name("memory", kLargest.name, best, cores), kLargest, Fast(cores), Surface::Discarding,
             1, true);

    Register(Name("speed", kHeavy.name, "plain", 1), kHeavy, Plain(), Surface::Counting, 1, true);
    for (int threads : {1, cores}) {
        Register(Name("speed", kHeavy.name, best, threads), kHeavy, Fast(threads),
                 Surface::Counting, 3, false);
    }
    Register(Name("speed", kDefaults.name, "plain", 1), kDefaults, Plain(), Surface::Counting, 3,
             false);
    for (int threads : {1, cores}) {
        for (Surface s :
             {Surface::Discarding, Surface::Counting, Surface::Image, Surface::ImageColumns}) {
            Register(Name("paint", kDefaults.name, SurfaceName(s), threads), kDefaults,
                     Fast(threads), s, 3, false);
        }
    }
    for (const Case& c : kRepeatCases) {
        for (bool detect : {false, true}) {
            Register(Name("repeat", c.name, detect ? "with" : "without", 1), c, Fast(1, detect),
                     Surface::Counting, 3, false);
        }
    }

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The column-at-a-time image must be the same picture as the one painted
    // point by point, or its figure would mean nothing.
    {
        const Fields fields(kDefaults.N, kDefaults.S);
        bench::ImageSurface byPoint;
        bench::ImageColumnSurface byColumn;
        const Region region{kDefaults.xLow, kDefaults.xHigh, kDefaults.yLow, kDefaults.yHigh};
        PlotRegion(byPoint, fields, region);
        PlotRegion(byColumn, fields, region);
        if (byPoint.pixels != byColumn.pixels) {
            std::fprintf(stderr, "the two image surfaces paint different pictures\n");
            return 1;
        }
    }

    const auto& r = reporter.results;
    auto has = [&](const std::string& name) { return r.count(name) > 0; };

    std::printf("\nSummary (best wall time of the repetitions; vector path %s, %d cores)\n\n",
                best.c_str(), cores);
    std::printf("%-10s %-8s %7s %12s %14s %16s %9s %9s\n", "case", "path", "threads", "wall ms",
                "passes", "passes/s/core", "vs plain", "linear");
    for (const Case* c : {&kHeavy, &kDefaults}) {
        const std::string plainName = Name("speed", c->name, "plain", 1);
        const std::string oneName = Name("speed", c->name, best, 1);
        const std::vector<std::string> names = {plainName, oneName,
                                                Name("speed", c->name, best, cores)};
        for (const std::string& name : names) {
            if (!has(name)) {
                continue;
            }
            const Result& x = r.at(name);
            const double perCore = x.passes / x.seconds / x.threads;
            std::printf("%-10s %-8s %7d %12.2f %14.0f %16.3e", c->name, x.path.c_str(), x.threads,
                        x.seconds * 1e3, x.passes, perCore);
            if (has(plainName) && name != plainName) {
                std::printf(" %8.1fx", r.at(plainName).seconds / x.seconds);
            } else {
                std::printf(" %9s", "");
            }
            if (has(oneName) && x.threads > 1) {
                const Result& one = r.at(oneName);
                std::printf(" %8.0f%%", 100.0 * one.seconds / (x.seconds * x.threads));
            }
            std::printf("\n");
        }
    }

    std::printf("\nDefaults, the whole plot by surface against the plot that paints nothing\n");
    std::printf("%-14s %7s %10s %14s\n", "surface", "threads", "wall ms", "vs no painting");
    for (int threads : {1, cores}) {
        const std::string pure =
            Name("paint", kDefaults.name, SurfaceName(Surface::Discarding), threads);
        for (Surface s :
             {Surface::Discarding, Surface::Counting, Surface::Image, Surface::ImageColumns}) {
            const std::string name = Name("paint", kDefaults.name, SurfaceName(s), threads);
            if (!has(name) || !has(pure)) {
                continue;
            }
            std::printf("%-14s %7d %10.3f %13.2fx\n", SurfaceName(s), r.at(name).threads,
                        r.at(name).seconds * 1e3, r.at(name).seconds / r.at(pure).seconds);
        }
    }

    const std::string memory = Name("memory", kLargest.name, best, cores);
    if (has(memory)) {
        std::printf("\n%s: %.1f s on %d threads, peak resident set grew by %.0f KiB\n",
                    kLargest.name, r.at(memory).seconds, r.at(memory).threads,
                    r.at(memory).peakGrowthKiB);
    }

    std::printf("\nRepeat test, one thread: with against without\n");
    std::printf("%-30s %12s %12s %7s %14s %14s\n", "case", "without ms", "with ms", "ratio",
                "passes without", "passes with");
    for (const Case& c : kRepeatCases) {
        const std::string off = Name("repeat", c.name, "without", 1);
        const std::string on = Name("repeat", c.name, "with", 1);
        if (!has(off) || !has(on)) {
            continue;
        }
        std::printf("%-30s %12.2f %12.2f %7.2f %14.0f %14.0f\n", c.name, r.at(off).seconds * 1e3,
                    r.at(on).seconds * 1e3, r.at(on).seconds / r.at(off).seconds, r.at(off).passes,
                    r.at(on).passes);
    }
    return 0;
}
