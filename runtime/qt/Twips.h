#pragma once

class QWidget;

namespace quarvel {

// Designs are stored in twips; at 96 dots per inch 15 twips make one pixel.
inline constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

// Places a control at its design position and size, given in twips.
void PlaceInTwips(QWidget& control, int left, int top, int width, int height);

// Gives a window the client-area size of its design, in twips.
void ResizeClientInTwips(QWidget& window, int width, int height);

}  // namespace quarvel
