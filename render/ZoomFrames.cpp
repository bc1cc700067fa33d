#include "render/ZoomFrames.h"

#include <sys/stat.h>

#include <algorithm>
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

#include "colour/Colouring.h"
#include "colour/Outcomes.h"
#include "deep/DeepPaint.h"
#include "deep/DeepSurfaceEngine.h"
#include "picture/PictureFile.h"
#include "picture/ReplacingFile.h"
#include "render/Keyframes.h"
#include "render/ProgressLine.h"
#include "render/Render.h"
#include "render/Resample.h"
#include "render/ZoomPlan.h"
#include "scene/Scene.h"

namespace quarvel {

namespace {

constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kBadArgument = 2;

// The picture of counts of the zoom's view (a frame's, or a keyframe's at
// twice its size): the one place that colours the zoom. Each picture is
// coloured on its own, as --render colours it, which for the deep engine's
// colouring (a colour per count and limit) makes a keyframe's centre its
// anchor frame's picture. One palette over the whole zoom (a histogram
// transfer) would be made here from a first pass over the counts of every
// frame (or keyframe) of the zoom, then applied to each picture alike.
// One colouring for the whole zoom, so that the video does not flicker: the
// deep engine's own gradient with a transfer by the count alone. Its
// equal-area transfer would give each frame a palette of its own (and a
// keyframe, twice as wide, another than its frames); the log transfer
// spreads the counts alike at every depth.
Colouring ZoomColouring() {
    Colouring colouring = deep::DeepColouring();
    if (NeedsWholePicture(colouring)) {
        colouring.transfer = Transfer::Log;
    }
    return colouring;
}

QImage FramePicture(const std::vector<std::int32_t>& counts, int width, int height,
                    std::int32_t limit) {
    Outcomes outcomes(width, height, limit);
    std::copy(counts.begin(), counts.end(), outcomes.Counts().begin());
    const Colouring colouring = ZoomColouring();
    return DeepPicture(outcomes, &colouring);
}

// The entry of a frame resampled from a keyframe: that keyframe's extent.
// An exact zoom renders such a frame again; a zoom with keyframes keeps it.
// A keyframe's anchor is its exact frame and has none.
constexpr char kKeyframeEntry[] = "Keyframe";

// What a frame's file keeps: the entries --render writes for its view.
SceneEntries FrameEntries(const deep::DeepScene& frame) {
    Scene scene;
    scene.deep = DeepPlace{frame.centreRe, frame.centreIm, frame.extent};
    scene.deepIterations = frame.limit;
    scene.client = {frame.width, frame.height};
    scene.colouring = ZoomColouring();
    return WriteScene(scene);
}

enum class Found { Nothing, Whole, Broken, Other };

// What is under a frame's name: nothing, this frame whole (a PNG that
// decodes, of its size, with its entries; for an exact zoom, not one
// resampled from a keyframe), a file that does not read as one or a
// resampled frame in an exact zoom (rendered again), or a picture of some
// other view (not ours to replace).
Found Examine(const std::string& path, const deep::DeepScene& frame, bool keyframes) {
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
    if (image.width() != frame.width || image.height() != frame.height) {
        return Found::Other;
    }
    return keyframes || entries.count(kKeyframeEntry) == 0 ? Found::Whole : Found::Broken;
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

// A share's piece of work: frames written from one render, either the
// anchor's own (a frame rendered as it is) or a keyframe's.
struct Work {
    std::vector<int> frames;     // the frames to write
    int anchor = 0;              // the frame rendered, or the keyframe's centre
    std::string keyframeExtent;  // empty: no keyframe
    double Cost() const {
        return keyframeExtent.empty() ? 1.0 : static_cast<double>(kFramesAKeyframeCosts);
    }
};

// The keyframe of an anchor frame: its view at twice its size and extent.
deep::DeepScene KeyframeScene(deep::DeepScene anchor, const std::string& extent) {
    anchor.extent = extent;
    anchor.width *= 2;
    anchor.height *= 2;
    return anchor;
}

bool Drawable(const deep::DeepScene& scene) {
    try {
        deep::ParseDeepScene(scene);
        return true;
    } catch (const deep::DeepSceneError&) {
        return false;
    }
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

    // The share's work: its frames not yet there, one by one or by their
    // keyframe's group; another zoom's frames stop the run first.
    std::vector<Work> works;
    const auto missing = [&](const std::vector<int>& frames, std::vector<int>& left) {
        for (const int k : frames) {
            const std::string path = folder + FrameName(k);
            switch (Examine(path, frameScene(k), zoom.keyframes)) {
                case Found::Whole:
                    break;
                case Found::Other:
                    errors
                        << "quarvel: --render-zoom: \"" << path
                        << "\" is a picture of another view; give this zoom a folder of its own\n";
                    return false;
                case Found::Nothing:
                case Found::Broken:
                    left.push_back(k);
                    break;
            }
        }
        return true;
    };
    if (zoom.keyframes) {
        const std::vector<KeyframeGroup> groups = KeyframeGroups(extents);
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            if (!InPart(g, zoom.part, zoom.parts)) {
                continue;
            }
            const KeyframeGroup& group = groups[static_cast<std::size_t>(g)];
            Work work{{}, group.anchor, group.keyframeExtent};
            if (!missing(group.frames, work.frames)) {
                return kNotWritten;
            }
            if (work.frames.size() == 1 && work.frames[0] == work.anchor) {
                // The anchor alone is missing: its own render is the
                // keyframe's centre, at a quarter of the pixels.
                work.keyframeExtent.clear();
            }
            if (!work.keyframeExtent.empty() &&
                !Drawable(KeyframeScene(frameScene(work.anchor), work.keyframeExtent))) {
                // Beyond the engine's largest extent (a zoom that stays
                // wide): its frames are rendered as they are.
                for (const int k : work.frames) {
                    works.push_back({{k}, k, {}});
                }
            } else if (!work.frames.empty()) {
                works.push_back(std::move(work));
            }
        }
    } else {
        for (int k = zoom.part - 1; k < zoom.frames; k += zoom.parts) {
            Work work{{}, k, {}};
            if (!missing({k}, work.frames)) {
                return kNotWritten;
            }
            if (!work.frames.empty()) {
                works.push_back(std::move(work));
            }
        }
    }
    if (works.empty()) {
        return kWritten;
    }

    ProgressLine progress(stderr);
    // The share's cost in frames' pixels: a keyframe has four frames'.
    double total = 0;
    for (const Work& work : works) {
        total += work.Cost();
    }
    try {
        std::vector<std::int32_t> counts;
        const deep::DeepSurfaceEngine engine(frameScene(0));
        // The deepest frame of the whole zoom, whichever part this is: every
        // part then renders with the same orbit. A keyframe's pixels are
        // its anchor's: it needs no more.
        const int deepest = deep::ParseDeepScene(frameScene(0)).extent <
                                    deep::ParseDeepScene(frameScene(zoom.frames - 1)).extent
                                ? 0
                                : zoom.frames - 1;
        progress.Show(0, "reference orbit");
        engine.ShareOrbitFor(frameScene(deepest));
        std::atomic<int> rows{0};
        double done = 0;
        for (std::size_t n = 0; n < works.size(); ++n) {
            const Work& work = works[n];
            const bool keyed = !work.keyframeExtent.empty();
            const deep::DeepScene scene =
                keyed ? KeyframeScene(frameScene(work.anchor), work.keyframeExtent)
                      : frameScene(work.anchor);
            const std::string what =
                (keyed ? "keyframe of frames " + std::to_string(work.frames.front()) + "-" +
                             std::to_string(work.frames.back())
                       : "frame " + std::to_string(work.anchor)) +
                " (" + std::to_string(n + 1) + " of " + std::to_string(works.size()) + ")";
            rows = 0;
            const double cost = work.Cost();
            const auto rowDone = [&](int) {
                progress.Show((done + cost * static_cast<double>(++rows) / scene.height) / total,
                              what);
            };
            counts.resize(static_cast<std::size_t>(scene.width) * scene.height);
            engine.RenderFrameCounts(scene, counts, rowDone);
            const QImage picture = FramePicture(counts, scene.width, scene.height, scene.limit);
            for (const int k : work.frames) {
                const deep::DeepScene frame = frameScene(k);
                PictureInfo info{FrameEntries(frame)};
                if (keyed && k != work.anchor) {
                    info.entries[kKeyframeEntry] = work.keyframeExtent;
                }
                const std::string path = folder + FrameName(k);
                const QString failure = WritePicture(
                    keyed ? FrameFromKeyframe(
                                picture, ExtentRatio(frame.extent, frameScene(work.anchor).extent),
                                frame.width, frame.height)
                          : picture,
                    info, QFile::decodeName(path.c_str()));
                if (!failure.isEmpty()) {
                    progress.Finish();
                    errors << failure.toLocal8Bit().constData() << '\n';
                    return kNotWritten;
                }
            }
            done += cost;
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
