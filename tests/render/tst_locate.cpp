// The real program's --locate: the feature's lines, checked against the
// definition of the feature (an orbit computed here in long double), its
// exit statuses, and the printed view rendered with --deep showing both
// escaping and never-escaping pixels (not a flat picture).

#include <cmath>
#include <cstring>
#include <complex>
#include <set>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run Quarvel(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(QUARVEL_BINARY), arguments);
    process.waitForFinished(240000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The value of a line "name V1 [V2]" of the output.
QStringList Line(const QString& out, const QString& name) {
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        QStringList words = line.split(QLatin1Char(' '));
        if (words.size() > 1 && words[0] == name) {
            words.removeFirst();
            return words;
        }
    }
    return {};
}

using Cx = std::complex<long double>;

Cx Orbit(Cx c, int n) {
    Cx z = 0;
    for (int k = 0; k < n; ++k) {
        z = z * z + c;
    }
    return z;
}

}  // namespace

class tst_locate : public QObject {
    Q_OBJECT

  private slots:
    void findsTheFeature_data();
    void findsTheFeature();
    void statuses_data();
    void statuses();
    void benchmarkLocationsRender_data();
    void benchmarkLocationsRender();
};

void tst_locate::findsTheFeature_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("re");
    QTest::addColumn<QString>("im");
    QTest::addColumn<QString>("extent");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("preperiod");
    // The opening view: the period-3 minibrot on the real axis, the lowest
    // period the main cardioid does not already fill.
    QTest::newRow("minibrot in the opening view") << "minibrot" << "-0.5" << "0" << "3" << 3 << 0;
    // Near -1.94: the period-4 minibrot of nucleus -1.9407998065294848.
    QTest::newRow("minibrot near -1.94") << "minibrot" << "-1.94" << "0" << "0.05" << 4 << 0;
    // The tip, c = -2: z 0, -2, 2, 2, ...: preperiod 2, period 1.
    QTest::newRow("misiurewicz tip") << "misiurewicz" << "-1.9999" << "0" << "0.01" << 1 << 2;
}

// The printed centre satisfies the feature's equation to within the
// long double's reach, the printed period (and preperiod) is the least,
// and the printed view renders with --deep into a picture of more than
// one colour.
void tst_locate::findsTheFeature() {
    QFETCH(QString, kind);
    QFETCH(QString, re);
    QFETCH(QString, im);
    QFETCH(QString, extent);
    QFETCH(int, period);
    QFETCH(int, preperiod);
    const Run run = Quarvel({"--locate", kind, "--centre", re, im, "--extent", extent});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList centre = Line(run.out, "centre");
    QCOMPARE(centre.size(), 2);
    QCOMPARE(Line(run.out, "period"), QStringList{QString::number(period)});
    QCOMPARE(Line(run.out, "preperiod").isEmpty(), preperiod == 0);
    if (preperiod > 0) {
        QCOMPARE(Line(run.out, "preperiod"), QStringList{QString::number(preperiod)});
    }
    const Cx c(std::strtold(centre[0].toLatin1().constData(), nullptr),
               std::strtold(centre[1].toLatin1().constData(), nullptr));
    if (preperiod == 0) {
        QVERIFY2(std::abs(Orbit(c, period)) < 1e-8L, qPrintable(run.out));
        for (int d = 1; d < period; ++d) {
            QVERIFY(std::abs(Orbit(c, d)) > 1e-3L);
        }
    } else {
        QVERIFY(std::abs(Orbit(c, preperiod + period) - Orbit(c, preperiod)) < 1e-8L);
        QVERIFY(std::abs(Orbit(c, preperiod - 1 + period) - Orbit(c, preperiod - 1)) > 1e-3L);
    }
    const QStringList view = Line(run.out, "extent");
    QCOMPARE(view.size(), 1);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString out = folder.filePath("feature.png");
    const Run render = Quarvel({"--render", out, "--deep", "--centre", centre[0], centre[1],
                                "--extent", view[0], "--iterations", "1000", "--size", "40x30"});
    QVERIFY2(render.status == 0, qPrintable(render.err));
    const QImage picture = QImage(out).convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int j = 0; j < picture.height(); ++j) {
        for (int i = 0; i < picture.width(); ++i) {
            colours.insert(picture.pixel(i, j));
        }
    }
    QVERIFY2(colours.size() > 2, qPrintable(QString::number(colours.size())));
}

