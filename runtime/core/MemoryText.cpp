#include "runtime/core/MemoryText.h"

namespace quarvel {

std::string ImageMemoryText(int width, int height) {
    const long long bytes = 4LL * width * height;
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

}  // namespace quarvel
