// A zoom's frames (group zoom): a zoom from 4 to 1e-100 at 1280 x 720,
// N 100,000, onto the spiral of the deep engine's oracle table ("spiral
// 1e-100"), 30 frames per halving of the extent (a halving each half
// second at 60 frames a second: 10,027 frames). One in ten of its keyframe
// groups (render/Keyframes.h), from the deepest up, stands for the whole:
// each group's frames rendered exactly with the zoom's shared reference
// orbit (counts and picture, as --render-zoom makes them; the file's write
// left out, the write bench has it), its first three frames also each with
// an orbit of its own (a new engine per frame, as a single render has),
// and the group by --keyframes: its keyframe at 2560 x 1440, the
// keyframe's picture, each frame resampled from it. The summary gives the
// time per frame of each, the share of a frame's time the shared orbit
// saves, the keyframes' cost per output frame against the exact frame's,
// and the keyframe frames' error against the exact ones (PSNR over the
// 8-bit channels: how many frames are identical, the min and mean over
// the others), on the pictures as the program colours them and, as a
// stand-in for palettes that show the bands of low counts, in a cyclic
// grey of 64 counts a period. It stops with status 1 if a group's anchor
// frame is not its exact frame. One run, about two minutes.
//
// Run: build/bench/quarvel_zoom_bench  (configure with -DQUARVEL_BUILD_BENCH=ON)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include "deep/DeepSurfaceEngine.h"
#include "render/Keyframes.h"
#include "render/Render.h"
#include "render/Resample.h"
#include "render/ZoomPlan.h"

namespace {

using namespace quarvel;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr std::int32_t kLimit = 100000;
constexpr double kFramesPerHalving = 30;
constexpr char kRe[] =
    "2.9841184986255038552524472823895706675992676009742217549367166162283384911134700393863164"
    "283850705837858559449121068409914566e-52";
constexpr char kIm[] =
    "1.00000000000000000000000000000000000000000000000000310500199216331821865264130428246821287"
    "3687477075467295822918523056094219";
constexpr char kFrom[] = "4";
constexpr char kTo[] = "1e-100";
// Of each sampled group's frames, this many also rendered with an orbit of
// their own.
constexpr int kOwnOrbitFrames = 3;
// One keyframe group in this many is sampled.
constexpr std::size_t kSampleEvery = 10;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Zoom {
    std::vector<std::string> extents;
    std::vector<KeyframeGroup> groups;                // the sampled ones
    std::unique_ptr<deep::DeepSurfaceEngine> engine;  // with the zoom's shared orbit
    std::size_t allGroups = 0;  // with a keyframe

    deep::DeepScene Frame(int k) const {
        return {kRe, kIm, extents[static_cast<std::size_t>(k)], kWidth, kHeight, kLimit};
    }
    int Frames() const {
        int n = 0;
        for (const KeyframeGroup& g : groups) {
            n += static_cast<int>(g.frames.size());
        }
        return n;
    }
};

Zoom& TheZoom() {
    static std::unique_ptr<Zoom> zoom;
    if (!zoom) {
        zoom = std::make_unique<Zoom>();
        const double halvings = std::log2(4.0) - Log2OfDecimal(kTo);
        const int frames = static_cast<int>(std::lround(kFramesPerHalving * halvings)) + 1;
        zoom->extents = ZoomExtents(kFrom, kTo, frames);
        const std::vector<KeyframeGroup> all = KeyframeGroups(zoom->extents);
        // Every kSampleEvery-th group with a keyframe from the deepest
        // one up, so that the deepest frames are among them.
        std::vector<const KeyframeGroup*> keyed;
        for (const KeyframeGroup& g : all) {
            if (!g.keyframeExtent.empty()) {
                keyed.push_back(&g);
            }
        }
        zoom->allGroups = keyed.size();
        for (std::size_t n = keyed.size(); n > 0; n -= std::min(n, kSampleEvery)) {
            zoom->groups.insert(zoom->groups.begin(), *keyed[n - 1]);
        }
        zoom->engine = std::make_unique<deep::DeepSurfaceEngine>(zoom->Frame(0));
        zoom->engine->ShareOrbitFor(zoom->Frame(frames - 1));
        std::printf("zoom: %d frames from %s to %s\n", frames, kFrom, kTo);
    }
    return *zoom;
}

struct Figures {
    double exactSeconds = 0;  // the sampled frames, exact with the shared orbit
    int exactFrames = 0;
    double ownSeconds = 0;     // the first frames of each group with orbits of their own
    double sharedSeconds = 0;  // the same frames with the shared orbit
    int ownFrames = 0;
    double keyframeSeconds = 0;  // the keyframes' renders and pictures
    double resampleSeconds = 0;  // every sampled frame resampled
    double psnrMin[2] = {std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity()};
    double psnrSum[2] = {0, 0};
    int differing[2] = {0, 0};
    int compared = 0;
};
Figures g_figures;

// A stand-in for palettes that show low counts: grey along a triangle wave
// of 64 counts a period, black where a pixel never escaped.
QImage CyclicGrey(const std::vector<std::int32_t>& counts, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int j = 0; j < height; ++j) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(j));
        for (int i = 0; i < width; ++i) {
            const std::int32_t n = counts[static_cast<std::size_t>(j) * width + i];
            const int grey = n < 0 ? 0 : std::min(255, std::abs(n % 64 - 32) * 8);
            row[i] = qRgb(grey, grey, grey);
        }
    }
    return picture;
}

