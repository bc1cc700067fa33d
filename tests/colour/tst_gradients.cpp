// The gradient colourings: the colour at a place along a gradient against
// hand-worked values; every transfer and blend through the colour pass
// against the documented formula worked out apart (support/GradientFormula.h)
// over thousands of random colourings and pictures; the histogram's two
// ways of counting; the built-in gradients; the written forms (the
// program's own file, .map and .ugr fixtures made here by hand, the
// one-line form and the colouring's text) read back, and their problems
// named.

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <vector>

#include "colour/ColourPass.h"
#include "colour/Colouring.h"
#include "colour/ColouringText.h"
#include "colour/CountShares.h"
#include "colour/GradientFile.h"
#include "colour/GradientText.h"
#include "colour/Palettes.h"
#include "support/GradientFormula.h"

using namespace quarvel;

namespace {

constexpr Colour kFore = RGB(9, 8, 7);

// Black at 0, white at 0.5, red at 0.75.
Gradient ThreeKeys() {
    return {"three", {{0.0, RGB(0, 0, 0)}, {0.5, RGB(255, 255, 255)}, {0.75, RGB(255, 0, 0)}}};
}

Colouring GradientColouring(Gradient gradient) {
    Colouring colouring(ColouringKind::Gradient);
    colouring.gradient = std::move(gradient);
    return colouring;
}

Gradient RandomGradient(std::mt19937& random) {
    std::uniform_int_distribution<int> count(1, 9);
    std::uniform_int_distribution<int> channel(0, 255);
    std::uniform_real_distribution<double> place(0, 1);
    Gradient gradient{"random", {}};
    std::vector<double> places(static_cast<std::size_t>(count(random)));
    for (double& p : places) {
        // Now and then a hard edge, or a key at an end.
        const int k = channel(random) % 8;
        p = k == 0 ? 0.0 : k == 1 ? 1.0 : k == 2 && !places.empty() ? places.front() : place(random);
    }
    std::sort(places.begin(), places.end());
    for (const double p : places) {
        gradient.stops.push_back({p, RGB(channel(random), channel(random), channel(random))});
    }
    return gradient;
}

std::string Fixture(const QTemporaryDir& folder, const char* name, const std::string& text) {
    const std::string path = folder.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

class tst_gradients : public QObject {
    Q_OBJECT

  private slots:
    void colourAlongTheGradient_data();
    void colourAlongTheGradient();
    void passFollowsTheFormula();
    void redRuleUnchanged();
    void histogramCountsEitherWay();
    void builtInGradients();
    void ownFileRoundTrip();
    void readsMapPalette();
    void readsUgrCollection();
    void namesTheProblems_data();
    void namesTheProblems();
    void lineAndTextRoundTrip();
    void filesAreBounded();
};

void tst_gradients::colourAlongTheGradient_data() {
    QTest::addColumn<double>("place");
    QTest::addColumn<bool>("banded");
    QTest::addColumn<Colour>("colour");
    // 0.25 is halfway from black (0) to white (0.5): 127.5, away from zero.
    QTest::newRow("halfway, smooth") << 0.25 << false << RGB(128, 128, 128);
    QTest::newRow("halfway, banded") << 0.25 << true << RGB(0, 0, 0);
    // 0.625 is halfway from white to red: (255, 127.5, 127.5).
    QTest::newRow("white to red") << 0.625 << false << RGB(255, 128, 128);
    // 0.875 is halfway from red (0.75) round to black (1.0): (127.5, 0, 0).
    QTest::newRow("round the loop") << 0.875 << false << RGB(128, 0, 0);
    QTest::newRow("round the loop, banded") << 0.875 << true << RGB(255, 0, 0);
    // Only the fraction counts: 2.6 is 0.6, 2/5 of the way white to red:
    // 255 - 255 * 0.4 = 153.
    QTest::newRow("repeats") << 2.6 << false << RGB(255, 153, 153);
    QTest::newRow("below zero") << -0.4 << false << RGB(255, 153, 153);
    QTest::newRow("on a key") << 0.5 << false << RGB(255, 255, 255);
}

void tst_gradients::colourAlongTheGradient() {
    QFETCH(double, place);
    QFETCH(bool, banded);
    QFETCH(Colour, colour);
    QCOMPARE(GradientColourAt(ThreeKeys(), place, banded ? Blend::Banded : Blend::Smooth), colour);
}

void tst_gradients::passFollowsTheFormula() {
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> side(1, 23);
    std::uniform_int_distribution<int> small(0, 7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 3000; ++round) {
        Colouring colouring = GradientColouring(RandomGradient(random));
        colouring.transfer = static_cast<Transfer>(small(random) % 4);
        colouring.blend = small(random) % 2 == 0 ? Blend::Smooth : Blend::Banded;
        colouring.density = small(random) == 0 ? 1.0 : 0.01 + 20 * unit(random);
        colouring.offset = small(random) == 0 ? 0.0 : unit(random) * 0.999;
        colouring.interior = RGB(small(random), 200, 3);
        const int width = side(random), height = side(random);
        const std::int32_t limit = small(random) == 0 ? 1 : 1 + static_cast<int>(unit(random) * 5000);
        Outcomes outcomes(width, height, limit, {}, 1);
        std::uniform_int_distribution<std::int32_t> count(0, limit);
        // Spread over a narrow band now and then, as deep pictures are.
        const std::int32_t base = small(random) == 0 ? limit - std::min(limit, 30) : 0;
        std::uniform_int_distribution<std::int32_t> narrow(base, limit);
        for (std::int32_t& code : outcomes.Counts()) {
            const int k = small(random);
            code = k == 0 ? kOutcomeUnpainted : k == 1 ? kOutcomeNeverEscaped
                 : k == 2 ? kOutcomeDisc : base > 0 ? narrow(random) : count(random);
        }
        const ColourPass pass(outcomes, colouring, kFore);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0xabcdefu);
        pass.Run(pass.Whole(), PixelSpan{pixels, width, PixelOrder::Colour}, 1 + round % 4);
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const std::int32_t code = outcomes.CountAt(i, j);
                const std::uint32_t shown = pixels[static_cast<std::size_t>(j * width + i)];
                const Colour want = code == kOutcomeUnpainted
                                        ? 0xabcdefu
                                        : testing::FormulaColour(colouring, code, limit,
                                                                 outcomes.Counts());
                if (shown != want) {
                    QFAIL(qPrintable(QString("round %1, pixel (%2, %3), code %4 of %5, %6: "
                                             "%7 instead of %8")
                                         .arg(round).arg(i).arg(j).arg(code).arg(limit)
                                         .arg(QString::fromStdString(ColouringToText(colouring)))
                                         .arg(shown, 6, 16).arg(want, 6, 16)));
                }
            }
        }
        // One pixel at a time gives the same colours.
        const int i = width / 2, j = height / 2;
        if (outcomes.CountAt(i, j) != kOutcomeUnpainted) {
            QCOMPARE(*pass.ColourAt(i, j), Colour{pixels[static_cast<std::size_t>(j * width + i)]});
        }
    }
}

