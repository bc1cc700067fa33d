// The parallel PNG encoder read back by three decoders that share none of
// its code: libpng (through Qt), ImageMagick and a reader written with
// Python's zlib alone. Each must find the same pixels and text entries,
// whether the rows make one strip, two or many; a sink that fails stops
// the encoding on every thread.

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "picture/PngEncoder.h"

using namespace quarvel;

#if defined(__SANITIZE_THREAD__)
// The decoders are started (fork and exec) while the encoder's threads
// live; what the child does before its exec is no thread of ours.
extern "C" const char* __tsan_default_options() {
    return "die_after_fork=0";
}
#endif

namespace {

// Flat areas, gradients and noise, so that each filter the encoder chooses
// from wins on some rows; the same picture every run.
QImage TestPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    unsigned state = 12345u + static_cast<unsigned>(width) * 31u + static_cast<unsigned>(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const int noise = static_cast<int>(state >> 24);
            QRgb pixel = 0;
            switch ((x / 37 + y / 23) % 4) {
                case 0:
                    pixel = qRgb(200, 30, 30);
                    break;
                case 1:
                    pixel = qRgb(x & 255, y & 255, (x + y) & 255);
                    break;
                case 2:
                    pixel = qRgb(noise, noise / 2, 255 - noise);
                    break;
                default:
                    pixel = qRgb((x * y) & 255, 0, (x ^ y) & 255);
                    break;
            }
            image.setPixel(x, y, pixel);
        }
    }
    return image;
}

QByteArray RgbBytes(const QImage& image) {
    QByteArray bytes;
    bytes.reserve(image.width() * image.height() * 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            bytes.append(static_cast<char>(qRed(pixel)));
            bytes.append(static_cast<char>(qGreen(pixel)));
            bytes.append(static_cast<char>(qBlue(pixel)));
        }
    }
    return bytes;
}

const std::vector<PngText> kTexts = {
    {"Region", "-1.5 1.5 -1.5 1.5"},
    {"Steps", "500 \xc3\xa9"},              // Latin-1: a tEXt entry
    {"Iterations", "100 \xe2\x86\x92 9"},  // beyond Latin-1: an iTXt entry
};

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run RunTool(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// What the Python reader prints of a file (its lines; its error when it
// fails), and what it should for a picture of these bytes with kTexts.
QStringList PythonReads(const QString& path) {
    const QString python = Tool("python3");
    if (python.isEmpty()) {
        return {"python3 is missing: run scripts/setup.sh"};
    }
    const Run reader = RunTool(python, {QStringLiteral(QUARVEL_PNG_READER), path});
    if (reader.status != 0) {
        return {QString::fromUtf8(reader.err)};
    }
    return QString::fromUtf8(reader.out).trimmed().split('\n');
}

QStringList Expected(int width, int height, const QByteArray& samples) {
    QStringList expected{QString::number(width), QString::number(height),
                         QString::fromLatin1(
                             QCryptographicHash::hash(samples, QCryptographicHash::Sha256).toHex())};
    for (const PngText& entry : kTexts) {
        expected << QString::fromStdString(entry.key + "=" + entry.text);
    }
    return expected;
}

}  // namespace

class PngEncoderTest : public QObject {
    Q_OBJECT

  private slots:
    void decodersReadThePicture_data();
    void decodersReadThePicture();
    void failingSinkStopsEveryThread();
    void sixteenBitsReadBack_data();
    void sixteenBitsReadBack();
};

void PngEncoderTest::decodersReadThePicture_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("strips");  // as planned, checked first
    QTest::newRow("1x1") << 1 << 1 << 4 << 1;
    QTest::newRow("16384x1") << 16384 << 1 << 4 << 1;
    QTest::newRow("one strip") << 300 << 200 << 4 << 1;
    QTest::newRow("two strips") << 300 << 400 << 4 << 2;
    QTest::newRow("many strips") << 300 << 1800 << 4 << 7;
    QTest::newRow("many strips, one thread") << 300 << 1800 << 1 << 1;
}

