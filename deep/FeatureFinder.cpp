#include "deep/FeatureFinder.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "deep/MpReal.h"
#include "runtime/core/Concat.h"

namespace quarvel::deep {

namespace {

// Bounds (disc radii, magnitudes) need no more than a double's mantissa,
// but far more than a double's exponent range: MPFR at 64 bits.
constexpr mpfr_prec_t kBoundBits = 64;
// Newton's method ends once a step no longer shrinks or this many ran.
constexpr int kNewtonSteps = 64;
// Periods of Misiurewicz points searched, and how far their preperiods go.
constexpr std::int64_t kMisiurewiczPeriods = 64;
constexpr std::int64_t kMisiurewiczDepth = 4096;
// How many periods of the disc's pieces a minibrot search tries.
constexpr int kMinibrotTries = 24;
// The nearest returns of the centre's orbit tried after the pieces.
constexpr int kAtomTries = 48;

struct Cx {
    MpReal re, im;
    explicit Cx(mpfr_prec_t bits) : re(bits), im(bits) {}
    void SetZero() {
        mpfr_set_zero(re.get(), 1);
        mpfr_set_zero(im.get(), 1);
    }
    void Set(const Cx& other) {
        mpfr_set(re.get(), other.re.get(), MPFR_RNDN);
        mpfr_set(im.get(), other.im.get(), MPFR_RNDN);
    }
};

// Complex arithmetic with its temporaries kept, so loops allocate nothing.
class Arith {
  public:
    explicit Arith(mpfr_prec_t bits) : bits_(bits), t1_(bits), t2_(bits), t3_(bits), w_(bits) {}
    mpfr_prec_t Bits() const { return bits_; }

    // z <- z^2 + c
    void SquareAdd(Cx& z, const Cx& c) {
        mpfr_add(t1_.get(), z.re.get(), z.im.get(), MPFR_RNDN);
        mpfr_sub(t2_.get(), z.re.get(), z.im.get(), MPFR_RNDN);
        mpfr_mul(t3_.get(), z.re.get(), z.im.get(), MPFR_RNDN);
        mpfr_mul(z.re.get(), t1_.get(), t2_.get(), MPFR_RNDN);
        mpfr_add(z.re.get(), z.re.get(), c.re.get(), MPFR_RNDN);
        mpfr_mul_2ui(z.im.get(), t3_.get(), 1, MPFR_RNDN);
        mpfr_add(z.im.get(), z.im.get(), c.im.get(), MPFR_RNDN);
    }
    // d <- 2 z d + 1 (the derivative by c, before z steps)
    void DerivativeStep(Cx& d, const Cx& z) {
        mpfr_mul(t1_.get(), z.re.get(), d.re.get(), MPFR_RNDN);
        mpfr_mul(t2_.get(), z.im.get(), d.im.get(), MPFR_RNDN);
        mpfr_mul(t3_.get(), z.re.get(), d.im.get(), MPFR_RNDN);
        mpfr_fma(d.im.get(), z.im.get(), d.re.get(), t3_.get(), MPFR_RNDN);
        mpfr_sub(d.re.get(), t1_.get(), t2_.get(), MPFR_RNDN);
        mpfr_mul_2ui(d.re.get(), d.re.get(), 1, MPFR_RNDN);
        mpfr_mul_2ui(d.im.get(), d.im.get(), 1, MPFR_RNDN);
        mpfr_add_ui(d.re.get(), d.re.get(), 1, MPFR_RNDN);
    }
    // a <- a * b
    void MulInto(Cx& a, const Cx& b) {
        mpfr_mul(t1_.get(), a.re.get(), b.re.get(), MPFR_RNDN);
        mpfr_mul(t2_.get(), a.im.get(), b.im.get(), MPFR_RNDN);
        mpfr_mul(t3_.get(), a.re.get(), b.im.get(), MPFR_RNDN);
        mpfr_fma(a.im.get(), a.im.get(), b.re.get(), t3_.get(), MPFR_RNDN);
        mpfr_sub(a.re.get(), t1_.get(), t2_.get(), MPFR_RNDN);
    }
    // q <- a / b (b != 0)
    void Div(Cx& q, const Cx& a, const Cx& b) {
        mpfr_sqr(w_.get(), b.re.get(), MPFR_RNDN);
        mpfr_fma(w_.get(), b.im.get(), b.im.get(), w_.get(), MPFR_RNDN);
        // (a.re b.re + a.im b.im, a.im b.re - a.re b.im) / |b|^2
        mpfr_mul(t1_.get(), a.re.get(), b.re.get(), MPFR_RNDN);
        mpfr_fma(t1_.get(), a.im.get(), b.im.get(), t1_.get(), MPFR_RNDN);
        mpfr_mul(t2_.get(), a.im.get(), b.re.get(), MPFR_RNDN);
        mpfr_mul(t3_.get(), a.re.get(), b.im.get(), MPFR_RNDN);
        mpfr_sub(t2_.get(), t2_.get(), t3_.get(), MPFR_RNDN);
        mpfr_div(q.re.get(), t1_.get(), w_.get(), MPFR_RNDN);
        mpfr_div(q.im.get(), t2_.get(), w_.get(), MPFR_RNDN);
    }
    // out <- a * b (out neither a nor b)
    void Mul(Cx& out, const Cx& a, const Cx& b) {
        out.Set(a);
        MulInto(out, b);
    }
    // a <- a + b
    static void AddInto(Cx& a, const Cx& b) {
        mpfr_add(a.re.get(), a.re.get(), b.re.get(), MPFR_RNDN);
        mpfr_add(a.im.get(), a.im.get(), b.im.get(), MPFR_RNDN);
    }
    static void Twice(Cx& a) {
        mpfr_mul_2ui(a.re.get(), a.re.get(), 1, MPFR_RNDN);
        mpfr_mul_2ui(a.im.get(), a.im.get(), 1, MPFR_RNDN);
    }
    // a <- a - b
    static void SubInto(Cx& a, const Cx& b) {
        mpfr_sub(a.re.get(), a.re.get(), b.re.get(), MPFR_RNDN);
        mpfr_sub(a.im.get(), a.im.get(), b.im.get(), MPFR_RNDN);
    }

