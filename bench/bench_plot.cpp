// The plotter's speed: the plain one-point path against the band engine on
// the same cases in one run, plots into the window's own image at the
// display window's size, then a summary with the goals met or missed, the
// ratios, the passes (iterations) per second per core, the scaling over
// the cores, the cost of painting at the defaults, the memory of the
// largest grids, and the repeat test against none.
//
// Run: build/bench/quarvel_bench  (see README.md, Benchmarks)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

#include "BenchCases.h"
#include "BenchSurfaces.h"
#include "BestRunReporter.h"
#include "plotting/PlotOptions.h"
#include "plotting/bands/modQuarvel.h"
#include "runtime/core/WorkerPool.h"
#include "runtime/qt/ImageSurface.h"

namespace {

using namespace quarvel;
using bench::Case;
using bench::Fields;

const Case kHeavy = {"heavy", -0.75f, -0.73f, 0.1f, 0.12f, 2000, 2000};
// The program's default texts (plotting/PlotTexts.h).
const Case kDefaults = {"defaults", -1.5f, 1.5f, -1.5f, 1.5f, 100, 500};
const Case kLargest = {"S=32767 N=1", 1.0f, 2.0f, 1.0f, 2.0f, 1, 32767};
// The default region and limit at grids far denser than the pixels, and at
// about one point per pixel of a 1280x1024 screen.
const Case kDensest = {"S=32767", -1.5f, 1.5f, -1.5f, 1.5f, 100, 32767};
const Case kDense = {"S=8000", -1.5f, 1.5f, -1.5f, 1.5f, 100, 8000};
const Case kPixelGrid = {"S=1145", -1.5f, 1.5f, -1.5f, 1.5f, 100, 1145};
const Case kRepeatCases[] = {
    {"defaults N=100 S=500", -1.5f, 1.5f, -1.5f, 1.5f, 100, 500},
    {"defaults region N=1000 S=500", -1.5f, 1.5f, -1.5f, 1.5f, 1000, 500},
    {"-2 1 -1.2 1.2 N=5000 S=300", -2.0f, 1.0f, -1.2f, 1.2f, 5000, 300},
    {"boundary N=2000 S=500", -0.75f, -0.73f, 0.1f, 0.12f, 2000, 500},
};

// The client area of the maximized display window on a 1280x1024 screen.
const QSize kClient(1280, 1005);
const Colour kBackground = RGB(239, 239, 239);
const Colour kForeground = RGB(0, 0, 0);

enum class Surface { Counting, Discarding, Image };

const char* SurfaceName(Surface s) {
    switch (s) {
        case Surface::Counting:
            return "pset";
        case Surface::Discarding:
            return "none";
        case Surface::Image:
            return "image";
    }
    return "?";
}

// A surface for one benchmark, and what the window's thread does after a
// plot (outside the timing): the image's finished parts are taken, as the
// window takes them to put them on the screen.
struct BenchSurface {
    std::unique_ptr<DrawingSurface> surface;
    ImageSurface* image = nullptr;

    explicit BenchSurface(Surface kind) {
        switch (kind) {
            case Surface::Counting:
                surface = std::make_unique<bench::CountingSurface>();
                break;
            case Surface::Discarding:
                surface = std::make_unique<bench::DiscardingSurface>();
                break;
            case Surface::Image: {
                auto made = std::make_unique<ImageSurface>(kClient, kBackground, kForeground);
                image = made.get();
                surface = std::move(made);
                break;
            }
        }
    }
};

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One plot per iteration; the passes, points and threads of the last one
// are the counters (every iteration does the same work).
void PlotCase(benchmark::State& state, const Case& c, PlotOptions options, Surface kind) {
    const Fields fields(c.N, c.S);
    BenchSurface target(kind);
    PlotStats stats;
    const long before = PeakResidentKiB();
    for (auto _ : state) {
        PlotRegion(*target.surface, fields, c.RegionOf(), options, &stats);
        if (target.image != nullptr) {
            state.PauseTiming();
            target.image->TakeChanges();
            state.ResumeTiming();
        }
    }
    state.counters["passes"] = static_cast<double>(stats.passes);
    state.counters["points"] = static_cast<double>(stats.points);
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
    double points = 0;
    int threads = 1;
    double peakGrowthKiB = 0;
    std::string path;
};

class SummaryReporter : public bench::BestRunReporter {
  public:
    std::map<std::string, Result> results;

