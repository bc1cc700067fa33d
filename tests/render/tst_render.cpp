// The render without a window: its reference pictures, its sameness with
// the display window and the command line's exit statuses.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <QFile>
#include <QImageWriter>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "Oracle.h"
#include "colour/Colouring.h"
#include "support/GradientFormula.h"
#include "support/GuiSupport.h"
#include "support/PictureDifference.h"
#include "render/CommandLine.h"
#include "render/Render.h"

using namespace quarvel;
using namespace quarvel::testing;

Q_DECLARE_METATYPE(quarvel::testing::Texts)

namespace {

std::vector<std::string> ToStd(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& item : list) {
        result.push_back(item.toStdString());
    }
    return result;
}


// The picture a render must write, worked out here straight from the
// plotter's rules and apart from its code: the view fitted to the region,
// the counted walks, each sample point's outcome in Singles with double
// brackets, its colour, and its pixel (the view's corners at the picture's
// corners, linear in between). Unpainted pixels keep the background.
QImage IndependentPicture(float xLow, float xHigh, float yLow, float yHigh, int S, int N,
                          QSize size, QRgb background, QRgb fore) {
    const auto single = [](double v) { return static_cast<float>(v); };
    const float W = single(static_cast<double>(xHigh) - xLow);
    const float H = single(static_cast<double>(yHigh) - yLow);
    float x1 = xLow, y1 = yHigh, x2 = xHigh, y2 = yLow;
    if (H >= W) {
        const float M = single((2.0 / 3.0) * H - W / 2.0);
        x1 = single(static_cast<double>(xLow) - M);
        x2 = single(static_cast<double>(xHigh) + M);
    } else {
        const float M = single(0.375 * W - H / 2.0);
        y1 = single(static_cast<double>(yHigh) + M);
        y2 = single(static_cast<double>(yLow) - M);
    }
    const double perX = size.width() / (static_cast<double>(x2) - x1);
    const double perY = size.height() / (static_cast<double>(y2) - y1);
    const float dx = single((static_cast<double>(xHigh) - xLow) / S);
    const float dy = single((static_cast<double>(yHigh) - yLow) / S);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(background);
    for (float x = xLow; dx >= 0 ? x <= xHigh : x >= xHigh; x = single(static_cast<double>(x) + dx)) {
        for (float y = yLow; dy >= 0 ? y <= yHigh : y >= yHigh;
             y = single(static_cast<double>(y) + dy)) {
            QRgb colour = qRgb(0, 0, 0);
            if (!(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y) < 0.25)) {
                int n = 0;
                float zr = 0, zi = 0;
                while (n < N) {
                    const float a = single(static_cast<double>(zr) * zr);
                    const float b = single(static_cast<double>(zi) * zi);
                    if (single(static_cast<double>(a) + b) > 4.0f) {
                        break;
                    }
                    const float next = single(static_cast<double>(a) - b + x);
                    zi = single(2.0 * zr * zi + y);
                    zr = next;
                    ++n;
                }
                // std::nearbyint rounds a half to the even neighbour.
                colour = n == N ? fore
                                : qRgb(static_cast<int>(std::nearbyint(
                                           static_cast<double>(n) / N * 128.0 + 127.0)),
                                       0, 0);
            }
            const double column = std::floor((static_cast<double>(x) - x1) * perX);
            const double row = std::floor((static_cast<double>(y) - y1) * perY);
            if (column >= 0 && column < size.width() && row >= 0 && row < size.height()) {
                picture.setPixel(static_cast<int>(column), static_cast<int>(row), colour);
            }
        }
    }
    return picture;
}

// The int32 counts of a .npy file of `pixels` values, read from its bytes
// (empty when it does not hold that many).
std::vector<std::int32_t> NpyCounts(const QString& path, std::size_t pixels) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 10) {
        return {};
    }
    const int header = static_cast<unsigned char>(bytes[8]) + 256 * static_cast<unsigned char>(bytes[9]);
    if (static_cast<std::size_t>(bytes.size()) != 10 + header + 4 * pixels) {
        return {};
    }
    std::vector<std::int32_t> counts(pixels);
    std::memcpy(counts.data(), bytes.constData() + 10 + header, 4 * counts.size());
    return counts;
}

struct Finished {
    int status = -1;
    QString out;
    QString err;
};

// The real program (or a command that ends in it), with no display server
// to be found and a platform asked for that would need one: the render
// must choose its own.
Finished RunCommand(const QString& program, const QStringList& arguments,
                    const QString& locale = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    if (!locale.isEmpty()) {
        environment.insert("LC_ALL", locale);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

Finished RunQuarvel(const QStringList& arguments, const QString& locale = {}) {
    return RunCommand(QStringLiteral(QUARVEL_BINARY), arguments, locale);
}

// The program under a shell command that sets its stage first ("ulimit -v
// 9000", a mount): `prefix` runs, then the program with the arguments.
Finished RunQuarvelAfter(const QString& prefix, const QStringList& arguments) {
    QString command = prefix + QStringLiteral("; exec \"$0\" \"$@\"");
    return RunCommand(QStringLiteral("/bin/sh"),
                      QStringList{"-c", command, QStringLiteral(QUARVEL_BINARY)} + arguments);
}

bool IsRoot() {
    return geteuid() == 0;
}

QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// A Unix socket bound at `path`, left there when the descriptor closes.
bool MakeSocket(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// The kind of node at `path`, not following a link: what must not change.
mode_t NodeKind(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

const QStringList kSmall{"--size", "40x30", "--steps", "20"};

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The PNG checksum, bit by bit (ISO 3309, reflected polynomial 0xedb88320).
quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1u) ? 0xedb88320u : 0u);
        }
    }
    return ~crc;
}

QByteArray Big32(quint32 value) {
    const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                          static_cast<char>(value >> 8), static_cast<char>(value)};
    return QByteArray(bytes, 4);
}

QByteArray Chunk(const QByteArray& type, const QByteArray& data) {
    return Big32(static_cast<quint32>(data.size())) + type + data + Big32(Crc32(type + data));
}

// A well-formed PNG whose header declares the size: 8-bit RGB, then an
// empty pixel chunk and the end.
QByteArray PngOfHeader(quint32 width, quint32 height) {
    const QByteArray header = Big32(width) + Big32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", {}) +
           Chunk("IEND", {});
}

}  // namespace

class RenderTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }
    void cleanup() { KeepDisplayPictureIfFailed(); }

    void goldenPictures_data();
    void goldenPictures();
    void windowAndRenderGiveTheSamePixels_data();
    void windowAndRenderGiveTheSamePixels();
    void commandWritesTheRenderedPicture();
    void deepCommandWritesPictureAndCounts();
    void commandColoursByAGradient();
    void commandWritesSixteenBits();
    void commandNamesPaletteProblems_data();
    void commandNamesPaletteProblems();
    void countsComeFromTheSamePlot();
    void commandLineStatus_data();
    void commandLineStatus();
    void fromRendersTheSavedView();
    void helpListsTheOptions();
    void specialTargetsAreRefused_data();
    void specialTargetsAreRefused();
    void writeFailuresNameTheirCause_data();
    void writeFailuresNameTheirCause();
    void lowMemory_data();
    void lowMemory();
    void nameChoosesTheFormat_data();
    void nameChoosesTheFormat();
    void staleTemporaryFilesAreRemoved();
    void versionIsOneLine();
    void noDisplayIsOneLine_data();
    void noDisplayIsOneLine();
    void otherArgumentsStartTheWindow();
    void copiedCommandsNameTheProgram_data();
    void copiedCommandsNameTheProgram();
};

