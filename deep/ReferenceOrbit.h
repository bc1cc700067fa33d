#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "deep/FloatExp.h"
#include "deep/MpReal.h"

namespace quarvel::deep {

// The orbit Z_0 = 0, Z_{m+1} = Z_m^2 + C of the reference point C, iterated
// in MPFR and kept as doubles: the pixel loop follows it. Values too small
// for a double (near the passages of an orbit close to a nucleus through 0)
// are also kept with an extended exponent.
class ReferenceOrbit {
  public:
    ReferenceOrbit(const MpReal& re, const MpReal& im);

    // Iterates on until index `last` is stored, the orbit escapes
    // (|Z|^2 > 4 exactly, the escaping value is kept) or it comes back nearer to 0
    // than |dZ/dC| * `returnScale` (the centre is that near a nucleus: the
    // orbit repeats from there, and a pixel whose difference from the
    // centre is at least returnScale times far more goes on from the
    // orbit's start at its end, losing nothing). A zero scale never ends
    // the orbit so. False when stopped first; the orbit stays valid up to
    // what was done and can be extended later. The stop flag is read at
    // every step: at the deepest views one step takes a millisecond.
    bool ExtendTo(std::int64_t last, ExpReal returnScale, const std::atomic<bool>* stop);

    const MpReal& Re() const { return re_; }
    const MpReal& Im() const { return im_; }
    mpfr_prec_t Bits() const { return re_.Bits(); }
    // The index of the last stored value.
    std::int64_t Last() const { return static_cast<std::int64_t>(values_.size() / 2) - 1; }
    bool Escaped() const { return escaped_; }
    // Whether it ended by coming back near 0.
    bool Returned() const { return returned_; }
    // Z_m as doubles, re and im interleaved, for m = 0 .. Last().
    const double* Values() const { return values_.data(); }
    // Z_m exactly enough at any size.
    ExpComplex At(std::int64_t m) const;
    // |Z_m|^2 - 4 and a bound on its error: exact from MPFR (to the
    // double's rounding) where Z_m lies near the escape circle, else from
    // the doubles. What decides an escape the doubles cannot see.
    struct Excess {
        ExpReal value, error;
    };
    Excess ExcessAt(std::int64_t m) const;
    std::size_t Bytes() const;

  private:
    MpReal re_, im_;
    MpReal zr_, zi_;  // the last stored Z, to extend from
    ExpComplex dz_;   // dZ/dC there
    std::vector<double> values_;
    struct Tiny {
        std::int64_t m;
        ExpComplex z;
    };
    std::vector<Tiny> tiny_;  // in increasing m
    struct Near {
        std::int64_t m;
        ExpReal excess;
    };
    std::vector<Near> near_;  // in increasing m: |Z_m|^2 within kKeptExcess of 4
    // For each m, 1 + its place in near_ (0: none), where near_ holds many:
    // the loops ask at every step an orbit spends on the circle.
    std::vector<std::int32_t> nearPlace_;
    bool escaped_ = false;
    bool returned_ = false;
    ExpReal returnScale_;  // the scale the orbit ended at, if it returned
};

// One step Z <- Z^2 + C of an orbit in MPFR, at Z's precision, with three
// temporaries of the caller's.
void OrbitStep(MpReal& zr, MpReal& zi, const MpReal& cr, const MpReal& ci, MpReal& sum,
               MpReal& difference, MpReal& product);

}  // namespace quarvel::deep
