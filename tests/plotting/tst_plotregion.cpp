// The region plotter against a surface that records every call: the view and
// its margin, the steps and the counted walks, the outcome and colour of a
// sample point, and every error with its order and the points left before it.

#include <QtTest>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotting/bands/modQuarvel.h"
#include "plotting/reference/SamplePoint.h"
#include "plotting/reference/Walk.h"
#include "runtime/core/RuntimeError.h"
#include "support/Exact.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using quarvel::testing::Exact;
using quarvel::testing::FixedFields;
using quarvel::testing::RecordingSurface;
using quarvel::testing::SurfaceCall;

namespace {

using Calls = std::vector<SurfaceCall>;
using Kind = SurfaceCall::Kind;

std::uint32_t B(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

SurfaceCall ScaleTo(float x1, float y1, float x2, float y2) {
    return {Kind::Scale, B(x1), B(y1), B(x2), B(y2), 0};
}
SurfaceCall Set(float x, float y, Colour colour) {
    return {Kind::PSetColour, B(x), B(y), 0, 0, colour};
}
SurfaceCall Fore(float x, float y) {
    return {Kind::PSetForeColor, B(x), B(y), 0, 0, 0};
}
SurfaceCall Done() {
    return {Kind::ColumnDone};
}

// A double rounded to the nearest Single, as the tests work expectations out.
float F(double v) {
    return static_cast<float>(v);
}

QString Num(float v) {
    return QString::number(static_cast<double>(v), 'g', 9);
}

QString Describe(const SurfaceCall& call) {
    return QString::fromStdString(call.toString());
}

// Empty when equal, otherwise where the two sequences first part.
QString Difference(const Calls& actual, const Calls& expected) {
    const std::size_t n = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(actual[i] == expected[i])) {
            return QStringLiteral("call %1: got %2, expected %3")
                .arg(i)
                .arg(Describe(actual[i]), Describe(expected[i]));
        }
    }
    if (actual.size() != expected.size()) {
        const bool longer = actual.size() > expected.size();
        return QStringLiteral("%1 calls, expected %2; first %3: %4")
            .arg(actual.size())
            .arg(expected.size())
            .arg(longer ? QStringLiteral("extra") : QStringLiteral("missing"),
                 Describe(longer ? actual[n] : expected[n]));
    }
    return {};
}

// The view and the painted points, without the per-column display hook.
Calls Drawn(const Calls& calls) {
    Calls out;
    for (const auto& call : calls) {
        if (call.kind != Kind::ColumnDone) {
            out.push_back(call);
        }
    }
    return out;
}

struct PlotResult {
    Calls calls;
    std::optional<RuntimeError> error;
};

PlotResult Plot(const Region& r, const char* iterations, const char* steps) {
    RecordingSurface surface;
    const FixedFields fields(iterations, steps);
    PlotResult result;
    try {
        PlotRegion(surface, fields, r);
    } catch (const RuntimeError& error) {
        result.error = error;
    }
    result.calls = std::move(surface.calls);
    return result;
}

// The grid as painted: one entry per column, with the column's y values.
struct Column {
    float x = 0;
    std::vector<float> ys;
};

std::vector<Column> Columns(const Calls& calls) {
    std::vector<Column> columns;
    for (const auto& call : calls) {
        if (call.kind != Kind::PSetColour && call.kind != Kind::PSetForeColor) {
            continue;
        }
        if (columns.empty() || B(columns.back().x) != call.a) {
            columns.push_back({call.x(), {}});
        }
        auto& ys = columns.back().ys;
        if (ys.empty() || B(ys.back()) != call.b) {
            ys.push_back(call.y());
        }
    }
    return columns;
}

QString SameBits(const std::vector<float>& actual, const QList<float>& expected) {
    QString got, want;
    for (float v : actual) {
        got += Num(v) + QLatin1Char(' ');
    }
    for (float v : expected) {
        want += Num(v) + QLatin1Char(' ');
    }
    bool same = actual.size() == static_cast<std::size_t>(expected.size());
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        same = B(actual[i]) == B(expected[static_cast<qsizetype>(i)]);
    }
    return same ? QString() : QStringLiteral("got [%1], expected [%2]").arg(got, want);
}

// Parameter fields that note, at each read, how many surface calls came before.
class ReadOrderFields : public ParameterFields {
  public:
    explicit ReadOrderFields(const RecordingSurface& surface) : surface_(surface) {}
    std::string iterations = "1";
    std::string steps = "2";
    mutable std::vector<std::pair<std::string, std::size_t>> reads;

    FieldText IterationsText() const override {
        reads.emplace_back("Iterations", surface_.calls.size());
        return {"Iterations", iterations};
    }
    FieldText StepsText() const override {
        reads.emplace_back("Steps", surface_.calls.size());
        return {"Steps", steps};
    }

  private:
    const RecordingSurface& surface_;
};

