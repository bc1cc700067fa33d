#pragma once

#include <QColor>
#include <QRgb>

#include "runtime/core/Colour.h"

namespace quarvel {

// Our colours are red + 256 * green + 65536 * blue; Qt's are 0xAARRGGBB.
inline QRgb ToQRgb(Colour colour) {
    return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

inline Colour FromQColor(const QColor& colour) {
    return RGB(colour.red(), colour.green(), colour.blue());
}

}  // namespace quarvel
