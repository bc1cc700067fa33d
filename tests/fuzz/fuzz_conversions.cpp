// Fuzz target: text -> Single and text -> Integer on arbitrary bytes, and
// Single -> text on every value that comes out.
//
// Each conversion must give exactly what a second, independent reading of
// the text gives: the same Single bits, the same integer (nearest, a half to
// the even one), or the documented error (13 for no number, 6 for a number
// outside the type). Any other exception, or undefined behaviour, is a fault.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "runtime/core/Conversions.h"
#include "runtime/core/RuntimeError.h"

namespace {

using quarvel::RuntimeError;
using quarvel::fuzz::Fail;

std::string Hex(std::uint32_t bits) {
    std::string out = "0x00000000";
    for (int i = 9; i >= 2; --i, bits >>= 4) {
        out[static_cast<std::size_t>(i)] = "0123456789abcdef"[bits & 0xf];
    }
    return out;
}

std::string Describe(float value) {
    return Hex(std::bit_cast<std::uint32_t>(value));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The number syntax read on its own terms: blanks, sign, mantissa with at
// least one digit, optional exponent, blanks.
struct Number {
    bool negative = false;
    std::string whole;     // mantissa digits before the point
    std::string fraction;  // mantissa digits after the point
    long exponent = 0;     // saturated far beyond any range
    std::string body;      // without blanks and sign, as from_chars reads it
};

std::optional<Number> Recognise(std::string_view text) {
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && IsBlank(text[i])) {
        ++i;
    }
    while (end > i && IsBlank(text[end - 1])) {
        --end;
    }
    Number n;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        n.negative = text[i] == '-';
        ++i;
    }
    n.body = std::string(text.substr(i, end - i));
    while (i < end && IsDigit(text[i])) {
        n.whole += text[i++];
    }
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && IsDigit(text[i])) {
            n.fraction += text[i++];
        }
    }
    if (n.whole.empty() && n.fraction.empty()) {
        return std::nullopt;
    }
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        if (i == end || !IsDigit(text[i])) {
            return std::nullopt;
        }
        while (i < end && IsDigit(text[i])) {
            n.exponent = std::min(n.exponent * 10 + (text[i++] - '0'), 100'000'000L);
        }
        if (negative) {
            n.exponent = -n.exponent;
        }
    }
    if (i != end) {
        return std::nullopt;
    }
    return n;
}

// Where the first significant digit stands: its power of ten. Nothing for
// a mantissa of zeros only.
std::optional<long> LeadingPower(const Number& n) {
    const std::string digits = n.whole + n.fraction;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    return static_cast<long>(n.whole.size()) - static_cast<long>(first) - 1 + n.exponent;
}

enum class Kind { Value, Overflow, TypeMismatch };

template <typename T>
struct Expected {
    Kind kind = Kind::TypeMismatch;
    T value{};
};

// Text -> Single by from_chars on the bare body (not the canonical form the
// program rebuilds), the sign applied afterwards.
Expected<float> ExpectedSingle(std::string_view text, std::string_view input) {
    const auto n = Recognise(text);
    if (!n) {
        return {Kind::TypeMismatch};
    }
    float value = 0.0f;
    const char* first = n->body.data();
    const char* last = first + n->body.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ptr != last) {
        Fail("from_chars did not read the whole body", input);
    }
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of floats one way or the other.
        const auto power = LeadingPower(*n);
        if (power && *power > 0) {
            return {Kind::Overflow};
        }
        value = 0.0f;
    } else if (result.ec != std::errc()) {
        Fail("from_chars refused a recognised number", input);
    }
    return {Kind::Value, n->negative ? -value : value};
}

// Twice the unsigned value whole.fraction: the integer part of the product
// and whether a fraction remains. Digit by digit, with carries.
struct Doubled {
    std::int64_t whole = 0;
    bool fractionRemains = false;
};

Doubled Double(std::string_view whole, std::string_view fraction) {
    int carry = 0;
    Doubled d;
    for (std::size_t i = fraction.size(); i-- > 0;) {
        const int digit = (fraction[i] - '0') * 2 + carry;
        d.fractionRemains = d.fractionRemains || digit % 10 != 0;
        carry = digit / 10;
    }
    std::int64_t value = 0;
    for (const char c : whole) {
        value = value * 10 + (c - '0');
    }
    d.whole = 2 * value + carry;
    return d;
}

// Text -> Integer: the point shifted by the exponent to give plain decimal
// digits, then the nearest integer found from twice the value: with 2v = J + g
// (0 <= g < 1), v lies strictly between two integers unless g = 0, and it is
// a tie exactly when g = 0 and J is odd.
Expected<int> ExpectedInteger(std::string_view text) {
    const auto n = Recognise(text);
    if (!n) {
        return {Kind::TypeMismatch};
    }
    const auto power = LeadingPower(*n);
    if (!power || *power < -1) {
        return {Kind::Value, 0};  // zero, or below 0.1
    }
    if (*power > 5) {
        return {Kind::Overflow};  // 10^6 or more
    }
    const std::string digits = n->whole + n->fraction;
    const long point = static_cast<long>(n->whole.size()) + n->exponent;
    std::string whole;
    std::string fraction;
    if (point <= 0) {
        fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= static_cast<long>(digits.size())) {
        whole = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(point));
        fraction = digits.substr(static_cast<std::size_t>(point));
    }
    const std::size_t significant = whole.find_first_not_of('0');
    whole = significant == std::string::npos ? "" : whole.substr(significant);

    const Doubled twice = Double(whole, fraction);
    const std::int64_t j = twice.whole;
    std::int64_t nearest = 0;
    if (twice.fractionRemains || j % 2 == 0) {
        nearest = (j + 1) / 2;  // j even: j/2; j odd: the upper neighbour
    } else {
        const std::int64_t below = (j - 1) / 2;
        nearest = below % 2 == 0 ? below : below + 1;
    }
    const std::int64_t value = n->negative ? -nearest : nearest;
    if (value < -32768 || value > 32767) {
        return {Kind::Overflow};
    }
    return {Kind::Value, static_cast<int>(value)};
}

