#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QObject>

#include "deep/DeepScene.h"
#include "deep/FeatureFinder.h"
#include "navigation/FeatureSearchJob.h"
#include "navigation/History.h"
#include "navigation/PictureColouring.h"
#include "navigation/ViewSteps.h"
#include "plotting/Engine.h"
#include "plotting/ParameterFields.h"
#include "plotting/PlotJob.h"
#include "plotting/PlotOptions.h"
#include "plotting/Region.h"
#include "runtime/core/DrawingSurface.h"
#include "scene/Scene.h"

namespace quarvel {

// The display window's model, without a widget: it owns the current
// region, the regions drawn before it, the plot job with its rules and the
// naming of the errors a plot raises. The window forwards its gestures
// here, paints what the surface holds and shows what the signals say.
//
// Plots run on a thread of their own, one at a time, into `surface`; the
// steps and iterations are those of `fields` when a plot starts. A plot
// ends by itself, by Stop, or when a newer plot is started: the newer one
// wins. Everything here runs on the thread that owns the surface; the
// plot's end reaches it as a queued call.
class ViewController : public QObject {
    Q_OBJECT

  public:
    // What the picture on the surface was made from: the region and the
    // two texts as the plot read them.
    struct PictureSource {
        Region region;
        std::string steps;
        std::string iterations;
    };

    // How a plot ended: stopped early, or with the error it raised (its
    // fields named), or neither. `reported` is false for a plot that ended
    // because another took its place or the window closed: nothing is shown
    // for it; `replaced` says that a newer plot starts at once.
    struct PlotEnd {
        bool stopped = false;
        std::exception_ptr error;
        bool reported = true;
        bool replaced = false;
    };

    ViewController(DrawingSurface& surface, const ParameterFields& fields);
    ~ViewController() override;

    // --- Gestures. Errors of the region's fields and of a zoom's view are
    // thrown to the caller, named; a plot's error comes with plotEnded.
    // The typed region, over the current picture (an activation).
    void PlotTyped(const RegionTexts& typed);
    // A left press and release: the two corners of the next region. A
    // release after CancelZoom draws nothing; one that gives a view of no
    // width or height leaves the picture alone.
    void PressCorner(Single x, Single y);
    void ReleaseCorner(Single x, Single y);
    void CancelZoom();
    // Back to the scene drawn before the current one, and forward again
    // after Back, cleared; nothing while a plot runs or when there is none.
    // The steps and iterations stay those of the fields.
    void Back();
    void Forward();

    // --- Navigation steps: each computed from the view on the screen (the
    // aim of the step before, so roundings never add up), each one history
    // entry (wheel runs and arrow runs merged), each clears and plots, and a
    // running plot ends unreported first: the newest step wins. A step
    // smaller than the rounding to Single plots nothing but keeps its aim;
    // one beyond the values a plot can take does nothing.
    // A wheel turn of `angleDelta` eighths of a degree about `at`: turns
    // made before the queued step runs are added up and taken at once.
    void Wheel(ClientPoint at, int angleDelta);
    // The zoom keys, about the centre of the client area.
    void ZoomCentre(double scale);
    // The arrow keys: fractions of the view, right and upward.
    void PanByFraction(double right, double up);
    // A pan drag's step: the picture moved by (right, down) pixels; the
    // steps of one drag after its first go on with it, one history entry.
    void PanPixels(double right, double down, bool sameDrag = false);
    // The typed region, cleared first (Home).
    void Home(const RegionTexts& typed);
    // A saved scene's region (a bookmark; its steps and iterations are
    // the fields' business).
    void GoTo(const Region& region);
    // A saved deep scene's place, in the deep engine, with its limit (the
    // deep limit, apart from the Iterations field: see DeepLimit).
    void GoToDeep(const DeepPlace& place, std::int32_t limit);

