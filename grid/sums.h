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
// doubles, and reads it back so. Units can be taken back out exactly, so a
// sum over all but a few rows is the sum of all less those few.
class Sum {
  public:
    void addUnits(qint64 units) { countUnits(units, 1); }
    void subtractUnits(qint64 units) { countUnits(units, -1); }
    void addFloat(double value) {
        ++values_;
        const double total = float_.sum + value;
        float_.compensation += std::fabs(float_.sum) >= std::fabs(value)
                                   ? (float_.sum - total) + value
                                   : (value - total) + float_.sum;
        float_.sum = total;
    }
    // No value when nothing was added: a sum over no rows is empty.
    std::optional<Total> total(bool exact, int scale) const {
        if (values_ == 0) return std::nullopt;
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
    // NaN and the infinities are counted, so that taking one back out
    // leaves the sum as if it had never been added.
    void countUnits(qint64 units, int sign) {
        values_ += sign;
        if (wt::units::isFinite(units))
            units_ += sign * units;
        else
            (units == wt::units::kNaN        ? nans_
             : units == wt::units::kInfinity ? infinities_
                                             : minusInfinities_) += sign;
    }
    Total::Kind kindOf(double approximate) const {
        if (nans_ > 0 || (infinities_ > 0 && minusInfinities_ > 0) || std::isnan(approximate))
            return Total::Kind::NaN;
        if (infinities_ > 0 || approximate == HUGE_VAL) return Total::Kind::Infinity;
        if (minusInfinities_ > 0 || approximate == -HUGE_VAL) return Total::Kind::MinusInfinity;
        return Total::Kind::Number;
    }

    union {
        __int128 units_ = 0;
        struct {
            double sum;
            double compensation;
        } float_;
    };
    std::int32_t values_ = 0;
    std::int32_t nans_ = 0;
    std::int32_t infinities_ = 0;
    std::int32_t minusInfinities_ = 0;
};

}  // namespace grid
