// The colourings and their pass: each red rule's colours against
// hand-worked shades and against the documented formula worked out here
// (round(n / N * 128 + 127), a half to the even one); the pass onto a
// pixel target and into pixels in memory, on one thread and on many, a
// part of the picture alone, the pixels without a sample point untouched,
// and a bad outcome reported, not painted.

#include <QtTest>

#include <cfenv>
#include <cmath>
#include <random>
#include <stdexcept>

#include "colour/ColourPass.h"
#include "colour/Colouring.h"
#include "colour/Outcomes.h"
#include "support/GridSurface.h"

using namespace quarvel;
using quarvel::testing::GridSurface;

namespace {

constexpr Colour kFore = RGB(1, 2, 3);
constexpr Colouring kEscapeRed{ColouringKind::EscapeRed};
constexpr Colouring kDeepRed{ColouringKind::DeepRed};

// The shade of red worked out apart from the program: the default rounding
// mode rounds a half to the even integer.
Colour Red(std::int32_t n, std::int32_t limit) {
    return RGB(static_cast<int>(std::nearbyint(static_cast<double>(n) / limit * 128.0 + 127.0)),
               0, 0);
}

// The documented rules, written out here.
Colour Expected(ColouringKind kind, std::int32_t code, std::int32_t limit) {
    if (code == kOutcomeDisc) {
        return kind == ColouringKind::EscapeRed ? RGB(0, 0, 0) : kFore;
    }
    return code == kOutcomeNeverEscaped ? kFore : Red(code, limit);
}

// Random codes of a picture: counts 0 .. limit - 1, the three other codes
// among them.
Outcomes RandomOutcomes(int width, int height, std::int32_t limit, bool disc, unsigned seed) {
    Outcomes outcomes(width, height, limit);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<std::int32_t> count(0, limit - 1);
    for (std::int32_t& code : outcomes.Counts()) {
        const int k = kind(random);
        code = k == 0 ? kOutcomeUnpainted
             : k == 1 ? kOutcomeNeverEscaped
             : k == 2 && disc ? kOutcomeDisc
                              : count(random);
    }
    return outcomes;
}

}  // namespace

Q_DECLARE_METATYPE(ColouringKind)

class tst_colourpass : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QCOMPARE(std::fegetround(), FE_TONEAREST); }
    void handWorkedColours_data();
    void handWorkedColours();
    void randomCountsFollowTheFormula_data();
    void randomCountsFollowTheFormula();
    void badOutcomesAreErrors();
    void coloursAreValues();
    void manyThreadsColourAsOne_data();
    void manyThreadsColourAsOne();
    void aPartAloneIsColoured();
    void pixelsInMemoryInEitherOrder();
    void badPartsAndSpansAreRefused();
};

void tst_colourpass::handWorkedColours_data() {
    QTest::addColumn<ColouringKind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("limit");
    QTest::addColumn<Colour>("colour");
    const auto both = [](const char* name, int code, int limit, Colour colour) {
        QTest::addRow("escape red: %s", name) << ColouringKind::EscapeRed << code << limit << colour;
        QTest::addRow("deep red: %s", name) << ColouringKind::DeepRed << code << limit << colour;
    };
    // (1 / 100) * 128 + 127 = 128.28 -> 128; 50: 64 + 127 = 191;
    // 99: 126.72 + 127 = 253.72 -> 254.
    both("1 of 100", 1, 100, RGB(128, 0, 0));
    both("50 of 100", 50, 100, RGB(191, 0, 0));
    both("99 of 100", 99, 100, RGB(254, 0, 0));
    // Halves to the even one: 1 of 256 is 127.5 -> 128, 3 of 256 is
    // 128.5 -> 128, 5 of 256 is 129.5 -> 130.
    both("1 of 256", 1, 256, RGB(128, 0, 0));
    both("3 of 256", 3, 256, RGB(128, 0, 0));
    both("5 of 256", 5, 256, RGB(130, 0, 0));
    // Count 0 (a limit below 1 in the default engine): 127.
    both("0 of 10", 0, 10, RGB(127, 0, 0));
    both("never escaped", kOutcomeNeverEscaped, 100, kFore);
    // Limits beyond 16 bits: 64 + 127 = 191; 127 + 128 (1 - 1 / 2^31) is
    // 255 - 6e-8 -> 255.
    both("1e6 of 2e6", 1000000, 2000000, RGB(191, 0, 0));
    both("2147483646 of 2147483647", 2147483646, 2147483647, RGB(255, 0, 0));
    // The disc: black in the default engine's rule; the deep mapping has
    // no disc and gives every pixel without a count ForeColor.
    QTest::newRow("escape red: the disc")
        << ColouringKind::EscapeRed << kOutcomeDisc << 100 << RGB(0, 0, 0);
    QTest::newRow("deep red: the disc") << ColouringKind::DeepRed << kOutcomeDisc << 100 << kFore;
    // A negative limit, where the default engine gives every point count
    // 0: (0 / -5) * 128 + 127 = 127.
    QTest::newRow("escape red: count 0 of -5")
        << ColouringKind::EscapeRed << 0 << -5 << RGB(127, 0, 0);
}

