// The deep engine's speed (group deep): every view of the oracle's table
// at the display window's size, 1280 x 1005, on all threads, each with a
// new engine (the reference orbit computed afresh), then a summary: the
// goals (1e-100 at N 100,000 within 1 s, 1e-300 at N 1,000,000 within 5 s,
// at least 1000 times the oracle's speed at 1e-50, the oracle measured on a
// crop of the same view and scaled per pixel), the orbit's share of each
// render, the memory of the orbit and the tables, and how soon a stop
// takes effect; and the window's frame (deep/frame): the engine behind the
// plotter's seam onto the window's image, then the copy to the screen, on
// three views at 1e-100 on 1, 2, 4, 8 and every thread, with its parts and
// how it scales (--benchmark_filter=frame).
//
// Run: build/bench/quarvel_deep_bench  (configure with -DQUARVEL_BUILD_BENCH=ON)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DeepViews.h"
#include "Oracle.h"
#include "deep/DeepEngine.h"
#include "deep/DeepSurfaceEngine.h"
#include "runtime/qt/ImageSurface.h"

namespace {

using namespace quarvel::deep;
using quarvel::deep::testing::DeepTestView;
using quarvel::deep::testing::kDeepViews;
using Clock = std::chrono::steady_clock;
using quarvel::ImageSurface;

constexpr int kWidth = 1280;
constexpr int kHeight = 1005;

// The processor time of the whole process (all threads): unlike the wall
// time, it does not depend on what else the machine runs meanwhile.
double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0;
    DeepStats stats;
    std::int64_t neverEscaped = 0;
    double pixels = 1;
};
std::map<std::string, Measured> g_results;

DeepScene FullSize(const DeepTestView& v, std::int32_t limit) {
    return {v.re, v.im, v.extent, kWidth, kHeight, limit};
}

const DeepTestView& View(const char* name) {
    for (const DeepTestView& v : kDeepViews) {
        if (std::string(v.name) == name) {
            return v;
        }
    }
    std::fprintf(stderr, "no view %s\n", name);
    std::abort();
}

void RenderView(benchmark::State& state, const DeepScene& scene, const std::string& name) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(scene.width) * scene.height);
    for (auto _ : state) {
        DeepEngine engine;
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        engine.Render(scene, counts);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuStart;
        Measured& m = g_results[name];
        if (m.seconds == 0 || seconds < m.seconds) {
            m.seconds = seconds;
            m.cpuSeconds = cpu;
            m.stats = engine.Stats();
            m.neverEscaped = std::count(counts.begin(), counts.end(), -1);
            m.pixels = static_cast<double>(counts.size());
        }
        state.counters["orbit_s"] = engine.Stats().orbitSeconds;
        state.counters["tables_s"] = engine.Stats().tableSeconds;
        state.counters["orbit_MB"] = engine.Stats().orbitBytes / 1e6;
        state.counters["tables_MB"] = engine.Stats().tableBytes / 1e6;
        state.counters["recomputed"] = static_cast<double>(engine.Stats().recomputed);
        state.counters["past_dd"] = static_cast<double>(engine.Stats().recomputedSecond);
        state.counters["mpfr"] = static_cast<double>(engine.Stats().recomputedDirectly);
        state.counters["recompute_cpu_s"] = engine.Stats().recomputeSeconds;
        state.counters["cpu_s"] = cpu;
    }
}

// --- The window's frame: a new view (its orbit and tables computed
// afresh) onto the display window's image through the plotter's engine
// seam, then what the window's thread copies to the screen.

struct Frame {
    double seconds = 0;      // the whole frame
    double cpuSeconds = 0;   // the processor time of the process meanwhile
    double copySeconds = 0;  // of which the copy to the screen
    DeepStats stats;         // the engine's parts of it
    int threads = 0;
};
// By view, then threads asked for.
std::map<std::string, std::map<int, Frame>> g_frames;

// The views at 1e-100: an orbit that escapes early (the spiral's), one
// that runs to the limit (the Misiurewicz point's), and an orbit off the
// centre.
constexpr const char* kFrameViews[] = {"spiral 1e-100", "tip misiurewicz 1e-100",
                                       "offcentre minibrot 1e-100 (glitch)"};
constexpr std::int32_t kFrameLimit = 100000;

