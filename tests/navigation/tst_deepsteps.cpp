// The deep steps in multiple precision, against values worked by hand.
//
// A client of 1000 x 500 pixels on the place centre (-1, 0.5), extent 2:
// the spacing is 2/1000 = 0.002 and client point (x, y) is
// (-1 + (x - 500) * 0.002, 0.5 + (250 - y) * 0.002).

#include <QTest>

#include "deep/MpReal.h"
#include "navigation/DeepSteps.h"

using namespace quarvel;

Q_DECLARE_METATYPE(quarvel::DeepPlace)

namespace {

const ClientSize kClient{1000, 500};
const DeepPlace kPlace{"-1", "0.5", "2"};

// A value to 120 bits: the worked values below are exact there.
double At(const std::string& text, double scale = 1.0) {
    deep::MpReal value = deep::DecimalToMp(text, 120);
    mpfr_mul_d(value.get(), value.get(), scale, MPFR_RNDN);
    return mpfr_get_d(value.get(), MPFR_RNDN);
}

}  // namespace

class DeepStepsTest : public QObject {
    Q_OBJECT

  private slots:
    void steps_data();
    void steps();
    void deepBeyondDoublesKeepsItsDigits();
    void regionOfDeep();
    void placeOfASingleView();
    void previewViews();
};

void DeepStepsTest::steps_data() {
    QTest::addColumn<DeepPlace>("got");
    QTest::addColumn<double>("re");
    QTest::addColumn<double>("im");
    QTest::addColumn<double>("extent");
    // Zoom by 0.5 about (750, 0): that point (-0.5, 1) stays, the centre
    // goes half way to it.
    QTest::newRow("zoom about a point")
        << DeepZoomAbout(kPlace, kClient, {750, 0}, 0.5) << -0.75 << 0.75 << 1.0;
    // 100 pixels right and 50 down: the centre shows what was at (400, 200).
    QTest::newRow("pan by pixels")
        << DeepPanByPixels(kPlace, kClient, 100, 50) << -1.2 << 0.6 << 2.0;
    // A quarter of the width right (0.5), a half of the height (1) up.
    QTest::newRow("pan by extent")
        << DeepPanByExtent(kPlace, kClient, 0.25, 0.5) << -0.5 << 1.0 << 2.0;
    // The box (500, 250)-(600, 260): centre (550, 255), 100 pixels wide.
    QTest::newRow("box as wide as it is")
        << *DeepBox(kPlace, kClient, {600, 260}, {500, 250}) << -0.9 << 0.49 << 0.2;
    // The box (500, 250)-(510, 350): 100 high, in the client's shape 200.
    QTest::newRow("box as high as it is")
        << *DeepBox(kPlace, kClient, {500, 250}, {510, 350}) << -0.99 << 0.4 << 0.4;
}

void DeepStepsTest::steps() {
    QFETCH(DeepPlace, got);
    QFETCH(double, re);
    QFETCH(double, im);
    QFETCH(double, extent);
    QCOMPARE(At(got.centreRe), re);
    QCOMPARE(At(got.centreIm), im);
    QCOMPARE(At(got.extent), extent);
}

void DeepStepsTest::deepBeyondDoublesKeepsItsDigits() {
    // At extent 1e-300 a pan of 1000 pixels (the whole width) moves the
    // centre by exactly 1e-300, which a double beside -1 cannot hold; the
    // digits written place it to some 1e-310, a 1e-10 part of the move.
    const DeepPlace deep{"-1", "0", "1e-300"};
    const DeepPlace moved = DeepPanByPixels(deep, kClient, -1000, 0);
    deep::MpReal re = deep::DecimalToMp(moved.centreRe, 1200);
    mpfr_add_ui(re.get(), re.get(), 1, MPFR_RNDN);
    mpfr_mul(re.get(), re.get(), deep::DecimalToMp("1e300", 1200).get(), MPFR_RNDN);
    QVERIFY(std::fabs(mpfr_get_d(re.get(), MPFR_RNDN) - 1.0) < 1e-8);
    QVERIFY(!DeepBox(deep, kClient, {5, 5}, {5, 5}));
}

void DeepStepsTest::regionOfDeep() {
    // Corners (-2, 1)-(0, 0): Singles hold them exactly.
    const std::optional<Region> region = RegionOfDeep(kPlace, kClient);
    QVERIFY(region);
    QCOMPARE(region->XLow, -2.0f);
    QCOMPARE(region->XHigh, 0.0f);
    QCOMPARE(region->YLow, 0.0f);
    QCOMPARE(region->YHigh, 1.0f);
    // 1e-10 wide at -1: Singles there are 1.2e-7 apart.
    QVERIFY(!RegionOfDeep(DeepPlace{"-1", "0", "1e-10"}, kClient));
    QVERIFY(!RegionOfDeep(kPlace, ClientSize{0, 0}));
}

void DeepStepsTest::placeOfASingleView() {
    // The view (-0.5, 0.25)-(0.25, -0.125): centre (-0.125, 0.0625), width 0.75.
    const DeepPlace place = DeepPlaceOf(PreciseView{-0.5, 0.25, 0.25, -0.125});
    QCOMPARE(At(place.centreRe), -0.125);
    QCOMPARE(At(place.centreIm), 0.0625);
    QCOMPARE(At(place.extent), 0.75);
}

// Where a step's view lies in the picture before it, in that picture's
// pixels: a zoom by 0.5 keeping the point at (750.5, 125.5) puts the new
// view's 500 x 250 pixels at (375.25, 62.75); a pan of 0.2 to the right is
// 100 pixels; a pan of a whole width at 1e-300 is still 1000 pixels. The
// place's own corners, as the default engine's views are given.
void DeepStepsTest::previewViews() {
    const auto zoomed = DeepStepView(kPlace, DeepZoomAbout(kPlace, kClient, {750.5, 125.5}, 0.5),
                                     kClient);
    QVERIFY(zoomed);
    QCOMPARE(*zoomed, (ViewCorners{375.25f, 62.75f, 875.25f, 312.75f}));
    const auto panned = DeepStepView(kPlace, DeepPlace{"-0.8", "0.5", "2"}, kClient);
    QVERIFY(panned);
    QCOMPARE(*panned, (ViewCorners{100.0f, 0.0f, 1100.0f, 500.0f}));
    const DeepPlace deep{"-1", "0", "1e-300"};
    const auto far = DeepStepView(deep, DeepPanByPixels(deep, kClient, -1000, 0), kClient);
    QVERIFY(far);
    QCOMPARE(*far, (ViewCorners{1000.0f, 0.0f, 2000.0f, 500.0f}));
    QVERIFY(!DeepStepView(kPlace, kPlace, ClientSize{0, 0}));

    const auto corners = CornersOfDeep(kPlace, kClient);
    QVERIFY(corners);
    QCOMPARE(*corners, (ViewCorners{-2.0f, 1.0f, 0.0f, 0.0f}));
    // 1e-10 wide at -1: both sides round to the same Single.
    QVERIFY(!CornersOfDeep(DeepPlace{"-1", "0", "1e-10"}, kClient));
}

QTEST_APPLESS_MAIN(DeepStepsTest)
#include "tst_deepsteps.moc"