void RenderTest::copiedCommandsNameTheProgram_data() {
    // In a scratch folder: OWN the running program's file, SAME a link to
    // it, OTHER another file; each folder in PATH may hold a "quarvel".
    QTest::addColumn<QStringList>("path");  // folders of PATH, by what their quarvel is
    QTest::addColumn<QString>("word");      // "quarvel" or "OWN"
    QTest::newRow("quarvel on the PATH is this program") << QStringList{"none", "same"}
                                                         << "quarvel";
    QTest::newRow("no quarvel on the PATH") << QStringList{"none"} << "OWN";
    QTest::newRow("an empty PATH") << QStringList{} << "OWN";
    QTest::newRow("another quarvel first") << QStringList{"other", "same"} << "OWN";
    QTest::newRow("this one before another") << QStringList{"same", "other"} << "quarvel";
    QTest::newRow("not executable, then this one") << QStringList{"plain", "same"} << "quarvel";
}

void RenderTest::copiedCommandsNameTheProgram() {
    QFETCH(QStringList, path);
    QFETCH(QString, word);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString own = scratch.filePath("own/quarvel");
    QVERIFY(QDir(scratch.path()).mkpath("own"));
    QVERIFY(WriteBytes(own, "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QStringList folders;
    for (int i = 0; i < path.size(); ++i) {
        const QString folder = scratch.filePath(QString::number(i));
        QVERIFY(QDir(scratch.path()).mkdir(QString::number(i)));
        const QString name = folder + "/quarvel";
        if (path[i] == "same") {
            QVERIFY(QFile::link(own, name));
        } else if (path[i] == "other" || path[i] == "plain") {
            QVERIFY(WriteBytes(name, "#!/bin/sh\n"));
            if (path[i] == "other") {
                QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::ExeOwner));
            }
        }
        folders << folder;
    }
    const std::string program =
        ProgramForCommands(own.toStdString(), folders.join(':').toStdString());
    QCOMPARE(QString::fromStdString(program), word == "OWN" ? own : word);
}

void RenderTest::goldenPictures_data() {
    QTest::addColumn<QStringList>("arguments");
    QFile manifest(QStringLiteral(QUARVEL_GOLDEN_DIR "/pictures.txt"));
    QVERIFY2(manifest.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(manifest.fileName()));
    QTextStream lines(&manifest);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const QString name = words.takeFirst();
        QTest::newRow(qPrintable(name)) << QStringList{"--render", name + ".png"} + words;
    }
}

// Rendered here as the command does, against the picture the program made.
void RenderTest::goldenPictures() {
    QFETCH(QStringList, arguments);
    const CommandLine line = ParseCommandLine(ToStd(arguments));
    QCOMPARE(line.action, CommandLine::Action::Render);
    const QImage produced =
        RenderPicture(line.request.texts, QSize(line.request.width, line.request.height));
    const QImage golden(QStringLiteral(QUARVEL_GOLDEN_DIR "/") + arguments[1]);
    QVERIFY2(!golden.isNull(), qPrintable(arguments[1]));
    const QString difference =
        ComparePictures(produced, golden, QString("golden-") + QTest::currentDataTag());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void RenderTest::windowAndRenderGiveTheSamePixels_data() {
    QTest::addColumn<Texts>("texts");
    QTest::newRow("default") << Texts{};
    QTest::newRow("reversed, sparse") << Texts{.xLow = "0.5",
                                               .xHigh = "-2",
                                               .yLow = "1",
                                               .yHigh = "-1",
                                               .steps = "150",
                                               .iterations = "30"};
    QTest::newRow("denser than the pixels") << Texts{.xLow = "-0.8",
                                                     .xHigh = "-0.7",
                                                     .yLow = "0.05",
                                                     .yHigh = "0.15",
                                                     .steps = "2500",
                                                     .iterations = "200"};
}

void RenderTest::windowAndRenderGiveTheSamePixels() {
    QFETCH(Texts, texts);
    CloseDisplay();
    SetTexts(texts);
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    const QImage window = d->ClientPicture();
    QCOMPARE(window.size(), QSize(1280, 1024));
    const QImage rendered = RenderPicture(ToPlotTexts(texts), d->size());
    const QString difference =
        ComparePictures(rendered, window, QString("window-") + QTest::currentDataTag());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The whole command: the file holds the picture worked out apart from the
// program and what made it, whatever the locale says of decimal separators.
void RenderTest::commandWritesTheRenderedPicture() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString out = folder.filePath("picture.png");
    const QStringList arguments{"--size", "160x120",      "--render", out,    "--region",
                                "-2",     "0.5",          "-1.25",    "1.25", "--steps",
                                "90",     "--iterations", "40"};
    const Finished run = RunQuarvel(arguments, "de_DE.UTF-8");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QImage written = QImage(out).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!written.isNull());
    const QPalette palette = QApplication::palette();
    const QImage expected =
        IndependentPicture(-2.0f, 0.5f, -1.25f, 1.25f, 90, 40, QSize(160, 120),
                           palette.color(QPalette::Window).rgb(),
                           palette.color(QPalette::WindowText).rgb());
    // The region holds the disc, the set and points escaping at many counts.
    QSet<QRgb> colours;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            colours.insert(expected.pixel(x, y));
        }
    }
    QVERIFY(colours.contains(qRgb(0, 0, 0)));
    QVERIFY2(colours.size() > 10, qPrintable(QString::number(colours.size())));
    const QString difference = ComparePictures(written, expected, "command");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(written.text("Region"), QString("-2 0.5 -1.25 1.25"));
    QCOMPARE(written.text("Steps"), QString("90"));
    QCOMPARE(written.text("Iterations"), QString("40"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"picture.png"});
}

