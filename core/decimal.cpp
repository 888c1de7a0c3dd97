/*
 * Turns PostgreSQL numeric text into whole units at a chosen scale, and turns units back into
 * exact text, doubles and comparisons. parseDecimalText only splits and trims the digits, and
 * unitsAt then fixes them at a scale, refusing values beyond 18 digits. unitsText and roundUnits
 * work on __int128 so that sums wider than one Decimal can still be written and rounded. Special
 * values are recognised by their reserved units before any arithmetic.
 */
#include "decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wt {
namespace {

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Registered once, so QVariant hands a Decimal on as a double or its text.
const bool registered = [] {
    QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
    QMetaType::registerConverter<Decimal, QString>(
        [](const Decimal& value) { return value.toString(); });
    return true;
}();

// Two values' units at one scale, when both fit; for comparing by value.
bool atCommonScale(const Decimal& a, const Decimal& b, __int128& x, __int128& y) {
    const int scale = std::max(a.scale(), b.scale());
    // Keeps the power of ten at most 10^18 so that units times it stay within __int128; past that
    // gap, == reports unequal and < falls back to doubles.
    if (scale - std::min(a.scale(), b.scale()) > 18) return false;
    x = __int128(a.units()) * powerOfTen(scale - a.scale());
    y = __int128(b.units()) * powerOfTen(scale - b.scale());
    return true;
}

}  // namespace

std::optional<DecimalText> parseDecimalText(std::string_view text) {
    using Kind = DecimalText::Kind;
    // Matched exactly before any sign is stripped, so "+Infinity" or "nan" reach the digit check
    // and are refused.
    if (text == "NaN") return DecimalText{Kind::NaN, false, {}, {}};
    if (text == "Infinity") return DecimalText{Kind::Infinity, false, {}, {}};
    if (text == "-Infinity") return DecimalText{Kind::MinusInfinity, false, {}, {}};
    DecimalText value;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        value.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    // "." and "-" leave both parts empty and are refused, while ".5" and "5." are accepted; with
    // no point, substr(0, npos) takes the whole text.
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction))
        return std::nullopt;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    value.whole = whole;
    value.fraction = fraction;
    // "-0.00" trims to nothing, so zero is never negative.
    if (whole.empty() && fraction.empty()) value.negative = false;
    return value;
}

std::optional<qint64> unitsAt(const DecimalText& value, int scale) {
    using Kind = DecimalText::Kind;
    switch (value.kind) {
        case Kind::NaN:
            return units::kNaN;
        case Kind::Infinity:
            return units::kInfinity;
        case Kind::MinusInfinity:
            return units::kMinusInfinity;
        case Kind::Finite:
            break;
    }
    // Trailing zeros are already gone, so "1.500" fits scale 1. "12.345" fails at scale 2, but at
    // scale 4 it uses 2 + 4 = 6 digits and gives 123450. The 18-digit limit keeps the result below
    // 10^18, inside the finite range.
    if (int(value.fraction.size()) > scale || int(value.whole.size()) + scale > 18)
        return std::nullopt;
    qint64 result = 0;
    for (char digit : value.whole) result = result * 10 + (digit - '0');
    for (int i = 0; i < scale; ++i)
        result =
            result * 10 + (i < int(value.fraction.size()) ? value.fraction[size_t(i)] - '0' : 0);
    return value.negative ? -result : result;
}

__int128 powerOfTen(int exponent) {
    __int128 result = 1;
    // An exponent of zero or less gives 1.
    for (int i = 0; i < exponent; ++i) result *= 10;
    return result;
}

__int128 roundUnits(__int128 units, int fromScale, int toScale) {
    if (fromScale <= toScale) return units * powerOfTen(toScale - fromScale);
    const __int128 divisor = powerOfTen(fromScale - toScale);
    const __int128 magnitude = units < 0 ? -units : units;
    // Rounds the magnitude, so halves go away from zero: 125 from scale 2 to 1 is (125 + 5) / 10 =
    // 13, and -125 becomes -13.
    const __int128 rounded = (magnitude + divisor / 2) / divisor;
    return units < 0 ? -rounded : rounded;
}

QString unitsText(__int128 units, int scale, QChar point, bool trimZeros) {
    const bool negative = units < 0;
    // Negating in unsigned keeps the most negative __int128 from overflowing.
    unsigned __int128 magnitude = negative ? -(unsigned __int128)(units) : (unsigned __int128)units;
    char digits[48];
    int count = 0;
    do {
        digits[count++] = char('0' + int(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    while (count <= scale) digits[count++] = '0';  // a zero before the point
    int lowest = 0;
    // Units 150 at scale 2 skip one zero and give "1.5". Units 100 at scale 2 skip both zeros, so
    // the point is never reached and the text is "1".
    if (trimZeros)
        while (lowest < scale && digits[lowest] == '0') ++lowest;
    QString text;
    text.reserve(count + 2);
    if (negative) text += u'-';
    for (int i = count - 1; i >= lowest; --i) {
        if (i == scale - 1) text += point;
        text += QChar(u'0' + (digits[i] - '0'));
    }
    return text;
}

double Decimal::toDouble() const {
    switch (units_) {
        case units::kNaN:
            return std::numeric_limits<double>::quiet_NaN();
        case units::kInfinity:
            return std::numeric_limits<double>::infinity();
        case units::kMinusInfinity:
            return -std::numeric_limits<double>::infinity();
        default:
            break;
    }
    // Two doubles that hold their values exactly divide to the nearest
    // double of the quotient; anything larger goes through the exact text.
    constexpr qint64 exactInDouble = qint64(1) << 53;
    // 10^22 is the largest power of ten a double holds exactly.
    if (units_ > -exactInDouble && units_ < exactInDouble && scale_ >= 0 && scale_ <= 22)
        return double(units_) / double(powerOfTen(scale_));
    return std::strtod(toString().toLatin1().constData(), nullptr);
}

QString Decimal::toString(QChar point) const {
    switch (units_) {
        case units::kNaN:
            return QStringLiteral("NaN");
        case units::kInfinity:
            return QStringLiteral("Infinity");
        case units::kMinusInfinity:
            return QStringLiteral("-Infinity");
        default:
            return unitsText(units_, scale_, point);
    }
}

bool Decimal::fitsSpreadsheet() const {
    if (!isFinite()) return false;
    // A finite value excludes the lowest qint64, so this negation cannot overflow. Stripping
    // trailing zeros counts only significant digits: 1234500 becomes 12345.
    qint64 units = units_ < 0 ? -units_ : units_;
    while (units != 0 && units % 10 == 0) units /= 10;
    return units < 1000000000000000LL;  // 15 significant digits
}

bool operator==(const Decimal& a, const Decimal& b) {
    // NaN equals NaN here, and infinities equal only themselves.
    if (!a.isFinite() || !b.isFinite()) return a.units_ == b.units_;
    __int128 x, y;
    // 1.50 as (150, 2) against 1.5 as (15, 1) compares 150 with 15 × 10.
    return atCommonScale(a, b, x, y) && x == y;
}

bool operator<(const Decimal& a, const Decimal& b) {
    // A finite value against an infinity or NaN orders by its units, which lie between the
    // reserved ends.
    if (!a.isFinite() || !b.isFinite()) return a.units_ < b.units_;
    __int128 x, y;
    if (atCommonScale(a, b, x, y)) return x < y;
    // Two close values may round to the same double, and then neither is less than the other.
    return a.toDouble() < b.toDouble();
}

}  // namespace wt