constexpr Colour kBlack = 0;
constexpr Colour Red(int red) {
    return RGB(red, 0, 0);
}

}  // namespace

Q_DECLARE_METATYPE(Region)
Q_DECLARE_METATYPE(Calls)

class TestPlotRegion : public QObject {
    Q_OBJECT

  private slots:
    void views_data();
    void views();
    void defaultGrid_data();
    void defaultGrid();
    void stepsFromTheDifferenceAnew();
    void colours_data();
    void colours();
    void coloursNeverFallWithN();
    void coloursOfCountsBeyondInteger_data();
    void coloursOfCountsBeyondInteger();
    void samplePoints_data();
    void samplePoints();
    void callSequences_data();
    void callSequences();
    void errors_data();
    void errors();
    void parametersReadAfterTheViewInOrder();
    void parametersReadAfreshEveryCall();
    void walks_data();
    void walks();
    void scaleRefusesZeroExtent_data();
    void scaleRefusesZeroExtent();
};

void TestPlotRegion::views_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QList<float>>("view");
    QTest::addColumn<float>("margin");
    QTest::addColumn<bool>("marginOnX");
    QTest::addColumn<QList<float>>("xs");  // with S = 2
    QTest::addColumn<QList<float>>("ys");

    QTest::newRow("default region")
        << Region{-1.5f, 1.5f, -1.5f, 1.5f} << QList<float>{-2.0f, 1.5f, 2.0f, -1.5f} << 0.5f
        << true << QList<float>{-1.5f, 0.0f, 1.5f} << QList<float>{-1.5f, 0.0f, 1.5f};
    QTest::newRow("four by three, no margin")
        << Region{-2.0f, 2.0f, -1.5f, 1.5f} << QList<float>{-2.0f, 1.5f, 2.0f, -1.5f} << 0.0f
        << false << QList<float>{-2.0f, 0.0f, 2.0f} << QList<float>{-1.5f, 0.0f, 1.5f};
    QTest::newRow("less high than wide, negative margin")
        << Region{-2.0f, 2.0f, -1.8f, 1.8f} << QList<float>{-2.0f, 1.5f, 2.0f, -1.5f}
        << -0.29999995f << false << QList<float>{-2.0f, 0.0f, 2.0f}
        << QList<float>{-1.8f, 0.0f, 1.8f};
    QTest::newRow("higher than wide")
        << Region{-1.0f, 1.0f, -2.0f, 2.0f} << QList<float>{-2.6666665f, 2.0f, 2.6666665f, -2.0f}
        << 1.6666666f << true << QList<float>{-1.0f, 0.0f, 1.0f} << QList<float>{-2.0f, 0.0f, 2.0f};
    QTest::newRow("selection dragged upward")
        << Region{-1.0f, 1.0f, 1.0f, -0.5f} << QList<float>{-1.0f, 1.0f, 1.0f, -0.5f} << 1.5f
        << false << QList<float>{-1.0f, 0.0f, 1.0f} << QList<float>{1.0f, 0.25f, -0.5f};
    QTest::newRow("x reversed") << Region{1.5f, -1.5f, -1.5f, 1.5f}
                                << QList<float>{-2.0f, 1.5f, 2.0f, -1.5f} << 3.5f << true
                                << QList<float>{1.5f, 0.0f, -1.5f}
                                << QList<float>{-1.5f, 0.0f, 1.5f};
    QTest::newRow("both reversed, half a turn")
        << Region{1.5f, -1.5f, 1.5f, -1.5f} << QList<float>{2.0f, -1.5f, -2.0f, 1.5f} << -0.5f
        << true << QList<float>{1.5f, 0.0f, -1.5f} << QList<float>{1.5f, 0.0f, -1.5f};
}

void TestPlotRegion::views() {
    QFETCH(Region, region);
    QFETCH(QList<float>, view);
    QFETCH(float, margin);
    QFETCH(bool, marginOnX);
    QFETCH(QList<float>, xs);
    QFETCH(QList<float>, ys);

    const PlotResult plot = Plot(region, "1", "2");
    QVERIFY(!plot.error);
    QVERIFY(!plot.calls.empty());
    const SurfaceCall& scale = plot.calls.front();
    const QString viewDiff = Difference({scale}, {ScaleTo(view[0], view[1], view[2], view[3])});
    QVERIFY2(viewDiff.isEmpty(), qPrintable(viewDiff));

    // The margin widens (or narrows) one axis at both ends; the other axis is
    // the region's own.
    const Region& r = region;
    const SurfaceCall byMargin =
        marginOnX
            ? ScaleTo(F(double(r.XLow) - margin), r.YHigh, F(double(r.XHigh) + margin), r.YLow)
            : ScaleTo(r.XLow, F(double(r.YHigh) + margin), r.XHigh, F(double(r.YLow) - margin));
    const QString marginDiff = Difference({scale}, {byMargin});
    QVERIFY2(marginDiff.isEmpty(), qPrintable(marginDiff));

    const auto columns = Columns(plot.calls);
    std::vector<float> columnXs;
    for (const auto& column : columns) {
        columnXs.push_back(column.x);
    }
    const QString xDiff = SameBits(columnXs, xs);
    QVERIFY2(xDiff.isEmpty(), qPrintable(xDiff));
    // Every column walks y afresh from YLow.
    for (const auto& column : columns) {
        const QString yDiff = SameBits(column.ys, ys);
        QVERIFY2(yDiff.isEmpty(), qPrintable(Num(column.x) + QStringLiteral(": ") + yDiff));
    }
}

