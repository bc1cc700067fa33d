#include "render/RenderCommand.h"

#include <filesystem>
#include <algorithm>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <vector>
#include <string>
#include <system_error>

#include <QApplication>
#include <QFile>

#include "colour/ColouringText.h"
#include "colour/GradientFile.h"
#include "colour/Outcomes.h"
#include "deep/DeepCost.h"
#include "colour/Palettes.h"
#include "deep/DeepSurfaceEngine.h"
#include "deep/LocationText.h"
#include "picture/CountsFile.h"
#include "picture/PictureEntries.h"
#include "picture/PictureFile.h"
#include "picture/PictureName.h"
#include "picture/TextFile.h"
#include "render/LocateCommand.h"
#include "render/Render.h"
#include "render/VideoEncoder.h"
#include "render/ZoomFrames.h"
#include "runtime/core/Concat.h"
#include "runtime/core/Conversions.h"
#include "runtime/core/RuntimeError.h"
#include "scene/Scene.h"

namespace quarvel {

namespace {

constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kBadArgument = 2;
constexpr int kPlotError = 3;

// A render needs no runtime folder: Qt's note that there is none would be
// the only line a good render prints.
QtMessageHandler qtHandler = nullptr;

void RenderMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) {
        return;
    }
    qtHandler(type, context, message);
}

// The colouring --colouring and --palette ask for, over the saved
// picture's (--from) where they leave it open; none: the engine's own.
// --palette alone keeps the other settings of a gradient colouring
// (else takes gradient,log); --colouring gradient alone keeps the gradient
// of the saved one (else takes "ocean").
struct ColouringChoice {
    std::optional<Colouring> colouring;
    std::string problem;
};
ColouringChoice ChosenColouring(const RenderRequest& request,
                                const std::optional<Colouring>& saved) {
    if (request.colouring.empty() && request.palette.empty()) {
        return {saved, {}};
    }
    Colouring colouring(ColouringKind::Gradient);
    colouring.transfer = Transfer::Log;
    const bool savedGradient = saved && saved->kind == ColouringKind::Gradient;
    if (!request.colouring.empty()) {
        colouring = *ColouringFromText(request.colouring).colouring;
    } else if (savedGradient) {
        colouring = *saved;
    }
    if (colouring.kind != ColouringKind::Gradient) {
        return {colouring, {}};
    }
    if (!request.palette.empty()) {
        GradientReading reading = GradientFromArgument(request.palette);
        if (reading.gradients.empty()) {
            return {std::nullopt, Concat({"--palette: ", reading.problem})};
        }
        colouring.gradient = std::move(reading.gradients.front());
    } else if (savedGradient) {
        colouring.gradient = saved->gradient;
    } else {
        colouring.gradient = *BuiltInGradient("ocean");
    }
    return {colouring, {}};
}

// What the file keeps of a deep render: its place, limit and size.
PictureInfo InfoOfDeep(const RenderRequest& request, std::int32_t limit,
                       const std::optional<Colouring>& colouring) {
    Scene scene;
    scene.colouring = colouring;
    scene.deep = DeepPlace{request.centreRe, request.centreIm, request.extent};
    scene.deepIterations = limit;
    scene.client = {request.width, request.height};
    return {WriteScene(scene)};
}

// Writes what the request asks for, the picture (made only then) and the
// counts, and returns the exit status.
// With --bits 16, `wide` makes the picture's 16-bit samples instead.
int WriteAsked(const RenderRequest& request, const std::function<QImage()>& picture,
               const PictureInfo& info, std::span<const std::int32_t> counts,
               std::ostream& errors,
               const std::function<std::vector<std::uint16_t>()>& wide = nullptr) {
    int status = kWritten;
    if (!request.out.empty()) {
        try {
            const QString path = QString::fromLocal8Bit(request.out.c_str());
            const QString failure =
                request.bits == 16 && wide
                    ? WritePicture16(wide(), request.width, request.height, info, path)
                    : WritePicture(picture(), info, path);
            if (!failure.isEmpty()) {
                errors << failure.toLocal8Bit().constData() << '\n';
                status = kNotWritten;
            }
        } catch (const std::bad_alloc&) {
            errors << "quarvel: the picture needs more memory than there is\n";
            status = kNotWritten;
        }
    }
    if (!request.counts.empty()) {
        const std::string failure = WriteCounts(request.counts, counts, request.width, request.height);
        if (!failure.empty()) {
            errors << failure << '\n';
            status = kNotWritten;
        }
    }
    return status;
}

