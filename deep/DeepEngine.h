#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "deep/DeepScene.h"

namespace quarvel {
class Outcomes;
}

namespace quarvel::deep {

class ReferenceOrbit;
class BlaTable;

// What one render did and what it kept.
struct DeepStats {
    mpfr_prec_t bits = 0;          // the reference orbit's precision
    std::int64_t orbitLength = 0;  // values stored
    std::size_t orbitBytes = 0;    // memory of the stored orbit
    std::size_t tableBytes = 0;    // memory of the approximation tables
    int tableLevels = 0;
    bool orbitReused = false;  // the previous render's orbit served
    bool extended = false;     // extended exponents were needed
    double orbitSeconds = 0;   // computing (or extending) the orbit
    double tableSeconds = 0;   // building the tables
    double pixelSeconds = 0;   // iterating the pixels
    // Pixels whose count the loop's error bound left open, counted again
    // in double-double (DoubleDoubleLoop.h; views within the doubles), those
    // of them it could not decide either, against a second reference
    // (SecondReference.h), those of them that could not decide, iterated
    // directly in MPFR (PixelRecompute.h), and the processor time all that
    // took, summed over the threads.
    std::int64_t recomputed = 0;
    std::int64_t recomputedSecond = 0;
    std::int64_t recomputedDirectly = 0;
    double recomputeSeconds = 0;
    int threads = 0;
};

struct DeepOptions {
    int threads = 0;  // 0: every processor this process may run on
    // Called with each row as its counts are complete, on the thread that
    // completed it (several at once); must not throw. Rows of a render
    // that stops are complete where this was called for them.
    std::function<void(int row)> rowDone;
    // The longest reference orbit kept; a pixel that follows it to the end
    // goes on from its start (rebasing), so this bounds memory, not counts.
    std::int64_t longestOrbit = std::int64_t{1} << 21;
    bool useBla = true;  // off only to test the approximation against plain steps
    bool lanes = true;   // off only to compare the lanes with the one-pixel loop
    bool trap = true;    // off only to measure what the trap test at restarts saves
};

enum class DeepOutcome { Done, Stopped };

// The deep-zoom engine: perturbation of every pixel against one reference
// orbit at the view's centre (MPFR), with rebasing and bilinear
// approximation, over all cores. It keeps the last orbit and reuses it for
// a later view that it serves (same or nearby centre, enough precision).
// One render at a time per engine.
class DeepEngine {
  public:
    DeepEngine();
    ~DeepEngine();
    DeepEngine(const DeepEngine&) = delete;
    DeepEngine& operator=(const DeepEngine&) = delete;

    // Fills counts (height x width, row-major from the top) with each
    // pixel's count: the first n with |z_n|^2 > 4, or -1 when none of
    // z_0 .. z_{limit-1} does. Throws DeepSceneError for a bad scene and
    // std::bad_alloc when memory runs out. Stopped: the flag was set, and
    // counts hold no complete picture.
    DeepOutcome Render(const DeepScene& scene, std::span<std::int32_t> counts,
                       const std::atomic<bool>* stop = nullptr, const DeepOptions& options = {});

    // The same into the count plane of `outcomes` (colour/Outcomes.h),
    // which is the scene's width x height and limit (std::invalid_argument
    // otherwise); the other planes stay as they are.
    DeepOutcome Render(const DeepScene& scene, Outcomes& outcomes,
                       const std::atomic<bool>* stop = nullptr, const DeepOptions& options = {});

    // Makes the orbit for a zoom about one centre whose deepest view is
    // `deepest`: at that view's precision and as long as it needs, and keeps
    // it for every later render whose centre it serves, however shallow.
    // Those renders then build their own tables, so that one frame's counts
    // do not depend on which frames came before it. False when stopped.
    bool ShareOrbitFor(const DeepScene& deepest, const std::atomic<bool>* stop = nullptr,
                       const DeepOptions& options = {});

    const DeepStats& Stats() const { return stats_; }

  private:
    // The steps of a render.
    bool PrepareOrbit(const DeepView& view, std::int64_t last, const std::atomic<bool>* stop,
                      ExpComplex* shift);
    bool PrepareTables(const DeepView& view, ExpReal offset, bool extended, bool orbitGrew,
                       const std::atomic<bool>* stop);
    DeepOutcome CountPixels(const DeepView& view, const ExpComplex& shift, bool extended,
                            std::span<std::int32_t> counts, const std::atomic<bool>* stop,
                            const DeepOptions& options);

    std::unique_ptr<ReferenceOrbit> orbit_;
    std::unique_ptr<BlaTable> table_;
    ExpReal tableOffset_;  // the largest |dc| the tables were built for
    bool tableCold_ = false;
    bool shared_ = false;  // the orbit is a zoom's (ShareOrbitFor)
    DeepStats stats_;
};

}  // namespace quarvel::deep
