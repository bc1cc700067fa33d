// A zoom's video through ffmpeg: the real program's file read back by
// ffprobe (codec, pixel format, frame count, frame rate, size), the
// arguments it hands ffmpeg, and the targets it refuses.

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "render/VideoEncoder.h"

using namespace quarvel;

namespace {

// QUARVEL_BINARY must be defined by the build as a string literal, because QStringLiteral builds
// its data from a literal at compile time.
const QString kBinary = QStringLiteral(QUARVEL_BINARY);

// The status stays -1 unless the program ended by itself, so a failed start, a crash or a timeout
// can't pass for the exit codes 0, 1 and 2 that the tests compare with.
struct Run {
    int status = -1;
    QString errors;
    QByteArray output;
};

// Blocks until the program ends, for two minutes at most. On failure it returns a default Run, so
// whatever the program had written by then is dropped.
Run Start(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        // The second wait lets the killed child finish before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return {};
    }
    // Errors are decoded to text for searching and printing, while the output stays raw bytes, as
    // the JSON parser takes them.
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()),
            process.readAllStandardOutput()};
}

// Four frames of a small zoom, `size` pixels.
bool MakeFrames(const QString& folder, const QString& size) {
    return Start(kBinary, {"--render-zoom", folder, "--deep", "--centre", "-0.743643887037151",
                           "0.131825904205330", "--extent", "4", "--to-extent", "1e-4",
                           "--frames", "4", "--size", size, "--iterations", "300"})
               .status == 0;
}

// The video stream as ffprobe reads it, every frame decoded and counted.
QJsonObject Probe(const QString& path) {
    // Both failures, no ffprobe and a non-zero exit, come back as an empty object, which the
    // caller tests with isEmpty(); the warning tells them apart.
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffprobe.isEmpty()) {
        qWarning("ffprobe is missing: install the Debian package ffmpeg (scripts/setup.sh)");
        return {};
    }
    // The frame count comes from decoding the stream, not from the container's header, so a
    // damaged or cut file can't pass on its metadata alone.
    const Run run = Start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-count_frames",
                                    "-show_entries",
                                    "stream=codec_name,pix_fmt,nb_read_frames,r_frame_rate,"
                                    "avg_frame_rate,width,height:format=format_name",
                                    "-of", "json", path});
    if (run.status != 0) {
        qWarning() << "ffprobe failed:" << run.errors;
        return {};
    }
    const QJsonObject all = QJsonDocument::fromJson(run.output).object();
    QJsonObject stream = all["streams"].toArray().first().toObject();
    // The container's name sits outside the stream in ffprobe's JSON; copying it in gives the
    // caller one flat object.
    stream["format_name"] = all["format"].toObject()["format_name"];
    return stream;
}

}  // namespace

class tst_zoomvideo : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs this with videoReadsBack by the _data suffix and runs that test once for each
    // row.
    void videoReadsBack_data();
    void videoReadsBack();
    void ffmpegGetsTheRules();
    void targetsAreRefused();
    void missingFramesAreNamed();
};

void tst_zoomvideo::videoReadsBack_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("rate");  // as ffprobe writes it
    QTest::addColumn<int>("width");     // of the video: even sides for 4:2:0
    QTest::addColumn<int>("height");
    QTest::newRow("64x48 at 24") << "64x48" << "24" << "24/1" << 64 << 48;
    // Both sides are odd, so 63 becomes 64 and 47 becomes 48. The rate is about 29.97, but kept as
    // a fraction it can be compared exactly as text.
    QTest::newRow("odd 63x47 padded, NTSC rate") << "63x47" << "30000/1001" << "30000/1001" << 64
                                                 << 48;
}

