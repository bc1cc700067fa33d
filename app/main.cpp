#include "runtime/qt/Program.h"
#include "windows/frmQuarvel.h"

int main(int argc, char** argv) {
    return quarvel::RunProgram(argc, argv,
                               []() -> quarvel::Form& { return quarvel::frmQuarvel::Instance(); });
}
