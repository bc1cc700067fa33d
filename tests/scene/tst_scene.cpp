// The written form of a scene: the entries a picture keeps, written and
// read back to the same scene (the region's Singles bit for bit), and the
// problems of entries that are missing or unreadable, each naming its entry.

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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
        scene.client = {1 + i, 2 + i % 7};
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
    QTest::newRow("a size without x") << "Size" << "1280"
                                      << "its \"Size\" entry \"1280\" is not a size such as "
                                         "1280x1005";
    QTest::newRow("a size of no width") << "Size" << "0x1005"
                                        << "its \"Size\" entry \"0x1005\" is not a size such as "
                                           "1280x1005";
    QTest::newRow("a size with a sign") << "Size" << "+1280x1005"
                                        << "its \"Size\" entry \"+1280x1005\" is not a size such "
                                           "as 1280x1005";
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
        const ClientSize expected = key == QStringLiteral("Size") ? ClientSize{0, 0}
                                                                  : ClientSize{1280, 1005};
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
    QCOMPARE(QString::fromStdString(RenderCommandLine(scene, "out.png")),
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

QTEST_APPLESS_MAIN(TestScene)
#include "tst_scene.moc"
