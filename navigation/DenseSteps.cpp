#include "navigation/DenseSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "plotting/reference/ViewFit.h"
#include "plotting/reference/Walk.h"
#include "runtime/core/PixelMapping.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel {

namespace {

constexpr int kMostSteps = std::numeric_limits<Integer>::max();
// Steps tried one by one above the larger side; beyond them a 32nd more at
// a time, so that a region no Steps can fill costs a bounded search.
constexpr int kStepsTriedOneByOne = 64;

// One axis of the grid: the walk's two ends, and where the mapping puts
// its values among the client's pixels.
struct Axis {
    Single start = 0;
    Single end = 0;
    double origin = 0;
    double scale = 0;
    int pixels = 0;
    std::optional<int> (PixelMapping::*indexOf)(Single, int) const = nullptr;
};

enum class Cover { Every, Gaps, Never };

// Whether the walk of S steps lands a value on every pixel of the axis
// whose centre lies between its two ends; Never when the walk cannot be
// plotted (it no longer moves, or its next addition overflows): more steps
// make its step no larger.
Cover Covers(const PixelMapping& mapping, const Axis& axis, Integer S) {
    Walk walk;
    try {
        walk = Walk::Counted(axis.start, axis.end, GridStep(axis.start, axis.end, S));
    } catch (const RuntimeError&) {
        return Cover::Never;
    }
    if (walk.ending != Walk::Ending::PassedEnd) {
        return Cover::Never;
    }
    // The centre of pixel i is at i + 0.5 in the mapping's pixel units.
    const double a = (static_cast<double>(axis.start) - axis.origin) * axis.scale;
    const double b = (static_cast<double>(axis.end) - axis.origin) * axis.scale;
    const int first = std::max(0, static_cast<int>(std::ceil(std::min(a, b) - 0.5)));
    const int last = std::min(axis.pixels - 1, static_cast<int>(std::floor(std::max(a, b) - 0.5)));
    if (first > last) {
        return Cover::Every;
    }
    std::vector<char> hit(static_cast<std::size_t>(last - first + 1), 0);
    for (const Single value : walk.values) {
        if (const auto index = (mapping.*axis.indexOf)(value, 1 << 20);
            index && *index >= first && *index <= last) {
            hit[static_cast<std::size_t>(*index - first)] = 1;
        }
    }
    return std::all_of(hit.begin(), hit.end(), [](char h) { return h != 0; }) ? Cover::Every
                                                                              : Cover::Gaps;
}

}  // namespace

std::optional<Integer> DenseSteps(const Region& region, ClientSize client) {
    if (client.width <= 0 || client.height <= 0) {
        return std::nullopt;
    }
    ViewCorners view;
    try {
        view = FitView(region.XLow, region.XHigh, region.YLow, region.YHigh);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
    if (view.x1 == view.x2 || view.y1 == view.y2) {
        return std::nullopt;  // no mapping: the plot refuses it
    }
    const PixelMapping mapping =
        PixelMapping::FromScale(view.x1, view.y1, view.x2, view.y2, client.width, client.height);
    const Axis columns{region.XLow,       region.XHigh,
                       mapping.originX(), mapping.pixelsPerUnitX(),
                       client.width,      &PixelMapping::ColumnOf};
    const Axis rows{region.YLow,   region.YHigh,        mapping.originY(), mapping.pixelsPerUnitY(),
                    client.height, &PixelMapping::RowOf};

    const int from = std::min(std::max(client.width, client.height), kMostSteps);
    int S = from;
    while (true) {
        const auto steps = static_cast<Integer>(S);
        const Cover x = Covers(mapping, columns, steps);
        const Cover y = x == Cover::Every ? Covers(mapping, rows, steps) : x;
        if (y == Cover::Every) {
            return steps;
        }
        if (y == Cover::Never || S == kMostSteps) {
            return std::nullopt;
        }
        S = S < from + kStepsTriedOneByOne ? S + 1 : std::min(kMostSteps, S + S / 32);
    }
}

}  // namespace quarvel
