// The location file's text: hand-made fixtures read, refused and written
// back, and the zoom's conversion to our extent worked out by hand.
#include <QtTest>

#include "deep/LocationText.h"

using namespace quarvel::deep;

class tst_LocationText : public QObject {
    Q_OBJECT

  private slots:
    void reads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("re");
        QTest::addColumn<QString>("im");
        QTest::addColumn<QString>("zoom");
        QTest::addColumn<int>("iterations");  // 0: none given
        QTest::newRow("plain") << QByteArray("Re: -0.75\nIm: 0.1\nZoom: 1E10\nIterations: 5000\n")
                               << "-0.75"
                               << "0.1"
                               << "1E10" << 5000;
        // CR LF, other programs' lines, blanks and the names' case.
        QTest::newRow("other program's file")
            << QByteArray(
                   "Re: -1.768610493014677074503175653270226520\r\n"
                   "Im:  0.001266613503868717702066411192242601  \r\n"
                   "Zoom: 1.0E1086\r\nIterations: 600100\r\nColors: 255,255,255,\r\n"
                   "InteriorColor: 0,0,0,\r\nSmooth: 1\r\n")
            << "-1.768610493014677074503175653270226520"
            << "0.001266613503868717702066411192242601"
            << "1.0E1086" << 600100;
        QTest::newRow("names in any case, no limit") << QByteArray("re: 0\nIM: 1\nzoom: 4\n") << "0"
                                                     << "1"
                                                     << "4" << 0;
    }
    void reads() {
        QFETCH(QByteArray, text);
        QFETCH(QString, re);
        QFETCH(QString, im);
        QFETCH(QString, zoom);
        QFETCH(int, iterations);
        const LocationReading reading = ReadLocation(text.toStdString());
        QVERIFY2(reading.location, reading.problem.c_str());
        QCOMPARE(QString::fromStdString(reading.location->re), re);
        QCOMPARE(QString::fromStdString(reading.location->im), im);
        QCOMPARE(QString::fromStdString(reading.location->zoom), zoom);
        QCOMPARE(reading.location->iterations.value_or(0), iterations);
        // Written and read back: the same location.
        const LocationReading again = ReadLocation(WriteLocation(*reading.location));
        QVERIFY(again.location);
        QCOMPARE(again.location->re, reading.location->re);
        QCOMPARE(again.location->im, reading.location->im);
        QCOMPARE(again.location->zoom, reading.location->zoom);
        QCOMPARE(again.location->iterations, reading.location->iterations);
    }

    void refuses_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no zoom") << QByteArray("Re: 0\nIm: 0\n") << "no \"Zoom\" line";
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n", 8) << "no \"Re\" line";
        QTest::newRow("comma") << QByteArray("Re: -0,75\nIm: 0\nZoom: 1\n") << "\"Re\" line";
        QTest::newRow("zero zoom") << QByteArray("Re: 0\nIm: 0\nZoom: 0\n") << "positive";
        QTest::newRow("negative zoom") << QByteArray("Re: 0\nIm: 0\nZoom: -5\n") << "positive";
        QTest::newRow("fraction limit")
            << QByteArray("Re: 0\nIm: 0\nZoom: 1\nIterations: 100.5\n") << "Iterations";
        QTest::newRow("limit past 2^31-1")
            << QByteArray("Re: 0\nIm: 0\nZoom: 1\nIterations: 2147483648\n") << "Iterations";
        QTest::newRow("endless digits")
            << QByteArray("Re: 0." + QByteArray(100001, '1') + "\nIm: 0\nZoom: 1\n")
            << "longer than 100000";
    }
    void refuses() {
        QFETCH(QByteArray, text);
        QFETCH(QString, problem);
        const LocationReading reading = ReadLocation(std::string_view(text.data(), text.size()));
        QVERIFY(!reading.location);
        QVERIFY2(reading.problem.find(problem.toStdString()) != std::string::npos,
                 reading.problem.c_str());
    }

    // Extent = 4 / zoom x width / height, by hand: zoom 1 on a square is 4;
    // zoom 2 at 640 x 480 is 2 x 4/3 = 2.6666666666666667 (17 digits);
    // zoom 1e227 at 1024 x 768 is 5.3333333333333333e-227.
    void zoomAndExtent_data() {
        QTest::addColumn<QString>("zoom");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("extent");
        QTest::newRow("square") << "1" << 1024 << 1024 << "4";
        QTest::newRow("4:3") << "2" << 640 << 480 << "2.6666666666666667";
        QTest::newRow("deep") << "1e227" << 1024 << 768 << "5.3333333333333333e-227";
    }
    void zoomAndExtent() {
        QFETCH(QString, zoom);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, extent);
        QCOMPARE(QString::fromStdString(ExtentOfZoom(zoom.toStdString(), width, height).value()),
                 extent);
        // And back: 4 / extent x width / height is the zoom again, to 17 digits.
        const std::string back = ZoomOfExtent(extent.toStdString(), width, height).value();
        const std::string again = ExtentOfZoom(back, width, height).value();
        QCOMPARE(QString::fromStdString(again), extent);
        QVERIFY(!ExtentOfZoom("0", width, height));
        QVERIFY(!ExtentOfZoom(zoom.toStdString(), 0, height));
    }
};

QTEST_APPLESS_MAIN(tst_LocationText)
#include "tst_locationtext.moc"
