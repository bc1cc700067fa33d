// The pixel loop's error bound against MPFR: a plain step's bound
// (PixelSteps.h) over thousands of random steps, and each approximated
// run's (BlaTable::Bound) over random differences and offsets within its
// reach, the exact result iterated in MPFR at twice the view's precision.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "DeepViews.h"
#include "deep/BlaTable.h"
#include "deep/DeepScene.h"
#include "deep/MpReal.h"
#include "deep/PixelSteps.h"
#include "deep/ReferenceOrbit.h"

using namespace quarvel::deep;
using quarvel::deep::testing::DeepTestView;
using quarvel::deep::testing::kDeepViews;

namespace {

// Above twice the precision of every view below (at most 1e-100: 400 bits).
constexpr mpfr_prec_t kBits = 1000;

// |a - b| for MPFR a and a double b, as a double rounded up.
double Apart(mpfr_srcptr a, double b) {
    MpReal t(kBits);
    mpfr_sub_d(t.get(), a, b, MPFR_RNDN);
    return std::fabs(mpfr_get_d(t.get(), MPFR_RNDU)) * (1 + 0x1p-40);
}

struct Complex {
    MpReal re{kBits}, im{kBits};
};

void SetComplex(Complex& z, double re, double im) {
    mpfr_set_d(z.re.get(), re, MPFR_RNDN);
    mpfr_set_d(z.im.get(), im, MPFR_RNDN);
}

// d <- 2 Z d + d^2 + dc, exactly enough at kBits.
void ExactStep(const Complex& Z, Complex& d, const Complex& dc) {
    MpReal sr(kBits), si(kBits), t(kBits);
    mpfr_add(sr.get(), Z.re.get(), Z.re.get(), MPFR_RNDN);  // 2 Z + d, times d
    mpfr_add(sr.get(), sr.get(), d.re.get(), MPFR_RNDN);
    mpfr_add(si.get(), Z.im.get(), Z.im.get(), MPFR_RNDN);
    mpfr_add(si.get(), si.get(), d.im.get(), MPFR_RNDN);
    MpReal re(kBits), im(kBits);
    mpfr_mul(re.get(), sr.get(), d.re.get(), MPFR_RNDN);
    mpfr_mul(t.get(), si.get(), d.im.get(), MPFR_RNDN);
    mpfr_sub(re.get(), re.get(), t.get(), MPFR_RNDN);
    mpfr_mul(im.get(), sr.get(), d.im.get(), MPFR_RNDN);
    mpfr_mul(t.get(), si.get(), d.re.get(), MPFR_RNDN);
    mpfr_add(im.get(), im.get(), t.get(), MPFR_RNDN);
    mpfr_add(d.re.get(), re.get(), dc.re.get(), MPFR_RNDN);
    mpfr_add(d.im.get(), im.get(), dc.im.get(), MPFR_RNDN);
}

double Between(std::mt19937_64& random, double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
}

const DeepTestView& View(const char* name) {
    for (const DeepTestView& v : kDeepViews) {
        if (QByteArray(v.name) == name) {
            return v;
        }
    }
    qFatal("no view %s", name);
}

}  // namespace

class tst_errorbound : public QObject {
    Q_OBJECT

  private slots:
    void plainStepBoundHolds();
    void runBoundsHold_data();
    void runBoundsHold();
};