// A deep render from the command line: the picture by the colour rule, its
// scene in the text entries, and the counts as .npy, against the oracle's
// counts (every pixel iterated directly in MPFR) for a minibrot at 1e-30,
// read from the file's bytes here.
void RenderTest::deepCommandWritesPictureAndCounts() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString out = folder.filePath("deep.png");
    const QString npy = folder.filePath("deep.npy");
    const char* re = "5.6548912000782939004583759413459589937295125128288e-16";
    const char* im = "1.0000000000000004663247737300145736647183493570712";
    const QStringList arguments{"--render", out,  "--deep",      "--centre", re,
                                im,         "--extent", "1e-30", "--iterations", "3000",
                                "--size",   "40x30",    "--counts", npy,
                                "--colouring", "deep-red"};
    const Finished run = RunQuarvel(arguments, "de_DE.UTF-8");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    std::vector<std::int32_t> oracle(40 * 30);
    // On this thread: the test has forked the program, and ThreadSanitizer
    // ends a process that starts threads after forking while it had some.
    quarvel::deep::testing::OracleCounts({re, im, "1e-30", 40, 30, 3000}, oracle, 1);

    QFile file(npy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\x93NUMPY\x01\x00"));
    const int header = static_cast<unsigned char>(bytes[8]) + 256 * static_cast<unsigned char>(bytes[9]);
    QVERIFY(bytes.mid(10, header).contains("'shape': (30, 40)"));
    QCOMPARE(bytes.size(), 10 + header + 4 * 40 * 30);
    std::vector<std::int32_t> counts(40 * 30);
    std::memcpy(counts.data(), bytes.constData() + 10 + header, 4 * counts.size());
    QCOMPARE(counts, oracle);
    QVERIFY(std::count(counts.begin(), counts.end(), -1) > 0);

    const QImage written = QImage(out).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(written.size(), QSize(40, 30));
    const QRgb fore = QApplication::palette().color(QPalette::WindowText).rgb();
    for (int j = 0; j < 30; ++j) {
        for (int i = 0; i < 40; ++i) {
            const int n = oracle[static_cast<std::size_t>(j) * 40 + i];
            // (n / N) * 128 + 127, a half to the even one.
            const QRgb want = n < 0 ? fore : qRgb(static_cast<int>(std::nearbyint(n / 3000.0 * 128 + 127)), 0, 0);
            QCOMPARE(written.pixel(i, j), want);
        }
    }
    QCOMPARE(written.text("Engine"), QString("deep"));
    QCOMPARE(written.text("Centre"), QString(re) + " " + im);
    QCOMPARE(written.text("Extent"), QString("1e-30"));
    QCOMPARE(written.text("Iterations"), QString("3000"));
    QCOMPARE(written.text("Size"), QString("40x30"));
    QCOMPARE(written.text("Software"), QString("Quarvel"));

    // The saved deep picture rendered again from its entries: the same
    // pixels and counts, by the deep engine.
    const QString again = folder.filePath("again.png");
    const QString againNpy = folder.filePath("again.npy");
    const Finished rerun =
        RunQuarvel({"--render", again, "--from", out, "--counts", againNpy}, "de_DE.UTF-8");
    QVERIFY2(rerun.status == 0, qPrintable(rerun.err));
    QCOMPARE(QImage(again).convertToFormat(QImage::Format_RGB32), written);
    QFile againFile(againNpy);
    QVERIFY(againFile.open(QIODevice::ReadOnly));
    QCOMPARE(againFile.readAll(), bytes);
}

// A gradient on the default engine: each pixel is the formula's colour of
// the count written beside it (the disc and the set in the interior
// colour, the pixels without a sample point in the background); the
// colouring goes into the entries and --from draws it again.
void RenderTest::commandColoursByAGradient() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString out = folder.filePath("gradient.png");
    const QString npy = folder.filePath("gradient.npy");
    const QString map = folder.filePath("two.map");
    {
        QFile file(map);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0 0 255\n255 255 0\n");
    }
    const QStringList arguments{"--render", out, "--size", "120x90", "--region", "-2", "0.5",
                                "-1.25", "1.25", "--steps", "70", "--iterations", "60",
                                "--counts", npy, "--palette", map, "--colouring",
                                "gradient,sqrt,density=2,offset=0.1,interior=#102030"};
    const Finished run = RunQuarvel(arguments, "de_DE.UTF-8");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const std::vector<std::int32_t> counts = NpyCounts(npy, 120 * 90);
    QCOMPARE(counts.size(), std::size_t{120 * 90});
    Colouring colouring(ColouringKind::Gradient);
    colouring.gradient = {"two", {{0.0, RGB(0, 0, 255)}, {0.5, RGB(255, 255, 0)}}};
    colouring.transfer = Transfer::SquareRoot;
    colouring.density = 2;
    colouring.offset = 0.1;
    colouring.interior = RGB(16, 32, 48);
    const QImage written = QImage(out).convertToFormat(QImage::Format_RGB32);
    const QRgb background = QApplication::palette().color(QPalette::Window).rgb();
    QSet<QRgb> colours;
    for (int j = 0; j < 90; ++j) {
        for (int i = 0; i < 120; ++i) {
            const std::int32_t n = counts[static_cast<std::size_t>(j) * 120 + i];
            const Colour c = quarvel::testing::FormulaColour(colouring, n, 60, counts);
            const QRgb want = n == -2 ? background : qRgb(RedOf(c), GreenOf(c), BlueOf(c));
            QCOMPARE(written.pixel(i, j), want);
            colours.insert(want);
        }
    }
    QVERIFY(colours.size() > 20);
    QCOMPARE(written.text("Colouring"),
             QString("gradient,sqrt,smooth,density=2,offset=0.1,interior=#102030"));
    QCOMPARE(written.text("Palette"), QString("two=0:#0000ff,0.5:#ffff00"));
    const QString again = folder.filePath("again.png");
    const Finished rerun = RunQuarvel({"--render", again, "--from", out}, "de_DE.UTF-8");
    QVERIFY2(rerun.status == 0, qPrintable(rerun.err));
    QCOMPARE(QImage(again).convertToFormat(QImage::Format_RGB32), written);
}

// --bits 16: a gradient's colours at full depth (each channel the formula's
// times 257, rounded, so a smooth gradient's steps are 257 times finer),
// read back by libpng; the red rule's picture widened exactly; a name of
// another format refused.
void RenderTest::commandWritesSixteenBits() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString out = folder.filePath("wide.png");
    const QString npy = folder.filePath("wide.npy");
    const QStringList view{"--size", "90x70", "--region", "-2", "0.5", "-1.25", "1.25",
                           "--steps", "60", "--iterations", "50"};
    const Finished run = RunQuarvel(QStringList{"--render", out, "--counts", npy, "--bits", "16",
                                                "--palette", "0:#000000,0.5:#ff4010",
                                                "--colouring", "gradient,log,density=0.7"} +
                                    view);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const std::vector<std::int32_t> counts = NpyCounts(npy, 90 * 70);
    QCOMPARE(counts.size(), std::size_t{90 * 70});
    Colouring colouring(ColouringKind::Gradient);
    colouring.gradient = {"", {{0.0, RGB(0, 0, 0)}, {0.5, RGB(255, 64, 16)}}};
    colouring.transfer = Transfer::Log;
    colouring.density = 0.7;
    const QImage read(out);
    QCOMPARE(read.depth(), 64);
    const QColor background = QApplication::palette().color(QPalette::Window);
    QSet<quint64> wide;
    QSet<QRgb> narrow;
    for (int j = 0; j < 70; ++j) {
        for (int i = 0; i < 90; ++i) {
            const std::int32_t n = counts[static_cast<std::size_t>(j) * 90 + i];
            const QRgba64 shown = read.pixelColor(i, j).rgba64();
            const std::array<std::uint16_t, 3> want =
                n == -2 ? std::array<std::uint16_t, 3>{std::uint16_t(background.red() * 257),
                                                       std::uint16_t(background.green() * 257),
                                                       std::uint16_t(background.blue() * 257)}
                        : quarvel::testing::FormulaWide(colouring, n, 50, counts);
            QCOMPARE((std::array<std::uint16_t, 3>{shown.red(), shown.green(), shown.blue()}), want);
            wide.insert(shown);
            narrow.insert(qRgb(shown.red() >> 8, shown.green() >> 8, shown.blue() >> 8));
        }
    }
    QCOMPARE(read.text("Colouring"), QString("gradient,log,smooth,density=0.7,offset=0,interior=#000000"));
    QVERIFY(wide.size() > narrow.size());

    // The red rule at 16 bits is its 8-bit picture widened.
    const QString red16 = folder.filePath("red16.png");
    const QString red8 = folder.filePath("red8.png");
    QCOMPARE(RunQuarvel(QStringList{"--render", red16, "--bits", "16"} + view).status, 0);
    QCOMPARE(RunQuarvel(QStringList{"--render", red8} + view).status, 0);
    const QImage a(red16);
    const QImage b = QImage(red8).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(a.depth(), 64);
    for (int j = 0; j < 70; ++j) {
        for (int i = 0; i < 90; ++i) {
            const QRgba64 c = a.pixelColor(i, j).rgba64();
            const QRgb d = b.pixel(i, j);
            QCOMPARE((std::array<int, 3>{c.red(), c.green(), c.blue()}),
                     (std::array<int, 3>{qRed(d) * 257, qGreen(d) * 257, qBlue(d) * 257}));
        }
    }
    const Finished jpeg =
        RunQuarvel(QStringList{"--render", folder.filePath("wide.jpg"), "--bits", "16"} + view);
    QCOMPARE(jpeg.status, 1);
    QVERIFY2(jpeg.err.contains("only as a PNG"), qPrintable(jpeg.err));
}

