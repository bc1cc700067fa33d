// The AVX2 band kernel against a yardstick: an AVX2 loop of the same
// arithmetic written apart from it (ReferenceKernel.cpp), on the heavy
// boundary case, on one thread and on every processor, run in turns in one
// process; then the band kernel through PlotRegion onto a surface that
// throws its columns away, the cost of a stop flag that is never set, and
// the repeat test against none (also band by band, each band both ways in
// turn: the steadier figure on a loaded machine). The yardstick must give
// the same count for every point, or the figures mean nothing and the
// program fails.
//
// Run: build/bench/quarvel_kernel_bench  (about a minute and a half)

#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchCases.h"
#include "BenchSurfaces.h"
#include "BestRunReporter.h"
#include "ReferenceKernel.h"
#include "plotting/kernel/BandKernel.h"
#include "plotting/ParameterFields.h"
#include "plotting/PlotOptions.h"
#include "plotting/reference/Walk.h"
#include "plotting/bands/modQuarvel.h"
#include "runtime/core/Arithmetic.h"
#include "runtime/core/DrawingSurface.h"

namespace {

using namespace quarvel;
using bench::Case;
using bench::Fields;

const Case kHeavy = {"heavy N=2000 S=2000", -0.75f, -0.73f, 0.1f, 0.12f, 2000, 2000};
const Case kBoundary = {"boundary N=2000 S=500", -0.75f, -0.73f, 0.1f, 0.12f, 2000, 500};
const Case kDefaultsRegion = {"defaults region N=1000 S=500", -1.5f, 1.5f, -1.5f, 1.5f, 1000, 500};
// The neck between the cardioid and the period-2 bulb: orbits there settle
// slowly but no trap holds them, the repeat test's worst case.
const Case kNeck = {"neck N=8000 S=100", -0.751f, -0.749f, 0.0f, 0.002f, 8000, 100};

// Points per band, as the plotter cuts them.
constexpr int kPointsPerBand = 4096;

// The grid of a case, walked as PlotRegion walks it.
struct Grid {
    std::vector<Single> xs, ys;
    int N = 1;
    std::size_t Points() const { return xs.size() * ys.size(); }
};

Grid MakeGrid(const Case& c) {
    const Integer S = static_cast<Integer>(c.S);
    const Single dx = Store(Divide(static_cast<double>(c.xHigh) - c.xLow, S));
    const Single dy = Store(Divide(static_cast<double>(c.yHigh) - c.yLow, S));
    Grid g;
    g.xs = Walk::Counted(c.xLow, c.xHigh, dx).values;
    g.ys = Walk::Counted(c.yLow, c.yHigh, dy).values;
    g.N = c.N;
    return g;
}

int Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&set));
}

// Runs band(first, count) over bands of columns of the grid, claimed in
// order by `threads` threads. Returns the passes summed.
std::uint64_t OverBands(const Grid& g, int threads,
                        const std::function<std::uint64_t(int, int)>& band) {
    const int columns = static_cast<int>(g.xs.size());
    const int perBand = std::max(1, kPointsPerBand / static_cast<int>(g.ys.size()));
    std::atomic<int> nextBand{0};
    std::atomic<std::uint64_t> passes{0};
    auto work = [&] {
        std::uint64_t mine = 0;
        for (;;) {
            const int first = nextBand.fetch_add(1) * perBand;
            if (first >= columns) {
                break;
            }
            mine += band(first, std::min(perBand, columns - first));
        }
        passes.fetch_add(mine);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    for (auto& t : pool) {
        t.join();
    }
    return passes.load();
}

std::uint64_t RunOurs(const Grid& g, int threads, bool repeatTest, const std::atomic<bool>* stop,
                      Integer* outcomes) {
    const int rows = static_cast<int>(g.ys.size());
    return OverBands(g, threads, [&](int first, int count) {
        BandInput input;
        input.xs = g.xs.data() + first;
        input.columns = count;
        input.ys = g.ys.data();
        input.rows = rows;
        input.N = static_cast<Integer>(g.N);
        input.stop = stop;
        return IterateBandAvx2(input, outcomes + static_cast<std::size_t>(first) * rows, repeatTest)
            .passes;
    });
}

std::uint64_t RunReference(const Grid& g, int threads, Integer* outcomes) {
    const int rows = static_cast<int>(g.ys.size());
    return OverBands(g, threads, [&](int first, int count) {
        return bench::ReferenceAvx2(g.xs.data() + first, count, g.ys.data(), rows, g.N,
                                    outcomes + static_cast<std::size_t>(first) * rows);
    });
}

// The CPU time of the calling thread: what a band cost it, less any time
// the machine gave to other work meanwhile.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The repeat test against none on one thread, band by band: each band is
// computed both ways in turn (which goes first alternating), so a change in
// the machine's load between them is as small as it can be. Returns the
// seconds without and with.
std::pair<double, double> PairedRepeat(const Grid& g, Integer* outcomes) {
    const int columns = static_cast<int>(g.xs.size());
    const int rows = static_cast<int>(g.ys.size());
    const int perBand = std::max(1, kPointsPerBand / rows);
    double off = 0;
    double on = 0;
    for (int first = 0, band = 0; first < columns; first += perBand, ++band) {
        BandInput input;
        input.xs = g.xs.data() + first;
        input.columns = std::min(perBand, columns - first);
        input.ys = g.ys.data();
        input.rows = rows;
        input.N = static_cast<Integer>(g.N);
        for (int turn = 0; turn < 2; ++turn) {
            const bool repeatTest = (turn ^ (band & 1)) != 0;
            const double start = ThreadSeconds();
            IterateBandAvx2(input, outcomes + static_cast<std::size_t>(first) * rows, repeatTest);
            (repeatTest ? on : off) += ThreadSeconds() - start;
        }
    }
    return {off, on};
}

// The best wall time of a name over its runs, and its passes.
struct Result {
    double seconds = 0;
    double passes = 0;
};

class SummaryReporter : public bench::BestRunReporter {
  public:
    std::map<std::string, Result> results;
    // The with-against-without ratio of each turn of a paired entry.
    std::map<std::string, std::vector<double>> ratios;

  protected:
    void Take(const std::string& name, const Run& run, double seconds) override {
        if (const auto ratio = run.counters.find("ratio"); ratio != run.counters.end()) {
            ratios[name].push_back(ratio->second.value);
        } else if (Faster(results, name, seconds)) {
            results[name] = {seconds, run.counters.at("passes").value};
        }
    }
};

// One named measurement: a function that does the work once and returns
// its passes.
struct Entry {
    std::string name;
    std::function<std::uint64_t()> run;
};

std::string Threads(int t) {
    return std::to_string(t) + "t";
}

}  // namespace

