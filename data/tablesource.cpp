/*
 * Adapts a pg::Query to the grid's data source. The grid's columns are a list of fields, either
 * declared by the query or taken from its current result table, and each field maps by name to a
 * column of that table. The mapping is rebuilt lazily whenever the query's generation moves, on
 * the first read after the change. Cell reads go through tableColumn, which gives null for a field
 * the table lacks, so such cells read as null or zero. Edits call the query directly, and a
 * RowChangedError drops the pending change and re-reads before it is rethrown.
 */
#include "tablesource.h"

#include "core/errors.h"
#include "pg/db_error.h"

namespace {

// Maps by storage rather than by kind, so several kinds share one grid type; Time becomes Text, so
// times are shown as text.
grid::FieldType fieldTypeOf(pg::FieldKind kind) {
    switch (pg::storageOf(kind)) {
        case pg::Storage::Integer:
            return grid::FieldType::Integer;
        case pg::Storage::Float:
            return grid::FieldType::Float;
        case pg::Storage::Date:
            return grid::FieldType::Date;
        case pg::Storage::DateTime:
            return grid::FieldType::DateTime;
        case pg::Storage::Boolean:
            return grid::FieldType::Boolean;
        case pg::Storage::Text:
        case pg::Storage::Time:
            return grid::FieldType::Text;
    }
    // Reached only for a storage value outside the listed cases.
    return grid::FieldType::Text;
}

}  // namespace

TableSource::TableSource(pg::Query& query, Access access, QObject* parent)
    : grid::DataSource(parent), query_(query), access_(access) {
    // Declared fields are copied once here; rebind never replaces them, it only re-maps them to
    // the current table.
    for (const pg::FieldDef& def : query_.declared()) fields_.push_back({def.name, def.kind});
    // Binds at once so boundGeneration_ matches the query before the first read.
    rebind();
    // Opening, closing and row-set changes reset the whole grid; the reset arrives after the
    // generation changed, so the grid's next read rebinds.
    const auto reset = [this] { emit rowsReset(); };
    connect(&query_, &pg::Query::opened, this, reset);
    connect(&query_, &pg::Query::closed, this, reset);
    connect(&query_, &pg::Query::rowsChanged, this, reset);
    connect(&query_, &pg::Query::rowChanged, this, &TableSource::rowChanged);
    connect(&query_, &pg::Query::stateChanged, this, &TableSource::editStateChanged);
}

// A query that declares its columns shows them whether open or not, so a
// grid's columns stay bound across a close; otherwise the result's columns.
void TableSource::rebind() const {
    const pg::Table& table = query_.table();
    // Without declared columns the fields follow the result, so a closed query with no result
    // columns shows no columns.
    if (query_.declared().empty()) {
        fields_.clear();
        for (int i = 0; i < table.columnCount(); ++i)
            fields_.push_back({table.column(i).name(), table.column(i).kind()});
    }
    tableIndex_.clear();
    // A field the table lacks gets a negative index, which tableColumn turns into no column.
    for (const Field& field : fields_) tableIndex_.push_back(table.indexOf(field.name));
    boundGeneration_ = query_.generation();
}

const std::vector<TableSource::Field>& TableSource::fields() const {
    // Every reader calls this first; the const methods rebind through the mutable members.
    if (boundGeneration_ != query_.generation()) rebind();
    return fields_;
}

const pg::Column* TableSource::tableColumn(int column) const {
    // Called only to bring tableIndex_ up to date before it is indexed; the column is not
    // range-checked.
    fields();
    const int index = tableIndex_[size_t(column)];
    return index < 0 ? nullptr : &query_.table().column(index);
}

// A closed query keeps its declared columns but reports zero rows.
int TableSource::rowCount() const { return query_.isOpen() ? query_.rowCount() : 0; }
int TableSource::columnCount() const { return int(fields().size()); }
QString TableSource::columnName(int column) const { return fields()[size_t(column)].name; }

grid::FieldType TableSource::columnType(int column) const {
    return fieldTypeOf(fields()[size_t(column)].kind);
}

bool TableSource::isNull(int row, int column) const {
    const pg::Column* c = tableColumn(column);
    // An unbound field reads as null; the readers below give 0, false, empty text or a scale of -1
    // for it.
    return !c || c->isNull(row);
}

double TableSource::number(int row, int column) const {
    const pg::Column* c = tableColumn(column);
    return c ? c->asFloat(row) : 0;
}

qint64 TableSource::integer(int row, int column) const {
    const pg::Column* c = tableColumn(column);
    return c ? c->asInteger(row) : 0;
}

qint64 TableSource::julianDay(int row, int column) const {
    const pg::Column* c = tableColumn(column);
    return c ? c->asJulianDay(row) : 0;
}

qint64 TableSource::msecs(int row, int column) const {
    const pg::Column* c = tableColumn(column);
    return c ? c->asMSecs(row) : 0;
}

bool TableSource::boolean(int row, int column) const {
    const pg::Column* c = tableColumn(column);
    return c && c->asBoolean(row);
}