void DeepFrame(benchmark::State& state, const char* view, int threads) {
    const DeepTestView& v = View(view);
    ImageSurface image(QSize(kWidth, kHeight), quarvel::RGB(255, 255, 255), quarvel::RGB(0, 0, 0));
    quarvel::PlotOptions options;
    options.threads = threads;
    for (auto _ : state) {
        const DeepSurfaceEngine engine({v.re, v.im, v.extent, kWidth, kHeight, kFrameLimit});
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        image.PlotStarts();
        const quarvel::PlotStats stats = engine.Plot(image, options);
        image.PlotEnded();
        const auto plotted = Clock::now();
        image.TakeChanges();
        const auto end = Clock::now();
        const double cpu = CpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(end - start).count();
        Frame& f = g_frames[view][threads];
        if (f.seconds == 0 || seconds < f.seconds) {
            f.seconds = seconds;
            f.cpuSeconds = cpu;
            f.copySeconds = std::chrono::duration<double>(end - plotted).count();
            f.threads = stats.threads;
            f.stats = engine.LastFrame().stats;
        }
    }
}

void PrintFrames() {
    for (auto& [view, frames] : g_frames) {
        std::printf(
            "\nDeep frame %s at N %d, %d x %d, onto the window's image (best of the "
            "runs; busy: processor time / (wall time x threads))\n",
            view.c_str(), kFrameLimit, kWidth, kHeight);
        std::printf("%7s %4s %9s %8s %8s %9s %9s %7s %7s %7s %9s\n", "threads", "ran", "frame_ms",
                    "cpu_ms", "orbit_ms", "tables_ms", "pixels_ms", "rest_ms", "copy_ms", "busy%",
                    "scaling%");
        const double one = frames.count(1) != 0 ? frames[1].seconds : 0;
        for (const auto& [threads, f] : frames) {
            const DeepStats& s = f.stats;
            // The rest: the outcome buffer made, the scene parsed, what the
            // engine does between its timed parts.
            const double rest =
                f.seconds - f.copySeconds - s.orbitSeconds - s.tableSeconds - s.pixelSeconds;
            std::printf("%7d %4d %9.1f %8.1f %8.1f %9.1f %9.1f %7.1f %7.1f %6.1f%% %8.1f%%\n",
                        threads, f.threads, f.seconds * 1e3, f.cpuSeconds * 1e3,
                        s.orbitSeconds * 1e3, s.tableSeconds * 1e3, s.pixelSeconds * 1e3,
                        rest * 1e3, f.copySeconds * 1e3,
                        100 * f.cpuSeconds / (f.threads * f.seconds),
                        one > 0 ? 100 * one / (f.threads * f.seconds) : 0.0);
        }
    }
}

// The oracle's time per pixel on a few pixels of `scene`, on all threads:
// a crop of cropWidth x cropHeight pixels around the centre at the same
// spacing, or (whole) the same view sampled at that size, whose pixels
// mix inside and outside as the full picture's do.
struct PerPixel {
    double seconds, cpuSeconds;
};

PerPixel OraclePerPixel(const DeepScene& scene, int cropWidth, int cropHeight, bool whole) {
    DeepScene crop = scene;
    crop.width = cropWidth;
    crop.height = cropHeight;
    if (!whole) {
        MpReal e = DecimalToMp(scene.extent, 128);
        mpfr_mul_ui(e.get(), e.get(), static_cast<unsigned long>(cropWidth), MPFR_RNDN);
        mpfr_div_ui(e.get(), e.get(), static_cast<unsigned long>(scene.width), MPFR_RNDN);
        crop.extent = MpToDecimal(e, 30);
    }
    std::vector<std::int32_t> counts(static_cast<std::size_t>(cropWidth) * cropHeight);
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    quarvel::deep::testing::OracleCounts(crop, counts, threads);
    const double pixels = static_cast<double>(cropWidth) * cropHeight;
    return {std::chrono::duration<double>(Clock::now() - start).count() / pixels,
            (CpuSeconds() - cpuStart) / pixels};
}

// The processor time of a render with `options`, the best of three.
double RenderCpuSeconds(const DeepScene& scene, const DeepOptions& options) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(scene.width) * scene.height);
    double best = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
        DeepEngine engine;
        const double start = CpuSeconds();
        engine.Render(scene, counts, nullptr, options);
        best = std::min(best, CpuSeconds() - start);
    }
    return best;
}