int WriteLocationOf(const RenderRequest& request, std::int32_t limit, std::ostream& errors);

// The deep engine's render: the picture, the counts or both (and the
// location file beside them, when asked).
int RunDeepRender(const RenderRequest& request, const std::optional<Colouring>& colouring,
                  std::ostream& errors) {
    const std::optional<std::int32_t> limit =
        deep::DeepLimitFromText(request.texts.iterations.text);
    if (!limit) {
        errors << "quarvel: --iterations needs a whole number from 1 to 2147483647 with --deep, "
                  "not '"
               << request.texts.iterations.text << "'\n";
        return kBadArgument;
    }
    const deep::DeepScene scene{request.centreRe, request.centreIm, request.extent,
                                request.width,    request.height,   *limit};
    // Cleared by the pool's threads, not by this one.
    std::optional<Outcomes> outcomes;
    try {
        // A bad scene is reported as such before anything is allocated.
        static_cast<void>(deep::ParseDeepScene(scene));
        // A render of hours or more says so before it starts.
        const deep::DeepCost cost = deep::EstimateDeepCost(scene);
        if (cost.orbitSeconds > 60) {
            errors << "quarvel: the reference orbit of this deep render alone may take "
                   << deep::DurationText(cost.orbitSeconds) << '\n';
        }
        outcomes.emplace(request.width, request.height, *limit);
        deep::DeepSurfaceEngine(scene).RenderOutcomes(*outcomes);
    } catch (const deep::DeepSceneError& error) {
        errors << "quarvel: " << error.what() << '\n';
        return kBadArgument;
    } catch (const std::bad_alloc&) {
        errors << "quarvel: the deep render of " << request.width << " x " << request.height
               << " pixels needs more memory than there is\n";
        return kNotWritten;
    }
    const int status = WriteAsked(
        request, [&] { return DeepPicture(*outcomes, colouring ? &*colouring : nullptr); },
        InfoOfDeep(request, *limit, colouring), outcomes->Counts(), errors,
        [&] { return WidePicture(*outcomes, colouring ? &*colouring : nullptr); });
    if (status == kWritten && !request.location.empty()) {
        return WriteLocationOf(request, *limit, errors);
    }
    return status;
}

// The most bytes a location file may have: two centres at the deepest
// extent and room for the other programs' lines.
constexpr std::size_t kLongestLocation = 1 << 20;

// The deep view of the location file `request.from`: its centre, its limit
// unless --iterations is given, the extent its Zoom gives at the size (the
// default size without one); the message naming the file and the fault,
// or nothing.
std::optional<std::string> TakeLocation(RenderRequest& request) {
    const TextFileReading file = ReadTextFile(request.from, kLongestLocation);
    if (!file.text) {
        return Concat({"--from: ", file.failure});
    }
    const deep::LocationReading reading = deep::ReadLocation(*file.text);
    if (!reading.location) {
        return Concat({"--from: \"", request.from, "\" is not a location file: ", reading.problem});
    }
    const deep::Location& location = *reading.location;
    if (request.width == 0) {
        request.width = kLocationWidth;
        request.height = kLocationHeight;
    }
    const std::optional<std::string> extent =
        deep::ExtentOfZoom(location.zoom, request.width, request.height);
    if (!extent) {
        return Concat({"--from: \"", request.from, "\" has a Zoom of no view: ", location.zoom});
    }
    request.deep = true;
    request.centreRe = location.re;
    request.centreIm = location.im;
    request.extent = *extent;
    if (!request.iterationsGiven) {
        request.texts.iterations.text =
            location.iterations ? std::to_string(*location.iterations) : std::string("1000");
    }
    return std::nullopt;
}

// Writes the location file of a deep render beside its picture; the
// status.
int WriteLocationOf(const RenderRequest& request, std::int32_t limit, std::ostream& errors) {
    const std::optional<std::string> zoom =
        deep::ZoomOfExtent(request.extent, request.width, request.height);
    if (!zoom) {
        errors << "quarvel: --location: the extent " << request.extent << " has no zoom\n";
        return kNotWritten;
    }
    const std::string failure = WriteTextFile(
        request.location, deep::WriteLocation({request.centreRe, request.centreIm, *zoom, limit}));
    if (!failure.empty()) {
        errors << failure << '\n';
        return kNotWritten;
    }
    return kWritten;
}

