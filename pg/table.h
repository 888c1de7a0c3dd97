#pragma once
// Result storage: one typed column per result column, no object per cell.
// Numbers are held as numbers, dates as day numbers, and texts through a
// per-column dictionary, so a text repeated over many rows is stored once.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fields.h"

namespace pg {

// How a column holds its values; several kinds share one storage.
enum class Storage : std::uint8_t { Text, Integer, Float, Date, DateTime, Time, Boolean };
Storage storageOf(FieldKind kind);

class Column {
  public:
    virtual ~Column() = default;

    const QString& name() const { return name_; }
    // The result column's kind (a declared column binds to a kind of its group).
    FieldKind kind() const { return kind_; }
    Storage storage() const { return storage_; }
    virtual int rowCount() const = 0;

    virtual bool isNull(int row) const = 0;
    // Typed reads; a NULL reads as 0, false, an invalid date or empty text.
    virtual double asFloat(int row) const = 0;
    virtual qint64 asInteger(int row) const = 0;
    virtual bool asBoolean(int row) const = 0;
    // Date as a Julian day number (QDate::toJulianDay); 0 for NULL.
    virtual qint64 asJulianDay(int row) const = 0;
    // Date and time as milliseconds since the epoch: a timestamp's wall-clock
    // time counted as if it were UTC, a timestamp with time zone's instant;
    // a time of day as milliseconds since midnight.
    virtual qint64 asMSecs(int row) const = 0;
    virtual QString asText(int row) const = 0;
    // Exact numbers (numeric): the scale of the column's units, -1 for a
    // column of other values; a row's value in units of 10^-scale, with
    // the special values of core/decimal.h.
    virtual int decimalScale() const { return -1; }
    virtual qint64 asUnits(int) const { return 0; }
    // Null-aware value for small, non-hot uses (editing, tests): a numeric
    // as a wt::Decimal, an infinite date as a wt::InfiniteDate.
    QVariant value(int row) const;

    // Text columns: the dictionary id of a row's text (0 for NULL) and the
    // texts by id, so filters can judge each distinct text once.
    virtual std::uint32_t textId(int row) const;
    virtual std::uint32_t textIdCount() const;  // ids are 1..count-1
    virtual QString textOfId(std::uint32_t id) const;
    // The stored UTF-8 of a text by id, valid until the column changes; all
    // of them in one buffer (text i: bytes[offsets[i], offsets[i + 1])).
    virtual std::string_view utf8OfId(std::uint32_t id) const;
    virtual std::pair<const char*, const std::uint32_t*> utf8Texts() const { return {}; }
    // The text ids of rows first .. first + count - 1.
    virtual void readTextIds(int first, int count, std::uint32_t* ids) const;
    // Rows first .. first + count - 1 as whole numbers, as a grid orders
    // them: units of exact numbers, Julian days, msecs since the epoch, 0
    // or 1, integers; nulls[i] set for a NULL.
    virtual void readWholes(int first, int count, qint64* values, std::uint8_t* nulls) const;

    // Storage side, for Table and the query layer. A raw value is the server's
    // text form of the result column's type, as libpq delivers it.
    virtual void appendRaw(const char* text, int length) = 0;
    virtual void appendNull() = 0;
    virtual void setRaw(int row, const char* text, int length) = 0;
    // A NULL for an invalid QVariant, a null QString, an invalid date or time,
    // and for an empty text in a column that is not a text.
    virtual void setVariant(int row, const QVariant& value) = 0;
    virtual void setNull(int row) = 0;
    virtual void insertNull(int row) = 0;
    virtual void remove(int row) = 0;
    // The value as the server reads it back for the column's type (what a
    // save sends); only for rows that are not NULL.
    virtual QByteArray serverText(int row) const = 0;
    virtual std::size_t memoryBytes() const = 0;
    // Gives back spare capacity once a fetch has ended.
    virtual void squeeze() = 0;

  protected:
    static bool isNullVariant(const QVariant& value);
    Column(QString name, FieldKind kind)
        : name_(std::move(name)), kind_(kind), storage_(storageOf(kind)) {}

  private:
    QString name_;
    FieldKind kind_;
    Storage storage_;
};

// An empty column of the storage that a kind takes; the column's kind is the
// result column's kind. A decimal scale of 0 or more makes a column of exact
// numbers (a numeric, whose scale grows as its values need).
std::unique_ptr<Column> makeColumn(QString name, FieldKind kind, int decimalScale = -1);

class Table {
  public:
    Table();
    ~Table();
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;

    int rowCount() const;
    int columnCount() const { return int(columns_.size()); }
    const Column& column(int index) const { return *columns_[size_t(index)]; }
    // -1 when the table has no such column.
    int indexOf(const QString& name) const;
    std::size_t memoryBytes() const;
    // Changes with every change of the rows or columns, and differs between
    // any two tables, so what was computed from a table can tell whether it
    // is still the table's (a table that replaces another never repeats its
    // generation).
    std::uint64_t generation() const { return generation_; }

    // Editing, for updatable queries; values are null-aware QVariants.
    void setValue(int row, int column, const QVariant& value);
    int appendRow();  // a row of NULLs; returns its index
    void insertRow(int row);
    void removeRow(int row);

    // For the fetching code of the query layer.
    void addColumn(std::unique_ptr<Column> column);
    Column& mutableColumn(int index) {
        ++generation_;
        return *columns_[size_t(index)];
    }
    void squeeze();

  private:
    std::vector<std::unique_ptr<Column>> columns_;
    // A serial per table content in the high half, changes counted below it.
    std::uint64_t generation_;
};

}  // namespace pg
