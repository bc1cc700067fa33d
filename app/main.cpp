#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QGuiApplication>

#include "render/CommandLine.h"
#include "render/RenderCommand.h"
#include "runtime/qt/Program.h"
#include "windows/DisplaySettings.h"
#include "windows/frmQuarvel.h"

namespace {

// What the display window's copied command line starts: this binary, by
// the name a shell finds it under.
std::string ProgramOfCopiedCommands() {
    std::error_code error;
    const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "quarvel";
    }
    const char* path = std::getenv("PATH");
    return quarvel::ProgramForCommands(own.string(), path == nullptr ? "" : path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (quarvel::WantsCommandLine(arguments)) {
        return quarvel::RunCommandLine(arguments);
    }
    // Ties the windows to the installed desktop entry (Wayland asks by it).
    QGuiApplication::setDesktopFileName(QStringLiteral(QUARVEL_APP_ID));
    return quarvel::RunProgram(argc, argv, []() -> quarvel::Form& {
        quarvel::frmQuarvel& parameters = quarvel::frmQuarvel::Instance();
        quarvel::DisplaySettings settings;
        settings.program = ProgramOfCopiedCommands();
        parameters.SetDisplaySettings(settings);
        return parameters;
    });
}
