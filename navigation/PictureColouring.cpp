#include "navigation/PictureColouring.h"

#include <algorithm>
#include <stdexcept>

#include "colour/ColourPass.h"
#include "deep/DeepPaint.h"

namespace quarvel {

PictureColouring::PictureColouring() : frames_(std::make_shared<deep::DeepFrames>()) {}

void PictureColouring::Choose(std::optional<Colouring> colouring) {
    if (colouring) {
        if (const std::string problem = ColouringProblem(*colouring); !problem.empty()) {
            throw std::invalid_argument(problem);
        }
    }
    chosen_ = std::move(colouring);
}

Colouring PictureColouring::Effective(bool deep) const {
    if (chosen_) {
        return *chosen_;
    }
    return deep ? deep::DeepColouring() : Colouring();
}

Colouring PictureColouring::ForDeepPlot() {
    // The default engine's counts belong to another picture from here on.
    defaultKept_.reset();
    counting_.reset();
    return Effective(true);
}

DrawingSurface& PictureColouring::ForDefaultPlot(DrawingSurface& surface) {
    defaultKept_.reset();
    counting_.reset();
    // The counts of the pixels the plot will write: the surface's grid
    // (which keeps its size while a plot writes it).
    const std::optional<PixelGrid> grid = surface.Grid();
    if (Effective(false).kind == ColouringKind::EscapeRed || !grid || grid->width < 1 ||
        grid->height < 1) {
        return surface;
    }
    counting_ = std::make_unique<CountsSurface>(surface, grid->width, grid->height);
    countingSize_ = {grid->width, grid->height};
    return *counting_;
}

bool PictureColouring::DefaultPlotEnded(DrawingSurface& surface, std::int32_t limit,
                                        ClientSize client) {
    const std::unique_ptr<CountsSurface> counting = std::move(counting_);
    if (counting == nullptr || !counting->Complete() || limit < 1) {
        return false;
    }
    // The picture is the client area's (the grid may reach beyond it): the
    // histogram counts what is shown.
    const int width = std::min(client.width, countingSize_.width);
    const int height = std::min(client.height, countingSize_.height);
    const std::vector<std::int32_t> counts = counting->TakeCounts();
    if (width < 1 || height < 1 ||
        counts.size() != static_cast<std::size_t>(countingSize_.width) *
                             static_cast<std::size_t>(countingSize_.height)) {
        return false;
    }
    auto outcomes = std::make_shared<Outcomes>(width, height, limit);
    // A stopped plot's counts are those of the points it painted: the
    // others stay kOutcomeUnpainted, and keep what the surface shows.
    for (int j = 0; j < height; ++j) {
        const auto row = counts.begin() + static_cast<std::ptrdiff_t>(j) * countingSize_.width;
        std::copy(row, row + width,
                  outcomes->Counts().begin() + static_cast<std::ptrdiff_t>(j) * width);
    }
    defaultKept_ = outcomes;
    return ColourOnto(surface, *outcomes, Effective(false));
}

std::shared_ptr<const Outcomes> PictureColouring::Kept(bool deep) const {
    return deep ? frames_->Last().outcomes : defaultKept_;
}

bool PictureColouring::Recolour(DrawingSurface& surface, bool deep) {
    const std::shared_ptr<const Outcomes> outcomes = Kept(deep);
    if (outcomes == nullptr) {
        return false;
    }
    // The red rule of the default engine is its plot's paints, which a
    // pass over the counts (the disc folded into the set) cannot give:
    // drawn again instead.
    const Colouring colouring = Effective(deep);
    if (!deep && colouring.kind == ColouringKind::EscapeRed) {
        return false;
    }
    return ColourOnto(surface, *outcomes, colouring);
}

bool PictureColouring::ColourOnto(DrawingSurface& surface, const Outcomes& outcomes,
                                  const Colouring& colouring) {
    const std::optional<PixelGrid> grid = surface.Grid();
    if (!grid) {
        return false;
    }
    const int width = std::min(outcomes.Width(), grid->width);
    const int height = std::min(outcomes.Height(), grid->height);
    surface.PlotStarts();
    PixelTarget* target = surface.DirectPixels();
    bool coloured = false;
    if (target != nullptr && width > 0 && height > 0) {
        try {
            const ColourPass pass(outcomes, colouring, grid->foreColor);
            pass.Run({0, 0, width, height}, *target);
            coloured = true;
        } catch (...) {
            surface.PlotEnded();
            throw;
        }
    }
    surface.PlotEnded();
    return coloured;
}

std::size_t PictureColouring::KeptBytes() const {
    std::size_t bytes = defaultKept_ ? defaultKept_->Bytes() : 0;
    if (const auto deep = frames_->Last().outcomes) {
        bytes += deep->Bytes();
    }
    return bytes;
}

}  // namespace quarvel
