#pragma once
// How values show as text in cells, group rows and the filter box, and how
// typed filter values are read back.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

#include "core/decimal.h"
#include "datasource.h"
#include "sums.h"

namespace grid {

// Where a value stands in its cell, and in whatever copies the cells:
// numbers at the right, everything else at the left.
Qt::Alignment alignmentOf(FieldType type);

// Empty for a null value; numbers without thousands separators, exactly and
// never in exponent form (a wt::Decimal as it is, a double by the shortest
// digits that read back as it); NaN and the infinities as PostgreSQL names
// them; dates before Christ with " BC", infinite ones as "infinity".
QString formatValue(FieldType type, const QVariant& value, const QLocale& locale);

// formatValue with the locale's forms worked out once, for many values.
class ValueFormatter {
  public:
    explicit ValueFormatter(const QLocale& locale);
    QString text(FieldType type, const QVariant& value) const;

  private:
    QLocale locale_;
    QLocale plain_;  // no thousands separators
    QString dateFormat_;
};
// Dates show in the locale's short format, always with a four-digit year.
QString displayDateFormat(const QLocale& locale);
// A date in a format; a year before Christ counted back, with " BC" after
// it, as PostgreSQL writes it (4714 BC, which QDate calls -4713).
QString formatDate(const QDate& date, const QString& format, const QLocale& locale);

// The sums' display format ",0.00;-,0.00": grouped digits, two decimals
// (rounded half away from zero), "-" before a negative value, separators of
// the locale; NaN and the infinities as PostgreSQL names them.
QString formatSum(const Total& total, const QLocale& locale);
QString formatSum(double value, const QLocale& locale);

// A date typed in the display format (or the locale's short format), with
// " BC" after a year before Christ.
std::optional<QDate> readDate(const QString& text, const QLocale& locale);
// The same as a day number (QDate::toJulianDay), or the day of "infinity"
// or "-infinity" (core/infinitedate.h).
std::optional<qint64> readDay(const QString& text, const QLocale& locale);
// A number typed in the locale's form, exactly (no double in between), or
// "NaN", "Infinity", "-Infinity".
std::optional<wt::Decimal> readDecimal(const QString& text, const QLocale& locale);

}  // namespace grid