// The mean squared difference of the 8-bit channels, and PSNR from it.
double Psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int j = 0; j < a.height(); ++j) {
        const auto* x = reinterpret_cast<const QRgb*>(a.constScanLine(j));
        const auto* y = reinterpret_cast<const QRgb*>(b.constScanLine(j));
        for (int i = 0; i < a.width(); ++i) {
            const double r = qRed(x[i]) - qRed(y[i]);
            const double g = qGreen(x[i]) - qGreen(y[i]);
            const double bl = qBlue(x[i]) - qBlue(y[i]);
            sum += r * r + g * g + bl * bl;
        }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? std::numeric_limits<double>::infinity()
                    : 10 * std::log10(255.0 * 255.0 / mse);
}

// One sampled group: its frames exact with the shared orbit, the first few
// also each with an orbit of its own, then by its keyframe, each keyframe
// frame compared with its exact one (outside the times).
void Group(Zoom& zoom, const KeyframeGroup& g) {
    Figures& f = g_figures;
    const std::size_t pixels = static_cast<std::size_t>(kWidth) * kHeight;
    std::map<int, std::vector<std::int32_t>> exact;
    for (const int k : g.frames) {
        std::vector<std::int32_t> counts(pixels);
        const auto start = Clock::now();
        zoom.engine->RenderFrameCounts(zoom.Frame(k), counts, nullptr);
        benchmark::DoNotOptimize(DeepPicture(counts, kWidth, kHeight, kLimit));
        f.exactSeconds += SecondsSince(start);
        ++f.exactFrames;
        exact[k] = std::move(counts);
    }
    std::vector<std::int32_t> counts(pixels);
    for (int m = 0; m < kOwnOrbitFrames && m < static_cast<int>(g.frames.size()); ++m) {
        const deep::DeepScene frame = zoom.Frame(g.frames[static_cast<std::size_t>(m)]);
        auto start = Clock::now();
        {
            const deep::DeepSurfaceEngine alone(frame);
            alone.RenderCounts(counts);
            benchmark::DoNotOptimize(DeepPicture(counts, kWidth, kHeight, kLimit));
        }
        f.ownSeconds += SecondsSince(start);
        start = Clock::now();
        zoom.engine->RenderFrameCounts(frame, counts, nullptr);
        benchmark::DoNotOptimize(DeepPicture(counts, kWidth, kHeight, kLimit));
        f.sharedSeconds += SecondsSince(start);
        ++f.ownFrames;
    }

    deep::DeepScene key = zoom.Frame(g.anchor);
    key.extent = g.keyframeExtent;
    key.width *= 2;
    key.height *= 2;
    std::vector<std::int32_t> keyCounts(static_cast<std::size_t>(key.width) * key.height);
    auto start = Clock::now();
    zoom.engine->RenderFrameCounts(key, keyCounts, nullptr);
    const QImage picture = DeepPicture(keyCounts, key.width, key.height, kLimit);
    f.keyframeSeconds += SecondsSince(start);
    const QImage grey = CyclicGrey(keyCounts, key.width, key.height);
    for (const int k : g.frames) {
        const double scale = ExtentRatio(zoom.extents[static_cast<std::size_t>(k)],
                                         zoom.extents[static_cast<std::size_t>(g.anchor)]);
        start = Clock::now();
        const QImage frame = FrameFromKeyframe(picture, scale, kWidth, kHeight);
        f.resampleSeconds += SecondsSince(start);
        const std::vector<std::int32_t>& own = exact[k];
        const QImage pictures[2][2] = {
            {frame, DeepPicture(own, kWidth, kHeight, kLimit)},
            {FrameFromKeyframe(grey, scale, kWidth, kHeight), CyclicGrey(own, kWidth, kHeight)}};
        ++f.compared;
        for (int c = 0; c < 2; ++c) {
            const double psnr = Psnr(pictures[c][0], pictures[c][1]);
            if (std::isfinite(psnr)) {
                ++f.differing[c];
                f.psnrSum[c] += psnr;
                f.psnrMin[c] = std::min(f.psnrMin[c], psnr);
            }
        }
        // The anchor is the keyframe's centre: its exact frame, pixel for pixel.
        if (k == g.anchor &&
            (pictures[0][0] != pictures[0][1] || pictures[1][0] != pictures[1][1])) {
            std::printf("keyframes: frame %d is not its exact render\n", k);
            std::exit(1);
        }
    }
}

