// The approximation and rebasing against direct iteration in MPFR: a run
// of the table (a level's or a prefix's) applied to a pixel's difference
// lands where the plain steps land, within the bound its radius promises; rebasing happens on the views
// that need it, and there it gives the oracle's counts where the loop
// without it does not.

#include <QtTest>

#include <cmath>
#include <vector>

#include "DeepViews.h"
#include "Oracle.h"
#include "deep/BlaTable.h"
#include "deep/DeepScene.h"
#include "deep/PixelLoop.h"
#include "deep/ReferenceOrbit.h"

using namespace quarvel::deep;
using namespace quarvel::deep::testing;

namespace {

const DeepTestView& View(const char* name) {
    for (const DeepTestView& v : kDeepViews) {
        if (std::string(v.name) == name) {
            return v;
        }
    }
    qFatal("no view %s", name);
}

DeepScene SceneOf(const DeepTestView& v) {
    return {v.re, v.im, v.extent, v.width, v.height, v.limit};
}

// z_n of c = centre + offset and of the centre itself, directly in MPFR,
// and their difference as an extended complex, for n = 0 .. last.
std::vector<ExpComplex> DirectDifferences(const DeepView& view, const ExpComplex& offset,
                                          std::int64_t last) {
    const mpfr_prec_t bits = 2 * view.bits;
    MpReal cr = view.re.At(bits), ci = view.im.At(bits);
    MpReal pr(bits), pi(bits), o(bits);
    mpfr_set_d(o.get(), offset.re, MPFR_RNDN);
    mpfr_mul_2si(o.get(), o.get(), static_cast<long>(offset.e), MPFR_RNDN);
    mpfr_add(pr.get(), cr.get(), o.get(), MPFR_RNDN);
    mpfr_set_d(o.get(), offset.im, MPFR_RNDN);
    mpfr_mul_2si(o.get(), o.get(), static_cast<long>(offset.e), MPFR_RNDN);
    mpfr_add(pi.get(), ci.get(), o.get(), MPFR_RNDN);
    MpReal zr(bits), zi(bits), wr(bits), wi(bits), t(bits), u(bits);
    std::vector<ExpComplex> out;
    auto step = [&](MpReal& xr, MpReal& xi, const MpReal& ar, const MpReal& ai) {
        mpfr_mul(t.get(), xr.get(), xi.get(), MPFR_RNDN);
        mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDN);
        mpfr_sqr(u.get(), xr.get(), MPFR_RNDN);
        mpfr_sqr(xr.get(), xi.get(), MPFR_RNDN);
        mpfr_sub(xr.get(), u.get(), xr.get(), MPFR_RNDN);
        mpfr_add(xr.get(), xr.get(), ar.get(), MPFR_RNDN);
        mpfr_add(xi.get(), t.get(), ai.get(), MPFR_RNDN);
    };
    for (std::int64_t n = 0; n <= last; ++n) {
        MpReal dr(bits), di(bits);
        mpfr_sub(dr.get(), wr.get(), zr.get(), MPFR_RNDN);
        mpfr_sub(di.get(), wi.get(), zi.get(), MPFR_RNDN);
        long er = 0, ei = 0;
        const double mr = mpfr_zero_p(dr.get()) ? 0 : mpfr_get_d_2exp(&er, dr.get(), MPFR_RNDN);
        const double mi = mpfr_zero_p(di.get()) ? 0 : mpfr_get_d_2exp(&ei, di.get(), MPFR_RNDN);
        out.push_back(ExpComplex::Normal(mr, 0, er) + ExpComplex::Normal(0, mi, ei));
        step(zr, zi, cr, ci);
        step(wr, wi, pr, pi);
    }
    return out;
}

// A run applied to the difference d, in the form the pixel loop would use
// (extended where the table keeps that form); false where d is out of its
// reach.
bool ApplyRun(bool cold, const BlaTable::Hot& hot, const BlaTable::Cold& extended,
              const ExpComplex& d, const ExpComplex& dc, ExpComplex& got) {
    if (cold) {
        if (!(d.Norm() < extended.r2)) {
            return false;
        }
        got = extended.a * d + extended.b * dc;
        return true;
    }
    const double dr = d.Re(), di = d.Im();
    if (!(dr * dr + di * di < hot.r2)) {
        return false;
    }
    got = ExpComplex::From(hot.ar * dr - hot.ai * di + (hot.br * dc.Re() - hot.bi * dc.Im()),
                           hot.ar * di + hot.ai * dr + (hot.br * dc.Im() + hot.bi * dc.Re()));
    return true;
}