void tst_colourpass::handWorkedColours() {
    QFETCH(ColouringKind, kind);
    QFETCH(int, code);
    QFETCH(int, limit);
    QFETCH(Colour, colour);
    QCOMPARE(ColourOf({kind}, code, limit, kFore), colour);
    // The pass gives the same, onto a target and into memory.
    Outcomes outcomes(1, 1, limit);
    outcomes.Counts()[0] = code;
    const ColourPass pass(outcomes, {kind}, kFore);
    QCOMPARE(pass.ColourAt(0, 0), std::optional<Colour>(colour));
    GridSurface target(1, 1);
    pass.Run(pass.Whole(), target, 2);
    QCOMPARE(target.pixels[0], colour);
    std::uint32_t pixel = 0;
    pass.RunHere(pass.Whole(), PixelSpan{{&pixel, 1}, 1, PixelOrder::Colour});
    QCOMPARE(pixel, colour);
}

void tst_colourpass::randomCountsFollowTheFormula_data() {
    QTest::addColumn<ColouringKind>("kind");
    QTest::addColumn<int>("limit");
    QTest::newRow("escape red, N 100") << ColouringKind::EscapeRed << 100;
    QTest::newRow("escape red, N 32767") << ColouringKind::EscapeRed << 32767;
    QTest::newRow("deep red, N 20000") << ColouringKind::DeepRed << 20000;
    QTest::newRow("deep red, N 2^31 - 1") << ColouringKind::DeepRed << 2147483647;
}

void tst_colourpass::randomCountsFollowTheFormula() {
    QFETCH(ColouringKind, kind);
    QFETCH(int, limit);
    const Outcomes outcomes = RandomOutcomes(200, 100, limit, true, 1234u + limit);
    const ColourPass pass(outcomes, {kind}, kFore);
    std::vector<std::uint32_t> pixels(outcomes.Pixels(), 0xabcdefu);
    pass.Run(pass.Whole(), PixelSpan{pixels, 200, PixelOrder::Colour}, 4);
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        const std::int32_t code = outcomes.Counts()[k];
        const Colour want = code == kOutcomeUnpainted ? 0xabcdefu : Expected(kind, code, limit);
        if (pixels[k] != want) {
            QFAIL(qPrintable(QString("pixel %1, code %2: %3, not %4")
                                 .arg(k)
                                 .arg(code)
                                 .arg(pixels[k], 0, 16)
                                 .arg(want, 0, 16)));
        }
    }
}

