// Writing pictures: the program's parallel PNG encoder on every core and
// on one, against Qt's own PNG writer (libpng at its default level, what
// the program used before), on pictures plotted as the render plots them;
// then the whole write (temporary file, flush, rename), the big render as
// the command makes it (a new picture plotted, then encoded) and a summary
// of the ratios and the file sizes.
//
// Run: build/bench/quarvel_write_bench  (see README.md, Benchmarks)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchCases.h"
#include "BestRunReporter.h"
#include "picture/PictureFile.h"
#include "picture/PngEncoder.h"
#include "plotting/bands/modQuarvel.h"
#include "runtime/qt/ImageSurface.h"

namespace {

using namespace quarvel;
using bench::Case;
using bench::Fields;

// The default texts, a denser grid, and the boundary at N = 2000: sparse
// points, dense shades, fine detail.
const Case kCases[] = {
    {"defaults", -1.5f, 1.5f, -1.5f, 1.5f, 100, 500},
    {"dense N=1000", -1.5f, 1.5f, -1.5f, 1.5f, 1000, 4320},
    {"heavy", -0.75f, -0.73f, 0.1f, 0.12f, 2000, 2000},
};
const QSize kSizes[] = {{1920, 1080}, {7680, 4320}};

const Colour kBackground = RGB(239, 239, 239);
const Colour kForeground = RGB(0, 0, 0);

// Plotted once per case and size, as the render plots: one image.
const QImage& Picture(const Case& c, QSize size) {
    static std::map<std::string, QImage> made;
    const std::string key = std::string(c.name) + std::to_string(size.width());
    auto found = made.find(key);
    if (found == made.end()) {
        ImageSurface surface(size, kBackground, kForeground, ImageSurface::Screen::None);
        PlotRegion(surface, Fields(c.N, c.S), c.RegionOf());
        found = made.emplace(key, surface.TakePicture()).first;
    }
    return found->second;
}

const std::vector<PngText> kTexts = {{"Region", "-1.5 1.5 -1.5 1.5"}, {"Steps", "500"}};

void Encode(benchmark::State& state, const QImage& picture, int threads) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        EncodePng({picture.constBits(), picture.bytesPerLine(), picture.width(), picture.height()},
                  kTexts,
                  [&bytes](const std::uint8_t*, std::size_t count) {
                      bytes += count;
                      return true;
                  },
                  threads);
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

void QtWriter(benchmark::State& state, const QImage& picture) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(picture);
        bytes = static_cast<std::size_t>(buffer.size());
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

// The whole save: name rules, target checks, temporary file, flush to the
// disk, rename, folder flushed.
void WholeWrite(benchmark::State& state, const QImage& picture) {
    QTemporaryDir folder(QDir::currentPath() + "/quarvel-bench-XXXXXX");
    const QString path = folder.filePath("picture.png");
    const PictureInfo info{{{"Region", "-1.5 1.5 -1.5 1.5"}, {"Steps", "500"}, {"Iterations", "100"}}};
    for (auto _ : state) {
        const QString failure = WritePicture(picture, info, path);
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
    }
    state.counters["fileBytes"] = static_cast<double>(QFileInfo(path).size());
}

// The big render: 7680 x 4320, the default region at N 100, a point per
// pixel column (steps 7680), as `quarvel --render` makes it.
const Case kBig = {"big render", -1.5f, 1.5f, -1.5f, 1.5f, 100, 7680};
const QSize kBigSize{7680, 4320};

// A new picture plotted; with `filledFirst` the calling thread fills it
// before the plot, as every picture was made before its plot's threads
// set it.
QImage RenderBig(bool filledFirst) {
    ImageSurface surface(kBigSize, kBackground, kForeground, ImageSurface::Screen::None);
    if (filledFirst) {
        surface.Cls();
    }
    PlotRegion(surface, Fields(kBig.N, kBig.S), kBig.RegionOf());
    return surface.TakePicture();
}

std::size_t EncodedBytes(const QImage& picture) {
    std::size_t bytes = 0;
    EncodePng({picture.constBits(), picture.bytesPerLine(), picture.width(), picture.height()},
              kTexts, [&bytes](const std::uint8_t*, std::size_t count) {
                  bytes += count;
                  return true;
              });
    return bytes;
}

void BigRender(benchmark::State& state, bool filledFirst, bool encode) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QImage picture = RenderBig(filledFirst);
        if (encode) {
            bytes = EncodedBytes(picture);
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

void BigEncode(benchmark::State& state) {
    const QImage picture = RenderBig(false);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = EncodedBytes(picture);
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

struct Result {
    double seconds = 0;
    double bytes = 0;
};

class SummaryReporter : public bench::BestRunReporter {
  public:
    std::map<std::string, Result> results;

  protected:
    void Take(const std::string& name, const Run& run, double seconds) override {
        if (Faster(results, name, seconds)) {
            results[name] = {seconds, run.counters.at("fileBytes").value};
        }
    }
};

std::string Name(const std::string& what, const Case& c, QSize size) {
    return "write/" + std::string(c.name) + "/" + std::to_string(size.width()) + "x" +
           std::to_string(size.height()) + "/" + what;
}

template <class Body>
void Register(const std::string& name, Body body) {
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(false);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const Case& c : kCases) {
        for (const QSize size : kSizes) {
            Register(Name("parallel", c, size),
                     [&c, size](benchmark::State& s) { Encode(s, Picture(c, size), 0); });
            Register(Name("one thread", c, size),
                     [&c, size](benchmark::State& s) { Encode(s, Picture(c, size), 1); });
            Register(Name("Qt writer", c, size),
                     [&c, size](benchmark::State& s) { QtWriter(s, Picture(c, size)); });
        }
    }
    Register("write/defaults/7680x4320/whole write",
             [](benchmark::State& s) { WholeWrite(s, Picture(kCases[0], {7680, 4320})); });
    Register("render/big/whole", [](benchmark::State& s) { BigRender(s, false, true); });
    Register("render/big/plot", [](benchmark::State& s) { BigRender(s, false, false); });
    Register("render/big/plot, picture filled first",
             [](benchmark::State& s) { BigRender(s, true, false); });
    Register("render/big/encode", BigEncode);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nSummary (best wall time of the repetitions)\n");
    std::printf("%-30s %10s %10s %10s %9s %9s\n", "case", "parallel", "1 thread", "Qt", "Qt/par",
                "size/Qt");
    for (const Case& c : kCases) {
        for (const QSize size : kSizes) {
            const Result parallel = reporter.results[Name("parallel", c, size)];
            const Result one = reporter.results[Name("one thread", c, size)];
            const Result qt = reporter.results[Name("Qt writer", c, size)];
            const std::string label =
                std::string(c.name) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            std::printf("%-30s %8.1fms %8.1fms %8.1fms %8.1fx %8.3f\n", label.c_str(),
                        parallel.seconds * 1e3, one.seconds * 1e3, qt.seconds * 1e3,
                        parallel.seconds > 0 ? qt.seconds / parallel.seconds : 0.0,
                        qt.bytes > 0 ? parallel.bytes / qt.bytes : 0.0);
        }
    }
    const Result whole = reporter.results["write/defaults/7680x4320/whole write"];
    std::printf("whole write, defaults 7680x4320: %.1f ms\n", whole.seconds * 1e3);

    const Result render = reporter.results["render/big/whole"];
    const Result plot = reporter.results["render/big/plot"];
    const Result filled = reporter.results["render/big/plot, picture filled first"];
    const Result encode = reporter.results["render/big/encode"];
    std::printf("\nThe big render: 7680x4320, default region, N 100, steps 7680\n");
    std::printf("%-44s %9.1f ms  (%.0f bytes)\n", "whole (new picture, plot, encode)",
                render.seconds * 1e3, render.bytes);
    std::printf("%-44s %9.1f ms  %6.2f of the whole\n", "plot into a new picture",
                plot.seconds * 1e3, render.seconds > 0 ? plot.seconds / render.seconds : 0.0);
    std::printf("%-44s %9.1f ms  %6.2f of the whole\n", "encode", encode.seconds * 1e3,
                render.seconds > 0 ? encode.seconds / render.seconds : 0.0);
    std::printf("%-44s %9.1f ms  %6.2f x the plot into a new picture\n",
                "plot, the picture filled first by one thread", filled.seconds * 1e3,
                plot.seconds > 0 ? filled.seconds / plot.seconds : 0.0);
    return 0;
}
