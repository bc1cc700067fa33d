#pragma once

#include <functional>
#include <string>

#include <QString>

#include "plotting/PlotOptions.h"

class QWidget;

namespace quarvel {

// What the parameter window hands the display window it opens: how its
// plots run and who answers its save and open dialogs. The program runs with the
// defaults; a test sets its own (a long plot takes one thread and no
// repeat test, a save is answered without a dialog).
struct DisplaySettings {
    PlotOptions plot;
    // Given the window and the proposed path, the chosen path or nothing;
    // empty: the system's file dialog.
    std::function<QString(QWidget*, const QString&)> askForPath;
    // Given the window and the folder offered, the saved picture chosen to
    // open, or nothing; empty: the system's file dialog.
    std::function<QString(QWidget*, const QString&)> askForOpenPath;
    // What the copied command line starts the program by (main gives the
    // running binary's path where "quarvel" would start another or none).
    std::string program = "quarvel";
};

}  // namespace quarvel
