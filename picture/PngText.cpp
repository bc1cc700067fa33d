/*
 * Collects a PNG's text entries by walking its chunks in file order until the first IDAT or IEND,
 * so the device is only read forward. For each chunk before that, ReadPngText bounds the length
 * before allocating for it, then compares the checksum before using the content, and last decodes
 * the text, through Inflate where it is compressed and Latin1ToUtf8 where it is not UTF-8 already.
 * A failure ends the walk at once, and the entries gathered so far are dropped in favour of a
 * cause.
 */
#include "picture/PngText.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <QIODevice>
#include <QString>

#include "runtime/core/Concat.h"

namespace quarvel {

namespace {

constexpr std::array<char, 8> kSignature = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
// The most a chunk before the pixels, or an inflated text, may hold: the
// longest entries the program reads are far shorter, and a file that asks
// for more would have it read or inflated for nothing.
constexpr std::size_t kLongestChunk = 16u << 20;
// PNG's own bound on a length and a side.
constexpr std::uint32_t kLargestPngNumber = 0x7fffffffu;

// Joins four big-endian bytes whatever the machine's own order: 00 00 01 2c gives 300. The
// unsigned view keeps bytes from 0x80 up from turning negative where char is signed.
std::uint32_t Big32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

// Leaves the entries unset, which tells a failure from a valid file without text, whose map is set
// but empty. The cause is worded to follow a message that names the file.
PngTextReading Corrupt(std::string_view why) {
    return {std::nullopt, Concat({"it is a corrupt PNG file (", why, ")"})};
}

PngTextReading TooLarge(std::string_view why) {
    return {std::nullopt, Concat({"it is too large (", why, ")"})};
}

// Reads exactly `count` bytes, or fewer where the file ends.
bool ReadFully(QIODevice& file, char* into, qint64 count) {
    // A device may hand over fewer bytes than asked, so reading goes on until the count is met. A
    // count of 0, as for a chunk without data, succeeds without a read.
    qint64 done = 0;
    while (done < count) {
        const qint64 got = file.read(into + done, count - done);
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

// Latin-1 bytes from 0x80 up become two bytes each, e9 turning into c3 a9, so the result can be
// longer than the input.
std::string Latin1ToUtf8(std::string_view latin1) {
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size())).toStdString();
}

// Inflates zlib data to at most kLongestChunk bytes; false with the cause.
bool Inflate(std::string_view packed, std::string& out, std::string& cause) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        cause = "not enough memory to inflate its text";
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::array<char, 64 * 1024> buffer{};
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            break;
        }
        // The last call can bring output together with Z_STREAM_END, so the bytes are appended
        // before the loop condition looks at the status.
        out.append(buffer.data(), buffer.size() - stream.avail_out);
        // Checked after each buffer, so a small input that expands enormously is stopped at most
        // 64 KiB past the limit.
        if (out.size() > kLongestChunk) {
            inflateEnd(&stream);
            // ReadPngText compares this exact text to choose between its two kinds of failure;
            // change both together.
            cause = "too large";
            return false;
        }
        // A full output buffer may mean that zlib still holds more to give, so running out of
        // input counts as an early end only when there was room left.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_DATA_ERROR;  // the data ends before its stream does
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        cause = "corrupt";
        return false;
    }
    return true;
}

}  // namespace

bool StartsLikePng(QIODevice& file) {
    // A device with fewer bytes than the signature gives a shorter array, so the size is compared
    // before memcmp reads all eight.
    const QByteArray start = file.peek(kSignature.size());
    return start.size() == static_cast<qsizetype>(kSignature.size()) &&
           std::memcmp(start.constData(), kSignature.data(), kSignature.size()) == 0;
}