void tst_zoomvideo::videoReadsBack() {
    QFETCH(QString, size);
    QFETCH(QString, fps);
    QFETCH(QString, rate);
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/frames";
    QVERIFY(MakeFrames(folder, size));
    const QString out = dir.path() + "/zoom.mp4";
    const Run run = Start(kBinary, {"--encode-video", out, folder, "--fps", fps});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.errors, QString());  // not a terminal: no progress
    const QJsonObject stream = Probe(out);
    QVERIFY2(!stream.isEmpty(), "ffprobe could not read the video");
    QCOMPARE(stream["codec_name"].toString(), QStringLiteral("h264"));
    QCOMPARE(stream["pix_fmt"].toString(), QStringLiteral("yuv420p"));
    // ffprobe writes this count as a JSON string, so toInt() would give 0 here; width and height
    // are real numbers.
    QCOMPARE(stream["nb_read_frames"].toString(), QStringLiteral("4"));
    QCOMPARE(stream["r_frame_rate"].toString(), rate);
    QCOMPARE(stream["avg_frame_rate"].toString(), rate);  // constant
    QCOMPARE(stream["width"].toInt(), width);
    QCOMPARE(stream["height"].toInt(), height);
    QVERIFY(stream["format_name"].toString().contains("mp4"));
    // Nothing but the video beside the frames: no temporary file left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"frames", "zoom.mp4"}));
    // Encoded again over the old file: replaced whole.
    QCOMPARE(Start(kBinary, {"--encode-video", out, folder, "--fps", fps}).status, 0);
    // Still four frames: the second run neither appended to the old video nor left it unreadable.
    QCOMPARE(Probe(out)["nb_read_frames"].toString(), QStringLiteral("4"));
}

void tst_zoomvideo::ffmpegGetsTheRules() {
    const std::vector<std::string> a = VideoArguments("d/", 7, "25", "t.tmp");
    // Gives the argument right after the first match, or "(none)" if the option is absent or last.
    // It doesn't show on which side of -i the option stands.
    const auto after = [&](const std::string& option) {
        const auto it = std::find(a.begin(), a.end(), option);
        return it == a.end() || it + 1 == a.end() ? std::string("(none)") : *(it + 1);
    };
    QCOMPARE(after("-i"), std::string("d/frame-%05d.png"));
    QCOMPARE(after("-start_number"), std::string("0"));
    QCOMPARE(after("-frames:v"), std::string("7"));
    QCOMPARE(after("-c:v"), std::string("libx264"));
    QCOMPARE(after("-pix_fmt"), std::string("yuv420p"));
    QCOMPARE(after("-framerate"), std::string("25"));
    QCOMPARE(after("-r"), std::string("25"));
    QCOMPARE(after("-fps_mode"), std::string("cfr"));
    // The container has to be named, since ffmpeg can't tell it from a name ending in .tmp.
    QCOMPARE(after("-f"), std::string("mp4"));
    QCOMPARE(a.back(), std::string("t.tmp"));
}

void tst_zoomvideo::targetsAreRefused() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/frames";
    QVERIFY(MakeFrames(folder, "32x24"));
    const QString fifo = dir.path() + "/pipe.mp4";
    // Opening a pipe for writing can block until a reader comes. A program that hung there would
    // hit the limit in Start and show up as status -1.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sub = dir.path() + "/folder.mp4";
    QVERIFY(QDir().mkdir(sub));
    // The name ends in .mp4 but leads to a device, so a check of the name alone would let it
    // through.
    const QString link = dir.path() + "/null.mp4";
    QCOMPARE(symlink("/dev/null", QFile::encodeName(link).constData()), 0);
    for (const QString& target : {fifo, sub, link, QStringLiteral("/dev/null")}) {
        const Run run = Start(kBinary, {"--encode-video", target, folder});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains("not a regular file"), qPrintable(run.errors));
    }
    struct stat st {};
    // lstat looks at the entry itself, so this proves that the pipe is still there and wasn't
    // replaced by a video.
    QCOMPARE(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QVERIFY(QFileInfo(sub).isDir());
    QVERIFY(QFileInfo(link).isSymLink());
    // A folder that is gone: named, nothing written.
    const Run run = Start(kBinary, {"--encode-video", dir.path() + "/gone/zoom.mp4", folder});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.errors.contains("the folder does not exist"), qPrintable(run.errors));
}

void tst_zoomvideo::missingFramesAreNamed() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/frames";
    QVERIFY(MakeFrames(folder, "32x24"));
    // Frames count from 0, so this is the third of four. The message must still say "of 4"
    // although three images are left.
    QVERIFY(QFile::remove(folder + "/frame-00002.png"));
    const QString out = dir.path() + "/zoom.mp4";
    Run run = Start(kBinary, {"--encode-video", out, folder});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.errors.contains("frame 2 of 4"), qPrintable(run.errors));
    QVERIFY(!QFile::exists(out));
    // This folder exists but holds the frames only one level down, in its subfolder, so it must
    // not be taken for a zoom.
    run = Start(kBinary, {"--encode-video", out, dir.path()});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.errors.contains("holds no zoom's frames"), qPrintable(run.errors));
}

// The guiless main makes a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_zoomvideo)
#include "tst_zoomvideo.moc"
