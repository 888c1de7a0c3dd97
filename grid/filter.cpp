/*
 * Turns a column's filter into a verdict for each value id of its ColumnIndex, and into a readable
 * condition text. judge starts with every id passing; a typed value and a checked list can each
 * only clear ids, so a row must satisfy both. A value is first read in the column's own type.
 * Texts are matched through TextCondition over the folded texts, and the other types are compared
 * with each id's value. Checked values compare exactly by key. Id 0 stands for NULL throughout,
 * and valueOfId maps an id back to a QVariant in the same shapes DataSource::value uses.
 */
#include "filter.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <bit>
#include <unordered_set>

#include "core/infinitedate.h"
#include "core/number.h"
#include "format.h"
#include "textmatch.h"

namespace grid {

namespace {

using Verdicts = std::vector<std::uint8_t>;

// Both an invalid QVariant and a null one count as NULL.
bool isNullValue(const QVariant& value) { return !value.isValid() || value.isNull(); }

// Only clears verdicts and never sets one, so an id already cleared stays cleared. An id that no
// row uses is cleared as well.
void keepWhere(Verdicts& verdicts, const ColumnIndex& index, auto passes) {
    verdicts[0] = 0;  // a NULL matches no filter-row value
    for (std::uint32_t id = 1; id < index.idCount(); ++id)
        if (verdicts[id] && !(index.isUsed(id) && passes(id))) verdicts[id] = 0;
}

// A filter value that cannot be read in the column's type lets no row pass, NULL included.
void keepNone(Verdicts& verdicts) { std::fill(verdicts.begin(), verdicts.end(), 0); }

// The texts' verdicts as they are (a million of them): only NULL and the
// texts no row holds are taken out.
void judgeText(Verdicts& verdicts, ColumnIndex& index, const QString& value) {
    // Assigns the verdicts rather than narrowing them. This holds because judge calls it on the
    // fresh all-pass vector, before any checked list is applied.
    verdicts = TextCondition(value).judge(index.folded());
    verdicts[0] = 0;
    // The scan is skipped entirely when the index reports no unused ids.
    for (std::uint32_t id = 1; index.hasUnused() && id < index.idCount(); ++id)
        if (!index.isUsed(id)) verdicts[id] = 0;
}

std::optional<double> numberOfValue(const QVariant& value, const QLocale& locale) {
    if (value.typeId() == QMetaType::QString) return wt::tryReadFloat(value.toString(), locale);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// A date-time matches by its date alone, and an infinite date by its day. Anything else is read as
// text in the locale.
std::optional<qint64> dayOfValue(const QVariant& value, const QLocale& locale) {
    if (value.typeId() == QMetaType::QDate) return value.toDate().toJulianDay();
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date().toJulianDay();
    if (value.typeId() == qMetaTypeId<wt::InfiniteDate>())
        return value.value<wt::InfiniteDate>().day();
    return readDay(value.toString(), locale);
}

std::optional<wt::Decimal> decimalOfValue(const QVariant& value, const QLocale& locale) {
    if (value.typeId() == qMetaTypeId<wt::Decimal>()) return value.value<wt::Decimal>();
    if (value.typeId() == QMetaType::QString) return readDecimal(value.toString(), locale);
    // A value that is neither a decimal nor a string is formatted with 17 significant digits in
    // the C locale, enough to carry a double's value, and then read as a decimal.
    return readDecimal(QString::number(value.toDouble(), 'g', 17), QLocale::c());
}

std::optional<bool> booleanOfValue(const QVariant& value) {
    // Only a bool or the words True and False, in any case, are accepted; anything else leads to
    // keepNone.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString text = value.toString();
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

qint64 dayOfMSecs(qint64 msecs) {
    // Infinite values keep their marker, so they compare with the day that dayOfValue gives for a
    // wt::InfiniteDate.
    if (wt::days::isInfinite(msecs)) return msecs;
    return QDateTime::fromMSecsSinceEpoch(msecs).date().toJulianDay();
}

void judgeValue(Verdicts& verdicts, ColumnIndex& index, const QVariant& value,
                const QLocale& locale) {
    switch (index.type()) {
        case FieldType::Text:
            return judgeText(verdicts, index, value.toString());
        case FieldType::Float:
            // Exact columns compare as wt::Decimal. Double columns fall through and compare as
            // doubles, as Integer columns do.
            if (index.isExact()) {
                if (const auto wanted = decimalOfValue(value, locale))
                    return keepWhere(verdicts, index, [&](std::uint32_t id) {
                        return index.decimal(id) == *wanted;
                    });
                return keepNone(verdicts);
            }
            [[fallthrough]];
        case FieldType::Integer:
            if (const auto number = numberOfValue(value, locale))
                return keepWhere(verdicts, index,
                                 [&](std::uint32_t id) { return index.number(id) == *number; });
            return keepNone(verdicts);
        case FieldType::Date:
            if (const auto day = dayOfValue(value, locale))
                return keepWhere(verdicts, index,
                                 [&](std::uint32_t id) { return index.integer(id) == *day; });
            return keepNone(verdicts);
        case FieldType::DateTime:
            // Each date-time is reduced to its day, so a date filter keeps every time on that day.
            if (const auto day = dayOfValue(value, locale))
                return keepWhere(verdicts, index, [&](std::uint32_t id) {
                    return dayOfMSecs(index.integer(id)) == *day;
                });
            return keepNone(verdicts);
        case FieldType::Boolean:
            if (const auto wanted = booleanOfValue(value))
                return keepWhere(verdicts, index, [&](std::uint32_t id) {
                    return (index.integer(id) != 0) == *wanted;
                });
            return keepNone(verdicts);
    }
}

// Checked values compare exactly: the drop-down offers the column's own values.
std::uint64_t exactKey(const ColumnIndex& index, std::uint32_t id) {
    if (index.type() == FieldType::Float && !index.isExact())
        return std::bit_cast<std::uint64_t>(index.number(id) + 0.0);
    return std::uint64_t(index.integer(id));
}

// A checked exact number in the column's units; one with more decimals than
// the column holds none of its values (it gets a key no value has).
std::uint64_t unitsKey(const ColumnIndex& index, const QVariant& value) {
    const wt::Decimal decimal = value.value<wt::Decimal>();
    // A non-finite decimal, or one already at the column's scale, keeps its units unchanged.
    if (!decimal.isFinite() || decimal.scale() == index.scale())
        return std::uint64_t(decimal.units());
    constexpr qint64 noUnits = std::numeric_limits<qint64>::min();  // below -Infinity
    // For example, with a column scale of 2, the value 12.340 (units 12340, scale 3) divides by 10
    // with no remainder and gives 1234. The value 12.345 leaves a remainder of 5 and gets noUnits
    // instead.
    if (decimal.scale() > index.scale()) {
        const __int128 divisor = wt::powerOfTen(decimal.scale() - index.scale());
        return std::uint64_t(decimal.units() % divisor == 0 ? qint64(decimal.units() / divisor)
                                                            : noUnits);
    }
    // Fewer decimals scale up: 12.3 (units 123, scale 1) becomes 1230 at scale 2.
    return std::uint64_t(qint64(decimal.units() * wt::powerOfTen(index.scale() - decimal.scale())));
}

std::uint64_t exactKey(const ColumnIndex& index, const QVariant& value) {
    // An infinite date is keyed by its day, checked before the column type is looked at.
    if (value.typeId() == qMetaTypeId<wt::InfiniteDate>())
        return std::uint64_t(value.value<wt::InfiniteDate>().day());
    switch (index.type()) {
        case FieldType::Float:
            if (index.isExact()) return unitsKey(index, value);
            // The same +0.0 step as the id key, so that a checked zero meets both zeros.
            return std::bit_cast<std::uint64_t>(value.toDouble() + 0.0);
        case FieldType::Date:
            return std::uint64_t(value.toDate().toJulianDay());
        case FieldType::DateTime:
            return std::uint64_t(value.toDateTime().toMSecsSinceEpoch());
        case FieldType::Boolean:
            return value.toBool() ? 1 : 0;
        default:
            return std::uint64_t(value.toLongLong());
    }
}

void judgeChecked(Verdicts& verdicts, const ColumnIndex& index,
                  const std::vector<QVariant>& checked) {
    bool blanks = false;
    QSet<QString> texts;
    std::unordered_set<std::uint64_t> keys;
    for (const QVariant& value : checked) {
        if (isNullValue(value))
            blanks = true;
        else if (index.type() == FieldType::Text)
            texts.insert(value.toString());
        else
            keys.insert(exactKey(index, value));
    }
    // An empty checked list clears every id. NULL passes only when a null value was checked.
    if (!blanks) verdicts[0] = 0;
    for (std::uint32_t id = 1; id < index.idCount(); ++id) {
        // Texts match exactly and with case, through QSet::contains; every other type matches by
        // its key.
        const bool isChecked = index.type() == FieldType::Text ? texts.contains(index.text(id))
                                                               : keys.contains(exactKey(index, id));
        if (!isChecked) verdicts[id] = 0;
    }
}

QString literal(FieldType type, const QVariant& value, const QLocale& locale) {
    // A string value is shown as it was typed; any other value is formatted for the column's type.
    const bool typed = value.typeId() == QMetaType::QString;
    const QString text = typed ? value.toString() : formatValue(type, value, locale);
    if (type == FieldType::Integer || type == FieldType::Float || type == FieldType::Boolean)
        return text;
    // Texts and dates are quoted, with inner quotes doubled: O'Brien becomes 'O''Brien'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString describeValue(const QString& name, FieldType type, const QVariant& value,
                      const QLocale& locale) {
    const bool like = type == FieldType::Text && isPattern(value.toString());
    return name + (like ? QStringLiteral(" like ") : QStringLiteral(" = ")) +
           literal(type, value, locale);
}

QString describeChecked(const QString& name, FieldType type, const std::vector<QVariant>& checked,
                        const QLocale& locale) {
    QStringList values;
    bool blanks = false;
    for (const QVariant& value : checked) {
        if (isNullValue(value))
            blanks = true;
        else
            values << literal(type, value, locale);
    }
    // For example, one value gives "[Qty] = 5" and several give "[Qty] in (5, 7)". With a checked
    // blank the result becomes "([Qty] is blank or [Qty] in (5, 7))".
    QString inValues = values.size() == 1 ? name + QStringLiteral(" = ") + values.front()
                                          : name + QStringLiteral(" in (") +
                                                values.join(QStringLiteral(", ")) + u')';
    if (!blanks) return inValues;
    const QString isBlank = name + QStringLiteral(" is blank");
    if (values.isEmpty()) return isBlank;
    return u'(' + isBlank + QStringLiteral(" or ") + inValues + u')';
}

}  // namespace

bool ColumnFilter::hasValue() const {
    // An empty string counts as no value, so an emptied filter text drops the value condition.
    return !isNullValue(value) &&
           !(value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

Verdicts judge(ColumnIndex& index, const ColumnFilter& filter, const QLocale& locale) {
    // One entry per id, all passing at first; each condition only clears entries.
    Verdicts result(index.idCount(), 1);
    if (filter.hasValue()) judgeValue(result, index, filter.value, locale);
    if (filter.checked) judgeChecked(result, index, *filter.checked);
    return result;
}

QVariant valueOfId(const ColumnIndex& index, std::uint32_t id) {
    // Id 0 is NULL, which maps to an invalid QVariant.
    if (id == 0) return {};
    switch (index.type()) {
        case FieldType::Text:
            return index.text(id);
        case FieldType::Integer:
            return index.integer(id);
        case FieldType::Float:
            if (index.isExact()) return QVariant::fromValue(index.decimal(id));
            return index.number(id);
        case FieldType::Date:
            if (wt::days::isInfinite(index.integer(id)))
                return QVariant::fromValue(wt::InfiniteDate{index.integer(id) > 0});
            return QDate::fromJulianDay(index.integer(id));
        case FieldType::DateTime:
            if (wt::days::isInfinite(index.integer(id)))
                return QVariant::fromValue(wt::InfiniteDate{index.integer(id) > 0});
            return QDateTime::fromMSecsSinceEpoch(index.integer(id));
        case FieldType::Boolean:
            return index.integer(id) != 0;
    }
    return {};
}

QString describe(const QString& caption, FieldType type, const ColumnFilter& filter,
                 const QLocale& locale) {
    const QString name = u'[' + caption + u']';
    QStringList parts;
    if (filter.hasValue()) parts << describeValue(name, type, filter.value, locale);
    if (filter.checked) parts << describeChecked(name, type, *filter.checked, locale);
    // When neither condition is set there are no parts, and the result is an empty string.
    return parts.join(QStringLiteral(" and "));
}

}  // namespace grid