PngTextReading ReadPngText(QIODevice& file, int largestSide) {
    std::array<char, 8> signature{};
    if (!ReadFully(file, signature.data(), signature.size()) || signature != kSignature) {
        return {std::nullopt, "it is not a PNG file"};
    }
    std::map<std::string, std::string> entries;
    for (bool first = true;; first = false) {
        std::array<char, 8> head{};
        if (!ReadFully(file, head.data(), head.size())) {
            return Corrupt("it ends before its pixels");
        }
        // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum; the length
        // counts the data alone.
        const std::uint32_t length = Big32(head.data());
        const std::string type(head.data() + 4, 4);
        if (length > kLargestPngNumber) {
            return Corrupt(Concat({"its \"", type, "\" chunk has a length beyond PNG's"}));
        }
        if (first && (type != "IHDR" || length != 13)) {
            return Corrupt("it does not start with its header");
        }
        if (type == "IDAT" || type == "IEND") {
            // The pixels: every entry this program writes comes before them.
            break;
        }
        // Tested after the pixel chunks have left the loop, so a large IDAT is no reason to refuse
        // a file.
        if (length > kLongestChunk) {
            return TooLarge(Concat({"a \"", type, "\" chunk of ", std::to_string(length),
                                    " bytes before its pixels"}));
        }
        std::string data(length, '\0');
        std::array<char, 4> stored{};
        if (!ReadFully(file, data.data(), length) || !ReadFully(file, stored.data(), 4)) {
            return Corrupt(Concat({"its \"", type, "\" chunk is cut short"}));
        }
        // The checksum covers the type and the data but not the length, so it starts at the type
        // and is carried on over the data.
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(head.data() + 4), 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(length));
        if (static_cast<std::uint32_t>(crc) != Big32(stored.data())) {
            return Corrupt(Concat({"the checksum of its \"", type, "\" chunk does not match"}));
        }
        if (type == "IHDR") {
            const std::uint32_t width = Big32(data.data());
            const std::uint32_t height = Big32(data.data() + 4);
            if (width == 0 || height == 0 || width > kLargestPngNumber ||
                height > kLargestPngNumber) {
                return Corrupt(Concat({"its header gives a size of ", std::to_string(width), " x ",
                                       std::to_string(height), " pixels"}));
            }
            if (width > static_cast<std::uint32_t>(largestSide) ||
                height > static_cast<std::uint32_t>(largestSide)) {
                return TooLarge(Concat({std::to_string(width), " x ", std::to_string(height),
                                        " pixels, more than ", std::to_string(largestSide),
                                        " on a side"}));
            }
            continue;
        }
        if (type != "tEXt" && type != "zTXt" && type != "iTXt") {
            continue;
        }
        // The keyword ends at the first zero byte and has 1 to 79 bytes. As that zero was found,
        // the rest can be taken from behind it, even if nothing follows.
        const std::size_t end = data.find('\0');
        if (end == std::string::npos || end == 0 || end > 79) {
            return Corrupt(Concat({"a \"", type, "\" chunk has no keyword"}));
        }
        // The keyword is Latin-1 in all three chunk types, also in iTXt, whose text is UTF-8.
        const std::string key = Latin1ToUtf8(std::string_view(data).substr(0, end));
        std::string_view rest = std::string_view(data).substr(end + 1);
        std::string text;
        std::string cause;
        if (type == "tEXt") {
            text = Latin1ToUtf8(rest);
        } else if (type == "zTXt") {
            // The byte after the keyword is the compression method, and 0 (deflate) is the only
            // one accepted. If it is absent or different, Inflate is not called and the empty
            // cause leads to the corrupt branch.
            if (rest.empty() || rest[0] != 0 || !Inflate(rest.substr(1), text, cause)) {
                return cause == "too large"
                           ? TooLarge(Concat({"its \"", key, "\" entry inflates beyond 16 MiB"}))
                           : Corrupt(Concat({"its \"", key, "\" entry does not inflate"}));
            }
            text = Latin1ToUtf8(text);
        } else {
            // iTXt: compressed or not, the method, the language and the
            // translated keyword, then UTF-8 text.
            const std::size_t language = rest.size() >= 2 ? rest.find('\0', 2) : std::string::npos;
            const std::size_t translated =
                language == std::string::npos ? language : rest.find('\0', language + 1);
            if (translated == std::string::npos || rest[1] != 0) {
                return Corrupt(Concat({"its \"", key, "\" entry is malformed"}));
            }
            const std::string_view body = rest.substr(translated + 1);
            if (rest[0] == 0) {
                text = std::string(body);
            } else if (!Inflate(body, text, cause)) {
                return cause == "too large"
                           ? TooLarge(Concat({"its \"", key, "\" entry inflates beyond 16 MiB"}))
                           : Corrupt(Concat({"its \"", key, "\" entry does not inflate"}));
            }
        }
        // When a keyword occurs again, the later entry replaces the earlier one.
        entries[key] = std::move(text);
    }
    return {std::move(entries), {}};
}

}  // namespace quarvel