void RenderTest::commandNamesPaletteProblems_data() {
    QTest::addColumn<QString>("content");  // of bad.ugr, or none for a folder
    QTest::addColumn<QString>("message");
    QTest::newRow("malformed") << "a {\nindex=900 color=0\n}\n" << "line 2: an index";
    QTest::newRow("a folder") << QString() << "is not a regular file";
}

void RenderTest::commandNamesPaletteProblems() {
    QFETCH(QString, content);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString palette = folder.filePath("bad.ugr");
    if (content.isNull()) {
        QVERIFY(QDir(folder.path()).mkdir("bad.ugr"));
    } else {
        QFile file(palette);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    const QString out = folder.filePath("never.png");
    const Finished run = RunQuarvel({"--render", out, "--size", "40x30", "--palette", palette});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(palette) && run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

// The counts of a render are those of its own plot: the picture made with
// them is the picture made without, byte for byte; a plot that paints its
// points one by one keeps none and says so, storing nothing.
void RenderTest::countsComeFromTheSamePlot() {
    PlotTexts texts = ToPlotTexts(Texts{"-2", "1", "-1.5", "1.5", "70", "80"});
    const QSize size(90, 60);
    const QImage plain = RenderPicture(texts, size);
    std::vector<std::int32_t> counts;
    const QImage withCounts = RenderPicture(texts, size, &counts);
    QCOMPARE(withCounts.format(), plain.format());
    QCOMPARE(withCounts.size(), plain.size());
    QVERIFY(std::memcmp(withCounts.constBits(), plain.constBits(),
                        static_cast<std::size_t>(plain.sizeInBytes())) == 0);
    QCOMPARE(counts.size(), std::size_t{90 * 60});
    // The gaps, the disc and the set, the first pass's escapes (|c| > 2)
    // and some late ones.
    for (const std::int32_t count : {-2, -1, 1}) {
        QVERIFY2(std::count(counts.begin(), counts.end(), count) > 0,
                 qPrintable(QString::number(count)));
    }
    QVERIFY(std::any_of(counts.begin(), counts.end(), [](std::int32_t c) { return c > 20; }));

    texts = ToPlotTexts(Texts{"-2", "1", "-1.5", "1.5", "70", "-5"});
    std::vector<std::int32_t> none;
    QVERIFY_THROWS_EXCEPTION(CountsNotKept, RenderPicture(texts, size, &none));
    QVERIFY(none.empty());
}

void RenderTest::commandLineStatus_data() {
    QTest::addColumn<QStringList>("arguments");  // OUT stands for the output file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");  // on stderr
    const QStringList good{"--render", "OUT", "--size", "40x30", "--steps", "20"};
    QTest::newRow("written") << good << 0 << "";
    QTest::newRow("no --render") << QStringList{"--size", "40x30"} << 2 << "--render";
    QTest::newRow("--render without its file")
        << QStringList{"--size", "40x30", "--render"} << 2 << "--render";
    QTest::newRow("no --size") << QStringList{"--render", "OUT"} << 2 << "--size";
    QTest::newRow("--size zero") << QStringList{"--render", "OUT", "--size", "40x0"} << 2
                                 << "--size";
    QTest::newRow("--size without x")
        << QStringList{"--render", "OUT", "--size", "40"} << 2 << "--size";
    QTest::newRow("--size too large")
        << QStringList{"--render", "OUT", "--size", "16385x10"} << 2 << "--size";
    QTest::newRow("--region of three")
        << good + QStringList{"--region", "-1", "1", "-1"} << 2 << "--region";
    QTest::newRow("--region cut by an option")
        << QStringList{"--region", "-1", "1", "--steps", "5", "--render", "OUT", "--size", "4x4"}
        << 2 << "--region";
    QTest::newRow("--steps twice") << good + QStringList{"--steps", "30"} << 2 << "--steps";
    QTest::newRow("unknown argument") << good + QStringList{"--colour"} << 2 << "'--colour'";
    QTest::newRow("stray value") << good + QStringList{"12"} << 2 << "'12'";
    // A text the field's conversion refuses is the command line's fault,
    // named with its option, before anything is drawn.
    QTest::newRow("Steps not a number")
        << QStringList{"--render", "OUT", "--size", "40x30", "--steps", "ten"} << 2
        << "--steps needs a whole number from -32768 to 32767, not 'ten'";
    QTest::newRow("Steps beyond Integer")
        << QStringList{"--render", "OUT", "--size", "40x30", "--steps", "40000"} << 2
        << "--steps needs a whole number from -32768 to 32767, not '40000'";
    QTest::newRow("region not numbers")
        << good + QStringList{"--region", "a", "b", "c", "d"} << 2
        << "--region needs four numbers (at most 3.4028235e38 in magnitude, a point as the "
           "decimal separator), not 'a' as X Low";
    QTest::newRow("X Low with a decimal comma")
        << good + QStringList{"--region", "-1,5", "1", "-1", "1"} << 2 << "not '-1,5' as X Low";
    QTest::newRow("Y High beyond Single")
        << good + QStringList{"--region=-1,1,-1,1e39"} << 2 << "not '1e39' as Y High";
    QTest::newRow("size with a capital X")
        << QStringList{"--render", "OUT", "--size", "40X30", "--steps", "20"} << 0 << "";
    QTest::newRow("Steps zero") << QStringList{"--render", "OUT", "--size", "40x30", "--steps", "0"}
                                << 3 << "Run-time error '11':\n\nDivision by zero";
    QTest::newRow("region too large, named as typed")
        << good + QStringList{"--region", "-3e38", "3e38", "-1", "1"} << 3
        << "Fields \"X Low\": \"-3e38\" and \"X High\": \"3e38\"";
    QTest::newRow("Iterations beyond Integer")
        << good + QStringList{"--iterations", "40000"} << 2
        << "--iterations needs a whole number from -32768 to 32767, not '40000'";
    QTest::newRow("--opt=value for every option")
        << QStringList{"--render=OUT", "--size=40x30", "--steps=20", "--iterations=50",
                       "--region=-2,1,-1.125,1.125"}
        << 0 << "";
    QTest::newRow("--region= first value attached")
        << good + QStringList{"--region=-2", "1", "-1", "1"} << 0 << "";
    QTest::newRow("--region= with five values")
        << good + QStringList{"--region=-2,1,-1,1,5"} << 2 << "--region needs 4 values";
    QTest::newRow("--region= with two of four")
        << good + QStringList{"--region=-2,1", "-1", "1"} << 2 << "--region needs 4 values";
    QTest::newRow("--size= malformed") << QStringList{"--render", "OUT", "--size=40by30"} << 2
                                       << "'40by30'";
    QTest::newRow("unknown option alone") << QStringList{"--bogus"} << 2 << "'--bogus'";
    QTest::newRow("unknown option with a value") << QStringList{"--colour=red"} << 2
                                                 << "'--colour'";
    QTest::newRow("a value that takes none") << QStringList{"--version=2"} << 2
                                             << "--version takes no value";
    QTest::newRow("help beside a render") << good + QStringList{"-h"} << 2
                                          << "--help cannot be combined with --render";
    QTest::newRow("version beside a render") << good + QStringList{"--version"} << 2
                                             << "--version cannot be combined with --render";
    const QStringList deep{"--render", "OUT", "--size", "40x30", "--deep", "--extent", "1e-20"};
    QTest::newRow("deep written")
        << deep + QStringList{"--centre", "-0.75", "0.1", "--iterations", "300"} << 0 << "";
    QTest::newRow("deep without --centre") << deep << 2 << "missing --centre";
    QTest::newRow("deep without --extent")
        << QStringList{"--render", "OUT", "--size", "40x30", "--deep", "--centre", "0", "1"} << 2
        << "missing --extent";
    QTest::newRow("deep with --region")
        << deep + QStringList{"--centre", "0", "1", "--region", "-1", "1", "-1", "1"} << 2
        << "--region does not go with --deep";
    QTest::newRow("--centre without --deep")
        << good + QStringList{"--centre", "0", "1"} << 2 << "--centre needs --deep";
    // COUNTS stands for the counts file beside OUT, FOLDER for their folder.
    QTest::newRow("counts beside the picture") << good + QStringList{"--counts", "COUNTS"} << 0
                                               << "";
    QTest::newRow("counts alone")
        << QStringList{"--counts=COUNTS", "--size", "40x30", "--steps", "20"} << 0 << "";
    QTest::newRow("counts with a limit below 1")
        << good + QStringList{"--counts", "COUNTS", "--iterations", "0"} << 2
        << "--counts needs --iterations of at least 1, not '0'";
    QTest::newRow("counts of points beyond 1e19")
        << good + QStringList{"--counts", "COUNTS", "--iterations", "1", "--region", "-1.5e19",
                              "1.5e19", "-1.5e19", "1.5e19"}
        << 2 << "--counts: only a plot with an iteration limit of at least 1";
    QTest::newRow("counts into a folder, before the plot")
        << QStringList{"--render", "OUT", "--size", "40x30", "--steps", "0", "--counts",
                       "FOLDER"}
        << 1
        << "it is a folder, not a regular file";
    QTest::newRow("deep counts into a folder")
        << deep + QStringList{"--centre", "-0.75", "0.1", "--counts", "FOLDER"} << 1
        << "it is a folder, not a regular file";
    QTest::newRow("deep limit not whole")
        << deep + QStringList{"--centre", "0", "1", "--iterations", "1e3"} << 2
        << "--iterations needs a whole number from 1 to 2147483647";
    QTest::newRow("deep limit beyond 32 bits")
        << deep + QStringList{"--centre", "0", "1", "--iterations", "2147483648"} << 2
        << "--iterations needs a whole number";
    QTest::newRow("deep centre with a comma")
        << deep + QStringList{"--centre", "-0,75", "0.1"} << 2
        << "the centre's real part is not a decimal number";
    QTest::newRow("deep extent zero")
        << QStringList{"--render", "OUT", "--size", "40x30", "--deep", "--extent", "0", "--centre",
                       "0", "1"}
        << 2 << "the extent must be positive";
    QTest::newRow("folder that is not there")
        << QStringList{"--render", "OUT/missing/picture.png", "--size", "40x30", "--steps", "20"}
        << 1 << "could not be saved";
    // SAVED: a render of 40 x 30 pixels with its entries; UNSIZED the same
    // entries without "Size"; BARE a picture without entries.
    const QStringList from{"--render", "OUT", "--from"};
    QTest::newRow("--from takes the picture's size") << from + QStringList{"SAVED"} << 0 << "";
    QTest::newRow("--from= with --size") << QStringList{"--render=OUT", "--from=UNSIZED", "--size",
                                                        "40x30"}
                                         << 0 << "";
    QTest::newRow("--from without Size or --size")
        << from + QStringList{"UNSIZED"} << 2 << "--size WxH is needed";
    QTest::newRow("--from beside --region")
        << from + QStringList{"SAVED", "--region", "-1", "1", "-1", "1"} << 2
        << "--region cannot be combined with --from";
    QTest::newRow("--from beside --steps") << from + QStringList{"SAVED", "--steps", "20"} << 2
                                           << "--steps cannot be combined with --from";
    QTest::newRow("--from beside --iterations")
        << QStringList{"--iterations=9", "--render", "OUT", "--from", "SAVED"} << 2
        << "--iterations cannot be combined with --from";
    QTest::newRow("--from with --counts") << from + QStringList{"SAVED", "--counts", "COUNTS"}
                                          << 0 << "";
    // PICTURE stands for OUT's own path; LINKED for a symbolic link to SAVED,
    // HARDLINKED for a second name of it.
    QTest::newRow("counts into the picture's file")
        << good + QStringList{"--counts", "PICTURE"} << 2
        << "--render and --counts name the same file";
    QTest::newRow("counts into the picture's file, without its extension")
        << QStringList{"--render", "PICTURE_NO_EXTENSION", "--counts", "PICTURE", "--size",
                       "40x30"}
        << 2 << "--render and --counts name the same file";
    QTest::newRow("counts through a link to the picture")
        << QStringList{"--render", "SAVED", "--counts", "LINKED", "--size", "40x30"} << 2
        << "--render and --counts name the same file";
    QTest::newRow("counts into another name of the picture")
        << QStringList{"--render", "HARDLINKED", "--counts", "SAVED", "--size", "40x30"} << 2
        << "--render and --counts name the same file";
    QTest::newRow("--from a PNG declaring 2^31-1 x 2^31-1 pixels")
        << from + QStringList{"HUGE"} << 2
        << "cannot be opened: it is too large (2147483647 x 2147483647 pixels, more than 16384 on "
           "a side)";
    QTest::newRow("--from a PNG with a bad checksum")
        << from + QStringList{"BADCRC"} << 2
        << "cannot be opened: it is a corrupt PNG file (the checksum of its \"tEXt\" chunk does "
           "not match)";
    QTest::newRow("--from a PNG cut short")
        << from + QStringList{"CUT"} << 2
        << "cannot be opened: it is a corrupt PNG file (its \"tEXt\" chunk is cut short)";
    QTest::newRow("--from a JPEG named .png")
        << from + QStringList{"JPEG"} << 2
        << "cannot be opened: it is not a PNG file but a JPEG picture";
    QTest::newRow("--from a Size beyond 16384")
        << from + QStringList{"OVERSIZED"} << 2
        << "its \"Size\" entry \"16385x30\" is not a size such as 1280x1005, each side from 1 to "
           "16384";
    QTest::newRow("--from a picture without entries")
        << from + QStringList{"BARE"} << 2 << "holds no view to render: it has no \"Region\" entry";
    QTest::newRow("--from a file that is not there")
        << from + QStringList{"MISSING"} << 2 << "there is no such file";
    QTest::newRow("--from an empty name") << from + QStringList{""} << 2 << "--from needs";
    QTest::newRow("--from without --render") << QStringList{"--from", "SAVED"} << 2
                                             << "missing --render";
}

void RenderTest::commandLineStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString out = folder.filePath("picture.png");
    const QString counts = folder.filePath("counts.npy");
    // A file only when written, and nothing else left beside it.
    QStringList expected;
    if (status == 0) {
        if (!arguments.filter(QRegularExpression("^(--counts=)?COUNTS$")).isEmpty()) {
            expected << "counts.npy";
        }
        if (!arguments.filter(QRegularExpression("^(--render=)?OUT")).isEmpty()) {
            expected << "picture.png";
        }
    }
    arguments.replaceInStrings(QRegularExpression("(^|^--render=)OUT"), "\\1" + out);
    arguments.replaceInStrings(QRegularExpression("(^|^--counts=)COUNTS$"), "\\1" + counts);
    arguments.replaceInStrings(QRegularExpression("^FOLDER$"), folder.path());
    // The saved pictures, in a folder of their own.
    QTemporaryDir savedFolder;
    QVERIFY(savedFolder.isValid());
    const QString saved = savedFolder.filePath("saved.png");
    QVERIFY(RunQuarvel({"--render", saved, "--size", "40x30", "--steps", "25"}).status == 0);
    const QImage rendered(saved);
    QImage bare(rendered.size(), QImage::Format_RGB32);
    bare.fill(Qt::white);
    QVERIFY(bare.save(savedFolder.filePath("bare.png")));
    QImage unsized = bare;
    for (const QString key : {"Region", "Steps", "Iterations"}) {
        unsized.setText(key, rendered.text(key));
    }
    QVERIFY(unsized.save(savedFolder.filePath("unsized.png")));
    // Made apart from the program's reader: a header of 2^31-1 x 2^31-1
    // pixels, a flipped byte in the first text entry (its checksum left),
    // the file cut inside that entry, a JPEG under a PNG name.
    const QByteArray savedBytes = FileBytes(saved);
    const qsizetype text = savedBytes.indexOf("tEXt");
    QVERIFY(text > 0);
    QByteArray flipped = savedBytes;
    flipped[text + 6] = static_cast<char>(flipped[text + 6] ^ 1);
    QVERIFY(WriteBytes(savedFolder.filePath("badcrc.png"), flipped));
    QVERIFY(WriteBytes(savedFolder.filePath("cut.png"), savedBytes.left(text + 8)));
    QVERIFY(WriteBytes(savedFolder.filePath("huge.png"), PngOfHeader(0x7fffffff, 0x7fffffff)));
    QVERIFY(bare.save(savedFolder.filePath("jpeg.png"), "JPEG"));
    QImage oversized = rendered;
    oversized.setText("Size", "16385x30");
    QVERIFY(oversized.save(savedFolder.filePath("oversized.png")));
    QVERIFY(QFile::link(saved, savedFolder.filePath("linked.npy")));
    QVERIFY(link(QFile::encodeName(saved).constData(),
                 QFile::encodeName(savedFolder.filePath("hardlinked.png")).constData()) == 0);
    arguments.replaceInStrings(QRegularExpression("^LINKED$"), savedFolder.filePath("linked.npy"));
    arguments.replaceInStrings(QRegularExpression("^HARDLINKED$"),
                               savedFolder.filePath("hardlinked.png"));
    arguments.replaceInStrings(QRegularExpression("^PICTURE_NO_EXTENSION$"),
                               folder.filePath("picture"));
    arguments.replaceInStrings(QRegularExpression("^PICTURE$"), out);
    for (const QString name :
         {"saved", "unsized", "bare", "missing", "badcrc", "cut", "huge", "jpeg", "oversized"}) {
        arguments.replaceInStrings(QRegularExpression("(^|^--from=)" + name.toUpper() + "$"),
                                   "\\1" + savedFolder.filePath(name + ".png"));
    }
    const Finished run = RunQuarvel(arguments);
    QVERIFY2(run.status == status, qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Only the program's own words: no library's warnings.
    QVERIFY2(!run.err.contains("libpng"), qPrintable(run.err));
    // A refusal leaves the saved picture as it was.
    QCOMPARE(FileBytes(saved), savedBytes);
    if (status == 2) {
        QVERIFY2(run.err.startsWith("quarvel: "), qPrintable(run.err));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), expected);
    if (expected.contains("picture.png")) {
        QCOMPARE(QImage(out).size(), QSize(40, 30));
    }
    if (expected.contains("counts.npy")) {
        // 40 x 30 int32 after a header padded to a multiple of 64 bytes.
        QCOMPARE(QFileInfo(counts).size(), 128 + 4 * 40 * 30);
    }
}

// A render again from a saved picture: the region read back to the same
// Singles (values seven digits would not tell apart from their
// neighbours), the steps, the iterations and the size, so the same pixels,
// worked out apart from the program.
void RenderTest::fromRendersTheSavedView() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString saved = folder.filePath("saved.png");
    const QString again = folder.filePath("again.png");
    // -0.74999994 is the Single just above -0.75; 0.10000001 the one above
    // 0.1: seven significant digits give -0.75 and 0.1.
    const float xLow = -0.74999994f, xHigh = -0.7f, yLow = 0.10000001f, yHigh = 0.15f;
    QCOMPARE(std::nextafter(-0.75f, 0.0f), xLow);
    QCOMPARE(std::nextafter(0.1f, 1.0f), yLow);
    Finished run = RunQuarvel({"--render", saved, "--size", "64x48", "--region", "-0.74999994",
                               "-0.7", "0.10000001", "0.15", "--steps", "40", "--iterations",
                               "60"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    run = RunQuarvel({"--render", again, "--from", saved}, "de_DE.UTF-8");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QImage written = QImage(again).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(written.size(), QSize(64, 48));
    const QPalette palette = QApplication::palette();
    const QImage expected = IndependentPicture(xLow, xHigh, yLow, yHigh, 40, 60, QSize(64, 48),
                                               palette.color(QPalette::Window).rgb(),
                                               palette.color(QPalette::WindowText).rgb());
    const QString difference = ComparePictures(written, expected, "from");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QStringList region = written.text("Region").split(' ');
    QCOMPARE(region.size(), 4);
    QCOMPARE(region[0].toFloat(), xLow);
    QCOMPARE(region[1].toFloat(), xHigh);
    QCOMPARE(region[2].toFloat(), yLow);
    QCOMPARE(region[3].toFloat(), yHigh);
    QCOMPARE(written.text("Steps"), QString("40"));
    QCOMPARE(written.text("Iterations"), QString("60"));
    QCOMPARE(written.text("Size"), QString("64x48"));
}

void RenderTest::helpListsTheOptions() {
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"--steps", "5", "--help"}}) {
        const Finished run = RunQuarvel(arguments);
        QCOMPARE(run.status, 0);
        QVERIFY(run.err.isEmpty());
        for (const char* option :
             {"--render OUT.png", "--size WxH", "--from SAVED.png", "--region XLOW XHIGH YLOW YHIGH", "--steps S",
              "--iterations N", "--version", "--help", "Exit status"}) {
            QVERIFY2(run.out.contains(option), option);
        }
    }
}