double RelativeError(const ExpComplex& got, const ExpComplex& want) {
    const ExpComplex difference = got + (-want);
    return (difference.Abs() / want.Abs()).ToDouble();
}

}  // namespace

class tst_deepapprox : public QObject {
    Q_OBJECT

  private slots:
    void runsMatchDirectIteration_data();
    void runsMatchDirectIteration();
    void rebasingAvoidsGlitches_data();
    void rebasingAvoidsGlitches();
    void stopEndsTheTablesEarly();
};

void tst_deepapprox::runsMatchDirectIteration_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("j");
    QTest::newRow("minibrot 1e-30, corner") << "minibrot 1e-30" << 0 << 0;
    QTest::newRow("minibrot 1e-30, near the centre") << "minibrot 1e-30" << 81 << 58;
    QTest::newRow("needle 1e-30") << "needle misiurewicz 1e-30" << 30 << 100;
    QTest::newRow("spiral 1e-100") << "spiral 1e-100" << 120 << 7;
    QTest::newRow("minibrot 1e-300, extended") << "minibrot 1e-300" << 10 << 50;
}

// Every run of every level that the table offers at the pixel's own
// differences (before the pixel leaves the reference) is compared with the
// differences of direct iteration: its error is within what eps allows
// over its steps.
void tst_deepapprox::runsMatchDirectIteration() {
    QFETCH(QString, view);
    QFETCH(int, i);
    QFETCH(int, j);
    const DeepTestView& v = View(view.toUtf8().constData());
    const DeepView parsed = ParseDeepScene(SceneOf(v));
    ReferenceOrbit orbit(parsed.re, parsed.im);
    const std::int64_t last = std::min<std::int64_t>(v.limit - 1, 2048);
    QVERIFY(orbit.ExtendTo(last, ExpReal{}, nullptr));
    const bool extended = parsed.spacing.e < -900;
    const BlaTable table(orbit, LargestOffset(parsed), extended,
                         extended ? kExtendedBelow : 0.0, 2);
    const ExpComplex dc = PixelOffset(parsed, i, j);
    const std::vector<ExpComplex> exact = DirectDifferences(parsed, dc, orbit.Last());
    int checked = 0;
    for (int level = 1; level <= table.Levels(); ++level) {
        for (std::int64_t k = 0; k < table.Count(level); ++k) {
            const std::int64_t m = 1 + (k << level);
            const std::int64_t end = m + (std::int64_t{1} << level);
            if (end >= static_cast<std::int64_t>(exact.size())) {
                break;
            }
            ExpComplex got;
            const BlaTable::Cold none{};
            if (!ApplyRun(table.HasCold(), table.HotLevel(level)[k],
                          table.HasCold() ? table.ColdLevel(level)[k] : none,
                          exact[static_cast<std::size_t>(m)], dc, got)) {
                continue;
            }
            const double bound =
                4 * static_cast<double>(std::int64_t{1} << level) * BlaTable::kEpsilon + 1e-13;
            const double error = RelativeError(got, exact[static_cast<std::size_t>(end)]);
            if (!(error <= bound)) {
                QFAIL(qPrintable(QStringLiteral("level %1 at %2: relative error %3 above %4")
                                     .arg(level)
                                     .arg(m)
                                     .arg(error)
                                     .arg(bound)));
            }
            ++checked;
        }
    }
    // The pixel's own path offers runs of several levels.
    QVERIFY2(checked >= 20, qPrintable(QString::number(checked)));
    // The prefix runs from m = 1, as far as the radius reaches.
    int prefixes = 0;
    for (std::int64_t e = 3; e <= table.PrefixEnd() && e < static_cast<std::int64_t>(exact.size());
         ++e) {
        ExpComplex got;
        const BlaTable::Cold none{};
        if (!ApplyRun(table.HasCold(), table.PrefixHot()[e],
                      table.HasCold() ? table.PrefixCold()[e] : none, exact[1], dc, got)) {
            break;
        }
        const double bound = 4 * static_cast<double>(e - 1) * BlaTable::kEpsilon + 1e-13;
        const double error = RelativeError(got, exact[static_cast<std::size_t>(e)]);
        if (!(error <= bound)) {
            QFAIL(qPrintable(QStringLiteral("prefix to %1: relative error %2 above %3")
                                 .arg(e)
                                 .arg(error)
                                 .arg(bound)));
        }
        ++prefixes;
    }
    QVERIFY2(prefixes >= 8, qPrintable(QString::number(prefixes)));
}

