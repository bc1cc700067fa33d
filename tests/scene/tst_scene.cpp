// The written form of a scene: the entries a picture keeps, written and
// read back to the same scene (the region's Singles bit for bit), and the
// problems of entries that are missing or unreadable, each naming its entry.

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "colour/ColouringText.h"
#include "colour/GradientText.h"
#include "colour/Palettes.h"
#include "deep/DeepSurfaceEngine.h"
#include "scene/Scene.h"

using namespace quarvel;

namespace {

bool SameBits(const Region& a, const Region& b) {
    return std::bit_cast<std::uint32_t>(a.XLow) == std::bit_cast<std::uint32_t>(b.XLow) &&
           std::bit_cast<std::uint32_t>(a.XHigh) == std::bit_cast<std::uint32_t>(b.XHigh) &&
           std::bit_cast<std::uint32_t>(a.YLow) == std::bit_cast<std::uint32_t>(b.YLow) &&
           std::bit_cast<std::uint32_t>(a.YHigh) == std::bit_cast<std::uint32_t>(b.YHigh);
}

SceneEntries DefaultEntries() {
    return {{"Region", "-1.5 1.5 -1.5 1.5"},
            {"Steps", "500"},
            {"Iterations", "100"},
            {"Size", "1280x1005"}};
}

}  // namespace

Q_DECLARE_METATYPE(Region)

class TestScene : public QObject {
    Q_OBJECT

  private slots:
    void written_data();
    void written();
    void readsBackBitForBit();
    void read_data();
    void read();
    void deepWrittenAndRead();
    void deepRead_data();
    void deepRead();
    void longNumbersAreBounded();
    void colouringWrittenAndRead();
    void colouringProblemsNamed_data();
    void colouringProblemsNamed();
    void programNameIsOneShellWord_data();
    void programNameIsOneShellWord();
};

void TestScene::written_data() {
    QTest::addColumn<Region>("region");
    QTest::addColumn<QString>("text");

    QTest::newRow("default") << Region{-1.5f, 1.5f, -1.5f, 1.5f}
                             << QStringLiteral("-1.5 1.5 -1.5 1.5");
    QTest::newRow("neck") << Region{-0.751f, -0.749f, 0.0f, 0.002f}
                          << QStringLiteral("-0.751 -0.749 0 0.002");
    // Corners a zoom left: as many digits as reading back needs.
    QTest::newRow("a zoom's corners")
        << Region{-1.99968755f, 1.2003125f, -0.900298476f, 1.4997015f}
        << QStringLiteral("-1.9996876 1.2003125 -0.9002985 1.4997015");
    QTest::newRow("deep, nine digits")
        << Region{std::bit_cast<float>(0x3ded76ebu), 0.1f, -0.0f, 1e-5f}
        << QStringLiteral("0.115949474 0.1 -0 1e-05");
}

void TestScene::written() {
    QFETCH(Region, region);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(RegionToText(region)), text);
    Scene scene;
    scene.region = region;
    scene.steps = 1145;
    scene.iterations = -3;
    scene.client = {1920, 1080};
    const SceneEntries entries = WriteScene(scene);
    QCOMPARE(QString::fromStdString(entries.at("Region")), text);
    QCOMPARE(entries.at("Steps"), std::string("1145"));
    QCOMPARE(entries.at("Iterations"), std::string("-3"));
    QCOMPARE(entries.at("Size"), std::string("1920x1080"));
    QCOMPARE(static_cast<int>(entries.size()), 4);
}