QString TableSource::text(int row, int column) const {
    const pg::Column* c = tableColumn(column);
    return c ? c->asText(row) : QString();
}

int TableSource::decimalScale(int column) const {
    const pg::Column* c = tableColumn(column);
    return c ? c->decimalScale() : -1;
}

qint64 TableSource::decimalUnits(int row, int column) const {
    const pg::Column* c = tableColumn(column);
    return c ? c->asUnits(row) : 0;
}

bool TableSource::hasTextIds(int column) const {
    const pg::Column* c = tableColumn(column);
    // True only for a bound column, so it is the condition under which the text-id readers below
    // may be called.
    return c && c->storage() == pg::Storage::Text;
}

std::uint32_t TableSource::textId(int row, int column) const {
    // Dereferences without a check: the column must be bound, as hasTextIds reports.
    return tableColumn(column)->textId(row);
}

std::uint32_t TableSource::textIdCount(int column) const {
    return tableColumn(column)->textIdCount();
}

QString TableSource::textOfId(int column, std::uint32_t id) const {
    return tableColumn(column)->textOfId(id);
}

std::string_view TableSource::utf8OfId(int column, std::uint32_t id) const {
    return tableColumn(column)->utf8OfId(id);
}

grid::DataSource::Utf8Texts TableSource::utf8Texts(int column) const {
    // Copies the column's two views into the grid's own Utf8Texts type.
    const auto [bytes, offsets] = tableColumn(column)->utf8Texts();
    return {bytes, offsets};
}

void TableSource::readTextIds(int column, int first, int count, std::uint32_t* ids) const {
    tableColumn(column)->readTextIds(first, count, ids);
}

void TableSource::readWholes(int column, int first, int count, qint64* values,
                             std::uint8_t* nulls) const {
    const pg::Column* c = tableColumn(column);
    if (c) return c->readWholes(first, count, values, nulls);
    // An unbound field marks all count rows null and leaves values unwritten; for count 3, nulls
    // becomes {1, 1, 1}.
    std::fill_n(nulls, count, std::uint8_t(1));
}

grid::EditState TableSource::editState() const {
    switch (query_.state()) {
        case pg::RowState::Edit:
            return grid::EditState::Edit;
        case pg::RowState::Insert:
            return grid::EditState::Insert;
        default:
            // Any row state other than Edit and Insert shows as Browse.
            return grid::EditState::Browse;
    }
}

int TableSource::editRow() const {
    // The row under edit is the query's current row; -1 while browsing.
    return editState() == grid::EditState::Browse ? -1 : query_.currentRow();
}

void TableSource::requireEditable() const {
    // Every change entry calls this first, except post and cancel, which act only on a change
    // already pending.
    if (isReadOnly()) throw wt::Error(QStringLiteral("Cannot modify a read-only dataset"));
}

// Another user's change refuses a save or a delete for good: the pending
// change is dropped and the rows read again, so that the grid shows what is
// saved and no row stays stuck in editing; the refusal is then shown.
template <typename Change>
void TableSource::unlessChangedByOthers(Change change) {
    // Only RowChangedError is handled; any other failure passes through with the pending change
    // left as it is.
    try {
        change();
    } catch (const pg::RowChangedError&) {
        // Cancel comes first so the edit or insert has ended before the rows are read again.
        query_.cancel();
        query_.refresh();
        throw;
    }
}

void TableSource::edit(int row) {
    requireEditable();
    unlessChangedByOthers([&] {
        // The query edits its current row, so the row is selected before edit starts.
        query_.setCurrentRow(row);
        query_.edit();
    });
}

void TableSource::setValue(int column, const QVariant& value) {
    requireEditable();
    // Written by field name, so the value reaches the right table column even when declared order
    // differs from the result's.
    query_.setValue(fields()[size_t(column)].name, value);
}

void TableSource::post() {
    if (editState() != grid::EditState::Browse) unlessChangedByOthers([&] { query_.post(); });
}

void TableSource::cancel() {
    if (editState() != grid::EditState::Browse) query_.cancel();
}

void TableSource::insert(int beforeRow) {
    requireEditable();
    unlessChangedByOthers([&] {
        // An out-of-range beforeRow (for example -1, or 5 with five rows) leaves the current row
        // unchanged, and the insert goes there.
        if (beforeRow >= 0 && beforeRow < query_.rowCount()) query_.setCurrentRow(beforeRow);
        query_.insert();
    });
}

void TableSource::append() {
    requireEditable();
    unlessChangedByOthers([&] { query_.append(); });
}

void TableSource::remove(int row) {
    requireEditable();
    unlessChangedByOthers([&] {
        query_.setCurrentRow(row);
        query_.deleteCurrent();
    });
}

// Re-reads the rows shown; a closed query shows none and stays closed until
// its owner opens it.
void TableSource::refresh() {
    // An owner's refresh replaces the re-read here entirely, whether the query is open or not.
    if (refresh_) return refresh_();
    if (query_.isOpen()) unlessChangedByOthers([&] { query_.refresh(); });
}
