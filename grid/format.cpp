/*
 * Turns cell values, dates and sums into display text for a locale, and reads typed filter text
 * back into dates, day numbers and decimals. formatValue builds a ValueFormatter for each call.
 * The formatter keeps a copy of the locale without group separators and the four-digit-year date
 * format, and picks the output by field type. Dates go through formatDate, which writes a year at
 * or below zero as a quoted literal followed by " BC". readDate, readDay and readDecimal undo
 * these forms.
 */
#include "format.h"

#include <QDate>
#include <QDateTime>
#include <charconv>
#include <cmath>

#include "core/infinitedate.h"
#include "core/number.h"

namespace grid {

namespace {

// Shared by formatDate and readDate, so the suffix written is exactly the one stripped; the
// leading space is part of it.
const QString kBeforeChrist = QStringLiteral(" BC");

// A double by its shortest digits that read back as it, written out whole.
QString positional(double value, QChar point) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[400];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value + 0.0, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, qsizetype(written.ptr - buffer));
    text.replace(u'.', point);
    return text;
}

QString specialTotal(Total::Kind kind) {
    switch (kind) {
        case Total::Kind::NaN:
            return QStringLiteral("NaN");
        case Total::Kind::Infinity:
            return QStringLiteral("Infinity");
        case Total::Kind::MinusInfinity:
            return QStringLiteral("-Infinity");
        case Total::Kind::Number:
            break;
    }
    // Only reached for Number, which callers handle before asking for a name.
    return {};
}

// Digits with the locale's group separator every three places.
QString grouped(const QString& digits, const QLocale& locale) {
    const QString separator = locale.groupSeparator();
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose distance to the end is a multiple of three,
        // skipping the first. For example, "1234567" becomes "1,234,567", while "123456" gets no
        // leading separator.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

}  // namespace

Qt::Alignment alignmentOf(FieldType type) {
    const bool number = type == FieldType::Float || type == FieldType::Integer;
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString displayDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // For example, "M/d/yy" becomes "M/d/yyyy"; a format that already has "yyyy" is left alone.
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), "yyyy");
    return format;
}

QString formatDate(const QDate& date, const QString& format, const QLocale& locale) {
    // QDate has no year 0, so every year above zero formats directly.
    if (date.year() > 0) return locale.toString(date, format);
    // The year as a quoted literal, the day and month from a year of the
    // same length (QDate's year -1 is 1 BC, a leap year like 2000).
    const bool leap = QDate::isLeapYear(date.year());
    const QDate sameDay(leap ? 2000 : 2001, date.month(), date.day());
    QString counted = format;
    // The year is quoted so QLocale prints it as literal text. QDate year -44 gives "44".
    const QString year = u'\'' + QString::number(-date.year()) + u'\'';
    // "yyyy" is replaced first, so it is not read as two "yy" patterns.
    counted.replace(QStringLiteral("yyyy"), year).replace(QStringLiteral("yy"), year);
    return locale.toString(sameDay, counted) + kBeforeChrist;
}

QString formatSum(const Total& total, const QLocale& locale) {
    if (total.kind != Total::Kind::Number) return specialTotal(total.kind);
    if (!total.exact) return formatSum(total.approximate, locale);
    const __int128 cents = wt::roundUnits(total.units, total.scale, 2);
    // Only the magnitude is grouped; the sign is added at the end so grouping sees digits alone.
    const QString digits = wt::unitsText(cents < 0 ? -cents : cents, 2, u'.', false);
    const qsizetype point = digits.indexOf(u'.');
    const QString text =
        grouped(digits.left(point), locale) + locale.decimalPoint() + digits.mid(point + 1);
    // Cents that round to zero carry no sign, so -0.004 prints "0.00".
    return cents < 0 ? u'-' + text : text;
}

QString formatSum(double value, const QLocale& locale) {
    if (std::isnan(value)) return specialTotal(Total::Kind::NaN);
    if (std::isinf(value))
        return specialTotal(value > 0 ? Total::Kind::Infinity : Total::Kind::MinusInfinity);
    QLocale withGroups = locale;
    // Sums are always grouped, even when the locale's options omit separators.
    withGroups.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // A value that rounds to zero shows as "0.00", never as "-0.00".
    const double rounded = std::round(value * 100.0) / 100.0;
    // The sign comes from the rounded value: -0.004 rounds to -0.0, which is not below zero, so
    // the text is "0.00".
    const QString digits = withGroups.toString(std::fabs(value), 'f', 2);
    return rounded < 0 ? u'-' + digits : digits;
}

