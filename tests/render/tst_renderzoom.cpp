// A zoom's frames: their extents (hand-worked), names and shares; the real
// program's frames against its single renders of the same views, in parts,
// kept when there, replaced when broken, refused when another zoom's, and
// a run killed at any moment leaving only whole frames. Keyframes: their
// groups and texts (hand-worked), the resampling against an exact
// computation of each pixel's area mean, and the frames they make against
// the exact frames.

#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "deep/DeepScene.h"
#include "render/CommandLine.h"
#include "render/Keyframes.h"
#include "render/ProgressLine.h"
#include "render/Resample.h"
#include "render/ZoomPlan.h"

using namespace quarvel;

namespace {

const QString kBinary = QStringLiteral(QUARVEL_BINARY);

// The test zoom: 4 to 1e-30 in 6 frames onto a minibrot near the tip of
// the antenna at i (the oracle's view "minibrot 1e-30"), so the deepest
// frame needs more bits than the first (165 against 128).
const QStringList kView = {"--deep", "--centre",
                           "5.6548912000782939004583759413459589937295125128288e-16",
                           "1.0000000000000004663247737300145736647183493570712",
                           "--size", "64x48", "--iterations", "5000"};

struct Run {
    int status = -1;
    QString errors;
};

Run Quarvel(const QStringList& arguments) {
    QProcess process;
    process.start(kBinary, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

QStringList ZoomArguments(const QString& folder, int frames = 6, const QString& part = {}) {
    QStringList arguments = {"--render-zoom", folder, "--extent", "4", "--to-extent", "1e-30",
                             "--frames", QString::number(frames)};
    arguments += kView;
    if (!part.isEmpty()) {
        arguments += {"--part", part};
    }
    return arguments;
}

// The table's lines as frame -> extent text.
std::vector<std::string> TableExtents(const QString& folder) {
    std::ifstream in((folder + "/frames.tsv").toStdString());
    std::vector<std::string> extents;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || line.substr(0, tab) != std::to_string(extents.size())) {
            return {};
        }
        extents.push_back(line.substr(tab + 1));
    }
    return extents;
}

// `quarvel --render` of the view with this extent text, in the zoom's one
// colouring: the deep engine's gradient (ocean, three times over the
// range) by the log of the count, as the README says a zoom colours.
QImage SingleRender(const QString& folder, const std::string& extent, const QStringList& view = kView) {
    const QString out = folder + "/single.png";
    QStringList arguments = {"--render", out, "--extent", QString::fromStdString(extent)};
    arguments += view;
    arguments += QStringList{"--colouring", "gradient,log,density=3", "--palette", "ocean"};
    const Run run = Quarvel(arguments);
    if (run.status != 0) {
        qWarning() << "single render failed:" << run.errors;
        return {};
    }
    QImage image(out);
    QFile::remove(out);
    return image;
}

std::vector<std::string> Names(const QString& folder) {
    std::vector<std::string> names;
    DIR* directory = opendir(QFile::encodeName(folder).constData());
    if (directory == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

struct FileId {
    ino_t inode = 0;
    timespec written{};
    bool operator==(const FileId& o) const {
        return inode == o.inode && written.tv_sec == o.written.tv_sec &&
               written.tv_nsec == o.written.tv_nsec;
    }
};

FileId IdOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return {st.st_ino, st.st_mtim};
}

QString Frame(const QString& folder, int k) {
    return folder + "/" + QString::fromStdString(FrameName(k));
}

// The test's own PSNR of two pictures of one size: 10 log10(255^2 / MSE)
// over the R, G and B channels; infinity when they are equal.
double Psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int j = 0; j < a.height(); ++j) {
        for (int i = 0; i < a.width(); ++i) {
            const QRgb x = a.pixel(i, j);
            const QRgb y = b.pixel(i, j);
            for (const int d : {qRed(x) - qRed(y), qGreen(x) - qGreen(y), qBlue(x) - qBlue(y)}) {
                sum += static_cast<double>(d) * d;
            }
        }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? qInf() : 10 * std::log10(255.0 * 255.0 / mse);
}

// Groups written "first-last:keyframe extent" (or "k" for a frame alone),
// joined by spaces.
QString GroupsText(const std::vector<KeyframeGroup>& groups) {
    QStringList parts;
    for (const KeyframeGroup& g : groups) {
        if (g.keyframeExtent.empty()) {
            parts << (g.frames.size() == 1 ? QString::number(g.frames[0]) : QString("bad"));
        } else {
            parts << QString("%1-%2:%3")
                         .arg(g.frames.front())
                         .arg(g.frames.back())
                         .arg(QString::fromStdString(g.keyframeExtent));
        }
        // The anchor is the deepest: the last.
        if (g.anchor != g.frames.back()) {
            parts << "anchor?";
        }
    }
    return parts.join(' ');
}

}  // namespace

class tst_renderzoom : public QObject {
    Q_OBJECT