void TestPlotRegion::defaultGrid_data() {
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("last");

    // Rounding carries the 501st value just past 1.5.
    QTest::newRow("500 steps") << QByteArray("500") << 0.006000000052154064 << 500 << 1.4940048f;
    QTest::newRow("100 steps") << QByteArray("100") << 0.029999999329447746 << 101 << 1.4999981f;
}

void TestPlotRegion::defaultGrid() {
    QFETCH(QByteArray, steps);
    QFETCH(double, step);
    QFETCH(int, count);
    QFETCH(float, last);

    const PlotResult plot = Plot({-1.5f, 1.5f, -1.5f, 1.5f}, "100", steps.constData());
    QVERIFY(!plot.error);
    QVERIFY(plot.calls.size() > 1);
    const QString diff =
        Difference({plot.calls[0], plot.calls[1]},
                   {ScaleTo(-2.0f, 1.5f, 2.0f, -1.5f), Set(-1.5f, -1.5f, Red(128))});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    const auto columns = Columns(plot.calls);
    QCOMPARE(int(columns.size()), count);
    QCOMPARE(Exact(columns.front().x), Exact(-1.5f));
    QCOMPARE(Exact(columns[1].x), Exact(F(-1.5 + step)));
    QCOMPARE(Exact(columns.back().x), Exact(last));
    for (const Column* column : {&columns.front(), &columns.back()}) {
        QCOMPARE(int(column->ys.size()), count);
        QCOMPARE(Exact(column->ys.front()), Exact(-1.5f));
        QCOMPARE(Exact(column->ys[1]), Exact(F(-1.5 + step)));
        QCOMPARE(Exact(column->ys.back()), Exact(last));
    }
    qsizetype columnDone = 0;
    for (const auto& call : plot.calls) {
        columnDone += call.kind == Kind::ColumnDone;
    }
    QCOMPARE(columnDone, qsizetype(count));
}

void TestPlotRegion::stepsFromTheDifferenceAnew() {
    // 1 - (-3e-8) rounds to 1 as a Single; divided by 25 before rounding it
    // gives 0.040000003, from the rounded W it would give 0.039999999.
    const PlotResult plot = Plot({-3e-8f, 1.0f, -1.0f, 1.0f}, "1", "25");
    QVERIFY(!plot.error);
    const auto columns = Columns(plot.calls);
    QVERIFY(columns.size() > 1);
    QCOMPARE(Exact(columns[0].x), Exact(-3e-8f));
    QCOMPARE(Exact(columns[1].x), Exact(0.039999973f));
}

void TestPlotRegion::colours_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("N");
    QTest::addColumn<int>("red");

    QTest::newRow("1 of 100") << 1 << 100 << 128;
    QTest::newRow("2 of 100") << 2 << 100 << 130;
    QTest::newRow("50 of 100") << 50 << 100 << 191;
    QTest::newRow("99 of 100") << 99 << 100 << 254;
    QTest::newRow("100 of 100") << 100 << 100 << 255;
    QTest::newRow("1 of 256, 127.5") << 1 << 256 << 128;
    QTest::newRow("3 of 256, 128.5") << 3 << 256 << 128;
    QTest::newRow("5 of 256, 129.5") << 5 << 256 << 130;
    QTest::newRow("255 of 256, 254.5") << 255 << 256 << 254;
    QTest::newRow("256 of 256") << 256 << 256 << 255;
    QTest::newRow("1 of 1") << 1 << 1 << 255;
    QTest::newRow("0 of -5") << 0 << -5 << 127;
}

void TestPlotRegion::colours() {
    QFETCH(int, n);
    QFETCH(int, N);
    QFETCH(int, red);
    QCOMPARE(RedFor(static_cast<Integer>(n), static_cast<Integer>(N)), Red(red));
}

// The one rule for an engine whose counts take 32 bits, worked out by hand:
// (n / N) * 128 + 127, a half to the even neighbour; ForeColor at n = N.
void TestPlotRegion::coloursOfCountsBeyondInteger_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("N");
    QTest::addColumn<int>("red");  // -1: ForeColor
    QTest::newRow("half of 65536: 64 + 127") << 32768 << 65536 << 191;
    QTest::newRow("3 of 1e6: 127.000384") << 3 << 1000000 << 127;
    QTest::newRow("999999 of 1e6: 254.999872") << 999999 << 1000000 << 255;
    QTest::newRow("1000 of 256000: 127.5 to even") << 1000 << 256000 << 128;
    QTest::newRow("3000 of 256000: 128.5 to even") << 3000 << 256000 << 128;
    QTest::newRow("2^30 of 2^31 - 1: 191.00000003") << 1073741824 << 2147483647 << 191;
    QTest::newRow("the limit itself") << 2147483647 << 2147483647 << -1;
}