// Random steps: Z within the escape disc, d from 2^-60 to 2 of its size
// (also where Z + d nearly cancels, as at a restart near 0), dc from
// 2^-70 to 2^-10, and the difference handed in already off the exact one
// by a known error. The step's result in doubles, the loop's own
// expressions, lies within the bound of the exact step of the exact
// values.
void tst_errorbound::plainStepBoundHolds() {
    std::mt19937_64 random(20270104);
    Complex Z, d, dc, exact;
    int worst = 0;
    double worstShare = 0;
    for (int k = 0; k < 20000; ++k) {
        const double zAbs = Between(random, 0, 2), zArg = Between(random, 0, 2 * M_PI);
        const double zr = zAbs * std::cos(zArg), zi = zAbs * std::sin(zArg);
        const double dAbs = std::ldexp(Between(random, 0.5, 1), -static_cast<int>(random() % 61));
        const double dArg = Between(random, 0, 2 * M_PI);
        double dr = dAbs * std::cos(dArg), di = dAbs * std::sin(dArg);
        if (k % 5 == 0) {
            // Z + d near 0: d nearly -Z.
            dr = -zr * (1 + std::ldexp(Between(random, -1, 1), -30));
            di = -zi * (1 + std::ldexp(Between(random, -1, 1), -30));
        }
        const double cAbs =
            std::ldexp(Between(random, 0.5, 1), -10 - static_cast<int>(random() % 61));
        const double cArg = Between(random, 0, 2 * M_PI);
        SetComplex(Z, zr, zi);
        SetComplex(dc, cAbs * std::cos(cArg), cAbs * std::sin(cArg));
        // The exact values: the doubles moved by a little (Z by its MPFR
        // tail, dc by its rounding, d by the error handed in).
        const double zTail = 0x1p-54 * zAbs, cTail = 0x1p-55 * cAbs;
        const double dError =
            k % 3 == 0 ? 0.0 : std::ldexp(dAbs, -static_cast<int>(20 + random() % 40));
        MpReal t(kBits);
        auto move = [&](MpReal& x, double by) {
            mpfr_set_d(t.get(), by * Between(random, -1, 1), MPFR_RNDN);
            mpfr_add(x.get(), x.get(), t.get(), MPFR_RNDN);
        };
        move(Z.re, zTail / 2);
        move(Z.im, zTail / 2);
        move(dc.re, cTail);
        move(dc.im, cTail);
        SetComplex(d, dr, di);
        move(d.re, dError / 2);
        move(d.im, dError / 2);
        mpfr_set(exact.re.get(), d.re.get(), MPFR_RNDN);
        mpfr_set(exact.im.get(), d.im.get(), MPFR_RNDN);
        ExactStep(Z, exact, dc);
        // The loop's step and its bound.
        const double dcr = cAbs * std::cos(cArg), dci = cAbs * std::sin(cArg);
        const double nr = 2 * (zr * dr - zi * di) + (dr * dr - di * di) + dcr;
        const double ni = 2 * (zr * di + zi * dr) + 2 * dr * di + dci;
        const double pr = zr + dr, pi = zi + di;
        const double fixed = FixedStepError(std::fabs(dcr) + std::fabs(dci), 0, kBits);
        const double bound =
            PlainStepError(dError, pr * pr + pi * pi, std::fabs(zr) + std::fabs(zi),
                           std::fabs(dr) + std::fabs(di), fixed);
        const double off = std::hypot(Apart(exact.re.get(), nr), Apart(exact.im.get(), ni));
        QVERIFY2(off <= bound, qPrintable(QString("case %1: off %2, bound %3")
                                              .arg(k)
                                              .arg(off, 0, 'g', 6)
                                              .arg(bound, 0, 'g', 6)));
        if (off / bound > worstShare) {
            worstShare = off / bound;
            worst = k;
        }
    }
    qInfo("the largest error was %.3g of its bound (case %d)", worstShare, worst);
}

void tst_errorbound::runBoundsHold_data() {
    QTest::addColumn<QString>("view");
    QTest::newRow("minibrot 1e-30") << "minibrot 1e-30";
    QTest::newRow("minibrot 1e-50") << "minibrot 1e-50";
    QTest::newRow("spiral 1e-100") << "spiral 1e-100";
    QTest::newRow("offcentre minibrot 1e-100") << "offcentre minibrot 1e-100 (glitch)";
    QTest::newRow("needle minibrot 1e-30") << "needle minibrot 1e-30";
}

