#include "scene/Scene.h"

#include <charconv>
#include <vector>

#include "runtime/core/Concat.h"
#include "runtime/core/Conversions.h"
#include "runtime/core/DecimalText.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The words of a text, split at runs of blanks.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

// A whole decimal number above 0, digits only.
std::optional<int> PositiveWhole(std::string_view text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text[0] == '-' || text[0] == '+' || result.ec != std::errc() ||
        result.ptr != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<ClientSize> SizeFromText(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = PositiveWhole(text.substr(0, x));
    const auto height = PositiveWhole(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return ClientSize{*width, *height};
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

std::string Quoted(std::string_view text) {
    return Concat({"\"", text, "\""});
}

}  // namespace

std::string RegionToText(const Region& region) {
    return Concat({SingleToRoundTripText(region.XLow), " ", SingleToRoundTripText(region.XHigh), " ",
                   SingleToRoundTripText(region.YLow), " ", SingleToRoundTripText(region.YHigh)});
}

std::optional<Region> RegionFromText(std::string_view text) {
    const std::vector<std::string_view> words = Words(text);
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

std::string RenderCommandLine(const Scene& scene, std::string_view out) {
    std::string line =
        scene.deep
            ? Concat({"quarvel --render ", out, " --deep --centre ", scene.deep->centreRe, " ",
                      scene.deep->centreIm, " --extent ", scene.deep->extent, " --iterations ",
                      std::to_string(scene.deepIterations)})
            : Concat({"quarvel --render ", out, " --region ", RegionToText(scene.region),
                      " --steps ", std::to_string(scene.steps), " --iterations ",
                      std::to_string(scene.iterations)});
    if (scene.client.width > 0 && scene.client.height > 0) {
        line += " --size " + SizeToText(scene.client);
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
    const auto unreadable = [](const char* key, std::string_view value, const char* what) {
        return SceneReading{std::nullopt,
                            Concat({"its ", Quoted(key), " entry ", Quoted(value), " is not ", what})};
    };

    Scene scene;
    if (const auto size = text("Size")) {
        const auto client = SizeFromText(*size);
        if (!client) {
            return unreadable("Size", *size, "a size such as 1280x1005");
        }
        scene.client = *client;
    }
    if (const auto engine = text("Engine")) {
        if (*engine != "deep") {
            return unreadable("Engine", *engine, "\"deep\"");
        }
        const auto centre = text("Centre");
        if (!centre) {
            return missing("Centre");
        }
        const std::vector<std::string_view> words = Words(*centre);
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
