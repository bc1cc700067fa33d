#include "ViewGenerator.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "Oracle.h"
#include "deep/MpReal.h"

namespace quarvel::deep::testing {

namespace {

// Bits for a view of extent 10^-digits, with room.
mpfr_prec_t BitsFor(int digits) {
    return static_cast<mpfr_prec_t>(3.33 * digits) + 96;
}

std::string Text(const MpReal& x, int digits) {
    return MpToDecimal(x, digits + 12);
}

// The point t a of the ray to a = radius e^(i angle) where a predicate of
// the count changes, by bisection between t = 0 (false) and t = 1 (true)
// until the two lie within 10^-(digits+3) of each other.
template <class Holds>
void Bisect(double angle, double radius, int digits, Holds&& holds, MpReal* re, MpReal* im) {
    const mpfr_prec_t bits = BitsFor(digits);
    MpReal ar(bits), ai(bits), lo(bits), hi(bits), mid(bits), cr(bits), ci(bits);
    mpfr_const_pi(ar.get(), MPFR_RNDN);
    mpfr_mul_d(ar.get(), ar.get(), angle / M_PI, MPFR_RNDN);  // the angle itself
    mpfr_sin_cos(ai.get(), ar.get(), ar.get(), MPFR_RNDN);
    mpfr_mul_d(ar.get(), ar.get(), radius, MPFR_RNDN);
    mpfr_mul_d(ai.get(), ai.get(), radius, MPFR_RNDN);
    mpfr_set_ui(hi.get(), 1, MPFR_RNDN);
    const int steps = static_cast<int>(3.33 * (digits + 3)) + 4;
    for (int k = 0; k < steps; ++k) {
        mpfr_add(mid.get(), lo.get(), hi.get(), MPFR_RNDN);
        mpfr_div_2ui(mid.get(), mid.get(), 1, MPFR_RNDN);
        mpfr_mul(cr.get(), ar.get(), mid.get(), MPFR_RNDN);
        mpfr_mul(ci.get(), ai.get(), mid.get(), MPFR_RNDN);
        mpfr_set(holds(cr, ci) ? hi.get() : lo.get(), mid.get(), MPFR_RNDN);
    }
    *re = MpReal(bits);
    *im = MpReal(bits);
    mpfr_mul(re->get(), ar.get(), hi.get(), MPFR_RNDN);
    mpfr_mul(im->get(), ai.get(), hi.get(), MPFR_RNDN);
}

class Maker {
  public:
    explicit Maker(std::uint64_t seed) : random_(seed) {}