void TestScene::readsBackBitForBit() {
    // Regions of every magnitude and sign, and the extreme integers.
    std::uint32_t bits = 12345;
    for (int i = 0; i < 20000; ++i) {
        Region region;
        for (Single* value : {&region.XLow, &region.XHigh, &region.YLow, &region.YHigh}) {
            do {
                bits = bits * 1664525u + 1013904223u;
                *value = std::bit_cast<float>(bits);
            } while (!std::isfinite(*value));
        }
        Scene scene;
        scene.region = region;
        scene.steps = static_cast<Integer>(i % 2 ? -32768 : 32767);
        scene.iterations = static_cast<Integer>(i - 10000);
        // Every side the size rule allows (1 to 16384) comes round.
        scene.client = {1 + (i * 7919) % 16384, 2 + i % 7};
        const SceneReading back = ReadScene(WriteScene(scene));
        QVERIFY2(back.scene, back.problem.c_str());
        QVERIFY2(SameBits(back.scene->region, region), RegionToText(region).c_str());
        QVERIFY(*back.scene == scene);
    }
    // No size known: no Size entry, and 0 x 0 read back.
    Scene sizeless;
    sizeless.region = {1, 2, 3, 4};
    QVERIFY(!WriteScene(sizeless).count("Size"));
    QVERIFY(*ReadScene(WriteScene(sizeless)).scene == sizeless);
}

void TestScene::read_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");  // "-" removes the entry
    QTest::addColumn<QString>("problem");

    const QString none;
    QTest::newRow("all there") << "Software" << "Quarvel" << none;
    QTest::newRow("no size") << "Size" << "-" << none;
    QTest::newRow("blanks between the values") << "Region" << "  -1.5\t1.5  -1.5 1.5 " << none;
    QTest::newRow("steps in number syntax") << "Steps" << "5e2" << none;
    QTest::newRow("no region") << "Region" << "-" << "it has no \"Region\" entry";
    QTest::newRow("no steps") << "Steps" << "-" << "it has no \"Steps\" entry";
    QTest::newRow("no iterations") << "Iterations" << "-" << "it has no \"Iterations\" entry";
    QTest::newRow("three values")
        << "Region" << "-1.5 1.5 -1.5"
        << "its \"Region\" entry \"-1.5 1.5 -1.5\" is not four numbers";
    QTest::newRow("five values") << "Region" << "1 2 3 4 5"
                                 << "its \"Region\" entry \"1 2 3 4 5\" is not four numbers";
    QTest::newRow("a decimal comma")
        << "Region" << "-1,5 1,5 -1,5 1,5"
        << "its \"Region\" entry \"-1,5 1,5 -1,5 1,5\" is not four numbers";
    QTest::newRow("beyond the Single range")
        << "Region" << "-1e39 1 2 3" << "its \"Region\" entry \"-1e39 1 2 3\" is not four numbers";
    QTest::newRow("steps beyond an Integer")
        << "Steps" << "40000"
        << "its \"Steps\" entry \"40000\" is not a whole number from -32768 to 32767";
    QTest::newRow("iterations not a number")
        << "Iterations" << "many"
        << "its \"Iterations\" entry \"many\" is not a whole number from -32768 to 32767";
    // The rule of --size: an x or X between two sides of 1 to 16384.
    const QString sizeRule = " is not a size such as 1280x1005, each side from 1 to 16384";
    QTest::newRow("a size with a capital X") << "Size" << "1280X1005" << none;
    QTest::newRow("a size without x") << "Size" << "1280"
                                      << "its \"Size\" entry \"1280\"" + sizeRule;
    QTest::newRow("a size of no width") << "Size" << "0x1005"
                                        << "its \"Size\" entry \"0x1005\"" + sizeRule;
    QTest::newRow("a size with a sign") << "Size" << "+1280x1005"
                                        << "its \"Size\" entry \"+1280x1005\"" + sizeRule;
    QTest::newRow("a size wider than 16384") << "Size" << "16385x1005"
                                             << "its \"Size\" entry \"16385x1005\"" + sizeRule;
    QTest::newRow("a size of 2^31 rows") << "Size" << "1280x2147483648"
                                         << "its \"Size\" entry \"1280x2147483648\"" + sizeRule;
    QTest::newRow("a size of the largest sides") << "Size" << "16384x16384" << none;
}