  private slots:
    void extentsAreHandWorked_data();
    void extentsAreHandWorked();
    void badExtentsAreRefused_data();
    void badExtentsAreRefused();
    void namesAndTable();
    void sharesHoldEveryFrameOnce();
    void timeLeftIsWorded_data();
    void timeLeftIsWorded();
    void commandLines_data();
    void commandLines();
    void framesAreTheirSingleRenders_data();
    void framesAreTheirSingleRenders();
    void partsMakeTheSameFrames();
    void framesThereAreKeptBrokenOnesRedone();
    void anotherZoomsFolderIsRefused();
    void killedRunLeavesOnlyWholeFrames();
    void keyframeGroups_data();
    void keyframeGroups();
    void twiceDecimal_data();
    void twiceDecimal();
    void log2OfDecimal_data();
    void log2OfDecimal();
    void resampleHandWorked_data();
    void resampleHandWorked();
    void resampleIsTheAreaMean();
    void keyframesMakeCloseFramesAndExactAnchors();
    void keyframePartsMakeTheSameFramesAndRemakeThem();
};

void tst_renderzoom::extentsAreHandWorked_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QStringList>("expected");
    // E_k = E0 (E1/E0)^(k/(K-1)): each ratio below is a whole power of ten,
    // so every frame is a power of ten times E0.
    QTest::newRow("2 to 2e-6, 4 frames: ratio 1e-2 a frame")
        << "2" << "2e-6" << 4 << QStringList{"2", "2e-2", "2e-4", "2e-6"};
    QTest::newRow("zoom out 1e-10 to 1e10, 5 frames: 1e5 a frame")
        << "1e-10" << "1e10" << 5 << QStringList{"1e-10", "1e-5", "1", "1e5", "1e10"};
    // Far below a double: the middle of 1 .. 1e-100000 is 1e-50000.
    QTest::newRow("1 to 1e-100000, 3 frames") << "1" << "1e-100000" << 3
                                                << QStringList{"1", "1e-50000", "1e-100000"};
    // Two frames: the texts as given.
    QTest::newRow("two frames keep the texts") << "4.000" << "0.5e-3" << 2
                                                 << QStringList{"4.000", "0.5e-3"};
    // 4 (1e-10 / 4)^(1/2) = 4 * 5e-6 = 2e-5.
    QTest::newRow("4 to 1e-10, 3 frames") << "4" << "1e-10" << 3
                                            << QStringList{"4", "2e-5", "1e-10"};
}

void tst_renderzoom::extentsAreHandWorked() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, frames);
    QFETCH(QStringList, expected);
    const std::vector<std::string> extents = ZoomExtents(from.toStdString(), to.toStdString(), frames);
    QStringList got;
    for (const std::string& e : extents) {
        got.push_back(QString::fromStdString(e));
    }
    QCOMPARE(got, expected);
}

void tst_renderzoom::badExtentsAreRefused_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("named");
    QTest::newRow("zero") << "0" << "1e-5" << "--extent";
    QTest::newRow("negative end") << "4" << "-1e-5" << "--to-extent";
    QTest::newRow("not a number") << "4" << "1e-5x" << "--to-extent";
    QTest::newRow("comma") << "4,0" << "1e-5" << "--extent";
}

void tst_renderzoom::badExtentsAreRefused() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, named);
    try {
        ZoomExtents(from.toStdString(), to.toStdString(), 4);
        QFAIL("accepted");
    } catch (const deep::DeepSceneError& error) {
        QVERIFY2(QString(error.what()).startsWith(named), error.what());
    }
}

void tst_renderzoom::namesAndTable() {
    QCOMPARE(FrameName(0), std::string("frame-00000.png"));
    QCOMPARE(FrameName(42), std::string("frame-00042.png"));
    QCOMPARE(FrameName(99999), std::string("frame-99999.png"));
    QCOMPARE(FramesTable({"4", "2e-5", "1e-10"}), std::string("0\t4\n1\t2e-5\n2\t1e-10\n"));
}

void tst_renderzoom::sharesHoldEveryFrameOnce() {
    // Every zoom length and part count up to 40: each frame in exactly one
    // share, each share its frames in order.
    for (int frames = 2; frames <= 40; ++frames) {
        for (int parts = 1; parts <= 40; ++parts) {
            std::vector<int> owners(static_cast<std::size_t>(frames), 0);
            for (int part = 1; part <= parts; ++part) {
                for (int k = 0; k < frames; ++k) {
                    owners[static_cast<std::size_t>(k)] += InPart(k, part, parts) ? 1 : 0;
                }
            }
            for (int k = 0; k < frames; ++k) {
                QVERIFY2(owners[static_cast<std::size_t>(k)] == 1,
                         qPrintable(QString("frame %1 of %2 in %3 parts")
                                        .arg(k).arg(frames).arg(parts)));
            }
        }
    }
}

void tst_renderzoom::timeLeftIsWorded_data() {
    QTest::addColumn<double>("done");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    // Left = seconds (1 - done) / done.
    QTest::newRow("half in 21 s") << 0.5 << 21.0 << "about 21 s left";
    QTest::newRow("a quarter in 60 s: 180 s") << 0.25 << 60.0 << "about 3 min 00 s left";
    QTest::newRow("a tenth in 400 s: 3600 s") << 0.1 << 400.0 << "about 1 h 00 min left";
    QTest::newRow("a fifth in 1000 s: 4000 s") << 0.2 << 1000.0 << "about 1 h 06 min left";
    QTest::newRow("too little done") << 0.001 << 5.0 << "";
    QTest::newRow("all done") << 1.0 << 5.0 << "";
}