QString formatValue(FieldType type, const QVariant& value, const QLocale& locale) {
    return ValueFormatter(locale).text(type, value);
}

ValueFormatter::ValueFormatter(const QLocale& locale)
    : locale_(locale), plain_(locale), dateFormat_(displayDateFormat(locale)) {
    // plain_ is used for Integer columns, which print without grouping.
    plain_.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
}

QString ValueFormatter::text(FieldType type, const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return {};
    // Checked before the field type, so a Date or DateTime column holding an infinite date shows
    // its own text.
    if (value.typeId() == qMetaTypeId<wt::InfiniteDate>())
        return value.value<wt::InfiniteDate>().toString();
    switch (type) {
        case FieldType::Text:
            return value.toString();
        case FieldType::Integer:
            return plain_.toString(value.toLongLong());
        case FieldType::Float:
            if (value.typeId() == qMetaTypeId<wt::Decimal>())
                return value.value<wt::Decimal>().toString(locale_.decimalPoint().front());
            return positional(value.toDouble(), locale_.decimalPoint().front());
        case FieldType::Date:
            return formatDate(value.toDate(), dateFormat_, locale_);
        case FieldType::DateTime: {
            const QDateTime moment = value.toDateTime();
            return formatDate(moment.date(), dateFormat_, locale_) + u' ' +
                   locale_.toString(moment.time(), locale_.timeFormat(QLocale::ShortFormat));
        }
        case FieldType::Boolean:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    // Reached only for a type value outside the enum's cases.
    return {};
}

std::optional<QDate> readDate(const QString& text, const QLocale& locale) {
    QString trimmed = text.trimmed();
    const bool beforeChrist = trimmed.endsWith(kBeforeChrist, Qt::CaseInsensitive);
    if (beforeChrist) trimmed.chop(kBeforeChrist.size());
    // The four-digit display format is tried first, then the locale's own short format, so a
    // two-digit year typed in that form is also read.
    for (const QString& format :
         {displayDateFormat(locale), locale.dateFormat(QLocale::ShortFormat)}) {
        const QDate date = locale.toDate(trimmed, format);
        // A year must be positive because a BC year is typed counted back; "44 BC" becomes QDate
        // year -44.
        if (date.isValid() && date.year() > 0)
            return beforeChrist ? QDate(-date.year(), date.month(), date.day()) : date;
    }
    return std::nullopt;
}

std::optional<qint64> readDay(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    // Both infinity names are matched case-insensitively before any date parse.
    for (const wt::InfiniteDate infinity : {wt::InfiniteDate{true}, wt::InfiniteDate{false}})
        if (trimmed.compare(infinity.toString(), Qt::CaseInsensitive) == 0) return infinity.day();
    const std::optional<QDate> date = readDate(text, locale);
    return date ? std::optional<qint64>(date->toJulianDay()) : std::nullopt;
}

std::optional<wt::Decimal> readDecimal(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    // When the text is not a number, only the NaN and infinity names are accepted.
    if (!wt::tryReadFloat(trimmed, locale)) {
        for (const qint64 special :
             {wt::units::kNaN, wt::units::kInfinity, wt::units::kMinusInfinity})
            if (trimmed.compare(wt::Decimal(special, 0).toString(), Qt::CaseInsensitive) == 0)
                return wt::Decimal(special, 0);
        return std::nullopt;
    }
    QString plain = trimmed;
    // parseDecimalText expects "." as the decimal point.
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    const std::string digits = plain.toStdString();
    const std::optional<wt::DecimalText> value = wt::parseDecimalText(digits);
    if (!value) {
        // An exponent: through the double, by its shortest digits.
        const std::string shortest =
            positional(*wt::tryReadFloat(trimmed, locale), u'.').toStdString();
        // Re-read under the C locale from fixed-form digits, which have no exponent.
        return readDecimal(QString::fromStdString(shortest), QLocale::c());
    }
    // The scale is the count of typed fraction digits, so "12.50" keeps scale 2; a value that does
    // not fit gives nullopt.
    const int scale = int(value->fraction.size());
    const std::optional<qint64> units = wt::unitsAt(*value, scale);
    return units ? std::optional(wt::Decimal(*units, scale)) : std::nullopt;
}

}  // namespace grid
