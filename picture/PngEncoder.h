#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarvel {

// The pixels of a picture as the image keeps them: rows of 32-bit words
// 0xffRRGGBB in the machine's byte order, `stride` bytes apart.
struct PixelRows {
    const std::uint8_t* bits = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

// A text entry of the file: keyword and text, both UTF-8.
struct PngText {
    std::string key;
    std::string text;
};

// Takes the bytes of the file in order; false stops the encoding (the
// sink keeps the reason).
using ByteSink = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;

// How the rows are shared out: strips of whole rows, each filtered and
// deflated on its own thread, joined into the one zlib stream in order.
struct PngStrips {
    int rowsPerStrip = 1;
    int strips = 1;
    int threads = 1;
};
// threads: at most this many, the calling thread included; 0 for every
// processor the program may use.
PngStrips PlanStrips(int width, int height, int threads = 0);

// Writes the picture as an 8-bit RGB PNG with the text entries (tEXt where
// the text is Latin-1, iTXt otherwise) before the pixel data. Strips are
// deflated at once by the calling thread and helper threads; what a strip
// makes waits for the strips before it, so the memory held is a few
// buffers per thread whatever the picture. Returns false when the sink
// refused bytes. Throws std::bad_alloc when its buffers cannot be had.
bool EncodePng(const PixelRows& pixels, const std::vector<PngText>& texts, const ByteSink& sink,
               int threads = 0);

// The same at 16 bits per channel: here each row of `pixels` holds three
// 16-bit samples a pixel (red, green, blue) in the machine's byte order,
// written big-endian as the format has them.
bool EncodePng16(const PixelRows& pixels, const std::vector<PngText>& texts,
                 const ByteSink& sink, int threads = 0);

}  // namespace quarvel
