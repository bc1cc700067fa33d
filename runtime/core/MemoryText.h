#pragma once

#include <string>

namespace quarvel {

// What a picture of width x height pixels (four bytes each) takes, for
// messages: "1024 MiB", rounded up.
std::string ImageMemoryText(int width, int height);

}  // namespace quarvel