void tst_gradients::redRuleUnchanged() {
    // The red rule stays one colouring among the rest: a gradient of the
    // same outcomes does not disturb it.
    Outcomes outcomes(3, 1, 100, {}, 1);
    const std::vector<std::int32_t> codes{kOutcomeDisc, 50, kOutcomeNeverEscaped};
    std::copy(codes.begin(), codes.end(), outcomes.Counts().begin());
    const ColourPass red(outcomes, Colouring(), kFore);
    // 50 / 100 * 128 + 127 = 191.
    QCOMPARE(*red.ColourAt(0, 0), RGB(0, 0, 0));
    QCOMPARE(*red.ColourAt(1, 0), RGB(191, 0, 0));
    QCOMPARE(*red.ColourAt(2, 0), kFore);
    QVERIFY(Colouring() == Colouring(ColouringKind::EscapeRed));
    QVERIFY(!(Colouring() == GradientColouring(ThreeKeys())));
}

void tst_gradients::histogramCountsEitherWay() {
    // A spread of counts beyond the table's reach is counted by sorting:
    // both ways give the shares counted one by one.
    std::mt19937 random(7u);
    for (const std::int32_t spread : {50, 2000000000}) {
        std::uniform_int_distribution<std::int32_t> count(0, spread);
        std::vector<std::int32_t> codes(5000);
        for (std::int32_t& code : codes) {
            code = count(random) % 9 == 0 ? kOutcomeNeverEscaped : count(random);
        }
        const CountShares shares(codes);
        for (int k = 0; k < 200; ++k) {
            const std::int32_t n = k < 100 ? codes[static_cast<std::size_t>(k)] : count(random);
            double below = 0, escaped = 0;
            for (const std::int32_t code : codes) {
                escaped += code >= 0;
                below += code >= 0 && code < n;
            }
            QCOMPARE(shares.Below(n), below / escaped);
        }
    }
    const std::vector<std::int32_t> none{kOutcomeNeverEscaped, kOutcomeUnpainted};
    QCOMPARE(CountShares(none).Below(5), 0.0);
}