void tst_renderzoom::timeLeftIsWorded() {
    QFETCH(double, done);
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(ProgressLine::TimeLeft(done, seconds)), expected);
}

void tst_renderzoom::commandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");  // the start of the message, or empty
    const QStringList zoom = {"--render-zoom", "d", "--deep", "--centre", "0", "1",
                              "--extent", "4", "--to-extent", "1e-5", "--frames", "10",
                              "--size", "64x48"};
    QTest::newRow("zoom") << zoom << "";
    QTest::newRow("zoom part") << (zoom + QStringList{"--part=3/3"}) << "";
    QTest::newRow("part 0") << (zoom + QStringList{"--part", "0/3"}) << "--part needs I/P";
    QTest::newRow("part beyond") << (zoom + QStringList{"--part", "4/3"}) << "--part needs I/P";
    QTest::newRow("part no slash") << (zoom + QStringList{"--part", "3"}) << "--part needs I/P";
    QTest::newRow("one frame")
        << QStringList{"--render-zoom", "d", "--frames", "1"} << "--frames needs a whole number";
    QTest::newRow("too many frames")
        << QStringList{"--render-zoom", "d", "--frames", "100001"} << "--frames needs";
    QTest::newRow("without deep") << QStringList(zoom.mid(0, 2) + zoom.mid(3)) << "missing --deep";
    QTest::newRow("without to-extent")
        << QStringList(zoom.mid(0, 8) + zoom.mid(10)) << "missing --to-extent";
    QTest::newRow("with render") << (zoom + QStringList{"--render", "x.png"})
                                 << "--render cannot be combined with --render-zoom";
    QTest::newRow("with fps") << (zoom + QStringList{"--fps", "30"}) << "--fps goes with";
    QTest::newRow("video") << QStringList{"--encode-video", "a.mp4", "d", "--fps", "30000/1001"}
                           << "";
    QTest::newRow("video decimal fps")
        << QStringList{"--encode-video", "a.mp4", "d", "--fps", "29.97"} << "";
    QTest::newRow("video bad fps")
        << QStringList{"--encode-video", "a.mp4", "d", "--fps", "0"} << "--fps needs";
    QTest::newRow("video one value") << QStringList{"--encode-video", "a.mp4"}
                                     << "--encode-video needs 2 values";
    QTest::newRow("video with size")
        << QStringList{"--encode-video", "a.mp4", "d", "--size", "4x4"} << "--size does not go";
    QTest::newRow("both") << QStringList{"--encode-video", "a.mp4", "d", "--render-zoom", "d"}
                          << "--render-zoom and --encode-video";
    QTest::newRow("keyframes") << (zoom + QStringList{"--keyframes"}) << "";
    QTest::newRow("keyframes, odd width")
        << (zoom.mid(0, 13) + QStringList{"63x48", "--keyframes"}) << "--keyframes needs an even";
    QTest::newRow("keyframes, odd height")
        << (zoom.mid(0, 13) + QStringList{"64x47", "--keyframes"}) << "--keyframes needs an even";
    QTest::newRow("odd size without keyframes") << (zoom.mid(0, 13) + QStringList{"63x47"}) << "";
    QTest::newRow("keyframes with video")
        << QStringList{"--encode-video", "a.mp4", "d", "--keyframes"} << "--keyframes does not go";
}

void tst_renderzoom::commandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    std::vector<std::string> list;
    for (const QString& a : arguments) {
        list.push_back(a.toStdString());
    }
    const CommandLine line = ParseCommandLine(list);
    if (error.isEmpty()) {
        QVERIFY2(line.action == CommandLine::Action::RenderZoom ||
                     line.action == CommandLine::Action::EncodeVideo,
                 line.error.c_str());
    } else {
        QCOMPARE(line.action, CommandLine::Action::Error);
        QVERIFY2(QString::fromStdString(line.error).startsWith(error), line.error.c_str());
    }
}

void tst_renderzoom::framesAreTheirSingleRenders_data() {
    QTest::addColumn<QStringList>("view");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("extents");
    // 4 (E1 / 4)^(k/5) to 20 digits, by Python's decimal at 60 digits:
    // Decimal(4) * (Decimal(E1) / 4) ** (Decimal(k) / 5).
    QTest::newRow("minibrot: the deepest frame needs more bits")
        << kView << "1e-30"
        << QStringList{"4", "3.0314331330207961647e-6", "2.2973967099940700136e-12",
                       "1.7411011265922482783e-18", "1.3195079107728942594e-24", "1e-30"};
    // Seahorse valley: many shades in every frame but the last.
    QTest::newRow("seahorse valley")
        << QStringList{"--deep", "--centre", "-0.743643887037151", "0.131825904205330", "--size",
                       "64x48", "--iterations", "1000"}
        << "1e-10"
        << QStringList{"4", "3.0314331330207961647e-2", "2.2973967099940700136e-4",
                       "1.7411011265922482783e-6", "1.3195079107728942594e-8", "1e-10"};
}

