/*
 * Keeps rows in memory as one Store per column: text columns hold a dictionary id per row, Float
 * columns with a negative scale hold doubles, and every other column holds an int64 (Julian day,
 * epoch milliseconds, 0 or 1, decimal units or a plain integer) plus a null flag. Loading through
 * addRow and editing both go through insertNullRow, eraseRow and store, and each of these calls
 * changeGeneration. Editing is a state machine: edit snapshots the row into original_, setValue
 * writes to editRow_, post checks required columns and saveCheck_ before returning to Browse, and
 * cancel restores the snapshot or erases an inserted row.
 */
#include "memorysource.h"

#include <QDate>
#include <QDateTime>
#include <string>

#include "core/decimal.h"
#include "core/errors.h"
#include "core/infinitedate.h"
#include "format.h"

namespace grid {

// Texts keep a dictionary (id 0 is NULL); every other type keeps an int64 or
// a double per row plus a null flag.
struct MemorySource::Store {
    // One id per row, indexing texts and utf8Texts; id 0 marks a null cell.
    std::vector<std::uint32_t> ids;
    // Index 0 is a null QString that is never put into idOfText, so idOf never hands out 0.
    // Entries are only appended, so an id stays valid after its rows are erased, until clear
    // replaces the Store.
    std::vector<QString> texts{QString()};
    // A UTF-8 copy at the same index as texts, so utf8OfId returns a view without converting on
    // each read.
    std::vector<std::string> utf8Texts{std::string()};
    QHash<QString, std::uint32_t> idOfText;
    std::vector<qint64> integers;
    std::vector<double> numbers;
    std::vector<bool> nulls;

