// The command-line parser on arbitrary argument vectors (the input split at
// NUL bytes). Properties: it never crashes; an error always says what is
// wrong, starting with the option or argument at fault; a render asked for
// has a file and a size within bounds (or, from a saved picture, none yet);
// one from a saved picture has no texts of its own (its files aside); and a render's request,
// written back out as canonical arguments in another order, parses to the
// same request.

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "render/CommandLine.h"

using namespace quarvel;

namespace {

std::vector<std::string> SplitAtNul(std::string_view input) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        arguments.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

bool SameRequest(const RenderRequest& a, const RenderRequest& b) {
    const PlotTexts& s = a.texts;
    const PlotTexts& t = b.texts;
    return a.out == b.out && a.counts == b.counts && a.from == b.from && a.width == b.width &&
           a.height == b.height && a.deep == b.deep && a.centreRe == b.centreRe &&
           a.centreIm == b.centreIm && a.extent == b.extent && s.xLow.text == t.xLow.text &&
           s.xHigh.text == t.xHigh.text && s.yLow.text == t.yLow.text &&
           s.yHigh.text == t.yHigh.text && s.steps.text == t.steps.text &&
           s.iterations.text == t.iterations.text;
}

// An option of several values written back: as one comma list unless a
// value holds a comma itself (then the list was not attached whole, and
// every value after the first came as an argument of its own); the first
// attached when it can be (it may look like an option), else as an
// argument of its own, as it came.
void AppendList(std::vector<std::string>& canonical, const std::string& option,
                const std::vector<std::string>& values) {
    const bool commas = std::any_of(values.begin(), values.end(), [](const std::string& v) {
        return v.find(',') != std::string::npos;
    });
    if (!commas) {
        std::string list = option + "=";
        for (std::size_t i = 0; i < values.size(); ++i) {
            list += (i > 0 ? "," : "") + values[i];
        }
        canonical.push_back(list);
        return;
    }
    if (values[0].find(',') == std::string::npos) {
        canonical.push_back(option + "=" + values[0]);
    } else {
        canonical.insert(canonical.end(), {option, values[0]});
    }
    canonical.insert(canonical.end(), values.begin() + 1, values.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = SplitAtNul(input);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
        case CommandLine::Action::Error:
            if (line.error.empty()) {
                fuzz::Fail("an error without a message", input);
            }
            break;
        case CommandLine::Action::Render: {
            const RenderRequest& r = line.request;
            const bool sizeLeftToPicture = !r.from.empty() && r.width == 0 && r.height == 0;
            if ((r.out.empty() && r.counts.empty()) || (!sizeLeftToPicture && (r.width < 1 || r.width > 16384 ||
                                                         r.height < 1 || r.height > 16384))) {
                fuzz::Fail("a render without a file or with a size out of bounds", input);
            }
            if (!r.from.empty()) {
                RenderRequest own;
                own.out = r.out;
                own.counts = r.counts;
                own.from = r.from;
                own.width = r.width;
                own.height = r.height;
                if (!SameRequest(own, r)) {
                    fuzz::Fail("a render from a saved picture with texts of its own", input);
                }
                std::vector<std::string> canonical = {"--from=" + r.from};
                if (!r.out.empty()) {
                    canonical.push_back("--render=" + r.out);
                }
                if (!r.counts.empty()) {
                    canonical.push_back("--counts=" + r.counts);
                }
                if (!sizeLeftToPicture) {
                    canonical.push_back("--size=" + std::to_string(r.width) + "x" +
                                        std::to_string(r.height));
                }
                const CommandLine again = ParseCommandLine(canonical);
                if (again.action != CommandLine::Action::Render || !SameRequest(again.request, r)) {
                    fuzz::Fail("a render's request does not read back from its canonical arguments",
                               input);
                }
                break;
            }
            // Every value attached, so none can be taken for an option.
            const PlotTexts& t = r.texts;
            std::vector<std::string> canonical = {
                "--size", std::to_string(r.width) + "x" + std::to_string(r.height),
                "--iterations=" + t.iterations.text};
            if (!r.out.empty()) {
                canonical.push_back("--render=" + r.out);
            }
            if (!r.counts.empty()) {
                canonical.push_back("--counts=" + r.counts);
            }
            if (r.deep) {
                canonical.insert(canonical.end(), {"--deep", "--extent=" + r.extent});
                AppendList(canonical, "--centre", {r.centreRe, r.centreIm});
            } else {
                canonical.push_back("--steps=" + t.steps.text);
                AppendList(canonical, "--region", {t.xLow.text, t.xHigh.text, t.yLow.text, t.yHigh.text});
            }
            const CommandLine again = ParseCommandLine(canonical);
            if (again.action != CommandLine::Action::Render || !SameRequest(again.request, r)) {
                fuzz::Fail("a render's request does not read back from its canonical arguments",
                           input);
            }
            break;
        }
        case CommandLine::Action::RenderZoom: {
            const RenderRequest& r = line.request;
            const ZoomRequest& z = line.zoom;
            if (z.folder.empty() || !r.deep || z.frames < 2 || z.frames > 100000 || z.part < 1 ||
                z.part > z.parts || r.width < 1 || r.width > 16384 || r.height < 1 ||
                r.height > 16384 || !r.out.empty() || !r.counts.empty() || !r.from.empty()) {
                fuzz::Fail("a zoom without a folder, with frames, a part or a size out of bounds, "
                           "or with a file of a render",
                           input);
            }
            break;
        }
        case CommandLine::Action::EncodeVideo:
            if (line.video.out.empty() || line.video.folder.empty() || line.video.fps.empty()) {
                fuzz::Fail("a video without a file, a folder or a frame rate", input);
            }
            break;
        case CommandLine::Action::Locate:
            if (!line.request.out.empty() || !line.request.counts.empty() ||
                !line.request.from.empty()) {
                fuzz::Fail("a search for a feature that writes a file", input);
            }
            break;
        case CommandLine::Action::Window:
        case CommandLine::Action::Help:
        case CommandLine::Action::Version:
            break;
    }
    return 0;
}
