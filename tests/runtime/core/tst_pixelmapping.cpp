// The mapping between a surface's user coordinates and its pixels: a pixel
// read as a user point and painted again lands on itself, and a mapping keeps
// its pixel scale on a surface that has grown since its Scale.

#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

#include "runtime/core/PixelMapping.h"
#include "support/Exact.h"

using namespace quarvel;
using quarvel::testing::Exact;

namespace {

struct View {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

QString Num(double v) {
    return QString::number(v, 'g', 9);
}

// A pixel as text, so that a failed comparison shows both sides.
QString At(std::optional<Pixel> pixel) {
    return pixel ? QStringLiteral("(%1, %2)").arg(pixel->x).arg(pixel->y)
                 : QStringLiteral("nothing");
}

// Every pixel of a width x height surface, mapped to a user point and back.
// Empty when all land on themselves, otherwise the first that does not and
// how many.
QString RoundTrip(const PixelMapping& mapping, int width, int height) {
    QString first;
    long failures = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel pixel{x, y};
            const UserPoint point = mapping.ToUser(pixel);
            const std::optional<Pixel> back = mapping.ToPixel(point.x, point.y);
            if (back && *back == pixel) {
                continue;
            }
            if (failures++ == 0) {
                first = QStringLiteral("pixel (%1, %2) -> (%3, %4) -> ")
                            .arg(x)
                            .arg(y)
                            .arg(Num(point.x), Num(point.y));
                first += back ? QStringLiteral("(%1, %2)").arg(back->x).arg(back->y)
                              : QStringLiteral("nothing");
            }
        }
    }
    return failures == 0 ? QString()
                         : QStringLiteral("%1 pixels; first %2").arg(failures).arg(first);
}

}  // namespace

Q_DECLARE_METATYPE(View)

class TestPixelMapping : public QObject {
    Q_OBJECT

  private slots:
    void roundTrip_data();
    void roundTrip();
    void cornersAndCentres();
    void keepsItsScaleOnAGrownSurface();
    void twipsBeforeAnyScale();
    void pointsBeyondAnySurface_data();
    void pointsBeyondAnySurface();
};

void TestPixelMapping::roundTrip_data() {
    QTest::addColumn<View>("view");

    QTest::newRow("default") << View{-2.0f, 1.5f, 2.0f, -1.5f};
    QTest::newRow("half a turn") << View{2.0f, -1.5f, -2.0f, 1.5f};
    QTest::newRow("y growing downward") << View{-2.0f, -1.5f, 2.0f, 1.5f};
    // About eight Singles to a pixel.
    QTest::newRow("deep zoom, width 1e-5") << View{0.01f, 0.0050075f, 0.01001f, 0.005f};
    QTest::newRow("deep zoom around the origin") << View{-5e-6f, 3.75e-6f, 5e-6f, -3.75e-6f};
    // Just over one Single to a pixel in x.
    QTest::newRow("deep zoom near -0.75") << View{-0.75005f, 0.1000375f, -0.74995f, 0.0999625f};
    QTest::newRow("the whole Single range") << View{-3e38f, 2.25e38f, 3e38f, -2.25e38f};
}

void TestPixelMapping::roundTrip() {
    QFETCH(View, view);
    const PixelMapping mapping =
        PixelMapping::FromScale(view.x1, view.y1, view.x2, view.y2, 1280, 1024);
    const QString failed = RoundTrip(mapping, 1280, 1024);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestPixelMapping::cornersAndCentres() {
    // 800 x 600 pixels over 4 x 3 units: 200 pixels to a unit, y upward.
    const PixelMapping mapping = PixelMapping::FromScale(-2.0f, 1.5f, 2.0f, -1.5f, 800, 600);
    QCOMPARE(At(mapping.ToPixel(-2.0f, 1.5f)), QStringLiteral("(0, 0)"));
    QCOMPARE(At(mapping.ToPixel(1.9999999f, -1.4999999f)), QStringLiteral("(799, 599)"));
    // The bottom-right corner is the edge beyond the last pixel.
    QCOMPARE(At(mapping.ToPixel(2.0f, -1.5f)), QStringLiteral("(800, 600)"));
    QCOMPARE(At(mapping.ToPixel(0.0f, 0.0f)), QStringLiteral("(400, 300)"));
    // Left of the surface: a negative pixel, which a surface drops.
    QCOMPARE(At(mapping.ToPixel(-2.1f, 0.0f)), QStringLiteral("(-20, 300)"));

    const UserPoint first = mapping.ToUser({0, 0});
    QCOMPARE(Exact(first.x), Exact(-1.9975f));
    QCOMPARE(Exact(first.y), Exact(1.4975f));
    const UserPoint last = mapping.ToUser({799, 599});
    QCOMPARE(Exact(last.x), Exact(1.9975f));
    QCOMPARE(Exact(last.y), Exact(-1.4975f));
}

void TestPixelMapping::keepsItsScaleOnAGrownSurface() {
    // Made for 800 x 600, used after the surface grew to 1280 x 1024.
    const PixelMapping mapping = PixelMapping::FromScale(-2.0f, 1.5f, 2.0f, -1.5f, 800, 600);
    QCOMPARE(Exact(mapping.pixelsPerUnitX()), Exact(200.0));
    QCOMPARE(Exact(mapping.pixelsPerUnitY()), Exact(-200.0));

    // Points beyond the old corner lie on the new pixels, at the old scale.
    QCOMPARE(At(mapping.ToPixel(3.0f, -2.5f)), QStringLiteral("(1000, 800)"));
    const UserPoint corner = mapping.ToUser({1279, 1023});
    QCOMPARE(Exact(corner.x), Exact(4.3975f));
    QCOMPARE(Exact(corner.y), Exact(-3.6175f));
    // A point painted before the resize keeps its pixel.
    QCOMPARE(At(mapping.ToPixel(-1.9975f, 1.4975f)), QStringLiteral("(0, 0)"));

    const QString failed = RoundTrip(mapping, 1280, 1024);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestPixelMapping::twipsBeforeAnyScale() {
    // Fifteen twips to a pixel, the origin at the top-left, y downward.
    const PixelMapping mapping;
    QCOMPARE(At(mapping.ToPixel(150.0f, 300.0f)), QStringLiteral("(10, 20)"));
    QCOMPARE(At(mapping.ToPixel(164.9f, 0.0f)), QStringLiteral("(10, 0)"));
    const UserPoint centre = mapping.ToUser({10, 20});
    QCOMPARE(Exact(centre.x), Exact(157.5f));
    QCOMPARE(Exact(centre.y), Exact(307.5f));
}

void TestPixelMapping::pointsBeyondAnySurface_data() {
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");

    QTest::newRow("far right") << 1e30f << 0.0f;
    QTest::newRow("far above") << 0.0f << 1e30f;
    QTest::newRow("far left") << -1e30f << 0.0f;
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 0.0f;
    QTest::newRow("not a number") << 0.0f << std::numeric_limits<float>::quiet_NaN();
}

void TestPixelMapping::pointsBeyondAnySurface() {
    QFETCH(float, x);
    QFETCH(float, y);
    const PixelMapping mapping = PixelMapping::FromScale(-2.0f, 1.5f, 2.0f, -1.5f, 800, 600);
    QCOMPARE(At(mapping.ToPixel(x, y)), QStringLiteral("nothing"));
}

QTEST_APPLESS_MAIN(TestPixelMapping)
#include "tst_pixelmapping.moc"
