// Fuzz target: the whole path from the six field texts to the paint calls.
//
// The input is up to six lines: the texts of X Low, X High, Y Low, Y High,
// Iterations and Steps. The target converts the four region texts as the
// display window does, calls PlotRegion against a recording surface and
// checks that the call ends with the picture or with a documented error
// (5, 6, 11, 13), and that the calls it made have the shape of a plot: one
// view centred on the region and four thirds as wide as high, then columns
// of points inside the region in walking order, coloured by the rules. The
// fast paths must give exactly the calls and the error of the plain path.
//
// Built with QUARVEL_FUZZ_LARGE_GRID, the target fuzzes large grids: Steps
// up to 400 and Iterations held to a small budget of passes, plotted onto
// small pixel grids, where the fast paths leave out the points painted over.
// There every fast path must leave the same pixels and the same error as
// the plain path, and a plot that cannot fail computes no more points than
// the grid has pixels.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "plotting/ParameterFields.h"
#include "plotting/PlotOptions.h"
#include "plotting/bands/modQuarvel.h"
#include "plotting/kernel/BandKernel.h"
#include "plotting/reference/PlotErrors.h"
#include "runtime/core/Colour.h"
#include "runtime/core/Conversions.h"
#include "runtime/core/RuntimeError.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"
#include "support/ViewProperty.h"