    // --- Zoom to a feature: the minibrot or the Misiurewicz point nearest
    // the point under `at`, looked for off this thread (FeatureSearchJob),
    // then framed in the deep engine as one history step, the deep limit
    // raised to kLimitPerPeriod times its period where it is lower. Note
    // says that it looks, and what was found or why nothing; a search asked
    // for while one runs is left (the first goes on). StopSearch ends it
    // (Esc), and so does Close.
    void LocateFeature(deep::FeatureKind kind, ClientPoint at);
    bool Searching() const { return search_ != nullptr; }
    void StopSearch();
    static constexpr std::int32_t kLimitPerPeriod = 100;

    // --- The deep engine. Switches between the default engine and deep,
    // keeping the view on the screen: its width, and the point under `at`
    // (the mouse; the centre without it) under it. False (and nothing
    // changes, Note says why) when there is no view to keep, the deep view
    // is beyond what Singles can hold, or the other engine refuses it.
    // Activation, Home and a bookmark of the default engine go back to it.
    bool ToggleDeep(std::optional<ClientPoint> at = std::nullopt);
    bool Deep() const { return deep_.has_value(); }
    const std::optional<DeepPlace>& DeepView() const { return deep_; }
    // The last step was refused at the default engine's resolution
    // (cleared by the next plot).
    bool AtResolution() const { return atResolution_; }
    // Why the last step was not taken, for the status line; empty when it
    // was (cleared by the next plot). Every step is checked against both
    // engines' limits before it is taken: a refused one leaves the picture
    // and the history as they are.
    const std::string& Note() const { return note_; }
    // The deep engine's iteration limit, 1 to 2147483647 (0 before any):
    // a value of its own beside the Iterations field, whose 16 bits cannot
    // hold every deep limit. A bookmark or Back sets it; a new text typed
    // in the field sets it from the next deep plot on.
    std::int32_t DeepLimit() const { return deepLimit_; }

    // The client area the view is spread over (the window's size).
    void SetClient(ClientSize client) { client_ = client; }
    ClientSize Client() const { return client_; }
    // Where the time of a step comes from (tests hand in their own).
    void SetClock(std::function<History::Clock::time_point()> now) { now_ = std::move(now); }
    // The scene on the screen: the region, the fields' steps and
    // iterations as the last plot read them (0 where they were not whole
    // numbers), the client size.
    Scene CurrentScene() const;
    const History& Steps() const { return history_; }

    // --- The colouring (navigation/PictureColouring.h): none is each
    // engine's own. Choosing only sets it for what is drawn next (a
    // bookmark's, before its view is plotted); Recolour colours the
    // picture shown by it from its kept outcomes, without computing it
    // again, or plots it again where none are kept (a running plot starts
    // over). `record`: the scene so coloured is one more history entry
    // (not for the frames of colour cycling). Throws std::invalid_argument
    // for a colouring with a problem.
    void ChooseColouring(std::optional<Colouring> colouring);
    void Recolour(bool record = true);
    const PictureColouring& Colours() const { return colours_; }

    // The picture on the surface made again, cleared, as the plot that made
    // it (the typed texts kept for its errors), with no history entry: for
    // a surface whose size changed under it. Nothing while a plot runs.
    void PlotAgain();

    // --- The plot.
    bool Plotting() const { return job_ != nullptr; }
    double Share() const { return job_ ? job_->Share() : 0.0; }
    void Stop();
    bool LastPlotStopped() const { return lastStopped_; }
    // No plot starts any more, and a running one ends unreported (the
    // window is closing).
    void Close();

    const Region& CurrentRegion() const { return region_; }
    const PictureSource& Source() const { return source_; }

    // How the plots run (tests take one thread without the repeat test to
    // make a plot last).
    void SetPlotOptions(const PlotOptions& options) { options_ = options; }