// How long after the flag is set a render returns (the best of three, as
// other processes may hold the cores at that moment).
double StopDelay(const DeepScene& scene, const DeepOptions& options) {
    double best = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<std::int32_t> counts(static_cast<std::size_t>(scene.width) * scene.height);
        std::atomic<bool> stop{false};
        std::atomic<std::int64_t> setAt{0};
        std::thread setter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            setAt = Clock::now().time_since_epoch().count();
            stop = true;
        });
        DeepEngine engine;
        engine.Render(scene, counts, &stop, options);
        const auto returned = Clock::now().time_since_epoch().count();
        setter.join();
        best = std::min(
            best, std::chrono::duration<double>(Clock::duration(returned - setAt.load())).count());
    }
    return best;
}

// The public benchmark locations (bench/benchmark-locations.txt: NAME RE
// IM ZOOM ITERATIONS, the picture's height 4 / ZOOM) at 1024 x 1024.
struct Location {
    std::string name;
    DeepScene scene;
};

std::vector<Location> ReadLocations() {
    std::vector<Location> locations;
    std::ifstream in(QUARVEL_BENCH_LOCATIONS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name, re, im, zoom;
        std::int32_t limit = 0;
        if (!(fields >> name >> re >> im >> zoom >> limit)) {
            continue;
        }
        // MPFR reads the exponent's E in any case; the extent 4 / zoom.
        MpReal e(128);
        mpfr_set_str(e.get(), zoom.c_str(), 10, MPFR_RNDN);
        mpfr_ui_div(e.get(), 4, e.get(), MPFR_RNDN);
        locations.push_back({"locations/" + name, {re, im, MpToDecimal(e, 20), 1024, 1024, limit}});
    }
    return locations;
}

// The speed goals: a view of the table at another limit (and extent).
struct Goal {
    const char* name;
    const char* view;
    const char* extent;  // nullptr: the view's own
    std::int32_t limit;
    double seconds;
};
const Goal kGoals[] = {
    {"goal 1e-100 N=100000", "spiral 1e-100", nullptr, 100000, 1.0},
    {"goal 1e-300 N=1000000", "minibrot 1e-300", nullptr, 1000000, 5.0},
    // The centre off the minibrot: an orbit that escapes, the pixels'
    // own restarts.
    {"goal 1e-100 N=100000 offcentre", "offcentre minibrot 1e-100 (glitch)", nullptr, 100000, 1.0},
    {"goal 1e-300 N=1000000 offcentre", "offcentre minibrot 1e-300 (glitch)", nullptr, 1000000,
     5.0},
    // The minibrot a fifth of the view's width: far more pixels near it.
    {"goal 1e-300 N=1000000 framed", "minibrot 1e-300", "1e-301", 1000000, 5.0},
    // The needle's Misiurewicz point: an orbit that neither escapes nor
    // comes back (a million values), and a row of pixels on the real axis
    // that never escape nor repeat.
    {"goal 1e-300 N=1000000 needle", "needle misiurewicz 1e-300", nullptr, 1000000, 5.0},
};

