#pragma once

#include <exception>
#include <string>

namespace quarvel {

// The one error type of the program. It carries the classic error number and
// description, an optional explanation for the user, and, when a field's text
// caused it, that field's label and text.
class RuntimeError : public std::exception {
  public:
    enum Number : int {
        InvalidCall = 5,
        Overflow = 6,
        DivisionByZero = 11,
        TypeMismatch = 13,
    };

    explicit RuntimeError(Number number, std::string detail = {});

    static RuntimeError TypeMismatchError() { return RuntimeError(TypeMismatch); }
    static RuntimeError OverflowError() { return RuntimeError(Overflow); }
    static RuntimeError DivisionByZeroError() { return RuntimeError(DivisionByZero); }
    static RuntimeError InvalidCallError(std::string detail) {
        return RuntimeError(InvalidCall, std::move(detail));
    }

    int number() const { return number_; }
    const std::string& description() const { return description_; }
    const std::string& detail() const { return detail_; }
    const std::string& fieldLabel() const { return fieldLabel_; }
    const std::string& fieldText() const { return fieldText_; }
    bool hasField() const { return hasField_; }

    void setField(std::string label, std::string text);

    const char* what() const noexcept override { return description_.c_str(); }

  private:
    int number_;
    std::string description_;
    std::string detail_;
    std::string fieldLabel_;
    std::string fieldText_;
    bool hasField_ = false;
};

// The text a user sees for an error: number, description, detail and field.
std::string DescribeError(const RuntimeError& error);

}  // namespace quarvel
