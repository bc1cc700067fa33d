// The feature finder against hand-worked points and against the test's own
// iteration in MPFR: every nucleus and Misiurewicz point it reports is
// checked here, at twice its precision, to be what it claims.
#include <mpfr.h>

#include <QtTest>

#include <cmath>
#include <string>

#include "DeepViews.h"
#include "deep/FeatureFinder.h"
#include "deep/MpReal.h"

using namespace quarvel::deep;

namespace {

// The test's own complex numbers: plain MPFR calls, written apart from the
// finder's arithmetic.
struct Z {
    mpfr_t re, im;
    explicit Z(mpfr_prec_t bits) {
        mpfr_init2(re, bits);
        mpfr_init2(im, bits);
        mpfr_set_zero(re, 1);
        mpfr_set_zero(im, 1);
    }
    Z(const Z&) = delete;
    ~Z() {
        mpfr_clear(re);
        mpfr_clear(im);
    }
};

void SetText(Z& z, const std::string& re, const std::string& im) {
    mpfr_strtofr(z.re, re.c_str(), nullptr, 10, MPFR_RNDN);
    mpfr_strtofr(z.im, im.c_str(), nullptr, 10, MPFR_RNDN);
}

// z <- z^2 + c, textbook form.
void Step(Z& z, const Z& c, mpfr_prec_t bits) {
    mpfr_t a, b;
    mpfr_inits2(bits, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_sqr(a, z.re, MPFR_RNDN);
    mpfr_sqr(b, z.im, MPFR_RNDN);
    mpfr_sub(a, a, b, MPFR_RNDN);
    mpfr_mul(b, z.re, z.im, MPFR_RNDN);
    mpfr_mul_ui(z.im, b, 2, MPFR_RNDN);
    mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
    mpfr_add(z.re, a, c.re, MPFR_RNDN);
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
}

// log2 |z_n(c) - z_m(c)| (m may be -1 for the value 0).
double Log2Gap(const std::string& re, const std::string& im, long n, long m, mpfr_prec_t bits) {
    Z c(bits), z(bits), zm(bits);
    SetText(c, re, im);
    for (long k = 1; k <= n; ++k) {
        Step(z, c, bits);
        if (k == m) {
            mpfr_set(zm.re, z.re, MPFR_RNDN);
            mpfr_set(zm.im, z.im, MPFR_RNDN);
        }
    }
    mpfr_sub(z.re, z.re, zm.re, MPFR_RNDN);
    mpfr_sub(z.im, z.im, zm.im, MPFR_RNDN);
    mpfr_t h;
    mpfr_init2(h, 64);
    mpfr_hypot(h, z.re, z.im, MPFR_RNDN);
    double result = -1e300;
    if (!mpfr_zero_p(h)) {
        mpfr_log2(h, h, MPFR_RNDN);
        result = mpfr_get_d(h, MPFR_RNDN);
    }
    mpfr_clear(h);
    return result;
}

// log2 of a decimal text's magnitude.
double Log2Text(const std::string& text) {
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_strtofr(x, text.c_str(), nullptr, 10, MPFR_RNDN);
    mpfr_abs(x, x, MPFR_RNDN);
    mpfr_log2(x, x, MPFR_RNDN);
    const double result = mpfr_get_d(x, MPFR_RNDN);
    mpfr_clear(x);
    return result;
}

// log2 |a - b| of two points given as texts.
double Log2Distance(const std::string& are, const std::string& aim, const std::string& bre,
                    const std::string& bim, mpfr_prec_t bits) {
    Z a(bits), b(bits);
    SetText(a, are, aim);
    SetText(b, bre, bim);
    mpfr_sub(a.re, a.re, b.re, MPFR_RNDN);
    mpfr_sub(a.im, a.im, b.im, MPFR_RNDN);
    mpfr_t h;
    mpfr_init2(h, 64);
    mpfr_hypot(h, a.re, a.im, MPFR_RNDN);
    double result = -1e300;
    if (!mpfr_zero_p(h)) {
        mpfr_log2(h, h, MPFR_RNDN);
        result = mpfr_get_d(h, MPFR_RNDN);
    }
    mpfr_clear(h);
    return result;
}

// Bits to check a point at: four times the digits it was given with.
mpfr_prec_t CheckBits(const Feature& f) {
    return static_cast<mpfr_prec_t>(4 * 3.33 * static_cast<double>(f.centreRe.size()) + 128);
}

// The test's own Newton's method on z_p(c) = 0 from the reported point:
// log2 of the distance it moves the point.
double Log2NewtonMove(const std::string& re, const std::string& im, long p, mpfr_prec_t bits) {
    Z c(bits), start(bits);
    SetText(c, re, im);
    SetText(start, re, im);
    mpfr_t a, b, t, n;
    mpfr_inits2(bits, a, b, t, n, static_cast<mpfr_ptr>(nullptr));
    for (int step = 0; step < 100; ++step) {
        Z z(bits), d(bits);
        for (long k = 0; k < p; ++k) {
            // d <- 2 z d + 1
            mpfr_mul(a, z.re, d.re, MPFR_RNDN);
            mpfr_mul(b, z.im, d.im, MPFR_RNDN);
            mpfr_sub(a, a, b, MPFR_RNDN);
            mpfr_mul(b, z.re, d.im, MPFR_RNDN);
            mpfr_mul(t, z.im, d.re, MPFR_RNDN);
            mpfr_add(b, b, t, MPFR_RNDN);
            mpfr_mul_ui(d.re, a, 2, MPFR_RNDN);
            mpfr_add_ui(d.re, d.re, 1, MPFR_RNDN);
            mpfr_mul_ui(d.im, b, 2, MPFR_RNDN);
            Step(z, c, bits);
        }
        // c <- c - z / d = c - z conj(d) / |d|^2
        mpfr_sqr(n, d.re, MPFR_RNDN);
        mpfr_sqr(t, d.im, MPFR_RNDN);
        mpfr_add(n, n, t, MPFR_RNDN);
        mpfr_mul(a, z.re, d.re, MPFR_RNDN);
        mpfr_mul(t, z.im, d.im, MPFR_RNDN);
        mpfr_add(a, a, t, MPFR_RNDN);
        mpfr_mul(b, z.im, d.re, MPFR_RNDN);
        mpfr_mul(t, z.re, d.im, MPFR_RNDN);
        mpfr_sub(b, b, t, MPFR_RNDN);
        mpfr_div(a, a, n, MPFR_RNDN);
        mpfr_div(b, b, n, MPFR_RNDN);
        mpfr_sub(c.re, c.re, a, MPFR_RNDN);
        mpfr_sub(c.im, c.im, b, MPFR_RNDN);
    }
    mpfr_sub(c.re, c.re, start.re, MPFR_RNDN);
    mpfr_sub(c.im, c.im, start.im, MPFR_RNDN);
    mpfr_hypot(a, c.re, c.im, MPFR_RNDN);
    double result = -1e300;
    if (!mpfr_zero_p(a)) {
        mpfr_log2(a, a, MPFR_RNDN);
        result = mpfr_get_d(a, MPFR_RNDN);
    }
    mpfr_clears(a, b, t, n, static_cast<mpfr_ptr>(nullptr));
    return result;
}

// The nucleus claim, checked: Newton's method of the test's own stays
// within a millionth of the framing of the reported point, and no proper
// divisor of the period returns the orbit to 0 there.
void CheckNucleus(const Feature& f) {
    const mpfr_prec_t bits = CheckBits(f);
    const double log2Extent = Log2Text(f.extent);
    QVERIFY2(Log2NewtonMove(f.centreRe, f.centreIm, f.period, bits) < log2Extent - 20,
             qPrintable(QString::fromStdString("no nucleus at " + f.centreRe)));
    for (long d = 1; d < f.period; ++d) {
        if (f.period % d == 0) {
            QVERIFY2(Log2Gap(f.centreRe, f.centreIm, d, -1, bits) > log2Extent - 10,
                     "the orbit returns to 0 at a divisor of the period");
        }
    }
}

// The Misiurewicz claim, checked: z_{q+p} = z_q, neither z_{q-1+p} = z_{q-1}
// nor z_{q+d} = z_q for a proper divisor d of p.
void CheckMisiurewicz(const Feature& f) {
    const mpfr_prec_t bits = CheckBits(f);
    const long q = f.preperiod, p = f.period;
    const double log2Extent = Log2Text(f.extent);
    QVERIFY(q >= 1 && p >= 1);
    QVERIFY(Log2Gap(f.centreRe, f.centreIm, q + p, q, bits) < log2Extent - 20);
    QVERIFY(Log2Gap(f.centreRe, f.centreIm, q - 1 + p, q - 1 == 0 ? -1 : q - 1, bits) > -20);
    for (long d = 1; d < p; ++d) {
        if (p % d == 0) {
            QVERIFY(Log2Gap(f.centreRe, f.centreIm, q + d, q, bits) > -20);
        }
    }
}

// A view of the oracle's table by name, its centre moved by `shift` of its
// extent along (1, sign): the query's texts, 400 digits.
struct Moved {
    std::string re, im, extent;
    const testing::DeepTestView* row = nullptr;
};
Moved MovedView(const QString& name, unsigned shift, int sign) {
    Moved moved;
    for (const testing::DeepTestView& v : testing::kDeepViews) {
        if (name == v.name) {
            moved.row = &v;
        }
    }
    if (moved.row == nullptr) {
        return moved;
    }
    const mpfr_prec_t bits = 4000;
    Z c(bits), off(bits);
    SetText(c, moved.row->re, moved.row->im);
    mpfr_strtofr(off.re, moved.row->extent, nullptr, 10, MPFR_RNDN);
    mpfr_div_ui(off.re, off.re, shift, MPFR_RNDN);
    mpfr_add(c.re, c.re, off.re, MPFR_RNDN);
    if (sign > 0) {
        mpfr_add(c.im, c.im, off.re, MPFR_RNDN);
    } else {
        mpfr_sub(c.im, c.im, off.re, MPFR_RNDN);
    }
    MpReal re(bits), im(bits);
    mpfr_set(re.get(), c.re, MPFR_RNDN);
    mpfr_set(im.get(), c.im, MPFR_RNDN);
    moved.re = MpToDecimal(re, 400);
    moved.im = MpToDecimal(im, 400);
    moved.extent = moved.row->extent;
    return moved;
}

}  // namespace

class tst_FeatureFinder : public QObject {
    Q_OBJECT

