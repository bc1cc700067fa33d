#include "render/ZoomFrames.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <vector>

#include <QFile>
#include <QImage>
#include <QImageReader>

#include "deep/DeepSurfaceEngine.h"
#include "picture/PictureFile.h"
#include "picture/ReplacingFile.h"
#include "render/ProgressLine.h"
#include "render/Render.h"
#include "render/ZoomPlan.h"
#include "scene/Scene.h"

namespace quarvel {

namespace {

constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kBadArgument = 2;

// The picture of one frame's counts. Each frame is coloured on its own, as
// --render colours it; one palette over the whole zoom (a transfer from the
// counts of every frame) would replace this one call.
QImage FramePicture(const std::vector<std::int32_t>& counts, int width, int height,
                    std::int32_t limit) {
    return DeepPicture(counts, width, height, limit);
}

// What a frame's file keeps: the entries --render writes for its view.
SceneEntries FrameEntries(const deep::DeepScene& frame) {
    Scene scene;
    scene.deep = DeepPlace{frame.centreRe, frame.centreIm, frame.extent};
    scene.deepIterations = frame.limit;
    scene.client = {frame.width, frame.height};
    return WriteScene(scene);
}

enum class Found { Nothing, Whole, Broken, Other };

// What is under a frame's name: nothing, this frame whole (a PNG that
// decodes, of its size, with its entries), a file that does not read as
// one (rendered again), or a picture of some other view (not ours to
// replace).
Found Examine(const std::string& path, const deep::DeepScene& frame) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return Found::Nothing;
    }
    // Never opened when it is not a regular file (a FIFO would block): the
    // writer then refuses it by name.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return Found::Broken;
    }
    QImageReader reader(QFile::decodeName(path.c_str()));
    if (reader.format() != "png") {
        return Found::Broken;
    }
    std::map<std::string, std::string> entries;
    for (const QString& key : reader.textKeys()) {
        entries[key.toStdString()] = reader.text(key).toStdString();
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        return Found::Broken;
    }
    for (const auto& [key, text] : FrameEntries(frame)) {
        const auto there = entries.find(key);
        if (there == entries.end() || there->second != text) {
            return Found::Other;
        }
    }
    return image.width() == frame.width && image.height() == frame.height ? Found::Whole
                                                                          : Found::Other;
}

// The folder, made when missing (by this part or another at once); the
// message of a failure, or nothing.
std::optional<std::string> MakeFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat st {};
        if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            return std::nullopt;
        }
        return "quarvel: --render-zoom: \"" + folder + "\" is not a folder";
    }
    return "quarvel: --render-zoom: the folder \"" + folder +
           "\" could not be made: " + DescribeFileError(errno);
}

// The table, written unless the same text is there; another zoom's table
// is left alone. The message of a failure, or nothing.
std::optional<std::string> WriteTable(const std::string& path, const std::string& table) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        const std::string there((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (there == table) {
            return std::nullopt;
        }
        return "quarvel: --render-zoom: \"" + path +
               "\" lists the frames of another zoom; give this one a folder of its own";
    }
    ReplacingFile file;
    if (!file.Open(path) || !file.Write(table.data(), table.size()) || !file.Commit()) {
        return "quarvel: the table of frames could not be saved to \"" + path +
               "\": " + file.Failure() + ".";
    }
    return std::nullopt;
}

}  // namespace

int RunZoom(const RenderRequest& request, const ZoomRequest& zoom, std::ostream& errors) {
    const std::optional<std::int32_t> limit =
        deep::DeepLimitFromText(request.texts.iterations.text);
    if (!limit) {
        errors << "quarvel: --iterations needs a whole number from 1 to 2147483647 with --deep, "
                  "not '"
               << request.texts.iterations.text << "'\n";
        return kBadArgument;
    }
    std::vector<std::string> extents;
    const auto frameScene = [&](int k) {
        return deep::DeepScene{
            request.centreRe, request.centreIm, extents[static_cast<std::size_t>(k)],
            request.width,    request.height,   *limit};
    };
    try {
        extents = ZoomExtents(request.extent, zoom.toExtent, zoom.frames);
        // The two ends bound every frame between them.
        deep::ParseDeepScene(frameScene(0));
        deep::ParseDeepScene(frameScene(zoom.frames - 1));
    } catch (const deep::DeepSceneError& error) {
        errors << "quarvel: " << error.what() << '\n';
        return kBadArgument;
    }
    if (const auto failure = MakeFolder(zoom.folder)) {
        errors << *failure << '\n';
        return kNotWritten;
    }
    const std::string folder = zoom.folder.back() == '/' ? zoom.folder : zoom.folder + "/";
    if (const auto failure = WriteTable(folder + kFramesTable, FramesTable(extents))) {
        errors << *failure << '\n';
        return kNotWritten;
    }

    // The share's frames not yet there; another zoom's stop the run first.
    std::vector<int> left;
    for (int k = zoom.part - 1; k < zoom.frames; k += zoom.parts) {
        const std::string path = folder + FrameName(k);
        switch (Examine(path, frameScene(k))) {
            case Found::Whole:
                break;
            case Found::Other:
                errors << "quarvel: --render-zoom: \"" << path
                       << "\" is a picture of another view; give this zoom a folder of its own\n";
                return kNotWritten;
            case Found::Nothing:
            case Found::Broken:
                left.push_back(k);
                break;
        }
    }
    if (left.empty()) {
        return kWritten;
    }

    ProgressLine progress(stderr);
    const std::size_t pixels = static_cast<std::size_t>(request.width) * request.height;
    try {
        std::vector<std::int32_t> counts(pixels);
        const deep::DeepSurfaceEngine engine(frameScene(0));
        // The deepest frame of the whole zoom, whichever part this is: every
        // part then renders with the same orbit.
        const int deepest = deep::ParseDeepScene(frameScene(0)).extent <
                                    deep::ParseDeepScene(frameScene(zoom.frames - 1)).extent
                                ? 0
                                : zoom.frames - 1;
        progress.Show(0, "reference orbit");
        engine.ShareOrbitFor(frameScene(deepest));
        std::atomic<int> rows{0};
        for (std::size_t n = 0; n < left.size(); ++n) {
            const int k = left[n];
            const std::string what = "frame " + std::to_string(k) + " (" + std::to_string(n + 1) +
                                     " of " + std::to_string(left.size()) + ")";
            rows = 0;
            const auto rowDone = [&](int) {
                const double done =
                    (static_cast<double>(n) + static_cast<double>(++rows) / request.height) /
                    static_cast<double>(left.size());
                progress.Show(done, what);
            };
            const deep::DeepScene scene = frameScene(k);
            engine.RenderFrameCounts(scene, counts, rowDone);
            const std::string path = folder + FrameName(k);
            const QString failure =
                WritePicture(FramePicture(counts, scene.width, scene.height, scene.limit),
                             PictureInfo{FrameEntries(scene)}, QFile::decodeName(path.c_str()));
            if (!failure.isEmpty()) {
                progress.Finish();
                errors << failure.toLocal8Bit().constData() << '\n';
                return kNotWritten;
            }
        }
    } catch (const deep::DeepSceneError& error) {
        progress.Finish();
        errors << "quarvel: " << error.what() << '\n';
        return kBadArgument;
    } catch (const std::bad_alloc&) {
        progress.Finish();
        errors << "quarvel: the frames of " << request.width << " x " << request.height
               << " pixels need more memory than there is\n";
        return kNotWritten;
    }
    progress.Finish();
    return kWritten;
}

}  // namespace quarvel
