// The trap test at restarts against direct iteration in MPFR: the disc a
// try follows holds the exact orbits of the points it starts from, through
// the plain steps and through the period run; and the pixels the trap ends
// never escape by the oracle, even at ten times the limit.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "DeepViews.h"
#include "Oracle.h"
#include "deep/BlaTable.h"
#include "deep/DeepScene.h"
#include "deep/PixelLoop.h"
#include "deep/ReferenceOrbit.h"
#include "deep/RestartTrap.h"

using namespace quarvel::deep;
using namespace quarvel::deep::testing;

namespace {

const DeepTestView& View(const QString& name) {
    for (const DeepTestView& v : kDeepViews) {
        if (name == QLatin1String(v.name)) {
            return v;
        }
    }
    qFatal("no view %s", qPrintable(name));
}

// A view's orbit, tables and plan as the engine makes them; without the
// period run where asked.
struct Plan {
    DeepScene scene;
    DeepView view;
    std::unique_ptr<ReferenceOrbit> orbit;
    std::unique_ptr<BlaTable> table;
    TrapSetup trap;
    PixelPlan plan;

    Plan(const DeepTestView& v, std::int32_t limit, bool withPeriod, const char* extent = nullptr)
        : scene{v.re, v.im, extent != nullptr ? extent : v.extent, v.width, v.height, limit},
          view(ParseDeepScene(scene)) {
        orbit = std::make_unique<ReferenceOrbit>(view.re, view.im);
        orbit->ExtendTo(limit - 1, view.spacing * ExpReal::From(0x1p-31), nullptr);
        const bool extended = view.spacing.e < -900;
        table = std::make_unique<BlaTable>(*orbit, LargestOffset(view) * ExpReal::From(1.5),
                                           extended, extended ? kExtendedBelow : 0.0, 2);
        plan.orbit = orbit.get();
        plan.table = table.get();
        plan.extendedBelow = extended ? kExtendedBelow : 0.0;
        trap.Prepare(plan, view, ExpReal{});
        if (!withPeriod) {
            plan.period = nullptr;
            plan.periodExtended = nullptr;
        }
    }
};

// z -> z^2 + c in MPFR, c the exact point of pixel (i, j): the decimal
// centre plus (i + 1/2 - W/2, H/2 - j - 1/2) times extent / W.
class ExactOrbit {
  public:
    ExactOrbit(const DeepScene& scene, int i, int j, mpfr_prec_t bits)
        : bits_(bits), cr_(bits), ci_(bits), zr_(bits), zi_(bits), t_(bits), u_(bits) {
        MpReal spacing = DecimalToMp(scene.extent, bits);
        mpfr_div_ui(spacing.get(), spacing.get(), static_cast<unsigned long>(scene.width),
                    MPFR_RNDN);
        const MpReal re = DecimalToMp(scene.centreRe, bits), im = DecimalToMp(scene.centreIm, bits);
        mpfr_mul_d(cr_.get(), spacing.get(), (i + 0.5) - 0.5 * scene.width, MPFR_RNDN);
        mpfr_add(cr_.get(), cr_.get(), re.get(), MPFR_RNDN);
        mpfr_mul_d(ci_.get(), spacing.get(), 0.5 * scene.height - (j + 0.5), MPFR_RNDN);
        mpfr_add(ci_.get(), ci_.get(), im.get(), MPFR_RNDN);
    }
    void Set(double re, double im) {
        mpfr_set_d(zr_.get(), re, MPFR_RNDN);
        mpfr_set_d(zi_.get(), im, MPFR_RNDN);
    }
    void Step() {
        mpfr_mul(t_.get(), zr_.get(), zi_.get(), MPFR_RNDN);
        mpfr_mul_2ui(t_.get(), t_.get(), 1, MPFR_RNDN);
        mpfr_sqr(u_.get(), zr_.get(), MPFR_RNDN);
        mpfr_sqr(zr_.get(), zi_.get(), MPFR_RNDN);
        mpfr_sub(zr_.get(), u_.get(), zr_.get(), MPFR_RNDN);
        mpfr_add(zr_.get(), zr_.get(), cr_.get(), MPFR_RNDN);
        mpfr_add(zi_.get(), t_.get(), ci_.get(), MPFR_RNDN);
    }
    void Set(const ExpComplex& z) {
        Set(z.re, z.im);
        mpfr_mul_2si(zr_.get(), zr_.get(), static_cast<long>(z.e), MPFR_RNDN);
        mpfr_mul_2si(zi_.get(), zi_.get(), static_cast<long>(z.e), MPFR_RNDN);
    }
    ExpComplex Value() const { return ToExpComplex(zr_.get(), zi_.get()); }
    // |z - x| with extended exponents, the difference taken in MPFR.
    ExpReal DistanceTo(const ExpComplex& x) const {
        MpReal a(bits_), b(bits_), s(bits_);
        mpfr_set_d(s.get(), x.re, MPFR_RNDN);
        mpfr_mul_2si(s.get(), s.get(), static_cast<long>(x.e), MPFR_RNDN);
        mpfr_sub(a.get(), zr_.get(), s.get(), MPFR_RNDN);
        mpfr_set_d(s.get(), x.im, MPFR_RNDN);
        mpfr_mul_2si(s.get(), s.get(), static_cast<long>(x.e), MPFR_RNDN);
        mpfr_sub(b.get(), zi_.get(), s.get(), MPFR_RNDN);
        return ToExpComplex(a.get(), b.get()).Abs();
    }
    // Runs `steps` steps: the first after which |z| > 2, or -1 for none.
    std::int64_t Run(std::int64_t steps) {
        for (std::int64_t n = 0; n < steps; ++n) {
            Step();
            if (Outside2()) {
                return n;
            }
        }
        return -1;
    }
    double Re() const { return mpfr_get_d(zr_.get(), MPFR_RNDN); }
    double Im() const { return mpfr_get_d(zi_.get(), MPFR_RNDN); }
    bool Outside2() const {
        MpReal a(bits_), b(bits_);
        mpfr_sqr(a.get(), zr_.get(), MPFR_RNDN);
        mpfr_sqr(b.get(), zi_.get(), MPFR_RNDN);
        mpfr_add(a.get(), a.get(), b.get(), MPFR_RNDN);
        return mpfr_cmp_ui(a.get(), 4) > 0;
    }
    // |z - (re, im)|, the difference taken in MPFR.
    double DistanceTo(double re, double im) const {
        MpReal a(bits_), b(bits_);
        mpfr_sub_d(a.get(), zr_.get(), re, MPFR_RNDN);
        mpfr_sub_d(b.get(), zi_.get(), im, MPFR_RNDN);
        return std::hypot(mpfr_get_d(a.get(), MPFR_RNDN), mpfr_get_d(b.get(), MPFR_RNDN));
    }

