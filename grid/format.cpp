#include "format.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace grid {

Qt::Alignment alignmentOf(FieldType type) {
    const bool number = type == FieldType::Float || type == FieldType::Integer;
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString displayDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), "yyyy");
    return format;
}

QString formatSum(double value, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // A value that rounds to zero shows as "0.00", never as "-0.00".
    const double rounded = std::round(value * 100.0) / 100.0;
    const QString digits = grouped.toString(std::fabs(value), 'f', 2);
    return rounded < 0 ? u'-' + digits : digits;
}

QString formatValue(FieldType type, const QVariant& value, const QLocale& locale) {
    return ValueFormatter(locale).text(type, value);
}

ValueFormatter::ValueFormatter(const QLocale& locale)
    : locale_(locale), plain_(locale), dateFormat_(displayDateFormat(locale)) {
    plain_.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
}

QString ValueFormatter::text(FieldType type, const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return {};
    switch (type) {
        case FieldType::Text:
            return value.toString();
        case FieldType::Integer:
            return plain_.toString(value.toLongLong());
        case FieldType::Float:
            return plain_.toString(value.toDouble(), 'g', 15);
        case FieldType::Date:
            return locale_.toString(value.toDate(), dateFormat_);
        case FieldType::DateTime:
            return locale_.toString(value.toDateTime(),
                                    dateFormat_ + u' ' + locale_.timeFormat(QLocale::ShortFormat));
        case FieldType::Boolean:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

std::optional<QDate> readDate(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    for (const QString& format :
         {displayDateFormat(locale), locale.dateFormat(QLocale::ShortFormat)}) {
        const QDate date = locale.toDate(trimmed, format);
        if (date.isValid()) return date;
    }
    return std::nullopt;
}

}  // namespace grid