void TestPlotRegion::coloursOfCountsBeyondInteger() {
    QFETCH(int, n);
    QFETCH(int, N);
    QFETCH(int, red);
    const Colour fore = RGB(1, 2, 3);
    QCOMPARE(FinalColourFor(n, N, fore), red < 0 ? fore : Red(red));
    QCOMPARE(FinalColourFor(kDiscOutcome, N, fore), kBlack);
}

void TestPlotRegion::coloursNeverFallWithN() {
    for (const Integer N : {Integer(100), Integer(256)}) {
        int previous = 127;
        for (Integer n = 1; n <= N; ++n) {
            const int red = RedOf(RedFor(n, N));
            QVERIFY2(red >= previous && red <= 255,
                     qPrintable(QStringLiteral("n %1 of %2: red %3").arg(n).arg(N).arg(red)));
            previous = red;
        }
    }
    try {
        RedFor(0, 0);
        QFAIL("0 of 0 gave a colour");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(RuntimeError::Overflow));
    }
}

void TestPlotRegion::samplePoints_data() {
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("N");
    QTest::addColumn<bool>("inDisc");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("error");

    auto row = [](const char* name, float x, float y, int N, bool disc, int n, int error = 0) {
        QTest::newRow(name) << x << y << N << disc << n << error;
    };
    // s is exactly 4 from the second pass on, which does not exceed 4.
    row("-2 never escapes", -2.0f, 0.0f, 100, false, 100);
    row("2 escapes after two updates", 2.0f, 0.0f, 100, false, 2);
    row("first point of the default grid", -1.5f, -1.5f, 100, false, 1);
    row("distance exactly 0.25 is iterated", 0.25f, 0.0f, 100, false, 100);
    row("below the imaginary axis at 0.25", 0.0f, -0.25f, 100, false, 100);
    // z2 = 0.5 + i, z3 = -0.25 + 1.5i, z4 = -1.6875 - 0.25i, z5 = 3.28515625 + 1.34375i:
    // each update takes zr and zi of the same pass.
    row("both parts in play", 0.5f, 0.5f, 100, false, 5);
    row("origin in the disc", 0.0f, 0.0f, 100, true, 0);
    row("just inside the disc", 0.24999999f, 0.0f, 100, true, 0);
    row("disc with N 0", 0.1f, 0.1f, 0, true, 0);
    row("one pass tests only z0", 2.0f, 0.0f, 1, false, 1);
    row("no pass for N negative", 2.0f, 0.0f, -5, false, 0);
    row("no pass for N 0", 2.0f, 0.0f, 0, false, 0);
    // [x * x] stays below the Single range for 1.8e19, not for 1.9e19.
    row("large point escapes", 1.8e19f, 0.0f, 100, false, 1);
    row("x squared overflows in the second pass", 1.9e19f, 0.0f, 100, false, 0,
        RuntimeError::Overflow);
    row("y squared overflows in the second pass", 0.0f, -1.9e19f, 100, false, 0,
        RuntimeError::Overflow);
    row("the sum overflows in the second pass", 1.5e19f, 1.5e19f, 100, false, 0,
        RuntimeError::Overflow);
    row("no second pass, no overflow", 1.9e19f, 0.0f, 1, false, 1);
}

void TestPlotRegion::samplePoints() {
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(int, N);
    QFETCH(bool, inDisc);
    QFETCH(int, n);
    QFETCH(int, error);

    try {
        const PointOutcome outcome = SamplePoint(x, y, static_cast<Integer>(N));
        QCOMPARE(error, 0);
        QCOMPARE(outcome.inDisc, inDisc);
        QCOMPARE(int(outcome.n), n);
    } catch (const RuntimeError& raised) {
        QCOMPARE(raised.number(), error);
    }
}