  private:
    mpfr_prec_t bits_;
    MpReal cr_, ci_, zr_, zi_, t_, u_;
};

}  // namespace

class tst_restarttrap : public QObject {
    Q_OBJECT

  private slots:
    void discHoldsTheExactOrbits_data();
    void discHoldsTheExactOrbits();
    void discHoldsTheExactOrbitsDeeper();
    void trappedPixelsNeverEscape_data();
    void trappedPixelsNeverEscape();
};

void tst_restarttrap::discHoldsTheExactOrbits_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("withPeriod");
    QTest::addColumn<int>("period");  // the minibrot's (its nucleus' orbit length)
    QTest::addColumn<int>("column");  // through the minibrot's nucleus
    QTest::newRow("minibrot 1e-50, period run") << "minibrot 1e-50" << true << 68 << 80;
    QTest::newRow("minibrot 1e-50, plain steps") << "minibrot 1e-50" << false << 68 << 80;
    QTest::newRow("minibrot 1e-30, period run") << "minibrot 1e-30" << true << 42 << 80;
    // The nucleus 3e-31 left of the centre: 0.3 of the width.
    QTest::newRow("offcentre 1e-30, plain steps")
        << "offcentre minibrot 1e-30 (glitch)" << false << 42 << 32;
}

// Down the column through the minibrot: each pixel's exact orbit after
// thirty of the minibrot's periods (near 0, where its pixels restart) gives
// a disc around it; the disc a try follows over the
// next restart must hold the exact images of its centre and of points on
// its rim, and none of them may leave |z| <= 2 on the way. Near the
// nucleus the image lies inside the disc: the trap holds.
void tst_restarttrap::discHoldsTheExactOrbits() {
    QFETCH(QString, view);
    QFETCH(bool, withPeriod);
    QFETCH(int, period);
    QFETCH(int, column);
    const DeepTestView& v = View(view);
    const Plan p(v, v.limit, withPeriod);
    QCOMPARE(p.plan.period != nullptr, withPeriod);
    const mpfr_prec_t bits = 2 * p.view.bits;
    int followed = 0, held = 0;
    for (int j = 0; j < v.height; j += 4) {
        const int i = column;
        ExactOrbit exact(p.scene, i, j, bits);
        if (exact.Run(30 * period) >= 0) {
            continue;
        }
        const double wr = exact.Re(), wi = exact.Im();
        const TrapBall from{wr, wi, std::hypot(wr, wi) * 0x1p-12};
        const ExpComplex dc = PixelOffset(p.view, i, j);
        std::int64_t steps = 0;
        const std::optional<TrapBall> image =
            EncloseRestarts(p.plan, dc.Re(), dc.Im(), from, 1, 1 << 20, &steps);
        if (!image) {
            continue;
        }
        ++followed;
        for (int k = 0; k <= 8; ++k) {
            const double angle = k * 0.785398163397448;
            const double rim = k == 0 ? 0.0 : 0.999 * from.radius;
            exact.Set(wr + rim * std::cos(angle), wi + rim * std::sin(angle));
            const std::int64_t escaped = exact.Run(steps);
            QVERIFY2(
                escaped < 0,
                qPrintable(QString("row %1 point %2 escaped at %3").arg(j).arg(k).arg(escaped)));
            const double off = exact.DistanceTo(image->re, image->im);
            QVERIFY2(off <= image->radius,
                     qPrintable(QString("row %1 point %2: %3 from the centre, radius %4")
                                    .arg(j)
                                    .arg(k)
                                    .arg(off)
                                    .arg(image->radius)));
        }
        held += std::hypot(image->re - wr, image->im - wi) + image->radius <= from.radius ? 1 : 0;
    }
    QVERIFY2(followed >= 3, qPrintable(QString("only %1 discs followed").arg(followed)));
    QVERIFY(held >= 1);
}