void tst_colourpass::badOutcomesAreErrors() {
    // Limits the rules cannot colour by.
    const Outcomes zero(2, 2, 0);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ColourPass(zero, kEscapeRed, kFore));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ColourPass(zero, kDeepRed, kFore));
    const Outcomes negative(2, 2, -3);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ColourPass(negative, kDeepRed, kFore));
    QVERIFY(ColoursLimit(kEscapeRed, -3));
    QVERIFY(!ColoursLimit(kEscapeRed, 0));
    QVERIFY(!ColoursLimit(kDeepRed, 0));
    // A count beyond the limit, deep in a picture coloured by many threads:
    // the pass reports it on the calling thread.
    for (const Colouring& colouring : {kEscapeRed, kDeepRed}) {
        Outcomes outcomes(500, 400, 100);
        std::fill(outcomes.Counts().begin(), outcomes.Counts().end(), 7);
        outcomes.Counts()[300 * 500 + 123] = 101;
        const ColourPass pass(outcomes, colouring, kFore);
        std::vector<std::uint32_t> pixels(outcomes.Pixels());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 pass.Run(pass.Whole(), PixelSpan{pixels, 500}, 8));
        GridSurface target(500, 400);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pass.Run(pass.Whole(), target, 8));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pass.ColourAt(123, 300));
    }
    // Codes neither rule knows; a never escaped point of a limit below 1.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ColourOf(kEscapeRed, -4, 10, kFore));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             ColourOf(kEscapeRed, kOutcomeNeverEscaped, -5, kFore));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ColourOf(kEscapeRed, 1, -5, kFore));
    // No sample point: no colour of its own.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             ColourOf(kDeepRed, kOutcomeUnpainted, 10, kFore));
}

void tst_colourpass::coloursAreValues() {
    const Colouring a{ColouringKind::EscapeRed};
    Colouring b;
    QVERIFY(a == b);  // the default engine's rule is the default
    b.kind = ColouringKind::DeepRed;
    QVERIFY(a != b);
    const Colouring c = b;
    QVERIFY(c == b);
}

void tst_colourpass::manyThreadsColourAsOne_data() {
    QTest::addColumn<ColouringKind>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("threads");
    QTest::newRow("escape red, 3 threads") << ColouringKind::EscapeRed << 640 << 480 << 3;
    QTest::newRow("deep red, 8 threads") << ColouringKind::DeepRed << 640 << 480 << 8;
    // Wider than a strip: one row a strip.
    QTest::newRow("wide, every thread") << ColouringKind::EscapeRed << 20000 << 37 << 0;
    QTest::newRow("one column") << ColouringKind::DeepRed << 1 << 3000 << 5;
}

void tst_colourpass::manyThreadsColourAsOne() {
    QFETCH(ColouringKind, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, threads);
    const Outcomes outcomes =
        RandomOutcomes(width, height, 5000, kind == ColouringKind::EscapeRed, 99u + width);
    const ColourPass pass(outcomes, {kind}, kFore);
    // Onto a target: one thread, then many.
    GridSurface alone(width, height), many(width, height);
    pass.Run(pass.Whole(), alone, 1);
    pass.Run(pass.Whole(), many, threads);
    QVERIFY(alone.pixels == many.pixels);
    // Into memory, as well.
    std::vector<std::uint32_t> memory(outcomes.Pixels(), GridSurface::kBlank);
    pass.Run(pass.Whole(), PixelSpan{memory, width}, threads);
    QVERIFY(memory == many.pixels);
    // Every pixel with a point written once, none without; every pixel
    // published once, nothing written after.
    for (std::size_t k = 0; k < outcomes.Pixels(); ++k) {
        const std::int32_t code = outcomes.Counts()[k];
        QCOMPARE(many.pixelWritten[k], std::uint8_t{code != kOutcomeUnpainted});
        if (code == kOutcomeUnpainted) {
            QCOMPARE(many.pixels[k], GridSurface::kBlank);
        } else {
            QCOMPARE(many.pixels[k], Expected(kind, code, 5000));
        }
    }
    QCOMPARE(many.written, static_cast<std::uint64_t>(
                               outcomes.Pixels() - std::count(outcomes.Counts().begin(),
                                                              outcomes.Counts().end(),
                                                              kOutcomeUnpainted)));
    QCOMPARE(std::count(many.pixelPublished.begin(), many.pixelPublished.end(), 1),
             static_cast<std::ptrdiff_t>(outcomes.Pixels()));
    QCOMPARE(many.publishedTwice, 0);
    QCOMPARE(many.writesAfterPublish, 0);
}

