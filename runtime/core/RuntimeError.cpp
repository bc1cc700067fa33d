#include "runtime/core/RuntimeError.h"

namespace quarvel {

namespace {

std::string DescriptionOf(RuntimeError::Number number) {
    switch (number) {
        case RuntimeError::InvalidCall:
            return "Invalid procedure call or argument";
        case RuntimeError::Overflow:
            return "Overflow";
        case RuntimeError::DivisionByZero:
            return "Division by zero";
        case RuntimeError::TypeMismatch:
            return "Type mismatch";
    }
    return "Application-defined or object-defined error";
}

}  // namespace

RuntimeError::RuntimeError(Number number, std::string detail)
    : number_(number), description_(DescriptionOf(number)), detail_(std::move(detail)) {}

void RuntimeError::setField(std::string label, std::string text) {
    fieldLabel_ = std::move(label);
    fieldText_ = std::move(text);
    hasField_ = true;
}

std::string DescribeError(const RuntimeError& error) {
    std::string text =
        "Run-time error '" + std::to_string(error.number()) + "':\n\n" + error.description();
    if (!error.detail().empty()) {
        text += "\n\n" + error.detail();
    }
    if (error.hasField()) {
        text += "\n\nField \"" + error.fieldLabel() + "\": \"" + error.fieldText() + "\"";
    }
    return text;
}

}  // namespace quarvel