// The same deeper than doubles reach (the minibrot at 1e-300, its period
// 402, framed a fifth of the width), where a try takes the period run
// with extended exponents.
void tst_restarttrap::discHoldsTheExactOrbitsDeeper() {
    const DeepTestView& v = View("minibrot 1e-300");
    const Plan p(v, v.limit, true, "1e-301");
    QVERIFY(p.plan.periodExtended != nullptr);
    const mpfr_prec_t bits = 2 * p.view.bits;
    const std::int64_t period = 402;
    QCOMPARE(p.orbit->Last(), period);
    int followed = 0, held = 0;
    for (int j = 0; j < v.height; j += 6) {
        const int i = v.width / 2;
        ExactOrbit exact(p.scene, i, j, bits);
        if (exact.Run(30 * period) >= 0) {
            continue;
        }
        const ExpComplex w = exact.Value();
        const ExtendedBall from{w, w.Abs() * ExpReal::From(0x1p-12)};
        const std::optional<ExtendedBall> image =
            EncloseRestartsExtended(p.plan, PixelOffset(p.view, i, j), from, 1);
        if (!image) {
            continue;
        }
        ++followed;
        for (int k = 0; k <= 8; ++k) {
            const double angle = k * 0.785398163397448;
            const ExpReal rim = from.radius * ExpReal::From(k == 0 ? 0.0 : 0.999);
            exact.Set(w +
                      ExpComplex::Normal(rim.m * std::cos(angle), rim.m * std::sin(angle), rim.e));
            const std::int64_t escaped = exact.Run(period);
            QVERIFY2(
                escaped < 0,
                qPrintable(QString("row %1 point %2 escaped at %3").arg(j).arg(k).arg(escaped)));
            const ExpReal off = exact.DistanceTo(image->centre);
            QVERIFY2(
                !(image->radius < off),
                qPrintable(QString("row %1 point %2: %3 from the centre, radius %4 (2^)")
                               .arg(j)
                               .arg(k)
                               .arg(off.m * std::exp2(static_cast<double>(off.e - image->radius.e)))
                               .arg(image->radius.m)));
        }
        const ExpReal apart = (image->centre + (-w)).Abs() + image->radius;
        held += apart < from.radius ? 1 : 0;
    }
    QVERIFY2(followed >= 3, qPrintable(QString("only %1 discs followed").arg(followed)));
    QVERIFY(held >= 1);
}

void tst_restarttrap::trappedPixelsNeverEscape_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("withPeriod");
    QTest::addColumn<QString>("extent");  // empty: the view's
    QTest::newRow("minibrot 1e-50, period run") << "minibrot 1e-50" << true << "";
    QTest::newRow("offcentre 1e-30, plain steps")
        << "offcentre minibrot 1e-30 (glitch)" << false << "";
    QTest::newRow("minibrot 1e-300 framed, extended") << "minibrot 1e-300" << true << "1e-301";
}

// Every pixel of the view with the trap: it ends many inside the minibrot,
// and those it held last (after the most restarts, nearest the minibrot's
// edge) never escape by the oracle even at ten times the limit.
void tst_restarttrap::trappedPixelsNeverEscape() {
    QFETCH(QString, view);
    QFETCH(bool, withPeriod);
    QFETCH(QString, extent);
    const DeepTestView& v = View(view);
    const QByteArray extentText = extent.toLatin1();
    const Plan p(v, v.limit, withPeriod, extent.isEmpty() ? nullptr : extentText.constData());
    struct Held {
        int i, j;
        std::int64_t rebases;
    };
    std::vector<Held> trapped;
    for (int j = 0; j < v.height; ++j) {
        for (int i = 0; i < v.width; ++i) {
            PixelFacts facts;
            const std::int64_t count =
                PixelCount(p.plan, PixelOffset(p.view, i, j), v.limit, nullptr, &facts);
            if (facts.trapped) {
                QCOMPARE(count, std::int64_t{quarvel::kCountNeverEscaped});
                trapped.push_back({i, j, facts.rebases});
            }
        }
    }
    QVERIFY2(trapped.size() >= 50, qPrintable(QString("%1 trapped").arg(trapped.size())));
    std::sort(trapped.begin(), trapped.end(),
              [](const Held& a, const Held& b) { return a.rebases > b.rebases; });
    DeepScene longer = p.scene;
    longer.limit = 10 * v.limit;
    for (std::size_t k = 0; k < 12; ++k) {
        QCOMPARE(OracleCount(longer, trapped[k].i, trapped[k].j), -1);
    }
}

QTEST_APPLESS_MAIN(tst_restarttrap)
#include "tst_restarttrap.moc"