void TestPlotRegion::callSequences_data() {
    QTest::addColumn<QByteArray>("iterations");
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<Calls>("expected");

    // Region -2..2 by -1..1 with two steps: nine points, the origin in the
    // disc, (-2, 0), (0, -1) and (0, 1) bounded, (2, 0) escaping after two
    // updates, the rest after one.
    const SurfaceCall view = ScaleTo(-2.0f, 1.5f, 2.0f, -1.5f);
    QTest::newRow("N 100") << QByteArray("100") << QByteArray("2")
                           << Calls{view,
                                    Set(-2, -1, Red(128)),
                                    Set(-2, 0, Red(255)),
                                    Fore(-2, 0),
                                    Set(-2, 1, Red(128)),
                                    Done(),
                                    Set(0, -1, Red(255)),
                                    Fore(0, -1),
                                    Set(0, 0, kBlack),
                                    Set(0, 1, Red(255)),
                                    Fore(0, 1),
                                    Done(),
                                    Set(2, -1, Red(128)),
                                    Set(2, 0, Red(130)),
                                    Set(2, 1, Red(128)),
                                    Done()};
    // One pass tests z0 = 0 only: nothing outside the disc escapes.
    Calls allBounded{view};
    for (float x : {-2.0f, 0.0f, 2.0f}) {
        for (float y : {-1.0f, 0.0f, 1.0f}) {
            if (x == 0.0f && y == 0.0f) {
                allBounded.push_back(Set(x, y, kBlack));
            } else {
                allBounded.push_back(Set(x, y, Red(255)));
                allBounded.push_back(Fore(x, y));
            }
        }
        allBounded.push_back(Done());
    }
    QTest::newRow("N 1") << QByteArray("1") << QByteArray("2") << allBounded;
    Calls noPass{view};
    for (float x : {-2.0f, 0.0f, 2.0f}) {
        for (float y : {-1.0f, 0.0f, 1.0f}) {
            noPass.push_back(Set(x, y, x == 0.0f && y == 0.0f ? kBlack : Red(127)));
        }
        noPass.push_back(Done());
    }
    QTest::newRow("N negative") << QByteArray("-5") << QByteArray("2") << noPass;
    // dx points away from XHigh: the first comparison ends the walk.
    QTest::newRow("S negative") << QByteArray("100") << QByteArray("-2") << Calls{view};
}