void Sampled(benchmark::State& state) {
    Zoom& zoom = TheZoom();
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const KeyframeGroup& g : zoom.groups) {
            Group(zoom, g);
        }
        state.SetIterationTime(SecondsSince(start));
    }
    const Figures& f = g_figures;
    state.counters["exact s/frame"] = f.exactSeconds / f.exactFrames;
    state.counters["keyframes s/frame"] = (f.keyframeSeconds + f.resampleSeconds) / f.exactFrames;
}

void PrintSummary() {
    const Figures& f = g_figures;
    if (f.exactFrames == 0) {
        return;
    }
    const Zoom& zoom = TheZoom();
    const double exact = f.exactSeconds / f.exactFrames;
    const double keyed = (f.keyframeSeconds + f.resampleSeconds) / f.exactFrames;
    std::printf(
        "\nzoom to %s at %d x %d, N %d, %.0f frames per halving, %zu of the %zu keyframe "
        "groups sampled (%d frames)\n",
        kTo, kWidth, kHeight, kLimit, kFramesPerHalving, zoom.groups.size(), zoom.allGroups,
        f.exactFrames);
    std::printf("  exact frame, shared orbit:        %8.4f s a frame\n", exact);
    std::printf(
        "  exact frame, an orbit of its own: %8.4f s a frame, %.4f s with the shared one "
        "(%d frames): the share saves %.1f%% of a frame's time\n",
        f.ownSeconds / f.ownFrames, f.sharedSeconds / f.ownFrames, f.ownFrames,
        100 * (1 - f.sharedSeconds / f.ownSeconds));
    std::printf(
        "  keyframes:                        %8.4f s an output frame (the keyframe %.4f, "
        "resampling %.4f): %.3f of the exact frame's time, %.1f times as fast\n",
        keyed, f.keyframeSeconds / f.exactFrames, f.resampleSeconds / f.exactFrames, keyed / exact,
        exact / keyed);
    const char* names[2] = {"as coloured (deep red):", "cyclic grey, 64 counts:"};
    for (int c = 0; c < 2; ++c) {
        std::printf("  PSNR, %-24s %d of %d frames identical", names[c],
                    f.compared - f.differing[c], f.compared);
        if (f.differing[c] > 0) {
            std::printf("; the others min %.2f dB, mean %.2f dB", f.psnrMin[c],
                        f.psnrSum[c] / f.differing[c]);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("zoom/sampled groups", Sampled)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
