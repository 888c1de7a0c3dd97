#pragma once
// Sums for accounting. A column of exact numbers (numeric, whole numbers)
// adds its units in 128 bits: a million amounts at the limits of
// numeric(18,2) add up to the cent. A column of doubles adds with
// compensated (Neumaier) summation, which keeps the rounding error of a
// million additions far below a cent, whatever their order.
// NaN makes a sum NaN, as do the two infinities together; one of them alone
// makes it that infinity. Nothing added: no sum (an empty cell).
#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/decimal.h"

namespace grid {

// What a sum comes to: exact in units of 10^-scale for exact columns,
// otherwise only as a double.
struct Total {
    enum class Kind : std::uint8_t { Number, NaN, Infinity, MinusInfinity };
    Kind kind = Kind::Number;
    bool exact = false;
    __int128 units = 0;
    int scale = 0;
    double approximate = 0;
};

// One running sum; the column it adds decides whether it takes units or
// doubles, and reads it back so.
class Sum {
  public:
    void addUnits(qint64 units) {
        flags_ |= kAny;
        if (wt::units::isFinite(units)) {
            units_ += units;
        } else {
            flags_ |= units == wt::units::kNaN        ? kNaN
                      : units == wt::units::kInfinity ? kInfinity
                                                      : kMinusInfinity;
        }
    }
    void addFloat(double value) {
        flags_ |= kAny;
        const double total = float_.sum + value;
        float_.compensation += std::fabs(float_.sum) >= std::fabs(value)
                                   ? (float_.sum - total) + value
                                   : (value - total) + float_.sum;
        float_.sum = total;
    }
    // No value when nothing was added: a sum over no rows is empty.
    std::optional<Total> total(bool exact, int scale) const {
        if (!(flags_ & kAny)) return std::nullopt;
        Total result;
        result.exact = exact;
        result.scale = scale;
        if (exact) {
            result.units = units_;
            result.approximate = double(units_) / std::pow(10.0, scale);
        } else {
            result.approximate = float_.sum + float_.compensation;
            if (std::isinf(float_.sum)) result.approximate = float_.sum;
        }
        result.kind = kindOf(result.approximate);
        return result;
    }

  private:
    enum : std::uint8_t { kAny = 1, kNaN = 2, kInfinity = 4, kMinusInfinity = 8 };
    Total::Kind kindOf(double approximate) const {
        const bool both = (flags_ & kInfinity) && (flags_ & kMinusInfinity);
        if ((flags_ & kNaN) || both || std::isnan(approximate)) return Total::Kind::NaN;
        if ((flags_ & kInfinity) || approximate == HUGE_VAL) return Total::Kind::Infinity;
        if ((flags_ & kMinusInfinity) || approximate == -HUGE_VAL)
            return Total::Kind::MinusInfinity;
        return Total::Kind::Number;
    }

    union {
        __int128 units_ = 0;
        struct {
            double sum;
            double compensation;
        } float_;
    };
    std::uint8_t flags_ = 0;
};

}  // namespace grid