  private slots:
    // Nuclei worked out by hand: period 1 at 0; period 2 at -1 (z_2 =
    // c^2 + c = 0); period 3 on the real axis at the real root of
    // c^3 + 2c^2 + c + 1 = 0 (z_3 = (c^2 + c)^2 + c = c (c^3 + 2c^2 + c + 1)),
    // -1.75487766624669276004950889635852869189460661777279...
    void knownNuclei_data() {
        QTest::addColumn<QString>("re");
        QTest::addColumn<QString>("im");
        QTest::addColumn<QString>("extent");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("nucleusRe");
        QTest::addColumn<QString>("nucleusIm");
        QTest::newRow("cardioid") << "0.05"
                                  << "-0.02"
                                  << "10" << 1 << "0"
                                  << "0";
        // Period 4 on the needle, c (c^3 + 2c^2 + c + 1)^2 + c = 0 by the
        // z_4 = z_3^2 + c recursion, the root -1.94079980652948475...
        QTest::newRow("period-4 minibrot") << "-1.94"
                                           << "0.0005"
                                           << "0.02" << 4 << "-1.9407998065294847522"
                                           << "0";
        QTest::newRow("period-3 minibrot")
            << "-1.75"
            << "0.001"
            << "0.05" << 3 << "-1.75487766624669276004950889635852869189460661777279"
            << "0";
    }
    void knownNuclei() {
        QFETCH(QString, re);
        QFETCH(QString, im);
        QFETCH(QString, extent);
        QFETCH(int, period);
        QFETCH(QString, nucleusRe);
        QFETCH(QString, nucleusIm);
        const FeatureSearch found =
            FindMinibrot({re.toStdString(), im.toStdString(), extent.toStdString(), 1000});
        QVERIFY2(found.feature, found.why.c_str());
        QCOMPARE(found.feature->period, period);
        QCOMPARE(found.feature->kind, FeatureKind::Minibrot);
        QVERIFY(Log2Distance(found.feature->centreRe, found.feature->centreIm,
                             nucleusRe.toStdString(), nucleusIm.toStdString(),
                             256) < Log2Text(found.feature->extent) - 20);
        CheckNucleus(*found.feature);
    }

