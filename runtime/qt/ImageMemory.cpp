#include "runtime/qt/ImageMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "runtime/core/MemoryText.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel {

namespace {

[[noreturn]] void NoMemoryFor(QSize size) {
    throw RuntimeError::OutOfMemoryError("A picture of " + std::to_string(size.width()) + " x " +
                                         std::to_string(size.height()) + " pixels needs " +
                                         ImageMemoryText(size.width(), size.height()) +
                                         " of memory, and that much is not available.");
}

}  // namespace

namespace {

// From this size on an image gets pages of its own, on 2 MiB boundaries
// and marked for huge pages: a picture of 7680 x 4320 then takes about
// 70 page faults to fill instead of 32,000.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kOwnPagesFrom = 4 * kHugePage;

struct Mapping {
    void* start;
    std::size_t bytes;
};

void Unmap(void* info) {
    const auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->bytes);
    delete mapping;
}

QImage MappedImage(QSize size) {
    const auto stride = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(size.height());
    auto* mapping = new (std::nothrow) Mapping{nullptr, bytes + kHugePage};
    if (mapping == nullptr) {
        return {};
    }
    mapping->start =
        mmap(nullptr, mapping->bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping->start == MAP_FAILED) {
        delete mapping;
        return {};
    }
    const auto address = reinterpret_cast<std::uintptr_t>(mapping->start);
    auto* bits = reinterpret_cast<uchar*>((address + kHugePage - 1) & ~(kHugePage - 1));
    madvise(bits, bytes, MADV_HUGEPAGE);
    return QImage(bits, size.width(), size.height(), static_cast<qsizetype>(stride),
                  QImage::Format_RGB32, &Unmap, mapping);
}

}  // namespace

QImage NewUnsetImage(QSize size) {
    const std::size_t bytes = 4 * static_cast<std::size_t>(std::max(size.width(), 0)) *
                              static_cast<std::size_t>(std::max(size.height(), 0));
    QImage image = bytes >= kOwnPagesFrom ? MappedImage(size) : QImage(size, QImage::Format_RGB32);
    if (image.isNull()) {
        NoMemoryFor(size);
    }
    return image;
}

QImage NewImage(QSize size, QRgb fill) {
    QImage image = NewUnsetImage(size);
    image.fill(fill);
    return image;
}

QImage CopyOfImage(const QImage& image, const QRect& rect) {
    QImage copy = image.copy(rect);
    if (copy.isNull() && !rect.isEmpty()) {
        NoMemoryFor(rect.size());
    }
    return copy;
}

}  // namespace quarvel
