/*
 * Builds and runs the SQL that saves one row's edits to one table. lookUpTable asks the catalog
 * for the table's qualified name, its live columns by attnum and which of them belong to the
 * primary key. A RowSaver then turns RowImages into a parameterized UPDATE, INSERT or DELETE.
 * Every value travels as a numbered parameter appended by placeholder, so the SET or VALUES list
 * and the WHERE clause share one ParamValues and get their $n in the order they are built. Each
 * statement must report exactly one row; any other count ends in refuse, which throws
 * RowChangedError.
 */
#include "rowsaver.h"

#include "db_error.h"

namespace pg {
namespace {

// Appends the value and names its slot; size() is read after the push, so with two values already
// in params this one becomes $3.
QByteArray placeholder(ParamValues& params, std::optional<QByteArray> value) {
    params.push_back(std::move(value));
    return '$' + QByteArray::number(params.size());
}

// Puts the separator only between parts: {"a", "b"} with ", " gives "a, b".
QByteArray joined(const std::vector<QByteArray>& parts, const char* separator) {
    QByteArray text;
    for (const QByteArray& part : parts) {
        if (!text.isEmpty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace

// One result row per live user column (attnum > 0, not dropped), in attnum order; the oid and name
// repeat on each row. The left join keeps the columns of a table without a primary key, with the
// key flag coalesced to false, and $1::regclass lets the server resolve the name as typed.
TableInfo lookUpTable(Connection& connection, const QString& table) {
    static const QByteArray sql =
        "select c.oid, c.oid::regclass::text, a.attnum, quote_ident(a.attname),"
        "       coalesce(a.attnum = any(i.indkey), false)"
        "  from pg_class c"
        "  join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped"
        "  left join pg_index i on i.indrelid = c.oid and i.indisprimary"
        " where c.oid = $1::regclass"
        " order by a.attnum";
    const Result result = execute(connection, sql, {table.toUtf8()});
    TableInfo info;
    for (int row = 0; row < resultRowCount(result.get()); ++row) {
        info.oid = resultText(result.get(), row, 0).toUInt();
        info.sqlName = resultText(result.get(), row, 1);
        const int attnum = resultText(result.get(), row, 2).toInt();
        info.columns[attnum] = resultText(result.get(), row, 3);
        // Booleans come back as "t" or "f"; since rows are ordered by attnum, primaryKey lists
        // attnums in that order rather than the index's key order.
        if (resultText(result.get(), row, 4) == "t") info.primaryKey.push_back(attnum);
    }
    return info;
}

RowSaver::RowSaver(QString rowName, QByteArray table, std::vector<SavedColumn> columns, bool byCtid)
    : rowName_(std::move(rowName)),
      table_(std::move(table)),
      columns_(std::move(columns)),
      byCtid_(byCtid) {}

// Column names in columns() order, then ctid, which is the layout update and insert return; with
// neither, "returning 1" still gives one row to count.
QByteArray RowSaver::returningList() const {
    std::vector<QByteArray> names;
    for (const SavedColumn& column : columns_) names.push_back(column.sqlName);
    if (byCtid_) names.push_back("ctid");
    return names.empty() ? QByteArray("1") : joined(names, ", ");
}

// numeric is matched as double, and json and Memo columns as text; every other type uses its own
// equality.
Comparison comparisonFor(FieldKind kind, unsigned int typeOid) {
    constexpr unsigned int jsonOid = 114, numericOid = 1700;
    if (typeOid == numericOid) return Comparison::AsDouble;
    if (typeOid == jsonOid || kind == FieldKind::Memo) return Comparison::AsText;
    return Comparison::Typed;
}

// A double precision or real value's shortest text parses back to the value
// the column holds; a numeric one is held as its nearest double, which the
// server's own conversion of the column gives as well.
QByteArray RowSaver::whereRowIs(const RowImage& before, ParamValues& params) const {
    std::vector<QByteArray> conditions;
    // With byCtid the ctid takes the first parameter of the WHERE clause.
    if (byCtid_) conditions.push_back("ctid = " + placeholder(params, before.ctid));
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const SavedColumn& column = columns_[i];
        const auto& value = before.values[i];
        // A NULL read matches only through "is null", since NULL equals nothing; it takes no
        // parameter.
        if (!value) {
            conditions.push_back(column.sqlName + " is null");
            continue;
        }
        const QByteArray param = placeholder(params, value);
        switch (column.comparison) {
            case Comparison::Typed:
                conditions.push_back(column.sqlName + " = " + param);
                break;
            case Comparison::AsDouble:
                conditions.push_back(column.sqlName + "::float8 = " + param + "::float8");
                break;
            case Comparison::AsText:
                conditions.push_back(column.sqlName + "::text = " + param + "::text");
                break;
        }
    }
    // "true" keeps the statement valid SQL when there is no condition at all.
    return conditions.empty() ? QByteArray("true") : joined(conditions, " and ");
}

// Users read which row: "The currency XYZ was changed ...", by its key.
void RowSaver::refuse(const RowImage& row, const char* what) const {
    // Only non-null primary key values name the row. For a currency keyed "EUR" the message starts
    // "The currency EUR was changed"; with no key values it is just "The currency".
    QStringList key;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].inPrimaryKey && row.values[i]) key << QString::fromUtf8(*row.values[i]);
    const QString which =
        key.isEmpty() ? rowName_ : rowName_ + u' ' + key.join(QStringLiteral(", "));
    throw RowChangedError(
        QStringLiteral("The %1 was changed or deleted by another user; it was not %2")
            .arg(which, QLatin1String(what)));
}

// Only writable columns whose value differs are set, and their parameters are numbered before the
// WHERE ones. The WHERE clause matches the before image, so a row changed elsewhere since it was
// read matches nothing and the count of 0 is refused.
Result RowSaver::update(Connection& connection, const RowImage& before,
                        const RowImage& after) const {
    ParamValues params;
    std::vector<QByteArray> assignments;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].writable && after.values[i] != before.values[i])
            assignments.push_back(columns_[i].sqlName + " = " +
                                  placeholder(params, after.values[i]));
    // Nothing to change: no statement is sent.
    if (assignments.empty()) return nullptr;
    const QByteArray sql = "update " + table_ + " set " + joined(assignments, ", ") + " where " +
                           whereRowIs(before, params) + " returning " + returningList();
    Result result = execute(connection, sql, params);
    if (resultRowCount(result.get()) != 1) refuse(before, "saved");
    return result;
}

// assigned holds one flag per saved column; an unassigned column is left out so the server fills
// in its default, and with none assigned the statement uses DEFAULT VALUES.
Result RowSaver::insert(Connection& connection, const RowImage& row,
                        const std::vector<bool>& assigned) const {
    ParamValues params;
    std::vector<QByteArray> names, values;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!assigned[i]) continue;  // left to the column's default
        names.push_back(columns_[i].sqlName);
        values.push_back(placeholder(params, row.values[i]));
    }
    const QByteArray target =
        names.empty() ? " default values"
                      : " (" + joined(names, ", ") + ") values (" + joined(values, ", ") + ")";
    const QByteArray sql = "insert into " + table_ + target + " returning " + returningList();
    Result result = execute(connection, sql, params);
    if (resultRowCount(result.get()) != 1) refuse(row, "saved");
    return result;
}

// "returning 1" makes the row count say whether the matched row was deleted.
void RowSaver::remove(Connection& connection, const RowImage& before) const {
    ParamValues params;
    const QByteArray sql =
        "delete from " + table_ + " where " + whereRowIs(before, params) + " returning 1";
    const Result result = execute(connection, sql, params);
    if (resultRowCount(result.get()) != 1) refuse(before, "deleted");
}

}  // namespace pg
