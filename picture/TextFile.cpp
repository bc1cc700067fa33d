/*
 * Writes and reads small files whole, reporting failures as text instead of a partial result.
 * Writing goes through ReplacingFile; reading checks kind and size before allocating.
 */
#include "picture/TextFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "picture/ReplacingFile.h"

namespace quarvel {

std::string WriteTextFile(const std::string& path, const std::string& text) {
    ReplacingFile file;
    // The first step that fails skips the later ones, so Failure still holds its cause.
    if (!file.Open(path) || !file.Write(text.data(), text.size()) || !file.Commit()) {
        return "quarvel: \"" + path + "\" could not be written: " + file.Failure();
    }
    return {};
}

TextFileReading ReadTextFile(const std::string& path, std::size_t most) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Refusing anything but a regular file keeps the open below from waiting on a FIFO.
    if (!fs::is_regular_file(path, error)) {
        return {std::nullopt, "\"" + path + "\" is not a file that can be read"};
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > most) {
        return {std::nullopt, "\"" + path + "\" is larger than a location file can be"};
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        return {std::nullopt, "\"" + path + "\" could not be read: " + DescribeFileError(errno)};
    }
    return {std::move(text), {}};
}

}  // namespace quarvel