    // Hand-worked Misiurewicz points: -2 (0, -2, 2, 2: preperiod 2, period
    // 1) and i (0, i, -1 + i, -i, -1 + i: preperiod 2, period 2).
    void knownMisiurewiczPoints_data() {
        QTest::addColumn<QString>("re");
        QTest::addColumn<QString>("im");
        QTest::addColumn<QString>("extent");
        QTest::addColumn<int>("preperiod");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("pointRe");
        QTest::addColumn<QString>("pointIm");
        QTest::newRow("tip") << "-1.9999"
                             << "0.00005"
                             << "0.001" << 2 << 1 << "-2"
                             << "0";
        QTest::newRow("i") << "0.0001"
                           << "0.9999"
                           << "0.002" << 2 << 2 << "0"
                           << "1";
    }
    void knownMisiurewiczPoints() {
        QFETCH(QString, re);
        QFETCH(QString, im);
        QFETCH(QString, extent);
        QFETCH(int, preperiod);
        QFETCH(int, period);
        QFETCH(QString, pointRe);
        QFETCH(QString, pointIm);
        const FeatureSearch found =
            FindMisiurewicz({re.toStdString(), im.toStdString(), extent.toStdString(), 1000});
        QVERIFY2(found.feature, found.why.c_str());
        QCOMPARE(found.feature->kind, FeatureKind::Misiurewicz);
        QCOMPARE(found.feature->preperiod, preperiod);
        QCOMPARE(found.feature->period, period);
        QVERIFY(Log2Distance(found.feature->centreRe, found.feature->centreIm,
                             pointRe.toStdString(), pointIm.toStdString(),
                             256) < Log2Text(found.feature->extent) - 20);
        CheckMisiurewicz(*found.feature);
    }