void TestScene::read() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, problem);

    SceneEntries entries = DefaultEntries();
    if (value == QStringLiteral("-")) {
        entries.erase(key.toStdString());
    } else {
        entries[key.toStdString()] = value.toStdString();
    }
    const SceneReading reading = ReadScene(entries);
    QCOMPARE(QString::fromStdString(reading.problem), problem);
    QCOMPARE(reading.scene.has_value(), problem.isEmpty());
    if (reading.scene) {
        QVERIFY(SameBits(reading.scene->region, {-1.5f, 1.5f, -1.5f, 1.5f}));
        QCOMPARE(reading.scene->steps, Integer{500});
        QCOMPARE(reading.scene->iterations, Integer{100});
        const ClientSize expected = key != QStringLiteral("Size") ? ClientSize{1280, 1005}
                                    : value == QStringLiteral("-")
                                        ? ClientSize{0, 0}
                                        : ClientSize{value.section(QRegularExpression("[xX]"), 0, 0).toInt(),
                                                     value.section(QRegularExpression("[xX]"), 1, 1).toInt()};
        QVERIFY(reading.scene->client == expected);
    }
}

namespace {

// A minibrot's centre 1e-300 wide: every digit must come back.
const DeepPlace kDeepPlace{
    "-1.945029554375566146064448637584769009862654366822147386528638276195800877121976577982372"
    "4249794943547947200718398039607606541188355146613682033223371246546597350897756188467059774"
    "35797083256098790696862051165755631437293725095353229620335092397366524802096621682474161650"
    "692385661920822860279017887227231078254830156701016492e-151",
    "0.99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
    "9999999999999999999999999999999999999999999999999999999999998396051427426548227306025479349",
    "1e-300"};

SceneEntries DeepEntries() {
    return {{"Engine", "deep"},
            {"Centre", kDeepPlace.centreRe + " " + kDeepPlace.centreIm},
            {"Extent", "1e-300"},
            {"Iterations", "2147483647"},
            {"Size", "1280x1005"}};
}

}  // namespace

void TestScene::deepWrittenAndRead() {
    Scene scene;
    scene.deep = kDeepPlace;
    scene.deepIterations = 2147483647;
    scene.client = {1280, 1005};
    QVERIFY(WriteScene(scene) == DeepEntries());
    const SceneReading back = ReadScene(DeepEntries());
    QVERIFY2(back.scene, back.problem.c_str());
    QVERIFY(*back.scene == scene);
    QCOMPARE(QString::fromStdString(RenderCommandLine(scene, "quarvel", "out.png")),
             QString::fromStdString("quarvel --render out.png --deep --centre " +
                                    kDeepPlace.centreRe + " " + kDeepPlace.centreIm +
                                    " --extent 1e-300 --iterations 2147483647 --size 1280x1005"));
    // Without a size, none is written or read.
    scene.client = {};
    SceneEntries sizeless = DeepEntries();
    sizeless.erase("Size");
    QVERIFY(WriteScene(scene) == sizeless);
    QVERIFY(*ReadScene(sizeless).scene == scene);
}

void TestScene::deepRead_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");  // "-" removes the entry
    QTest::addColumn<QString>("problem");

    QTest::newRow("blanks around the centre") << "Centre" << "  0\t1 " << "";
    QTest::newRow("another engine") << "Engine" << "single"
                                    << "its \"Engine\" entry \"single\" is not \"deep\"";
    QTest::newRow("no centre") << "Centre" << "-" << "it has no \"Centre\" entry";
    QTest::newRow("no extent") << "Extent" << "-" << "it has no \"Extent\" entry";
    QTest::newRow("no iterations") << "Iterations" << "-" << "it has no \"Iterations\" entry";
    QTest::newRow("one number for the centre")
        << "Centre" << "0.25" << "its \"Centre\" entry \"0.25\" is not two decimal numbers";
    QTest::newRow("a decimal comma")
        << "Centre" << "0,5 1" << "its \"Centre\" entry \"0,5 1\" is not two decimal numbers";
    QTest::newRow("a limit beyond 32 bits")
        << "Iterations" << "2147483648"
        << "its \"Iterations\" entry \"2147483648\" is not a whole number from 1 to 2147483647";
    QTest::newRow("no limit") << "Iterations" << "0"
                              << "its \"Iterations\" entry \"0\" is not a whole number from 1 "
                                 "to 2147483647";
    QTest::newRow("an extent of no width")
        << "Extent" << "0" << "its view cannot be drawn: the extent must be positive";
    QTest::newRow("an extent that is no number")
        << "Extent" << "wide"
        << "its view cannot be drawn: the extent is not a decimal number: \"wide\"";
    QTest::newRow("a centre far outside")
        << "Centre" << "100 0" << "its view cannot be drawn: ";
}

