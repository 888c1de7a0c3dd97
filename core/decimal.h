#pragma once
// Exact decimal numbers, as PostgreSQL's numeric holds them: a whole number
// of units of 10^-scale. A double cannot hold 9999999999999999.99 (it reads
// back as 1e16), so amounts stay in units from the server's text to the
// screen, the sums and the workbook.
//
// The special values sit at the ends of the units' range, so that units
// order as the server orders numerics: -Infinity, every finite value,
// Infinity, then NaN (which the server sorts after everything).
#include <QChar>
#include <QLocale>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace wt {

namespace units {
constexpr qint64 kNaN = std::numeric_limits<qint64>::max();
constexpr qint64 kInfinity = kNaN - 1;
constexpr qint64 kMinusInfinity = std::numeric_limits<qint64>::min() + 1;
// Finite units lie strictly between the infinities, so 18 digits always fit.
constexpr qint64 kLargest = kInfinity - 1;
constexpr qint64 kSmallest = kMinusInfinity + 1;
// The most decimals a value may have.
constexpr int kMostDecimals = 18;

inline bool isFinite(qint64 units) { return units >= kSmallest && units <= kLargest; }
}  // namespace units

// A value read from the server's text of a numeric (or a number typed): its
// digits with the point's place, before any scale is chosen.
struct DecimalText {
    enum class Kind : std::uint8_t { Finite, NaN, Infinity, MinusInfinity };
    Kind kind = Kind::Finite;
    bool negative = false;
    std::string_view whole;     // digits before the point, leading zeros dropped
    std::string_view fraction;  // digits after it, trailing zeros dropped
};

// PostgreSQL's numeric output ("-12.50", "NaN", "Infinity", "-Infinity");
// nullopt for anything else.
std::optional<DecimalText> parseDecimalText(std::string_view text);
// The value in units of 10^-scale; nullopt when it has more decimals than the
// scale or is too large for the units' range.
std::optional<qint64> unitsAt(const DecimalText& value, int scale);

// A number as the grid and the workbook hand it on: units and their scale.
class Decimal {
  public:
    Decimal() = default;
    Decimal(qint64 units, int scale) : units_(units), scale_(std::int16_t(scale)) {}

    qint64 units() const { return units_; }
    int scale() const { return scale_; }
    bool isNaN() const { return units_ == units::kNaN; }
    bool isFinite() const { return units::isFinite(units_); }
    double toDouble() const;
    // The value exactly, as PostgreSQL writes it but without trailing zeros
    // after the point ("1234.5", "-0.01", "NaN", "Infinity", "-Infinity").
    QString toString(QChar point = u'.') const;
    // Whether a double holds it exactly with the 15 digits a spreadsheet keeps.
    bool fitsSpreadsheet() const;

    // By value: 1.50 equals 1.5.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend bool operator<(const Decimal& a, const Decimal& b);

  private:
    qint64 units_ = 0;
    std::int16_t scale_ = 0;
};

// A whole number of units of 10^-scale, wider than any sum of a column's
// units can grow: exactly, with the digits the locale writes.
QString unitsText(__int128 units, int scale, QChar point = u'.', bool trimZeros = true);
// Units rounded half away from zero to fewer decimals.
__int128 roundUnits(__int128 units, int fromScale, int toScale);
// 10^exponent, for exponents up to 38.
__int128 powerOfTen(int exponent);

}  // namespace wt

Q_DECLARE_METATYPE(wt::Decimal)
