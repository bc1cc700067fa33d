// A zoom's frames: their extents (hand-worked), names and shares; the real
// program's frames against its single renders of the same views, in parts,
// kept when there, replaced when broken, refused when another zoom's, and
// a run killed at any moment leaving only whole frames.

#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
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
#include "render/ProgressLine.h"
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

// `quarvel --render` of the view with this extent text.
QImage SingleRender(const QString& folder, const std::string& extent, const QStringList& view = kView) {
    const QString out = folder + "/single.png";
    QStringList arguments = {"--render", out, "--extent", QString::fromStdString(extent)};
    arguments += view;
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

QTEST_GUILESS_MAIN(tst_renderzoom)
#include "tst_renderzoom.moc"