// Deep entries with one changed or removed, read as a bookmark is
// (ReadDrawableScene): the scene, or the problem naming the entry (or,
// from the deep engine's checks, the view).
void TestScene::deepRead() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, problem);

    SceneEntries entries = DeepEntries();
    if (value == QStringLiteral("-")) {
        entries.erase(key.toStdString());
    } else {
        entries[key.toStdString()] = value.toStdString();
    }
    const SceneReading reading = deep::ReadDrawableScene(entries);
    QVERIFY2(QString::fromStdString(reading.problem).startsWith(problem),
             reading.problem.c_str());
    QCOMPARE(reading.scene.has_value(), problem.isEmpty());
    // The written form alone reads the view the engine refuses: the refusal
    // is the engine's, the rest the written form's, word for word.
    const bool engines = problem.startsWith(QStringLiteral("its view cannot be drawn"));
    const SceneReading written = ReadScene(entries);
    QCOMPARE(written.scene.has_value(), problem.isEmpty() || engines);
    QCOMPARE(written.problem, engines ? std::string() : reading.problem);
    if (reading.scene) {
        QCOMPARE(reading.scene->deep, (std::optional<DeepPlace>{{"0", "1", "1e-300"}}));
        QCOMPARE(reading.scene->deepIterations, 2147483647);
    }
}

// A number of a bookmark is converted only when it is no longer than a
// centre at the deepest extent needs: 100,100 characters are read and kept
// whole, one more is refused naming the entry, before anything converts.
void TestScene::longNumbersAreBounded() {
    const auto number = [](std::size_t characters) {
        return "0." + std::string(characters - 2, '7');
    };
    SceneEntries entries = DeepEntries();
    entries["Centre"] = number(100100) + " " + number(100100);
    const SceneReading longest = ReadScene(entries);
    QVERIFY2(longest.scene, longest.problem.c_str());
    QCOMPARE(longest.scene->deep->centreRe.size(), std::size_t{100100});
    QVERIFY(longest.scene->deep->centreIm == number(100100));

    entries["Centre"] = number(100100) + " " + number(100101);
    QCOMPARE(QString::fromStdString(ReadScene(entries).problem),
             QString("its \"Centre\" entry holds a number of more than 100100 characters"));
    entries = DeepEntries();
    entries["Extent"] = "1" + std::string(100100, '0') + "e-100200";
    QCOMPARE(QString::fromStdString(ReadScene(entries).problem),
             QString("its \"Extent\" entry holds a number of more than 100100 characters"));
    entries = DefaultEntries();
    entries["Region"] = "-1.5 1.5 -1.5 " + number(100101);
    QCOMPARE(QString::fromStdString(ReadScene(entries).problem),
             QString("its \"Region\" entry holds a number of more than 100100 characters"));
    // A long text that is no number is shown by its start.
    entries = DefaultEntries();
    entries["Steps"] = std::string(1000, 'z');
    QCOMPARE(QString::fromStdString(ReadScene(entries).problem),
             "its \"Steps\" entry \"" + QString(40, 'z') +
                 "...\" is not a whole number from -32768 to 32767");
}

