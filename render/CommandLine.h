#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plotting/PlotTexts.h"

namespace quarvel {

// A picture asked for on the command line: where it goes (the picture,
// the counts or both), the six texts as the parameter window would hold
// them, and the client size in pixels; for the deep engine its centre and
// extent in place of the region and steps, the iterations text its limit.
// With `from` (a saved picture) the region, steps and iterations are the
// picture's, and the size too when it is 0 x 0.
struct RenderRequest {
    std::string out;
    std::string counts;  // the .npy file of the counts, or empty
    std::string from;
    PlotTexts texts;
    int width = 0;
    int height = 0;
    bool deep = false;
    std::string centreRe, centreIm, extent;
    // --colouring and --palette as given (the colouring's text already
    // checked), or empty: the engine's own colouring, or the saved one's.
    std::string colouring;
    std::string palette;
    // Bits per channel of the PNG written: 8, or 16 (--bits 16).
    int bits = 8;
};

// A zoom's frames asked for (--render-zoom): written into `folder`, from
// the request's extent to `toExtent` in `frames` frames, of which this run
// renders share `part` of `parts`. The centre, size and limit are the
// request's, as for a deep render.
struct ZoomRequest {
    std::string folder;
    std::string toExtent;
    int frames = 0;
    int part = 1;
    int parts = 1;
};

// A video of a folder's frames asked for (--encode-video).
struct VideoRequest {
    std::string out;
    std::string folder;
    std::string fps = "30";
};

// What the arguments (without the program's name) ask for.
struct CommandLine {
    enum class Action {
        Window,  // no arguments, or only Qt's own: start as a desktop program
        Help,
        Version,
        Render,
        RenderZoom,
        EncodeVideo,
        Error,  // `error` names the bad or missing argument
    };
    Action action = Action::Window;
    RenderRequest request;
    ZoomRequest zoom;
    VideoRequest video;
    std::string error;
};

// Reads the arguments by the program's own rules, whatever the locale:
// options in any order, each at most once, as "--option VALUE" or
// "--option=VALUE". Any argument that is not one of Qt's own options makes
// this a command line: an unknown one is an error, never a window. The six
// texts are kept as they are given, for the plot to convert as the window's
// fields are; a text that conversion would refuse (not a number, beyond its
// range) is already an error here, naming its option and value.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string CommandLineHelp();

// The word a shell starts this program by: "quarvel" when that name,
// looked up in `pathVariable` (a PATH value) as a shell would, is the file
// at `ownPath` (the running binary), else `ownPath` itself, so a copied
// command line runs the same program.
std::string ProgramForCommands(const std::string& ownPath, std::string_view pathVariable);

// The line --version prints: "quarvel X.Y.Z".
std::string VersionLine();

}  // namespace quarvel