void tst_gradients::builtInGradients() {
    const std::vector<Gradient>& all = BuiltInGradients();
    QVERIFY(all.size() >= 12);
    std::set<std::string> names;
    for (const Gradient& gradient : all) {
        QVERIFY2(GradientProblem(gradient).empty(), gradient.name.c_str());
        QVERIFY(IsGradientName(gradient.name));
        QVERIFY(names.insert(gradient.name).second);
        QCOMPARE(*BuiltInGradient(gradient.name), gradient);
        // Going on and back lands where it began.
        QCOMPARE(NextBuiltInGradient(NextBuiltInGradient(gradient.name, 1).name, -1), gradient);
        QCOMPARE(GradientToLine(gradient), gradient.name);
    }
    QCOMPARE(NextBuiltInGradient(all.back().name, 1), all.front());
    QCOMPARE(NextBuiltInGradient(all.front().name, -1), all.back());
    QVERIFY(!BuiltInGradient("Ocean"));
}

void tst_gradients::ownFileRoundTrip() {
    std::mt19937 random(11u);
    for (int round = 0; round < 500; ++round) {
        Gradient gradient = RandomGradient(random);
        gradient.name = round % 3 == 0 ? "" : "my gradient (" + std::to_string(round) + ")";
        const GradientReading back = ReadOwnGradient(WriteOwnGradient(gradient));
        QVERIFY2(back.problem.empty(), back.problem.c_str());
        QCOMPARE(back.gradients.size(), std::size_t{1});
        QCOMPARE(back.gradients.front(), gradient);
    }
    // Written by hand: comments, blank lines, CRLF ends.
    const GradientReading hand = ReadOwnGradient(
        "quarvel-gradient 1\r\n; a comment\r\nname two keys\r\n\r\n0 #000000\r\n0.5 #FF8000\r\n");
    QVERIFY2(hand.problem.empty(), hand.problem.c_str());
    const Gradient want{"two keys", {{0.0, RGB(0, 0, 0)}, {0.5, RGB(255, 128, 0)}}};
    QCOMPARE(hand.gradients.front(), want);
}

void tst_gradients::readsMapPalette() {
    // Four lines, the second with the text some palettes carry after the
    // numbers: key colours at 0, 1/4, 1/2, 3/4.
    const GradientReading reading =
        ReadGradientText("0 0 0\n 255 0 0   bright red\n\n0 255 0\n0 0 255\n", GradientFormat::Map,
                         "four");
    QVERIFY2(reading.problem.empty(), reading.problem.c_str());
    const Gradient want{"four",
                        {{0.0, RGB(0, 0, 0)},
                         {0.25, RGB(255, 0, 0)},
                         {0.5, RGB(0, 255, 0)},
                         {0.75, RGB(0, 0, 255)}}};
    QCOMPARE(reading.gradients.front(), want);
    // A whole 256-line palette: line i at i / 256.
    std::string lines;
    for (int i = 0; i < 256; ++i) {
        lines += std::to_string(i) + " " + std::to_string(255 - i) + " 7\n";
    }
    const GradientReading whole = ReadMapPalette(lines, "ramp");
    QCOMPARE(whole.gradients.front().stops.size(), std::size_t{256});
    QCOMPARE(whole.gradients.front().stops[128].position, 0.5);
    QCOMPARE(whole.gradients.front().stops[128].colour, RGB(128, 127, 7));
    QVERIFY(!ReadMapPalette(lines + "1 2 3\n", "x").problem.empty());
}