void tst_renderzoom::framesAreTheirSingleRenders() {
    QFETCH(QStringList, view);
    QFETCH(QString, to);
    QFETCH(QStringList, extents);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/zoom";
    const Run run = Quarvel(QStringList{"--render-zoom", folder, "--extent", "4", "--to-extent",
                                        to, "--frames", "6"} +
                            view);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.errors, QString());  // not a terminal: no progress
    std::vector<std::string> expected;
    for (const QString& e : extents) {
        expected.push_back(e.toStdString());
    }
    QCOMPARE(TableExtents(folder), expected);
    std::vector<std::string> names = {"frame-00000.png", "frame-00001.png", "frame-00002.png",
                                      "frame-00003.png", "frame-00004.png", "frame-00005.png",
                                      "frames.tsv"};
    QCOMPARE(Names(folder), names);
    for (int k = 0; k < 6; ++k) {
        const QImage frame(Frame(folder, k));
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.size(), QSize(64, 48));
        QVERIFY2(frame == SingleRender(dir.path(), expected[static_cast<std::size_t>(k)], view),
                 qPrintable(QString("frame %1").arg(k)));
    }
}

void tst_renderzoom::partsMakeTheSameFrames() {
    QTemporaryDir dir;
    const QString whole = dir.path() + "/whole";
    QCOMPARE(Quarvel(ZoomArguments(whole)).status, 0);
    const QString parts = dir.path() + "/parts";
    QCOMPARE(Quarvel(ZoomArguments(parts, 6, "2/3")).status, 0);
    // Part 2 of 3: frames 1 and 4, and the whole table.
    QCOMPARE(Names(parts), (std::vector<std::string>{"frame-00001.png", "frame-00004.png",
                                                     "frames.tsv"}));
    QCOMPARE(TableExtents(parts).size(), std::size_t{6});
    QCOMPARE(Quarvel(ZoomArguments(parts, 6, "3/3")).status, 0);
    QCOMPARE(Quarvel(ZoomArguments(parts, 6, "1/3")).status, 0);
    QCOMPARE(Names(parts), Names(whole));
    for (int k = 0; k < 6; ++k) {
        QVERIFY2(QImage(Frame(parts, k)) == QImage(Frame(whole, k)),
                 qPrintable(QString("frame %1").arg(k)));
    }
    QCOMPARE(TableExtents(parts), TableExtents(whole));
}

void tst_renderzoom::framesThereAreKeptBrokenOnesRedone() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/zoom";
    QCOMPARE(Quarvel(ZoomArguments(folder)).status, 0);
    const QImage good(Frame(folder, 2));
    std::vector<FileId> before;
    for (int k = 0; k < 6; ++k) {
        before.push_back(IdOf(Frame(folder, k)));
    }
    // Frame 2 spoilt (a PNG's start, cut short), frame 4 gone.
    {
        QFile file(Frame(folder, 2));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray start = file.read(200);
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(start);
    }
    before[2] = IdOf(Frame(folder, 2));
    QVERIFY(QFile::remove(Frame(folder, 4)));
    QCOMPARE(Quarvel(ZoomArguments(folder)).status, 0);
    for (int k = 0; k < 6; ++k) {
        const bool redone = k == 2 || k == 4;
        QVERIFY2((IdOf(Frame(folder, k)) == before[static_cast<std::size_t>(k)]) != redone,
                 qPrintable(QString("frame %1").arg(k)));
    }
    QVERIFY(QImage(Frame(folder, 2)) == good);
    QVERIFY(!QImage(Frame(folder, 4)).isNull());
}

