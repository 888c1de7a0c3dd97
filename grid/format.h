#pragma once
// How values show as text in cells, group rows and the filter box, and how
// typed filter values are read back.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

#include "datasource.h"

namespace grid {

// Where a value stands in its cell, and in whatever copies the cells:
// numbers at the right, everything else at the left.
Qt::Alignment alignmentOf(FieldType type);

// Empty for a null value; numbers without thousands separators.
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

// The sums' display format ",0.00;-,0.00": grouped digits, two decimals,
// "-" before a negative value, separators of the locale.
QString formatSum(double value, const QLocale& locale);

// A date typed in the display format (or the locale's short format).
std::optional<QDate> readDate(const QString& text, const QLocale& locale);

}  // namespace grid