int main(int argc, char** argv) {
    if (!PathAvailable(PlotPath::Avx2)) {
        std::fprintf(stderr, "this processor has no AVX2: nothing to compare\n");
        return 1;
    }
    const int all = Processors();
    const Grid heavy = MakeGrid(kHeavy);
    const Grid boundary = MakeGrid(kBoundary);
    const Grid defaults = MakeGrid(kDefaultsRegion);
    const Grid neck = MakeGrid(kNeck);
    std::vector<Integer> outcomes(heavy.Points());
    const std::atomic<bool> neverSet{false};

    // The yardstick must agree with the kernel point for point (there are
    // no disc points in these regions), with and without the repeat test.
    for (const Grid* g : {&heavy, &boundary, &defaults, &neck}) {
        std::vector<Integer> ours(g->Points());
        std::vector<Integer> theirs(g->Points());
        RunReference(*g, all, theirs.data());
        for (bool repeatTest : {false, true}) {
            std::fill(ours.begin(), ours.end(), Integer{0});
            RunOurs(*g, all, repeatTest, &neverSet, ours.data());
            for (std::size_t i = 0; i < ours.size(); ++i) {
                if (ours[i] != theirs[i] && ours[i] != kDiscOutcome) {
                    std::fprintf(stderr,
                                 "the kernel (repeat test %s) and the yardstick disagree at point "
                                 "%zu: %d against %d\n",
                                 repeatTest ? "on" : "off", i, ours[i], theirs[i]);
                    return 1;
                }
            }
        }
    }

    const Fields heavyFields(kHeavy.N, kHeavy.S);
    std::vector<Entry> heavyOne;  // one thread: a few seconds each
    std::vector<Entry> heavyAll;  // every processor: a fraction of a second
    for (int t : {1, all}) {
        std::vector<Entry>& to = t == 1 ? heavyOne : heavyAll;
        to.push_back({"reference/" + Threads(t),
                      [&, t] { return RunReference(heavy, t, outcomes.data()); }});
        to.push_back({"kernel/" + Threads(t),
                      [&, t] { return RunOurs(heavy, t, false, nullptr, outcomes.data()); }});
        to.push_back({"kernel+stop/" + Threads(t),
                      [&, t] { return RunOurs(heavy, t, false, &neverSet, outcomes.data()); }});
        to.push_back({"plot/" + Threads(t), [&, t] {
                          bench::DiscardingSurface surface;
                          PlotOptions options;
                          options.path = PlotPath::Avx2;
                          options.threads = t;
                          options.repeatTest = false;
                          PlotStats stats;
                          PlotRegion(surface, heavyFields, kHeavy.RegionOf(), options, &stats);
                          return stats.passes;
                      }});
    }
    heavyOne.push_back({"repeat/heavy/with/1t",
                        [&] { return RunOurs(heavy, 1, true, nullptr, outcomes.data()); }});
    // The repeat test on one thread, with and without.
    std::vector<Entry> repeat;
    for (const auto& [label, grid] :
         {std::pair{"boundary", &boundary}, std::pair{"defaults", &defaults}}) {
        const Grid* g = grid;
        for (bool repeatTest : {false, true}) {
            repeat.push_back(
                {std::string("repeat/") + label + (repeatTest ? "/with" : "/without") + "/1t",
                 [&, g, repeatTest] { return RunOurs(*g, 1, repeatTest, nullptr, outcomes.data()); }});
        }
    }

    // The same pairs and the heavy case, band by band in one entry.
    struct Paired {
        std::string name;
        const Grid* grid;
        const char* label;
    };
    const std::vector<Paired> paired = {{"paired/heavy/1t", &heavy, kHeavy.name},
                                        {"paired/boundary/1t", &boundary, kBoundary.name},
                                        {"paired/neck/1t", &neck, kNeck.name},
                                        {"paired/defaults/1t", &defaults, kDefaultsRegion.name}};

    // In turns, so that a change in the machine's load falls on every
    // entry alike; the best of the turns counts.
    auto registerTurns = [](const std::vector<Entry>& entries, int turns) {
        for (int turn = 0; turn < turns; ++turn) {
            for (const Entry& e : entries) {
                auto run = e.run;
                benchmark::RegisterBenchmark(e.name.c_str(),
                                             [run](benchmark::State& state) {
                                                 std::uint64_t passes = 0;
                                                 for (auto _ : state) {
                                                     passes = run();
                                                 }
                                                 state.counters["passes"] =
                                                     static_cast<double>(passes);
                                             })
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            }
        }
    };
    for (int turn = 0; turn < 3; ++turn) {
        for (const Paired& p : paired) {
            const Grid* g = p.grid;
            benchmark::RegisterBenchmark(p.name.c_str(),
                                         [&outcomes, g](benchmark::State& state) {
                                             std::pair<double, double> seconds;
                                             for (auto _ : state) {
                                                 seconds = PairedRepeat(*g, outcomes.data());
                                             }
                                             state.counters["off_ms"] = seconds.first * 1e3;
                                             state.counters["on_ms"] = seconds.second * 1e3;
                                             state.counters["ratio"] =
                                                 seconds.second / seconds.first;
                                         })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    registerTurns(heavyAll, 7);
    registerTurns(repeat, 5);
    registerTurns(heavyOne, 3);

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& r = reporter.results;
    auto has = [&](const std::string& name) { return r.count(name) > 0; };
    auto rate = [&](const std::string& name, int t) {
        return r.at(name).passes / r.at(name).seconds / t;
    };

    std::printf("\nHeavy case (%s), repeat test off; best of the turns; %d processors\n",
                kHeavy.name, all);
    std::printf("%-14s %7s %10s %18s %14s\n", "what", "threads", "wall ms", "G passes/s/thread",
                "vs reference");
    for (int t : {1, all}) {
        const std::string ref = "reference/" + Threads(t);
        for (const char* what : {"reference", "kernel", "kernel+stop", "plot"}) {
            const std::string name = std::string(what) + "/" + Threads(t);
            if (!has(name)) {
                continue;
            }
            std::printf("%-14s %7d %10.1f %18.3f", what, t, r.at(name).seconds * 1e3,
                        rate(name, t) / 1e9);
            if (has(ref)) {
                std::printf(" %14.3f", r.at(ref).seconds / r.at(name).seconds);
            }
            std::printf("\n");
        }
    }

    std::printf("\nStop flag: a non-null flag never set against none (time ratio)\n");
    for (int t : {1, all}) {
        const std::string with = "kernel+stop/" + Threads(t);
        const std::string without = "kernel/" + Threads(t);
        if (has(with) && has(without)) {
            std::printf("%7d threads %8.3f\n", t, r.at(with).seconds / r.at(without).seconds);
        }
    }

    std::printf("\nRepeat test, the kernel on one thread: time with against without\n");
    std::printf("%-30s %12s %12s %7s %14s %14s\n", "case", "without ms", "with ms", "ratio",
                "passes without", "passes with");
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> pairs = {
        {kHeavy.name, {"kernel/1t", "repeat/heavy/with/1t"}},
        {kBoundary.name, {"repeat/boundary/without/1t", "repeat/boundary/with/1t"}},
        {kDefaultsRegion.name, {"repeat/defaults/without/1t", "repeat/defaults/with/1t"}},
    };
    for (const auto& [label, names] : pairs) {
        const auto& [off, on] = names;
        if (!has(off) || !has(on)) {
            continue;
        }
        std::printf("%-30s %12.1f %12.1f %7.3f %14.0f %14.0f\n", label.c_str(),
                    r.at(off).seconds * 1e3, r.at(on).seconds * 1e3,
                    r.at(on).seconds / r.at(off).seconds, r.at(off).passes, r.at(on).passes);
    }

    std::printf("\nRepeat test, band by band in turns (thread CPU time): with against without\n");
    std::printf("%-30s %8s %8s %8s %6s\n", "case", "lowest", "median", "highest", "turns");
    for (const Paired& p : paired) {
        auto found = reporter.ratios.find(p.name);
        if (found == reporter.ratios.end() || found->second.empty()) {
            continue;
        }
        std::vector<double> turns = found->second;
        std::sort(turns.begin(), turns.end());
        std::printf("%-30s %8.3f %8.3f %8.3f %6zu\n", p.label, turns.front(),
                    turns[turns.size() / 2], turns.back(), turns.size());
    }
    return 0;
}
