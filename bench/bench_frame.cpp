// The frames of moving around: on the window's own image at the maximized
// display window's client size and at full HD, with one point per pixel
// of the larger side (what Ctrl+0 sets), on every thread:
//
// - the exact frame: clear, plot, copy what the plot finished into the
//   shown image (what the window puts on the screen), for the default
//   region at N 100 and 1000, the neck at N 1000 and 5000, and a zoom to an
//   extent of 1e-5 at N 2000 with the largest step count its walk accepts;
// - the preview: the previous picture moved and scaled onto the new view
//   with QPainter (a notch in, a notch out, a pan), which does not depend on
//   the region or the limit;
// - the kernel's own time for the neck's points, the same visible points
//   on the same threads with nothing else around it, and how much work the
//   repeat test spares there and could at most spare.
//
// Then a summary with the goals met or missed.
//
// Run: build/bench/quarvel_frame_bench  (configure with -DQUARVEL_BUILD_BENCH=ON)

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QSize>

#include "BenchCases.h"
#include "BestRunReporter.h"
#include "plotting/PlotOptions.h"
#include "plotting/bands/VisiblePoints.h"
#include "plotting/bands/modQuarvel.h"
#include "plotting/kernel/BandKernel.h"
#include "plotting/reference/ViewFit.h"
#include "plotting/reference/Walk.h"
#include "runtime/core/Arithmetic.h"
#include "runtime/core/PixelMapping.h"
#include "runtime/core/WorkerPool.h"
#include "runtime/qt/ImageSurface.h"
#include "runtime/qt/QtColour.h"

