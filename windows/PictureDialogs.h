#pragma once

#include <QString>

class QWidget;

namespace quarvel {

// The system's own dialogs for the display window's pictures (a test
// answers them through DisplaySettings instead).

// Where the picture dialogs start: the user's pictures folder, else home.
QString PictureFolder();

// The name to save a picture under, or an empty text when cancelled. The
// replace question is asked of the name that will be written, ".png"
// added, not of the name typed.
QString AskForSavePath(QWidget* parent, const QString& proposed);

// A saved picture to open, or an empty text when cancelled.
QString AskForOpenPath(QWidget* parent, const QString& folder);

}  // namespace quarvel
