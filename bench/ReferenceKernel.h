#pragma once

#include <cstdint>

namespace quarvel::bench {

// A yardstick for the band kernels, written apart from them: the same
// arithmetic in a plain AVX2 loop. For the points (xs[c], ys[r]) with c in
// [0, columns) it writes the count n to outcomes[c * rows + r]: the passes
// before [zr * zr] + [zi * zi] > 4, or N. No disc test, no repeat test.
// Returns the sum of the counts. Runs only where the processor has AVX2.
std::uint64_t ReferenceAvx2(const float* xs, int columns, const float* ys, int rows, int N,
                            std::int16_t* outcomes);

}  // namespace quarvel::bench