// The region, steps and iterations of the saved picture `request.from`, and
// its size unless one is given; the message naming the picture and what it
// lacks, or nothing.
std::optional<std::string> TakeSavedScene(RenderRequest& request,
                                          std::optional<Colouring>& colouring) {
    if (IsLocationPath(request.from)) {
        return TakeLocation(request);
    }
    const QString path = QString::fromLocal8Bit(request.from.c_str());
    const PictureEntriesReading read = ReadPictureEntries(path);
    if (!read.entries) {
        return Concat({"--from: ", read.failure.toStdString()});
    }
    const SceneReading reading = deep::ReadDrawableScene(*read.entries);
    if (!reading.scene) {
        return Concat({"--from: \"", request.from, "\" holds no view to render: ", reading.problem});
    }
    const Scene& scene = *reading.scene;
    colouring = scene.colouring;
    if (scene.deep) {
        request.deep = true;
        request.centreRe = scene.deep->centreRe;
        request.centreIm = scene.deep->centreIm;
        request.extent = scene.deep->extent;
        request.texts.iterations.text = std::to_string(scene.deepIterations);
    } else {
        request.texts.xLow.text = SingleToRoundTripText(scene.region.XLow);
        request.texts.xHigh.text = SingleToRoundTripText(scene.region.XHigh);
        request.texts.yLow.text = SingleToRoundTripText(scene.region.YLow);
        request.texts.yHigh.text = SingleToRoundTripText(scene.region.YHigh);
        request.texts.steps.text = std::to_string(scene.steps);
        request.texts.iterations.text = std::to_string(scene.iterations);
    }
    if (request.width == 0) {
        if (scene.client.width == 0) {
            return Concat({"--size WxH is needed: \"", request.from, "\" has no \"Size\" entry"});
        }
        request.width = scene.client.width;
        request.height = scene.client.height;
    }
    return std::nullopt;
}

// Whether the limit text converts, as the plot converts it, to less than 1:
// a plot that keeps no counts. A text that does not convert is the plot's
// to report.
bool LimitBelowOne(const std::string& text) {
    try {
        return TextToInteger(text) < 1;
    } catch (const RuntimeError&) {
        return false;
    }
}

// What the file keeps of the scene it was rendered from: the texts as the
// plot read them (they converted, or there would be no picture).
PictureInfo InfoOf(const RenderRequest& request, const std::optional<Colouring>& colouring) {
    Scene scene{ReadRegion(request.texts), TextToInteger(request.texts.steps.text),
                TextToInteger(request.texts.iterations.text),
                {request.width, request.height}};
    scene.colouring = colouring;
    return {WriteScene(scene)};
}

// Whether the picture and the counts would go to one file, links and
// hard links followed: the second would replace the first.
bool SameTarget(const RenderRequest& request) {
    namespace fs = std::filesystem;
    const fs::path picture(
        QFile::encodeName(PicturePath(QString::fromLocal8Bit(request.out.c_str()))).toStdString());
    const fs::path counts(request.counts);
    std::error_code error;
    if (fs::exists(picture, error) && fs::exists(counts, error)) {
        return fs::equivalent(picture, counts, error);
    }
    const fs::path a = fs::weakly_canonical(fs::absolute(picture, error), error);
    const fs::path b = fs::weakly_canonical(fs::absolute(counts, error), error);
    return !error && a == b;
}

}  // namespace

bool WantsCommandLine(const std::vector<std::string>& arguments) {
    return ParseCommandLine(arguments).action != CommandLine::Action::Window;
}

