/*
 * Runs a query's text and keeps its rows, and for an updatable query saves edits of the current
 * row back to its table. QueryRun copies the text, parameter values and declarations so that
 * fetchFrom can run apart from the Query. openWith or refreshWith then adopt the returned rows,
 * saver and ctids together. fetchFrom looks the table up, rewrites the text to read ctid when the
 * primary key is not fully read, and builds a RowSaver from result columns of that table. Editing
 * moves state_ from Browse to Edit or Insert. setValue writes into the Table, post sends the row
 * and copies back what the database returned, and cancel restores or removes it.
 */
#include "query.h"

#include <algorithm>

#include "db_error.h"
#include "fetch.h"
#include "rowsaver.h"
#include "sqltext.h"

namespace pg {
namespace {

// The name under which an updatable query on a table without a primary key
// reads each row's ctid beside its own columns; it never reaches the Table.
const QString kCtidColumn = QStringLiteral("wt_row_ctid");

// Runs the text with the row's ctid in front of its own columns:
// "select * from t" becomes "select ctid as wt_row_ctid, * from t".
QByteArray withRowCtid(const QString& queryName, const QByteArray& sql) {
    // start is where the text itself begins. Everything before the first trimmed character is
    // whitespace, so indexOf finds that character there. For "  select * from t", start is 2 and
    // the result is "  select ctid as wt_row_ctid, * from t".
    const QByteArray trimmed = sql.trimmed();
    const qsizetype start = sql.indexOf(trimmed.left(1));
    // The check ignores case and requires whitespace after "select", so "select*" and "selected"
    // are refused; empty text is refused too.
    const bool startsWithSelect = trimmed.left(6).toLower() == "select" && trimmed.size() > 6 &&
                                  QByteArray(" \t\r\n").contains(trimmed[6]);
    if (!startsWithSelect)
        throw DbError(QStringLiteral("%1: a query that saves to a table without a primary key "
                                     "must begin with select")
                          .arg(queryName));
    return sql.left(start + 6) + " ctid as " + kCtidColumn.toUtf8() + "," + sql.mid(start + 6);
}

}  // namespace

struct Query::Private {
    PlaceholderText sql;
    std::optional<RowSaver> saver;  // updatable queries, while open
    std::unique_ptr<Column> ctids;  // rows' ctids, when the saver goes by them
    RowImage before;                // the row as read, while it is edited
    std::vector<bool> assigned;     // saved columns given a value in the pending edit
};

Query::Query(QString name, Connection& connection, QStringList lines, FieldDefs declared,
             QueryOptions options, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      connection_(connection),
      lines_(std::move(lines)),
      declared_(std::move(declared)),
      options_(std::move(options)),
      d_(std::make_unique<Private>()) {
    // Placeholders are numbered once, at construction. Their names drive both the check in
    // setParam and the order of values in paramValues.
    d_->sql = numberPlaceholders(text());
}

Query::~Query() = default;

void Query::setParam(const QString& name, const QString& value) {
    if (!d_->sql.names.contains(name, Qt::CaseInsensitive))
        throw DbError(QStringLiteral("%1: Parameter '%2' not found").arg(name_, name));
    // Stored lowercased, so paramValues finds it whatever case the text or the caller used.
    params_[name.toLower()] = value;
}

namespace {

// libpq would end the text silently at a NUL character.
void refuseNul(const QString& text) {
    if (text.contains(QChar(0)))
        throw DbError(
            QStringLiteral("A text holds a NUL character (code 0), which the database "
                           "cannot take; nothing was sent"));
}

// Returns one value per placeholder name, in the order of names. It throws on the first name
// without a value or with a NUL.
ParamValues paramValues(const QString& queryName, const QStringList& names,
                        const std::map<QString, QString>& given) {
    ParamValues values;
    for (const QString& name : names) {
        const auto found = given.find(name.toLower());
        if (found == given.end())
            throw DbError(
                QStringLiteral("%1: no value given for parameter '%2'").arg(queryName, name));
        refuseNul(found->second);
        values.push_back(found->second.toUtf8());
    }
    return values;
}

// Gives the first declaration whose name matches without regard to case, or nullptr when the
// column was not declared.
const FieldDef* declarationOf(const FieldDefs& declared, const QString& column) {
    for (const FieldDef& def : declared)
        if (def.name.compare(column, Qt::CaseInsensitive) == 0) return &def;
    return nullptr;
}

}  // namespace

// paramValues runs in the initializer, so a missing value or a NUL raises before anything is
// fetched.
QueryRun::QueryRun(const Query& query)
    : name_(query.name_),
      sql_(query.d_->sql.sql),
      params_(paramValues(query.name_, query.d_->sql.names, query.params_)),
      declared_(query.declared_),
      options_(query.options_) {}

QueryRows QueryRun::fetchFrom(Connection& connection) const {
    std::optional<TableInfo> info;
    if (options_.updatable) info = lookUpTable(connection, options_.table);
    // Rows are found by ctid only for an updatable query whose table has no primary key or whose
    // declared columns leave part of it out.
    const bool byCtid = info && !primaryKeyIsRead(*info);
    TableBuilder builder(name_, declared_, byCtid ? kCtidColumn : QString());
    fetchInto(connection, byCtid ? withRowCtid(name_, sql_) : sql_, params_, true, builder);
    // The ctids member is left empty here; the table and the builder's hidden column fill the
    // first and third fields.
    QueryRows rows{builder.takeTable(), std::nullopt, builder.takeHidden()};
    if (info) rows.saver = makeSaver(*info, builder.sources(), rows.table, byCtid);
    return rows;
}

// Without declarations a query takes every column, the key among them.
bool QueryRun::primaryKeyIsRead(const TableInfo& info) const {
    // The key is held as attribute numbers that info.columns maps to names. With no declarations
    // every column is read.
    if (info.primaryKey.empty()) return false;
    if (declared_.empty()) return true;
    return std::all_of(info.primaryKey.begin(), info.primaryKey.end(), [&](int attnum) {
        const QByteArray name = info.columns.at(attnum);
        return std::any_of(declared_.begin(), declared_.end(), [&](const FieldDef& def) {
            // A declared name matches when it equals the column name exactly or equals it wrapped
            // in double quotes. This comparison is case-sensitive, unlike declarationOf.
            return def.name.toUtf8() == name || '"' + def.name.toUtf8() + '"' == name;
        });
    });
}

RowSaver QueryRun::makeSaver(const TableInfo& info, const std::vector<ColumnSource>& sources,
                             const Table& table, bool byCtid) const {
    std::vector<SavedColumn> saved;
    for (int i = 0; i < table.columnCount(); ++i) {
        const ColumnSource& source = sources[size_t(i)];
        // Skips result columns that are not a column of this table, so they are neither saved nor
        // settable.
        if (source.tableOid != info.oid || !info.columns.count(source.tableColumn)) continue;
        const FieldDef* def = declarationOf(declared_, table.column(i).name());
        const bool inKey =
            std::count(info.primaryKey.begin(), info.primaryKey.end(), source.tableColumn) > 0;
        // Each entry holds: the result index, the table's column name, writable unless declared
        // read-only, how values are compared, and whether the column is part of the key.
        saved.push_back({i, info.columns.at(source.tableColumn), !(def && def->readOnly),
                         comparisonFor(table.column(i).kind(), source.typeOid), inKey});
    }
    return RowSaver(options_.rowName, info.sqlName, std::move(saved), byCtid);
}

// The table, saver and ctids are replaced together; close passes empty rows, which clears the
// saver.
void Query::adopt(QueryRows rows) {
    table_ = std::move(rows.table);
    d_->saver = std::move(rows.saver);
    d_->ctids = std::move(rows.ctids);
}

void Query::open() {
    if (isOpen()) return;
    openWith(QueryRun(*this).fetchFrom(connection_));
}

void Query::openWith(QueryRows rows) {
    // An already open query takes new rows as a refresh does.
    if (isOpen()) return refreshWith(std::move(rows));
    adopt(std::move(rows));
    // The first row becomes current, or -1 when there are no rows.
    current_ = table_.rowCount() > 0 ? 0 : -1;
    modified_ = false;
    setState(RowState::Browse);
    emit opened();
    emit rowsChanged();
    emit currentRowChanged(current_);
}

void Query::close() {
    if (!isOpen()) return;
    adopt(QueryRows{});
    current_ = -1;
    modified_ = false;
    setState(RowState::Inactive);
    emit closed();
    emit rowsChanged();
    emit currentRowChanged(current_);
}

void Query::refresh() {
    if (!isOpen()) return open();
    // A modified pending row is saved before the re-read. If that save throws, nothing is fetched.
    settle();
    refreshWith(QueryRun(*this).fetchFrom(connection_));
}

void Query::refreshWith(QueryRows rows) {
    if (!isOpen()) return openWith(std::move(rows));
    // Dropping a pending new row first keeps it out of the key lookup; the key is then taken from
    // the old table before adopt replaces it.
    cancel();
    const int row = current_;
    const QList<QByteArray> key = rowKey(row);
    adopt(std::move(rows));
    current_ = findRow(key, row);
    emit rowsChanged();
    emit currentRowChanged(current_);
}

// What finds the same row again after a re-read: its primary key or its
// ctid; a read-only query keeps the row's position instead.
QList<QByteArray> Query::rowKey(int row) const {
    QList<QByteArray> key;
    // A read-only query gives an empty key, so findRow falls back to the former position.
    if (row < 0 || !d_->saver) return key;
    if (d_->saver->byCtid()) return {d_->ctids->serverText(row)};
    for (const SavedColumn& column : d_->saver->columns())
        if (column.inPrimaryKey) key.append(table_.column(column.tableColumn).serverText(row));
    return key;
}

int Query::findRow(const QList<QByteArray>& key, int formerRow) const {
    // A linear scan that builds each row's key. The cost grows with the rows times the key
    // columns.
    for (int row = 0; !key.isEmpty() && row < table_.rowCount(); ++row)
        if (rowKey(row) == key) return row;
    if (table_.rowCount() == 0) return -1;
    // With formerRow 10 and 4 new rows, the current row becomes 3.
    return std::clamp(formerRow, 0, table_.rowCount() - 1);
}

int Query::rowCount() const { return table_.rowCount(); }

void Query::setCurrentRow(int row) {
    // An empty table clamps to -1, since the bounds are -1 and -1; otherwise the row is clamped
    // into 0 .. rowCount() - 1.
    row = std::clamp(row, table_.rowCount() > 0 ? 0 : -1, table_.rowCount() - 1);
    if (row == current_) return;
    // settle may post, and a failed save throws before current_ changes.
    settle();
    current_ = row;
    emit currentRowChanged(current_);
}

int Query::columnIndex(const QString& column) const {
    const int index = table_.indexOf(column);
    if (index < 0) throw DbError(QStringLiteral("%1: Field '%2' not found").arg(name_, column));
    return index;
}

QVariant Query::value(const QString& column) const {
    const int index = columnIndex(column);
    // An unknown column raises even when there is no current row. With no row, the typed reads
    // give an empty or zero value.
    return current_ < 0 ? QVariant() : table_.column(index).value(current_);
}

QString Query::asText(const QString& column) const {
    const int index = columnIndex(column);
    return current_ < 0 ? QString() : table_.column(index).asText(current_);
}

qint64 Query::asInteger(const QString& column) const {
    const int index = columnIndex(column);
    return current_ < 0 ? 0 : table_.column(index).asInteger(current_);
}

double Query::asFloat(const QString& column) const {
    const int index = columnIndex(column);
    return current_ < 0 ? 0 : table_.column(index).asFloat(current_);
}

QDate Query::asDate(const QString& column) const {
    const int index = columnIndex(column);
    const Column& c = table_.column(index);
    // A NULL date gives an invalid QDate.
    return current_ < 0 || c.isNull(current_) ? QDate()
                                              : QDate::fromJulianDay(c.asJulianDay(current_));
}

bool Query::isNull(const QString& column) const {
    const int index = columnIndex(column);
    return current_ < 0 || table_.column(index).isNull(current_);
}

// --- editing -------------------------------------------------------------

void Query::requireEditable() const {
    if (!options_.updatable) throw DbError(QStringLiteral("Cannot modify a read-only dataset"));
    if (!isOpen())
        throw DbError(QStringLiteral("The list was not read; nothing in it can be changed"));
}

// Holds one entry per saved column in saver order, NULL as nullopt, otherwise the server text. It
// needs a saver, which an open updatable query has.
RowImage Query::imageOf(int row) const {
    RowImage image;
    for (const SavedColumn& column : d_->saver->columns()) {
        const Column& c = table_.column(column.tableColumn);
        image.values.push_back(c.isNull(row) ? std::nullopt : std::optional(c.serverText(row)));
    }
    if (d_->saver->byCtid() && row < d_->ctids->rowCount()) image.ctid = d_->ctids->serverText(row);
    return image;
}

void Query::beginPending(RowState state) {
    // The assigned flags are reset for each pending row; an insert names only the columns flagged
    // here.
    d_->assigned.assign(d_->saver->columns().size(), false);
    modified_ = false;
    setState(state);
}

void Query::edit() {
    requireEditable();
    // Does nothing in Edit or Insert. setValue calls edit on every value, so the before image is
    // taken only at the first change.
    if (state_ != RowState::Browse) return;
    if (current_ < 0) return append();  // nothing to edit: a new row instead
    d_->before = imageOf(current_);
    beginPending(RowState::Edit);
}

void Query::insert() {
    requireEditable();
    settle();
    // Inserts at the current row, or at 0 when there is none.
    startNewRow(std::max(current_, 0));
}

void Query::append() {
    requireEditable();
    settle();
    startNewRow(table_.rowCount());
}

void Query::startNewRow(int row) {
    table_.insertRow(row);
    // Keeps ctids parallel to the table's rows.
    if (d_->ctids) d_->ctids->insertNull(row);
    current_ = row;
    // modified_ starts false, so settle drops an untouched new row instead of saving it.
    beginPending(RowState::Insert);
    emit rowsChanged();
    emit currentRowChanged(current_);
}

std::size_t Query::writableColumn(int index) const {
    const auto& columns = d_->saver->columns();
    const auto saved = std::find_if(columns.begin(), columns.end(),
                                    [&](const SavedColumn& c) { return c.tableColumn == index; });
    if (saved == columns.end() || !saved->writable)
        throw DbError(
            QStringLiteral("Field '%1' cannot be modified").arg(table_.column(index).name()));
    return std::size_t(saved - columns.begin());
}

void Query::setValue(const QString& column, const QVariant& value) {
    requireEditable();
    const int index = columnIndex(column);
    // The checks run before edit(), so an unknown, unsaved or read-only column, or a text with a
    // NUL, raises without starting an edit.
    const std::size_t saved = writableColumn(index);
    if (value.typeId() == QMetaType::QString) refuseNul(value.toString());
    edit();
    modified_ = true;
    store(index, saved, value);
}

void Query::store(int index, std::size_t saved, const QVariant& value) {
    table_.setValue(current_, index, value);
    d_->assigned[saved] = true;
    emit rowChanged(current_);
}

void Query::checkRequired() const {
    for (const FieldDef& def : declared_) {
        if (!def.required) continue;
        const Column& c = table_.column(columnIndex(def.name));
        // A required column fails when it is NULL, or when it is a text column holding an empty
        // value.
        if (c.isNull(current_) ||
            (c.storage() == Storage::Text && c.serverText(current_).isEmpty()))
            throw DbError(QStringLiteral("Field '%1' must have a value").arg(def.name));
    }
}

void Query::post() {
    if (state_ != RowState::Edit && state_ != RowState::Insert) return;
    checkRequired();
    const RowImage after = imageOf(current_);
    // An update gets the row as read and as it is now, matching by the before image. An insert
    // gets the flags of the columns given a value.
    const Result saved = state_ == RowState::Edit
                             ? d_->saver->update(connection_, d_->before, after)
                             : d_->saver->insert(connection_, after, d_->assigned);
    // A DbError from the saver leaves state_ and modified_ as they were, so the row stays pending.
    if (saved) takeSavedRow(saved.get());
    modified_ = false;
    setState(RowState::Browse);
    emit rowChanged(current_);
}

// The row as the database now holds it, defaults and triggers included.
void Query::takeSavedRow(const pg_result* saved) {
    // The returned row holds the saved columns in saver order, with the ctid in the column after
    // them.
    const auto& columns = d_->saver->columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Column& c = table_.mutableColumn(columns[i].tableColumn);
        if (resultIsNull(saved, 0, int(i))) {
            c.setNull(current_);
        } else {
            const QByteArray text = resultText(saved, 0, int(i));
            c.setRaw(current_, text.constData(), int(text.size()));
        }
    }
    if (d_->saver->byCtid()) {
        const QByteArray ctid = resultText(saved, 0, int(columns.size()));
        d_->ctids->setRaw(current_, ctid.constData(), int(ctid.size()));
    }
}

void Query::cancel() {
    // Insert removes the new row and Edit restores the before image; Browse and Inactive return at
    // once without touching the state.
    if (state_ == RowState::Insert) {
        removeRow(current_);
    } else if (state_ == RowState::Edit) {
        restore(d_->before);
        emit rowChanged(current_);
    } else {
        return;
    }
    modified_ = false;
    setState(RowState::Browse);
}

void Query::restore(const RowImage& image) {
    // Writes back only the saved columns; image.values is indexed like the saver's columns.
    const auto& columns = d_->saver->columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Column& c = table_.mutableColumn(columns[i].tableColumn);
        if (image.values[i])
            c.setRaw(current_, image.values[i]->constData(), int(image.values[i]->size()));
        else
            c.setNull(current_);
    }
}

void Query::removeRow(int row) {
    table_.removeRow(row);
    if (d_->ctids) d_->ctids->remove(row);
    // Keeps current_ within range: removing the last of 5 rows while on it moves to row 3, and an
    // empty table gives -1.
    current_ = std::min(current_, table_.rowCount() - 1);
    emit rowsChanged();
    emit currentRowChanged(current_);
}

void Query::deleteCurrent() {
    requireEditable();
    // A new row never reached the database, so deleting it only drops it.
    if (state_ == RowState::Insert) return cancel();
    if (current_ < 0) return;
    // Cancelling first restores the values as read, so the delete matches the row the database
    // holds.
    cancel();
    d_->saver->remove(connection_, imageOf(current_));
    removeRow(current_);
}

void Query::settle() {
    if (state_ != RowState::Edit && state_ != RowState::Insert) return;
    // Moving away, inserting, appending and refreshing all rely on this to save or drop the
    // pending row first.
    modified_ ? post() : cancel();
}

void Query::setState(RowState state) {
    // stateChanged is emitted only on an actual change.
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state_);
}

}  // namespace pg