namespace {

using namespace quarvel;
using bench::Fields;

const Colour kBackground = RGB(239, 239, 239);
const Colour kForeground = RGB(0, 0, 0);

// The maximized display window's client area on a 1280x1024 screen, and
// a full HD one.
const QSize kSizes[] = {QSize(1280, 1005), QSize(1920, 1080)};

std::string SizeName(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// A frame's region and limit; the steps follow from the size.
struct FrameCase {
    std::string name;
    Region region;
    int N;
    bool largestWalk;  // the largest steps the walk accepts, else one per pixel
};

// A zoom as the wheel makes it: four thirds as wide as high, here 1e-5 wide.
Region Zoom(double x, double y, double width) {
    return {static_cast<Single>(x - width / 2), static_cast<Single>(x + width / 2),
            static_cast<Single>(y - 0.375 * width), static_cast<Single>(y + 0.375 * width)};
}

const std::vector<FrameCase>& Cases() {
    static const std::vector<FrameCase> cases = {
        {"default N=100", {-1.5f, 1.5f, -1.5f, 1.5f}, 100, false},
        {"default N=1000", {-1.5f, 1.5f, -1.5f, 1.5f}, 1000, false},
        {"neck N=1000", {-0.751f, -0.749f, 0.0f, 0.002f}, 1000, false},
        {"neck N=5000", {-0.751f, -0.749f, 0.0f, 0.002f}, 5000, false},
        {"zoom 1e-5 N=2000", Zoom(-0.7436447860, 0.1318252536, 1e-5), 2000, true},
    };
    return cases;
}

// Whether both walks of the region end with S steps.
bool WalksEnd(const Region& r, int S) {
    const Single dx = Store(Divide(static_cast<double>(r.XHigh) - r.XLow, S));
    const Single dy = Store(Divide(static_cast<double>(r.YHigh) - r.YLow, S));
    return Walk::Counted(r.XLow, r.XHigh, dx).ending == Walk::Ending::PassedEnd &&
           Walk::Counted(r.YLow, r.YHigh, dy).ending == Walk::Ending::PassedEnd;
}

int StepsFor(const FrameCase& c, QSize size) {
    const int perPixel = std::max(size.width(), size.height());
    if (!c.largestWalk) {
        return perPixel;
    }
    int S = perPixel;
    while (S > 1 && !WalksEnd(c.region, S)) {
        --S;
    }
    return S;
}

// The CPU time of the whole process, every thread's: less swayed than the
// wall time by other work on the machine.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void CountCpu(benchmark::State& state, double start) {
    state.counters["cpu_ms"] =
        (ProcessSeconds() - start) * 1e3 / static_cast<double>(std::max<benchmark::IterationCount>(
                                               1, state.iterations()));
}

// --- The exact frame.

void ExactFrame(benchmark::State& state, const FrameCase& c, QSize size) {
    const int S = StepsFor(c, size);
    const Fields fields(c.N, S);
    ImageSurface image(size, kBackground, kForeground);
    PlotStats stats;
    const double cpu = ProcessSeconds();
    for (auto _ : state) {
        image.Cls();
        PlotRegion(image, fields, c.region, PlotOptions{}, &stats);
        image.TakeChanges();
    }
    CountCpu(state, cpu);
    state.counters["passes"] = static_cast<double>(stats.passes);
    state.counters["points"] = static_cast<double>(stats.points);
    state.counters["threads"] = stats.threads;
    state.counters["steps"] = S;
}

// --- The preview.

enum class Preview { NotchIn, NotchOut, Pan, NotchInSmooth };

const char* PreviewName(Preview p) {
    switch (p) {
        case Preview::NotchIn:
            return "notch in";
        case Preview::NotchOut:
            return "notch out";
        case Preview::Pan:
            return "pan";
        case Preview::NotchInSmooth:
            return "notch in, smooth";
    }
    return "?";
}

// The previous picture drawn onto the new view: for a notch about a point
// at (0.3, 0.6) of the client, scaled by 1.25 or 0.8 about it; for a pan,
// moved by (-160, 90) pixels. What the picture does not cover is cleared.
void DrawPreview(QImage& preview, const QImage& previous, Preview kind) {
    const double w = previous.width();
    const double h = previous.height();
    const QPointF at(0.3 * w, 0.6 * h);
    QPainter painter(&preview);
    if (kind == Preview::NotchInSmooth) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    switch (kind) {
        case Preview::NotchIn:
        case Preview::NotchInSmooth:
            // The part of the previous picture that fills the new view.
            painter.drawImage(QRectF(0, 0, w, h), previous,
                              QRectF(at.x() * 0.2, at.y() * 0.2, 0.8 * w, 0.8 * h));
            break;
        case Preview::NotchOut: {
            const QRectF target(at.x() * 0.2, at.y() * 0.2, 0.8 * w, 0.8 * h);
            painter.fillRect(QRectF(0, 0, w, h), ToQRgb(kBackground));
            painter.drawImage(target, previous);
            break;
        }
        case Preview::Pan:
            painter.fillRect(QRectF(w - 160, 0, 160, h), ToQRgb(kBackground));
            painter.fillRect(QRectF(0, 0, w, 90), ToQRgb(kBackground));
            painter.drawImage(QPointF(-160, 90), previous);
            break;
    }
}

void PreviewFrame(benchmark::State& state, QSize size, Preview kind) {
    ImageSurface image(size, kBackground, kForeground);
    PlotRegion(image, Fields(100, std::max(size.width(), size.height())),
               {-1.5f, 1.5f, -1.5f, 1.5f});
    image.TakeChanges();
    const QImage previous = image.ClientPicture();
    QImage preview(size, QImage::Format_RGB32);
    for (auto _ : state) {
        DrawPreview(preview, previous, kind);
        benchmark::DoNotOptimize(preview.constBits());
    }
}

// --- The kernel alone on the visible points of a frame.

struct VisibleGrid {
    std::vector<Single> xs, ys;
    Integer N = 1;
};

VisibleGrid GridOf(const FrameCase& c, QSize size) {
    const int S = StepsFor(c, size);
    const Region& r = c.region;
    const ViewCorners view = FitView(r.XLow, r.XHigh, r.YLow, r.YHigh);
    const PixelMapping mapping =
        PixelMapping::FromScale(view.x1, view.y1, view.x2, view.y2, size.width(), size.height());
    const Single dx = Store(Divide(static_cast<double>(r.XHigh) - r.XLow, S));
    const Single dy = Store(Divide(static_cast<double>(r.YHigh) - r.YLow, S));
    VisibleGrid g;
    g.xs = VisibleColumns(Walk::Counted(r.XLow, r.XHigh, dx), mapping, size.width()).values;
    g.ys = VisibleRows(Walk::Counted(r.YLow, r.YHigh, dy), mapping, size.height()).values;
    g.N = static_cast<Integer>(c.N);
    return g;
}

// Tiles of 64 columns by 64 rows, claimed in order by the calling thread
// and the shared pool's threads, as a plot cuts the visible grid.
struct KernelRun {
    static constexpr int kTileSide = 64;
    const VisibleGrid* grid = nullptr;
    BandKernel kernel = nullptr;
    bool detect = true;
    Integer* outcomes = nullptr;  // column by column, as the grid's points
    std::atomic<int> nextTile{0};
    std::atomic<std::uint64_t> passes{0};

