// Colouring again without computing (group colour): a picture's outcomes
// (counts in slowly changing bands, as pictures have them)
// coloured by each colouring (the red rules, a gradient by log and by
// equal area, its pass made each time as the window makes it) at 1920 x 1080 and 7680 x 4320, into pixels
// in memory (a 32-bit RGB image's) and onto the window's image (a pixel
// target, column by column), on one thread and on every one; and the
// outcome buffer made (cleared by the pool). The summary gives the best
// wall time of each, the goal (1920 x 1080 recoloured on the pool within
// 10 ms), the share of linear scaling and the buffer's memory.
//
// Run: build/bench/quarvel_colour_bench  (configure with -DQUARVEL_BUILD_BENCH=ON)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "colour/ColourPass.h"
#include "colour/Palettes.h"
#include "colour/Outcomes.h"
#include "runtime/core/WorkerPool.h"
#include "runtime/qt/ImageSurface.h"

namespace {

using namespace quarvel;
using Clock = std::chrono::steady_clock;

struct Size {
    const char* name;
    int width, height;
};
constexpr Size kSizes[] = {{"1920x1080", 1920, 1080}, {"7680x4320", 7680, 4320}};
constexpr std::int32_t kLimit = 20000;
constexpr const char* kColouringNames[] = {"escape red", "deep red", "gradient log",
                                           "gradient equal area"};

// Counts as a picture has them: bands that change slowly across the
// picture (neighbours mostly share a count), about a fifth never escaped.
Outcomes Picture(const Size& size) {
    Outcomes outcomes(size.width, size.height, kLimit);
    std::int32_t* counts = outcomes.Counts().data();
    for (int j = 0; j < size.height; ++j) {
        for (int i = 0; i < size.width; ++i) {
            const double x = (i - 0.5 * size.width) / size.height;
            const double y = (j - 0.5 * size.height) / size.height;
            const double r = std::sqrt(x * x + y * y);
            counts[static_cast<std::size_t>(j) * size.width + i] =
                r < 0.25 ? kOutcomeNeverEscaped
                         : static_cast<std::int32_t>(10000 + 800 * std::sin(12 * x) * std::cos(9 * y) +
                                                     400 / r) %
                               kLimit;
        }
    }
    return outcomes;
}

const Outcomes& Kept(const Size& size) {
    static std::map<std::string, std::unique_ptr<Outcomes>> kept;
    std::unique_ptr<Outcomes>& outcomes = kept[size.name];
    if (!outcomes) {
        outcomes = std::make_unique<Outcomes>(Picture(size));
    }
    return *outcomes;
}

struct Best {
    double seconds = 0;
};
std::map<std::string, Best> g_best;

void Take(const std::string& name, double seconds) {
    Best& b = g_best[name];
    if (b.seconds == 0 || seconds < b.seconds) {
        b.seconds = seconds;
    }
}

std::string Name(const char* what, const Size& size, const char* colouring, int threads) {
    return std::string(what) + "/" + size.name + "/" + colouring + "/threads:" +
           std::to_string(threads);
}

void IntoMemory(benchmark::State& state, const Size& size, Colouring colouring, int threads,
                const std::string& name) {
    const Outcomes& outcomes = Kept(size);
    std::vector<std::uint32_t> pixels(outcomes.Pixels());
    for (auto _ : state) {
        const auto start = Clock::now();
        // Made each time, as the window makes it for each new colouring
        // (the histogram counts the picture then).
        const ColourPass pass(outcomes, colouring, RGB(0, 0, 0));
        pass.Run(pass.Whole(), PixelSpan{pixels, size.width, PixelOrder::Xrgb32}, threads);
        Take(name, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(pixels.data());
    }
}

void OntoTheImage(benchmark::State& state, const Size& size, Colouring colouring, int threads,
                  const std::string& name) {
    const Outcomes& outcomes = Kept(size);
    ImageSurface image(QSize(size.width, size.height), RGB(255, 255, 255), RGB(0, 0, 0),
                       ImageSurface::Screen::None);
    for (auto _ : state) {
        const auto start = Clock::now();
        const ColourPass pass(outcomes, colouring, RGB(0, 0, 0));
        image.PlotStarts();
        pass.Run(pass.Whole(), image, threads);
        image.PlotEnded();
        Take(name, std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void Made(benchmark::State& state, const Size& size, int threads, const std::string& name) {
    for (auto _ : state) {
        const auto start = Clock::now();
        Outcomes outcomes(size.width, size.height, kLimit, {}, threads);
        Take(name, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(outcomes.Counts().data());
    }
}

void PrintSummary(int every) {
    std::printf("\nColouring again (best wall time of the runs, %d processors)\n", every);
    std::printf("%-52s %10s %10s %9s\n", "", "1 thread", "every", "scaling%");
    for (const char* what : {"memory", "image", "made"}) {
        for (const Size& size : kSizes) {
            for (const char* colouring : kColouringNames) {
                if (std::string(what) == "made" && std::string(colouring) != "escape red") {
                    continue;
                }
                const std::string one = Name(what, size, colouring, 1);
                const std::string all = Name(what, size, colouring, every);
                if (g_best.count(one) == 0 || g_best.count(all) == 0) {
                    continue;
                }
                const double a = g_best[one].seconds, b = g_best[all].seconds;
                const std::string label = std::string(what) + " " + size.name +
                                          (std::string(what) == "made" ? "" : std::string(" ") +
                                                                                  colouring);
                std::printf("%-52s %8.2f ms %8.2f ms %8.1f%%\n", label.c_str(), a * 1e3, b * 1e3,
                            100 * a / (every * b));
            }
        }
    }
    for (const Size& size : kSizes) {
        std::printf("outcomes of %s (counts only): %.1f MB; with every plane %.1f MB\n", size.name,
                    Outcomes::BytesFor(size.width, size.height, {}) / 1e6,
                    Outcomes::BytesFor(size.width, size.height, {true, true, true}) / 1e6);
    }
    for (const char* colouring : kColouringNames) {
        for (const char* what : {"memory", "image"}) {
            const std::string name = Name(what, kSizes[0], colouring, every);
            if (g_best.count(name) != 0) {
                const double ms = g_best[name].seconds * 1e3;
                std::printf("goal: 1920x1080 %s, %s, every thread %8.2f ms (<= 10 ms): %s; "
                            "as colour cycling %.0f frames a second (>= 30)\n",
                            colouring, what, ms, ms <= 10 ? "met" : "MISSED", 1e3 / ms);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int every = AvailableProcessors();
    std::vector<int> threadCounts{1};
    if (every > 1) {
        threadCounts.push_back(every);
    }
    Colouring log(ColouringKind::Gradient);
    log.gradient = *BuiltInGradient("ocean");
    log.transfer = Transfer::Log;
    log.density = 4;
    log.offset = 0.3;
    Colouring histogram = log;
    histogram.transfer = Transfer::Histogram;
    const std::pair<const char*, Colouring> colourings[] = {
        {kColouringNames[0], Colouring(ColouringKind::EscapeRed)},
        {kColouringNames[1], Colouring(ColouringKind::DeepRed)},
        {kColouringNames[2], log},
        {kColouringNames[3], histogram}};
    for (const Size& size : kSizes) {
        for (const int threads : threadCounts) {
            for (const auto& [label, colouring] : colourings) {
                const std::string memory = Name("memory", size, label, threads);
                benchmark::RegisterBenchmark(
                    ("colour/" + memory).c_str(),
                    [&size, c = colouring, threads, memory](benchmark::State& state) {
                        IntoMemory(state, size, c, threads, memory);
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(0.2);
                const std::string image = Name("image", size, label, threads);
                benchmark::RegisterBenchmark(
                    ("colour/" + image).c_str(),
                    [&size, c = colouring, threads, image](benchmark::State& state) {
                        OntoTheImage(state, size, c, threads, image);
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(0.2);
            }
            const std::string made = Name("made", size, "escape red", threads);
            benchmark::RegisterBenchmark(("colour/" + made).c_str(),
                                         [&size, threads, made](benchmark::State& state) {
                                             Made(state, size, threads, made);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(every);
    benchmark::Shutdown();
    return 0;
}
