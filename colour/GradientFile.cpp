/*
 * Turns a path or a command-line argument into gradients, or into a problem that names the file.
 * The checks go from the file's status to its size and then to a bounded read, whose text
 * ReadGradientText parses. An argument is tried as a built-in name first, then as a one-line
 * gradient, and last as a path.
 */
#include "colour/GradientFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "colour/Palettes.h"

namespace quarvel {

namespace {

GradientReading Problem(const std::string& path, std::string_view what) {
    return {{}, "the gradient file \"" + path + "\" " + std::string(what)};
}

}  // namespace

GradientReading ReadGradientFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        return Problem(path, "does not exist");
    }
    if (!fs::is_regular_file(status)) {
        return Problem(path, "is not a regular file");
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        return Problem(path, "cannot be read: " + error.message());
    }
    if (size > kMostGradientFileBytes) {
        return Problem(path, "is larger than " + std::to_string(kMostGradientFileBytes >> 10) +
                                 " KiB, more than a gradient file takes");
    }
    // Binary, so that line ends arrive untranslated; the readers drop "\r" themselves.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Problem(path, std::string("cannot be opened: ") + std::strerror(errno));
    }
    // At most one byte past the bound: a file that grew since is refused too.
    std::string text(kMostGradientFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, the usual case, so only badbit
    // counts as a failure here.
    if (in.bad()) {
        return Problem(path, "cannot be read");
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMostGradientFileBytes) {
        return Problem(path, "is larger than a gradient file takes");
    }
    const fs::path name(path);
    GradientReading reading =
        ReadGradientText(text, GradientFormatFor(path), name.stem().string());
    if (!reading.problem.empty()) {
        return Problem(path, reading.problem);
    }
    return reading;
}

GradientReading GradientFromArgument(const std::string& argument) {
    if (auto builtIn = BuiltInGradient(argument)) {
        return {{std::move(*builtIn)}, {}};
    }
    std::error_code error;
    // A file's name may hold ':' and '#' too, so an existing file wins over the one-line form. An
    // error from exists() counts as no such file.
    if (argument.find(':') != std::string::npos && argument.find('#') != std::string::npos &&
        !std::filesystem::exists(argument, error)) {
        return GradientFromLine(argument);
    }
    return ReadGradientFile(argument);
}

}  // namespace quarvel