// For runs of every level and prefix runs, a difference d (a double) and
// an offset dc (a double) drawn within the run's reach: the run's result
// A~ d + B~ dc lies within its Bound of the exact iteration of the same d
// and dc over its steps against the exact orbit of the view's centre.
void tst_errorbound::runBoundsHold() {
    QFETCH(QString, view);
    const DeepTestView& v = View(view.toUtf8().constData());
    const DeepView parsed = ParseDeepScene({v.re, v.im, v.extent, v.width, v.height, v.limit});
    ReferenceOrbit orbit(parsed.re, parsed.im);
    QVERIFY(orbit.ExtendTo(v.limit - 1, parsed.spacing * ExpReal::From(0x1p-31), nullptr));
    const ExpReal largest = LargestOffset(parsed);
    const BlaTable table(orbit, largest, false, 0.0, 2, nullptr, OffsetError(parsed, largest));
    // The exact orbit of the same point, at kBits.
    std::vector<Complex> exactZ(static_cast<std::size_t>(orbit.Last() + 1));
    {
        Complex c;
        mpfr_set(c.re.get(), parsed.re.get(), MPFR_RNDN);
        mpfr_set(c.im.get(), parsed.im.get(), MPFR_RNDN);
        Complex z;
        MpReal a(kBits), b(kBits), t(kBits);
        for (std::size_t m = 1; m < exactZ.size(); ++m) {
            mpfr_sqr(a.get(), z.re.get(), MPFR_RNDN);
            mpfr_sqr(b.get(), z.im.get(), MPFR_RNDN);
            mpfr_mul(t.get(), z.re.get(), z.im.get(), MPFR_RNDN);
            mpfr_sub(z.re.get(), a.get(), b.get(), MPFR_RNDN);
            mpfr_add(z.re.get(), z.re.get(), c.re.get(), MPFR_RNDN);
            mpfr_mul_2ui(z.im.get(), t.get(), 1, MPFR_RNDN);
            mpfr_add(z.im.get(), z.im.get(), c.im.get(), MPFR_RNDN);
            mpfr_set(exactZ[m].re.get(), z.re.get(), MPFR_RNDN);
            mpfr_set(exactZ[m].im.get(), z.im.get(), MPFR_RNDN);
        }
    }
    std::mt19937_64 random(7);
    const double L = largest.ToDouble();
    int tried = 0;
    double worst = 0;
    for (int k = 0; k < 300; ++k) {
        // A run: a level from 1 to 10 at a random start, or a prefix.
        const BlaTable::Hot* hot;
        const BlaTable::Bound* bound;
        std::int64_t from, steps;
        if (k % 3 == 0 && table.PrefixEnd() >= 3) {
            const std::int64_t e =
                3 + static_cast<std::int64_t>(random() %
                                              std::min<std::int64_t>(table.PrefixEnd() - 2, 1000));
            hot = table.PrefixHot() + e;
            bound = table.PrefixBound() + e;
            from = 1;
            steps = e - 1;
        } else {
            // Low levels oftener: where the orbit wanders, long runs are out of reach.
            const int top = std::min(k % 2 == 0 ? 3 : 10, table.Levels());
            const int level = 1 + static_cast<int>(random() % top);
            const std::int64_t j = static_cast<std::int64_t>(random() % table.Count(level));
            hot = table.HotLevel(level) + j;
            bound = table.BoundLevel(level) + j;
            from = 1 + j * (std::int64_t{1} << level);
            steps = std::int64_t{1} << level;
        }
        if (!(hot->r2 > 0)) {
            continue;
        }
        ++tried;
        const double r = std::sqrt(hot->r2) * Between(random, 0, 1);
        const double rArg = Between(random, 0, 2 * M_PI), cArg = Between(random, 0, 2 * M_PI);
        const double c = L * Between(random, 0, 1);
        const double dr = r * std::cos(rArg), di = r * std::sin(rArg);
        const double dcr = c * std::cos(cArg), dci = c * std::sin(cArg);
        Complex d, dc;
        SetComplex(d, dr, di);
        SetComplex(dc, dcr, dci);
        for (std::int64_t s = 0; s < steps; ++s) {
            ExactStep(exactZ[static_cast<std::size_t>(from + s)], d, dc);
        }
        const double nr = hot->ar * dr - hot->ai * di + (hot->br * dcr - hot->bi * dci);
        const double ni = hot->ar * di + hot->ai * dr + (hot->br * dci + hot->bi * dcr);
        const double limit =
            RunError(*bound, 0, std::fabs(dr) + std::fabs(di), std::fabs(dcr) + std::fabs(dci));
        const double off = std::hypot(Apart(d.re.get(), nr), Apart(d.im.get(), ni));
        QVERIFY2(off <= limit, qPrintable(QString("run from %1 of %2 steps: off %3, bound %4")
                                              .arg(from)
                                              .arg(steps)
                                              .arg(off, 0, 'g', 6)
                                              .arg(limit, 0, 'g', 6)));
        worst = std::max(worst, off / limit);
    }
    qInfo("%d runs tried, the largest error %.3g of its bound", tried, worst);
    QVERIFY(tried >= 50);
}

QTEST_GUILESS_MAIN(tst_errorbound)
#include "tst_errorbound.moc"
