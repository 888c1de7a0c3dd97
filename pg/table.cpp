/*
 * Holds query results column by column. storageOf maps a field kind to the form a Column keeps its
 * values in, and Column::value turns a row back into a QVariant. Table owns the columns, takes its
 * row count from the first one, and applies appends, inserts and removals to each column, so all
 * columns keep the same length. Each edit raises a generation number whose high 32 bits are unique
 * to the instance, so a generation recorded earlier no longer matches after any change or move.
 */
#include "table.h"

#include <atomic>

#include "core/decimal.h"
#include "core/infinitedate.h"

namespace pg {

// Integer, floating and decimal, date, time, date-time and Boolean kinds get their own storage;
// any other kind falls to Text.
Storage storageOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::Integer:
        case FieldKind::SmallInt:
        case FieldKind::Word:
        case FieldKind::AutoInc:
        case FieldKind::ShortInt:
        case FieldKind::Byte:
        case FieldKind::LargeInt:
        case FieldKind::LongWord:
            return Storage::Integer;
        case FieldKind::Float:
        case FieldKind::Currency:
        case FieldKind::Single:
        case FieldKind::BCD:
        case FieldKind::FMTBcd:
        case FieldKind::Extended:
            return Storage::Float;
        case FieldKind::Date:
            return Storage::Date;
        case FieldKind::Time:
            return Storage::Time;
        case FieldKind::DateTime:
        case FieldKind::TimeStamp:
        case FieldKind::OraTimeStamp:
            return Storage::DateTime;
        case FieldKind::Boolean:
            return Storage::Boolean;
        default:
            return Storage::Text;
    }
}

// Besides an invalid or null QVariant, a null QString and an invalid date, time or date-time count
// as NULL; an empty but non-null string is a value.
bool Column::isNullVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().isNull();
        case QMetaType::QDate:
            return !value.toDate().isValid();
        case QMetaType::QTime:
            return !value.toTime().isValid();
        case QMetaType::QDateTime:
            return !value.toDateTime().isValid();
        default:
            return false;
    }
}

QVariant Column::value(int row) const {
    if (isNull(row)) return {};
    switch (storage_) {
        case Storage::Text:
            return asText(row);
        case Storage::Integer:
            return asInteger(row);
        case Storage::Float:
            // A non-negative decimalScale means the value is kept as integer units and is returned
            // as a wt::Decimal with that scale.
            if (decimalScale() >= 0)
                return QVariant::fromValue(wt::Decimal(asUnits(row), decimalScale()));
            return asFloat(row);
        case Storage::Date:
            // An infinite day count becomes an InfiniteDate whose flag says whether the count is
            // positive.
            if (wt::days::isInfinite(asJulianDay(row)))
                return QVariant::fromValue(wt::InfiniteDate{asJulianDay(row) > 0});
            return QDate::fromJulianDay(asJulianDay(row));
        case Storage::DateTime:
            return QDateTime::fromMSecsSinceEpoch(asMSecs(row), Qt::UTC);
        case Storage::Time:
            return QTime::fromMSecsSinceStartOfDay(int(asMSecs(row)));
        case Storage::Boolean:
            return asBoolean(row);
    }
    return {};
}

// Default text ids: every row shares id 0, the single id maps to empty text and empty bytes.
std::uint32_t Column::textId(int) const { return 0; }
std::uint32_t Column::textIdCount() const { return 1; }
QString Column::textOfId(std::uint32_t) const { return {}; }
std::string_view Column::utf8OfId(std::uint32_t) const { return {}; }
// Reads count rows from first as 64-bit integers: dates as Julian days, date-times as
// milliseconds, Float as units, Boolean as 0 or 1, the rest as integers. The value is read for
// null rows too; nulls[i] tells them apart.
void Column::readWholes(int first, int count, qint64* values, std::uint8_t* nulls) const {
    for (int i = 0; i < count; ++i) {
        const int row = first + i;
        nulls[i] = isNull(row);
        switch (storage_) {
            case Storage::Date:
                values[i] = asJulianDay(row);
                break;
            case Storage::DateTime:
                values[i] = asMSecs(row);
                break;
            case Storage::Boolean:
                values[i] = asBoolean(row);
                break;
            case Storage::Float:
                values[i] = asUnits(row);
                break;
            default:
                values[i] = asInteger(row);
        }
    }
}

void Column::readTextIds(int first, int count, std::uint32_t* ids) const {
    for (int i = 0; i < count; ++i) ids[i] = textId(first + i);
}

namespace {

// Tables are made on the user-interface thread only, but the counter costs
// nothing to keep safe.
std::uint64_t newTableGeneration() {
    static std::atomic<std::uint64_t> serial{0};
    // The shift leaves the low 32 bits for edits to count up in: the third table starts at 3 << 32
    // = 12884901888, and its first setValue makes that 12884901889.
    return ++serial << 32;
}

}  // namespace

Table::Table() : generation_(newTableGeneration()) {}
Table::~Table() = default;

// Both tables get fresh generations, so neither matches a generation recorded before the move.
Table::Table(Table&& other) noexcept
    : columns_(std::move(other.columns_)), generation_(newTableGeneration()) {
    other.generation_ = newTableGeneration();
}

Table& Table::operator=(Table&& other) noexcept {
    columns_ = std::move(other.columns_);
    generation_ = newTableGeneration();
    other.generation_ = newTableGeneration();
    return *this;
}

// An empty table has no columns and so no rows.
int Table::rowCount() const { return columns_.empty() ? 0 : columns_.front()->rowCount(); }

// The first column whose name matches without regard to case; -1 when none does.
int Table::indexOf(const QString& name) const {
    for (int i = 0; i < columnCount(); ++i)
        if (columns_[size_t(i)]->name().compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Adds the object, the capacity of the pointer array and each column's own report.
std::size_t Table::memoryBytes() const {
    std::size_t bytes = sizeof(*this) + columns_.capacity() * sizeof(columns_[0]);
    for (const auto& column : columns_) bytes += column->memoryBytes();
    return bytes;
}

void Table::setValue(int row, int column, const QVariant& value) {
    ++generation_;
    columns_[size_t(column)]->setVariant(row, value);
}

int Table::appendRow() {
    ++generation_;
    for (auto& column : columns_) column->appendNull();
    return rowCount() - 1;
}

void Table::insertRow(int row) {
    ++generation_;
    for (auto& column : columns_) column->insertNull(row);
}

void Table::removeRow(int row) {
    ++generation_;
    for (auto& column : columns_) column->remove(row);
}

void Table::addColumn(std::unique_ptr<Column> column) {
    ++generation_;
    columns_.push_back(std::move(column));
}

// No generation bump, since the values stay the same.
void Table::squeeze() {
    for (auto& column : columns_) column->squeeze();
}

}  // namespace pg