void PrintSummary() {
    PrintFrames();
    std::printf("\nDeep engine at %d x %d on %u threads\n", kWidth, kHeight,
                std::thread::hardware_concurrency());
    // recomp%: the share of pixels whose count the loop's error bound
    // left open, iterated again at a higher precision (double-double
    // first), past_dd%: of them, those the double-double loop could not
    // decide, mpfr%: iterated directly in MPFR, recomp_cpu%: their share
    // of the render's processor time.
    std::printf("%-42s %9s %9s %8s %8s %8s %9s %9s %6s %9s %9s %9s %11s\n", "view", "total_s",
                "cpu_s", "orbit%", "tables_s", "orbit_MB", "tables_MB", "inside%", "bits",
                "recomp%", "past_dd%", "mpfr%", "recomp_cpu%");
    for (const auto& [name, m] : g_results) {
        std::printf(
            "%-42s %9.3f %9.3f %7.1f%% %8.3f %8.1f %9.1f %8.1f%% %6ld %8.4f%% %8.4f%% "
            "%8.4f%% %10.2f%%\n",
            name.c_str(), m.seconds, m.cpuSeconds, 100 * m.stats.orbitSeconds / m.seconds,
            m.stats.tableSeconds, m.stats.orbitBytes / 1e6, m.stats.tableBytes / 1e6,
            100.0 * static_cast<double>(m.neverEscaped) / m.pixels, static_cast<long>(m.stats.bits),
            100.0 * static_cast<double>(m.stats.recomputed) / m.pixels,
            100.0 * static_cast<double>(m.stats.recomputedSecond) / m.pixels,
            100.0 * static_cast<double>(m.stats.recomputedDirectly) / m.pixels,
            100.0 * m.stats.recomputeSeconds / std::max(m.cpuSeconds, 1e-9));
    }
    auto goal = [](const char* what, double value, double limit, bool below) {
        const bool met = below ? value <= limit : value >= limit;
        std::printf("%-48s %10.3f (%s %g): %s\n", what, value, below ? "<=" : ">=", limit,
                    met ? "met" : "MISSED");
    };
    for (const Goal& g : kGoals) {
        if (g_results.count(g.name) != 0) {
            goal(g.name, g_results[g.name].seconds, g.seconds, true);
        }
    }
    // At the cusp of the main cardioid with the largest limit: the pixels
    // outside escape after some 10^7 passes and those inside settle as
    // slowly, so the render outlasts 300 ms in its pixels (a short orbit).
    DeepOptions shortOrbit;
    shortOrbit.longestOrbit = 4096;
    const double delay = StopDelay({"0.25", "0", "1e-14", kWidth, kHeight, 2147483647}, shortOrbit);
    std::printf("stop: the render returned %.1f ms after the flag was set (within 100 ms: %s)\n",
                delay * 1e3, delay <= 0.1 ? "yes" : "NO");
    if (g_results.count("minibrot 1e-50") == 0) {
        return;
    }
    const DeepScene fifty = FullSize(View("minibrot 1e-50"), 10000);
    const Measured& m = g_results["minibrot 1e-50"];
    const double pixels = static_cast<double>(kWidth) * kHeight;
    const PerPixel whole = OraclePerPixel(fifty, 64, 50, true);
    const PerPixel centre = OraclePerPixel(fifty, 64, 50, false);
    std::printf(
        "at 1e-50 per pixel, wall (processor) time: engine %.3g (%.3g) s; oracle on the "
        "view sampled at 64 x 50 %.3g (%.3g) s, on a 64 x 50 crop at its centre (the "
        "minibrot) %.3g (%.3g) s\n",
        m.seconds / pixels, m.cpuSeconds / pixels, whole.seconds, whole.cpuSeconds, centre.seconds,
        centre.cpuSeconds);
    goal("goal engine / oracle speed at 1e-50 (processor)",
         whole.cpuSeconds / (m.cpuSeconds / pixels), 1000, false);
    std::printf("%-48s %10.3f (wall time)\n", "engine / oracle speed at 1e-50",
                whole.seconds / (m.seconds / pixels));
    const double engine = m.seconds / pixels;
    std::printf("%-48s %10.3f (wall time, the crop at the centre)\n",
                "engine / oracle speed at 1e-50", centre.seconds / engine);
    // What the trap test at restarts saves there: 46 % of the pixels are
    // inside the minibrot.
    DeepOptions noTrap;
    noTrap.trap = false;
    const double with = RenderCpuSeconds(fifty, DeepOptions{});
    const double without = RenderCpuSeconds(fifty, noTrap);
    std::printf("%-48s %10.3f (processor time %.3f s / %.3f s)\n",
                "1e-50 with / without the trap test", with / without, with, without);
}

}  // namespace

int main(int argc, char** argv) {
    for (const DeepTestView& v : kDeepViews) {
        const std::string name = v.name;
        benchmark::RegisterBenchmark(
            ("deep/" + name).c_str(),
            [v, name](benchmark::State& state) { RenderView(state, FullSize(v, v.limit), name); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const Goal& g : kGoals) {
        DeepScene scene = FullSize(View(g.view), g.limit);
        if (g.extent != nullptr) {
            scene.extent = g.extent;
        }
        const std::string name = g.name;
        benchmark::RegisterBenchmark(
            ("deep/" + name).c_str(),
            [scene, name](benchmark::State& state) { RenderView(state, scene, name); })
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    const int every = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> frameThreads;
    for (const int threads : {1, 2, 4, 8}) {
        if (threads < every) {
            frameThreads.push_back(threads);
        }
    }
    frameThreads.push_back(every);
    for (const char* view : kFrameViews) {
        for (const int threads : frameThreads) {
            benchmark::RegisterBenchmark(
                ("deep/frame/" + std::string(view) + "/threads:" + std::to_string(threads)).c_str(),
                [view, threads](benchmark::State& state) { DeepFrame(state, view, threads); })
                ->Iterations(1)
                ->Repetitions(3)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const Location& location : ReadLocations()) {
        const std::string name = location.name;
        const DeepScene scene = location.scene;
        benchmark::RegisterBenchmark(
            name.c_str(),
            [scene, name](benchmark::State& state) { RenderView(state, scene, name); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
