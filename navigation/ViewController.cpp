#include "navigation/ViewController.h"

#include <algorithm>
#include <utility>

#include "deep/DeepCost.h"
#include "deep/DeepScene.h"
#include "deep/DeepSurfaceEngine.h"
#include "navigation/DeepSteps.h"
#include "navigation/ZoomRegion.h"
#include "plotting/bands/SingleEngine.h"
#include "plotting/reference/ViewFit.h"
#include "runtime/core/Conversions.h"

namespace quarvel {

namespace {

constexpr const char* kResolutionNote =
    "The default engine's resolution is reached: Ctrl+D zooms on in deep";
constexpr const char* kStayingDeepNote = "Staying deep: Singles cannot hold this view";

}  // namespace

ViewController::ViewController(DrawingSurface& surface, const ParameterFields& fields)
    : surface_(surface), fields_(fields) {}

ViewController::~ViewController() {
    Close();
}

void ViewController::PlotTyped(const RegionTexts& typed) {
    deep_.reset();
    // Each value stored as soon as it is converted: a bad field leaves
    // those before it stored.
    ReadRegion(typed, region_);
    // Over the current picture: only a zoom clears. An error that region
    // values led to shows the texts they were typed as.
    StartPlot(typed);
    // The typed region is plotted as asked, and its error shown; only a
    // scene that can be shown becomes a history entry.
    if (!DefaultRefusal(region_)) {
        Drawn(StepKind::Other);
    }
}

void ViewController::Home(const RegionTexts& typed) {
    deep_.reset();
    ReadRegion(typed, region_);
    ClearAndPlot(typed, true);
    if (!DefaultRefusal(region_)) {
        Drawn(StepKind::Other);
    }
}

void ViewController::GoTo(const Region& region) {
    if (closed_) {
        return;
    }
    if (const auto why = DefaultRefusal(region)) {
        Refused(*why, why->rfind(kResolutionNote, 0) == 0);
        return;
    }
    deep_.reset();
    region_ = region;
    aim_.reset();
    ClearAndPlot(std::nullopt, true);
    Drawn(StepKind::Other);
}

void ViewController::GoToDeep(const DeepPlace& place, std::int32_t limit) {
    const std::int32_t before = deepLimit_;
    const std::optional<std::string> text = deepLimitText_;
    TakeFieldLimit();
    deepLimit_ = limit;
    if (!TakeDeep(place, StepKind::Other)) {
        deepLimit_ = before;
        deepLimitText_ = text;
    }
}

void ViewController::PressCorner(Single x, Single y) {
    if (deep_) {
        // The deep engine's surface has its pixels as its view; the region
        // stays the way back.
        deepPress_ = {x, y};
        zoomCancelled_ = false;
        return;
    }
    pressRegion_ = region_;
    region_.XLow = x;
    region_.YLow = y;
    zoomCancelled_ = false;
}

void ViewController::CancelZoom() {
    zoomCancelled_ = true;
}

void ViewController::ReleaseCorner(Single x, Single y) {
    if (zoomCancelled_) {
        zoomCancelled_ = false;
        return;
    }
    if (deep_) {
        if (const auto place = DeepBox(*deep_, client_, deepPress_, {x, y})) {
            TakeDeep(*place, StepKind::Other);
        }
        return;
    }

    region_.XHigh = x;
    region_.YHigh = y;
    // A click (also how the window is brought to the front) must not wipe
    // the picture for a view that cannot be drawn.
    bool hasView = false;
    try {
        hasView = ZoomHasView(region_.XLow, region_.XHigh, region_.YLow, region_.YHigh);
    } catch (RuntimeError& error) {
        Name(error, std::nullopt);
        throw;
    }
    if (!hasView) {
        return;
    }
    if (const auto why = DefaultRefusal(region_)) {
        region_ = pressRegion_;
        Refused(*why, why->rfind(kResolutionNote, 0) == 0);
        return;
    }
    aim_.reset();
    ClearAndPlot();
    Drawn(StepKind::Other);
}

void ViewController::Back() {
    if (!Plotting()) {
        ReturnTo(history_.Back());
    }
}

void ViewController::Forward() {
    if (!Plotting()) {
        ReturnTo(history_.Forward());
    }
}

void ViewController::ReturnTo(const std::optional<Scene>& scene) {
    if (!scene) {
        return;
    }
    // Every entry was shown when it was made; a check all the same, as the
    // client or the fields may have changed since.
    if (scene->deep) {
        TakeFieldLimit();
        const std::int32_t before = deepLimit_;
        if (scene->deepIterations > 0) {
            deepLimit_ = scene->deepIterations;
        }
        if (const auto why = DeepRefusal(*scene->deep)) {
            deepLimit_ = before;
            Refused(*why);
            return;
        }
    } else if (const auto why = DefaultRefusal(scene->region)) {
        Refused(*why, why->rfind(kResolutionNote, 0) == 0);
        return;
    }
    region_ = scene->region;
    deep_ = scene->deep;
    colours_.Choose(scene->colouring);
    ClearAndPlot();
}

void ViewController::Wheel(ClientPoint at, int angleDelta) {
    wheelDelta_ += angleDelta;
    wheelAt_ = at;
    if (!wheelQueued_) {
        wheelQueued_ = true;
        QMetaObject::invokeMethod(this, &ViewController::TakeWheel, Qt::QueuedConnection);
    }
}

void ViewController::TakeWheel() {
    wheelQueued_ = false;
    const int delta = std::exchange(wheelDelta_, 0);
    // Run from the event loop: what it raises goes to the window.
    try {
        if (deep_) {
            if (delta != 0) {
                TakeDeep(DeepZoomAbout(*deep_, client_, wheelAt_, WheelScale(delta)),
                         StepKind::Wheel);
            }
            return;
        }
        const std::optional<PreciseView> view = CurrentView();
        if (delta != 0 && view) {
            StepRefusal why = StepRefusal::NoView;
            const std::optional<ViewStep> step =
                ZoomAbout(*view, client_, wheelAt_, WheelScale(delta), &why);
            if (!step) {
                Refused(why);
            }
            Take(step, StepKind::Wheel);
        }
    } catch (...) {
        emit stepFailed(std::current_exception());
    }
}

void ViewController::ZoomCentre(double scale) {
    const ClientPoint centre = {client_.width / 2.0, client_.height / 2.0};
    if (deep_) {
        TakeDeep(DeepZoomAbout(*deep_, client_, centre, scale), StepKind::Other);
    } else if (const std::optional<PreciseView> view = CurrentView()) {
        StepRefusal why = StepRefusal::NoView;
        const std::optional<ViewStep> step = ZoomAbout(*view, client_, centre, scale, &why);
        if (!step) {
            Refused(why);
        }
        Take(step, StepKind::Other);
    }
}

void ViewController::PanByFraction(double right, double up) {
    if (deep_) {
        TakeDeep(DeepPanByExtent(*deep_, client_, right, up), StepKind::Arrow);
    } else if (const std::optional<PreciseView> view = CurrentView()) {
        StepRefusal why = StepRefusal::NoView;
        const std::optional<ViewStep> step = PanByExtent(*view, client_, right, up, &why);
        if (!step) {
            Refused(why);
        }
        Take(step, StepKind::Arrow);
    }
}

void ViewController::PanPixels(double right, double down, bool sameDrag) {
    const StepKind kind = sameDrag ? StepKind::PanDragOn : StepKind::PanDrag;
    if (deep_) {
        TakeDeep(DeepPanByPixels(*deep_, client_, right, down), kind);
    } else if (const std::optional<PreciseView> view = CurrentView()) {
        StepRefusal why = StepRefusal::NoView;
        const std::optional<ViewStep> step = PanByPixels(*view, client_, right, down, &why);
        if (!step) {
            Refused(why);
        }
        Take(step, kind);
    }
}

std::optional<PreciseView> ViewController::CurrentView() const {
    if (aim_ && aimRegion_ == region_ && aimClient_ == client_) {
        return aim_;
    }
    try {
        return PreciseViewOf(FitView(region_.XLow, region_.XHigh, region_.YLow, region_.YHigh));
    } catch (const RuntimeError&) {
        return std::nullopt;  // a region no plot can show: no step from it
    }
}

void ViewController::Take(const std::optional<ViewStep>& step, StepKind kind) {
    if (!step || closed_) {
        return;
    }
    if (step->region != region_) {
        if (const auto why = DefaultRefusal(step->region)) {
            Refused(*why, why->rfind(kResolutionNote, 0) == 0);
            return;
        }
    }
    aim_ = step->aim;
    aimRegion_ = step->region;
    aimClient_ = client_;
    if (step->region == region_) {
        return;  // smaller than the rounding: the aim alone moves
    }
    region_ = step->region;
    ClearAndPlot(std::nullopt, true);
    Drawn(kind);
}

bool ViewController::TakeDeep(const DeepPlace& place, StepKind kind) {
    if (closed_) {
        return false;
    }
    TakeFieldLimit();
    if (const auto why = DeepRefusal(place)) {
        Refused(*why);
        return false;
    }
    deep_ = place;
    ClearAndPlot(std::nullopt, true);
    Drawn(kind);
    return true;
}

void ViewController::Refused(StepRefusal why) {
    switch (why) {
        case StepRefusal::Resolution:
            Refused(kResolutionNote, true);
            break;
        case StepRefusal::Range:
            Refused("Not taken: the view would pass the largest values a plot can take");
            break;
        case StepRefusal::NoView:
            Refused("Not taken: this view has no extent to step from");
            break;
    }
}

void ViewController::Refused(const std::string& note, bool resolution) {
    atResolution_ = resolution;
    note_ = note;
    emit refused();
}

std::optional<std::string> ViewController::DeepRefusal(const DeepPlace& place) {
    if (deepLimit_ < 1) {
        return "Not taken: the deep engine needs Iterations from 1";
    }
    try {
        // The engine's own checks, on the texts before any conversion.
        deep::ParseDeepScene({place.centreRe, place.centreIm, place.extent,
                              std::max(client_.width, 1), std::max(client_.height, 1), deepLimit_});
    } catch (const deep::DeepSceneError& error) {
        return std::string("Not taken in deep: ") + error.what();
    }
    return std::nullopt;
}

std::optional<std::string> ViewController::DefaultRefusal(const Region& region) const {
    try {
        FitView(region.XLow, region.XHigh, region.YLow, region.YHigh);
    } catch (const RuntimeError&) {
        return std::string("Not taken: the view would pass the largest values a plot can take");
    }
    Integer steps = 0;
    try {
        steps = TextToInteger(fields_.StepsText().text);
    } catch (const RuntimeError&) {
        return std::nullopt;  // the plot names the field
    }
    if (!WalkMoves(region, steps)) {
        return std::string(kResolutionNote);
    }
    return std::nullopt;
}

void ViewController::TakeFieldLimit() {
    const std::string text = fields_.IterationsText().text;
    if (deepLimitText_ == text) {
        return;
    }
    deepLimitText_ = text;
    if (const auto limit = deep::DeepLimitFromText(text)) {
        deepLimit_ = *limit;
    }
}

void ViewController::LocateFeature(deep::FeatureKind kind, ClientPoint at) {
    if (closed_ || search_) {
        return;
    }
    std::optional<DeepPlace> place = deep_;
    if (!place) {
        if (const std::optional<PreciseView> view = CurrentView()) {
            place = DeepPlaceOf(*view, client_, at);
        }
    }
    const char* what = kind == deep::FeatureKind::Minibrot ? "a minibrot" : "a Misiurewicz point";
    if (!place || client_.width < 1 || client_.height < 1) {
        note_ = std::string("No view to look for ") + what + " in";
        emit noted();
        return;
    }
    const auto [re, im] = DeepPointText(*place, client_, at);
    deep::FeatureQuery query{re, im, place->extent};
    query.limit = std::max<std::int64_t>(query.limit, deepLimit_);
    search_ = std::make_unique<FeatureSearchJob>(kind, std::move(query), [this] {
        QMetaObject::invokeMethod(this, &ViewController::SearchFinished, Qt::QueuedConnection);
    });
    note_ = std::string("Looking for ") + what + " near the mouse (Esc stops)";
    emit noted();
}

void ViewController::StopSearch() {
    if (search_) {
        search_->RequestStop();
    }
}

void ViewController::SearchFinished() {
    if (!search_ || !search_->Finished()) {
        return;
    }
    const std::unique_ptr<FeatureSearchJob> job = std::move(search_);
    const deep::FeatureSearch& result = job->Result();
    if (closed_) {
        return;
    }
    if (job->Stopped() && !result.feature) {
        note_ = "The search was stopped";
        emit noted();
        return;
    }
    if (!result.feature) {
        note_ = "Nothing found: " + result.why;
        emit noted();
        return;
    }
    const deep::Feature& feature = *result.feature;
    const DeepPlace place{feature.centreRe, feature.centreIm, feature.extent};
    TakeFieldLimit();
    const std::int32_t before = deepLimit_;
    const std::int64_t wanted = std::min<std::int64_t>(
        feature.period * kLimitPerPeriod + feature.preperiod * kLimitPerPeriod, 2147483647);
    deepLimit_ = std::max<std::int32_t>(deepLimit_, static_cast<std::int32_t>(wanted));
    if (!TakeDeep(place, StepKind::Other)) {
        deepLimit_ = before;
        return;
    }
    const std::string period = " of period " + std::to_string(feature.period);
    note_ =
        feature.kind == deep::FeatureKind::Minibrot
            ? "A minibrot" + period
            : "A Misiurewicz point" + period + ", preperiod " + std::to_string(feature.preperiod);
    emit noted();
}

bool ViewController::ToggleDeep(std::optional<ClientPoint> at) {
    if (closed_) {
        return false;
    }
    const ClientPoint anchor = at.value_or(ClientPoint{client_.width / 2.0, client_.height / 2.0});
    if (deep_) {
        const std::optional<PreciseView> aim = DefaultAimOfDeep(*deep_, client_, anchor);
        StepRefusal why = StepRefusal::NoView;
        const std::optional<ViewStep> step = aim ? StepTo(*aim, &why) : std::nullopt;
        const std::optional<std::string> refusal =
            step ? DefaultRefusal(step->region) : std::optional<std::string>("");
        if (refusal) {
            Refused(kStayingDeepNote);
            return false;
        }
        deep_.reset();
        region_ = step->region;
        aim_ = step->aim;
        aimRegion_ = step->region;
        aimClient_ = client_;
    } else {
        const std::optional<PreciseView> view = CurrentView();
        if (!view) {
            Refused("No view to switch to deep");
            return false;
        }
        if (!TakeDeep(DeepPlaceOf(*view, client_, anchor), StepKind::Other)) {
            return false;
        }
        return true;
    }
    ClearAndPlot(std::nullopt, true);
    Drawn(StepKind::Other);
    return true;
}

Scene ViewController::CurrentScene() const {
    const auto whole = [](const std::string& text) -> Integer {
        try {
            return TextToInteger(text);
        } catch (const RuntimeError&) {
            return 0;
        }
    };
    Scene scene{region_, whole(source_.steps), whole(source_.iterations), client_, deep_};
    if (deep_) {
        scene.deepIterations = deepLimit_;
    }
    scene.colouring = colours_.Chosen();
    return scene;
}

void ViewController::ChooseColouring(std::optional<Colouring> colouring) {
    colours_.Choose(std::move(colouring));
}

void ViewController::Recolour(bool record) {
    if (closed_) {
        return;
    }
    if (job_) {
        // The plot colours by the colouring it started with: it starts over.
        EndPlot(false, true);
        surface_.Cls();
        StartPlot(typed_);
    } else if (colours_.Recolour(surface_, lastDeep_.has_value())) {
        emit recoloured();
    } else {
        PlotAgain();
    }
    if (record) {
        Drawn(StepKind::Other);
    }
}

void ViewController::PlotAgain() {
    if (closed_ || Plotting()) {
        return;
    }
    region_ = source_.region;
    surface_.Cls();
    StartPlot(typed_);
}

void ViewController::ClearAndPlot(std::optional<RegionTexts> typed, bool step) {
    if (closed_) {
        return;
    }
    if (job_) {
        EndPlot(false, true);
    }
    if (step) {
        if (const std::optional<std::pair<ViewCorners, ViewCorners>> views = StepViews()) {
            emit stepping(views->first, views->second);
        }
    }
    surface_.Cls();
    StartPlot(std::move(typed));
}

std::optional<std::pair<ViewCorners, ViewCorners>> ViewController::StepViews() const {
    // A deep picture's view is its pixels; across engines both views are
    // given in the plane's Single coordinates.
    const ViewCorners pixels{0, 0, static_cast<Single>(client_.width),
                             static_cast<Single>(client_.height)};
    std::optional<ViewCorners> from = lastView_;
    std::optional<ViewCorners> to;
    if (deep_ && lastDeep_) {
        from = pixels;
        to = DeepStepView(*lastDeep_, *deep_, client_);
    } else if (deep_) {
        to = CornersOfDeep(*deep_, client_);
    } else {
        if (lastDeep_) {
            from = CornersOfDeep(*lastDeep_, client_);
        }
        try {
            to = FitView(region_.XLow, region_.XHigh, region_.YLow, region_.YHigh);
        } catch (const RuntimeError&) {
            // the plot reports it
        }
    }
    if (!from || !to) {
        return std::nullopt;
    }
    return std::pair{*from, *to};
}

void ViewController::StartPlot(std::optional<RegionTexts> typed) {
    if (closed_) {
        // Input held for a window that has closed meanwhile.
        return;
    }
    if (job_) {
        // Input waits for a running plot, so this is only reached from
        // code; the newer plot wins.
        EndPlot(false, true);
    }
    typed_ = std::move(typed);
    lastView_.reset();
    lastDeep_ = deep_;
    if (!deep_) {
        try {
            lastView_ = FitView(region_.XLow, region_.XHigh, region_.YLow, region_.YHigh);
        } catch (const RuntimeError&) {
            // no view: no preview from it
        }
    }
    // The fields are read once, here: the plot and the picture's source
    // take the same copies.
    std::unique_ptr<SingleEngine> single = SingleEngine::CopyingTexts(fields_, region_);
    source_ = {region_, single->Fields().StepsText().text, single->Fields().IterationsText().text};
    atResolution_ = false;
    note_.clear();
    std::unique_ptr<Engine> engine = std::move(single);
    if (deep_) {
        // Every deep plot goes through the deep engine, with the deep limit.
        TakeFieldLimit();
        deep::DeepScene scene{deep_->centreRe, deep_->centreIm, deep_->extent,
                              client_.width, client_.height, deepLimit_};
        NoteCost(scene);
        engine = std::make_unique<deep::DeepSurfaceEngine>(
            std::move(scene), colours_.ForDeepPlot(), colours_.Frames());
    }
    DrawingSurface& target = deep_ ? surface_ : colours_.ForDefaultPlot(surface_);
    job_ = std::make_unique<PlotJob>(target, std::move(engine), options_, [this] {
        QMetaObject::invokeMethod(this, &ViewController::PlotFinished, Qt::QueuedConnection);
    });
    emit plotStarted();
}

void ViewController::NoteCost(const deep::DeepScene& scene) {
    // A frame of minutes or more says so as it starts: Esc stops it at once.
    try {
        const deep::DeepCost cost = deep::EstimateDeepCost(scene);
        if (cost.orbitSeconds > 60) {
            note_ = "This view's reference orbit alone may take " +
                    deep::DurationText(cost.orbitSeconds) + " (Esc stops it)";
        }
    } catch (const deep::DeepSceneError&) {
        // the plot names it
    }
}

void ViewController::Stop() {
    if (job_) {
        job_->RequestStop();
    }
}

void ViewController::Close() {
    closed_ = true;
    // Stopped, and its thread waited for: it notices within a step.
    search_.reset();
    if (job_) {
        EndPlot(false);
    }
}

void ViewController::PlotFinished() {
    if (job_ && job_->Finished()) {
        EndPlot(true);
    }
}

void ViewController::EndPlot(bool report, bool replaced) {
    job_->RequestStop();
    job_->Join();
    const std::unique_ptr<PlotJob> job = std::move(job_);
    lastStopped_ = job->Stopped();
    if (!lastDeep_ && !job->Error()) {
        // A default plot with a colouring of its own kept its counts:
        // its picture is theirs by that colouring.
        const Scene drawn = CurrentScene();
        try {
            colours_.DefaultPlotEnded(surface_, drawn.iterations, client_);
        } catch (const std::bad_alloc&) {
            // No memory for the outcomes: the picture stays by the red rule.
        }
    }
    PlotEnd end{lastStopped_, nullptr, report, replaced};
    if (const std::exception_ptr error = job->Error()) {
        try {
            std::rethrow_exception(error);
        } catch (RuntimeError& raised) {
            Name(raised, typed_);
            end.error = std::make_exception_ptr(raised);
        } catch (...) {
            end.error = std::current_exception();
        }
    }
    emit plotEnded(end);
}

void ViewController::Name(RuntimeError& error, const std::optional<RegionTexts>& typed) {
    NameFields(error, typed ? &*typed : nullptr);
}

void ViewController::Drawn(StepKind kind) {
    if (!closed_) {
        history_.Step(CurrentScene(), kind, now_());
    }
}

}  // namespace quarvel