void tst_renderzoom::anotherZoomsFolderIsRefused() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/zoom";
    QCOMPARE(Quarvel(ZoomArguments(folder)).status, 0);
    // Another length: another table.
    Run run = Quarvel(ZoomArguments(folder, 7));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.errors.contains("another zoom"), qPrintable(run.errors));
    // The same table over another view's frame: frame 1's picture under
    // frame 3's name.
    const FileId table = IdOf(folder + "/frames.tsv");
    QVERIFY(QFile::remove(Frame(folder, 3)));
    QVERIFY(QFile::copy(Frame(folder, 1), Frame(folder, 3)));
    QVERIFY(QFile::remove(Frame(folder, 0)));
    run = Quarvel(ZoomArguments(folder));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.errors.contains("frame-00003.png") && run.errors.contains("another view"),
             qPrintable(run.errors));
    // Nothing rendered before the refusal, the table untouched.
    QVERIFY(!QFile::exists(Frame(folder, 0)));
    QVERIFY(IdOf(folder + "/frames.tsv") == table);
    // A frame's name that is a FIFO: refused, left as it is.
    QVERIFY(QFile::remove(Frame(folder, 3)));
    QCOMPARE(mkfifo(QFile::encodeName(Frame(folder, 3)).constData(), 0600), 0);
    run = Quarvel(ZoomArguments(folder));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.errors.contains("FIFO"), qPrintable(run.errors));
    struct stat st {};
    QCOMPARE(lstat(QFile::encodeName(Frame(folder, 3)).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

void tst_renderzoom::killedRunLeavesOnlyWholeFrames() {
    // Frames large enough that writing one takes a while; the run killed
    // (SIGKILL: no handler of ours runs) at random moments, and at least
    // once while a frame's temporary file is there.
    QTemporaryDir dir;
    const QStringList view = {"--deep", "--centre", "-0.743643887037151", "0.131825904205330",
                              "--size", "800x600", "--iterations", "300"};
    QStringList arguments = {"--render-zoom", "", "--extent", "4", "--to-extent", "1e-6",
                             "--frames", "8"};
    arguments += view;
    QRandomGenerator random(31);
    bool caughtWriting = false;
    int killed = 0;
    for (int attempt = 0; attempt < 12 && (!caughtWriting || killed < 4); ++attempt) {
        const QString folder = dir.path() + QString("/kill%1").arg(attempt);
        arguments[1] = folder;
        QProcess process;
        process.start(kBinary, arguments);
        QVERIFY(process.waitForStarted());
        const pid_t pid = static_cast<pid_t>(process.processId());
        // Even attempts: kill on seeing a temporary file; odd ones after a
        // random time.
        const bool onTemporary = attempt % 2 == 0;
        const auto start = std::chrono::steady_clock::now();
        const auto after = std::chrono::milliseconds(random.bounded(20, 600));
        bool sent = false;
        while (process.state() == QProcess::Running && !sent) {
            if (onTemporary) {
                for (const std::string& name : Names(folder)) {
                    if (name.rfind(".quarvel-save-", 0) == 0) {
                        sent = kill(pid, SIGKILL) == 0;
                        caughtWriting = caughtWriting || sent;
                        break;
                    }
                }
            } else if (std::chrono::steady_clock::now() - start >= after) {
                sent = kill(pid, SIGKILL) == 0;
            }
            process.waitForFinished(0);
        }
        process.waitForFinished(60000);
        killed += sent ? 1 : 0;
        // Every frame's name holds a whole frame: its single render.
        const std::vector<std::string> extents = TableExtents(folder);
        for (const std::string& name : Names(folder)) {
            if (name.rfind("frame-", 0) != 0) {
                continue;
            }
            const int k = std::stoi(name.substr(6, 5));
            QVERIFY(k >= 0 && k < static_cast<int>(extents.size()));
            const QImage frame(folder + "/" + QString::fromStdString(name));
            QVERIFY2(!frame.isNull(), name.c_str());
            QVERIFY2(frame == SingleRender(dir.path(), extents[static_cast<std::size_t>(k)], view),
                     name.c_str());
        }
        // The run again: the rest of the frames, and no temporary file left.
        QCOMPARE(Quarvel(arguments).status, 0);
        for (const std::string& name : Names(folder)) {
            QVERIFY2(name.rfind(".quarvel-save-", 0) != 0, name.c_str());
        }
        QCOMPARE(Names(folder).size(), std::size_t{9});
    }
    QVERIFY2(caughtWriting, "no kill landed while a frame was being written");
    QVERIFY(killed >= 4);
}

void tst_renderzoom::keyframeGroups_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("expected");
    // 4 to 0.5 is three halvings; in 16 frames, 5 a halving: frames 5, 10
    // and 15 are 2, 1 and 0.5, the anchors, each keyframe twice its text.
    QTest::newRow("5 a halving") << "4"
                                 << "0.5" << 16 << "0 1-5:4 6-10:2 11-15:1.0";
    // The same zoom out: the frames in shrinking order from the last.
    QTest::newRow("zoom out") << "0.5"
                              << "4" << 16 << "15 14-10:4 9-5:2 4-0:1.0";
    // 4 frames a halving: a keyframe (four frames' pixels) would cost as
    // much as they do, so each is rendered as it is.
    QTest::newRow("4 a halving") << "4"
                                 << "1" << 9 << "0 1 2 3 4 5 6 7 8";
    // 6 a halving over 1.5 halvings (4 to 4 / 2^1.5, 10 frames): frames
    // 1-6 reach the first halving; 7-9 are the rest, too few.
    QTest::newRow("a part halving at the end") << "4"
                                               << "1.4142135623730950488" << 10 << "0 1-6:4 7 8 9";
    // The same extent throughout: one halving holds every frame.
    QTest::newRow("no zoom") << "1e-20"
                             << "1e-20" << 7 << "0 1-6:2e-20";
    // 2 frames a halving: all rendered as they are.
    QTest::newRow("fast zoom") << "4"
                               << "1e-10" << 6 << "0 1 2 3 4 5";
}

void tst_renderzoom::keyframeGroups() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, frames);
    QFETCH(QString, expected);
    const std::vector<std::string> extents =
        ZoomExtents(from.toStdString(), to.toStdString(), frames);
    const std::vector<KeyframeGroup> groups = KeyframeGroups(extents);
    QCOMPARE(GroupsText(groups), expected);
    // Within a group every frame's extent is 1 to 2 times the anchor's.
    for (const KeyframeGroup& g : groups) {
        for (const int k : g.frames) {
            const double ratio = ExtentRatio(extents[static_cast<std::size_t>(k)],
                                             extents[static_cast<std::size_t>(g.anchor)]);
            QVERIFY2(ratio >= 1 && ratio <= 2 * (1 + 1e-9), qPrintable(QString::number(ratio)));
        }
    }
}

