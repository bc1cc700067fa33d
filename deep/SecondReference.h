#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "deep/BlaTable.h"
#include "deep/DeepScene.h"
#include "deep/PixelLoop.h"
#include "deep/ReferenceOrbit.h"

namespace quarvel::deep {

// A second reference for the pixels whose escape the first could not
// decide. They are mostly pixels that the first orbit serves badly: beside
// the needle's tip a centre just left of -2 escapes at once, and a pixel
// whose own orbit sits on |z| = 2 (near the fixed point 2) follows it as a
// difference of size 4, where its distance from the circle is lost. The
// orbit of the first such pixel met serves the others far better, and
// costs one orbit where the direct iteration of each would cost one each.
// Built once, by the thread that first needs it (the others wait for it).
class SecondReference {
  public:
    // Its loop as the first's (its floor of extended differences, its use
    // of the tables), its orbit of at most longestOrbit values as the
    // first's.
    SecondReference(const DeepView& view, double extendedBelow, bool useBla,
                    std::int64_t longestOrbit);
    ~SecondReference();
    SecondReference(const SecondReference&) = delete;
    SecondReference& operator=(const SecondReference&) = delete;

    // Pixel (i, j) against the second orbit: its count, kUndecidedPixel or
    // kStoppedPixel (PixelLoop.h).
    std::int64_t Count(int i, int j, const std::atomic<bool>* stop);

  private:
    bool Build(int i, int j, const std::atomic<bool>* stop);

    const DeepView& view_;
    const double extendedBelow_;
    const bool useBla_;
    const std::int64_t longestOrbit_;
    std::mutex mutex_;
    bool built_ = false;  // under mutex_; then read only
    int i0_ = 0, j0_ = 0;
    std::unique_ptr<ReferenceOrbit> orbit_;
    std::unique_ptr<BlaTable> table_;
    PixelPlan plan_;
};

}  // namespace quarvel::deep
