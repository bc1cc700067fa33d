// The largest step count with a tiny iteration limit: S = 32767 over 1..2
// on both axes walks 32769 values per axis (rounding carries the walk one
// value beyond S + 1; worked out by stepping the counted-loop rule in a
// separate script). With N = 1 every point is full red, then ForeColor.
// The grid has over a billion points: the plot must end, paint them all in
// order, and not hold anything per point (the resident set stays small).
#include <QtTest>

#include <sys/resource.h>

#include "plotting/bands/modQuarvel.h"
#include "support/CountingSurface.h"
#include "support/RecordingSurface.h"

namespace {

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

class tst_hugegrid : public QObject {
    Q_OBJECT

  private slots:
    void largestStepCount();
};

void tst_hugegrid::largestStepCount() {
    quarvel::testing::CountingSurface surface;
    const quarvel::testing::FixedFields fields("1", "32767");
    const long before = PeakResidentKiB();
    quarvel::PlotRegion(surface, fields, {1.0f, 2.0f, 1.0f, 2.0f});
    const long grownKiB = PeakResidentKiB() - before;

    constexpr qint64 kValues = 32769;
    QCOMPARE(surface.columns, kValues);
    QCOMPARE(surface.rowsOfFirstColumn, kValues);
    QVERIFY(surface.columnsEqual);
    QCOMPARE(surface.colourPSets, kValues * kValues);
    QCOMPARE(surface.foreColorPSets, kValues * kValues);
    QCOMPARE(surface.first[0], 1.0f);
    QCOMPARE(surface.first[1], 1.0f);
    QCOMPARE(surface.last[0], 2.0f);
    QCOMPARE(surface.last[1], 2.0f);
    // A byte per point would be a gigabyte; the walks themselves are 256 KiB.
    qInfo("peak resident set grew by %ld KiB", grownKiB);
    QVERIFY2(grownKiB < 64 * 1024, "the plot held memory in proportion to the grid");
}

QTEST_APPLESS_MAIN(tst_hugegrid)
#include "tst_hugegrid.moc"