    static void Work(void* context) {
        auto& run = *static_cast<KernelRun*>(context);
        const int columns = static_cast<int>(run.grid->xs.size());
        const int rows = static_cast<int>(run.grid->ys.size());
        const int tilesPerStrip = (rows + kTileSide - 1) / kTileSide;
        const int tiles = tilesPerStrip * ((columns + kTileSide - 1) / kTileSide);
        std::vector<Integer> tile(kTileSide * kTileSide);
        std::uint64_t mine = 0;
        for (int t = run.nextTile.fetch_add(1); t < tiles; t = run.nextTile.fetch_add(1)) {
            const int column = (t / tilesPerStrip) * kTileSide;
            const int row = (t % tilesPerStrip) * kTileSide;
            BandInput input;
            input.xs = run.grid->xs.data() + column;
            input.columns = std::min(kTileSide, columns - column);
            input.ys = run.grid->ys.data() + row;
            input.rows = std::min(kTileSide, rows - row);
            input.N = run.grid->N;
            mine += run.kernel(input, tile.data(), run.detect).passes;
            for (int c = 0; c < input.columns; ++c) {
                std::copy_n(tile.data() + c * input.rows, input.rows,
                            run.outcomes + static_cast<std::size_t>(column + c) * rows + row);
            }
        }
        run.passes.fetch_add(mine);
    }
};

std::uint64_t RunKernel(const VisibleGrid& g, int threads, bool detect,
                        std::vector<Integer>& outcomes) {
    outcomes.resize(g.xs.size() * g.ys.size());
    KernelRun run;
    run.grid = &g;
    run.kernel = KernelFor(BestPath());
    run.detect = detect;
    run.outcomes = outcomes.data();
    WorkerPool& pool = WorkerPool::Shared();
    const bool helped = threads > 1 && pool.TryAcquire();
    if (helped) {
        pool.Start(threads - 1, &KernelRun::Work, &run);
    }
    KernelRun::Work(&run);
    if (helped) {
        pool.Wait();
        pool.Release();
    }
    return run.passes.load();
}

void KernelFrame(benchmark::State& state, const FrameCase& c, QSize size, int threads,
                 bool detect) {
    const VisibleGrid g = GridOf(c, size);
    std::vector<Integer> outcomes;
    std::uint64_t passes = 0;
    const double cpu = ProcessSeconds();
    for (auto _ : state) {
        passes = RunKernel(g, threads, detect, outcomes);
    }
    CountCpu(state, cpu);
    // The passes no test can spare: those of the points that escape.
    std::uint64_t escaping = 0;
    std::uint64_t bounded = 0;
    for (const Integer n : outcomes) {
        if (n != kDiscOutcome && n < g.N) {
            escaping += static_cast<std::uint64_t>(n);
        } else if (n == g.N) {
            ++bounded;
        }
    }
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["escaping"] = static_cast<double>(escaping);
    state.counters["bounded"] = static_cast<double>(bounded);
    state.counters["points"] = static_cast<double>(outcomes.size());
    state.counters["threads"] = threads;
}

// --- Names, runs and the summary.

std::string Name(const std::string& what, const std::string& c, QSize size) {
    return "frame/" + what + "/" + c + "/" + SizeName(size);
}

struct Result {
    double seconds = 0;
    std::map<std::string, double> counters;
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
        for (const auto& [key, counter] : run.counters) {
            r.counters[key] = counter.value;
        }
        results[name] = r;
    }
};

// One measurement: its name and what it runs.
struct Entry {
    std::string name;
    std::function<void(benchmark::State&)> run;
};

// In turns, so that a change in the machine's load falls on every entry
// alike (the frames use every core, and other work shares them); the best
// of the turns counts.
void RegisterTurns(const std::vector<Entry>& entries, int turns) {
    for (int turn = 0; turn < turns; ++turn) {
        for (const Entry& e : entries) {
            benchmark::RegisterBenchmark(e.name.c_str(), e.run)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.05);
        }
    }
}