    double Uniform(double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random_);
    }
    int Whole(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

    // -2 moved by a random share of the extent: the tip between two columns
    // somewhere in the view.
    void NeedleTip(int digits, bool slow) {
        const mpfr_prec_t bits = BitsFor(digits);
        MpReal re(bits), e(bits);
        mpfr_set_ui(e.get(), 10, MPFR_RNDN);
        mpfr_pow_si(e.get(), e.get(), -digits, MPFR_RNDN);
        mpfr_mul_d(re.get(), e.get(), Uniform(-0.3, 0.3), MPFR_RNDN);
        mpfr_sub_ui(re.get(), re.get(), 2, MPFR_RNDN);
        // The slowest pixels escape after about log4 of 1 / (their
        // distance from -2), 1.7 digits each.
        const auto limit = static_cast<std::int32_t>(3.4 * digits + 100);
        Add("needle tip 1e-" + std::to_string(digits), Text(re, digits), "0",
            "1e-" + std::to_string(digits), 16, 12, limit, slow);
    }

    // A point of the circle |c| = 2 at a random angle: count 1 outside it,
    // more inside.
    void Circle(int digits) {
        const double angle = Uniform(0, 2 * M_PI);
        MpReal re(64), im(64);
        Bisect(
            angle, 2.5, digits,
            [](const MpReal& cr, const MpReal& ci) { return DirectCount(cr, ci, 2) == 1; }, &re,
            &im);
        Add("escape circle 1e-" + std::to_string(digits), Text(re, digits), Text(im, digits),
            "1e-" + std::to_string(digits), 8, 6, 50, false);
    }

    // A level line: the view split between "escapes at n" and later.
    void LevelLine(int digits, const char* mantissa, bool slow) {
        const double angle = Uniform(0, 2 * M_PI);
        const int n = Whole(4, 40);
        MpReal re(64), im(64);
        Bisect(
            angle, 2.5, digits,
            [n](const MpReal& cr, const MpReal& ci) {
                const std::int64_t count = DirectCount(cr, ci, n + 1);
                return count >= 0 && count <= n;
            },
            &re, &im);
        Add("level line n=" + std::to_string(n) + " " + mantissa + "e-" + std::to_string(digits),
            Text(re, digits), Text(im, digits),
            std::string(mantissa) + "e-" + std::to_string(digits), 24, 18, n + 100, slow);
    }

    // A point of the set's boundary on a random ray through 0 (inside the
    // main cardioid): "escapes within N" on one side. Where the ray meets
    // a bulb's edge some counts there turn on less than the doubles'
    // rounding of the differences (the oracle keeps them at 512 bits too):
    // the engine's error bound sends those to its finer loops.
    void Boundary(int digits, std::int32_t limit, int width, int height, bool slow) {
        const double angle = Uniform(0, 2 * M_PI);
        MpReal re(64), im(64);
        Bisect(
            angle, 2.5, digits,
            [limit](const MpReal& cr, const MpReal& ci) { return DirectCount(cr, ci, limit) >= 0; },
            &re, &im);
        Add("boundary 1e-" + std::to_string(digits) + " N=" + std::to_string(limit),
            Text(re, digits), Text(im, digits), "1e-" + std::to_string(digits), width, height,
            limit, slow);
    }

    // Beside a parabolic point, where counts of some 8 million come from
    // an orbit that settles slowly (about pi / sqrt(distance) steps at the
    // cusp, pi / distance at the period-2 root): moved by a random share
    // of the extent, at N 10^7.
    void Parabolic(const char* name, const char* re, const char* im, int digits) {
        const mpfr_prec_t bits = BitsFor(digits);
        MpReal x = DecimalToMp(re, bits), e(bits);
        mpfr_set_ui(e.get(), 10, MPFR_RNDN);
        mpfr_pow_si(e.get(), e.get(), -digits, MPFR_RNDN);
        mpfr_mul_d(e.get(), e.get(), Uniform(-0.5, 0.5), MPFR_RNDN);
        mpfr_add(x.get(), x.get(), e.get(), MPFR_RNDN);
        Add(std::string(name) + " 1e-" + std::to_string(digits) + " N=1e7", Text(x, digits), im,
            "1e-" + std::to_string(digits), 4, 3, 10000000, true);
    }

    std::vector<GeneratedView> views;

  private:
    void Add(std::string name, std::string re, std::string im, std::string extent, int width,
             int height, std::int32_t limit, bool slow) {
        views.push_back(
            {std::move(name),
             DeepScene{std::move(re), std::move(im), std::move(extent), width, height, limit},
             slow});
    }

    std::mt19937_64 random_;
};

}  // namespace

std::vector<GeneratedView> GenerateViews(std::uint64_t seed) {
    Maker make(seed);
    for (const int digits : {20, 100, 300}) {
        make.NeedleTip(digits, false);
    }
    for (const int digits : {1000, 3000}) {
        make.NeedleTip(digits, true);
    }
    for (const int digits : {30, 300}) {
        make.Circle(digits);
    }
    make.LevelLine(20, "1", false);
    make.LevelLine(57, "1", false);
    make.LevelLine(150, "1", false);
    make.LevelLine(600, "4", true);
    make.Boundary(12, 3000, 48, 36, false);
    make.Boundary(24, 3000, 48, 36, false);
    make.Parabolic("cusp", "0.25000000000015", "0", 17);
    make.Parabolic("period-2 root", "-0.75", "4e-7", 12);
    return std::move(make.views);
}

std::uint64_t ViewSeed() {
    const char* text = std::getenv("QUARVEL_DEEP_SEED");
    if (text == nullptr || *text == '\0') {
        return 20270104;
    }
    if (std::string(text) == "fresh") {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    return std::strtoull(text, nullptr, 10);
}

}  // namespace quarvel::deep::testing
