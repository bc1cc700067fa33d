// The outcome buffer: the planes asked for and no others, every pixel
// cleared to "no sample point" (NaN beside it), the memory it reports
// worked out by hand, its bound, and the count a file keeps for each code.

#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "colour/Outcomes.h"

using namespace quarvel;

class tst_outcomes : public QObject {
    Q_OBJECT

  private slots:
    void planesAndTheirMemory_data();
    void planesAndTheirMemory();
    void aNewBufferHoldsNoSamplePoint_data();
    void aNewBufferHoldsNoSamplePoint();
    void clearRowsClearsThoseRowsOnly();
    void theBoundIsKept();
    void badSizesAreRefused();
    void theFileFoldsTheDiscIntoNeverEscaped();
};

void tst_outcomes::planesAndTheirMemory_data() {
    QTest::addColumn<bool>("finalZ");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<bool>("distance");
    QTest::addColumn<qulonglong>("bytes");
    // 100 x 50 = 5000 pixels: 4 bytes of count each, 16 of final z (two
    // doubles), 8 of smooth value, 8 of distance.
    QTest::newRow("counts only") << false << false << false << 20000ull;
    QTest::newRow("final z") << true << false << false << 100000ull;
    QTest::newRow("smooth") << false << true << false << 60000ull;
    QTest::newRow("distance") << false << false << true << 60000ull;
    QTest::newRow("every plane") << true << true << true << 180000ull;
}

void tst_outcomes::planesAndTheirMemory() {
    QFETCH(bool, finalZ);
    QFETCH(bool, smooth);
    QFETCH(bool, distance);
    QFETCH(qulonglong, bytes);
    const OutcomePlanes planes{finalZ, smooth, distance};
    const Outcomes outcomes(100, 50, 1000, planes, 3);
    QCOMPARE(outcomes.Width(), 100);
    QCOMPARE(outcomes.Height(), 50);
    QCOMPARE(outcomes.Limit(), 1000);
    QCOMPARE(outcomes.Pixels(), std::size_t{5000});
    QVERIFY(outcomes.Planes() == planes);
    QCOMPARE(static_cast<qulonglong>(outcomes.Bytes()), bytes);
    QCOMPARE(static_cast<qulonglong>(Outcomes::BytesFor(100, 50, planes)), bytes);
    QCOMPARE(outcomes.Counts().size(), std::size_t{5000});
    QCOMPARE(outcomes.FinalRe().size(), finalZ ? std::size_t{5000} : 0);
    QCOMPARE(outcomes.FinalIm().size(), finalZ ? std::size_t{5000} : 0);
    QCOMPARE(outcomes.Smooth().size(), smooth ? std::size_t{5000} : 0);
    QCOMPARE(outcomes.Distance().size(), distance ? std::size_t{5000} : 0);
}

void tst_outcomes::aNewBufferHoldsNoSamplePoint_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("threads");
    QTest::newRow("one pixel") << 1 << 1 << 0;
    QTest::newRow("one thread") << 300 << 200 << 1;
    // Strips of 16384 / 1921 = 8 rows, the last of 1085 - 135 * 8 = 5.
    QTest::newRow("every thread, a short last strip") << 1921 << 1085 << 0;
    QTest::newRow("a column") << 1 << 40000 << 4;
}

void tst_outcomes::aNewBufferHoldsNoSamplePoint() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, threads);
    const Outcomes outcomes(width, height, 7, {true, true, true}, threads);
    QCOMPARE(std::count(outcomes.Counts().begin(), outcomes.Counts().end(), kCountUnpainted),
             static_cast<std::ptrdiff_t>(outcomes.Pixels()));
    for (const std::span<const double> plane :
         {outcomes.FinalRe(), outcomes.FinalIm(), outcomes.Smooth(), outcomes.Distance()}) {
        QVERIFY(std::all_of(plane.begin(), plane.end(), [](double v) { return std::isnan(v); }));
    }
    QCOMPARE(outcomes.CountAt(width - 1, height - 1), kCountUnpainted);
}