  private:
    mpfr_prec_t bits_;
    MpReal t1_, t2_, t3_, w_;
};

// |z| rounded in the given direction, with a 64-bit mantissa.
MpReal Magnitude(const Cx& z, mpfr_rnd_t rounding) {
    MpReal m(kBoundBits);
    mpfr_hypot(m.get(), z.re.get(), z.im.get(), rounding);
    return m;
}

// log2 |z|, -infinity for 0.
double Log2Abs(const Cx& z) {
    MpReal m = Magnitude(z, MPFR_RNDN);
    if (mpfr_zero_p(m.get())) {
        return -std::numeric_limits<double>::infinity();
    }
    mpfr_log2(m.get(), m.get(), MPFR_RNDN);
    return mpfr_get_d(m.get(), MPFR_RNDN);
}

double Log2Of(const MpReal& x) {
    MpReal t(kBoundBits);
    mpfr_abs(t.get(), x.get(), MPFR_RNDN);
    if (mpfr_zero_p(t.get())) {
        return -std::numeric_limits<double>::infinity();
    }
    mpfr_log2(t.get(), t.get(), MPFR_RNDN);
    return mpfr_get_d(t.get(), MPFR_RNDN);
}

bool Stopped(const FeatureQuery& query) {
    return query.stop != nullptr && query.stop->load(std::memory_order_relaxed);
}

// The query read: its centre at `bits` and the disc's radius.
struct Disc {
    Cx centre;
    MpReal radius{kBoundBits};
    double log2Radius = 0;
    explicit Disc(mpfr_prec_t bits) : centre(bits) {}
};

// Checks the texts and returns -log2 of the radius (how deep the query is),
// or an empty why.
std::optional<double> Depth(const FeatureQuery& query, std::string& why) {
    if (!IsDecimalText(query.centreRe) || !IsDecimalText(query.centreIm) ||
        !IsDecimalText(query.extent)) {
        why = "the centre and the extent must be decimal numbers";
        return std::nullopt;
    }
    const MpReal extent = DecimalToMp(query.extent, kBoundBits);
    if (mpfr_sgn(extent.get()) <= 0 || !mpfr_number_p(extent.get())) {
        why = "the extent must be a positive number";
        return std::nullopt;
    }
    if (!(query.reach > 0 && query.reach <= 1)) {
        why = "the disc searched must lie within the view";
        return std::nullopt;
    }
    if (query.limit < 1) {
        why = "the iteration limit must be at least 1";
        return std::nullopt;
    }
    return -Log2Of(extent) - std::log2(query.reach);
}

Disc ReadDisc(const FeatureQuery& query, mpfr_prec_t bits) {
    Disc disc(bits);
    const MpReal re = DecimalToMp(query.centreRe, bits);
    const MpReal im = DecimalToMp(query.centreIm, bits);
    mpfr_set(disc.centre.re.get(), re.get(), MPFR_RNDN);
    mpfr_set(disc.centre.im.get(), im.get(), MPFR_RNDN);
    const MpReal extent = DecimalToMp(query.extent, kBoundBits);
    MpReal reach(kBoundBits);
    mpfr_set_d(reach.get(), query.reach, MPFR_RNDU);
    mpfr_mul(disc.radius.get(), extent.get(), reach.get(), MPFR_RNDU);
    disc.log2Radius = Log2Of(disc.radius);
    return disc;
}

mpfr_prec_t BitsForDepth(double depth, double factor) {
    const double bits = std::max(0.0, depth) * factor + 128;
    return static_cast<mpfr_prec_t>(std::min(bits, 1e7));
}

// Whether |c - centre| <= radius.
bool InDisc(const Cx& c, const Disc& disc) {
    Cx d(c.re.Bits());
    d.Set(c);
    Arith::SubInto(d, disc.centre);
    const MpReal m = Magnitude(d, MPFR_RNDD);
    return mpfr_lessequal_p(m.get(), disc.radius.get());
}

// Newton's method on f(c) = 0 from c, f and f' given by `evaluate`; true
// when the steps shrank below the precision (c then holds the root).
template <typename Evaluate>
bool Newton(Cx& c, Arith& arith, const FeatureQuery& query, Evaluate evaluate) {
    const mpfr_prec_t bits = arith.Bits();
    Cx f(bits), df(bits), step(bits);
    double lastStep = std::numeric_limits<double>::infinity();
    for (int k = 0; k < kNewtonSteps; ++k) {
        if (Stopped(query)) {
            return false;
        }
        evaluate(c, f, df);
        if (mpfr_zero_p(df.re.get()) && mpfr_zero_p(df.im.get())) {
            return false;
        }
        arith.Div(step, f, df);
        Arith::SubInto(c, step);
        const double size = Log2Abs(step);
        // Converged: the step is at the last bits of c (|c| is below 4).
        if (size < -static_cast<double>(bits) + 12) {
            return true;
        }
        // Steps that stop shrinking after the start wander: no root here.
        if (k > 8 && size > lastStep - 0.5 && size > -static_cast<double>(bits) / 2) {
            return false;
        }
        lastStep = size;
    }
    return lastStep < -static_cast<double>(bits) / 2;
}

// z_n(c) and its derivative by c.
void Orbit(const Cx& c, std::int64_t n, Arith& arith, Cx& z, Cx& dz) {
    z.SetZero();
    dz.SetZero();
    for (std::int64_t k = 0; k < n; ++k) {
        arith.DerivativeStep(dz, z);
        arith.SquareAdd(z, c);
    }
}

// Whether a value of the converged orbit counts as 0: far below the
// precision's middle, where the values that are not 0 lie well above.
bool IsZero(const Cx& z, mpfr_prec_t bits) {
    return Log2Abs(z) < -static_cast<double>(bits) / 2;
}

// The size estimate of the minibrot of period p at nucleus c: 1 / (b L^2)
// with L the product of 2 z_j and b = 1 + the sum of 1 / (2 z_1 ... 2 z_j),
// j = 1 .. p - 1; its log2 magnitude.
double Log2Size(const Cx& c, std::int64_t p, Arith& arith) {
    const mpfr_prec_t bits = arith.Bits();
    Cx z(bits), l(bits), b(bits), twoZ(bits), inverse(bits), one(bits);
    z.SetZero();
    mpfr_set_ui(l.re.get(), 1, MPFR_RNDN);
    mpfr_set_zero(l.im.get(), 1);
    b.Set(l);
    one.Set(l);
    for (std::int64_t j = 1; j < p; ++j) {
        arith.SquareAdd(z, c);
        mpfr_mul_2ui(twoZ.re.get(), z.re.get(), 1, MPFR_RNDN);
        mpfr_mul_2ui(twoZ.im.get(), z.im.get(), 1, MPFR_RNDN);
        arith.MulInto(l, twoZ);
        arith.Div(inverse, one, l);
        mpfr_add(b.re.get(), b.re.get(), inverse.re.get(), MPFR_RNDN);
        mpfr_add(b.im.get(), b.im.get(), inverse.im.get(), MPFR_RNDN);
    }
    return -(Log2Abs(b) + 2 * Log2Abs(l));
}

// Whether the component of period p > 1 at nucleus c is a cardioid (the
// main body of a minibrot) rather than a disc (a bulb on another
// component): the shape estimate e, near 0 for a cardioid and near 1 for a
// disc, from the first and second derivatives of z_p by c and z along the
// orbit, e = -(d2c / (2 dc) + dcdz / dz) / (dc dz).
bool IsCardioid(const Cx& c, std::int64_t p, Arith& arith) {
    if (p == 1) {
        return true;
    }
    const mpfr_prec_t bits = arith.Bits();
    Cx z(bits), dc(bits), dz(bits), dcdc(bits), dcdz(bits), t(bits), u(bits);
    z.Set(c);
    mpfr_set_ui(dc.re.get(), 1, MPFR_RNDN);
    mpfr_set_zero(dc.im.get(), 1);
    dz.Set(dc);
    dcdc.SetZero();
    dcdz.SetZero();
    for (std::int64_t i = 1; i < p; ++i) {
        // dcdc <- 2 (z dcdc + dc^2)
        arith.Mul(t, z, dcdc);
        arith.Mul(u, dc, dc);
        Arith::AddInto(t, u);
        Arith::Twice(t);
        dcdc.Set(t);
        // dcdz <- 2 (z dcdz + dc dz)
        arith.Mul(t, z, dcdz);
        arith.Mul(u, dc, dz);
        Arith::AddInto(t, u);
        Arith::Twice(t);
        dcdz.Set(t);
        // dc <- 2 z dc + 1, dz <- 2 z dz
        arith.DerivativeStep(dc, z);
        arith.MulInto(dz, z);
        Arith::Twice(dz);
        arith.SquareAdd(z, c);
    }
    // -e = (dcdc / (2 dc) + dcdz / dz) / (dc dz)
    Cx e(bits);
    u.Set(dc);
    Arith::Twice(u);
    arith.Div(t, dcdc, u);
    arith.Div(u, dcdz, dz);
    Arith::AddInto(t, u);
    arith.Mul(u, dc, dz);
    arith.Div(e, t, u);
    // |e| < |e - 1|, that is |-e| < |-e + 1|.
    const MpReal near0 = Magnitude(e, MPFR_RNDN);
    mpfr_add_ui(e.re.get(), e.re.get(), 1, MPFR_RNDN);
    const MpReal near1 = Magnitude(e, MPFR_RNDN);
    return mpfr_less_p(near0.get(), near1.get());
}

// Digits enough to place the centre within a millionth of a view of
// width 2^log2Extent (values below 4 in magnitude).
int DigitsFor(double log2Extent) {
    return static_cast<int>(std::ceil(std::max(0.0, -log2Extent) * 0.30103)) + 8;
}

std::string Power2Text(double log2Value) {
    // In MPFR: 2^x overflows no double for the deepest views.
    MpReal value(kBoundBits);
    mpfr_set_d(value.get(), log2Value, MPFR_RNDN);
    mpfr_exp2(value.get(), value.get(), MPFR_RNDN);
    return MpToDecimal(value, 6);
}

Feature Framed(FeatureKind kind, const Cx& c, double log2Extent, std::int64_t period,
               std::int64_t preperiod) {
    const int digits = DigitsFor(log2Extent);
    return {kind,
            MpToDecimal(c.re, digits),
            MpToDecimal(c.im, digits),
            Power2Text(log2Extent),
            period,
            preperiod};
}

// A period-p nucleus reached from the centre of `from`, checked: in the disc,
// of exactly period p (no proper divisor's orbit returns to 0 there),
// framed smaller than the query's view. `bits` grows where the minibrot is
// smaller than the precision resolves.
std::optional<Feature> NucleusOfPeriod(std::int64_t p, const Disc& from, const Disc& disc,
                                       mpfr_prec_t bits, double log2Extent,
                                       const FeatureQuery& query) {
    for (int pass = 0; pass < 3; ++pass) {
        Arith arith(bits);
        Cx c(bits), z(bits), dz(bits);
        mpfr_set(c.re.get(), from.centre.re.get(), MPFR_RNDN);
        mpfr_set(c.im.get(), from.centre.im.get(), MPFR_RNDN);
        const bool converged = Newton(
            c, arith, query, [&](const Cx& at, Cx& f, Cx& df) { Orbit(at, p, arith, f, df); });
        if (!converged || !InDisc(c, disc)) {
            return std::nullopt;
        }
        const double log2Size = Log2Size(c, p, arith);
        // The nucleus must be resolved far below its minibrot's size.
        if (log2Size - 40 < -static_cast<double>(bits)) {
            bits = static_cast<mpfr_prec_t>(-log2Size + 96);
            continue;
        }
        for (std::int64_t d = 1; d < p; ++d) {
            if (p % d == 0) {
                Orbit(c, d, arith, z, dz);
                if (IsZero(z, bits)) {
                    return std::nullopt;  // a nucleus of the lower period d
                }
            }
        }
        if (!IsCardioid(c, p, arith)) {
            return std::nullopt;  // a bulb, not a minibrot
        }
        const double log2Framing = log2Size + 2;  // four times the size estimate
        if (std::abs(log2Framing - log2Extent) < 0.5) {
            return std::nullopt;  // the view frames it already
        }
        return Framed(FeatureKind::Minibrot, c, log2Framing, p, 0);
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The bound on |z_n(c) - z_n(centre)| over a disc of the given radius, one
// step on: r <- r (2 |z_n(centre)| + r) + radius, rounded up.
void GrowRadius(MpReal& r, const Cx& z, const MpReal& radius) {
    MpReal t = Magnitude(z, MPFR_RNDU);
    mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDU);
    mpfr_add(t.get(), t.get(), r.get(), MPFR_RNDU);
    mpfr_mul(r.get(), r.get(), t.get(), MPFR_RNDU);
    mpfr_add(r.get(), r.get(), radius.get(), MPFR_RNDU);
}

// What the disc's image under the iteration says: the first n after
// `after` whose image disc of z_n may hold 0 (a nucleus of period n may
// lie in the disc), or that every point of the disc escapes, or neither up
// to the limit.
struct FirstReturn {
    std::int64_t period = 0;
    std::int64_t escapesAt = 0;
};

FirstReturn FirstReturnOf(const Disc& disc, const FeatureQuery& query, Arith& arith,
                          std::int64_t after = 0) {
    Cx z(arith.Bits());
    z.SetZero();
    MpReal r(kBoundBits), t(kBoundBits);
    mpfr_set_zero(r.get(), 1);
    for (std::int64_t n = 1; n <= query.limit && !Stopped(query); ++n) {
        GrowRadius(r, z, disc.radius);
        arith.SquareAdd(z, disc.centre);
        const MpReal now = Magnitude(z, MPFR_RNDD);
        if (n > after && mpfr_lessequal_p(now.get(), r.get())) {
            return {n, 0};
        }
        mpfr_sub(t.get(), now.get(), r.get(), MPFR_RNDD);
        if (mpfr_cmp_ui(t.get(), 2) > 0) {
            return {0, n};
        }
    }
    return {};
}

// The disc cut into k x k smaller ones over its square, those that meet it.
std::vector<Disc> Pieces(const Disc& disc, int k) {
    std::vector<Disc> pieces;
    const mpfr_prec_t bits = disc.centre.re.Bits();
    MpReal offset(kBoundBits);
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            // The piece's centre at ((2i + 1) / k - 1, (2j + 1) / k - 1) radii.
            const double u = (2.0 * i + 1) / k - 1, v = (2.0 * j + 1) / k - 1;
            if (std::hypot(u, v) > 1 + std::sqrt(2.0) / k) {
                continue;
            }
            Disc piece(bits);
            piece.centre.Set(disc.centre);
            mpfr_mul_d(offset.get(), disc.radius.get(), u, MPFR_RNDN);
            mpfr_add(piece.centre.re.get(), piece.centre.re.get(), offset.get(), MPFR_RNDN);
            mpfr_mul_d(offset.get(), disc.radius.get(), v, MPFR_RNDN);
            mpfr_add(piece.centre.im.get(), piece.centre.im.get(), offset.get(), MPFR_RNDN);
            // sqrt 2 / k radii covers the piece's square, rounded up.
            mpfr_mul_d(piece.radius.get(), disc.radius.get(), 1.4143 / k, MPFR_RNDU);
            piece.log2Radius = Log2Of(piece.radius);
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

}  // namespace

FeatureSearch FindMinibrot(const FeatureQuery& query) {
    FeatureSearch search;
    const std::optional<double> depth = Depth(query, search.why);
    if (!depth) {
        return search;
    }
    // The nucleus of a minibrot in a view is usually far smaller than the
    // view: twice the view's depth in bits, more where Newton finds less.
    const mpfr_prec_t bits = BitsForDepth(*depth, 2);
    const Disc disc = ReadDisc(query, bits);
    const double log2Extent = disc.log2Radius - std::log2(query.reach);
    Arith arith(bits);
    const FirstReturn whole = FirstReturnOf(disc, query, arith);
    if (whole.escapesAt > 0) {
        search.why = Concat({"every point near there escapes within ",
                             std::to_string(whole.escapesAt), " iterations: no minibrot"});
        return search;
    }
    if (whole.period > 0) {
        if (auto feature = NucleusOfPeriod(whole.period, disc, disc, bits, log2Extent, query)) {
            search.feature = std::move(feature);
            return search;
        }
    }
    // The lowest period belongs to a minibrot the view frames already, or
    // to a bulb: the next ones are those of smaller pieces of the disc, the
    // lowest first. Near a minibrot every piece returns first at its
    // period (its atom domain is far larger than it): a piece's return
    // after that one is the next candidate.
    const std::int64_t refused = whole.period;
    int tries = 0;
    for (const int k : {4, 16}) {
        std::vector<std::pair<std::int64_t, Disc>> returns;
        for (Disc& piece : Pieces(disc, k)) {
            const FirstReturn first = FirstReturnOf(piece, query, arith, refused);
            if (first.period > 0) {
                returns.emplace_back(first.period, std::move(piece));
            }
        }
        std::stable_sort(returns.begin(), returns.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::int64_t lastTried = 0;
        for (const auto& [period, piece] : returns) {
            if (Stopped(query) || tries == kMinibrotTries) {
                break;
            }
            if (period == lastTried) {
                continue;  // Newton from another piece finds the same roots
            }
            lastTried = period;
            ++tries;

            if (auto feature = NucleusOfPeriod(period, piece, disc, bits, log2Extent, query)) {
                search.feature = std::move(feature);
                return search;
            }
        }
    }
    // Last, the periods at which an orbit comes nearer 0 than ever before
    // (the atom domains, nested about the minibrots near its point): Newton
    // from the centre, then from the centres of the disc's pieces, for
    // each such period above the disc's lowest (no nucleus of a lower
    // period lies in the disc). Near a minibrot the view frames, every
    // point's orbit returns at its period first; the next minibrots are
    // found by the returns after it.
    std::vector<Disc> starts;
    starts.push_back(disc);
    for (Disc& piece : Pieces(disc, 4)) {
        starts.push_back(std::move(piece));
    }
    int atomTries = 0;
    for (const Disc& start : starts) {
        Cx z(bits);
        z.SetZero();
        double nearest = std::numeric_limits<double>::infinity();
        for (std::int64_t n = 1; n <= query.limit && !Stopped(query) && atomTries < kAtomTries;
             ++n) {
            arith.SquareAdd(z, start.centre);
            const double size = Log2Abs(z);
            if (size > 2) {
                break;  // escaped: no later return
            }
            if (size >= nearest) {
                continue;
            }
            nearest = size;
            if (n <= whole.period) {
                continue;
            }
            ++atomTries;
            if (auto feature = NucleusOfPeriod(n, start, disc, bits, log2Extent, query)) {
                search.feature = std::move(feature);
                return search;
            }
        }
    }
    search.why = Stopped(query) ? "the search was stopped"
                                : Concat({"no minibrot found near there with a period up to ",
                                          std::to_string(query.limit)});
    return search;
}

namespace {

// z_{q+p}(c) - z_q(c) and its derivative by c.
void PreperiodicGap(const Cx& c, std::int64_t q, std::int64_t p, Arith& arith, Cx& f, Cx& df) {
    const mpfr_prec_t bits = arith.Bits();
    Cx zq(bits), dq(bits);
    Orbit(c, q, arith, zq, dq);
    f.Set(zq);
    df.Set(dq);
    for (std::int64_t k = 0; k < p; ++k) {
        arith.DerivativeStep(df, f);
        arith.SquareAdd(f, c);
    }
    Arith::SubInto(f, zq);
    Arith::SubInto(df, dq);
}

// Whether c has exactly preperiod q and period p: z_{q+p} = z_q, but not
// z_{q-1+p} = z_{q-1} (a lower preperiod, or a nucleus for q = 1), nor
// z_{q+d} = z_q for a proper divisor d of p.
bool ExactlyPreperiodic(const Cx& c, std::int64_t q, std::int64_t p, Arith& arith) {
    const mpfr_prec_t bits = arith.Bits();
    std::vector<Cx> orbit;
    orbit.reserve(static_cast<std::size_t>(q + p + 1));
    Cx z(bits);
    z.SetZero();
    orbit.push_back(z);
    for (std::int64_t k = 0; k < q + p; ++k) {
        arith.SquareAdd(z, c);
        orbit.push_back(z);
    }
    const auto gapIsZero = [&](std::int64_t from, std::int64_t length) {
        Cx gap(bits);
        gap.Set(orbit[static_cast<std::size_t>(from + length)]);
        Arith::SubInto(gap, orbit[static_cast<std::size_t>(from)]);
        return IsZero(gap, bits);
    };
    if (!gapIsZero(q, p)) {
        return false;
    }
    // At exactly preperiod q, z_{q-1+p} = -z_{q-1}: the gap is -2 z_{q-1},
    // far from 0. A nucleus of period p makes z_{q+p} - z_q a square (a
    // double root, which Newton reaches to half the digits only), so the
    // lower preperiod is judged with room to spare: a quarter of them.
    Cx lower(bits);
    lower.Set(orbit[static_cast<std::size_t>(q - 1 + p)]);
    Arith::SubInto(lower, orbit[static_cast<std::size_t>(q - 1)]);
    if (Log2Abs(lower) < -static_cast<double>(bits) / 4) {
        return false;
    }
    for (std::int64_t d = 1; d < p; ++d) {
        if (p % d == 0 && gapIsZero(q, d)) {
            return false;
        }
    }
    return true;
}

}  // namespace

FeatureSearch FindMisiurewicz(const FeatureQuery& query) {
    FeatureSearch search;
    const std::optional<double> depth = Depth(query, search.why);
    if (!depth) {
        return search;
    }
    // A Misiurewicz point is resolved at the view's own scale.
    const mpfr_prec_t bits = BitsForDepth(*depth, 1);
    const Disc disc = ReadDisc(query, bits);
    const std::int64_t most = std::min(query.limit, kMisiurewiczDepth);
    // The centre's orbit with the radii that bound every orbit of the disc.
    Arith arith(bits);
    std::vector<Cx> z;
    std::vector<MpReal> r;
    z.reserve(static_cast<std::size_t>(most + 1));
    r.reserve(static_cast<std::size_t>(most + 1));
    z.emplace_back(bits);
    z.back().SetZero();
    r.emplace_back(kBoundBits);
    MpReal t(kBoundBits);
    for (std::int64_t n = 1; n <= most; ++n) {
        if (Stopped(query)) {
            search.why = "the search was stopped";
            return search;
        }
        MpReal next = r.back();
        GrowRadius(next, z.back(), disc.radius);
        Cx step(bits);
        step.Set(z.back());
        arith.SquareAdd(step, disc.centre);
        z.push_back(std::move(step));
        r.push_back(std::move(next));
        // Past this the discs say nothing: every later gap may hold 0.
        if (mpfr_cmp_ui(r.back().get(), 4) > 0) {
            break;
        }
    }
    const auto last = static_cast<std::int64_t>(z.size()) - 1;
    std::optional<Feature> nearest;
    MpReal nearestDistance(kBoundBits);
    Cx gap(bits);
    for (std::int64_t p = 1; p <= kMisiurewiczPeriods && p < last; ++p) {
        for (std::int64_t q = 1; q + p <= last; ++q) {
            gap.Set(z[static_cast<std::size_t>(q + p)]);
            Arith::SubInto(gap, z[static_cast<std::size_t>(q)]);
            const MpReal size = Magnitude(gap, MPFR_RNDD);
            mpfr_add(t.get(), r[static_cast<std::size_t>(q + p)].get(),
                     r[static_cast<std::size_t>(q)].get(), MPFR_RNDU);
            if (!mpfr_lessequal_p(size.get(), t.get())) {
                continue;
            }
            // The first preperiod whose gap may close in the disc.
            Cx c(bits);
            c.Set(disc.centre);
            const bool converged = Newton(c, arith, query, [&](const Cx& at, Cx& f, Cx& df) {
                PreperiodicGap(at, q, p, arith, f, df);
            });
            if (converged && InDisc(c, disc) && ExactlyPreperiodic(c, q, p, arith)) {
                Cx d(bits);
                d.Set(c);
                Arith::SubInto(d, disc.centre);
                const MpReal distance = Magnitude(d, MPFR_RNDN);
                if (!nearest || mpfr_less_p(distance.get(), nearestDistance.get())) {
                    nearest =
                        Framed(FeatureKind::Misiurewicz, c,
                               disc.log2Radius - std::log2(query.reach) - std::log2(10.0), p, q);
                    mpfr_set(nearestDistance.get(), distance.get(), MPFR_RNDN);
                }
            }
            break;
        }
    }
    if (nearest) {
        search.feature = std::move(nearest);
    } else {
        search.why =
            Stopped(query) ? "the search was stopped" : "no Misiurewicz point found near there";
    }
    return search;
}

}  // namespace quarvel::deep