void tst_deepapprox::rebasingAvoidsGlitches_data() {
    QTest::addColumn<QString>("view");
    QTest::newRow("offcentre 1e-10") << "offcentre minibrot 1e-10 (glitch)";
    QTest::newRow("exterior reference 1e-10") << "exterior reference 1e-10 (glitch)";
    QTest::newRow("offcentre 1e-30") << "offcentre minibrot 1e-30 (glitch)";
    QTest::newRow("offcentre 1e-100") << "offcentre minibrot 1e-100 (glitch)";
}

// Down a column through the minibrot: with rebasing every pixel gets the
// oracle's count; plain perturbation (no rebasing) gets other counts or
// has no reference for the pixels that outlive the reference orbit.
void tst_deepapprox::rebasingAvoidsGlitches() {
    QFETCH(QString, view);
    const DeepTestView& v = View(view.toUtf8().constData());
    const DeepScene scene = SceneOf(v);
    const DeepView parsed = ParseDeepScene(scene);
    ReferenceOrbit orbit(parsed.re, parsed.im);
    QVERIFY(orbit.ExtendTo(v.limit - 1, ExpReal{}, nullptr));
    const BlaTable table(orbit, LargestOffset(parsed), false, 0.0, 2);
    PixelPlan plan{&orbit, &table};
    PixelPlan plain = plan;
    plain.rebase = false;
    int rebased = 0, glitches = 0;
    for (int j = 0; j < v.height; j += 3) {
        const int i = v.width / 2 - 10;
        const ExpComplex dc = PixelOffset(parsed, i, j);
        PixelFacts facts;
        const std::int64_t count = PixelCount(plan, dc, v.limit, nullptr, &facts);
        const std::int32_t oracle = OracleCount(scene, i, j);
        QCOMPARE(count, static_cast<std::int64_t>(oracle));
        rebased += facts.rebases > 0 ? 1 : 0;
        glitches += PixelCount(plain, dc, v.limit, nullptr) != oracle ? 1 : 0;
    }
    QVERIFY(rebased > 0);
    QVERIFY2(glitches > 0, "the view does not glitch without rebasing");
}

// The tables of a long orbit (the needle's Misiurewicz point at 1e-300,
// 5000 values): a stop flag set ends the building and the table says it is
// not to be used; unset, every level is built.
void tst_deepapprox::stopEndsTheTablesEarly() {
    const DeepTestView& v = View("needle misiurewicz 1e-300");
    const DeepView parsed = ParseDeepScene(SceneOf(v));
    ReferenceOrbit orbit(parsed.re, parsed.im);
    QVERIFY(orbit.ExtendTo(v.limit - 1, ExpReal{}, nullptr));
    const std::atomic<bool> stop{true};
    const BlaTable stopped(orbit, LargestOffset(parsed), true, kExtendedBelow, 2, &stop);
    QVERIFY(stopped.Stopped());
    const std::atomic<bool> go{false};
    const BlaTable built(orbit, LargestOffset(parsed), true, kExtendedBelow, 2, &go);
    QVERIFY(!built.Stopped());
    QCOMPARE(built.Levels(), 12);  // runs of 2^k steps from Z_1 to Z_4999: (4999 - 1) >> 12 is 1
}

QTEST_GUILESS_MAIN(tst_deepapprox)
#include "tst_deepapprox.moc"