void RenderTest::versionIsOneLine() {
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
        const Finished run = RunQuarvel({option});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("quarvel " QUARVEL_EXPECTED_VERSION "\n"));
        QVERIFY(run.err.isEmpty());
    }
}

// The desktop program with no display at all: one line, status 1, no
// abort; with a display named that cannot be opened, the same.
void RenderTest::noDisplayIsOneLine_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing set") << "" << "" << "no display to open a window on";
    QTest::newRow("xcb asked for") << "" << "xcb" << "DISPLAY is not set";
    QTest::newRow("a display that is not there") << ":97" << "xcb" << "':97' cannot be opened";
}

void RenderTest::noDisplayIsOneLine() {
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(QString, message);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
        environment.remove(name);
    }
    if (!display.isEmpty()) {
        environment.insert("DISPLAY", display);
    }
    if (!platform.isEmpty()) {
        environment.insert("QT_QPA_PLATFORM", platform);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUARVEL_BINARY), QStringList{});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.startsWith("quarvel: ") && err.contains(message) && err.contains("--render"),
             qPrintable(err));
}

void RenderTest::specialTargetsAreRefused_data() {
    QTest::addColumn<QString>("node");    // what is made in the folder
    QTest::addColumn<QString>("target");  // the file name given to --render
    QTest::addColumn<QString>("what");    // how the message names it
    QTest::newRow("FIFO") << "fifo" << "pipe.png" << "it is a FIFO (named pipe), not a regular file";
    QTest::newRow("FIFO without an extension") << "fifo" << "pipe" << "it is a FIFO";
    QTest::newRow("socket") << "socket" << "socket.png" << "it is a socket, not a regular file";
    QTest::newRow("folder") << "folder" << "folder.png" << "it is a folder, not a regular file";
    QTest::newRow("symbolic link to a FIFO")
        << "link to fifo" << "link.png" << "it is a symbolic link to a FIFO (named pipe)";
    QTest::newRow("symbolic link to nothing")
        << "dangling link" << "link.png" << "it is a symbolic link to nothing";
    QTest::newRow("device") << "device" << "null" << "it is a character device";
    // A rename would part the other name from the new file: refused, not
    // written in place (where a failure would leave it half written).
    QTest::newRow("file with a second name")
        << "hard link" << "linked.png"
        << "it has 2 names (hard links), which replacing it would part, so it is left as it is";
    QTest::newRow("symbolic link to a file with a second name")
        << "link to hard link" << "link.png" << "it has 2 names (hard links)";
}

