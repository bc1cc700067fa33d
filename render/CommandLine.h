#pragma once

#include <optional>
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
    // A location file (.kfr) to write beside the picture (--location), and
    // whether --iterations was given (a location `from` keeps its own
    // limit otherwise).
    std::string location;
    bool iterationsGiven = false;
    // --colouring and --palette as given (the colouring's text already
    // checked), or empty: the engine's own colouring, or the saved one's.
    std::string colouring;
    std::string palette;
    // Bits per channel of the PNG written: 8, or 16 (--bits 16).
    int bits = 8;
};

// Whether `path` names a location file of deep-zoom programs (".kfr", any
// case) rather than a saved picture.
bool IsLocationPath(std::string_view path);

// The picture's size for --from LOC.kfr without --size.
inline constexpr int kLocationWidth = 640;
inline constexpr int kLocationHeight = 480;

// A zoom's frames asked for (--render-zoom): written into `folder`, from
// the request's extent to `toExtent` in `frames` frames, of which this run
// renders share `part` of `parts`. The centre, size and limit are the
// request's, as for a deep render. With `keyframes`, the frames between
// the keyframes are resampled from them (render/Keyframes.h), and the
// shares are of the keyframes' groups.
struct ZoomRequest {
    std::string folder;
    std::string toExtent;
    int frames = 0;
    int part = 1;
    int parts = 1;
    bool keyframes = false;
};

// A video of a folder's frames asked for (--encode-video).
struct VideoRequest {
    std::string out;
    std::string folder;
    std::string fps = "30";
};

// A feature looked for (--locate): a minibrot's nucleus or a Misiurewicz
// point, in the view of the request's centre and extent (the disc of half
// its width about the centre), periods up to the request's iterations text
// (empty: the finder's own limit).
struct LocateRequest {
    bool misiurewicz = false;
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
        Locate,
        Error,  // `error` names the bad or missing argument
    };
    Action action = Action::Window;
    RenderRequest request;
    ZoomRequest zoom;
    VideoRequest video;
    LocateRequest locate;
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

// The file a shell starts for `name`: the first executable regular file of
// that name in the folders of `pathVariable` (an empty entry is the current
// folder), or nothing.
std::optional<std::string> FindOnPath(const std::string& name, std::string_view pathVariable);

// The line --version prints: "quarvel X.Y.Z".
std::string VersionLine();

}  // namespace quarvel
