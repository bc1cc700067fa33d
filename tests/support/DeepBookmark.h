#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "deep/MpReal.h"

namespace quarvel::testing {

// A decimal text's value, rounded to a double.
inline double ValueOf(const std::string& text) {
    return mpfr_get_d(deep::DecimalToMp(text, 128).get(), MPFR_RNDN);
}

// A small picture with a deep scene's entries, written by hand.
inline bool SaveDeepBookmark(const QString& path, const QString& centre, const QString& extent,
                             const QString& iterations) {
    QImage bookmark(8, 8, QImage::Format_RGB32);
    bookmark.fill(Qt::red);
    bookmark.setText("Engine", "deep");
    bookmark.setText("Centre", centre);
    bookmark.setText("Extent", extent);
    bookmark.setText("Iterations", iterations);
    return bookmark.save(path);
}

}  // namespace quarvel::testing
