#include "render/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "colour/RowStrips.h"

namespace quarvel {

namespace {

// The keyframe pixels a frame pixel's side covers along one axis, each
// with the length it shares with it.
struct Tap {
    int pixel;
    double weight;
};
struct Footprint {
    std::vector<std::size_t> first;  // per frame pixel, its taps' start; one more at the end
    std::vector<Tap> taps;
};

// Along an axis of `frame` pixels in a keyframe of `key` pixels.
Footprint Footprints(int frame, int key, double scale) {
    Footprint f;
    f.first.reserve(static_cast<std::size_t>(frame) + 1);
    const double centre = 0.5 * key;
    const double half = 0.5 * frame;
    for (int i = 0; i < frame; ++i) {
        f.first.push_back(f.taps.size());
        const double from = std::max(0.0, centre + scale * (i - half));
        const double to = std::min(static_cast<double>(key), centre + scale * (i + 1 - half));
        for (int m = static_cast<int>(std::floor(from)); m < to; ++m) {
            const double shared = std::min(to, m + 1.0) - std::max(from, static_cast<double>(m));
            if (shared > 0) {
                f.taps.push_back({m, shared});
            }
        }
    }
    f.first.push_back(f.taps.size());
    return f;
}

}  // namespace

QImage FrameFromKeyframe(const QImage& keyframe, double scale, int width, int height) {
    const QImage key = keyframe.format() == QImage::Format_RGB32
                           ? keyframe
                           : keyframe.convertToFormat(QImage::Format_RGB32);
    QImage frame(width, height, QImage::Format_RGB32);
    if (frame.isNull() || key.isNull()) {
        throw std::bad_alloc();
    }
    const Footprint across = Footprints(width, key.width(), scale);
    const Footprint down = Footprints(height, key.height(), scale);
    // Taken before the threads start: no detaching under them.
    uchar* const frameBits = frame.bits();
    const uchar* const keyBits = key.constBits();
    const qsizetype frameLine = frame.bytesPerLine();
    const qsizetype keyLine = key.bytesPerLine();
    // Each side's total weight: the pixel's area is their product.
    std::vector<double> acrossArea(static_cast<std::size_t>(width), 0.0);
    for (int i = 0; i < width; ++i) {
        for (std::size_t x = across.first[i]; x < across.first[i + 1]; ++x) {
            acrossArea[static_cast<std::size_t>(i)] += across.taps[x].weight;
        }
    }
    ForRowStrips(0, height, StripRowsFor(width), 0, [&](int first, int end) {
        if (down.first[first] == down.first[end]) {
            // Beyond the keyframe altogether (it is smaller than the view).
            for (int j = first; j < end; ++j) {
                std::fill_n(reinterpret_cast<QRgb*>(frameBits + j * frameLine), width,
                            qRgb(0, 0, 0));
            }
            return;
        }
        // The strip's keyframe rows averaged across first, then down: the
        // same sums as over each pixel's square, in fewer steps.
        const int top = down.taps[down.first[first]].pixel;
        const int bottom = down.taps[down.first[end] - 1].pixel;
        std::vector<double> across3(static_cast<std::size_t>(bottom - top + 1) * width * 3);
        for (int m = top; m <= bottom; ++m) {
            const auto* in = reinterpret_cast<const QRgb*>(keyBits + m * keyLine);
            double* sums = across3.data() + static_cast<std::size_t>(m - top) * width * 3;
            for (int i = 0; i < width; ++i) {
                double r = 0, g = 0, b = 0;
                for (std::size_t x = across.first[i]; x < across.first[i + 1]; ++x) {
                    const Tap column = across.taps[x];
                    const QRgb c = in[column.pixel];
                    r += column.weight * qRed(c);
                    g += column.weight * qGreen(c);
                    b += column.weight * qBlue(c);
                }
                sums[3 * i] = r;
                sums[3 * i + 1] = g;
                sums[3 * i + 2] = b;
            }
        }
        std::vector<double> row(static_cast<std::size_t>(width) * 3);
        for (int j = first; j < end; ++j) {
            std::fill(row.begin(), row.end(), 0.0);
            double downArea = 0;
            for (std::size_t y = down.first[j]; y < down.first[j + 1]; ++y) {
                const Tap tap = down.taps[y];
                downArea += tap.weight;
                const double* sums =
                    across3.data() + static_cast<std::size_t>(tap.pixel - top) * width * 3;
                for (std::size_t n = 0; n < row.size(); ++n) {
                    row[n] += tap.weight * sums[n];
                }
            }
            auto* out = reinterpret_cast<QRgb*>(frameBits + j * frameLine);
            for (int i = 0; i < width; ++i) {
                const double area = downArea * acrossArea[static_cast<std::size_t>(i)];
                // No share of the keyframe at all only beyond it: black,
                // not a division by 0.
                const auto channel = [area](double sum) {
                    return area > 0 ? std::min(255, static_cast<int>(std::floor(sum / area + 0.5)))
                                    : 0;
                };
                out[i] =
                    qRgb(channel(row[3 * i]), channel(row[3 * i + 1]), channel(row[3 * i + 2]));
            }
        }
    });
    return frame;
}

}  // namespace quarvel
