#include "scene/Scene.h"

#include <algorithm>
#include <vector>

#include "colour/ColouringText.h"
#include "colour/GradientText.h"
#include "runtime/core/Concat.h"
#include "runtime/core/Conversions.h"
#include "runtime/core/DecimalText.h"
#include "runtime/core/RuntimeError.h"
#include "runtime/core/TextWords.h"

namespace quarvel {

namespace {

// Whether a word of the text is longer than a number may be.
bool HoldsTooLongNumber(std::string_view text) {
    if (text.size() <= kLongestNumberText) {
        return false;
    }
    const std::vector<std::string_view> words = TextWords(text);
    return std::any_of(words.begin(), words.end(),
                       [](std::string_view word) { return word.size() > kLongestNumberText; });
}

std::optional<Integer> IntegerFromText(std::string_view text) {
    try {
        return TextToInteger(text);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

std::string SizeToText(ClientSize client) {
    return Concat({std::to_string(client.width), "x", std::to_string(client.height)});
}

// A text as one word of a POSIX shell: as it is when it holds only
// characters no shell treats specially, else in single quotes.
std::string ShellWord(std::string_view text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
    });
    if (plain) {
        return std::string(text);
    }
    std::string word = "'";
    for (const char c : text) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

std::string Quoted(std::string_view text) {
    return Concat({"\"", text, "\""});
}

}  // namespace

std::string RegionToText(const Region& region) {
    return Concat({SingleToRoundTripText(region.XLow), " ", SingleToRoundTripText(region.XHigh), " ",
                   SingleToRoundTripText(region.YLow), " ", SingleToRoundTripText(region.YHigh)});
}

std::optional<Region> RegionFromText(std::string_view text) {
    const std::vector<std::string_view> words = TextWords(text);
    if (words.size() != 4) {
        return std::nullopt;
    }
    try {
        return Region{TextToSingle(words[0]), TextToSingle(words[1]), TextToSingle(words[2]),
                      TextToSingle(words[3])};
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

std::string RenderCommandLine(const Scene& scene, std::string_view program, std::string_view out) {
    const std::string start = Concat({ShellWord(program), " --render ", out});
    std::string line =
        scene.deep
            ? Concat({start, " --deep --centre ", scene.deep->centreRe, " ", scene.deep->centreIm,
                      " --extent ", scene.deep->extent, " --iterations ",
                      std::to_string(scene.deepIterations)})
            : Concat({start, " --region ", RegionToText(scene.region), " --steps ",
                      std::to_string(scene.steps), " --iterations ",
                      std::to_string(scene.iterations)});
    if (scene.client.width > 0 && scene.client.height > 0) {
        line += " --size " + SizeToText(scene.client);
    }
    if (scene.colouring) {
        line += " --colouring " + ShellWord(ColouringToText(*scene.colouring));
        if (scene.colouring->kind == ColouringKind::Gradient) {
            line += " --palette " + ShellWord(GradientToLine(scene.colouring->gradient));
        }
    }
    return line;
}

SceneEntries WriteScene(const Scene& scene) {
    SceneEntries entries;
    if (scene.deep) {
        entries["Engine"] = "deep";
        entries["Centre"] = Concat({scene.deep->centreRe, " ", scene.deep->centreIm});
        entries["Extent"] = scene.deep->extent;
        entries["Iterations"] = std::to_string(scene.deepIterations);
    } else {
        entries["Region"] = RegionToText(scene.region);
        entries["Steps"] = std::to_string(scene.steps);
        entries["Iterations"] = std::to_string(scene.iterations);
    }
    if (scene.client.width > 0 && scene.client.height > 0) {
        entries["Size"] = SizeToText(scene.client);
    }
    if (scene.colouring) {
        entries["Colouring"] = ColouringToText(*scene.colouring);
        if (scene.colouring->kind == ColouringKind::Gradient) {
            entries["Palette"] = GradientToLine(scene.colouring->gradient);
        }
    }
    return entries;
}

SceneReading ReadScene(const SceneEntries& entries) {
    const auto text = [&](const char* key) -> std::optional<std::string_view> {
        const auto found = entries.find(key);
        if (found == entries.end()) {
            return std::nullopt;
        }
        return std::string_view(found->second);
    };
    const auto missing = [](const char* key) {
        return SceneReading{std::nullopt, Concat({"it has no ", Quoted(key), " entry"})};
    };
    const auto unreadable = [](const char* key, std::string_view value, std::string_view what) {
        // A long text shown by its start.
        const std::string shown = value.size() > 40 ? Concat({value.substr(0, 40), "..."})
                                                    : std::string(value);
        return SceneReading{std::nullopt,
                            Concat({"its ", Quoted(key), " entry ", Quoted(shown), " is not ", what})};
    };

    // Before anything is converted: a number's cost grows with its length.
    for (const char* key : {"Size", "Engine", "Centre", "Extent", "Region", "Steps", "Iterations"}) {
        if (const auto value = text(key); value && HoldsTooLongNumber(*value)) {
            return SceneReading{std::nullopt,
                                Concat({"its ", Quoted(key), " entry holds a number of more than ",
                                        std::to_string(kLongestNumberText), " characters"})};
        }
    }
    Scene scene;
    if (const auto size = text("Size")) {
        const auto client = ClientSizeFromText(*size);
        if (!client) {
            return unreadable("Size", *size,
                              Concat({"a size such as 1280x1005, each side from 1 to ",
                                      std::to_string(kLargestSide)}));
        }
        scene.client = *client;
    }
    if (const auto colouring = text("Colouring")) {
        ColouringReading read = ColouringFromText(*colouring);
        if (!read.colouring) {
            return SceneReading{std::nullopt,
                                Concat({"its ", Quoted("Colouring"), " entry: ", read.problem})};
        }
        if (read.colouring->kind == ColouringKind::Gradient) {
            const auto palette = text("Palette");
            if (!palette) {
                return missing("Palette");
            }
            GradientReading gradient = GradientFromLine(*palette);
            if (gradient.gradients.empty()) {
                return SceneReading{std::nullopt, Concat({"its ", Quoted("Palette"),
                                                          " entry: ", gradient.problem})};
            }
            read.colouring->gradient = std::move(gradient.gradients.front());
        }
        scene.colouring = std::move(read.colouring);
    }
    if (const auto engine = text("Engine")) {
        if (*engine != "deep") {
            return unreadable("Engine", *engine, "\"deep\"");
        }
        const auto centre = text("Centre");
        if (!centre) {
            return missing("Centre");
        }
        const std::vector<std::string_view> words = TextWords(*centre);
        if (words.size() != 2 || !IsDecimalText(words[0]) || !IsDecimalText(words[1])) {
            return unreadable("Centre", *centre, "two decimal numbers");
        }
        const auto extent = text("Extent");
        if (!extent) {
            return missing("Extent");
        }
        const auto iterations = text("Iterations");
        if (!iterations) {
            return missing("Iterations");
        }
        const auto limit = DeepLimitFromText(std::string(*iterations));
        if (!limit) {
            return unreadable("Iterations", *iterations, "a whole number from 1 to 2147483647");
        }
        scene.deep = DeepPlace{std::string(words[0]), std::string(words[1]), std::string(*extent)};
        scene.deepIterations = *limit;
        return {scene, {}};
    }
    const auto region = text("Region");
    if (!region) {
        return missing("Region");
    }
    const auto values = RegionFromText(*region);
    if (!values) {
        return unreadable("Region", *region, "four numbers");
    }
    scene.region = *values;
    for (const auto& [key, target] :
         {std::pair{"Steps", &scene.steps}, std::pair{"Iterations", &scene.iterations}}) {
        const auto value = text(key);
        if (!value) {
            return missing(key);
        }
        const auto number = IntegerFromText(*value);
        if (!number) {
            return unreadable(key, *value, "a whole number from -32768 to 32767");
        }
        *target = *number;
    }
    return {scene, {}};
}

}  // namespace quarvel