  signals:
    // A navigation step is about to clear the picture of view `from` and
    // plot view `to` (both in one coordinate system: a deep picture's
    // pixels between deep steps, the plane's across engines): the window
    // may keep what it shows as a preview.
    void stepping(const quarvel::ViewCorners& from, const quarvel::ViewCorners& to);
    // A plot has started, the surface cleared first where it was a zoom or
    // Back: the window now shows the picture as it grows.
    void plotStarted();
    // The plot has ended and its thread is done with the surface.
    void plotEnded(const quarvel::ViewController::PlotEnd& end);
    // A step was refused (Note says why).
    void refused();
    // Note changed for another reason: a feature's search began or ended.
    void noted();
    // The picture was coloured again on the surface (no plot): the window
    // shows the change.
    void recoloured();
    // A step taken from the event loop (the wheel's) raised an error: the
    // window shows it as if the gesture had raised it there.
    void stepFailed(std::exception_ptr error);

  private:
    // `step`: a navigation step, announced by `stepping` before the clearing.
    void ClearAndPlot(std::optional<RegionTexts> typed = std::nullopt, bool step = false);
    // The views a step's preview maps between: the last plot's and the new
    // one's, in one coordinate system; nothing without both.
    std::optional<std::pair<ViewCorners, ViewCorners>> StepViews() const;
    void StartPlot(std::optional<RegionTexts> typed);
    // A deep plot whose reference orbit may take minutes: the note says so.
    void NoteCost(const deep::DeepScene& scene);
    void PlotFinished();
    void EndPlot(bool report, bool replaced = false);
    // The history's part: the scene now drawn is a step of `kind`.
    void Drawn(StepKind kind);
    void ReturnTo(const std::optional<Scene>& scene);
    // The view on the screen as the start of a step, and the step taken.
    std::optional<PreciseView> CurrentView() const;
    void Take(const std::optional<ViewStep>& step, StepKind kind);
    void TakeWheel();
    // A deep step taken: the new place plotted, one history entry; false
    // (Note says why) when the deep engine would refuse it.
    bool TakeDeep(const DeepPlace& place, StepKind kind);
    // A step refused, for the reason given.
    void Refused(StepRefusal why);
    void Refused(const std::string& note, bool resolution = false);
    // Why the deep engine would refuse `place` on this client with the deep
    // limit, or nothing.
    std::optional<std::string> DeepRefusal(const DeepPlace& place);
    // Why the default engine could not show `region` with the fields'
    // steps, or nothing.
    std::optional<std::string> DefaultRefusal(const Region& region) const;
    // The deep limit from the Iterations field when its text is new.
    void TakeFieldLimit();
    // The search's end, on this thread: the feature framed, or the note.
    void SearchFinished();
    // Gives the fields of an error their labels and, for the plot of a
    // typed region, the texts it was typed as.
    static void Name(RuntimeError& error, const std::optional<RegionTexts>& typed);

    DrawingSurface& surface_;
    const ParameterFields& fields_;
    PlotOptions options_;
    Region region_;
    History history_;
    PictureColouring colours_;
    ClientSize client_;
    std::function<History::Clock::time_point()> now_ = [] { return History::Clock::now(); };
    // The aim of the last step, for the region it gave on that client.
    std::optional<PreciseView> aim_;
    Region aimRegion_;
    ClientSize aimClient_;
    // Wheel turns not yet taken, and where the last one was made.
    int wheelDelta_ = 0;
    ClientPoint wheelAt_;
    bool wheelQueued_ = false;
    PictureSource source_;
    std::optional<RegionTexts> typed_;  // the texts of a region read from fields
    // The view of the last plot started: the default engine's, or the deep
    // place (the other empty).
    std::optional<ViewCorners> lastView_;
    std::optional<DeepPlace> lastDeep_;
    std::unique_ptr<PlotJob> job_;
    bool lastStopped_ = false;
    bool zoomCancelled_ = false;
    bool closed_ = false;
    // The deep engine's place, while the window is in deep mode.
    std::optional<DeepPlace> deep_;
    bool atResolution_ = false;
    std::string note_;
    std::int32_t deepLimit_ = 0;
    std::optional<std::string> deepLimitText_;  // the field's text it was last taken from
    std::unique_ptr<FeatureSearchJob> search_;
    Region pressRegion_;     // the region before a zoom box's first corner
    ClientPoint deepPress_;  // the zoom box's first corner in deep mode
};

}  // namespace quarvel