void tst_gradients::readsUgrCollection() {
    // Two entries; colours are red + 256 green + 65536 blue in decimal
    // (255 is red, 65280 green, 16711680 blue); index I of 400.
    const char* text =
        "first {\n"
        "gradient:\n"
        "  title=\"Sea and sky\" smooth=yes\n"
        "  index=0 color=255\n"
        "  index=200 color=65280\n"
        "  index=100 color=16711680\n"
        "opacity:\n"
        "  smooth=no index=0 opacity=255\n"
        "}\n"
        "\n"
        "second {\n"
        "gradient:\n"
        "  index=300 color=8421504\n"
        "}\n";
    const GradientReading reading = ReadGradientText(text, GradientFormat::Ugr, "ignored");
    QVERIFY2(reading.problem.empty(), reading.problem.c_str());
    QCOMPARE(reading.gradients.size(), std::size_t{2});
    const Gradient first{"Sea and sky",
                         {{0.0, RGB(255, 0, 0)}, {0.25, RGB(0, 0, 255)}, {0.5, RGB(0, 255, 0)}}};
    QCOMPARE(reading.gradients[0], first);
    const Gradient second{"second", {{0.75, RGB(128, 128, 128)}}};
    QCOMPARE(reading.gradients[1], second);
}

void tst_gradients::namesTheProblems_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    const int own = static_cast<int>(GradientFormat::Own);
    const int map = static_cast<int>(GradientFormat::Map);
    const int ugr = static_cast<int>(GradientFormat::Ugr);
    QTest::newRow("no header") << own << "0 #000000\n" << "line 1: not \"quarvel-gradient 1\"";
    QTest::newRow("newer version") << own << "quarvel-gradient 2\n0 #000000\n"
                                   << "line 1: version 2 of the gradient file";
    QTest::newRow("bad colour") << own << "quarvel-gradient 1\n0 #00000g\n" << "line 2: not";
    QTest::newRow("out of order") << own << "quarvel-gradient 1\n0.5 #000000\n0.25 #ffffff\n"
                                  << "line 3: a position before";
    QTest::newRow("beyond 1") << own << "quarvel-gradient 1\n1.5 #000000\n"
                              << "line 2: a position outside 0 to 1";
    QTest::newRow("no key") << own << "quarvel-gradient 1\nname x\n" << "no key colour";
    QTest::newRow("two names") << own << "quarvel-gradient 1\nname a\nname b\n0 #000000\n"
                               << "line 3: a second name";
    QTest::newRow("map channel") << map << "0 0 0\n0 256 0\n" << "line 2: a channel outside";
    QTest::newRow("map words") << map << "0 0\n" << "line 1: not three whole numbers";
    QTest::newRow("map empty") << map << "\n\n" << "no colour";
    QTest::newRow("ugr unclosed") << ugr << "a {\ngradient:\nindex=0 color=0\n"
                                  << "line 1: an entry without its closing";
    QTest::newRow("ugr index") << ugr << "a {\nindex=400 color=0\n}\n" << "line 2: an index";
    QTest::newRow("ugr colour") << ugr << "a {\nindex=0 color=-1\n}\n" << "line 2: a color";
    QTest::newRow("ugr none") << ugr << "a {\n}\n" << "no gradient with a colour";
}

void tst_gradients::namesTheProblems() {
    QFETCH(int, format);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const GradientReading reading =
        ReadGradientText(text.toStdString(), static_cast<GradientFormat>(format), "x");
    QVERIFY(reading.gradients.empty());
    QVERIFY2(QString::fromStdString(reading.problem).contains(problem), reading.problem.c_str());
}

