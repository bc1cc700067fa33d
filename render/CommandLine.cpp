#include "render/CommandLine.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "actions/DisplayActions.h"
#include "colour/ColouringText.h"
#include "plotting/ClientSize.h"
#include "runtime/core/Concat.h"
#include "runtime/core/Conversions.h"
#include "runtime/core/DecimalText.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel {

namespace {

using Values = std::span<const std::string>;

// One option of the program: its names, how many values follow it, what
// they are called in messages and in the help, and where they go.
struct Option {
    std::string_view name;
    std::string_view alias;  // the short form, or empty
    std::size_t values;
    std::string_view valueNames;  // "OUT.png", "XLOW XHIGH YLOW YHIGH"
    std::string_view help;
    // Stores the values; returns the message of a malformed one, or nothing.
    std::optional<std::string> (*apply)(CommandLine&, Values);
};

// A whole number from 1 to `most`, decimal digits only.
std::optional<int> ParseCount(std::string_view text, int most) {
    const auto count = text.size() > 9 ? std::nullopt : WholeFromText(text, most);
    return count ? std::optional<int>(static_cast<int>(*count)) : std::nullopt;
}

std::optional<std::string> ApplyRender(CommandLine& line, Values values) {
    if (values[0].empty()) {
        return "--render needs a file name OUT.png, not an empty text";
    }
    line.request.out = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyFrom(CommandLine& line, Values values) {
    if (values[0].empty()) {
        return "--from needs a saved picture SAVED.png, not an empty text";
    }
    line.request.from = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyRegion(CommandLine& line, Values values) {
    PlotTexts& texts = line.request.texts;
    texts.xLow.text = values[0];
    texts.xHigh.text = values[1];
    texts.yLow.text = values[2];
    texts.yHigh.text = values[3];
    return std::nullopt;
}

std::optional<std::string> ApplySteps(CommandLine& line, Values values) {
    line.request.texts.steps.text = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyIterations(CommandLine& line, Values values) {
    line.request.texts.iterations.text = values[0];
    line.request.iterationsGiven = true;
    return std::nullopt;
}

std::optional<std::string> ApplySize(CommandLine& line, Values values) {
    const std::optional<ClientSize> size = ClientSizeFromText(values[0]);
    if (!size) {
        return Concat({"--size needs WxH, two whole numbers from 1 to ",
                       std::to_string(kLargestSide), ", not '", values[0], "'"});
    }
    line.request.width = size->width;
    line.request.height = size->height;
    return std::nullopt;
}

std::optional<std::string> ApplyCounts(CommandLine& line, Values values) {
    if (values[0].empty()) {
        return "--counts needs a file name OUT.npy, not an empty text";
    }
    line.request.counts = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyColouring(CommandLine& line, Values values) {
    const ColouringReading reading = ColouringFromText(values[0]);
    if (!reading.colouring) {
        return Concat({"--colouring: ", reading.problem});
    }
    line.request.colouring = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyPalette(CommandLine& line, Values values) {
    if (values[0].empty()) {
        return "--palette needs a gradient's name or a gradient file, not an empty text";
    }
    line.request.palette = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyBits(CommandLine& line, Values values) {
    if (values[0] != "8" && values[0] != "16") {
        return Concat({"--bits needs 8 or 16, not '", values[0], "'"});
    }
    line.request.bits = values[0] == "16" ? 16 : 8;
    return std::nullopt;
}

std::optional<std::string> ApplyDeep(CommandLine& line, Values) {
    line.request.deep = true;
    return std::nullopt;
}

std::optional<std::string> ApplyCentre(CommandLine& line, Values values) {
    line.request.centreRe = values[0];
    line.request.centreIm = values[1];
    return std::nullopt;
}

std::optional<std::string> ApplyExtent(CommandLine& line, Values values) {
    line.request.extent = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyHelp(CommandLine& line, Values) {
    line.action = CommandLine::Action::Help;
    return std::nullopt;
}

std::optional<std::string> ApplyVersion(CommandLine& line, Values) {
    line.action = CommandLine::Action::Version;
    return std::nullopt;
}

// In the order the help lists them.
constexpr std::array kOptions = {
    Option{"--render", "", 1, "OUT.png", "the file to write (replaced whole, or left alone)",
           ApplyRender},
    Option{"--size", "", 1, "WxH", "the client area in pixels, 1 to 16384 each", ApplySize},
    Option{"--from", "", 1, "SAVED.png",
           "a saved picture whose view (and size) to render again, either engine's,\n"
           "                      or a location file LOC.kfr",
           ApplyFrom},
    Option{"--region", "", 4, "XLOW XHIGH YLOW YHIGH", "the four region texts", ApplyRegion},
    Option{"--steps", "", 1, "S", "the Steps text", ApplySteps},
    Option{"--iterations", "", 1, "N", "the Iterations text (the limit, to 2147483647 with --deep)",
           ApplyIterations},
    Option{"--counts", "", 1, "OUT.npy",
           "also, or instead, the counts as a NumPy int32 array (H x W): n escaped\n"
           "                      after n passes, -1 never escaped, -2 no sample point there",
           ApplyCounts},
    Option{"--colouring", "", 1, "C",
           "how the counts become colours: red (the default engine's rule), deep-red,\n"
           "                      or gradient[,linear|log|sqrt|histogram][,smooth|banded]\n"
           "                      [,density=X][,offset=X][,interior=#RRGGBB]",
           ApplyColouring},
    Option{"--palette", "", 1, "NAME|FILE",
           "the gradient: a built-in one (ocean fire ice forest sunset rainbow grey\n"
           "                      copper plum neon desert aurora red), key colours\n"
           "                      P:#RRGGBB,P:#RRGGBB,... or a gradient file (.map, .ugr,\n"
           "                      or the program's own, up to 1 MiB)",
           ApplyPalette},
    Option{"--bits", "", 1, "8|16",
           "bits per channel of the PNG (16: gradients without banding)", ApplyBits},
    Option{"--deep", "", 0, "", "the deep-zoom engine: --centre and --extent for --region, --steps",
           ApplyDeep},
    Option{"--centre", "", 2, "RE IM", "the view's centre, decimal texts of any length",
           ApplyCentre},
    Option{"--extent", "", 1, "E", "the view's width (its height E H / W)", ApplyExtent},
    Option{"--version", "-v", 0, "", "the program's version", ApplyVersion},
    Option{"--help", "-h", 0, "", "this text", ApplyHelp},
};

// The zoom's frames and their video.

// Five digits in a frame's name: frames 0 to 99999.
constexpr int kMostFrames = 100000;

std::optional<std::string> ApplyRenderZoom(CommandLine& line, Values values) {
    if (values[0].empty()) {
        return "--render-zoom needs a folder DIR, not an empty text";
    }
    line.zoom.folder = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyToExtent(CommandLine& line, Values values) {
    line.zoom.toExtent = values[0];
    return std::nullopt;
}

std::optional<std::string> ApplyFrames(CommandLine& line, Values values) {
    const std::optional<int> frames = ParseCount(values[0], kMostFrames);
    if (!frames || *frames < 2) {
        return Concat({"--frames needs a whole number from 2 to ", std::to_string(kMostFrames),
                       ", not '", values[0], "'"});
    }
    line.zoom.frames = *frames;
    return std::nullopt;
}

std::optional<std::string> ApplyPart(CommandLine& line, Values values) {
    const std::string_view text = values[0];
    const std::size_t slash = text.find('/');
    const std::optional<int> part = slash == std::string_view::npos
                                        ? std::nullopt
                                        : ParseCount(text.substr(0, slash), kMostFrames);
    const std::optional<int> parts = slash == std::string_view::npos
                                         ? std::nullopt
                                         : ParseCount(text.substr(slash + 1), kMostFrames);
    if (!part || !parts || *part > *parts) {
        return Concat({"--part needs I/P, whole numbers with 1 <= I <= P <= ",
                       std::to_string(kMostFrames), ", not '", text, "'"});
    }
    line.zoom.part = *part;
    line.zoom.parts = *parts;
    return std::nullopt;
}

std::optional<std::string> ApplyKeyframes(CommandLine& line, Values) {
    line.zoom.keyframes = true;
    return std::nullopt;
}

std::optional<std::string> ApplyEncodeVideo(CommandLine& line, Values values) {
    if (values[0].empty() || values[1].empty()) {
        return "--encode-video needs a file name OUT.mp4 and a folder DIR, not an empty text";
    }
    line.video.out = values[0];
    line.video.folder = values[1];
    return std::nullopt;
}

// "30", "29.97" or "30000/1001": from 1/1000 to 1000 frames a second.
bool IsFrameRate(std::string_view text) {
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.size() <= 9 &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const auto value = [](std::string_view whole, std::string_view fraction) {
        double v = 0;
        for (const char c : whole) {
            v = v * 10 + (c - '0');
        }
        double unit = 0.1;
        for (const char c : fraction) {
            v += (c - '0') * unit;
            unit /= 10;
        }
        return v;
    };
    double rate = 0;
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const std::string_view top = text.substr(0, slash);
        const std::string_view bottom = text.substr(slash + 1);
        if (!digits(top) || !digits(bottom) || value(bottom, {}) == 0) {
            return false;
        }
        rate = value(top, {}) / value(bottom, {});
    } else if (const std::size_t point = text.find('.'); point != std::string_view::npos) {
        if (!digits(text.substr(0, point)) || !digits(text.substr(point + 1))) {
            return false;
        }
        rate = value(text.substr(0, point), text.substr(point + 1));
    } else {
        if (!digits(text)) {
            return false;
        }
        rate = value(text, {});
    }
    return rate >= 0.001 && rate <= 1000;
}

std::optional<std::string> ApplyFps(CommandLine& line, Values values) {
    if (!IsFrameRate(values[0])) {
        return Concat(
            {"--fps needs frames a second from 0.001 to 1000 (30, 29.97 or "
             "30000/1001), not '",
             values[0], "'"});
    }
    line.video.fps = values[0];
    return std::nullopt;
}

// In the order the help lists them, after the render's.
constexpr std::array kZoomOptions = {
    Option{"--render-zoom", "", 1, "DIR",
           "a zoom's frames into DIR: frame-00000.png ... and frames.tsv (with --deep)",
           ApplyRenderZoom},
    Option{"--to-extent", "", 1, "E1", "the last frame's extent (the first one's is --extent)",
           ApplyToExtent},
    Option{"--frames", "", 1, "K", "how many frames, 2 to 100000, the extent shrinking evenly",
           ApplyFrames},
    Option{"--part", "", 1, "I/P",
           "render only share I of P: frames k, k mod P = I - 1 (--keyframes: groups)", ApplyPart},
    Option{"--keyframes", "", 0, "", "one exact keyframe a halving, the frames between resampled",
           ApplyKeyframes},
    Option{"--encode-video", "", 2, "OUT.mp4 DIR",
           "DIR's frames as an H.264 video (through ffmpeg)", ApplyEncodeVideo},
    Option{"--fps", "", 1, "F", "the video's frames a second (default 30)", ApplyFps},
};

// Looking for a feature.

std::optional<std::string> ApplyLocate(CommandLine& line, Values values) {
    if (values[0] != "minibrot" && values[0] != "misiurewicz") {
        return Concat({"--locate needs minibrot or misiurewicz, not '", values[0], "'"});
    }
    line.locate.misiurewicz = values[0] == "misiurewicz";
    return std::nullopt;
}

std::optional<std::string> ApplyLocation(CommandLine& line, Values values) {
    if (!IsLocationPath(values[0])) {
        return Concat({"--location needs a file name OUT.kfr, not '", values[0], "'"});
    }
    line.request.location = values[0];
    return std::nullopt;
}

constexpr std::array kLocateOptions = {
    Option{"--location", "", 1, "OUT.kfr",
           "also the deep render's location file (Re, Im, Zoom, Iterations lines)",
           ApplyLocation},
    Option{"--locate", "", 1, "KIND",
           "print the view of the minibrot or misiurewicz point nearest --centre in the\n"
           "                      view of --extent (periods up to --iterations, default 10000)",
           ApplyLocate},
};

// Qt's own options for a desktop program, each with the values it takes:
// with nothing else they start the window and are left to Qt.
constexpr std::array<std::pair<std::string_view, std::size_t>, 8> kQtOptions = {{
    {"-platform", 1},
    {"-display", 1},
    {"-style", 1},
    {"-stylesheet", 1},
    {"-geometry", 1},
    {"-qwindowgeometry", 1},
    {"-qwindowtitle", 1},
    {"-reverse", 0},
}};

// Whether every argument is one of Qt's options or a value of one.
bool OnlyQtOptions(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto qt = std::find_if(kQtOptions.begin(), kQtOptions.end(),
                                     [&](const auto& o) { return o.first == arguments[i]; });
        if (qt == kQtOptions.end()) {
            return false;
        }
        i += qt->second;
    }
    return true;
}

const Option* FindOption(std::string_view name) {
    const auto named = [&](const Option& o) {
        return o.name == name || (!o.alias.empty() && o.alias == name);
    };
    const auto found = std::find_if(kOptions.begin(), kOptions.end(), named);
    if (found != kOptions.end()) {
        return &*found;
    }
    const auto zoom = std::find_if(kZoomOptions.begin(), kZoomOptions.end(), named);
    if (zoom != kZoomOptions.end()) {
        return &*zoom;
    }
    const auto locate = std::find_if(kLocateOptions.begin(), kLocateOptions.end(), named);
    return locate == kLocateOptions.end() ? nullptr : &*locate;
}

// A value is any argument that does not start like an option: numbers such
// as "-1.5" are values, "--steps" is not.
bool IsValue(std::string_view argument) {
    return argument.substr(0, 2) != "--";
}

// The texts converted as the plot will convert them, so that a value no
// field would take is a fault of the command line, named with its option,
// before anything is drawn or written.
std::optional<std::string> ValueFault(const PlotTexts& texts) {
    const auto converts = [](const auto& convert, const std::string& text) {
        try {
            convert(text);
            return true;
        } catch (const RuntimeError&) {
            return false;
        }
    };
    for (const FieldText& value : texts.TypedRegion()) {
        if (!converts(TextToSingle, value.text)) {
            return Concat(
                {"--region needs four numbers (at most 3.4028235e38 in magnitude, a "
                 "point as the decimal separator), not '",
                 value.text, "' as ", value.label});
        }
    }
    for (const auto& [option, value] :
         {std::pair{"--steps", &texts.steps}, std::pair{"--iterations", &texts.iterations}}) {
        if (!converts(TextToInteger, value->text)) {
            return Concat(
                {option, " needs a whole number from -32768 to 32767, not '", value->text, "'"});
        }
    }
    return std::nullopt;
}

// Walks the arguments once; the first fault found is the one reported.
class Parser {
  public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    CommandLine Parse() {
        CommandLine line;
        if (OnlyQtOptions(arguments_)) {
            return line;  // the desktop program
        }
        line.action = CommandLine::Action::Render;
        while (next_ < arguments_.size() && !error_) {
            Take(line);
        }
        if (!error_) {
            CheckWhole(line);
        }
        if (error_) {
            line.action = CommandLine::Action::Error;
            line.error = *error_;
        }
        return line;
    }

  private:
    void Fail(std::string message) {
        if (!error_) {
            error_ = std::move(message);
        }
    }

    // One option and its values, in either form: "--steps 500" or
    // "--steps=500"; for an option of several values the attached one is the
    // first ("--region=-1 1 -1 1") or all of them, comma-separated
    // ("--region=-1,1,-1,1": a point is the only decimal separator), never
    // some of them.
    void Take(CommandLine& line) {
        const std::string& argument = arguments_[next_++];
        const std::size_t equals =
            argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
        const std::string name = argument.substr(0, equals);
        const Option* option = FindOption(name);
        if (!option) {
            Fail(
                Concat({IsValue(argument) ? "unknown argument '" : "unknown option '", name, "'"}));
            return;
        }
        const std::string shown(option->name);
        if (std::find(seen_.begin(), seen_.end(), option) != seen_.end()) {
            Fail(Concat({shown, " is given more than once"}));
            return;
        }
        seen_.push_back(option);
        std::vector<std::string> values;
        if (equals != std::string::npos) {
            if (option->values == 0) {
                Fail(Concat({shown, " takes no value, not '", argument.substr(equals + 1), "'"}));
                return;
            }
            const std::string attached = argument.substr(equals + 1);
            values = option->values > 1 ? SplitCommas(attached) : std::vector{attached};
            // One attached value is the first of them; a list must be whole.
            if (values.size() != 1 && values.size() != option->values) {
                Fail(Concat({shown, " needs ", Needs(*option), ", not '", attached, "'"}));
                return;
            }
        }
        while (values.size() < option->values) {
            if (next_ >= arguments_.size() || !IsValue(arguments_[next_])) {
                Fail(Concat({shown, " needs ", Needs(*option)}));
                return;
            }
            values.push_back(arguments_[next_++]);
        }
        if (std::optional<std::string> malformed = option->apply(line, values)) {
            Fail(std::move(*malformed));
        }
    }

    // What the arguments ask for as a whole: help and the version alone
    // write nothing, so they may not stand beside a render.
    void CheckWhole(CommandLine& line) {
        if (Seen("--locate")) {
            CheckLocate(line);
            return;
        }
        if (Seen("--render-zoom") || Seen("--encode-video")) {
            CheckZoom(line);
            return;
        }
        const bool writes = Seen("--render");
        if (line.action == CommandLine::Action::Help ||
            line.action == CommandLine::Action::Version) {
            const std::string asked(line.action == CommandLine::Action::Help ? "--help"
                                                                             : "--version");
            if (Seen("--help") && Seen("--version")) {
                Fail("--help and --version cannot be given together");
            } else if (writes) {
                Fail(asked + " cannot be combined with --render");
            }
            return;
        }
        const RenderRequest& r = line.request;
        if (Seen("--palette") && Seen("--colouring") &&
            ColouringFromText(r.colouring).colouring->kind != ColouringKind::Gradient) {
            Fail(Concat({"--palette goes with a gradient colouring, not '", r.colouring, "'"}));
            return;
        }
        if (!writes && !Seen("--counts")) {
            Fail("missing --render OUT.png (or --counts OUT.npy)");
            return;
        }
        if (Seen("--location") && !Seen("--render")) {
            Fail("--location goes beside --render OUT.png");
            return;
        }
        if (Seen("--location") && !Seen("--deep") && !Seen("--from")) {
            Fail("--location needs a deep render (--deep, or --from a deep view)");
            return;
        }
        if (Seen("--from")) {
            // The picture's own scene: texts beside it would contradict it;
            // a location's limit may be given anew.
            const bool location = IsLocationPath(r.from);
            for (const std::string_view own :
                 {"--region", "--steps", "--iterations", "--deep", "--centre", "--extent"}) {
                if (Seen(own) && !(location && own == "--iterations")) {
                    Fail(Concat({own, " cannot be combined with --from"}));
                    return;
                }
            }
            return;
        }
        if (r.width == 0) {
            Fail("missing --size WxH");
        } else if (r.deep && (Seen("--region") || Seen("--steps"))) {
            Fail(Concat({Seen("--region") ? "--region" : "--steps",
                         " does not go with --deep (its view is --centre and --extent)"}));
        } else if (r.deep && !Seen("--centre")) {
            Fail("missing --centre RE IM (for --deep)");
        } else if (r.deep && !Seen("--extent")) {
            Fail("missing --extent E (for --deep)");
        } else if (!r.deep && (Seen("--centre") || Seen("--extent"))) {
            Fail(Concat({Seen("--centre") ? "--centre" : "--extent", " needs --deep"}));
        } else if (!r.deep) {
            if (std::optional<std::string> fault = ValueFault(r.texts)) {
                Fail(std::move(*fault));
            }
        }
    }

    // A zoom's frames, or their video: each alone, with what it needs.
    void CheckZoom(CommandLine& line) {
        const bool frames = Seen("--render-zoom");
        const std::string asked = frames ? "--render-zoom" : "--encode-video";
        if (frames && Seen("--encode-video")) {
            Fail("--render-zoom and --encode-video cannot be given together");
            return;
        }
        for (const std::string_view other :
             {"--help", "--version", "--render", "--counts", "--from", "--region", "--steps",
              "--location"}) {
            if (Seen(other)) {
                Fail(Concat({other, " cannot be combined with ", asked}));
                return;
            }
        }
        if (!frames) {
            for (const std::string_view other :
                 {"--deep", "--centre", "--extent", "--to-extent", "--frames", "--part", "--size",
                  "--iterations", "--keyframes"}) {
                if (Seen(other)) {
                    Fail(Concat({other,
                                 " does not go with --encode-video (it takes the frames "
                                 "as they are)"}));
                    return;
                }
            }
            line.action = CommandLine::Action::EncodeVideo;
            return;
        }
        if (Seen("--fps")) {
            Fail("--fps goes with --encode-video, not --render-zoom");
        } else if (!Seen("--deep")) {
            Fail("missing --deep (a zoom's frames are the deep engine's)");
        } else if (!Seen("--centre")) {
            Fail("missing --centre RE IM (for --render-zoom)");
        } else if (!Seen("--extent")) {
            Fail("missing --extent E0 (for --render-zoom)");
        } else if (!Seen("--to-extent")) {
            Fail("missing --to-extent E1 (for --render-zoom)");
        } else if (!Seen("--frames")) {
            Fail("missing --frames K (for --render-zoom)");
        } else if (!Seen("--size")) {
            Fail("missing --size WxH");
        } else if (line.zoom.keyframes &&
                   (line.request.width % 2 != 0 || line.request.height % 2 != 0)) {
            // A keyframe's centre is then its anchor frame, pixel for pixel.
            Fail("--keyframes needs an even width and height, not " +
                 std::to_string(line.request.width) + "x" + std::to_string(line.request.height));
        } else {
            line.action = CommandLine::Action::RenderZoom;
        }
    }

    // A feature's search: a view to look in, nothing written.
    void CheckLocate(CommandLine& line) {
        for (const Option& option : kOptions) {
            const std::string_view name = option.name;
            if (name != "--centre" && name != "--extent" && name != "--iterations" && Seen(name)) {
                Fail(Concat({name, " cannot be combined with --locate"}));
                return;
            }
        }
        for (const Option& option : kZoomOptions) {
            if (Seen(option.name) || Seen("--location")) {
                Fail(Concat({Seen("--location") ? "--location" : option.name,
                             " cannot be combined with --locate"}));
                return;
            }
        }
        if (!Seen("--centre")) {
            Fail("missing --centre RE IM (for --locate)");
        } else if (!Seen("--extent")) {
            Fail("missing --extent E (for --locate)");
        } else if (Seen("--iterations") && !DeepLimitFromText(line.request.texts.iterations.text)) {
            Fail(Concat({"--iterations needs a whole number from 1 to 2147483647 with --locate, "
                         "not '",
                         line.request.texts.iterations.text, "'"}));
        } else {
            if (!Seen("--iterations")) {
                line.request.texts.iterations.text.clear();
            }
            line.action = CommandLine::Action::Locate;
        }
    }

    bool Seen(std::string_view name) const {
        return std::any_of(seen_.begin(), seen_.end(),
                           [&](const Option* o) { return o->name == name; });
    }

    static std::string Needs(const Option& option) {
        const std::string names(option.valueNames);
        return option.values == 1 ? names
                                  : Concat({std::to_string(option.values), " values ", names});
    }

    static std::vector<std::string> SplitCommas(const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = text.find(',', start);
            parts.push_back(text.substr(start, comma - start));
            if (comma == std::string::npos) {
                return parts;
            }
            start = comma + 1;
        }
    }

    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
    std::vector<const Option*> seen_;
    std::optional<std::string> error_;
};

std::string Defaulted(const Option& option) {
    const PlotTexts defaults;
    if (option.name == "--region") {
        return Concat({" (default ", defaults.xLow.text, " ", defaults.xHigh.text, " ",
                       defaults.yLow.text, " ", defaults.yHigh.text, ")"});
    }
    if (option.name == "--steps") {
        return Concat({" (default ", defaults.steps.text, ")"});
    }
    if (option.name == "--iterations") {
        return Concat({" (default ", defaults.iterations.text, ")"});
    }
    return {};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    return Parser(arguments).Parse();
}

std::string CommandLineHelp() {
    std::string options;
    std::vector<Option> listed(kOptions.begin(), kOptions.end());
    listed.insert(listed.end(), kZoomOptions.begin(), kZoomOptions.end());
    listed.insert(listed.end(), kLocateOptions.begin(), kLocateOptions.end());
    for (const Option& option : listed) {
        std::string names = option.alias.empty() ? std::string(option.name)
                                                 : Concat({option.alias, ", ", option.name});
        if (option.values > 0) {
            names = Concat({names, " ", option.valueNames});
        }
        // The description in a column of its own, below a long name.
        const std::string gap =
            names.size() < 20 ? std::string(20 - names.size(), ' ') : "\n" + std::string(22, ' ');
        options += Concat({"  ", names, gap, option.help, Defaulted(option), "\n"});
    }
    return Concat({"Usage: quarvel\n"
                   "       quarvel --render OUT.png --size WxH [--region XLOW XHIGH YLOW YHIGH]\n"
                   "               [--steps S] [--iterations N] [--counts OUT.npy]\n"
                   "       quarvel --render OUT.png --deep --centre RE IM --extent E --size WxH\n"
                   "               [--iterations N] [--counts OUT.npy]\n"
                   "       quarvel --render OUT.png --from SAVED.png [--size WxH] [--counts OUT.npy]\n"
                   "       quarvel --render OUT.png --from LOC.kfr [--size WxH] [--iterations N]\n"
                   "               [--location OUT.kfr]\n"
                   "       quarvel --render-zoom DIR --deep --centre RE IM --extent E0 --to-extent E1\n"
                   "               --frames K --size WxH [--iterations N] [--part I/P]\n"
                   "       quarvel --encode-video OUT.mp4 DIR [--fps F]\n"
                   "       quarvel --locate minibrot|misiurewicz --centre RE IM --extent E\n"
                   "               [--iterations N]\n"
                   "       quarvel --version | --help\n"
                   "\n"
                   "Without options, opens the parameter window. With --render, writes without\n"
                   "any display the PNG picture that a display window with a client area of\n"
                   "W x H pixels shows after Run with these texts. With --deep, the deep-zoom\n"
                   "engine draws the view of that width about that centre, pixel (i, j) at\n"
                   "c = (RE - E/2 + (i + 1/2) E/W, IM + E H/(2 W) - (j + 1/2) E/W), coloured by\n"
                   "the deep engine's gradient by equal area (--colouring and --palette choose\n"
                   "another; a gradient needs a plot that keeps its counts, as --counts does).\n"
                   "\n"
                   "With --render-zoom, frame k of K has the extent E0 (E1/E0)^(k/(K-1)) and is\n"
                   "the picture --render --deep draws of that view; frames.tsv lists each frame's\n"
                   "number and extent text. A frame already in DIR is kept. --encode-video makes\n"
                   "DIR's frames an H.264 video (yuv420p, a constant frame rate).\n"
                   "\n"
                   "A location file (.kfr, the text lines Re:, Im:, Zoom: and Iterations: that\n"
                   "deep-zoom programs exchange) gives the centre, the limit and Zoom: the\n"
                   "picture's height spans 4/Zoom, so its extent (width) is 4/Zoom x W/H; --from\n"
                   "LOC.kfr renders it at --size (default 640x480) with its own limit unless\n"
                   "--iterations is given, and --location writes the one of a deep render.\n"
                   "\n"
                   "With --locate, prints the lines \"centre RE IM\", \"extent E\" (a view that\n"
                   "frames the feature, for --deep) and \"period P\", and \"preperiod Q\" for a\n"
                   "Misiurewicz point; exit status 1 and the reason when none is found.\n"
                   "\n",
                   options,
                   "\n"
                   "Every option also takes its value as --option=VALUE (--region=A,B,C,D).\n"
                   "The texts are read as the parameter window reads its fields: a point is the\n"
                   "decimal separator whatever the locale.\n"
                   "\n"
                   "Exit status: 0 written (or this text, or the version); 1 the file could not\n"
                   "be written, or no display to open a window on; 2 a bad or missing argument\n"
                   "(a text its field would not take among them), --render and --counts on one\n"
                   "file, or --counts of a plot that keeps none; 3 a run-time error in the plot\n"
                   "(its message on stderr, no file).\n"
                   "\n",
                   KeysHelp()});
}

bool IsLocationPath(std::string_view path) {
    if (path.size() < 5) {
        return false;
    }
    std::string end(path.substr(path.size() - 4));
    for (char& c : end) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return end == ".kfr";
}

std::optional<std::string> FindOnPath(const std::string& name, std::string_view pathVariable) {
    namespace fs = std::filesystem;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = pathVariable.find(':', start);
        const std::string_view folder = pathVariable.substr(start, colon - start);
        // An empty entry is the current folder, as the shell reads it.
        const fs::path candidate = fs::path(folder.empty() ? std::string_view(".") : folder) / name;
        std::error_code error;
        if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate, error)) {
            return candidate.string();
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        start = colon + 1;
    }
}

std::string ProgramForCommands(const std::string& ownPath, std::string_view pathVariable) {
    // The first one found is what the shell would start.
    const std::optional<std::string> found = FindOnPath("quarvel", pathVariable);
    std::error_code error;
    return found && std::filesystem::equivalent(*found, ownPath, error) ? "quarvel" : ownPath;
}

std::string VersionLine() {
    return Concat({"quarvel ", QUARVEL_VERSION});
}

}  // namespace quarvel