void PngEncoderTest::decodersReadThePicture() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, threads);
    QFETCH(int, strips);
    QCOMPARE(PlanStrips(width, height, threads).strips, strips);

    const QImage picture = TestPicture(width, height);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("picture.png");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const bool written = EncodePng(
            {picture.constBits(), picture.bytesPerLine(), width, height}, kTexts,
            [&file](const std::uint8_t* bytes, std::size_t count) {
                return file.write(reinterpret_cast<const char*>(bytes),
                                  static_cast<qint64>(count)) == static_cast<qint64>(count);
            },
            threads);
        QVERIFY(written);
    }
    const QByteArray rgb = RgbBytes(picture);

    // libpng, through Qt.
    const QImage read(path);
    QCOMPARE(read.size(), QSize(width, height));
    QVERIFY(read.convertToFormat(QImage::Format_RGB32) == picture);
    for (const PngText& entry : kTexts) {
        QCOMPARE(read.text(QString::fromStdString(entry.key)), QString::fromStdString(entry.text));
    }

    // ImageMagick: the pixels as raw RGB, the tEXt entries as properties in
    // the bytes stored (Latin-1); ImageMagick 6 reads no iTXt entry, which
    // libpng and the Python reader check. Debian's policy
    // stops at 16000 pixels a side: a policy of the test's own lets the
    // widest picture through.
    const QString convert = Tool("convert");
    QVERIFY2(!convert.isEmpty(), "ImageMagick's convert is missing: run scripts/setup.sh");
    {
        QFile policy(folder.filePath("policy.xml"));
        QVERIFY(policy.open(QIODevice::WriteOnly));
        policy.write("<policymap>\n"
                     "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                     "</policymap>\n");
    }
    QProcessEnvironment magick = QProcessEnvironment::systemEnvironment();
    magick.insert("MAGICK_CONFIGURE_PATH", folder.path());
    const Run pixels = RunTool(convert, {path, "-depth", "8", "rgb:-"}, magick);
    QVERIFY2(pixels.status == 0, pixels.err.constData());
    QVERIFY(pixels.out == rgb);
    const Run texts = RunTool(convert, {path, "-format", "%[Region]\n%[Steps]", "info:"}, magick);
    QVERIFY2(texts.status == 0, texts.err.constData());
    const QList<QByteArray> properties = texts.out.split('\n');
    QCOMPARE(properties.size(), 2);
    QCOMPARE(QString::fromLatin1(properties[0]), QString::fromStdString(kTexts[0].text));
    QCOMPARE(QString::fromLatin1(properties[1]), QString::fromStdString(kTexts[1].text));

    // Python's zlib: CRCs, the one zlib stream and its check value, the
    // filters undone.
    QCOMPARE(PythonReads(path), Expected(width, height, rgb));
}

// A sink that refuses at some point, early or late: EncodePng returns
// false and no thread is left waiting for its turn.
void PngEncoderTest::failingSinkStopsEveryThread() {
    const QImage picture = TestPicture(300, 1800);
    for (const std::size_t allowed : {std::size_t{0}, std::size_t{40}, std::size_t{200000}}) {
        std::size_t taken = 0;
        const bool written = EncodePng(
            {picture.constBits(), picture.bytesPerLine(), picture.width(), picture.height()},
            kTexts,
            [&](const std::uint8_t*, std::size_t count) {
                taken += count;
                return taken <= allowed;
            },
            4);
        QVERIFY2(!written, qPrintable(QString::number(allowed)));
    }
}

void PngEncoderTest::sixteenBitsReadBack_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("threads");
    QTest::newRow("1x1") << 1 << 1 << 4;
    QTest::newRow("one strip") << 97 << 31 << 1;
    QTest::newRow("many strips") << 700 << 900 << 6;
}

// At 16 bits per channel: every sample read back, by libpng (Qt, as
// 64-bit colours) and by the Python reader (its filters undone over six
// bytes a pixel, the bytes big-endian).
void PngEncoderTest::sixteenBitsReadBack() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, threads);
    // Slow ramps and a noisy band: the samples' low bytes matter.
    std::vector<std::uint16_t> samples(3 * static_cast<std::size_t>(width) * height);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        const std::size_t pixel = i / 3;
        samples[i] = static_cast<std::uint16_t>(
            i % 3 == 0 ? pixel * 7 : i % 3 == 1 ? 65535 - pixel : (pixel / 50) % 2 ? noise >> 16 : 0);
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("wide.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const bool written = EncodePng16(
        {reinterpret_cast<const std::uint8_t*>(samples.data()), 6 * width, width, height}, kTexts,
        [&](const std::uint8_t* bytes, std::size_t count) {
            return file.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(count)) ==
                   static_cast<qint64>(count);
        },
        threads);
    QVERIFY(written);
    file.close();

    const QImage read(path);
    QCOMPARE(read.size(), QSize(width, height));
    QCOMPARE(read.depth(), 64);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgba64 c = read.pixelColor(x, y).rgba64();
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * width + x);
            if (c.red() != samples[at] || c.green() != samples[at + 1] ||
                c.blue() != samples[at + 2]) {
                QFAIL(qPrintable(QString("pixel (%1, %2)").arg(x).arg(y)));
            }
        }
    }
    QByteArray big;
    for (const std::uint16_t sample : samples) {
        big.append(static_cast<char>(sample >> 8));
        big.append(static_cast<char>(sample & 0xff));
    }
    QCOMPARE(PythonReads(path), Expected(width, height, big));
}

QTEST_GUILESS_MAIN(PngEncoderTest)
#include "tst_pngencoder.moc"