namespace {

using quarvel::RuntimeError;
using quarvel::Single;
using quarvel::fuzz::Fail;
using quarvel::testing::FixedFields;
using quarvel::testing::RecordingSurface;
using quarvel::testing::SurfaceCall;
using Kind = quarvel::testing::SurfaceCall::Kind;

// A run stays quick: counts that convert but are large are brought into
// bounds. Negative counts paint little or nothing and stay as typed; texts
// that do not convert stay as typed, since their errors are the point. The
// iteration limit may grow as the grid shrinks (to reach the long orbits and
// the repeat test of the band paths), within a budget of passes.
#ifdef QUARVEL_FUZZ_LARGE_GRID
// The plain reference computes every point of the grid: at Steps 400 about
// 160,000, eight times the most pixels (160 x 120), so the fast paths still
// leave out most points; 26 times fewer than at Steps 2048, for ten times
// the runs a second and more.
constexpr bool kLargeGrid = true;
constexpr int kMaxSteps = 400;
constexpr int kPassBudget = 200'000;
constexpr int kLeastIterationBound = 2;
#else
constexpr bool kLargeGrid = false;
constexpr int kMaxSteps = 24;
constexpr int kPassBudget = 120'000;
constexpr int kLeastIterationBound = 48;
#endif

std::optional<int> Converted(const std::string& text) {
    try {
        return quarvel::TextToInteger(text);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

std::string Bounded(const std::string& text, int highest) {
    const auto value = Converted(text);
    if (!value || *value <= highest) {
        return text;
    }
    return std::to_string(*value % (highest + 1));
}

std::string BoundedIterations(const std::string& iterations, const std::string& steps) {
    const auto s = Converted(steps);
    const int side = s && *s > 0 ? *s + 2 : 1;  // a walk gives about S + 1 values
    return Bounded(iterations, std::max(kLeastIterationBound, kPassBudget / (side * side)));
}

struct Input {
    std::array<std::string, 4> region;
    std::string iterations;
    std::string steps;
};

Input Split(std::string_view bytes) {
    std::array<std::string, 6> lines;
    std::size_t line = 0;
    for (const char c : bytes) {
        if (c == '\n') {
            if (++line == lines.size()) {
                break;
            }
        } else {
            lines[line] += c;
        }
    }
    const std::string steps = Bounded(lines[5], kMaxSteps);
    return {{lines[0], lines[1], lines[2], lines[3]}, BoundedIterations(lines[4], steps), steps};
}

using quarvel::Region;

struct Outcome {
    std::vector<SurfaceCall> calls;
    std::optional<RuntimeError> error;
};

// The run-time error a plot ended with, which has to be a documented one.
template <typename Body>
std::optional<RuntimeError> Caught(Body body, std::string_view input) {
    try {
        body();
    } catch (const RuntimeError& error) {
        if (!quarvel::fuzz::IsDocumented(error)) {
            Fail("undocumented error " + std::to_string(error.number()), input);
        }
        return error;
    } catch (const std::exception& error) {
        Fail(std::string("an exception other than the run-time error: ") + error.what(), input);
    } catch (...) {
        Fail("an exception other than the run-time error", input);
    }
    return std::nullopt;
}

template <typename Plot>
Outcome Run(Plot plot, const Region& r, const FixedFields& fields, std::string_view input) {
    RecordingSurface surface;
    Outcome outcome;
    outcome.error = Caught([&] { plot(surface, fields, r); }, input);
    outcome.calls = std::move(surface.calls);
    return outcome;
}

bool SameError(const std::optional<RuntimeError>& a, const std::optional<RuntimeError>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->number() == b->number() && a->detail() == b->detail() &&
                   a->fields() == b->fields() && a->fieldNote() == b->fieldNote()));
}

// The view: see ViewMisfit.
void CheckView(const SurfaceCall& scale, const Region& r, std::string_view input) {
    const std::string misfit = quarvel::testing::ViewMisfit(
        std::bit_cast<float>(scale.a), std::bit_cast<float>(scale.b), std::bit_cast<float>(scale.c),
        std::bit_cast<float>(scale.d), r.XLow, r.XHigh, r.YLow, r.YHigh);
    if (!misfit.empty()) {
        Fail(misfit + ": " + scale.toString(), input);
    }
}

bool Between(Single value, Single a, Single b) {
    return (a <= value && value <= b) || (b <= value && value <= a);
}

// Points come in columns: one x per column, moving from XLow towards XHigh;
// within a column y moves from YLow towards YHigh, and every column walks the
// same rows (the one an error cut short, a prefix of them). Black exactly
// inside the disc; otherwise a shade of red from 127 on, and ForeColor only
// right after full red at the same point.
void CheckPoints(const Outcome& run, const Region& r, std::string_view input) {
    std::vector<float> rows;
    std::vector<float> column;
    bool firstColumnDone = false;
    std::optional<float> previousX;
    std::optional<float> columnX;
    const bool xRises = r.XHigh > r.XLow;
    const bool yRises = r.YHigh > r.YLow;
    const auto endColumn = [&](bool complete) {
        if (!firstColumnDone) {
            rows = column;
            firstColumnDone = complete;
        } else if (complete ? column != rows
                            : column.size() > rows.size() ||
                                  !std::equal(column.begin(), column.end(), rows.begin())) {
            Fail("a column that does not walk the same rows", input);
        }
        if (columnX && previousX && (xRises ? *columnX <= *previousX : *columnX >= *previousX)) {
            Fail("columns out of walking order", input);
        }
        if (columnX) {
            previousX = columnX;
        }
        column.clear();
        columnX.reset();
    };
    for (std::size_t i = 1; i < run.calls.size(); ++i) {
        const SurfaceCall& call = run.calls[i];
        switch (call.kind) {
            case Kind::ColumnDone:
                endColumn(true);
                break;
            case Kind::PSetColour: {
                const float x = call.x();
                const float y = call.y();
                if (!Between(x, r.XLow, r.XHigh) || !Between(y, r.YLow, r.YHigh)) {
                    Fail("a point outside the region: " + call.toString(), input);
                }
                if (columnX && x != *columnX) {
                    Fail("a column with two x values", input);
                }
                columnX = x;
                if (!column.empty() && (yRises ? y <= column.back() : y >= column.back())) {
                    Fail("points of a column out of walking order", input);
                }
                column.push_back(y);
                const double dx = x;
                const double dy = y;
                const bool inDisc = std::sqrt(dx * dx + dy * dy) < 0.25;
                const bool black = call.colour == quarvel::RGB(0, 0, 0);
                const bool red = quarvel::GreenOf(call.colour) == 0 &&
                                 quarvel::BlueOf(call.colour) == 0 &&
                                 quarvel::RedOf(call.colour) >= 127 && call.colour < 256;
                if (inDisc != black || (!black && !red)) {
                    Fail("a colour against the rules: " + call.toString(), input);
                }
                break;
            }
            case Kind::PSetForeColor: {
                const SurfaceCall& before = run.calls[i - 1];
                if (before.kind != Kind::PSetColour || before.a != call.a || before.b != call.b ||
                    before.colour != quarvel::RGB(255, 0, 0)) {
                    Fail("ForeColor not right after full red at the same point", input);
                }
                break;
            }
            default:
                Fail("a call other than PSet or ColumnDone after the view: " + call.toString(),
                     input);
        }
    }
    if (!column.empty()) {
        if (!run.error) {
            Fail("the plot ended inside a column", input);
        }
        endColumn(false);
    }
}

// Every error says what to mend: an explanation, or the fields that led to
// it. The parameters' errors come in their order and name the text typed;
// the region's name region values with their texts and why.
void CheckNamedFields(const Outcome& run, const Region& r, const FixedFields& fields,
                      std::string_view input) {
    const RuntimeError& error = *run.error;
    if (!error.hasField()) {
        if (error.number() != RuntimeError::InvalidCall || error.detail().empty()) {
            Fail("error " + std::to_string(error.number()) + " names no field and says nothing",
                 input);
        }
        return;
    }
    const auto& named = error.fields();
    const std::optional<int> n = Converted(fields.iterations);
    const std::optional<int> s = Converted(fields.steps);
    const bool beforePoints = run.calls.size() == 1;
    const auto only = [&](const char* label, const std::string& text) {
        return named.size() == 1 && named[0].label == label && named[0].text == text;
    };
    bool expected = false;
    if (named.front().label == "Iterations") {
        expected = only("Iterations", fields.iterations) &&
                   ((!n && beforePoints && error.fieldNote().empty()) ||
                    (n == 0 && s.value_or(0) != 0 && error.number() == RuntimeError::Overflow &&
                     error.fieldNote() == quarvel::kNoIterationNote));
    } else if (named.front().label == "Steps") {
        expected = only("Steps", fields.steps) && n && beforePoints &&
                   ((!s && error.fieldNote().empty()) ||
                    (s == 0 && error.fieldNote() == quarvel::kNoStepNote));
    } else {
        const std::array<Single, 4> values{r.XLow, r.XHigh, r.YLow, r.YHigh};
        std::size_t next = 0;
        expected = error.number() == RuntimeError::Overflow && !error.fieldNote().empty();
        for (const quarvel::FieldText& field : named) {
            // The region values come by the ids of their fields, in order.
            while (next < values.size() &&
                   field.id != quarvel::IdOf(static_cast<quarvel::Field>(next))) {
                ++next;
            }
            if (next == values.size() || field.text != quarvel::SingleToText(values[next++])) {
                expected = false;
            }
        }
    }
    if (!expected) {
        Fail("error " + std::to_string(error.number()) + " names the wrong fields, or out of order",
             input);
    }
}

void CheckPlot(const Outcome& run, const Region& r, const FixedFields& fields,
               std::string_view input) {
    if (run.error) {
        CheckNamedFields(run, r, fields, input);
    }
    if (run.calls.empty()) {
        // Refused while the view was fitted: too large, or no extent.
        if (!run.error || (run.error->number() != RuntimeError::Overflow &&
                           run.error->number() != RuntimeError::InvalidCall)) {
            Fail("no view set, and no error of the view fit", input);
        }
        return;
    }
    if (run.calls.front().kind != Kind::Scale) {
        Fail("the first call is not the view", input);
    }
    CheckView(run.calls.front(), r, input);
    const bool painted = run.calls.size() > 1;
    if (run.error && painted && run.error->number() != RuntimeError::Overflow) {
        Fail("error " + std::to_string(run.error->number()) + " after points were painted", input);
    }
    CheckPoints(run, r, input);
}

// One plot with the given options.
struct Plotter {
    quarvel::PlotOptions options;
    void operator()(RecordingSurface& surface, const FixedFields& fields, Region r) const {
        quarvel::PlotRegion(surface, fields, r, options);
    }
};

std::string Describe(const quarvel::PlotOptions& options) {
    return std::string(quarvel::PlotPathName(options.path)) + ", " +
           std::to_string(options.threads) + " threads" +
           (options.repeatTest ? ", repeat test" : "");
}

// Besides the automatic choice, each input also runs one more band path,
// thread count and repeat-test setting, taken from the input's bytes: over
// many inputs every combination the processor offers comes up.
std::uint32_t HashOf(std::string_view input) {
    std::uint32_t hash = 2166136261u;
    for (const char c : input) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

quarvel::PlotOptions VariantFor(std::string_view input) {
    const std::uint32_t hash = HashOf(input);
    std::vector<quarvel::PlotPath> paths;
    for (const auto path :
         {quarvel::PlotPath::Scalar, quarvel::PlotPath::Sse2, quarvel::PlotPath::Avx2}) {
        if (quarvel::PathAvailable(path)) {
            paths.push_back(path);
        }
    }
    static constexpr std::array<int, 4> kThreads = {1, 2, 3, 7};
    quarvel::PlotOptions options;
    options.path = paths[hash % paths.size()];
    options.threads = kThreads[(hash >> 8) % kThreads.size()];
    options.repeatTest = ((hash >> 16) & 1) != 0;
    return options;
}

// The same calls in the same order, and the same error after them.
void CheckSame(const Outcome& plain, const Outcome& fast, const quarvel::PlotOptions& options,
               std::string_view input) {
    const std::string where = " (" + Describe(options) + " against plain)";
    if (plain.calls.size() != fast.calls.size()) {
        Fail("a different number of calls: " + std::to_string(fast.calls.size()) + " for " +
                 std::to_string(plain.calls.size()) + where,
             input);
    }
    for (std::size_t i = 0; i < plain.calls.size(); ++i) {
        if (!(plain.calls[i] == fast.calls[i])) {
            Fail("call " + std::to_string(i) + " differs: " + fast.calls[i].toString() + " for " +
                     plain.calls[i].toString() + where,
                 input);
        }
    }
    if (!SameError(plain.error, fast.error)) {
        Fail("a different error" + where, input);
    }
}

// A plot onto a pixel grid: the pixels it leaves and its error.
struct GridOutcome {
    std::vector<quarvel::Colour> pixels;
    std::optional<RuntimeError> error;
    quarvel::PlotStats stats;
};

GridOutcome RunOnGrid(const quarvel::PlotOptions& options, int width, int height, bool direct,
                      const Region& r, const FixedFields& fields, std::string_view input) {
    quarvel::testing::GridSurface surface(width, height, direct);
    GridOutcome outcome;
    outcome.error =
        Caught([&] { quarvel::PlotRegion(surface, fields, r, options, &outcome.stats); }, input);
    outcome.pixels = std::move(surface.pixels);
    return outcome;
}

// The large grids: the fast paths, skipping the points painted over or not,
// leave the pixels and the error of the plain path.
void CheckLargeGrid(const Region& r, const FixedFields& fields, std::string_view input) {
    const std::uint32_t hash = HashOf(input) * 2654435761u;
    static constexpr std::array<int, 4> kWidths = {1, 7, 64, 160};
    static constexpr std::array<int, 4> kHeights = {1, 5, 48, 120};
    const int width = kWidths[hash % kWidths.size()];
    const int height = kHeights[(hash >> 4) % kHeights.size()];

    quarvel::PlotOptions plainOptions;
    plainOptions.path = quarvel::PlotPath::Plain;
    const GridOutcome plain = RunOnGrid(plainOptions, width, height, false, r, fields, input);

    quarvel::PlotOptions variant = VariantFor(input);
    variant.skipHidden = ((hash >> 8) & 1) != 0;
    const bool variantDirect = ((hash >> 9) & 1) != 0;
    const std::optional<int> n = Converted(fields.iterations);
    const Single farthest =
        std::max({std::fabs(r.XLow), std::fabs(r.XHigh), std::fabs(r.YLow), std::fabs(r.YHigh)});
    for (const auto& [options, direct] :
         {std::pair{quarvel::PlotOptions{}, true}, std::pair{variant, variantDirect}}) {
        const GridOutcome fast = RunOnGrid(options, width, height, direct, r, fields, input);
        const std::string where = " (" + Describe(options) + (direct ? ", direct" : "") +
                                  (options.skipHidden ? ", skipping" : "") + ", " +
                                  std::to_string(width) + "x" + std::to_string(height) +
                                  " pixels, against plain)";
        if (fast.pixels != plain.pixels) {
            Fail("different pixels" + where, input);
        }
        if (!SameError(plain.error, fast.error)) {
            Fail("a different error" + where, input);
        }
        const bool cannotFail =
            !plain.error && n && *n != 0 && farthest <= quarvel::kBandValueLimit;
        if (cannotFail && options.skipHidden &&
            fast.stats.points > static_cast<std::uint64_t>(width) * height) {
            Fail("more points computed than the grid has pixels" + where, input);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Input texts = Split(input);

    // The display window's reads: each region text converted in turn.
    static constexpr std::array<const char*, 4> kLabels = {"X Low", "X High", "Y Low", "Y High"};
    std::array<Single, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        try {
            values[i] = quarvel::FieldToSingle({kLabels[i], texts.region[i]});
        } catch (const RuntimeError& error) {
            if (!quarvel::fuzz::IsDocumented(error) || !error.hasField()) {
                Fail("a region text's error without its field", input);
            }
            return 0;
        }
    }
    const Region region{values[0], values[1], values[2], values[3]};
    const FixedFields fields(texts.iterations, texts.steps);
    if (kLargeGrid) {
        CheckLargeGrid(region, fields, input);
        return 0;
    }

    quarvel::PlotOptions plainOptions;
    plainOptions.path = quarvel::PlotPath::Plain;
    const Outcome plain = Run(Plotter{plainOptions}, region, fields, input);
    CheckPlot(plain, region, fields, input);

    for (const quarvel::PlotOptions& options : {quarvel::PlotOptions{}, VariantFor(input)}) {
        CheckSame(plain, Run(Plotter{options}, region, fields, input), options, input);
    }
    return 0;
}