// A colouring of its own goes with the scene, either engine's, into its
// entries ("Colouring", "Palette" for a gradient) and its command line,
// and reads back to the same colouring; without one, none is written.
void TestScene::colouringWrittenAndRead() {
    Colouring custom(ColouringKind::Gradient);
    custom.gradient = {"mine", {{0.0, RGB(1, 2, 3)}, {0.3, RGB(250, 0, 9)}}};
    custom.transfer = Transfer::Histogram;
    custom.blend = Blend::Banded;
    custom.density = 0.1;
    custom.offset = 0.75;
    Colouring builtIn(ColouringKind::Gradient);
    builtIn.gradient = *BuiltInGradient("fire");
    for (const bool deep : {false, true}) {
        for (const Colouring& colouring :
             {Colouring(), Colouring(ColouringKind::DeepRed), builtIn, custom}) {
            Scene scene;
            if (deep) {
                scene.deep = kDeepPlace;
                scene.deepIterations = 1000;
            } else {
                scene.region = {-2.f, 1.f, -1.f, 1.f};
                scene.steps = 300;
                scene.iterations = 200;
            }
            scene.client = {640, 480};
            scene.colouring = colouring;
            const SceneEntries entries = WriteScene(scene);
            QCOMPARE(entries.at("Colouring"), ColouringToText(colouring));
            QCOMPARE(entries.count("Palette"),
                     std::size_t{colouring.kind == ColouringKind::Gradient ? 1u : 0u});
            const SceneReading back = ReadScene(entries);
            QVERIFY2(back.scene, back.problem.c_str());
            QVERIFY(*back.scene == scene);
            const std::string line = RenderCommandLine(scene, "quarvel", "out.png");
            QVERIFY2(line.find(" --colouring " + std::string(colouring.kind == ColouringKind::Gradient
                                                                 ? "'"
                                                                 : "") +
                               ColouringToText(colouring)) != std::string::npos,
                     line.c_str());
            if (colouring == builtIn) {
                QVERIFY2(line.ends_with(" --palette fire"), line.c_str());
            }
            if (colouring == custom) {
                QVERIFY2(line.ends_with(" --palette 'mine=0:#010203,0.3:#fa0009'"), line.c_str());
            }
        }
    }
    Scene plain;
    QCOMPARE(WriteScene(plain).count("Colouring"), std::size_t{0});
    QVERIFY(!ReadScene(DefaultEntries()).scene->colouring);
}

void TestScene::colouringProblemsNamed_data() {
    QTest::addColumn<QString>("colouring");
    QTest::addColumn<QString>("palette");  // "-": no entry
    QTest::addColumn<QString>("problem");
    QTest::newRow("unknown kind") << "blue" << "-" << "its \"Colouring\" entry: \"blue\" is not";
    QTest::newRow("no palette") << "gradient,log" << "-" << "it has no \"Palette\" entry";
    QTest::newRow("bad palette") << "gradient" << "0:#00000" << "its \"Palette\" entry: key colour 1";
    QTest::newRow("unknown palette") << "gradient" << "teal" << "its \"Palette\" entry: \"teal\" is";
}

void TestScene::colouringProblemsNamed() {
    QFETCH(QString, colouring);
    QFETCH(QString, palette);
    QFETCH(QString, problem);
    SceneEntries entries = DefaultEntries();
    entries["Colouring"] = colouring.toStdString();
    if (palette != "-") {
        entries["Palette"] = palette.toStdString();
    }
    const SceneReading reading = ReadScene(entries);
    QVERIFY(!reading.scene);
    QVERIFY2(QString::fromStdString(reading.problem).startsWith(problem), reading.problem.c_str());
}

// The program's name is one shell word in the copied command line.
void TestScene::programNameIsOneShellWord_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("word");
    QTest::newRow("on the PATH") << "quarvel" << "quarvel";
    QTest::newRow("a plain path") << "/home/ann/quarvel/build-run/app/quarvel"
                                  << "/home/ann/quarvel/build-run/app/quarvel";
    QTest::newRow("a blank in the path") << "/home/ann/my builds/quarvel"
                                         << "'/home/ann/my builds/quarvel'";
    QTest::newRow("a quote and a dollar") << "/tmp/it's $HOME/quarvel"
                                          << "'/tmp/it'\\''s $HOME/quarvel'";
}

void TestScene::programNameIsOneShellWord() {
    QFETCH(QString, program);
    QFETCH(QString, word);
    Scene scene;
    scene.region = {-1.5f, 1.5f, -1.5f, 1.5f};
    scene.steps = 500;
    scene.iterations = 100;
    QCOMPARE(QString::fromStdString(RenderCommandLine(scene, program.toStdString(), "out.png")),
             word + " --render out.png --region -1.5 1.5 -1.5 1.5 --steps 500 --iterations 100");
}

QTEST_APPLESS_MAIN(TestScene)
#include "tst_scene.moc"