    // The nuclei of the oracle's table (periods 16 to 402 on the branch
    // that ends at i, found by tests/deep/find_views: Newton's method in
    // MPFR, see make_views.py), each view's centre moved off by a tenth of
    // its extent and the view widened sixteenfold (the table's views frame
    // their minibrots, and a framed one is passed over): the finder gives
    // the same nucleus and period at every depth, and the test's own
    // iteration confirms it.
    void tableNuclei_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("period");
        QTest::newRow("1e-10") << "minibrot 1e-10" << 16;
        QTest::newRow("1e-30") << "minibrot 1e-30" << 42;
        QTest::newRow("1e-50") << "minibrot 1e-50" << 68;
        QTest::newRow("1e-100") << "spiral 1e-100" << 136;
        QTest::newRow("1e-300") << "minibrot 1e-300" << 402;
    }
    void tableNuclei() {
        QFETCH(QString, view);
        QFETCH(int, period);
        const Moved moved = MovedView(view, 10, -1);
        QVERIFY(moved.row != nullptr);
        const mpfr_prec_t bits = 4000;
        MpReal wide(64);
        mpfr_strtofr(wide.get(), moved.extent.c_str(), nullptr, 10, MPFR_RNDN);
        mpfr_mul_ui(wide.get(), wide.get(), 16, MPFR_RNDN);
        const FeatureSearch found =
            FindMinibrot({moved.re, moved.im, MpToDecimal(wide, 10), 10000});
        QVERIFY2(found.feature, found.why.c_str());
        QCOMPARE(found.feature->period, period);
        QVERIFY(Log2Distance(found.feature->centreRe, found.feature->centreIm, moved.row->re,
                             moved.row->im, bits) < Log2Text(found.feature->extent) - 20);
        CheckNucleus(*found.feature);
    }

    // The Misiurewicz points of the table (c = i, and the real point of
    // preperiod 3 and period 1 near -1.54, by find_views), deep, from a
    // centre moved off by a fifth of the view.
    void tableMisiurewiczPoints_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("preperiod");
        QTest::addColumn<int>("period");
        QTest::newRow("i at 1e-100") << "tip misiurewicz 1e-100" << 2 << 2;
        QTest::newRow("needle at 1e-300") << "needle misiurewicz 1e-300" << 3 << 1;
    }
    void tableMisiurewiczPoints() {
        QFETCH(QString, view);
        QFETCH(int, preperiod);
        QFETCH(int, period);
        const Moved moved = MovedView(view, 5, 1);
        QVERIFY(moved.row != nullptr);
        const mpfr_prec_t bits = 4000;
        const FeatureSearch found = FindMisiurewicz({moved.re, moved.im, moved.extent, 10000});
        QVERIFY2(found.feature, found.why.c_str());
        QCOMPARE(found.feature->preperiod, preperiod);
        QCOMPARE(found.feature->period, period);
        QVERIFY(Log2Distance(found.feature->centreRe, found.feature->centreIm, moved.row->re,
                             moved.row->im, bits) < Log2Text(found.feature->extent) - 20);
        CheckMisiurewicz(*found.feature);
    }

    void refusals_data() {
        QTest::addColumn<QString>("re");
        QTest::addColumn<QString>("extent");
        QTest::addColumn<QString>("why");
        QTest::newRow("not a number") << "x"
                                      << "1"
                                      << "decimal numbers";
        QTest::newRow("zero extent") << "0"
                                     << "0"
                                     << "positive";
        QTest::newRow("far outside") << "3"
                                     << "0.01"
                                     << "escapes";
    }
    void refusals() {
        QFETCH(QString, re);
        QFETCH(QString, extent);
        QFETCH(QString, why);
        const FeatureSearch found =
            FindMinibrot({re.toStdString(), "0", extent.toStdString(), 100});
        QVERIFY(!found.feature);
        QVERIFY2(found.why.find(why.toStdString()) != std::string::npos, found.why.c_str());
    }

    void aStopEndsTheSearch() {
        std::atomic<bool> stop{true};
        const FeatureSearch found = FindMinibrot({"-0.75", "0.1", "1e-20", 1000000, &stop});
        QVERIFY(!found.feature);
        QVERIFY2(found.why.find("stopped") != std::string::npos, found.why.c_str());
    }
};

QTEST_APPLESS_MAIN(tst_FeatureFinder)
#include "tst_featurefinder.moc"