    // Interns a text: an equal string returns its existing id, and a new one gets texts.size() as
    // its id. In a fresh Store the first text gets 1 and the next distinct text gets 2.
    std::uint32_t idOf(const QString& text) {
        auto found = idOfText.constFind(text);
        if (found != idOfText.constEnd()) return *found;
        const auto id = std::uint32_t(texts.size());
        texts.push_back(text);
        utf8Texts.push_back(text.toStdString());
        idOfText.insert(text, id);
        return id;
    }
};

namespace {

// An InfiniteDate gives its day() to Date and DateTime columns and 0 to any other type; other
// values are converted by the column type.
qint64 integerOf(FieldType type, const QVariant& value) {
    if (value.typeId() == qMetaTypeId<wt::InfiniteDate>())
        return type == FieldType::Date || type == FieldType::DateTime
                   ? value.value<wt::InfiniteDate>().day()
                   : 0;
    switch (type) {
        case FieldType::Date:
            return value.toDate().toJulianDay();
        case FieldType::DateTime:
            return value.toDateTime().toMSecsSinceEpoch();
        case FieldType::Boolean:
            return value.toBool() ? 1 : 0;
        default:
            return value.toLongLong();
    }
}

// A value in units of 10^-scale: a Decimal as it is, a double by its
// shortest digits; refused when it has more decimals than the column.
qint64 unitsOf(const QVariant& value, int scale) {
    const wt::Decimal decimal =
        value.typeId() == qMetaTypeId<wt::Decimal>()
            ? value.value<wt::Decimal>()
            : *readDecimal(QString::number(value.toDouble(), 'g', 17), QLocale::c());
    // A non-finite decimal returns its units unscaled.
    if (!decimal.isFinite()) return decimal.units();
    // Example for a scale-2 column: 1.500 (units 1500, scale 3) has divisor 10 and gives 150;
    // 1.505 leaves remainder 5 and throws.
    if (decimal.scale() > scale) {
        const __int128 divisor = wt::powerOfTen(decimal.scale() - scale);
        if (decimal.units() % divisor != 0)
            throw wt::Error(
                QStringLiteral("%1 has more than %2 decimals").arg(decimal.toString()).arg(scale));
        return qint64(decimal.units() / divisor);
    }
    // Example for a scale-2 column: 1.5 (units 15, scale 1) is multiplied by 10 to give 150.
    return qint64(decimal.units() * wt::powerOfTen(scale - decimal.scale()));
}

}  // namespace

MemorySource::MemorySource(std::vector<MemoryColumn> columns, QObject* parent)
    : DataSource(parent), columns_(std::move(columns)), stores_(columns_.size()) {}

MemorySource::~MemorySource() = default;

// Reserves only the vectors that store will write for each column, using the same Text, doubles
// and integers split.
void MemorySource::reserve(int rows) {
    for (size_t c = 0; c < columns_.size(); ++c) {
        Store& s = stores_[c];
        if (columns_[c].type == FieldType::Text) {
            s.ids.reserve(size_t(rows));
        } else if (isDoubles(int(c))) {
            s.numbers.reserve(size_t(rows));
            s.nulls.reserve(size_t(rows));
        } else {
            s.integers.reserve(size_t(rows));
            s.nulls.reserve(size_t(rows));
        }
    }
}

// Appends a null row and then fills it; trailing values that are missing stay null and extra
// values are ignored. The method does not check readOnly_.
void MemorySource::addRow(const std::vector<QVariant>& values) {
    insertNullRow(rows_);
    for (int c = 0; c < columnCount() && c < int(values.size()); ++c)
        store(rows_ - 1, c, values[size_t(c)]);
}

// Replacing every Store also drops the text dictionaries, so ids start again from 1. Only
// editStateChanged can be emitted, and only if the state was not already Browse.
void MemorySource::clear() {
    changeGeneration();
    stores_.assign(columns_.size(), Store());
    rows_ = 0;
    setState(EditState::Browse, -1);
}

// row must lie in [0, rows_]. Text cells get id 0; other cells get a zero value with the null flag
// set.
void MemorySource::insertNullRow(int row) {
    changeGeneration();
    for (size_t c = 0; c < columns_.size(); ++c) {
        Store& s = stores_[c];
        if (columns_[c].type == FieldType::Text) {
            s.ids.insert(s.ids.begin() + row, 0);
            continue;
        }
        if (isDoubles(int(c)))
            s.numbers.insert(s.numbers.begin() + row, 0.0);
        else
            s.integers.insert(s.integers.begin() + row, 0);
        s.nulls.insert(s.nulls.begin() + row, true);
    }
    ++rows_;
}

// row must be below rows_. Dictionary entries of the erased texts are kept.
void MemorySource::eraseRow(int row) {
    changeGeneration();
    for (size_t c = 0; c < columns_.size(); ++c) {
        Store& s = stores_[c];
        if (columns_[c].type == FieldType::Text) {
            s.ids.erase(s.ids.begin() + row);
            continue;
        }
        if (isDoubles(int(c)))
            s.numbers.erase(s.numbers.begin() + row);
        else
            s.integers.erase(s.integers.begin() + row);
        s.nulls.erase(s.nulls.begin() + row);
    }
    --rows_;
}

// A QVariant counts as null when it is invalid or isNull. A null text becomes id 0; any other null
// value is stored as zero with the flag set.
void MemorySource::store(int row, int column, const QVariant& value) {
    changeGeneration();
    Store& s = stores_[size_t(column)];
    const FieldType type = columns_[size_t(column)].type;
    const bool null = !value.isValid() || value.isNull();
    if (type == FieldType::Text) {
        s.ids[size_t(row)] = null ? 0 : s.idOf(value.toString());
        return;
    }
    s.nulls[size_t(row)] = null;
    if (isDoubles(column))
        s.numbers[size_t(row)] = null ? 0.0 : value.toDouble();
    else if (type == FieldType::Float)
        s.integers[size_t(row)] = null ? 0 : unitsOf(value, columns_[size_t(column)].scale);
    else
        s.integers[size_t(row)] = null ? 0 : integerOf(type, value);
}

QString MemorySource::columnName(int column) const { return columns_[size_t(column)].name; }
FieldType MemorySource::columnType(int column) const { return columns_[size_t(column)].type; }

// Text columns have no null flags; id 0 is their null.
bool MemorySource::isNull(int row, int column) const {
    const Store& s = stores_[size_t(column)];
    if (columns_[size_t(column)].type == FieldType::Text) return s.ids[size_t(row)] == 0;
    return s.nulls[size_t(row)];
}

// Exact Float units are divided back by their scale, e.g. 150 at scale 2 gives 1.5.
double MemorySource::number(int row, int column) const {
    const Store& s = stores_[size_t(column)];
    if (isDoubles(column)) return s.numbers[size_t(row)];
    if (columns_[size_t(column)].type == FieldType::Float)
        return wt::Decimal(s.integers[size_t(row)], decimalScale(column)).toDouble();
    return double(s.integers[size_t(row)]);
}

// Returns the column's own scale for any Float column (negative for doubles columns) and -1 for
// every other type.
int MemorySource::decimalScale(int column) const {
    return columns_[size_t(column)].type == FieldType::Float ? columns_[size_t(column)].scale : -1;
}

qint64 MemorySource::decimalUnits(int row, int column) const { return integer(row, column); }

// This one test decides between numbers and integers in reserve, insertNullRow, eraseRow, store
// and number, so those methods always agree on a column's layout.
bool MemorySource::isDoubles(int column) const {
    return columns_[size_t(column)].type == FieldType::Float && columns_[size_t(column)].scale < 0;
}

// Reads integers with no type check, so column must be neither Text nor doubles.
qint64 MemorySource::integer(int row, int column) const {
    return stores_[size_t(column)].integers[size_t(row)];
}
qint64 MemorySource::julianDay(int row, int column) const { return integer(row, column); }
qint64 MemorySource::msecs(int row, int column) const { return integer(row, column); }
bool MemorySource::boolean(int row, int column) const { return integer(row, column) != 0; }

// Null cells map to the null QString at texts[0].
QString MemorySource::text(int row, int column) const {
    const Store& s = stores_[size_t(column)];
    return s.texts[s.ids[size_t(row)]];
}

bool MemorySource::hasTextIds(int column) const {
    return columns_[size_t(column)].type == FieldType::Text;
}
std::uint32_t MemorySource::textId(int row, int column) const {
    return stores_[size_t(column)].ids[size_t(row)];
}
// The count includes id 0 and ids whose texts no longer appear in any row.
std::uint32_t MemorySource::textIdCount(int column) const {
    return std::uint32_t(stores_[size_t(column)].texts.size());
}
QString MemorySource::textOfId(int column, std::uint32_t id) const {
    return stores_[size_t(column)].texts[id];
}
std::string_view MemorySource::utf8OfId(int column, std::uint32_t id) const {
    return stores_[size_t(column)].utf8Texts[id];
}

void MemorySource::requireWritable() const {
    if (readOnly_) throw wt::Error(QStringLiteral("Cannot modify a read-only dataset"));
}

void MemorySource::requireEditing() const {
    if (state_ == EditState::Browse)
        throw wt::Error(QStringLiteral("Dataset not in edit or insert mode"));
}

// Emits editStateChanged only when the state or the row actually changes.
void MemorySource::setState(EditState state, int row) {
    if (state == state_ && row == editRow_) return;
    state_ = state;
    editRow_ = row;
    emit editStateChanged();
}

// A pending edit is posted first, and a refusal throws before anything else changes. The snapshot
// taken here is what cancel writes back.
void MemorySource::edit(int row) {
    requireWritable();
    if (state_ != EditState::Browse) post();
    original_.clear();
    for (int c = 0; c < columnCount(); ++c) original_.push_back(value(row, c));
    setState(EditState::Edit, row);
}

void MemorySource::setValue(int column, const QVariant& value) {
    requireEditing();
    store(editRow_, column, value);
    emit rowChanged(editRow_);
}

// If a required field is empty or saveCheck_ throws, the state stays Edit or Insert so the row can
// be corrected.
void MemorySource::post() {
    if (state_ == EditState::Browse) return;
    for (int c = 0; c < columnCount(); ++c)
        if (columns_[size_t(c)].required && isNull(editRow_, c))
            throw wt::Error(QStringLiteral("Field '%1' must have a value").arg(columnName(c)));
    if (saveCheck_) saveCheck_(editRow_);
    setState(EditState::Browse, -1);
}

// An inserted row is erased; an edited row gets each original value written back through store,
// which also calls changeGeneration.
void MemorySource::cancel() {
    if (state_ == EditState::Browse) return;
    const int row = editRow_;
    if (state_ == EditState::Insert) {
        eraseRow(row);
        setState(EditState::Browse, -1);
        emit rowsReset();
        return;
    }
    for (int c = 0; c < columnCount(); ++c) store(row, c, original_[size_t(c)]);
    setState(EditState::Browse, -1);
    emit rowChanged(row);
}

// The position is clamped to [0, rows_]: with 5 rows, 99 inserts at 5 (the end) and -3 inserts at
// 0.
void MemorySource::insert(int beforeRow) {
    requireWritable();
    if (state_ != EditState::Browse) post();
    const int row = std::clamp(beforeRow, 0, rows_);
    insertNullRow(row);
    setState(EditState::Insert, row);
    emit rowsReset();
}

void MemorySource::append() { insert(rows_); }

// Removing the row being inserted is the same as cancel. Otherwise the state returns to Browse
// before the erase.
void MemorySource::remove(int row) {
    requireWritable();
    if (state_ == EditState::Insert && row == editRow_) return cancel();
    setState(EditState::Browse, -1);
    eraseRow(row);
    emit rowsReset();
}

// cancel runs first, so an unposted edit or insert never survives a reload.
void MemorySource::refresh() {
    cancel();
    if (reloader_) reloader_();
    emit rowsReset();
}

}  // namespace grid