void TestPlotRegion::callSequences() {
    QFETCH(QByteArray, iterations);
    QFETCH(QByteArray, steps);
    QFETCH(Calls, expected);

    const PlotResult plot =
        Plot({-2.0f, 2.0f, -1.0f, 1.0f}, iterations.constData(), steps.constData());
    QVERIFY2(!plot.error, plot.error ? plot.error->description().c_str() : "");
    const QString diff = Difference(plot.calls, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestPlotRegion::errors_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QByteArray>("iterations");
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<int>("error");
    // The fields the error names as "label=text; ...", empty where none led
    // to it, and a part of its note on what to mend.
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<Calls>("drawn");  // the view and the points painted before the error

    const Region defaults{-1.5f, 1.5f, -1.5f, 1.5f};
    const SurfaceCall defaultView = ScaleTo(-2.0f, 1.5f, 2.0f, -1.5f);
    auto row = [](const char* name, Region r, const char* n, const char* s, int error,
                  const char* fields, const QByteArray& note, Calls drawn) {
        QTest::newRow(name) << r << QByteArray(n) << QByteArray(s) << error << QByteArray(fields)
                            << QByteArray(note) << drawn;
    };
    constexpr int kType = RuntimeError::TypeMismatch;
    constexpr int kOverflow = RuntimeError::Overflow;
    constexpr int kByZero = RuntimeError::DivisionByZero;
    constexpr int kInvalid = RuntimeError::InvalidCall;
    const auto tooLarge = [](const char* what) {
        return QByteArray(what) +
               " is too large for the arithmetic: it must stay within \u00b13.402823E+38.";
    };

    // The parameters: after the view, the iteration limit before the steps.
    row("bad iterations before bad steps", defaults, "abc", "x", kType, "Iterations=abc", "",
        {defaultView});
    row("bad iterations before zero steps", defaults, "abc", "0", kType, "Iterations=abc", "",
        {defaultView});
    row("iterations out of range", defaults, "40000", "10", kOverflow, "Iterations=40000", "",
        {defaultView});
    row("bad steps", defaults, "100", "1,5", kType, "Steps=1,5", "", {defaultView});
    row("empty steps", defaults, "100", "", kType, "Steps=", "", {defaultView});
    row("steps out of range", defaults, "100", "32768", kOverflow, "Steps=32768", "",
        {defaultView});
    // No step: the texts that come to 0, as typed.
    const char* noStep = "The text comes to 0 steps: the grid needs at least one step.";
    row("zero steps", defaults, "100", "0", kByZero, "Steps=0", noStep, {defaultView});
    row("steps rounding to zero", defaults, "100", "0.4", kByZero, "Steps=0.4", noStep,
        {defaultView});
    row("steps underflowing to zero", defaults, "100", "1e-46", kByZero, "Steps=1e-46", noStep,
        {defaultView});
    row("zero steps and zero width", Region{1.0f, 1.0f, -1.0f, 1.0f}, "100", "0", kOverflow,
        "Steps=0", noStep, {ScaleTo(-0.333333373f, 1.0f, 2.33333349f, -1.0f)});

    // Fitting the view comes before everything else; its overflows name the
    // values they were formed from: a difference its axis, the margin and
    // the corners all four.
    row("difference beyond the range, before bad fields", Region{-3e38f, 3e38f, -1.0f, 1.0f}, "abc",
        "x", kOverflow, "X Low=-3E+38; X High=3E+38", tooLarge("X High - X Low"), {});
    row("y difference beyond the range", Region{-1.0f, 1.0f, 3e38f, -3e38f}, "100", "10", kOverflow,
        "Y Low=3E+38; Y High=-3E+38", tooLarge("Y High - Y Low"), {});
    row("margin beyond the range", Region{1.5e38f, -1.5e38f, -1.5e38f, 1.5e38f}, "100", "10",
        kOverflow, "X Low=1.5E+38; X High=-1.5E+38; Y Low=-1.5E+38; Y High=1.5E+38",
        tooLarge("The margin of the view"), {});
    row("x corner beyond the range", Region{-3e38f, -2e38f, -1.5e38f, 1.5e38f}, "100", "10",
        kOverflow, "X Low=-3E+38; X High=-2E+38; Y Low=-1.5E+38; Y High=1.5E+38",
        tooLarge("The left edge of the view"), {});
    row("y corner beyond the range", Region{-1e38f, 1e38f, 2.8e38f, 3e38f}, "100", "10", kOverflow,
        "X Low=-1E+38; X High=1E+38; Y Low=2.8E+38; Y High=3E+38",
        tooLarge("The top edge of the view"), {});

    // A view of zero extent has no mapping.
    row("no width, no height", Region{1.0f, 1.0f, 2.0f, 2.0f}, "100", "10", kInvalid, "", "", {});
    row("no width, height negative", Region{1.0f, 1.0f, 2.0f, 1.0f}, "100", "10", kInvalid, "", "",
        {});
    row("no height, width negative", Region{2.0f, 1.0f, 1.0f, 1.0f}, "100", "10", kInvalid, "", "",
        {});

    // A walk that could never end is refused before any point.
    row("zero x step", Region{1.0f, 1.0f, -1.0f, 1.0f}, "100", "10", kInvalid, "", "",
        {ScaleTo(-0.333333373f, 1.0f, 2.33333349f, -1.0f)});
    row("zero y step", Region{1.0f, 2.0f, 1.0f, 1.0f}, "100", "10", kInvalid, "", "",
        {ScaleTo(1.0f, 1.375f, 2.0f, 0.625f)});
    row("x step too small for the counter", Region{1.0f, 1.00001f, -1.0f, 1.0f}, "100", "500",
        kInvalid, "", "", {ScaleTo(-0.333328366f, 1.0f, 2.33333826f, -1.0f)});
    row("y step too small for the counter", Region{-1.0f, 1.0f, 1.0f, 1.00001f}, "100", "500",
        kInvalid, "", "", {ScaleTo(-1.0f, 1.75000501f, 1.0f, 0.250005007f)});

    // Errors while walking leave the points painted before them.
    const char* noIteration =
        "The text comes to 0 iterations: the colour needs at least one iteration.";
    const Calls discPoints{ScaleTo(-0.166666672f, 1.0f, 1.16666663f, 0.0f), Set(0, 0, kBlack),
                           Set(0, 0.1f, kBlack), Set(0, 0.2f, kBlack)};
    row("N 0 after the points of the disc", Region{0.0f, 1.0f, 0.0f, 1.0f}, "0", "10", kOverflow,
        "Iterations=0", noIteration, discPoints);
    row("N 1e-46 after the points of the disc", Region{0.0f, 1.0f, 0.0f, 1.0f}, "1e-46", "10",
        kOverflow, "Iterations=1e-46", noIteration, discPoints);
    // The points' squares: x * x names the x values at least as far out as
    // the point, y * y the y values, and their sum both.
    row("sample point overflows in its second pass", Region{1.8e19f, 1.9e19f, 0.0f, 1.0f}, "100",
        "1", kOverflow, "X High=1.9E+19",
        "The sample point (1.9E+19, 0) is too far out for the arithmetic: sample points must lie "
        "within about 1.844674E+19 of the origin.",
        {ScaleTo(1.8e19f, 3.75000123e17f, 1.9e19f, -3.75000123e17f), Set(1.8e19f, 0, Red(128)),
         Set(1.8e19f, 1, Red(128))});
    row("y square overflows", Region{0.0f, 1.0f, 2e19f, 3e19f}, "100", "1", kOverflow,
        "Y Low=2E+19; Y High=3E+19", "The sample point (0, 2E+19) is too far out", {[] {
            const float M = F((2.0 / 3.0) * F(double(3e19f) - 2e19f) - 1.0 / 2.0);
            return ScaleTo(F(0.0 - M), 3e19f, F(1.0 + M), 2e19f);
        }()});
    row("sum of the squares overflows", Region{1.4e19f, -1e19f, 1.4e19f, 1.5e19f}, "100", "1",
        kOverflow, "X Low=1.4E+19; Y Low=1.4E+19; Y High=1.5E+19",
        "The sample point (1.4E+19, 1.4E+19) is too far out", {[] {
            const float W = F(double(-1e19f) - 1.4e19f);
            const float M = F((2.0 / 3.0) * F(double(1.5e19f) - 1.4e19f) - W / 2.0);
            return ScaleTo(F(double(1.4e19f) - M), 1.5e19f, F(double(-1e19f) + M), 1.4e19f);
        }()});
    row("y counter overflows after the first column", Region{0.0f, 1e38f, 2e38f, 3e38f}, "1", "1",
        kOverflow, "Y Low=2E+38; Y High=3E+38", tooLarge("The y value after the last row"),
        {ScaleTo(-1.66666733e37f, 3e38f, 1.16666671e38f, 2e38f), Set(0, 2e38f, Red(255)),
         Fore(0, 2e38f), Set(0, 3e38f, Red(255)), Fore(0, 3e38f)});
    row("x counter overflows after the last column", Region{2e38f, 3e38f, 0.0f, 1e38f}, "1", "1",
        kOverflow, "X Low=2E+38; X High=3E+38", tooLarge("The x value after the last column"),
        {ScaleTo(2e38f, 8.74999985e37f, 3e38f, 1.24999958e37f), Set(2e38f, 0, Red(255)),
         Fore(2e38f, 0), Set(2e38f, 1e38f, Red(255)), Fore(2e38f, 1e38f), Set(3e38f, 0, Red(255)),
         Fore(3e38f, 0), Set(3e38f, 1e38f, Red(255)), Fore(3e38f, 1e38f)});
}

void TestPlotRegion::errors() {
    QFETCH(Region, region);
    QFETCH(QByteArray, iterations);
    QFETCH(QByteArray, steps);
    QFETCH(int, error);
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, note);
    QFETCH(Calls, drawn);

    const PlotResult plot = Plot(region, iterations.constData(), steps.constData());
    QVERIFY2(plot.error, "no error raised");
    QCOMPARE(plot.error->number(), error);
    // The plotter names its inputs by id; the messages label them so.
    RuntimeError shown = *plot.error;
    NameFields(shown);
    QByteArray named;
    for (const FieldText& field : shown.fields()) {
        named += (named.isEmpty() ? "" : "; ") + QByteArray::fromStdString(field.label) + '=' +
                 QByteArray::fromStdString(field.text);
    }
    QCOMPARE(named, fields);
    const QByteArray fieldNote = QByteArray::fromStdString(plot.error->fieldNote());
    QVERIFY2(note.isEmpty() ? fieldNote.isEmpty() : fieldNote.contains(note),
             fieldNote.constData());
    if (error == RuntimeError::InvalidCall) {
        // The user is told why, not only the number.
        QVERIFY(!plot.error->detail().empty());
    }
    const QString diff = Difference(Drawn(plot.calls), drawn);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestPlotRegion::parametersReadAfterTheViewInOrder() {
    using Reads = std::vector<std::pair<std::string, std::size_t>>;
    {
        RecordingSurface surface;
        ReadOrderFields fields(surface);
        PlotRegion(surface, fields, {-2.0f, 2.0f, -1.0f, 1.0f});
        // Both read once, after Scale (one call) and before any point.
        QVERIFY(fields.reads == (Reads{{"Iterations", 1}, {"Steps", 1}}));
        QCOMPARE(surface.calls.front().kind, Kind::Scale);
    }
    {
        // A refused view reads neither field.
        RecordingSurface surface;
        ReadOrderFields fields(surface);
        QVERIFY_THROWS_EXCEPTION(RuntimeError,
                                 PlotRegion(surface, fields, {1.0f, 1.0f, 2.0f, 2.0f}));
        QVERIFY(fields.reads.empty());
    }
    {
        // A bad iteration limit stops before the steps are read.
        RecordingSurface surface;
        ReadOrderFields fields(surface);
        fields.iterations = "abc";
        QVERIFY_THROWS_EXCEPTION(RuntimeError,
                                 PlotRegion(surface, fields, {-2.0f, 2.0f, -1.0f, 1.0f}));
        QVERIFY(fields.reads == (Reads{{"Iterations", 1}}));
    }
}

void TestPlotRegion::parametersReadAfreshEveryCall() {
    RecordingSurface surface;
    FixedFields fields("1", "2");
    PlotRegion(surface, fields, {-2.0f, 2.0f, -1.0f, 1.0f});
    const std::size_t first = surface.calls.size();
    fields.iterations = "-5";
    fields.steps = "1";
    PlotRegion(surface, fields, {-2.0f, 2.0f, -1.0f, 1.0f});

    // The second call draws over the first (nothing cleared) with the new texts.
    const Calls second(surface.calls.begin() + static_cast<std::ptrdiff_t>(first),
                       surface.calls.end());
    const Calls expected{ScaleTo(-2.0f, 1.5f, 2.0f, -1.5f),
                         Set(-2, -1, Red(127)),
                         Set(-2, 1, Red(127)),
                         Done(),
                         Set(2, -1, Red(127)),
                         Set(2, 1, Red(127)),
                         Done()};
    const QString diff = Difference(second, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(first, std::size_t(1 + 9 + 8 + 3));
}

void TestPlotRegion::walks_data() {
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("end");
    QTest::addColumn<float>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("last");
    QTest::addColumn<int>("ending");

    constexpr int kPassed = int(Walk::Ending::PassedEnd);
    constexpr int kOverflows = int(Walk::Ending::Overflows);
    constexpr int kStuck = int(Walk::Ending::CannotAdvance);
    auto row = [](const char* name, float start, float end, float step, int count, float last,
                  int ending) {
        QTest::newRow(name) << start << end << step << count << last << ending;
    };
    row("default grid", -1.5f, 1.5f, 0.006f, 500, 1.4940048f, kPassed);
    row("default grid downward", 1.5f, -1.5f, -0.006f, 500, -1.4940048f, kPassed);
    row("100 steps", -1.5f, 1.5f, 0.03f, 101, 1.4999981f, kPassed);
    row("exact quarters", 0.0f, 1.0f, 0.25f, 5, 1.0f, kPassed);
    row("downward", 1.0f, -0.5f, -0.75f, 3, -0.5f, kPassed);
    row("step away from the end", -2.0f, 2.0f, -2.0f, 0, 0.0f, kPassed);
    row("start at the end", 1.0f, 1.0f, 0.5f, 1, 1.0f, kPassed);
    // Rounding accumulates: the count is far from S + 1 in either direction.
    row("20000 steps give 20021 values", 1.0f, 2.0f, 5e-5f, 20021, 1.99997282f, kPassed);
    row("30000 steps give 29960 values", 1.0f, 2.0f, 3.33333337e-05f, 29960, 1.99998951f, kPassed);
    row("zero step", 1.0f, 2.0f, 0.0f, 1, 1.0f, kStuck);
    row("minus zero step counts as upward", 1.0f, 2.0f, -0.0f, 1, 1.0f, kStuck);
    row("minus zero step above the end", 2.0f, 1.0f, -0.0f, 0, 0.0f, kPassed);
    row("step below half the spacing", 1.0f, 1.00001f, 2e-8f, 1, 1.0f, kStuck);
    // Half the spacing from 2^23 on: the tie goes to the even counter.
    row("stalls on the way", 8388600.0f, 8388700.0f, 0.5f, 17, 8388608.0f, kStuck);
    row("last addition overflows", 2e38f, 3e38f, 1e38f, 2, 3e38f, kOverflows);
    row("last addition overflows downward", -2e38f, -3e38f, -1e38f, 2, -3e38f, kOverflows);
}

void TestPlotRegion::walks() {
    QFETCH(float, start);
    QFETCH(float, end);
    QFETCH(float, step);
    QFETCH(int, count);
    QFETCH(float, last);
    QFETCH(int, ending);

    const Walk walk = Walk::Counted(start, end, step);
    QCOMPARE(int(walk.values.size()), count);
    QCOMPARE(int(walk.ending), ending);
    if (count > 0) {
        QCOMPARE(Exact(walk.values.front()), Exact(start));
        QCOMPARE(Exact(walk.values.back()), Exact(last));
    }
}

void TestPlotRegion::scaleRefusesZeroExtent_data() {
    QTest::addColumn<QList<float>>("corners");
    QTest::addColumn<bool>("refused");

    QTest::newRow("no width") << QList<float>{1.0f, 2.0f, 1.0f, 3.0f} << true;
    QTest::newRow("no height") << QList<float>{1.0f, 2.0f, 3.0f, 2.0f} << true;
    QTest::newRow("a point") << QList<float>{1.0f, 1.0f, 1.0f, 1.0f} << true;
    QTest::newRow("zero and minus zero") << QList<float>{-0.0f, 1.0f, 0.0f, 2.0f} << true;
    QTest::newRow("upright") << QList<float>{-2.0f, 1.5f, 2.0f, -1.5f} << false;
    QTest::newRow("reversed") << QList<float>{2.0f, -1.5f, -2.0f, 1.5f} << false;
}

void TestPlotRegion::scaleRefusesZeroExtent() {
    QFETCH(QList<float>, corners);
    QFETCH(bool, refused);

    RecordingSurface surface;
    try {
        surface.Scale(corners[0], corners[1], corners[2], corners[3]);
        QVERIFY(!refused);
        const QString diff =
            Difference(surface.calls, {ScaleTo(corners[0], corners[1], corners[2], corners[3])});
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    } catch (const RuntimeError& error) {
        QVERIFY(refused);
        QCOMPARE(error.number(), int(RuntimeError::InvalidCall));
        QVERIFY(!error.detail().empty());
        QVERIFY(surface.calls.empty());
    }
}

QTEST_APPLESS_MAIN(TestPlotRegion)
#include "tst_plotregion.moc"