void tst_colourpass::aPartAloneIsColoured() {
    const Outcomes outcomes = RandomOutcomes(90, 70, 300, true, 7u);
    const ColourPass pass(outcomes, kEscapeRed, kFore);
    const PixelRect part{13, 21, 40, 30};  // columns 13 .. 52, rows 21 .. 50
    GridSurface target(90, 70);
    pass.Run(part, target, 4);
    std::vector<std::uint32_t> memory(outcomes.Pixels(), GridSurface::kBlank);
    pass.Run(part, PixelSpan{memory, 90}, 4);
    for (int j = 0; j < 70; ++j) {
        for (int i = 0; i < 90; ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * 90 + i;
            const bool inside = i >= 13 && i < 53 && j >= 21 && j < 51;
            const std::int32_t code = outcomes.Counts()[k];
            const Colour want = inside && code != kOutcomeUnpainted
                                    ? Expected(ColouringKind::EscapeRed, code, 300)
                                    : GridSurface::kBlank;
            QCOMPARE(target.pixels[k], want);
            QCOMPARE(memory[k], want);
            QCOMPARE(target.pixelPublished[k], std::uint8_t{inside});
        }
    }
    // The calling thread alone: the same pixels, published at once.
    GridSurface here(90, 70);
    pass.RunHere(part, here);
    QVERIFY(here.pixels == target.pixels);
    QCOMPARE(here.publishedTwice, 0);
}

void tst_colourpass::pixelsInMemoryInEitherOrder() {
    // Row 0: 50 of 100 (191, 0, 0), never escaped, no point; row 1: the
    // disc, 1 of 100 (128, 0, 0), 99 of 100 (254, 0, 0).
    Outcomes outcomes(3, 2, 100);
    const std::int32_t codes[] = {50, kOutcomeNeverEscaped, kOutcomeUnpainted,
                                  kOutcomeDisc, 1, 99};
    std::copy(std::begin(codes), std::end(codes), outcomes.Counts().begin());
    const Colour fore = RGB(0x11, 0x22, 0x33);
    const ColourPass pass(outcomes, kEscapeRed, fore);
    // A stride of 5: the two pixels beyond each row stay as they were.
    std::vector<std::uint32_t> colours(10, 7u), xrgb(10, 7u);
    pass.Run(pass.Whole(), PixelSpan{colours, 5, PixelOrder::Colour}, 2);
    pass.Run(pass.Whole(), PixelSpan{xrgb, 5, PixelOrder::Xrgb32}, 2);
    const std::vector<std::uint32_t> wantColours{191, 0x332211, 7, 7, 7, 0, 128, 254, 7, 7};
    const std::vector<std::uint32_t> wantXrgb{0xffbf0000, 0xff112233, 7, 7, 7,
                                              0xff000000, 0xff800000, 0xfffe0000, 7, 7};
    QCOMPARE(colours, wantColours);
    QCOMPARE(xrgb, wantXrgb);
    QCOMPARE(pass.ColourAt(2, 0), std::nullopt);
}

void tst_colourpass::badPartsAndSpansAreRefused() {
    const Outcomes outcomes(10, 8, 50);
    const ColourPass pass(outcomes, kDeepRed, kFore);
    GridSurface target(10, 8);
    for (const PixelRect part : {PixelRect{-1, 0, 5, 5}, PixelRect{0, 0, 11, 8},
                                 PixelRect{5, 3, 6, 1}, PixelRect{0, 4, 10, 5},
                                 PixelRect{0, 0, -1, 3}}) {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pass.Run(part, target));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pass.RunHere(part, target));
    }
    QCOMPARE(target.written, std::uint64_t{0});
    std::vector<std::uint32_t> small(79);  // one short of 10 x 8
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pass.Run(pass.Whole(), PixelSpan{small, 10}));
    std::vector<std::uint32_t> enough(80);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pass.Run(pass.Whole(), PixelSpan{enough, 9}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pass.ColourAt(10, 0));
    // An empty part colours nothing and is no error.
    pass.Run({3, 3, 0, 0}, target);
    QCOMPARE(target.written, std::uint64_t{0});
}

QTEST_GUILESS_MAIN(tst_colourpass)
#include "tst_colourpass.moc"
