// Records and the focus found again after the rows changed.
#include "core/infinitedate.h"
#include "gridmodelimpl.h"

namespace grid {

using namespace detail;

namespace {

bool isInfinite(const QVariant& value) { return value.typeId() == qMetaTypeId<wt::InfiniteDate>(); }
qint64 infinity(const QVariant& value) { return value.value<wt::InfiniteDate>().day(); }

// A key value read as its column's type once, so that the search for it
// compares typed reads of the rows without a QVariant per cell.
struct TypedKey {
    int column = -1;
    FieldType type = FieldType::Text;
    bool null = false;
    QString text;
    qint64 whole = 0;  // Integer, Date (julian day), DateTime (ms), Boolean
    double number = 0;
    std::optional<wt::Decimal> decimal;  // Float of exact numbers

    TypedKey(const DataSource& source, int column, const QVariant& value)
        : column(column), type(source.columnType(column)), null(value.isNull()) {
        switch (type) {
            case FieldType::Text:
                text = value.toString();
                break;
            case FieldType::Integer:
                whole = value.toLongLong();
                break;
            case FieldType::Float:
                if (value.typeId() == qMetaTypeId<wt::Decimal>())
                    decimal = value.value<wt::Decimal>();
                number = value.toDouble();
                break;
            case FieldType::Date:
                whole = isInfinite(value) ? infinity(value) : value.toDate().toJulianDay();
                break;
            case FieldType::DateTime:
                whole =
                    isInfinite(value) ? infinity(value) : value.toDateTime().toMSecsSinceEpoch();
                break;
            case FieldType::Boolean:
                whole = value.toBool();
                break;
        }
    }

