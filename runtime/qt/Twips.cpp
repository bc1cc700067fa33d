#include "runtime/qt/Twips.h"

#include <QWidget>

namespace quarvel {

void PlaceInTwips(QWidget& control, int left, int top, int width, int height) {
    control.setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                        TwipsToPixels(height));
}

void ResizeClientInTwips(QWidget& window, int width, int height) {
    window.resize(TwipsToPixels(width), TwipsToPixels(height));
}

}  // namespace quarvel
