// The display window's colouring commands: palettes on keys, the transfer,
// colour cycling and the gradient editor, each colouring the picture shown
// again from its kept outcomes (navigation/PictureColouring.h).

#include <cmath>

#include "colour/Palettes.h"
#include "windows/GradientEditor.h"
#include "windows/frmDisplay.h"

namespace quarvel {

Colouring frmDisplay::GradientColouring() const {
    const bool deep = controller_.Deep();
    Colouring colouring = controller_.Colours().Effective(deep);
    if (colouring.kind != ColouringKind::Gradient) {
        // From a red rule: the deep engine's gradient colouring, whose
        // equal area shows every picture's structure.
        colouring = deep::DeepColouring();
    }
    return colouring;
}

void frmDisplay::UseColouring(std::optional<Colouring> colouring, bool record) {
    controller_.ChooseColouring(std::move(colouring));
    controller_.Recolour(record);
    ShowStatus();
}

void frmDisplay::StepPalette(int step) {
    const bool fromRed = controller_.Colours().Effective(controller_.Deep()).kind !=
                         ColouringKind::Gradient;
    Colouring colouring = GradientColouring();
    if (!fromRed) {
        colouring.gradient = NextBuiltInGradient(colouring.gradient.name, step);
    }
    UseColouring(colouring);
}

void frmDisplay::StepTransfer() {
    Colouring colouring = GradientColouring();
    colouring.transfer = static_cast<Transfer>((static_cast<int>(colouring.transfer) + 1) % 4);
    UseColouring(colouring);
}

void frmDisplay::UseEngineColouring() {
    StopCycling();
    UseColouring(std::nullopt);
}

void frmDisplay::ToggleCycling() {
    if (cycle_.isActive()) {
        StopCycling();
        return;
    }
    cycle_.setInterval(kCycleMilliseconds);
    connect(&cycle_, &QTimer::timeout, this, &frmDisplay::CycleStep, Qt::UniqueConnection);
    cycle_.start();
}

void frmDisplay::StopCycling() {
    if (cycle_.isActive()) {
        cycle_.stop();
        // The colouring it stopped at is one history entry.
        UseColouring(controller_.Colours().Chosen());
    }
}

void frmDisplay::CycleStep() {
    // A plot under way would start over at every frame: the frames wait.
    if (closing_ || controller_.Plotting()) {
        return;
    }
    Colouring colouring = GradientColouring();
    colouring.offset = std::fmod(colouring.offset + kCycleStep, 1.0);
    UseColouring(colouring, false);
}

void frmDisplay::EditGradient() {
    if (editor_ != nullptr) {
        editor_->raise();
        editor_->activateWindow();
        return;
    }
    editor_ = new GradientEditor(
        GradientColouring().gradient,
        [this](const Gradient& gradient) {
            Colouring colouring = GradientColouring();
            colouring.gradient = gradient;
            UseColouring(colouring, false);
        },
        this);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor_, &QObject::destroyed, this, [this] { editor_ = nullptr; });
    connect(editor_, &QDialog::finished, this, [this] {
        // The gradient as edited is one history entry.
        UseColouring(controller_.Colours().Chosen());
    });
    editor_->show();
}

}  // namespace quarvel
