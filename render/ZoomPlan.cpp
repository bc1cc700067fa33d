#include "render/ZoomPlan.h"

#include <cstdio>
#include <stdexcept>

namespace quarvel {

std::string FrameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    return name;
}

std::string FramesTable(const std::vector<std::string>& extents) {
    std::string table;
    for (std::size_t k = 0; k < extents.size(); ++k) {
        table += std::to_string(k) + "\t" + extents[k] + "\n";
    }
    return table;
}

}  // namespace quarvel