void tst_outcomes::clearRowsClearsThoseRowsOnly() {
    Outcomes outcomes(3, 4, 10, {false, true, false}, 2);
    std::fill(outcomes.Counts().begin(), outcomes.Counts().end(), 5);
    std::fill(outcomes.Smooth().begin(), outcomes.Smooth().end(), 1.5);
    outcomes.ClearRows(1, 3);
    // Rows 1 and 2 (pixels 3 .. 8) cleared, rows 0 and 3 as they were.
    const std::vector<std::int32_t> want{5, 5, 5, -2, -2, -2, -2, -2, -2, 5, 5, 5};
    QCOMPARE(std::vector<std::int32_t>(outcomes.Counts().begin(), outcomes.Counts().end()), want);
    for (std::size_t k = 0; k < 12; ++k) {
        QCOMPARE(std::isnan(outcomes.Smooth()[k]), k >= 3 && k < 9);
    }
    QCOMPARE(outcomes.CountAt(2, 0), 5);
    QCOMPARE(outcomes.CountAt(0, 1), kCountUnpainted);
    // Beyond the picture: only what lies inside.
    outcomes.ClearRows(3, 99);
    QCOMPARE(outcomes.CountAt(1, 3), kCountUnpainted);
    QCOMPARE(outcomes.CountAt(1, 0), 5);
}

void tst_outcomes::theBoundIsKept() {
    // 1000 x 1000 counts: 4,000,000 bytes.
    QCOMPARE(Outcomes(1000, 1000, 5, {}, 0, 4000000).Bytes(), std::size_t{4000000});
    QVERIFY_THROWS_EXCEPTION(OutcomesTooLarge, Outcomes(1000, 1000, 5, {}, 0, 3999999));
    // The bound is for every plane: with a smooth value, 12,000,000.
    QVERIFY_THROWS_EXCEPTION(OutcomesTooLarge, Outcomes(1000, 1000, 5, {false, true, false}, 0,
                                                        11999999));
    // An OutcomesTooLarge is a want of memory to those who report one.
    try {
        Outcomes(1000, 1000, 5, {}, 0, 1);
        QFAIL("no exception");
    } catch (const std::bad_alloc& error) {
        QVERIFY(QByteArray(error.what()).contains("more memory than they may take"));
    }
    // The largest deep picture's counts, 2^31 pixels of 4 bytes, are the
    // default bound; with a plane beside them they exceed it (nothing is
    // allocated to find out).
    QCOMPARE(Outcomes::BytesFor(65536, 32768, {}), Outcomes::kMostBytes);
    QVERIFY(Outcomes::BytesFor(65536, 32768, {false, true, false}) > Outcomes::kMostBytes);
    QVERIFY_THROWS_EXCEPTION(OutcomesTooLarge, Outcomes(65536, 32768, 5, {false, true, false}));
    if constexpr (sizeof(std::size_t) == 8) {
        // 2^31 x 2^31 pixels of 36 bytes overflow 64 bits: no figure.
        const int most = std::numeric_limits<int>::max();
        QCOMPARE(Outcomes::BytesFor(most, most, {true, true, true}), std::size_t{0});
    }
}

void tst_outcomes::badSizesAreRefused() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Outcomes(0, 5, 10));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Outcomes(5, -1, 10));
    QCOMPARE(Outcomes::BytesFor(-1, 5, {}), std::size_t{0});
}

void tst_outcomes::theFileFoldsTheDiscIntoNeverEscaped() {
    // The file of counts knows -1 for both, -2 for no sample point.
    QCOMPARE(FileCountOf(kOutcomeDisc), -1);
    QCOMPARE(FileCountOf(kOutcomeNeverEscaped), -1);
    QCOMPARE(FileCountOf(kOutcomeUnpainted), -2);
    QCOMPARE(FileCountOf(0), 0);
    QCOMPARE(FileCountOf(41), 41);
    // Three codes, all apart.
    QVERIFY(kOutcomeDisc != kOutcomeNeverEscaped && kOutcomeDisc != kOutcomeUnpainted &&
            kOutcomeNeverEscaped != kOutcomeUnpainted);
}

QTEST_GUILESS_MAIN(tst_outcomes)
#include "tst_outcomes.moc"