int RunRender(RenderRequest request, std::ostream& errors) {
    if (!request.out.empty() && !request.counts.empty() && SameTarget(request)) {
        errors << "quarvel: --render and --counts name the same file (\"" << request.out
               << "\" and \"" << request.counts << "\"): give each its own\n";
        return kBadArgument;
    }
    std::optional<Colouring> saved;
    if (!request.from.empty()) {
        if (const std::optional<std::string> problem = TakeSavedScene(request, saved)) {
            errors << "quarvel: " << *problem << '\n';
            return kBadArgument;
        }
    }
    const ColouringChoice chosen = ChosenColouring(request, saved);
    if (!chosen.problem.empty()) {
        errors << "quarvel: " << chosen.problem << '\n';
        return kBadArgument;
    }
    const std::optional<Colouring>& colouring = chosen.colouring;
    // A counts file that could never be written: before the plot's work.
    if (!request.counts.empty()) {
        if (const std::string refusal = CountsRefusal(request.counts); !refusal.empty()) {
            errors << refusal << '\n';
            return kNotWritten;
        }
    }
    if (request.deep) {
        return RunDeepRender(request, colouring, errors);
    }
    if (!request.counts.empty() && LimitBelowOne(request.texts.iterations.text)) {
        errors << "quarvel: --counts needs --iterations of at least 1, not '"
               << request.texts.iterations.text << "'\n";
        return kBadArgument;
    }
    QImage picture;
    PictureInfo info;
    std::vector<std::int32_t> counts;
    // A gradient at 16 bits is coloured from the counts again, at full depth.
    const bool wideFromCounts = request.bits == 16 && colouring &&
                                colouring->kind != ColouringKind::EscapeRed;
    try {
        picture = RenderPicture(request.texts, QSize(request.width, request.height),
                                request.counts.empty() && !wideFromCounts ? nullptr : &counts,
                                colouring ? &*colouring : nullptr);
        info = InfoOf(request, colouring);
    } catch (const CountsNotKept& refusal) {
        errors << "quarvel: " << (request.counts.empty() ? "--colouring: " : "--counts: ")
               << refusal.what() << '\n';
        return kBadArgument;
    } catch (const RuntimeError& error) {
        errors << DescribeError(error) << '\n';
        // A picture too large for the memory there is: nothing was wrong
        // with the texts, the file just cannot be made.
        return error.number() == RuntimeError::OutOfMemory ? kNotWritten : kPlotError;
    } catch (const std::bad_alloc&) {
        errors << DescribeError(RuntimeError::OutOfMemoryError(
                      Concat({"The plot of ", std::to_string(request.width), " x ",
                              std::to_string(request.height),
                              " pixels needs more memory than there is."})))
               << '\n';
        return kNotWritten;
    } catch (const std::system_error& error) {
        // Not even the plot's own thread could be had.
        errors << "quarvel: the plot could not run: " << error.what() << '\n';
        return kPlotError;
    }
    const auto wide = [&]() -> std::vector<std::uint16_t> {
        if (!wideFromCounts) {
            return WidePicture(picture);
        }
        Outcomes outcomes(request.width, request.height,
                          TextToInteger(request.texts.iterations.text));
        std::copy(counts.begin(), counts.end(), outcomes.Counts().begin());
        return WidePicture(outcomes, &*colouring);
    };
    return WriteAsked(request, [&] { return picture; }, info, counts, errors, wide);
}

int RunCommandLine(const std::vector<std::string>& arguments) {
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
        case CommandLine::Action::Help:
            std::cout << CommandLineHelp();
            return kWritten;
        case CommandLine::Action::Version:
            std::cout << VersionLine() << '\n';
            return kWritten;
        case CommandLine::Action::Error:
            std::cerr << "quarvel: " << line.error << "\nTry 'quarvel --help' for the options.\n";
            return kBadArgument;
        case CommandLine::Action::EncodeVideo:
            return EncodeVideo(line.video, std::cerr);
        case CommandLine::Action::Locate:
            return RunLocate(line.request, line.locate, std::cout, std::cerr);
        case CommandLine::Action::Window:
        case CommandLine::Action::Render:
        case CommandLine::Action::RenderZoom:
            break;
    }
    // Before the application is made: the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // None of the arguments is for Qt: a region text must not be taken for
    // one of its options.
    static char name[] = "quarvel";
    static char* qtArguments[] = {name, nullptr};
    int qtCount = 1;
    qtHandler = qInstallMessageHandler(RenderMessage);
    QApplication application(qtCount, qtArguments);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    if (line.action == CommandLine::Action::RenderZoom) {
        return RunZoom(line.request, line.zoom, std::cerr);
    }
    return RunRender(line.request, std::cerr);
}

}  // namespace quarvel
