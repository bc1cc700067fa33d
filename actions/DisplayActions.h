#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quarvel {

// The display window's commands. Each has one row in kDisplayActions, from
// which its keys, its menu entry and its lines in --help, the README and
// the manual page come; the window binds each id to its handler.
enum class Action : int {
    CancelZoom,
    Back,
    Forward,
    ZoomIn,
    ZoomOut,
    MoveLeft,
    MoveRight,
    MoveUp,
    MoveDown,
    MoveLeftFar,
    MoveRightFar,
    MoveUpFar,
    MoveDownFar,
    Home,
    Dense,
    ToggleDeep,
    ZoomToMinibrot,
    ZoomToMisiurewicz,
    FullScreen,
    SavePicture,
    OpenPicture,
    CopyPicture,
    CopyCommand,
    NextPalette,
    PreviousPalette,
    NextTransfer,
    CycleColours,
    EditGradient,
    EngineColouring,
    ShowMenuBar,
    ShowContextMenu,
};

// The menu a command is in; None: its keys only.
enum class Menu { None, File, Edit, View, Go };

// How a pressed key's modifiers must be to match a key of the row: as
// written; as written with or without Shift (keys that some layouts type
// with Shift: + and =); or any.
enum class Modifiers { Exact, ShiftOrNot, Any };

// The platform's own keys for the command, matched in place of the written
// one (which is what they are on Linux): none, or those of save, open, copy.
enum class PlatformKey { None, Save, Open, Copy };

// During a plot a command waits for its end, as all input does, or acts at
// once, ending the plot itself: the navigation steps.
enum class DuringPlot { Waits, ActsAtOnce };

// When a command applies; otherwise its key goes on as any other key.
enum class When { Always, ZoomDrag };

struct ActionRow {
    Action id;
    // The menu entry's object name.
    std::string_view name;
    // In Qt's portable key text ("Ctrl+Shift+C"); the first is the one a
    // menu shows; an empty text is no key.
    std::array<std::string_view, 2> keys;
    Modifiers modifiers;
    PlatformKey platform;
    Menu menu;
    // With & before the access key.
    std::string_view menuText;
    When when;
    DuringPlot duringPlot;
    // What it does, for --help and the README.
    std::string_view help;
};