void PrintGoal(const std::string& what, double value, double limit, const char* unit) {
    std::printf("%-52s %9.3f %-2s <= %8.3f %-2s %6.2f  %s\n", what.c_str(), value, unit, limit,
                unit, value / limit, value <= limit ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const int cores = AvailableProcessors();
    const FrameCase* neckCases[] = {&Cases()[2], &Cases()[3]};

    std::vector<Entry> entries;
    for (QSize size : kSizes) {
        for (const FrameCase& c : Cases()) {
            entries.push_back({Name("exact", c.name, size), [&c, size](benchmark::State& state) {
                                   ExactFrame(state, c, size);
                               }});
        }
        for (Preview p :
             {Preview::NotchIn, Preview::NotchOut, Preview::Pan, Preview::NotchInSmooth}) {
            entries.push_back({Name("preview", PreviewName(p), size),
                               [p, size](benchmark::State& state) { PreviewFrame(state, size, p); }});
        }
        for (const FrameCase* c : neckCases) {
            for (bool detect : {true, false}) {
                entries.push_back(
                    {Name(detect ? "kernel" : "kernel without repeat test", c->name, size),
                     [c, size, cores, detect](benchmark::State& state) {
                         KernelFrame(state, *c, size, cores, detect);
                     }});
            }
        }
    }
    RegisterTurns(entries, 9);

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& r = reporter.results;
    auto has = [&](const std::string& name) { return r.count(name) > 0; };

    std::printf("\nSummary (best wall time of the repetitions; kernel %s, %d processors)\n",
                PlotPathName(BestPath()), cores);
    std::printf("\n%-22s %-10s %6s %7s %10s %8s %14s\n", "exact frame", "size", "steps",
                "threads", "ms", "fps", "passes");
    for (QSize size : kSizes) {
        for (const FrameCase& c : Cases()) {
            const std::string name = Name("exact", c.name, size);
            if (!has(name)) {
                continue;
            }
            const Result& x = r.at(name);
            std::printf("%-22s %-10s %6.0f %7.0f %10.3f %8.1f %14.0f\n", c.name.c_str(),
                        SizeName(size).c_str(), x.counters.at("steps"), x.counters.at("threads"),
                        x.seconds * 1e3, 1.0 / x.seconds, x.counters.at("passes"));
        }
    }

    std::printf("\n%-22s %-10s %10s\n", "preview", "size", "ms");
    for (QSize size : kSizes) {
        for (Preview p :
             {Preview::NotchIn, Preview::NotchOut, Preview::Pan, Preview::NotchInSmooth}) {
            const std::string name = Name("preview", PreviewName(p), size);
            if (has(name)) {
                std::printf("%-22s %-10s %10.3f\n", PreviewName(p), SizeName(size).c_str(),
                            r.at(name).seconds * 1e3);
            }
        }
    }

    std::printf("\nThe neck: the exact frame against the kernel alone on the same points\n");
    std::printf("%-14s %-10s %10s %10s %7s %9s %14s %14s %14s %9s\n", "case", "size", "frame ms",
                "kernel ms", "ratio", "cpu ratio", "passes", "no repeat test", "escaping only",
                "bounded");
    for (QSize size : kSizes) {
        for (const FrameCase* c : neckCases) {
            const std::string frame = Name("exact", c->name, size);
            const std::string kernel = Name("kernel", c->name, size);
            const std::string plain = Name("kernel without repeat test", c->name, size);
            if (!has(frame) || !has(kernel) || !has(plain)) {
                continue;
            }
            const Result& k = r.at(kernel);
            std::printf("%-14s %-10s %10.3f %10.3f %7.3f %9.3f %14.0f %14.0f %14.0f %8.1f%%\n",
                        c->name.c_str(), SizeName(size).c_str(), r.at(frame).seconds * 1e3,
                        k.seconds * 1e3, r.at(frame).seconds / k.seconds,
                        r.at(frame).counters.at("cpu_ms") / k.counters.at("cpu_ms"),
                        k.counters.at("passes"),
                        r.at(plain).counters.at("passes"), k.counters.at("escaping"),
                        100.0 * k.counters.at("bounded") / k.counters.at("points"));
            if (r.at(frame).counters.at("passes") != k.counters.at("passes")) {
                std::printf("  (the frame ran %.0f passes)\n", r.at(frame).counters.at("passes"));
            }
        }
    }

    std::printf("\nGoals\n");
    for (QSize size : kSizes) {
        double worstPreview = 0;
        for (Preview p : {Preview::NotchIn, Preview::NotchOut, Preview::Pan}) {
            const std::string name = Name("preview", PreviewName(p), size);
            if (has(name)) {
                worstPreview = std::max(worstPreview, r.at(name).seconds);
            }
        }
        PrintGoal("preview, the slowest kind, " + SizeName(size), worstPreview * 1e3, 4, "ms");
        for (const FrameCase& c : Cases()) {
            const std::string name = Name("exact", c.name, size);
            if (has(name) && c.name.rfind("neck", 0) != 0 && c.name != "zoom 1e-5 N=2000") {
                PrintGoal("exact " + c.name + ", " + SizeName(size), r.at(name).seconds * 1e3,
                          1e3 / 60, "ms");
            }
        }
        // The zoom's limit is 2000; the goal holds for N <= 1000, which
        // this case bounds from above.
        const std::string zoom = Name("exact", "zoom 1e-5 N=2000", size);
        if (has(zoom)) {
            PrintGoal("exact zoom 1e-5 at N 2000, " + SizeName(size), r.at(zoom).seconds * 1e3,
                      1e3 / 60, "ms");
        }
        for (const FrameCase* c : neckCases) {
            const std::string frame = Name("exact", c->name, size);
            const std::string kernel = Name("kernel", c->name, size);
            // In CPU time over all threads: the wall times of two plots
            // on every core swing with the machine's other work.
            if (has(frame) && has(kernel)) {
                PrintGoal("exact " + c->name + " / kernel alone (cpu), " + SizeName(size),
                          r.at(frame).counters.at("cpu_ms") / r.at(kernel).counters.at("cpu_ms"),
                          1.1, "x");
            }
        }
    }
    return 0;
}