// Refused before anything is written: exit 1, the path and what it is
// named, the node as it was and nothing beside it.
void RenderTest::specialTargetsAreRefused() {
    QFETCH(QString, node);
    QFETCH(QString, target);
    QFETCH(QString, what);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(target);
    const QByteArray name = QFile::encodeName(path);
    if (node == "fifo") {
        QVERIFY(mkfifo(name.constData(), 0644) == 0);
    } else if (node == "socket") {
        QVERIFY(MakeSocket(path));
    } else if (node == "folder") {
        QVERIFY(QDir(folder.path()).mkdir(target));
    } else if (node == "link to fifo") {
        QVERIFY(mkfifo(QFile::encodeName(folder.filePath("pipe")).constData(), 0644) == 0);
        QVERIFY(symlink("pipe", name.constData()) == 0);
    } else if (node == "dangling link") {
        QVERIFY(symlink("nothing.png", name.constData()) == 0);
    } else if (node == "device") {
        if (!IsRoot()) {
            QSKIP("making a device node needs root; this row did not run");
        }
        QVERIFY(mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
    } else if (node == "hard link" || node == "link to hard link") {
        const QByteArray other = QFile::encodeName(folder.filePath("other.png"));
        const QByteArray linked = QFile::encodeName(folder.filePath("linked.png"));
        QVERIFY(WriteBytes(folder.filePath("other.png"), "kept"));
        QVERIFY(link(other.constData(), linked.constData()) == 0);
        if (node == "link to hard link") {
            QVERIFY(symlink("linked.png", name.constData()) == 0);
        }
    }
    const QStringList before = EntriesOf(folder.path());
    const mode_t kind = NodeKind(path);

    const Finished run = RunQuarvel(QStringList{"--render", path} + kSmall);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("\"" + path + "\": " + what), qPrintable(run.err));
    QCOMPARE(NodeKind(path), kind);
    QCOMPARE(EntriesOf(folder.path()), before);
    if (node == "folder") {
        QVERIFY(EntriesOf(path).isEmpty());
    }
    if (node.contains("hard link")) {
        QCOMPARE(FileBytes(folder.filePath("other.png")), QByteArray("kept"));
        struct stat st {};
        QVERIFY(stat(QFile::encodeName(folder.filePath("other.png")).constData(), &st) == 0);
        QCOMPARE(st.st_nlink, nlink_t{2});
    }
}