void tst_gradients::lineAndTextRoundTrip() {
    std::mt19937 random(5u);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 1000; ++round) {
        Gradient gradient = RandomGradient(random);
        gradient.name = round % 2 == 0 ? "" : "ocean";  // a built-in's name, other keys
        const GradientReading back = GradientFromLine(GradientToLine(gradient));
        QVERIFY2(back.problem.empty(), back.problem.c_str());
        QCOMPARE(back.gradients.front(), gradient);

        Colouring colouring(ColouringKind::Gradient);
        colouring.transfer = static_cast<Transfer>(round % 4);
        colouring.blend = round % 3 == 0 ? Blend::Banded : Blend::Smooth;
        colouring.density = 1e-3 + unit(random) * 1000;
        colouring.offset = unit(random) * 0.999;
        colouring.interior = RGB(round % 256, 17, 255);
        const ColouringReading text = ColouringFromText(ColouringToText(colouring));
        QVERIFY2(text.colouring.has_value(), text.problem.c_str());
        QCOMPARE(*text.colouring, colouring);
    }
    for (const ColouringKind kind : {ColouringKind::EscapeRed, ColouringKind::DeepRed}) {
        QCOMPARE(*ColouringFromText(ColouringToText(Colouring(kind))).colouring, Colouring(kind));
    }
    // Written by hand; the settings left out keep their defaults.
    const ColouringReading hand = ColouringFromText("gradient,banded,histogram,density=2.5");
    QVERIFY(hand.colouring);
    QCOMPARE(hand.colouring->transfer, Transfer::Histogram);
    QCOMPARE(hand.colouring->blend, Blend::Banded);
    QCOMPARE(hand.colouring->density, 2.5);
    QCOMPARE(hand.colouring->offset, 0.0);
    for (const char* bad : {"blue", "red,log", "gradient,density=0", "gradient,offset=1",
                            "gradient,interior=#12345", "gradient,cubic", "gradient,density=1,5"}) {
        QVERIFY2(!ColouringFromText(bad).colouring, bad);
    }
    for (const char* bad : {"nothing", "0:#000000,x:#ffffff", "0.5:#000000,0.25:#ffffff",
                            "bad|name=0:#000000"}) {
        QVERIFY2(GradientFromLine(bad).gradients.empty(), bad);
    }
    // A name with a blank before the "=" (the fuzz target's find): the
    // blank is no part of it, so the program's own file reads it back.
    const GradientReading spaced = GradientFromLine("Ham =0:#00ffff");
    QVERIFY2(spaced.problem.empty(), spaced.problem.c_str());
    QCOMPARE(spaced.gradients.front().name, std::string("Ham"));
    const GradientReading own = ReadOwnGradient(WriteOwnGradient(spaced.gradients.front()));
    QVERIFY2(own.problem.empty(), own.problem.c_str());
    QCOMPARE(own.gradients.front(), spaced.gradients.front());
    QVERIFY(!IsGradientName(" ocean") && !IsGradientName("ocean "));
}

void tst_gradients::filesAreBounded() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // By extension; the name from the file's.
    const std::string map = Fixture(folder, "warm.MAP", "255 0 0\n255 255 0\n");
    const GradientReading read = GradientFromArgument(map);
    QVERIFY2(read.problem.empty(), read.problem.c_str());
    QCOMPARE(read.gradients.front().name, std::string("warm"));
    QCOMPARE(GradientFromArgument("fire").gradients.front(), *BuiltInGradient("fire"));
    QCOMPARE(GradientFromArgument("0:#102030").gradients.front().stops.front().colour,
             RGB(16, 32, 48));
    // One byte beyond the bound, even of good lines, is refused unread.
    std::string big = "quarvel-gradient 1\n";
    big.resize(kMostGradientFileBytes + 1, '\n');
    const std::string large = Fixture(folder, "large.txt", big);
    QVERIFY(QString::fromStdString(ReadGradientFile(large).problem).contains("larger than"));
    QVERIFY(QString::fromStdString(ReadGradientFile(folder.path().toStdString()).problem)
                .contains("is not a regular file"));
    QVERIFY(QString::fromStdString(ReadGradientFile(folder.filePath("none.ugr").toStdString())
                                       .problem)
                .contains("does not exist"));
    const std::string broken = Fixture(folder, "broken.ugr", "a {\n");
    const std::string problem = GradientFromArgument(broken).problem;
    QVERIFY2(QString::fromStdString(problem).contains("broken.ugr") &&
                 QString::fromStdString(problem).contains("line 1"),
             problem.c_str());
}

QTEST_GUILESS_MAIN(tst_gradients)
#include "tst_gradients.moc"
