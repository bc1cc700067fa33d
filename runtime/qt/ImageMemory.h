#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace quarvel {

// Images whose size the user chooses (a picture, a window): their memory is
// checked, and a size that does not fit raises the run-time's "Out of
// memory" error naming the size and the memory it needs, never a null
// image that a later copy would write through.

// A new image of the surface's format, every pixel `fill`.
QImage NewImage(QSize size, QRgb fill);
// The same with its pixels unset: a large image's memory is not touched
// until its pixels are written, so the threads that write them first
// touch it.
QImage NewUnsetImage(QSize size);

// A copy of the part `rect` of `image`.
QImage CopyOfImage(const QImage& image, const QRect& rect);

}  // namespace quarvel
