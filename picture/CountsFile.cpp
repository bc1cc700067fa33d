#include "picture/CountsFile.h"

#include <new>
#include <vector>

#include "deep/CountsFile.h"
#include "picture/ReplacingFile.h"
#include "runtime/core/Concat.h"

namespace quarvel {

namespace {

std::string Failed(const std::string& path, const std::string& cause) {
    return Concat({"The counts could not be saved to \"", path, "\": ", cause, "."});
}

}  // namespace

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
        bytes = deep::EncodeCountsNpy(counts, width, height);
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