void RenderTest::writeFailuresNameTheirCause_data() {
    // Made in a mount namespace of the program's own, which only root may
    // make; a folder it may not write to as a user without rights.
    QTest::addColumn<QString>("stage");  // shell commands before the program, in FOLDER
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QByteArray>("kept");  // picture.png's bytes before and after, if made
    QTest::newRow("no space")
        << "mount -t tmpfs -o size=4k quarvel FOLDER" << "no space is left on the device"
        << QByteArray();
    QTest::newRow("read-only file system")
        << "mount -t tmpfs -o ro quarvel FOLDER" << "the file system is read-only" << QByteArray();
    QTest::newRow("permission") << "chmod 555 FOLDER" << "permission denied" << QByteArray();
    // In a folder the user may write: the file made read-only is meant to stay.
    QTest::newRow("read-only file")
        << "printf kept > FOLDER/picture.png && chmod 444 FOLDER/picture.png && chmod 777 FOLDER"
        << "it is read-only to you, so it is left as it is" << QByteArray("kept");
}

void RenderTest::writeFailuresNameTheirCause() {
    QFETCH(QString, stage);
    QFETCH(QString, cause);
    QFETCH(QByteArray, kept);
    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    const QString folder = outer.filePath("out");
    QVERIFY(QDir(outer.path()).mkdir("out"));
    stage.replace("FOLDER", "'" + folder + "'");
    QString prefix;
    if (stage.startsWith("mount")) {
        if (!IsRoot() || QStandardPaths::findExecutable("unshare").isEmpty()) {
            QSKIP("a mount of the test's own needs root and unshare; this row did not run");
        }
        // The program runs inside the new namespace, its mount gone with it.
        prefix = "exec unshare -m /bin/sh -c \"" + stage + " && exec \\\"\\$0\\\" \\\"\\$@\\\"\" \"$0\" \"$@\"";
    } else if (IsRoot()) {
        // Root may write anywhere: the program runs as nobody, who may not
        // enter the checkout (a clone under /root): what it reads, the
        // program and the sanitizer's suppressions, is copied beside FOLDER.
        if (QStandardPaths::findExecutable("setpriv").isEmpty()) {
            QSKIP("running as another user needs setpriv; this row did not run");
        }
        const QString program = outer.filePath("quarvel");
        QVERIFY(QFile::copy(QStringLiteral(QUARVEL_BINARY), program));
        QString environment;
        QString tsan = qEnvironmentVariable("TSAN_OPTIONS");
        const QRegularExpressionMatch suppressions =
            QRegularExpression("suppressions=([^ :]+)").match(tsan);
        if (suppressions.hasMatch()) {
            const QString copy = outer.filePath("tsan.supp");
            QVERIFY(QFile::copy(suppressions.captured(1), copy));
            tsan.replace(suppressions.capturedStart(1), suppressions.capturedLength(1), copy);
            environment = "TSAN_OPTIONS='" + tsan + "' ";
        }
        prefix = stage + " && chmod -R a+rX '" + outer.path() + "' && cd '" + outer.path() +
                 "' && " + environment +
                 "exec setpriv --reuid=65534 --regid=65534 --clear-groups '" + program +
                 "' \"$@\"";
    } else {
        prefix = stage;
    }
    const Finished run = RunQuarvelAfter(
        prefix, QStringList{"--render", folder + "/picture.png", "--size", "400x300", "--steps", "300"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("\"" + folder + "/picture.png\": " + cause), qPrintable(run.err));
    if (kept.isNull()) {
        QVERIFY(EntriesOf(folder).isEmpty());
    } else {
        QCOMPARE(EntriesOf(folder), QStringList{"picture.png"});
        QCOMPARE(FileBytes(folder + "/picture.png"), kept);
    }
}

void RenderTest::lowMemory_data() {
    QTest::addColumn<int>("kibibytes");  // ulimit -v
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // The largest picture in too little address space: refused, named.
    QTest::newRow("picture beyond memory")
        << 600000 << QStringList{"--size", "16384x16384"} << 1
        << "A picture of 16384 x 16384 pixels needs 1024 MiB of memory";
    // Room for the picture but not for a thread stack per processor: fewer
    // threads make the same picture.
    QTest::newRow("threads beyond memory")
        << 120000 << QStringList{"--size", "640x480", "--steps", "2000"} << 0 << "";
}

void RenderTest::lowMemory() {
#if defined(QUARVEL_SANITIZED)
    QSKIP("the sanitizers' shadow memory cannot live under ulimit -v: the normal build runs this");
#endif
    QFETCH(int, kibibytes);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString out = folder.filePath("picture.png");
    const Finished run = RunQuarvelAfter(QString("ulimit -v %1").arg(kibibytes),
                                         QStringList{"--render", out} + arguments);
    QVERIFY2(run.status == status, qPrintable(QString::number(run.status) + ": " + run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    if (status != 0) {
        QVERIFY(EntriesOf(folder.path()).isEmpty());
        return;
    }
    const CommandLine line = ParseCommandLine(ToStd(QStringList{"--render", out} + arguments));
    const QImage rendered =
        RenderPicture(line.request.texts, QSize(line.request.width, line.request.height));
    const QString difference = ComparePictures(QImage(out), rendered, "low-memory");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void RenderTest::nameChoosesTheFormat_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");  // empty: nothing
    QTest::addColumn<QByteArray>("start");  // the format's first bytes
    QTest::addColumn<bool>("texts");        // whether the format keeps them
    const QByteArray png("\x89PNG\r\n\x1a\n");
    QTest::newRow("no extension") << "picture" << "picture.png" << png << true;
    QTest::newRow("a dot at the end") << "picture." << "picture.png" << png << true;
    QTest::newRow(".PNG") << "picture.PNG" << "picture.PNG" << png << true;
    QTest::newRow(".jpg") << "picture.jpg" << "picture.jpg" << QByteArray("\xff\xd8\xff") << true;
    QTest::newRow(".jpeg") << "picture.jpeg" << "picture.jpeg" << QByteArray("\xff\xd8\xff")
                           << true;
    QTest::newRow(".bmp") << "picture.bmp" << "picture.bmp" << QByteArray("BM") << false;
    QTest::newRow(".webp") << "picture.webp" << "picture.webp" << QByteArray("RIFF") << false;
    QTest::newRow("unknown") << "picture.xyz" << "" << QByteArray() << false;
    QTest::newRow("a number") << "quarvel -1.5 1.5" << "" << QByteArray() << false;
}

void RenderTest::nameChoosesTheFormat() {
    QFETCH(QString, given);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);
    QFETCH(bool, texts);
    if (given.endsWith(".webp")) {
        QVERIFY2(QImageWriter::supportedImageFormats().contains("webp"),
                 "Qt's WebP plugin is missing: run scripts/setup.sh");
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const Finished run = RunQuarvel(QStringList{"--render", folder.filePath(given)} + kSmall);
    if (written.isEmpty()) {
        QCOMPARE(run.status, 1);
        const QString extension = given.mid(given.lastIndexOf('.'));
        QVERIFY2(run.err.contains("\"" + extension + "\" is not a picture format"),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(".png, .jpg, .jpeg, .bmp"), qPrintable(run.err));
        QVERIFY(EntriesOf(folder.path()).isEmpty());
        return;
    }
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(EntriesOf(folder.path()), QStringList{written});
    QFile file(folder.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(start.size()) == start);
    const QImage picture(folder.filePath(written));
    QCOMPARE(picture.size(), QSize(40, 30));
    if (texts) {
        QCOMPARE(picture.text("Steps"), QString("20"));
        QCOMPARE(picture.text("Region"), QString("-1.5 1.5 -1.5 1.5"));
    }
}

// What a save killed between its write and its rename left: removed by
// the next save into the folder when it is ours and older than the
// program; whatever else is there stays.
void RenderTest::staleTemporaryFilesAreRemoved() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto make = [&](const QString& name, qint64 age) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a picture");
        file.close();
        const time_t when = time(nullptr) - age;
        const utimbuf times{when, when};
        QVERIFY(utime(QFile::encodeName(file.fileName()).constData(), &times) == 0);
    };
    const QString gone = ".quarvel-save-999999999-abc123.tmp";  // no such process
    const QString fresh = ".quarvel-save-999999998-abc123.tmp";  // written after the start
    const QString alive = QString(".quarvel-save-%1-abc123.tmp").arg(getpid());
    const QString others = "picture.png.Xa81Qz";  // not our pattern
    make(gone, 3600);
    make(fresh, -3600);
    make(alive, 3600);
    make(others, 3600);
    const Finished run = RunQuarvel(QStringList{"--render", folder.filePath("new.png")} + kSmall);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QStringList expected{fresh, alive, "new.png", others};
    expected.sort();
    QStringList entries = EntriesOf(folder.path());
    entries.sort();
    QCOMPARE(entries, expected);
}

// Arguments that are none of the program's options are left to Qt and the
// desktop program.
void RenderTest::otherArgumentsStartTheWindow() {
    QCOMPARE(ParseCommandLine({}).action, CommandLine::Action::Window);
    QCOMPARE(ParseCommandLine({"-platform", "offscreen"}).action, CommandLine::Action::Window);
    QCOMPARE(ParseCommandLine({"-platform", "offscreen", "--size", "4x4"}).action,
             CommandLine::Action::Error);
}

QTEST_MAIN(RenderTest)
#include "tst_render.moc"
