#pragma once

#include <QString>

#include <bit>
#include <cstdint>

namespace quarvel::testing {

// A number as text together with its bit pattern. QCOMPARE allows floating-
// point values a relative tolerance; comparing these texts is exact, tells
// -0 from 0, and shows both sides when it fails.
inline QString Exact(float value) {
    return QString::number(static_cast<double>(value), 'g', 9) + QStringLiteral(" [0x") +
           QString::number(std::bit_cast<std::uint32_t>(value), 16).rightJustified(8, u'0') +
           QLatin1Char(']');
}

inline QString Exact(double value) {
    return QString::number(value, 'g', 17) + QStringLiteral(" [0x") +
           QString::number(std::bit_cast<std::uint64_t>(value), 16).rightJustified(16, u'0') +
           QLatin1Char(']');
}

}  // namespace quarvel::testing
