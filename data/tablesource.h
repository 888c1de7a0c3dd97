#pragma once
// A query's rows as a grid's data source: the grid reads the query's result
// table in place, and edits made in the grid go through the query, which
// saves them to its table at once.
#include <functional>
#include <vector>

#include "grid/datasource.h"
#include "pg/query.h"

class TableSource : public grid::DataSource {
    Q_OBJECT
  public:
    enum class Access { ReadOnly, Editable };
    explicit TableSource(pg::Query& query, Access access = Access::ReadOnly,
                         QObject* parent = nullptr);

    pg::Query& query() const { return query_; }

    // The query's: every open, close, refresh and saved change is a new one.
    std::uint64_t generation() const override { return query_.generation(); }

    // The declared columns, also while the query is closed (then with no rows).
    int rowCount() const override;
    int columnCount() const override;
    QString columnName(int column) const override;
    grid::FieldType columnType(int column) const override;
    bool isNull(int row, int column) const override;
    double number(int row, int column) const override;
    qint64 integer(int row, int column) const override;
    qint64 julianDay(int row, int column) const override;
    qint64 msecs(int row, int column) const override;
    bool boolean(int row, int column) const override;
    QString text(int row, int column) const override;
    int decimalScale(int column) const override;
    qint64 decimalUnits(int row, int column) const override;

    bool hasTextIds(int column) const override;
    std::uint32_t textId(int row, int column) const override;
    std::uint32_t textIdCount(int column) const override;
    QString textOfId(int column, std::uint32_t id) const override;
    bool hasUtf8Texts(int column) const override { return hasTextIds(column); }
    std::string_view utf8OfId(int column, std::uint32_t id) const override;
    Utf8Texts utf8Texts(int column) const override;
    void readTextIds(int column, int first, int count, std::uint32_t* ids) const override;
    void readWholes(int column, int first, int count, qint64* values,
                    std::uint8_t* nulls) const override;

    bool isReadOnly() const override { return access_ == Access::ReadOnly; }
    grid::EditState editState() const override;
    int editRow() const override;
    void edit(int row) override;
    void setValue(int column, const QVariant& value) override;
    void post() override;
    void cancel() override;
    void insert(int beforeRow) override;
    void append() override;
    void remove(int row) override;
    void refresh() override;
    // Refresh as the grid's navigator asks it, done the owner's way (a
    // Search, a read on a job of its own) instead of a re-read here.
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

  private:
    struct Field {
        QString name;
        pg::FieldKind kind;
    };
    void requireEditable() const;
    template <typename Change>
    void unlessChangedByOthers(Change change);
    // The fields bound to the query's current table; binds them anew when
    // the table changed since, before any signal of the change arrives.
    const std::vector<Field>& fields() const;
    void rebind() const;
    const pg::Column* tableColumn(int column) const;

    pg::Query& query_;
    Access access_;
    std::function<void()> refresh_;
    mutable std::vector<Field> fields_;
    mutable std::vector<int> tableIndex_;  // per field, its column in the query's table
    mutable std::uint64_t boundGeneration_ = 0;
};