void tst_renderzoom::twiceDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("twice");
    QTest::newRow("exponent kept") << "1.25e-7"
                                   << "2.50e-7";
    QTest::newRow("a carry out") << "0.5"
                                 << "1.0";
    QTest::newRow("no leading digit") << ".5"
                                      << "1.0";
    QTest::newRow("whole") << "7"
                           << "14";
    QTest::newRow("carries through") << "9.99E5"
                                     << "19.98E5";
    QTest::newRow("twenty digits") << "1.9999999999999999999e-300"
                                   << "3.9999999999999999998e-300";
    QTest::newRow("sign") << "+4.5"
                          << "+9.0";
}

void tst_renderzoom::twiceDecimal() {
    QFETCH(QString, text);
    QFETCH(QString, twice);
    QCOMPARE(QString::fromStdString(TwiceDecimal(text.toStdString())), twice);
}

void tst_renderzoom::log2OfDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("one") << "1" << 0.0;
    QTest::newRow("eight") << "8" << 3.0;
    QTest::newRow("an eighth") << "0.125" << -3.0;
    QTest::newRow("leading zeros") << "000.0625" << -4.0;
    // 1024000 = 2^10 * 1000: 10 + 3 log2(10) = 10 + 9.965784284662087.
    QTest::newRow("1024e3") << "1024e3" << 19.965784284662087;
    // Beyond a double: -100000 log2(10) = -332192.80948873623.
    QTest::newRow("1e-100000") << "1e-100000" << -332192.80948873623;
    // More digits than a double keeps: 2^70 = 1180591620717411303424.
    QTest::newRow("2^70 in full") << "1180591620717411303424" << 70.0;
    QTest::newRow("2^-70 below the point")
        << "0.000000000000000000000847032947254300339068322500978" << -70.0;
}

void tst_renderzoom::log2OfDecimal() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double got = Log2OfDecimal(text.toStdString());
    QVERIFY2(std::abs(got - expected) <= 1e-14 * std::max(1.0, std::abs(expected)),
             qPrintable(QString::number(got, 'g', 17)));
}

void tst_renderzoom::resampleHandWorked_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QList<int>>("reds");  // the 4 x 2 frame's reds, row by row
    // The keyframe: 8 x 4 pixels, red 10 m + 40 n at column m, row n; the
    // frame's pixel (i, j) covers x from 4 + scale (i - 2), y from
    // 2 + scale (j - 1), each side `scale` long. The red is a sum of a
    // column's part and a row's, so its mean is theirs.
    // Scale 1: the centre 4 x 2 (columns 2-5, rows 1-2).
    QTest::newRow("scale 1: the centre") << 1.0 << QList<int>{60, 70, 80, 90, 100, 110, 120, 130};
    // Scale 2: 2 x 2 blocks, columns 2i, 2i+1 and rows 2j, 2j+1: mean
    // 10 (2i + 1/2) + 40 (2j + 1/2) = 20 i + 80 j + 25.
    QTest::newRow("scale 2: blocks") << 2.0 << QList<int>{25, 45, 65, 85, 105, 125, 145, 165};
    // Scale 1.5: across, pixel 0 covers x 1 to 2.5 (column 1 whole, 2 a
    // half): (10 + 20/2) / 1.5 = 13.33; pixel 1, 2.5 to 4: (20/2 + 30) / 1.5
    // = 26.67; pixel 2, 4 to 5.5: (40 + 50/2) / 1.5 = 43.33; pixel 3, 5.5 to
    // 7: (50/2 + 60) / 1.5 = 56.67. Down, row 0 covers y 0.5 to 2:
    // (0/2 + 40) / 1.5 = 26.67; row 1, 2 to 3.5: (80 + 120/2) / 1.5 = 93.33.
    // The sums rounded: 40, 53.33, 70, 83.33; 106.67, 120, 136.67, 150.
    QTest::newRow("scale 1.5") << 1.5 << QList<int>{40, 53, 70, 83, 107, 120, 137, 150};
}

void tst_renderzoom::resampleHandWorked() {
    QFETCH(double, scale);
    QFETCH(QList<int>, reds);
    QImage key(8, 4, QImage::Format_RGB32);
    for (int n = 0; n < 4; ++n) {
        for (int m = 0; m < 8; ++m) {
            key.setPixel(m, n, qRgb(10 * m + 40 * n, m, n));
        }
    }
    const QImage frame = FrameFromKeyframe(key, scale, 4, 2);
    QCOMPARE(frame.size(), QSize(4, 2));
    QList<int> got;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 4; ++i) {
            got << qRed(frame.pixel(i, j));
        }
    }
    QCOMPARE(got, reds);
}