  protected:
    void Take(const std::string& name, const Run& run, double seconds) override {
        if (!Faster(results, name, seconds)) {
            return;
        }
        Result r;
        r.seconds = seconds;
        r.passes = run.counters.at("passes").value;
        r.points = run.counters.at("points").value;
        r.threads = static_cast<int>(run.counters.at("threads").value);
        r.peakGrowthKiB = run.counters.at("peakGrowthKiB").value;
        r.path = run.report_label;
        results[name] = r;
    }
};

// group/case/what/threads; threads 0 is "auto", the program's own choice.
std::string Name(const std::string& group, const std::string& c, const std::string& what,
                 int threads) {
    return group + "/" + c + "/" + what + "/" +
           (threads == 0 ? std::string("auto") : std::to_string(threads) + "t");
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

PlotOptions Fast(int threads, bool repeatTest = true) {
    PlotOptions o;
    o.threads = threads;
    o.repeatTest = repeatTest;
    return o;
}

PlotOptions Plain() {
    PlotOptions o;
    o.path = PlotPath::Plain;
    return o;
}

// Every point painted, none left out: what the image shows without the
// skipping of painted-over points.
PlotOptions Full() {
    PlotOptions o;
    o.skipHidden = false;
    return o;
}

// The thread counts of the scaling runs: 1, 2, 4, ... and every core.
std::vector<int> ThreadSteps(int cores) {
    std::vector<int> steps;
    for (int t = 1; t < cores; t *= 2) {
        steps.push_back(t);
    }
    steps.push_back(cores);
    return steps;
}

// The picture a plot leaves in the client area of the image.
QImage Picture(const Case& c, PlotOptions options) {
    ImageSurface image(kClient, kBackground, kForeground);
    PlotRegion(image, Fields(c.N, c.S), c.RegionOf(), options);
    image.TakeChanges();
    return image.ClientPicture();
}

// One goal of the summary: a figure against its limit (met when at most).
void PrintGoal(const char* what, double value, double limit, const char* unit) {
    std::printf("%-46s %10.3f %-2s <= %8.3f %-2s %6.2f  %s\n", what, value, unit, limit, unit,
                value / limit, value <= limit ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const int cores = AvailableProcessors();
    const std::string best = PlotPathName(BestPath());

    // First, while the process is small: the memory of the largest grids.
    Register(Name("memory", kLargest.name, best, cores), kLargest, Fast(cores), Surface::Discarding,
             1, true);
    Register(Name("goal", kDensest.name, SurfaceName(Surface::Image), 0), kDensest, PlotOptions{},
             Surface::Image, 5, false);

    // The goals: plots into the window's image as the window makes them.
    Register(Name("goal", kDense.name, SurfaceName(Surface::Image), 0), kDense, PlotOptions{},
             Surface::Image, 5, false);
    Register(Name("goal", kDense.name, "image-full", 0), kDense, Full(), Surface::Image, 1, true);
    for (Surface s : {Surface::Discarding, Surface::Image}) {
        Register(Name("goal", kDefaults.name, SurfaceName(s), 0), kDefaults, PlotOptions{}, s, 5,
                 false);
    }
    for (int threads : ThreadSteps(cores)) {
        Register(Name("goal", kPixelGrid.name, SurfaceName(Surface::Image), threads), kPixelGrid,
                 Fast(threads), Surface::Image, 5, false);
    }

    Register(Name("speed", kHeavy.name, "plain", 1), kHeavy, Plain(), Surface::Counting, 1, true);
    for (int threads : {1, cores}) {
        Register(Name("speed", kHeavy.name, best, threads), kHeavy, Fast(threads),
                 Surface::Counting, 3, false);
    }
    Register(Name("speed", kDefaults.name, "plain", 1), kDefaults, Plain(), Surface::Counting, 3,
             false);
    const Surface kPaintSurfaces[] = {Surface::Discarding, Surface::Counting, Surface::Image};
    for (int threads : {1, cores}) {
        for (Surface s : kPaintSurfaces) {
            Register(Name("paint", kDefaults.name, SurfaceName(s), threads), kDefaults,
                     Fast(threads), s, 3, false);
        }
    }
    for (const Case& c : kRepeatCases) {
        for (bool repeatTest : {false, true}) {
            Register(Name("repeat", c.name, repeatTest ? "with" : "without", 1), c, Fast(1, repeatTest),
                     Surface::Counting, 3, false);
        }
    }

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Leaving out the painted-over points must leave the same picture, or
    // the figures of the goals would mean nothing.
    for (const Case* c : {&kDefaults, &kPixelGrid}) {
        if (Picture(*c, PlotOptions{}) != Picture(*c, Full())) {
            std::fprintf(stderr, "%s: the image differs from the full plot's\n", c->name);
            return 1;
        }
    }

    const auto& r = reporter.results;
    auto has = [&](const std::string& name) { return r.count(name) > 0; };
    auto seconds = [&](const std::string& name) { return r.at(name).seconds; };

    std::printf("\nSummary (best wall time of the repetitions; vector path %s, %d cores)\n",
                best.c_str(), cores);

    std::printf("\nGoals: region -1.5 1.5 -1.5 1.5, Iterations 100, into a %dx%d image\n",
                kClient.width(), kClient.height());
    std::printf("%-46s %13s %14s %6s\n", "", "measured", "limit", "ratio");
    const std::string densest = Name("goal", kDensest.name, "image", 0);
    if (has(densest)) {
        PrintGoal("Steps 32767", seconds(densest), 0.1, "s");
    }
    const std::string dense = Name("goal", kDense.name, "image", 0);
    if (has(dense)) {
        PrintGoal("Steps 8000", seconds(dense) * 1e3, 30, "ms");
    }
    const std::string defaultsImage = Name("goal", kDefaults.name, "image", 0);
    const std::string defaultsNone = Name("goal", kDefaults.name, "none", 0);
    if (has(defaultsImage) && has(defaultsNone)) {
        PrintGoal("defaults: image / paints nothing",
                  seconds(defaultsImage) / seconds(defaultsNone), 2, "x");
    }
    const std::string oneThread = Name("goal", kPixelGrid.name, "image", 1);
    const std::string allThreads = Name("goal", kPixelGrid.name, "image", cores);
    if (has(oneThread) && has(allThreads)) {
        const std::string what = "Steps 1145: " + std::to_string(cores) + " threads / 1 thread";
        PrintGoal(what.c_str(), seconds(allThreads) / seconds(oneThread), 0.5, "x");
    }
    // More threads never slower than fewer: the worst step up.
    double worstStep = 0;
    std::string worstName;
    int previous = 0;
    for (int threads : ThreadSteps(cores)) {
        const std::string now = Name("goal", kPixelGrid.name, "image", threads);
        const std::string before = Name("goal", kPixelGrid.name, "image", previous);
        if (previous > 0 && has(now) && has(before) && seconds(now) / seconds(before) > worstStep) {
            worstStep = seconds(now) / seconds(before);
            worstName = "Steps 1145: worst " + std::to_string(threads) + "t / " +
                        std::to_string(previous) + "t";
        }
        previous = threads;
    }
    if (!worstName.empty()) {
        PrintGoal(worstName.c_str(), worstStep, 1, "x");
    }

    std::printf("\nThe goals' plots, by case, surface and threads\n");
    std::printf("%-30s %7s %11s %14s %14s %12s\n", "benchmark", "threads", "wall ms", "points",
                "passes", "peak +KiB");
    std::vector<std::string> goalRuns = {densest, dense, Name("goal", kDense.name, "image-full", 0),
                                         defaultsNone, defaultsImage};
    for (int threads : ThreadSteps(cores)) {
        goalRuns.push_back(Name("goal", kPixelGrid.name, "image", threads));
    }
    for (const std::string& name : goalRuns) {
        if (!has(name)) {
            continue;
        }
        const Result& x = r.at(name);
        std::printf("%-30s %7d %11.3f %14.0f %14.0f %12.0f\n", name.c_str(), x.threads,
                    x.seconds * 1e3, x.points, x.passes, x.peakGrowthKiB);
    }
    const std::string denseFull = Name("goal", kDense.name, "image-full", 0);
    if (has(dense) && has(denseFull)) {
        std::printf("Steps 8000, every point painted / painted-over points left out: %.0fx\n",
                    seconds(denseFull) / seconds(dense));
    }

    std::printf("\n%-10s %-8s %7s %12s %14s %16s %9s %9s\n", "case", "path", "threads", "wall ms",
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
        for (Surface s : kPaintSurfaces) {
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
        std::printf(
            "\n%s onto a surface that paints nothing: %.1f s on %d threads, peak "
            "resident set grew by %.0f KiB\n",
            kLargest.name, r.at(memory).seconds, r.at(memory).threads, r.at(memory).peakGrowthKiB);
    }
    std::printf("Peak resident set of the whole run: %ld KiB\n", PeakResidentKiB());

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
