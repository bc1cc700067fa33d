#include "picture/CountsFile.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "picture/ReplacingFile.h"
#include "runtime/core/Concat.h"

namespace quarvel {

namespace {

std::string Failed(const std::string& path, const std::string& cause) {
    return Concat({"The counts could not be saved to \"", path, "\": ", cause, "."});
}

}  // namespace

std::vector<unsigned char> EncodeCountsNpy(std::span<const std::int32_t> counts, int width,
                                           int height) {
    if (width < 1 || height < 1 ||
        counts.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("the counts are not width x height");
    }
    std::string header = Concat({"{'descr': '<i4', 'fortran_order': False, 'shape': (",
                                 std::to_string(height), ", ", std::to_string(width), "), }"});
    // Magic, version and length take 10 bytes; the header is padded with
    // blanks and ends in a newline so that the data starts on a multiple of
    // 64 bytes.
    const std::size_t total = (10 + header.size() + 1 + 63) / 64 * 64;
    header.append(total - 10 - header.size() - 1, ' ');
    header.push_back('\n');
    std::vector<unsigned char> bytes(total + 4 * counts.size());
    const unsigned char magic[] = {0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0};
    std::memcpy(bytes.data(), magic, sizeof magic);
    bytes[8] = static_cast<unsigned char>(header.size() & 0xff);
    bytes[9] = static_cast<unsigned char>(header.size() >> 8);
    std::memcpy(bytes.data() + 10, header.data(), header.size());
    unsigned char* out = bytes.data() + total;
    for (const std::int32_t count : counts) {
        const auto u = static_cast<std::uint32_t>(count);
        out[0] = static_cast<unsigned char>(u & 0xff);
        out[1] = static_cast<unsigned char>((u >> 8) & 0xff);
        out[2] = static_cast<unsigned char>((u >> 16) & 0xff);
        out[3] = static_cast<unsigned char>(u >> 24);
        out += 4;
    }
    return bytes;
}

std::string CountsRefusal(const std::string& path) {
    const std::string refusal = ReplacingFile::Refusal(path);
    return refusal.empty() ? std::string() : Failed(path, refusal);
}

std::string WriteCounts(const std::string& path, std::span<const std::int32_t> counts, int width,
                        int height) {
    if (std::string refusal = CountsRefusal(path); !refusal.empty()) {
        return refusal;
    }
    std::vector<unsigned char> bytes;
    try {
        bytes = EncodeCountsNpy(counts, width, height);
    } catch (const std::bad_alloc&) {
        return Failed(path, "there is not enough memory");
    }
    ReplacingFile file;
    if (!file.Open(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        return Failed(path, file.Failure());
    }
    return {};
}

}  // namespace quarvel