void tst_renderzoom::resampleIsTheAreaMean() {
    // Random keyframes and scales of eighths: each pixel's square then has
    // its corners on a grid of eighths of a keyframe pixel, and its mean is
    // worked out exactly in whole numbers over that grid (every keyframe
    // pixel 64 cells), rounded half up, as the resampling rounds.
    QRandomGenerator random(3131);
    for (int trial = 0; trial < 2000; ++trial) {
        const int width = 2 * random.bounded(1, 9);
        const int height = 2 * random.bounded(1, 9);
        const int eighths = random.bounded(8, 17);  // scale 1 to 2
        const double scale = eighths / 8.0;
        // The keyframe holds the view, its sides' excess even.
        const int keyWidth = width * 2;
        const int keyHeight = height * 2;
        QImage key(keyWidth, keyHeight, QImage::Format_RGB32);
        const bool flat = trial % 10 == 0;
        const QRgb one = random.generate();
        for (int n = 0; n < keyHeight; ++n) {
            for (int m = 0; m < keyWidth; ++m) {
                key.setPixel(m, n, (flat ? one : random.generate()) | 0xff000000u);
            }
        }
        const QImage frame = FrameFromKeyframe(key, scale, width, height);
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                // In eighths: x from 8 K/2 + eighths (i - W/2), `eighths` long.
                const int x0 = 4 * keyWidth + eighths * (i - width / 2);
                const int y0 = 4 * keyHeight + eighths * (j - height / 2);
                std::int64_t sum[3] = {0, 0, 0};
                std::int64_t cells = 0;
                for (int y = y0; y < y0 + eighths; ++y) {
                    for (int x = x0; x < x0 + eighths; ++x) {
                        if (x < 0 || y < 0 || x >= 8 * keyWidth || y >= 8 * keyHeight) {
                            continue;
                        }
                        const QRgb c = key.pixel(x / 8, y / 8);
                        sum[0] += qRed(c);
                        sum[1] += qGreen(c);
                        sum[2] += qBlue(c);
                        ++cells;
                    }
                }
                const auto mean = [cells](std::int64_t s) {
                    return static_cast<int>((2 * s + cells) / (2 * cells));
                };
                const QRgb got = frame.pixel(i, j);
                const QRgb expected = qRgb(mean(sum[0]), mean(sum[1]), mean(sum[2]));
                if (got != expected) {
                    QFAIL(qPrintable(
                        QString("trial %1: %2x%3 at scale %4, pixel (%5, %6): %7, not %8")
                            .arg(trial)
                            .arg(width)
                            .arg(height)
                            .arg(scale)
                            .arg(i)
                            .arg(j)
                            .arg(got, 0, 16)
                            .arg(expected, 0, 16)));
                }
                if (flat) {
                    QCOMPARE(got, one | 0xff000000u);
                }
            }
        }
    }
}

namespace {

// The keyframe zoom: seahorse valley from 1e-3 to 1.25e-4, three halvings
// in 16 frames, 5 a halving: groups 1-5, 6-10, 11-15 with the anchors 5,
// 10 and 15 at 5e-4, 2.5e-4 and 1.25e-4, and frame 0 alone.
const QStringList kKeyView = {"--deep", "--centre", "-0.743643887037151", "0.131825904205330",
                              "--size", "64x48",    "--iterations",       "1000"};

QStringList KeyframeZoom(const QString& folder, const QStringList& more = {}) {
    return QStringList{"--render-zoom", folder,    "--extent", "1e-3",
                       "--to-extent",   "1.25e-4", "--frames", "16"} +
           kKeyView + more;
}

// The least PSNR a resampled frame of that zoom has against its exact
// frame, and how far above the exact frame moved by one pixel it must lie.
// In the zoom's colouring (a gradient three times over the log of the
// count: filaments a pixel wide change colour from pixel to pixel) area
// averaging at 1.15 to 1.74 times the frame's pixels gave 14.1 to 16.0 dB,
// the frame moved by a pixel 10.7 to 12.5 dB (at least 3.1 dB less); in
// the deep red of earlier, 32.0 to 34.6 dB against below 20. A resampling
// off by a pixel, or of the wrong keyframe, falls below both bounds.
constexpr double kLeastKeyframePsnr = 13.0;
constexpr double kKeyframeMargin = 2.0;

// The picture moved one pixel to the right, its first column kept: what a
// resampling off by a pixel would make of it.
QImage ShiftedByAPixel(const QImage& image) {
    QImage moved = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < moved.height(); ++y) {
        for (int x = moved.width() - 1; x > 0; --x) {
            moved.setPixel(x, y, image.pixel(x - 1, y));
        }
    }
    return moved;
}

}  // namespace