    bool matches(const DataSource& source, int row) const {
        if (source.isNull(row, column)) return null;
        if (null) return false;
        switch (type) {
            case FieldType::Text:
                return source.text(row, column) == text;
            case FieldType::Integer:
                return source.integer(row, column) == whole;
            case FieldType::Float:
                if (decimal && source.decimalScale(column) >= 0)
                    return wt::Decimal(source.decimalUnits(row, column),
                                       source.decimalScale(column)) == *decimal;
                return source.number(row, column) == number;
            case FieldType::Date:
                return source.julianDay(row, column) == whole;
            case FieldType::DateTime:
                return source.msecs(row, column) == whole;
            case FieldType::Boolean:
                return source.boolean(row, column) == bool(whole);
        }
        return false;
    }
};

}  // namespace

RecordAnchor GridModel::Impl::recordAnchor(int dataRow) const {
    RecordAnchor anchor{dataRow, source.generation(), EditState::Browse, {}, keyFields, {}};
    if (dataRow < 0) return anchor;
    for (int column = 0; column < source.columnCount(); ++column)
        anchor.values.push_back(source.value(dataRow, column));
    if (const auto columns = keyColumns()) {
        anchor.keyValues.emplace();
        for (int column : *columns) anchor.keyValues->push_back(anchor.values[size_t(column)]);
    }
    return anchor;
}

// The source columns of the key fields; none when no key fields are named or
// the source lacks one of them.
std::optional<std::vector<int>> GridModel::Impl::keyColumns() const {
    if (keyFields.isEmpty()) return std::nullopt;
    std::vector<int> columns;
    for (const QString& name : keyFields) {
        const int column = source.indexOf(name);
        if (column < 0) return std::nullopt;
        columns.push_back(column);
    }
    return columns;
}

// The first source row with these key values, -1 when there is none.
int GridModel::Impl::findByKey(const std::vector<int>& columns,
                               const std::vector<QVariant>& values) const {
    std::vector<TypedKey> keys;
    for (size_t i = 0; i < columns.size(); ++i) keys.emplace_back(source, columns[i], values[i]);
    const int rows = source.rowCount();
    for (int row = 0; row < rows; ++row)
        if (std::all_of(keys.begin(), keys.end(),
                        [&](const TypedKey& key) { return key.matches(source, row); }))
            return row;
    return -1;
}

EditState GridModel::Impl::editStateOf(int dataRow) const {
    return dataRow >= 0 && source.editRow() == dataRow ? source.editState() : EditState::Browse;
}

// The same row while its values are the same; else by the key values, or
// without keys the first row with the same values, else the same row.
int GridModel::Impl::findAgain(const RecordAnchor& anchor) const {
    const int rows = source.rowCount();
    if (anchor.dataRow < rows && hasValues(anchor.dataRow, anchor.values)) return anchor.dataRow;
    const auto columns = keyColumns();
    if (columns && anchor.keyValues && anchor.keyFields == keyFields)
        return findByKey(*columns, *anchor.keyValues);
    for (int row = 0; row < rows; ++row)
        if (hasValues(row, anchor.values)) return row;
    return anchor.dataRow < rows ? anchor.dataRow : -1;
}

bool GridModel::Impl::hasValues(int dataRow, const std::vector<QVariant>& values) const {
    if (int(values.size()) != source.columnCount()) return false;
    for (int column = 0; column < int(values.size()); ++column)
        if (!sameValue(source.value(dataRow, column), values[size_t(column)])) return false;
    return true;
}

// The record's source row in the data as it is now, -1 when it has none.
int GridModel::Impl::resolve(const RecordAnchor& anchor) const {
    const std::uint64_t generation = source.generation();
    if (anchor.dataRow < 0) return -1;
    if (anchor.generation == generation) return anchor.dataRow;
    // Editing starts and ends without a new generation: asked before the
    // look-up kept for this generation.
    if (anchor.editing != EditState::Browse && editStateOf(anchor.dataRow) == anchor.editing)
        return anchor.dataRow;
    if (anchor.resolvedGeneration == generation) return anchor.resolvedRow;
    const int found = findAgain(anchor);
    anchor.resolvedGeneration = generation;
    anchor.resolvedRow = found;
    return found;
}

// Taken whenever the focus is placed, so that it describes the focused row in
// the data it was listed from. While nothing is listed the last anchor stays:
// a Search closes the rows before it loads them again.
void GridModel::Impl::rememberFocus() {
    const int focused = listing.focused;
    if (focused < 0) return;
    const ListedRow row = listedRow(focused);
    if (row.kind == RowKind::Data) {
        focusAnchor = {row.kind, recordAnchor(row.dataRow), {}};
        focusAnchor.record.editing = editStateOf(row.dataRow);
    } else
        focusAnchor = {row.kind, {}, valuePathOf(row.group)};
}

// The anchor's row in the listing, -1 when it is not listed.
int GridModel::Impl::find(const FocusAnchor& anchor) const {
    if (anchor.kind == RowKind::Data) return listedRowOf(resolve(anchor.record));
    for (const std::int32_t g : listing.listedGroups) {
        const Group& group = listing.groups[size_t(g)];
        if (int(anchor.path.size()) == group.level + 1 &&
            sameValue(valueOfGroup(g), anchor.path.back()) && samePath(valuePathOf(g), anchor.path))
            return anchor.kind == RowKind::Group ? group.listedRow : group.footerRow;
    }
    return -1;
}

// Finds the focus again, and the bookmarked record; true when the focus moved.
// A focused row no longer listed gives the focus to the first row.
bool GridModel::Impl::placeFocus() {
    const int before = listing.focused;
    const int found = find(focusAnchor);
    listing.focused = found >= 0 ? found : listing.rowCount == 0 ? -1 : 0;
    if (bookmark && bookmark->generation != source.generation() && source.rowCount() > 0) {
        const int row = resolve(*bookmark);
        bookmark = row >= 0 ? std::optional(recordAnchor(row)) : std::nullopt;
    }
    rememberFocus();
    return listing.focused != before;
}

}  // namespace grid