Kind KindOf(const RuntimeError& error, std::string_view input) {
    if (!quarvel::fuzz::IsDocumented(error)) {
        Fail("undocumented error " + std::to_string(error.number()), input);
    }
    switch (error.number()) {
        case RuntimeError::Overflow:
            return Kind::Overflow;
        case RuntimeError::TypeMismatch:
            return Kind::TypeMismatch;
        default:
            Fail("a conversion raised error " + std::to_string(error.number()), input);
    }
}

const char* NameOf(Kind kind) {
    switch (kind) {
        case Kind::Value:
            return "a value";
        case Kind::Overflow:
            return "overflow (6)";
        case Kind::TypeMismatch:
            return "type mismatch (13)";
    }
    return "?";
}

// Single -> text: at most seven significant digits, no trailing zeros, a
// minus sign exactly for negatives, and a text that reads back within half a
// unit of its seventh digit.
void CheckSingleToText(float value, std::string_view input) {
    const std::string text = quarvel::SingleToText(value);
    const std::string where = "SingleToText(" + Describe(value) + ") = \"" + text + "\": ";
    if (value == 0.0f) {
        if (text != "0") {
            Fail(where + "zero is \"0\"", input);
        }
        return;
    }
    std::size_t i = 0;
    if ((text[0] == '-') != (value < 0.0f)) {
        Fail(where + "minus sign", input);
    }
    i += value < 0.0f ? 1 : 0;
    const std::size_t mantissaEnd = std::min(text.find('E'), text.size());
    const std::string mantissa = text.substr(i, mantissaEnd - i);
    std::string digits;
    for (const char c : mantissa) {
        if (IsDigit(c)) {
            digits += c;
        } else if (c != '.') {
            Fail(where + "stray character", input);
        }
    }
    const std::size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos || digits.size() - firstSignificant > 7 ||
        mantissa.front() == '.' ||
        (mantissa.find('.') != std::string::npos && mantissa.back() <= '0') ||
        (mantissa.size() > 1 && mantissa[0] == '0' && mantissa[1] != '.')) {
        Fail(where + "not seven significant digits without padding", input);
    }
    double back = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        Fail(where + "does not read back", input);
    }
    const int power = static_cast<int>(std::floor(std::log10(std::fabs(back))));
    const double tolerance = 0.5 * std::pow(10.0, power - 6) * (1.0 + 1e-9);
    if (!(std::fabs(back - static_cast<double>(value)) <= tolerance)) {
        Fail(where + "more than half a unit of the seventh digit away", input);
    }
    try {
        static_cast<void>(quarvel::TextToSingle(text));
    } catch (const RuntimeError&) {
        Fail(where + "the program cannot read its own text", input);
    }
}

void CheckSingle(std::string_view text) {
    const Expected<float> expected = ExpectedSingle(text, text);
    try {
        const float got = quarvel::TextToSingle(text);
        if (!std::isfinite(got)) {
            Fail("TextToSingle gave a value that is not finite", text);
        }
        if (expected.kind != Kind::Value) {
            Fail(std::string("TextToSingle gave ") + Describe(got) + ", expected " +
                     NameOf(expected.kind),
                 text);
        }
        if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(expected.value)) {
            Fail("TextToSingle gave " + Describe(got) + ", expected " + Describe(expected.value),
                 text);
        }
        CheckSingleToText(got, text);
    } catch (const RuntimeError& error) {
        const Kind got = KindOf(error, text);
        if (got != expected.kind) {
            Fail(std::string("TextToSingle raised ") + NameOf(got) + ", expected " +
                     NameOf(expected.kind),
                 text);
        }
    }
}

void CheckInteger(std::string_view text) {
    const Expected<int> expected = ExpectedInteger(text);
    try {
        const int got = quarvel::TextToInteger(text);
        if (expected.kind != Kind::Value || got != expected.value) {
            Fail("TextToInteger gave " + std::to_string(got) + ", expected " +
                     (expected.kind == Kind::Value ? std::to_string(expected.value)
                                                   : NameOf(expected.kind)),
                 text);
        }
    } catch (const RuntimeError& error) {
        const Kind got = KindOf(error, text);
        if (got != expected.kind) {
            Fail(std::string("TextToInteger raised ") + NameOf(got) + ", expected " +
                     (expected.kind == Kind::Value ? std::to_string(expected.value)
                                                   : NameOf(expected.kind)),
                 text);
        }
    }
}

// A field's conversion names the field in its error.
void CheckFieldNamed(std::string_view text) {
    const quarvel::FieldText field{"Steps", std::string(text)};
    try {
        static_cast<void>(quarvel::FieldToInteger(field));
    } catch (const RuntimeError& error) {
        if (error.fields() != std::vector<quarvel::FieldText>{field}) {
            Fail("the error does not name the field and its text", text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        CheckSingle(text);
        CheckInteger(text);
        CheckFieldNamed(text);
    } catch (const std::exception& error) {
        Fail(std::string("an exception other than the run-time error: ") + error.what(), text);
    } catch (...) {
        Fail("an exception other than the run-time error", text);
    }
    return 0;
}
