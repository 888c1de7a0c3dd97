#pragma once
// What the grid reads its rows from. The grid holds no data and knows no
// database: a result table, a query or a vector in memory is adapted to this
// interface. Reads are typed and per cell so an adapter is a few lines and a
// million rows are read without an object per cell.
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <string_view>

namespace grid {

enum class FieldType : std::uint8_t { Text, Integer, Float, Date, DateTime, Boolean };

// Browse: no pending change; Edit: a row's values are being changed;
// Insert: a new row is being filled in.
enum class EditState : std::uint8_t { Browse, Edit, Insert };

class DataSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~DataSource() override = default;

    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual FieldType columnType(int column) const = 0;
    // -1 when there is no column of that name (names compare ignoring case).
    int indexOf(const QString& name) const;

    // Changes whenever the rows or columns may have changed: a load, a close,
    // a value set, a row inserted or removed. Everything derived from the
    // rows records the generation it was built from and is rebuilt when it
    // differs, whatever the order the signals below arrive in, or whether
    // one arrives at all. A source whose rows never change keeps the default.
    virtual std::uint64_t generation() const { return generation_; }

    // Typed reads. A NULL reads as 0, false, day 0 or an empty text; callers
    // ask isNull first where it matters.
    virtual bool isNull(int row, int column) const = 0;
    virtual double number(int row, int column) const = 0;   // Float (and Integer)
    virtual qint64 integer(int row, int column) const = 0;  // Integer
    // Date (QDate::toJulianDay); the infinities as in core/infinitedate.h.
    virtual qint64 julianDay(int row, int column) const = 0;
    // DateTime, ms since the epoch; the infinities as dates' are.
    virtual qint64 msecs(int row, int column) const = 0;
    virtual bool boolean(int row, int column) const = 0;  // Boolean
    virtual QString text(int row, int column) const = 0;  // Text
    // Exact numbers: a Float column of decimals (a query's numeric) gives
    // the scale of its units, and each row's value in units of 10^-scale
    // with the special values of core/decimal.h; -1 for doubles.
    virtual int decimalScale(int column) const;
    virtual qint64 decimalUnits(int row, int column) const;
    // Rows first .. first + count - 1 of a column that is not text, each as
    // the whole number it sorts by (units of exact numbers, the Julian day,
    // msecs, 0 or 1, the integer), in one call; nulls[i] set for a NULL.
    virtual void readWholes(int column, int first, int count, qint64* values,
                            std::uint8_t* nulls) const;
    // The value of any type, null-aware; for editing and small uses: a
    // decimal as a wt::Decimal, an infinite date as a wt::InfiniteDate.
    QVariant value(int row, int column) const;

    // Optional text dictionary: when a text column reports ids, equal texts
    // share one id (0 for NULL, others 1..textIdCount-1), so the grid judges
    // and sorts each distinct text once instead of once per row.
    virtual bool hasTextIds(int column) const;
    virtual std::uint32_t textId(int row, int column) const;
    virtual std::uint32_t textIdCount(int column) const;
    virtual QString textOfId(int column, std::uint32_t id) const;
    // Optionally the dictionary's texts as the UTF-8 the source keeps them
    // in (a query's result does), so that the grid folds and measures a
    // million texts without a QString each; valid while the generation lasts.
    virtual bool hasUtf8Texts(int column) const;
    virtual std::string_view utf8OfId(int column, std::uint32_t id) const;
    // Optionally all of them in one buffer, as a query's result keeps them:
    // the text of id i is bytes[offsets[i], offsets[i + 1]). A million
    // texts are then folded and ranked without a call each.
    struct Utf8Texts {
        const char* bytes = nullptr;
        const std::uint32_t* offsets = nullptr;
    };
    virtual Utf8Texts utf8Texts(int column) const;
    // The ids of rows first .. first + count - 1 in one call.
    virtual void readTextIds(int column, int first, int count, std::uint32_t* ids) const;

    // Optional editing. A read-only source keeps the defaults, which refuse
    // every change with wt::Error. Rows are addressed by their index here.
    virtual bool isReadOnly() const;
    virtual EditState editState() const;
    virtual int editRow() const;  // the row being edited or inserted, else -1
    virtual void edit(int row);
    // Sets a value of the edited or inserted row; a null QVariant sets NULL.
    virtual void setValue(int column, const QVariant& value);
    virtual void post();                 // saves the pending change; raises wt::Error when refused
    virtual void cancel();               // drops the pending change
    virtual void insert(int beforeRow);  // a new row in place of beforeRow
    virtual void append();               // a new row at the end
    virtual void remove(int row);
    // Reloads the rows from wherever they come from.
    virtual void refresh();

  protected:
    // Sources that keep their rows here call this on every change of them.
    void changeGeneration() { ++generation_; }

  signals:
    // Rows were added, removed or re-read: everything derived is stale.
    void rowsReset();
    // The values of one row changed.
    void rowChanged(int row);
    void editStateChanged();

  private:
    std::uint64_t generation_ = 1;
};

}  // namespace grid