// The rows in the order of the Action ids, which is the order of the
// menus and of every key list made from them.
// clang-format off
inline constexpr std::array kDisplayActions = {
    ActionRow{Action::CancelZoom, "actCancelZoom", {"Esc", ""},
              Modifiers::Any, PlatformKey::None, Menu::None, "",
              When::ZoomDrag, DuringPlot::Waits, "cancel the zoom being dragged"},
    ActionRow{Action::Back, "actBack", {"Backspace", "Alt+Left"},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "&Back",
              When::Always, DuringPlot::Waits, "go back to the scene drawn before"},
    ActionRow{Action::Forward, "actForward", {"Shift+Backspace", "Alt+Right"},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "&Forward",
              When::Always, DuringPlot::Waits, "go forward again after going back"},
    ActionRow{Action::ZoomIn, "actZoomIn", {"+", "="},
              Modifiers::ShiftOrNot, PlatformKey::None, Menu::View, "Zoom &In",
              When::Always, DuringPlot::ActsAtOnce, "zoom in about the centre, as a wheel notch"},
    ActionRow{Action::ZoomOut, "actZoomOut", {"-", ""},
              Modifiers::ShiftOrNot, PlatformKey::None, Menu::View, "Zoom &Out",
              When::Always, DuringPlot::ActsAtOnce, "zoom out about the centre, as a wheel notch"},
    ActionRow{Action::MoveLeft, "actMoveLeft", {"Left", ""},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "Move &Left",
              When::Always, DuringPlot::ActsAtOnce, "move left by an eighth of the view"},
    ActionRow{Action::MoveRight, "actMoveRight", {"Right", ""},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "Move &Right",
              When::Always, DuringPlot::ActsAtOnce, "move right by an eighth of the view"},
    ActionRow{Action::MoveUp, "actMoveUp", {"Up", ""},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "Move &Up",
              When::Always, DuringPlot::ActsAtOnce, "move up by an eighth of the view"},
    ActionRow{Action::MoveDown, "actMoveDown", {"Down", ""},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "Move &Down",
              When::Always, DuringPlot::ActsAtOnce, "move down by an eighth of the view"},
    ActionRow{Action::MoveLeftFar, "actMoveLeftFar", {"Shift+Left", ""},
              Modifiers::Exact, PlatformKey::None, Menu::None, "",
              When::Always, DuringPlot::ActsAtOnce, "move left by half the view"},
    ActionRow{Action::MoveRightFar, "actMoveRightFar", {"Shift+Right", ""},
              Modifiers::Exact, PlatformKey::None, Menu::None, "",
              When::Always, DuringPlot::ActsAtOnce, "move right by half the view"},
    ActionRow{Action::MoveUpFar, "actMoveUpFar", {"Shift+Up", ""},
              Modifiers::Exact, PlatformKey::None, Menu::None, "",
              When::Always, DuringPlot::ActsAtOnce, "move up by half the view"},
    ActionRow{Action::MoveDownFar, "actMoveDownFar", {"Shift+Down", ""},
              Modifiers::Exact, PlatformKey::None, Menu::None, "",
              When::Always, DuringPlot::ActsAtOnce, "move down by half the view"},
    ActionRow{Action::Home, "actHome", {"Home", ""},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "&Typed Region",
              When::Always, DuringPlot::ActsAtOnce, "return to the typed region"},
    ActionRow{Action::Dense, "actDense", {"Ctrl+0", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "A &Point on Every Pixel",
              When::Always, DuringPlot::ActsAtOnce,
              "set Steps to the client area's larger side and draw again"},
    ActionRow{Action::ToggleDeep, "actToggleDeep", {"Ctrl+D", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "&Deep Zoom",
              When::Always, DuringPlot::Waits,
              "switch between the default engine and the deep one"},
    ActionRow{Action::ZoomToMinibrot, "actZoomToMinibrot", {"M", ""},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "Zoom to &Minibrot",
              When::Always, DuringPlot::ActsAtOnce,
              "find the minibrot nearest the mouse and frame it (deep)"},
    ActionRow{Action::ZoomToMisiurewicz, "actZoomToMisiurewicz", {"Shift+M", ""},
              Modifiers::Exact, PlatformKey::None, Menu::Go, "Zoom to Mis&iurewicz Point",
              When::Always, DuringPlot::ActsAtOnce,
              "find the Misiurewicz point nearest the mouse and zoom to it (deep)"},
    ActionRow{Action::FullScreen, "actFullScreen", {"F11", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "&Full Screen",
              When::Always, DuringPlot::ActsAtOnce, "toggle full screen"},
    ActionRow{Action::SavePicture, "actSavePicture", {"Ctrl+S", ""},
              Modifiers::Exact, PlatformKey::Save, Menu::File, "&Save Picture As...",
              When::Always, DuringPlot::Waits, "save the picture through a save dialog"},
    ActionRow{Action::OpenPicture, "actOpenPicture", {"Ctrl+O", ""},
              Modifiers::Exact, PlatformKey::Open, Menu::File, "&Open Picture...",
              When::Always, DuringPlot::Waits, "open a saved picture as a bookmark"},
    ActionRow{Action::CopyPicture, "actCopyPicture", {"Ctrl+C", ""},
              Modifiers::Exact, PlatformKey::Copy, Menu::Edit, "&Copy Picture",
              When::Always, DuringPlot::Waits, "copy the picture to the clipboard"},
    ActionRow{Action::CopyCommand, "actCopyCommand", {"Ctrl+Shift+C", ""},
              Modifiers::Exact, PlatformKey::None, Menu::Edit, "Copy &Render Command",
              When::Always, DuringPlot::Waits,
              "copy the quarvel --render command line of the picture"},
    ActionRow{Action::NextPalette, "actNextPalette", {"P", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "&Next Palette",
              When::Always, DuringPlot::Waits,
              "colour by the next built-in gradient, without computing again"},
    ActionRow{Action::PreviousPalette, "actPreviousPalette", {"Shift+P", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "P&revious Palette",
              When::Always, DuringPlot::Waits,
              "colour by the built-in gradient before"},
    ActionRow{Action::NextTransfer, "actNextTransfer", {"T", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "Next &Transfer",
              When::Always, DuringPlot::Waits,
              "the gradient's next transfer: linear, log, square root, equal area"},
    ActionRow{Action::CycleColours, "actCycleColours", {"C", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "C&ycle Colours",
              When::Always, DuringPlot::Waits,
              "start or stop colour cycling (the gradient's offset moving)"},
    ActionRow{Action::EditGradient, "actEditGradient", {"Ctrl+G", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "Edit &Gradient...",
              When::Always, DuringPlot::Waits,
              "open the gradient editor (key colours and their places, shown at once)"},
    ActionRow{Action::EngineColouring, "actEngineColouring", {"Ctrl+R", ""},
              Modifiers::Exact, PlatformKey::None, Menu::View, "Engine's Own &Colouring",
              When::Always, DuringPlot::Waits,
              "colour by the engine's own rule (the red rule of the default engine)"},
    ActionRow{Action::ShowMenuBar, "actShowMenuBar", {"F10", ""},
              Modifiers::Exact, PlatformKey::None, Menu::None, "",
              When::Always, DuringPlot::Waits, "open the menu bar"},
    ActionRow{Action::ShowContextMenu, "actShowContextMenu", {"Menu", "Shift+F10"},
              Modifiers::Exact, PlatformKey::None, Menu::None, "",
              When::Always, DuringPlot::Waits, "open the menu of commands"},
};
// clang-format on

constexpr const ActionRow& ActionRowOf(Action id) {
    return kDisplayActions[static_cast<std::size_t>(id)];
}

// The menus in the menu bar's order, with their titles.
struct MenuTitle {
    Menu menu;
    std::string_view title;
};
inline constexpr std::array<MenuTitle, 4> kMenuTitles = {{
    {Menu::File, "&File"},
    {Menu::Edit, "&Edit"},
    {Menu::View, "&View"},
    {Menu::Go, "&Go"},
}};

// A row's keys as a reader sees them: "Backspace, Alt+Left".
std::string KeysText(const ActionRow& row);

// The key section of --help: a heading line, then one line per command,
// its keys in a column of 20 and its help beside them.
std::string KeysHelp();

}  // namespace quarvel