void tst_locate::statuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("all escape") << QStringList{"--locate", "minibrot", "--centre", "3", "3",
                                              "--extent", "0.01"}
                                << 1 << "escapes";
    QTest::newRow("unknown kind") << QStringList{"--locate", "bulb", "--centre", "0", "0",
                                                 "--extent", "1"}
                                  << 2 << "minibrot or misiurewicz";
    QTest::newRow("no extent") << QStringList{"--locate", "minibrot", "--centre", "0", "0"} << 2
                               << "missing --extent";
    QTest::newRow("with a render") << QStringList{"--locate", "minibrot", "--centre", "0", "0",
                                                  "--extent", "1", "--render", "x.png"}
                                   << 2 << "--render cannot be combined with --locate";
    QTest::newRow("bad limit") << QStringList{"--locate", "minibrot", "--centre", "0", "0",
                                              "--extent", "1", "--iterations", "0"}
                               << 2 << "--iterations needs";
    QTest::newRow("bad centre") << QStringList{"--locate", "minibrot", "--centre", "x", "0",
                                               "--extent", "1"}
                                << 2 << "--locate:";
}

void tst_locate::statuses() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run run = Quarvel(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void tst_locate::benchmarkLocationsRender_data() {
    QTest::addColumn<QString>("re");
    QTest::addColumn<QString>("im");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QString>("iterations");
    QFile list(QStringLiteral(QUARVEL_LOCATIONS));
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!list.atEnd()) {
        const QString line = QString::fromLatin1(list.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(words.size(), 5);
        QTest::newRow(qPrintable(words[0])) << words[1] << words[2] << words[3] << words[4];
        ++rows;
    }
    QCOMPARE(rows, 3);
}

// Each public benchmark location as a location file (CR LF lines, names in
// the other programs' case): rendered --from it at a small size, not flat;
// the location written beside the picture reads back to the same centre
// and limit, and renders the same picture again.
void tst_locate::benchmarkLocationsRender() {
    QFETCH(QString, re);
    QFETCH(QString, im);
    QFETCH(QString, zoom);
    QFETCH(QString, iterations);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString in = folder.filePath("in.kfr");
    {
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("Re: " + re + "\r\nIm: " + im + "\r\nZoom: " + zoom + "\r\nIterations: " +
                    iterations + "\r\nIterDiv: 1.000000\r\n")
                       .toLatin1());
    }
    const QString picture = folder.filePath("picture.png");
    const QString out = folder.filePath("out.kfr");
    const QString npy = folder.filePath("counts.npy");
    const Run run = Quarvel({"--render", picture, "--from", in, "--size", "24x24", "--location",
                             out, "--counts", npy});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QImage image = QImage(picture).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(24, 24));
    QCOMPARE(image.text("Iterations"), iterations);
    // Not flat: more than one count (the colour rule may give a narrow band
    // of counts one red), some escaped.
    QFile countsFile(npy);
    QVERIFY(countsFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = countsFile.readAll();
    QVERIFY(bytes.size() > 10);
    const int header = static_cast<unsigned char>(bytes[8]) + 256 * static_cast<unsigned char>(bytes[9]);
    QCOMPARE(bytes.size(), 10 + header + 4 * 24 * 24);
    std::set<std::int32_t> counts;
    for (int k = 0; k < 24 * 24; ++k) {
        std::int32_t n = 0;
        std::memcpy(&n, bytes.constData() + 10 + header + 4 * k, 4);
        counts.insert(n);
    }
    QVERIFY2(counts.size() > 1 && *counts.rbegin() >= 0, "a flat picture");

    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(written.readAll());
    QVERIFY(text.contains("Re: " + re + "\n"));
    QVERIFY(text.contains("Im: " + im + "\n"));
    QVERIFY(text.contains("Iterations: " + iterations + "\n"));
    // Square: the extent is 4 / Zoom, and Zoom reads back to the same value.
    const QString written_zoom = text.section("Zoom: ", 1).section('\n', 0, 0);
    QVERIFY2(std::fabs(written_zoom.section('e', 0, 0, QString::SectionCaseInsensitiveSeps).toDouble() /
                           zoom.section('e', 0, 0, QString::SectionCaseInsensitiveSeps).toDouble() -
                       1) < 1e-12 &&
                 written_zoom.section(QRegularExpression("[eE]"), 1).toInt() ==
                     zoom.section(QRegularExpression("[eE]"), 1).toInt(),
             qPrintable(written_zoom + " for " + zoom));
    const QString again = folder.filePath("again.png");
    const Run rerun = Quarvel({"--render", again, "--from", out, "--size", "24x24"});
    QVERIFY2(rerun.status == 0, qPrintable(rerun.err));
    QCOMPARE(QImage(again).convertToFormat(QImage::Format_RGB32), image);
}

QTEST_GUILESS_MAIN(tst_locate)
#include "tst_locate.moc"