void tst_renderzoom::keyframesMakeCloseFramesAndExactAnchors() {
    QTemporaryDir dir;
    const QString exact = dir.path() + "/exact";
    const QString keyed = dir.path() + "/keyed";
    QCOMPARE(Quarvel(KeyframeZoom(exact)).status, 0);
    const Run run = Quarvel(KeyframeZoom(keyed, {"--keyframes"}));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.errors, QString());
    QCOMPARE(Names(keyed), Names(exact));
    QCOMPARE(TableExtents(keyed), TableExtents(exact));
    const std::vector<std::string> extents = TableExtents(exact);
    const std::set<int> anchors = {0, 5, 10, 15};
    for (int k = 0; k < 16; ++k) {
        const QImage frame(Frame(keyed, k));
        QCOMPARE(frame.size(), QSize(64, 48));
        const QString what = QString("frame %1").arg(k);
        if (anchors.count(k) != 0) {
            // The anchors are the exact renders of their views.
            QVERIFY2(
                frame == SingleRender(dir.path(), extents[static_cast<std::size_t>(k)], kKeyView),
                qPrintable(what));
            QVERIFY2(frame.text("Keyframe").isEmpty(), qPrintable(what));
        } else {
            const double psnr = Psnr(frame, QImage(Frame(exact, k)));
            const QImage exactFrame(Frame(exact, k));
            const double offByAPixel = Psnr(ShiftedByAPixel(exactFrame), exactFrame);
            QVERIFY2(psnr >= kLeastKeyframePsnr && psnr >= offByAPixel + kKeyframeMargin &&
                         std::isfinite(psnr),
                     qPrintable(what + QString(": %1 dB").arg(psnr)));
            // Marked as resampled, with its keyframe's extent.
            // Twice the anchors' texts 5e-4, 2.5e-4 and 1.25e-4.
            const QString keyframe = k < 5 ? "10e-4" : k < 10 ? "5.0e-4" : "2.50e-4";
            QCOMPARE(frame.text("Keyframe"), keyframe);
        }
    }
    // A keyframe run again keeps every frame; an exact run renders the
    // resampled ones again and keeps the anchors, then equals the exact zoom.
    std::vector<FileId> before;
    for (int k = 0; k < 16; ++k) {
        before.push_back(IdOf(Frame(keyed, k)));
    }
    QCOMPARE(Quarvel(KeyframeZoom(keyed, {"--keyframes"})).status, 0);
    for (int k = 0; k < 16; ++k) {
        QVERIFY2(IdOf(Frame(keyed, k)) == before[static_cast<std::size_t>(k)],
                 qPrintable(QString("frame %1").arg(k)));
    }
    QCOMPARE(Quarvel(KeyframeZoom(keyed)).status, 0);
    for (int k = 0; k < 16; ++k) {
        const bool anchor = anchors.count(k) != 0;
        QVERIFY2((IdOf(Frame(keyed, k)) == before[static_cast<std::size_t>(k)]) == anchor,
                 qPrintable(QString("frame %1").arg(k)));
        QVERIFY2(QImage(Frame(keyed, k)) == QImage(Frame(exact, k)),
                 qPrintable(QString("frame %1").arg(k)));
    }
}

void tst_renderzoom::keyframePartsMakeTheSameFramesAndRemakeThem() {
    QTemporaryDir dir;
    const QString whole = dir.path() + "/whole";
    QCOMPARE(Quarvel(KeyframeZoom(whole, {"--keyframes"})).status, 0);
    const QString parts = dir.path() + "/parts";
    // Shares of the groups 0, 1-5, 6-10, 11-15: part 1 of 2 the first and
    // the third.
    QCOMPARE(Quarvel(KeyframeZoom(parts, {"--keyframes", "--part", "1/2"})).status, 0);
    QCOMPARE(Names(parts),
             (std::vector<std::string>{"frame-00000.png", "frame-00006.png", "frame-00007.png",
                                       "frame-00008.png", "frame-00009.png", "frame-00010.png",
                                       "frames.tsv"}));
    QCOMPARE(Quarvel(KeyframeZoom(parts, {"--keyframes", "--part", "2/2"})).status, 0);
    QCOMPARE(Names(parts), Names(whole));
    for (int k = 0; k < 16; ++k) {
        QVERIFY2(QImage(Frame(parts, k)) == QImage(Frame(whole, k)),
                 qPrintable(QString("frame %1").arg(k)));
    }
    // Frames gone are made again as they were, the others kept: an anchor
    // alone (10), and an anchor with a frame of its group (15 and 12).
    std::vector<FileId> before;
    for (int k = 0; k < 16; ++k) {
        before.push_back(IdOf(Frame(parts, k)));
    }
    const std::set<int> gone = {10, 12, 15};
    for (const int k : gone) {
        QVERIFY(QFile::remove(Frame(parts, k)));
    }
    QCOMPARE(Quarvel(KeyframeZoom(parts, {"--keyframes", "--part", "1/2"})).status, 0);
    QCOMPARE(Quarvel(KeyframeZoom(parts, {"--keyframes", "--part", "2/2"})).status, 0);
    for (int k = 0; k < 16; ++k) {
        const QString what = QString("frame %1").arg(k);
        QVERIFY2((IdOf(Frame(parts, k)) == before[static_cast<std::size_t>(k)]) ==
                     (gone.count(k) == 0),
                 qPrintable(what));
        QVERIFY2(QImage(Frame(parts, k)) == QImage(Frame(whole, k)), qPrintable(what));
    }
}

QTEST_GUILESS_MAIN(tst_renderzoom)
#include "tst_renderzoom.moc"
