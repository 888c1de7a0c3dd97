/*
 * Gives DataSource the behaviour that every adapter shares unless it overrides it: a column lookup
 * by name, a null-aware QVariant read built from the typed per-cell reads, and bulk reads that
 * loop over those per-cell reads. The optional capabilities (decimal scale, text ids, UTF-8 texts)
 * default to reporting that they are absent. The editing calls default to a read-only source: a
 * change request throws wt::Error, and post and cancel do nothing. refresh moves the generation on
 * before it emits rowsReset.
 */
#include "datasource.h"

#include <QDate>
#include <QDateTime>

#include "core/decimal.h"
#include "core/errors.h"
#include "core/infinitedate.h"

namespace grid {

namespace {

[[noreturn]] void refuseChange() {
    throw wt::Error(QStringLiteral("Cannot modify a read-only dataset"));
}

}  // namespace

// A linear scan where the first match wins, so when two columns share a name apart from case, the
// lower index is returned.
int DataSource::indexOf(const QString& name) const {
    for (int column = 0; column < columnCount(); ++column)
        if (columnName(column).compare(name, Qt::CaseInsensitive) == 0) return column;
    return -1;
}

QVariant DataSource::value(int row, int column) const {
    if (isNull(row, column)) return {};
    switch (columnType(column)) {
        case FieldType::Text:
            return text(row, column);
        case FieldType::Integer:
            return integer(row, column);
        case FieldType::Float:
            // A scale of 0 or more marks an exact column, read as units of 10^-scale: units 1234
            // at scale 2 become the decimal 12.34. A scale of -1 reads the value as a double.
            if (decimalScale(column) >= 0)
                return QVariant::fromValue(
                    wt::Decimal(decimalUnits(row, column), decimalScale(column)));
            return number(row, column);
        case FieldType::Date:
            // The sign of the infinite day decides the flag given to wt::InfiniteDate.
            if (wt::days::isInfinite(julianDay(row, column)))
                return QVariant::fromValue(wt::InfiniteDate{julianDay(row, column) > 0});
            return QDate::fromJulianDay(julianDay(row, column));
        case FieldType::DateTime:
            if (wt::days::isInfinite(msecs(row, column)))
                return QVariant::fromValue(wt::InfiniteDate{msecs(row, column) > 0});
            return QDateTime::fromMSecsSinceEpoch(msecs(row, column));
        case FieldType::Boolean:
            return boolean(row, column);
    }
    return {};
}

// These defaults report no decimal scale, no text dictionary and no UTF-8 texts, so the grid reads
// such a source cell by cell.
int DataSource::decimalScale(int) const { return -1; }
qint64 DataSource::decimalUnits(int, int) const { return 0; }
bool DataSource::hasTextIds(int) const { return false; }
std::uint32_t DataSource::textId(int, int) const { return 0; }
std::uint32_t DataSource::textIdCount(int) const { return 0; }
QString DataSource::textOfId(int, std::uint32_t) const { return {}; }
bool DataSource::hasUtf8Texts(int) const { return false; }
std::string_view DataSource::utf8OfId(int, std::uint32_t) const { return {}; }
DataSource::Utf8Texts DataSource::utf8Texts(int) const { return {}; }

// A fallback that makes one call per cell. Float is read as its decimal units, and any type not
// listed, Integer included, is read through integer(). nulls[i] comes from isNull, and values[i]
// is written even for a NULL.
void DataSource::readWholes(int column, int first, int count, qint64* values,
                            std::uint8_t* nulls) const {
    const FieldType type = columnType(column);
    for (int i = 0; i < count; ++i) {
        const int row = first + i;
        nulls[i] = isNull(row, column);
        switch (type) {
            case FieldType::Float:
                values[i] = decimalUnits(row, column);
                break;
            case FieldType::Date:
                values[i] = julianDay(row, column);
                break;
            case FieldType::DateTime:
                values[i] = msecs(row, column);
                break;
            case FieldType::Boolean:
                values[i] = boolean(row, column) ? 1 : 0;
                break;
            default:
                values[i] = integer(row, column);
        }
    }
}
// On a source without text ids, the default textId gives 0 for every row, which is the id of NULL.
void DataSource::readTextIds(int column, int first, int count, std::uint32_t* ids) const {
    for (int i = 0; i < count; ++i) ids[i] = textId(first + i, column);
}

// editState is always Browse and editRow is always -1, so post and cancel never have a pending
// change to act on.
bool DataSource::isReadOnly() const { return true; }
EditState DataSource::editState() const { return EditState::Browse; }
int DataSource::editRow() const { return -1; }
void DataSource::edit(int) { refuseChange(); }
void DataSource::setValue(int, const QVariant&) { refuseChange(); }
void DataSource::post() {}
void DataSource::cancel() {}
void DataSource::insert(int) { refuseChange(); }
void DataSource::append() { refuseChange(); }
void DataSource::remove(int) { refuseChange(); }
void DataSource::refresh() {
    // The generation moves on before the signal, so a handler that rebuilds on rowsReset already
    // sees the new generation.
    changeGeneration();
    emit rowsReset();
}

}  // namespace grid
