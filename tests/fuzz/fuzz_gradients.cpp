// The gradient readers and the colouring's words on arbitrary text: the
// program's own gradient file, the .map palette, the .ugr collection, the
// one-line form and --colouring. Properties: none crashes; each gives
// gradients that can be drawn or names a problem, never both or neither;
// what is read, written back in the program's own forms, reads back to
// the same gradients and colouring.

#include <string>
#include <string_view>

#include "colour/ColouringText.h"
#include "colour/GradientText.h"
#include "fuzz/FuzzCheck.h"

using namespace quarvel;

namespace {

void CheckReading(const GradientReading& reading, const char* reader, std::string_view input) {
    if (reading.gradients.empty() == reading.problem.empty()) {
        fuzz::Fail(std::string(reader) + ": gradients and a problem, or neither", input);
    }
    for (const Gradient& gradient : reading.gradients) {
        if (!GradientProblem(gradient).empty()) {
            fuzz::Fail(std::string(reader) + ": a gradient that cannot be drawn", input);
        }
        if (!IsGradientName(gradient.name)) {
            fuzz::Fail(std::string(reader) + ": a name that is not one", input);
        }
        const GradientReading own = ReadOwnGradient(WriteOwnGradient(gradient));
        if (own.gradients.size() != 1 || !(own.gradients.front() == gradient)) {
            fuzz::Fail(std::string(reader) + ": the own file does not read back", input);
        }
        const GradientReading line = GradientFromLine(GradientToLine(gradient));
        if (line.gradients.size() != 1 || !(line.gradients.front() == gradient)) {
            fuzz::Fail(std::string(reader) + ": the one-line form does not read back", input);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckReading(ReadOwnGradient(input), "own file", input);
    CheckReading(ReadMapPalette(input, "fuzz"), ".map", input);
    CheckReading(ReadUgrCollection(input), ".ugr", input);
    CheckReading(GradientFromLine(input), "one line", input);
    const ColouringReading colouring = ColouringFromText(input);
    if (colouring.colouring.has_value() == !colouring.problem.empty()) {
        fuzz::Fail("colouring: a colouring and a problem, or neither", input);
    }
    if (colouring.colouring) {
        const ColouringReading back = ColouringFromText(ColouringToText(*colouring.colouring));
        if (!back.colouring || !(*back.colouring == *colouring.colouring)) {
            fuzz::Fail("colouring: its text does not read back", input);
        }
    }
    return 0;
}
