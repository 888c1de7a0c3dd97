/*
 * Checks the grid model against a reference that recomputes the listing from scratch. generate
 * turns a seed into a weighted list of random operations. run builds a Driver that owns a
 * DriverSource, a grid::GridModel over it and a Reference over the same source, applies each
 * operation to both, and compares their line-by-line views after every step. Reference relists at
 * each source signal and after each operation, then finds its focus and bookmark again by record
 * values or key fields. shrink drops chunks of operations while run still reports a difference,
 * and report replays the kept subset to print its steps and the first line that differs.
 */
#include "modelcheck.h"

#include <QCollator>
#include <QDate>
#include <algorithm>
#include <exception>
#include <random>
#include <sstream>

#include "core/decimal.h"
#include "core/errors.h"
#include "core/infinitedate.h"
#include "core/number.h"
#include "fixtures.h"
#include "grid/filter.h"
#include "grid/format.h"
#include "grid/navigation.h"

namespace modelcheck {

namespace {

using grid::EditState;
using grid::FieldType;
using grid::RowKind;
using grid::SortKey;
using gridtest::Column;

// Every loop over columns and every modulo that picks a column uses this count, so randomValue and
// filterChoice must handle each index below it.
constexpr int columnCount = 6;
// The number of rows Page Up and Page Down move: the model pages through grid::rowsAway and the
// reference through refRowsAway, both with this count.
constexpr int pageRows = 5;

// ---------------------------------------------------------------------------
// Data: few distinct values, so filters, groups and equal sort keys meet
// often; texts that differ only in case, patterns' characters in the data,
// NULLs everywhere.

// Amounts in cents, with the limits of numeric(18,2) and the special values
// among them; a source of doubles reads the others as the doubles nearest.
QVariant randomAmount(std::mt19937_64& random) {
    using namespace wt::units;
    // Half the draws take an entry from this table; the other half are uniform whole cents in
    // -100000..100000, which is -1000.00..1000.00.
    static const qint64 units[] = {50,
                                   1000,
                                   1250,
                                   9999,
                                   123456,
                                   -300,
                                   1,
                                   kNaN,
                                   kInfinity,
                                   kMinusInfinity,
                                   999999999999999999,
                                   -999999999999999999,
                                   -999999999999999398};
    // The table branch calls random() twice, once for parity and once for the index, so which
    // branch is taken shifts every later draw from the same generator.
    const qint64 chosen =
        random() % 2 == 0 ? units[random() % std::size(units)] : qint64(random() % 200001) - 100000;
    // The chosen count is read as units at scale 2, so 1250 becomes 12.50 and -300 becomes -3.00.
    return QVariant::fromValue(wt::Decimal(chosen, 2));
}

// Days around the year's start, the infinities and one before Christ.
QVariant randomDay(std::mt19937_64& random) {
    // One draw in ten gives an infinite date, with its flag taken from one more draw. One in ten
    // gives the single far-past day, and the remaining eight give one of five consecutive days, so
    // rows often share a date group.
    switch (random() % 10) {
        case 0:
            return QVariant::fromValue(wt::InfiniteDate{random() % 2 == 0});
        case 1:
            return QDate(-4714, 11, 24);
        default:
            return QDate(2024, 1, 1).addDays(qint64(random() % 5));
    }
}

// Any column is NULL one time in eight, checked before the column's own draw. The partner texts
// include case variants of one name, an empty text and the pattern characters % and _, so both
// matching and collation ties are exercised.
QVariant randomValue(int column, std::mt19937_64& random) {
    if (random() % 8 == 0) return {};
    static const QString partners[] = {"Alfa SRL", "alfa srl",  "ALFA SRL",   "Beta SA",
                                       "Gamma_1",  "50% Delta", "Ärger GmbH", "ärger gmbh",
                                       "",         "Zeta",      "O'Brien",    "\u212Aelvin SA",
                                       "kelvin sa"};
    static const QString currencies[] = {"EUR", "LEI", "USD", "eur"};
    // Column(column) casts to the fixture's column enum; an index that no case handles falls
    // through to the NULL return below the switch.
    switch (Column(column)) {
        case gridtest::Partner:
            return partners[random() % std::size(partners)];
        case gridtest::DocDate:
            return randomDay(random);
        case gridtest::Value:
            return randomAmount(random);
        case gridtest::Days:
            // Whole numbers 0..4, stored as qint64.
            return qint64(random() % 5);
        case gridtest::Currency:
            return currencies[random() % std::size(currencies)];
        case gridtest::Paid:
            return random() % 2 == 0;
    }
    return {};
}

// The row count is picked from the sizes table, so an empty source or a single row is drawn as
// often as forty rows. A single generator seeded with the seed draws every value, so one seed
// always gives the same rows, and Reload passes op.a as the seed for new data.
std::vector<std::vector<QVariant>> randomRows(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    static const int sizes[] = {0, 1, 3, 8, 15, 25, 40};
    const int count = sizes[random() % std::size(sizes)];
    std::vector<std::vector<QVariant>> rows;
    for (int row = 0; row < count; ++row) {
        std::vector<QVariant> values;
        for (int column = 0; column < columnCount; ++column)
            values.push_back(randomValue(column, random));
        rows.push_back(std::move(values));
    }
    return rows;
}

// A source whose rows are replaced the ways a query's are: the state change
// announced before the rows (as a query opening again does), only the rows,
// or nothing at all.
class DriverSource : public grid::MemorySource {
  public:
    // perform builds this from op.b % 3, so the order of the enumerators decides the mapping: 0 is
    // StateFirst, 1 RowsOnly, 2 Nothing.
    enum class Announce { StateFirst, RowsOnly, Nothing };
    // Exact: the amounts as numeric(18,2) holds them; otherwise as doubles.
    DriverSource(bool dictionary, bool exact)
        : MemorySource(columns(exact)), dictionary_(dictionary), exact_(exact) {
        // The driver edits, inserts and deletes rows through this source, so it is opened for
        // writing here.
        setReadOnly(false);
    }
    // Amounts are converted on the way in, so the model and the reference, which read the same
    // source, see the same double or NULL. In exact mode the Decimal is kept as generated.
    void addRow(std::vector<QVariant> values) {
        if (!exact_) values[gridtest::Value] = doubleOf(values[gridtest::Value]);
        MemorySource::addRow(values);
    }
    // Edited amounts go through the same conversion as added rows, so a double source never holds
    // a Decimal.
    void setValue(int column, const QVariant& value) override {
        MemorySource::setValue(column,
                               column == gridtest::Value && !exact_ ? doubleOf(value) : value);
    }
    // Even seeds turn this on, so runs cover the base's text ids and their absence.
    bool hasTextIds(int column) const override {
        return dictionary_ && MemorySource::hasTextIds(column);
    }
    // The rows are refilled without a signal per row. With StateFirst, editStateChanged comes
    // before rowsReset; with RowsOnly, only rowsReset; with Nothing, no signal at all. In that
    // last case the reference still relists afterwards in Driver::apply.
    void replaceRows(const std::vector<std::vector<QVariant>>& rows, Announce announce) {
        clear();
        for (const auto& row : rows) addRow(row);
        if (announce == Announce::StateFirst) emit editStateChanged();
        if (announce != Announce::Nothing) emit rowsReset();
    }

  private:
    // Exact sources give the amount column scale 2, matching the Decimals made with scale 2; other
    // sources keep the fixture's definition of that column.
    static std::vector<grid::MemoryColumn> columns(bool exact) {
        std::vector<grid::MemoryColumn> columns = gridtest::documentColumns();
        if (exact) columns[gridtest::Value].scale = 2;
        return columns;
    }
    // NaN equals no double, and a double sums the limits to other cents
    // than the reference's long double: both are left to exact sources.
    static QVariant doubleOf(const QVariant& amount) {
        // A NULL amount stays NULL.
        if (amount.isNull()) return amount;
        const double value = amount.value<wt::Decimal>().toDouble();
        // NaN and magnitudes above 1e12 become NULL, so 999999999999999999 units (about 1e16) is
        // dropped, while 123456 units become 1234.56.
        return std::isnan(value) || std::fabs(value) > 1e12 ? QVariant() : QVariant(value);
    }

    // Set from the seed's parity; it turns hasTextIds on or off.
    bool dictionary_;
    // Chooses whether amounts stay Decimals or become doubles, in addRow and setValue alike.
    bool exact_;
};

// ---------------------------------------------------------------------------
// The reference: what the grid should list, computed from scratch.

bool sameValue(const QVariant& a, const QVariant& b) {
    // Two NULLs are the same whatever their types, a NULL never matches a non-NULL, and otherwise
    // QVariant's operator== decides.
    return a.isNull() == b.isNull() && (a.isNull() || a == b);
}

bool samePath(const std::vector<QVariant>& a, const std::vector<QVariant>& b) {
    // std::equal with both ranges returns false when the lengths differ, so a path matches only a
    // path of the same depth.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameValue);
}

// A date's day number, the infinities at the ends.
qint64 dayOf(const QVariant& value) {
    // An InfiniteDate gives its own day number. Any other value is read as a QDate Julian day,
    // which keeps days before year one in order below all the others.
    if (value.typeId() == qMetaTypeId<wt::InfiniteDate>())
        return value.value<wt::InfiniteDate>().day();
    return value.toDate().toJulianDay();
}

// A record remembered by its source row and a copy of every source column's value, so resolve can
// find it again after rows move or change. dataRow -1 means no record.
struct RecordRef {
    int dataRow = -1;
    std::vector<QVariant> values;
    // How the focused row was being edited when taken; Browse for others.
    EditState editing = EditState::Browse;
};

// The focus as kept between listings: a data row by its RecordRef, a group header or footer by its
// kind and group path, which is how placeFocus looks each of them up.
struct FocusRef {
    RowKind kind = RowKind::Data;
    RecordRef record;
    std::vector<QVariant> path;
};

// One listed row: a data row, a group header or a group footer. For group rows, path holds the
// group values from the outermost level down. For data rows the path is empty and dataRow is the
// source row.
struct RefRow {
    RowKind kind = RowKind::Data;
    int level = 0;
    int dataRow = -1;
    // begin and end are a half-open range of indices into records. A data row spans [i, i+1) and a
    // group spans its run of equal values; sums and recordIndex read this range.
    int begin = 0;  // the records of the row (its group's, or its own) in listed order
    int end = 0;
    std::vector<QVariant> path;
};

// Holds the user's settings in public fields that the Driver sets alongside the model. list()
// recomputes records and rows from the source and then restores the focus and the bookmark.
// Nothing is cached between listings, so a change in the source shows in the next list().
class Reference {
  public:
    explicit Reference(const grid::DataSource& source)
        : source_(source), locale_(gridtest::usLocale()), collator_(locale_) {
        // One filter-row value and one optional checked list per column; NULL and nullopt mean no
        // filter.
        filterValues.resize(columnCount);
        checked.resize(columnCount);
        // order starts as the identity, so column k is shown k-th until a move or an ungroup
        // changes it.
        for (int column = 0; column < columnCount; ++column) order.push_back(column);
    }

    const QLocale& locale() const { return locale_; }

    // What the user set up.
    std::vector<grid::ColumnDef> columns = gridtest::documentGridColumns();
    // Grid column indices in display order, grouped columns included; visibleColumns skips the
    // grouped ones.
    std::vector<int> order;
    // Sort keys in click order. A grouped column's key here only sets the direction of its groups.
    std::vector<SortKey> sort;
    // Grouping columns, outermost first.
    std::vector<int> grouping;
    std::vector<QVariant> filterValues;
    // nullopt means no header filter on the column. An empty vector passes no row at all.
    std::vector<std::optional<std::vector<QVariant>>> checked;
    bool expandedByDefault = false;
    // A group is expanded exactly when its path is in toggled XOR expandedByDefault, so toggled
    // lists only the exceptions to the default.
    std::vector<std::vector<QVariant>> toggled;
    std::vector<int> keyColumns;  // source columns of the key fields
    // Whether the footer also has the hidden sums; referenceView prints them only when this is
    // set.
    bool withHiddenSums = false;

    // What it lists.
    std::vector<int> records;  // source rows that pass, in listed order
    // Headers, data rows and footers in listed order; every index into it stays valid only until
    // the next list().
    std::vector<RefRow> rows;
    // An index into rows, or -1 when nothing is listed.
    int focused = -1;
    // Empty when no bookmark was saved, or when the bookmarked record could not be found after a
    // relist.
    std::optional<RecordRef> bookmark;

    FieldType type(int column) const { return source_.columnType(sourceColumn(column)); }
    int sourceColumn(int column) const {
        // Grid columns map to source columns by field name through the source, so each ColumnDef
        // fieldName must name a source column.
        return source_.indexOf(columns[size_t(column)].fieldName);
    }
    QVariant value(int dataRow, int column) const {
        return source_.value(dataRow, sourceColumn(column));
    }
    bool isGrouped(int column) const {
        return std::find(grouping.begin(), grouping.end(), column) != grouping.end();
    }
    // clickSort never adds a second key for the same column, so the first match is the only one.
    grid::SortOrder sortOrder(int column) const {
        for (const SortKey& key : sort)
            if (key.column == column)
                return key.descending ? grid::SortOrder::Descending : grid::SortOrder::Ascending;
        return grid::SortOrder::None;
    }
    // The display order without grouped columns, which matches the "columns:" line of the model's
    // view.
    std::vector<int> visibleColumns() const {
        std::vector<int> visible;
        for (int column : order)
            if (!isGrouped(column)) visible.push_back(column);
        return visible;
    }

    // NULL first; texts by the locale's collation, and texts that collate
    // alike by their characters, so only equal texts are equal; the rest by
    // value.
    int compare(const QVariant& a, const QVariant& b, FieldType type) const {
        // With a NULL and b non-NULL this gives 0 - 1 = -1; two NULLs give 0.
        if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
        // Returns -1, 0 or 1 for any type with operator<, so every comparison comes back in the
        // same form.
        const auto order = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
        switch (type) {
            case FieldType::Text: {
                const int collated = collator_.compare(a.toString(), b.toString());
                // When the collator reports a tie, QString's character order decides, so "Alfa
                // SRL" and "ALFA SRL" stay distinct and always come in the same order.
                return collated != 0 ? order(collated, 0) : order(a.toString(), b.toString());
            }
            case FieldType::Float:
                // Only a's type is checked: NULLs are handled above, and one source holds either
                // Decimals or doubles in this column, never both.
                if (a.typeId() == qMetaTypeId<wt::Decimal>())
                    return order(a.value<wt::Decimal>(), b.value<wt::Decimal>());
                return order(a.toDouble(), b.toDouble());
            case FieldType::Date:
                return order(dayOf(a), dayOf(b));
            case FieldType::Boolean:
                return order(a.toBool(), b.toBool());
            default:
                // Integer columns and any other type compare as long long.
                return order(a.toLongLong(), b.toLongLong());
        }
    }

    // A NULL matches no filter-row value; texts match the pattern ignoring
    // case; numbers and dates typed as text are read in the locale.
    bool matchesFilterValue(int column, const QVariant& cell) const {
        // A filter value held as text is read in the reference's US locale, so "1,234.56" is a
        // number. A value of another type, such as 10.0 or a QDate, is compared by value.
        const QVariant& wanted = filterValues[size_t(column)];
        if (cell.isNull()) return false;
        // typed decides whether the filter value is parsed as user input in the locale or taken as
        // a value already of the column's kind.
        const bool typed = wanted.typeId() == QMetaType::QString;
        switch (type(column)) {
            case FieldType::Text:
                return gridtest::plainTextMatch(wanted.toString(), cell.toString());
            case FieldType::Float:
                if (cell.typeId() == qMetaTypeId<wt::Decimal>()) {
                    // A non-text value is turned into text and read in the C locale, so 10.0 reads
                    // as 10.00.
                    const auto number = typed ? grid::readDecimal(wanted.toString(), locale_)
                                              : grid::readDecimal(wanted.toString(), QLocale::c());
                    // Unreadable text such as "abc" gives no number and matches nothing. Equality
                    // is exact, so "12.5" matches 1250 units and nothing else.
                    return number && cell.value<wt::Decimal>() == *number;
                }
                // Doubles in a Float column join the Integer case and compare as doubles.
                [[fallthrough]];
            case FieldType::Integer: {
                const auto number = typed ? wt::tryReadFloat(wanted.toString(), locale_)
                                          : std::optional(wanted.toDouble());
                return number && cell.toDouble() == *number;
            }
            case FieldType::Date: {
                // Typed text is read as a day in the locale; any other value goes through dayOf,
                // so an InfiniteDate filter value matches infinite cells of the same sign.
                const auto day = typed ? grid::readDay(wanted.toString(), locale_)
                                       : std::optional(dayOf(wanted));
                return day && dayOf(cell) == *day;
            }
            case FieldType::Boolean: {
                if (!typed) return cell.toBool() == wanted.toBool();
                const QString text = wanted.toString().toLower();
                // Typed text must be "true" or "false" in any case. "True" matches true cells,
                // while "no" is not one of them and matches no cell.
                return (text == "true" || text == "false") && cell.toBool() == (text == "true");
            }
            default:
                return false;
        }
    }

    bool hasFilterValue(int column) const {
        const QVariant& wanted = filterValues[size_t(column)];
        // A NULL or an empty text means no filter, so "" lists every row. An unreadable text like
        // "abc" is still a filter, and no row matches it.
        return !wanted.isNull() &&
               !(wanted.typeId() == QMetaType::QString && wanted.toString().isEmpty());
    }

    bool passes(int dataRow) const {
        // The row being edited or inserted always passes, so the reference keeps listing it even
        // when its new values fail a filter.
        if (source_.editState() != EditState::Browse && source_.editRow() == dataRow) return true;
        for (int column = 0; column < columnCount; ++column) {
            const QVariant cell = value(dataRow, column);
            // A row must pass both filters on every column.
            if (hasFilterValue(column) && !matchesFilterValue(column, cell)) return false;
            const auto& values = checked[size_t(column)];
            // The checked list compares with sameValue, so a checked NULL lets NULL cells through,
            // which the filter row never does.
            if (values && std::none_of(values->begin(), values->end(),
                                       [&](const QVariant& v) { return sameValue(v, cell); }))
                return false;
        }
        return true;
    }

    bool isExpanded(const std::vector<QVariant>& path) const {
        const bool toggledPath = std::any_of(toggled.begin(), toggled.end(),
                                             [&](const auto& t) { return samePath(t, path); });
        // A path in toggled flips the default. With the default collapsed, a path in toggled is
        // expanded; after setAllExpanded(true) clears toggled, every group is expanded.
        return expandedByDefault != toggledPath;
    }
    void setExpanded(const std::vector<QVariant>& path, bool expanded) {
        // Any existing exception for the path is dropped first. A new one is added only when the
        // wanted state differs from the default, so toggled holds at most one entry per path.
        if (isExpanded(path) == expanded) return;
        std::erase_if(toggled, [&](const auto& t) { return samePath(t, path); });
        if (expanded != expandedByDefault) toggled.push_back(path);
    }
    void setAllExpanded(bool expanded) {
        expandedByDefault = expanded;
        // After a global expand or collapse, no earlier exception survives.
        toggled.clear();
    }

    // A new grouping starts collapsed.
    void setGrouping(std::vector<int> columns) {
        grouping = std::move(columns);
        // Groups are keyed by paths, and a path under the old grouping means nothing under the new
        // one, so the exceptions are dropped too.
        setAllExpanded(false);
    }

    void clickSort(int column, bool add) {
        auto found = std::find_if(sort.begin(), sort.end(),
                                  [&](const SortKey& key) { return key.column == column; });
        // Only an ascending key becomes descending. An absent key or a descending one becomes
        // ascending, so three clicks on column 2 give ascending, descending, ascending.
        const bool descending = found != sort.end() && !found->descending;
        // With Shift or on a grouped column, the key changes in place or is appended, and the
        // other keys stay.
        if (add || isGrouped(column)) {
            if (found != sort.end())
                found->descending = descending;
            else
                sort.push_back({column, false});
            return;
        }
        // A plain click drops the keys of every ungrouped column, including this one's old key,
        // and then appends the new key, so the directions of the groups survive.
        std::erase_if(sort, [&](const SortKey& key) { return !isGrouped(key.column); });
        sort.push_back({column, descending});
    }

    // Before the shown column at that index, or after the last one.
    void moveColumn(int column, int visualIndex) {
        // The column is taken out first, then the loop counts only shown columns and stops at the
        // shown one at visualIndex, with negatives treated as 0. From 0..5 with nothing grouped,
        // moving 4 to index 1 gives 0 4 1 2 3 5. An index past the last shown column reaches end()
        // and appends.
        std::erase(order, column);
        int shown = 0;
        auto place = order.begin();
        for (; place != order.end(); ++place)
            if (!isGrouped(*place) && shown++ == std::max(visualIndex, 0)) break;
        order.insert(place, column);
    }

    // Covers every source row, not only those that pass the filters. Duplicates are dropped by
    // sameValue, keeping the first seen, and the rest is sorted by compare, so NULL comes first.
    std::vector<QVariant> distinctValues(int column) const {
        std::vector<QVariant> values;
        for (int row = 0; row < source_.rowCount(); ++row) {
            const QVariant cell = value(row, column);
            if (std::none_of(values.begin(), values.end(),
                             [&](const QVariant& v) { return sameValue(v, cell); }))
                values.push_back(cell);
        }
        std::stable_sort(values.begin(), values.end(), [&](const QVariant& a, const QVariant& b) {
            return compare(a, b, type(column)) < 0;
        });
        return values;
    }

    // Lists from scratch, then finds the focus and the bookmark again.
    void list() {
        // Source rows that pass, in source order before the sort.
        records.clear();
        for (int row = 0; row < source_.rowCount(); ++row)
            if (passes(row)) records.push_back(row);
        // Grouping columns sort first, outermost first, each ascending unless its own key is
        // descending; the other keys follow in click order. Grouping {4} with sort {4 descending,
        // 1 ascending} gives (4, descending), (1, ascending).
        std::vector<std::pair<int, bool>> keys;
        for (int column : grouping)
            keys.push_back({column, sortOrder(column) == grid::SortOrder::Descending});
        for (const SortKey& key : sort)
            if (!isGrouped(key.column)) keys.push_back({key.column, key.descending});
        // A stable sort, so records tied on every key keep their source order, which breaks the
        // ties between equal rows.
        std::stable_sort(records.begin(), records.end(), [&](int a, int b) {
            for (const auto& [column, descending] : keys) {
                const int order = compare(value(a, column), value(b, column), type(column));
                if (order != 0) return descending ? order > 0 : order < 0;
            }
            return false;
        });
        rows.clear();
        // Builds rows from the whole sorted range with an empty path, starting at level 0.
        listLevel(0, int(records.size()), 0, {});
        // A focused row no longer listed gives the focus to the first row.
        const int found = placeFocus();
        // placeFocus reads the focus saved by the last rememberFocus, so it has to run before
        // rememberFocus below replaces it.
        focused = found >= 0 ? found : rows.empty() ? -1 : 0;
        // Anchors outlive an empty source (a closed query).
        if (bookmark && source_.rowCount() > 0) {
            // With rows present, the bookmark is found again as the focus is. It is refreshed to
            // the row's current values, or dropped when resolve finds nothing.
            const int row = resolve(*bookmark);
            bookmark = row >= 0 ? std::optional(recordRef(row)) : std::nullopt;
        }
        // Saves the focus as it now stands, for the next list().
        rememberFocus();
    }

    void focusRow(int listedRow) {
        // An index past the end lands on the last row, so 9 with four rows gives 3; the focus is
        // saved at once so the next list() finds it.
        focused = rows.empty() ? -1 : std::clamp(listedRow, 0, int(rows.size()) - 1);
        rememberFocus();
    }

    // Gives -1 for a record that is filtered out or inside a collapsed group.
    int listedRowOf(int dataRow) const {
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[size_t(i)].kind == RowKind::Data && rows[size_t(i)].dataRow == dataRow)
                return i;
        return -1;
    }

    // Copies every source column, not only the six shown, so hasValues compares whole records.
    // editing stays Browse.
    RecordRef recordRef(int dataRow) const {
        RecordRef ref{dataRow, {}};
        for (int column = 0; column < source_.columnCount(); ++column)
            ref.values.push_back(source_.value(dataRow, column));
        return ref;
    }

    // Browse for any row but the one being edited, so only a single row carries an edit state.
    EditState editStateOf(int dataRow) const {
        return source_.editRow() == dataRow ? source_.editState() : EditState::Browse;
    }

    // The 1-based number of the focused row's first record in listed order, as in the navigator's
    // "N of M". A header or footer gives its group's first record, and no focus gives 0.
    int recordIndex() const { return focused < 0 ? 0 : rows[size_t(focused)].begin + 1; }

  private:
    // At the deepest level each record becomes a data row. Above it, runs of equal values (by
    // sameValue, so NULLs group together) in the sorted records each list a header, then their
    // children if expanded, then a footer. One grouping column holding A A B, all collapsed, lists
    // G A, F A, G B, F B.
    void listLevel(int begin, int end, int level, const std::vector<QVariant>& path) {
        if (level == int(grouping.size())) {
            for (int i = begin; i < end; ++i)
                rows.push_back({RowKind::Data, level, records[size_t(i)], i, i + 1, {}});
            return;
        }
        const int column = grouping[size_t(level)];
        for (int i = begin; i < end;) {
            const QVariant groupValue = value(records[size_t(i)], column);
            // The records are already sorted with this column among the first keys, so equal
            // values are next to each other and a single forward scan finds each run.
            int next = i + 1;
            while (next < end && sameValue(value(records[size_t(next)], column), groupValue))
                ++next;
            std::vector<QVariant> groupPath = path;
            groupPath.push_back(groupValue);
            rows.push_back({RowKind::Group, level, -1, i, next, groupPath});
            if (isExpanded(groupPath)) listLevel(i, next, level + 1, groupPath);
            rows.push_back({RowKind::GroupFooter, level, -1, i, next, groupPath});
            i = next;
        }
    }

    bool hasValues(int dataRow, const std::vector<QVariant>& values) const {
        // The size check keeps records with fewer or more columns from ever matching.
        return recordRef(dataRow).values.size() == values.size() &&
               samePath(recordRef(dataRow).values, values);
    }

    // values is indexed by source column, as recordRef lays it out, and keyColumns holds source
    // columns. Every key column must match, and with repeated keys the first row that matches
    // wins.
    bool hasKeyValues(int dataRow, const std::vector<QVariant>& values) const {
        return std::all_of(keyColumns.begin(), keyColumns.end(), [&](int column) {
            return sameValue(source_.value(dataRow, column), values[size_t(column)]);
        });
    }

    // The same row while its values are the same or (the focused record) it
    // is still being edited as it was; else the first row with the same key
    // values, or without keys the first row with the same values, else the
    // same row, when there is one.
    int resolve(const RecordRef& ref) const {
        const int count = source_.rowCount();
        // The default RecordRef, which focus_ holds before any row was saved, finds nothing.
        if (ref.dataRow < 0) return -1;
        if (ref.dataRow < count && hasValues(ref.dataRow, ref.values)) return ref.dataRow;
        // The record being edited is followed by its row while that row keeps the same edit state,
        // even after its values changed.
        if (ref.editing != EditState::Browse && editStateOf(ref.dataRow) == ref.editing)
            return ref.dataRow;
        // With key fields set, a record whose keys are gone finds nothing and never falls back to
        // its old row number.
        if (!keyColumns.empty()) {
            for (int row = 0; row < count; ++row)
                if (hasKeyValues(row, ref.values)) return row;
            return -1;
        }
        for (int row = 0; row < count; ++row)
            if (hasValues(row, ref.values)) return row;
        // Without keys, when no row has every value the same, the old row number is kept if it is
        // still in range: row 3 of a five-row source stays row 3.
        return ref.dataRow < count ? ref.dataRow : -1;
    }

    int placeFocus() const {
        // listedRowOf(-1) finds no data row, so a record that cannot be found gives -1 and list()
        // moves the focus to row 0.
        if (focus_.kind == RowKind::Data) return listedRowOf(resolve(focus_.record));
        // Group rows are found by kind and path, so a header and the footer of the same group are
        // different targets.
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[size_t(i)].kind == focus_.kind && samePath(rows[size_t(i)].path, focus_.path))
                return i;
        return -1;
    }

    void rememberFocus() {
        if (focused < 0) return;
        const RefRow& row = rows[size_t(focused)];
        if (row.kind == RowKind::Data) {
            focus_ = {row.kind, recordRef(row.dataRow), {}};
            // The row's current edit state is saved, which lets resolve keep following a record
            // whose values change while it is edited.
            focus_.record.editing = editStateOf(row.dataRow);
        } else {
            focus_ = {row.kind, {}, row.path};
        }
    }

    // Not owned: it is the Driver's DriverSource, declared before ref_ there, so it is built first
    // and destroyed last.
    const grid::DataSource& source_;
    QLocale locale_;
    // Initialised from locale_, which is declared above it, as member order requires.
    QCollator collator_;
    FocusRef focus_;
};

// ---------------------------------------------------------------------------
// What the grid shows, one line per fact, from the model and the reference.

const std::vector<std::pair<int, QString>> sumItems = {{gridtest::Value, "val"},
                                                       {gridtest::Days, "zile"}};

// Footer sums shown under no column, some of a part of the records, which a
// chart reads by their index after the shown ones: the rows' values in a
// column (-1: every record).
struct HiddenSum {
    // The name of the summed field, "val" or "zile".
    QString field;
    // The grid column whose value picks the records to add, or -1 to add every record.
    int partColumn;
    // The value that the part column must hold, compared with sameValue.
    QVariant partValue;
};
// Items 2 to 5 of the footer: euro amounts, the days of paid records, every amount, and one
// partner's amounts.
const std::vector<HiddenSum> hiddenSums = {{"val", gridtest::Currency, "EUR"},
                                           {"zile", gridtest::Paid, true},
                                           {"val", -1, {}},
                                           {"val", gridtest::Partner, "Alfa SRL"}};

// The visible sums come first, each under its column. Then, when asked, the hidden ones follow
// with column -1 and the part's field name from the grid columns. modelView reads hidden totals by
// index from sumItems.size() on, so this order must match referenceView's "footer item" numbering.
std::vector<grid::SumItem> footerItems(bool withHidden) {
    std::vector<grid::SumItem> items;
    for (const auto& [column, field] : sumItems) items.push_back({field, column});
    if (!withHidden) return items;
    const std::vector<grid::ColumnDef> columns = gridtest::documentGridColumns();
    for (const HiddenSum& sum : hiddenSums)
        items.push_back({sum.field, -1,
                         sum.partColumn < 0 ? QString() : columns[size_t(sum.partColumn)].fieldName,
                         sum.partValue});
    return items;
}

// The type name is part of the text, so a double 10 and a Decimal 10 print differently and a
// change of type shows as a difference.
std::string text(const QVariant& value) {
    if (value.isNull()) return "null";
    return std::string(value.typeName()) + " " + value.toString().toStdString();
}

// D for data, G for a group header, F for a group footer.
std::string rowKind(RowKind kind) {
    return kind == RowKind::Data ? "D" : kind == RowKind::Group ? "G" : "F";
}

// Must produce the same lines in the same order as referenceView, because firstDifference compares
// the two line by line by index.
std::vector<std::string> modelView(const grid::GridModel& model) {
    std::vector<std::string> lines;
    std::string line = "columns:";
    for (int column : model.visibleColumns()) line += " " + std::to_string(column);
    lines.push_back(line);
    line = "grouping:";
    for (int column : model.grouping()) line += " " + std::to_string(column);
    lines.push_back(line);
    line = "sort:";
    for (int column = 0; column < columnCount; ++column)
        line += " " + std::to_string(int(model.sortOrder(column)));
    lines.push_back(line);
    lines.push_back("filter: " + model.filterDescription().toStdString());
    lines.push_back("navigator: " + model.navigatorText().toStdString());
    lines.push_back("focus: " + std::to_string(model.focusedRow()) + " data " +
                    std::to_string(model.focusedDataRow()));
    lines.push_back("bookmark: " + std::to_string(model.hasBookmark()) + " at " +
                    std::to_string(model.bookmarkedRow()));
    for (const auto& [column, field] : sumItems)
        lines.push_back("footer " + field.toStdString() + ": " +
                        model.footerSumText(column).toStdString());
    // Hidden items are numbered after the visible ones; an item without a total prints an empty
    // text.
    for (int item = int(sumItems.size()); item < int(model.footerSumItems().size()); ++item) {
        const std::optional<grid::Total> sum = model.footerItemTotal(item);
        lines.push_back("footer item " + std::to_string(item) + ": " +
                        (sum ? grid::formatSum(*sum, model.locale()).toStdString() : ""));
    }
    for (int column = 0; column < columnCount; ++column) {
        line = "distinct " + std::to_string(column) + ":";
        for (const QVariant& value : model.distinctValues(column)) line += " | " + text(value);
        lines.push_back(line);
    }
    // position comes from the model here; the reference counts it itself.
    for (int i = 0; i < model.rowCount(); ++i) {
        const grid::ListedRow& row = model.row(i);
        line = "row " + std::to_string(i) + ": " + rowKind(row.kind) + std::to_string(row.level) +
               " position " + std::to_string(row.position);
        if (row.kind == RowKind::Data) {
            line += " data " + std::to_string(row.dataRow);
            for (int column = 0; column < columnCount; ++column)
                line += " | " + model.cellText(i, column).toStdString();
        } else {
            line += " " + model.groupCaption(i).toStdString() + " value " +
                    text(model.groupValue(i)) + " expanded " + std::to_string(model.isExpanded(i));
            for (const auto& [column, field] : sumItems)
                line += " sum " + model.groupSumText(i, column).toStdString();
        }
        lines.push_back(line);
    }
    return lines;
}

// Exact amounts add in units, with NaN and the infinities as the server
// has them; doubles and whole numbers add as long doubles. A sum of a part
// adds only the records whose part column holds the part's value.
QString sumText(const Reference& ref, int begin, int end, int column,
                const HiddenSum& part = {{}, -1, {}}) {
    // Doubles and whole numbers add in long double, Decimals in __int128 units, which leaves ample
    // room for forty values near the numeric(18,2) limits.
    long double sum = 0;
    __int128 units = 0;
    bool any = false, exact = false, nan = false, infinity = false, minusInfinity = false;
    for (int i = begin; i < end; ++i) {
        const int record = ref.records[size_t(i)];
        const QVariant cell = ref.value(record, column);
        // NULLs add nothing, so a range that holds only NULLs gives an empty text.
        if (cell.isNull()) continue;
        // For a part, only records whose part column holds partValue are added.
        if (part.partColumn >= 0 && !sameValue(ref.value(record, part.partColumn), part.partValue))
            continue;
        any = true;
        // Any cell that is not a Decimal is added as a double.
        if (cell.typeId() != qMetaTypeId<wt::Decimal>()) {
            sum += cell.toDouble();
            continue;
        }
        exact = true;
        const wt::Decimal amount = cell.value<wt::Decimal>();
        nan |= amount.isNaN();
        infinity |= amount.units() == wt::units::kInfinity;
        minusInfinity |= amount.units() == wt::units::kMinusInfinity;
        // Only finite amounts add to units; NaN and the infinities only set their flags.
        if (amount.isFinite()) units += amount.units();
    }
    if (!any) return {};
    if (!exact) return grid::formatSum(double(sum), ref.locale());
    // Any NaN, or both infinities in one range, gives NaN; a single infinity outweighs every
    // finite amount.
    if (nan || (infinity && minusInfinity)) return "NaN";
    if (infinity || minusInfinity) return infinity ? "Infinity" : "-Infinity";
    // Units of 10^-2: two decimals as they are, with groups of three.
    const bool negative = units < 0;
    std::string digits;
    // At least three digits are kept, so 5 units give "005" and print as 0.05.
    for (__int128 rest = negative ? -units : units; digits.size() < 3 || rest != 0; rest /= 10)
        digits.insert(digits.begin(), char('0' + int(rest % 10)));
    std::string whole = digits.substr(0, digits.size() - 2), grouped;
    // A comma comes before each digit that leaves a multiple of three after it, so 123456 units
    // give whole "1234", then "1,234", and the result is "1,234.56".
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    return QString::fromStdString((negative ? "-" : "") + grouped + "." +
                                  digits.substr(digits.size() - 2));
}

// Builds the same lines as modelView from the reference alone, formatting with the grid's own
// helpers so that only the listing logic is compared.
std::vector<std::string> referenceView(const Reference& ref) {
    std::vector<std::string> lines;
    std::string line = "columns:";
    for (int column : ref.visibleColumns()) line += " " + std::to_string(column);
    lines.push_back(line);
    line = "grouping:";
    for (int column : ref.grouping) line += " " + std::to_string(column);
    lines.push_back(line);
    line = "sort:";
    for (int column = 0; column < columnCount; ++column)
        line += " " + std::to_string(int(ref.sortOrder(column)));
    lines.push_back(line);
    QStringList parts;
    // Columns are described in display order, grouped ones included, and empty descriptions are
    // skipped before joining with " and ".
    for (int column : ref.order) {
        const QString part = grid::describe(
            ref.columns[size_t(column)].caption, ref.type(column),
            grid::ColumnFilter{ref.filterValues[size_t(column)], ref.checked[size_t(column)]},
            ref.locale());
        if (!part.isEmpty()) parts << part;
    }
    lines.push_back("filter: " + parts.join(" and ").toStdString());
    // The navigator shows the focused record's number out of the records that pass, e.g. "3 of 8".
    lines.push_back("navigator: " + std::to_string(ref.recordIndex()) + " of " +
                    std::to_string(ref.records.size()));
    // -1 when nothing is focused or the focus is on a header or footer.
    const int focusedData = ref.focused >= 0 && ref.rows[size_t(ref.focused)].kind == RowKind::Data
                                ? ref.rows[size_t(ref.focused)].dataRow
                                : -1;
    lines.push_back("focus: " + std::to_string(ref.focused) + " data " +
                    std::to_string(focusedData));
    lines.push_back("bookmark: " + std::to_string(ref.bookmark.has_value()) + " at " +
                    std::to_string(ref.bookmark ? ref.listedRowOf(ref.bookmark->dataRow) : -1));
    for (const auto& [column, field] : sumItems)
        lines.push_back("footer " + field.toStdString() + ": " +
                        sumText(ref, 0, int(ref.records.size()), column).toStdString());
    for (size_t k = 0; ref.withHiddenSums && k < hiddenSums.size(); ++k) {
        // A HiddenSum names its field, and here the field name is mapped back to the grid column
        // that holds it.
        const int summed = hiddenSums[k].field == "val" ? gridtest::Value : gridtest::Days;
        lines.push_back(
            "footer item " + std::to_string(sumItems.size() + k) + ": " +
            sumText(ref, 0, int(ref.records.size()), summed, hiddenSums[k]).toStdString());
    }
    for (int column = 0; column < columnCount; ++column) {
        line = "distinct " + std::to_string(column) + ":";
        for (const QVariant& value : ref.distinctValues(column)) line += " | " + text(value);
        lines.push_back(line);
    }
    int position = 0;
    for (int i = 0; i < int(ref.rows.size()); ++i) {
        const RefRow& row = ref.rows[size_t(i)];
        line = "row " + std::to_string(i) + ": " + rowKind(row.kind) + std::to_string(row.level) +
               " position " + std::to_string(row.kind == RowKind::GroupFooter ? -1 : position++);
        if (row.kind == RowKind::Data) {
            line += " data " + std::to_string(row.dataRow);
            for (int column = 0; column < columnCount; ++column)
                line += " | " + grid::formatValue(ref.type(column), ref.value(row.dataRow, column),
                                                  ref.locale())
                                    .toStdString();
        } else {
            // A group row's level is its grouping index, and the last element of its path is its
            // own value.
            const int column = ref.grouping[size_t(row.level)];
            const QVariant value = row.path.back();
            line += " " +
                    (ref.columns[size_t(column)].caption + " : " +
                     grid::formatValue(ref.type(column), value, ref.locale()))
                        .toStdString() +
                    " value " + text(value) + " expanded " +
                    std::to_string(ref.isExpanded(row.path));
            for (const auto& [sumColumn, field] : sumItems)
                line += " sum " + sumText(ref, row.begin, row.end, sumColumn).toStdString();
        }
        lines.push_back(line);
    }
    return lines;
}

// Only the first line that differs is reported, with "(nothing)" on the side that is shorter. An
// empty result means the views agree, which run takes as no difference.
std::string firstDifference(const grid::GridModel& model, const Reference& ref) {
    const std::vector<std::string> got = modelView(model);
    const std::vector<std::string> wanted = referenceView(ref);
    for (size_t i = 0; i < std::max(got.size(), wanted.size()); ++i) {
        const std::string a = i < got.size() ? got[i] : "(nothing)";
        const std::string b = i < wanted.size() ? wanted[i] : "(nothing)";
        if (a != b) return "model:     " + a + "\nreference: " + b;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Operations.

enum Kind {
    // Operation::kind holds these values and generate indexes weights with them, so reordering the
    // kinds changes what every seed generates.
    Reload,
    Close,
    FilterValue,
    ValueFilter,
    ClearFilter,
    ClickSort,
    GroupBy,
    Ungroup,
    MoveColumn,
    ExpandOne,
    ExpandAll,
    CollapseAll,
    Export,
    First,
    Prior,
    Next,
    Last,
    PageUp,
    PageDown,
    FocusRow,
    SaveBookmark,
    GotoBookmark,
    Edit,
    Post,
    Cancel,
    Insert,
    Append,
    Delete,
    HiddenSums,
    // The number of kinds: weights needs one entry per kind, and generate never picks this value.
    kindCount
};

// How often each kind comes, out of the sum.
constexpr int weights[kindCount] = {6, 1, 8, 4, 1, 5, 5, 3, 2, 5, 2, 2, 1, 2, 3,
                                    3, 3, 2, 2, 3, 2, 2, 5, 3, 2, 2, 1, 2, 2};

// For each column, readable, unreadable, empty and NULL values, in both typed and value forms. For
// dates, choice % 7 == 6 picks the far-past day and choice % 6 picks the form, so choice 13 gives
// that day as locale text. choice 8 gives the text "Infinity".
QVariant filterChoice(int column, std::uint32_t choice, const Reference& ref) {
    static const QVariant texts[] = {"%alf%",  "ALFA SRL",  "%a%",     "_eta%", "%ä%",
                                     "_rger%", "gamma_1",   "%'%",     "50%",   "",
                                     "kel%",   "KELVIN SA", QVariant()};
    static const QVariant currencies[] = {"eur", "EUR", "%u%", "", QVariant()};
    static const QVariant numbers[] = {
        "12.5", "1,234.56",         "-3", "0.01", "99.99",     "abc",
        "",     QVariant(),         10.0, "NaN",  "-infinity", "9999999999999999.99",
        "1e16", "10000000000000000"};
    static const QVariant days[] = {"3", "0", "x", "", QVariant(), qint64(1)};
    static const QVariant yesNo[] = {true, false, "True", "false", "no", "", QVariant()};
    switch (Column(column)) {
        case gridtest::Partner:
            return texts[choice % std::size(texts)];
        case gridtest::Currency:
            return currencies[choice % std::size(currencies)];
        case gridtest::Value:
            return numbers[choice % std::size(numbers)];
        case gridtest::Days:
            return days[choice % std::size(days)];
        case gridtest::Paid:
            return yesNo[choice % std::size(yesNo)];
        case gridtest::DocDate: {
            const QDate date =
                choice % 7 == 6 ? QDate(-4714, 11, 24) : QDate(2024, 1, 1).addDays(choice % 6);
            if (choice % 6 == 0) return date;
            if (choice % 6 == 1) return grid::formatValue(FieldType::Date, date, ref.locale());
            if (choice % 6 == 2) return "Infinity";
            if (choice % 6 == 3) return QVariant::fromValue(wt::InfiniteDate{false});
            return choice % 6 == 4 ? QVariant("31/31/2024") : QVariant("");
        }
    }
    return {};
}

// Owns the source, the model and the reference over that one source. The seed picks text ids (even
// seeds), exact amounts (seed / 2 even) and key fields (seed % 3 == 1), so any twelve consecutive
// seeds cover every combination.
class Driver {
  public:
    explicit Driver(std::uint64_t seed)
        : source_(seed % 2 == 0, seed / 2 % 2 == 0), model_(source_), ref_(source_) {
        // Rows are added before the signals are connected, so the reference lists once, below, and
        // not once per row.
        for (const auto& row : randomRows(seed)) source_.addRow(row);
        model_.setLocale(gridtest::usLocale());
        model_.setColumns(gridtest::documentGridColumns());
        model_.setFooterSums(footerItems(false));
        model_.setGroupSums(footerItems(false));
        // Some runs name key fields, which may repeat among the random rows.
        if (seed % 3 == 1) {
            // The model takes field names; the reference takes source column indices, looked up
            // through the source.
            model_.setKeyFields({"PARTENER", "data_doc"});
            ref_.keyColumns = {source_.indexOf("partener"), source_.indexOf("data_doc")};
        }
        ref_.list();
        // The reference lists wherever the model does on its own: at each
        // signal of the source, which may come between the changes of one
        // operation (a save before the next edit, an empty source before a
        // reload).
        for (auto signal : {&grid::DataSource::rowsReset, &grid::DataSource::editStateChanged})
            QObject::connect(&source_, signal, [this] { ref_.list(); });
        // rowChanged also relists, so a single edit that changes a row is seen between its steps.
        QObject::connect(&source_, &grid::DataSource::rowChanged, [this] { ref_.list(); });
    }

    // An empty text means the model and the reference agree.
    std::string check() const { return firstDifference(model_, ref_); }

    // Applies one operation to both; says what it did.
    std::string apply(const Operation& op) {
        std::string done = perform(op);
        // This list also covers changes that emitted no signal, such as a replacement announced
        // with Nothing.
        ref_.list();
        return done;
    }

  private:
    // A negative row, meaning nothing to focus, leaves both focuses as they are.
    void focusBoth(int listedRow) {
        if (listedRow < 0) return;
        model_.setFocusedRow(listedRow);
        ref_.focusRow(listedRow);
    }

    // Prior, Next and the pages in the reference: footers take no focus.
    int refRowsAway(int rows) const {
        // The target is clamped, then moved on in the step's direction past footers; if that runs
        // off the end, it is clamped back and moved the other way. With G, D, F, focus on row 1
        // and Next: row 2 is a footer and row 3 does not exist, so the result is back at row 1.
        const int count = int(ref_.rows.size());
        if (count == 0) return -1;
        const int step = rows >= 0 ? 1 : -1;
        const auto isFooter = [&](int row) {
            return ref_.rows[size_t(row)].kind == RowKind::GroupFooter;
        };
        int target = std::clamp(ref_.focused + rows, 0, count - 1);
        while (target >= 0 && target < count && isFooter(target)) target += step;
        if (target < 0 || target >= count) {
            target = std::clamp(target, 0, count - 1);
            while (target >= 0 && target < count && isFooter(target)) target -= step;
        }
        return target >= 0 && target < count ? target : ref_.focused;
    }

    // The model and the reference find their targets each by their own rule, so any difference
    // between the two rules shows on the focus line.
    std::string step(int rows, const char* name) {
        const int target = grid::rowsAway(model_, rows);
        if (target >= 0) model_.setFocusedRow(target);
        const int wanted = refRowsAway(rows);
        if (wanted >= 0) ref_.focusRow(wanted);
        return name;
    }

    // Last: the last record, its groups expanded.
    std::string last() {
        const int target = grid::lastRecordRow(model_);
        if (target >= 0) model_.setFocusedRow(target);
        if (ref_.records.empty()) return "Last";
        const int record = ref_.records.back();
        std::vector<QVariant> path;
        for (int column : ref_.grouping) {
            path.push_back(ref_.value(record, column));
            ref_.setExpanded(path, true);
        }
        ref_.list();
        ref_.focusRow(ref_.listedRowOf(record));
        return "Last";
    }

    std::string perform(const Operation& op) {
        const int rows = source_.rowCount();
        // column is op.a % 6 and rows is the row count at entry, both taken before the operation
        // changes anything.
        const int column = int(op.a % columnCount);
        switch (Kind(op.kind)) {
            case Reload: {
                // The op.b % 3 value picks the signal order through the Announce enum.
                const auto announce = DriverSource::Announce(op.b % 3);
                const auto newRows = randomRows(op.a);
                // op.a seeds randomRows, so the same operation always loads the same rows.
                source_.replaceRows(newRows, announce);
                return "reload " + std::to_string(newRows.size()) + " rows (data " +
                       std::to_string(op.a) + ", announced " + std::to_string(op.b % 3) + ")";
            }
            case Close:
                // An empty source, as a closed query is; the reference keeps its bookmark over it,
                // as list() explains.
                source_.replaceRows({}, DriverSource::Announce(op.b % 3));
                return "close";
            case FilterValue: {
                const QVariant value = filterChoice(column, op.b, ref_);
                model_.setFilterValue(column, value);
                // The same value goes to both, without normalising, so each one reads it by its
                // own rule.
                ref_.filterValues[size_t(column)] = value;
                return "filter row " + std::to_string(column) + " = " + text(value);
            }
            case ValueFilter: {
                std::optional<std::vector<QVariant>> checked;
                std::string values;
                // One time in four the header filter is dropped. Otherwise bit i % 32 of op.b
                // checks the i-th distinct value, so op.b = 5 checks the first and the third. NULL
                // can be checked, and none at all may be, which hides every row.
                if (op.c % 4 != 0) {
                    checked.emplace();
                    const std::vector<QVariant> distinct = ref_.distinctValues(column);
                    for (size_t i = 0; i < distinct.size(); ++i)
                        if ((op.b >> (i % 32)) & 1) {
                            checked->push_back(distinct[i]);
                            values += " | " + text(distinct[i]);
                        }
                }
                model_.setValueFilter(column, checked);
                ref_.checked[size_t(column)] = checked;
                return "header filter " + std::to_string(column) +
                       (checked ? " checked" + values : " dropped");
            }
            case ClearFilter:
                model_.clearFilter();
                std::fill(ref_.filterValues.begin(), ref_.filterValues.end(), QVariant());
                std::fill(ref_.checked.begin(), ref_.checked.end(), std::nullopt);
                return "clear filter";
            case ClickSort: {
                const bool add = op.b % 3 == 0;
                model_.clickSort(column, add);
                ref_.clickSort(column, add);
                return "click header " + std::to_string(column) + (add ? " with Shift" : "");
            }
            case GroupBy: {
                // The position runs from 0 to the grouping's size. With grouping {3} and position
                // 0, grouping by 1 gives {1, 3}; grouping by a column already grouped moves it to
                // the new place.
                const int position = int(op.b % (ref_.grouping.size() + 1));
                model_.groupBy(column, position);
                std::vector<int> grouping = ref_.grouping;
                std::erase(grouping, column);
                grouping.insert(grouping.begin() + std::min(position, int(grouping.size())),
                                column);
                // setGrouping also collapses every group, which the model is expected to match.
                ref_.setGrouping(grouping);
                return "group by " + std::to_string(column) + " at " + std::to_string(position);
            }
            case Ungroup: {
                if (ref_.grouping.empty()) return "ungroup (nothing grouped)";
                const int grouped = ref_.grouping[op.a % ref_.grouping.size()];
                // visual runs from -1 to the number of shown columns; -1 leaves the column where
                // it was in the order.
                const int visual = int(op.b % (ref_.visibleColumns().size() + 2)) - 1;
                model_.ungroup(grouped, visual);
                std::vector<int> grouping = ref_.grouping;
                std::erase(grouping, grouped);
                ref_.setGrouping(grouping);
                if (visual >= 0) ref_.moveColumn(grouped, visual);
                return "ungroup " + std::to_string(grouped) + " to " + std::to_string(visual);
            }
            case MoveColumn: {
                const std::vector<int> visible = ref_.visibleColumns();
                if (visible.empty()) return "move column (none shown)";
                const int moved = visible[op.a % visible.size()];
                // The index can be one past the last shown column, which appends.
                const int visual = int(op.b % (visible.size() + 1));
                model_.moveColumn(moved, visual);
                ref_.moveColumn(moved, visual);
                return "move column " + std::to_string(moved) + " to " + std::to_string(visual);
            }
            case ExpandOne: {
                std::vector<int> groupRows;
                for (int i = 0; i < int(ref_.rows.size()); ++i)
                    if (ref_.rows[size_t(i)].kind == RowKind::Group) groupRows.push_back(i);
                if (groupRows.empty()) return "expand (no group)";
                // A header row is picked from the reference's listing, and the model is given the
                // same row index.
                const int row = groupRows[op.a % groupRows.size()];
                const bool expand = op.b % 2 == 0;
                model_.setExpanded(row, expand);
                ref_.setExpanded(ref_.rows[size_t(row)].path, expand);
                return std::string(expand ? "expand" : "collapse") + " row " + std::to_string(row);
            }
            case ExpandAll:
            // An export expands every group first, so here it acts as a full expand.
            case Export:
                model_.expandAll();
                ref_.setAllExpanded(true);
                return op.kind == Export ? "export (expands all)" : "full expand";
            case CollapseAll:
                model_.collapseAll();
                ref_.setAllExpanded(false);
                return "full collapse";
            case First: {
                const int target = grid::firstRow(model_);
                if (target >= 0) model_.setFocusedRow(target);
                // The reference's first row is row 0 whatever its kind.
                if (!ref_.rows.empty()) ref_.focusRow(0);
                return "First";
            }
            case Prior:
                return step(-1, "Prior");
            case Next:
                return step(1, "Next");
            case PageUp:
                return step(-pageRows, "Page Up");
            case PageDown:
                return step(pageRows, "Page Down");
            case Last:
                return last();
            case FocusRow: {
                // With nothing listed, row 0 goes to both as is; focusRow turns it into -1 in the
                // reference.
                const int row = ref_.rows.empty() ? 0 : int(op.a % ref_.rows.size());
                focusBoth(row);
                return "focus row " + std::to_string(row);
            }
            case SaveBookmark:
                model_.saveBookmark();
                // Only a focused data row can be bookmarked; on a header, a footer or with no
                // focus, the bookmark is cleared.
                ref_.bookmark =
                    ref_.focused >= 0 && ref_.rows[size_t(ref_.focused)].kind == RowKind::Data
                        ? std::optional(ref_.recordRef(ref_.rows[size_t(ref_.focused)].dataRow))
                        : std::nullopt;
                return "save bookmark";
            case GotoBookmark: {
                const int target = model_.bookmarkedRow();
                if (target >= 0) model_.setFocusedRow(target);
                if (ref_.bookmark) {
                    // A record found but not listed, for example inside a collapsed group, leaves
                    // the focus as it was.
                    const int wanted = ref_.listedRowOf(ref_.bookmark->dataRow);
                    if (wanted >= 0) ref_.focusRow(wanted);
                }
                return "go to bookmark";
            }
            case Edit: {
                if (rows == 0) return "edit (no rows)";
                const int row = int(op.a % rows);
                const int edited = int(op.b % columnCount);
                // A generator of its own, seeded with op.c, so the same operation always writes
                // the same value.
                std::mt19937_64 random(op.c);
                const QVariant value = randomValue(edited, random);
                source_.edit(row);
                // setValue takes a source column, so the grid column is mapped first. The signals
                // emitted here relist the reference between the edit and the write.
                source_.setValue(ref_.sourceColumn(edited), value);
                return "edit row " + std::to_string(row) + " column " + std::to_string(edited) +
                       " = " + text(value);
            }
            case Post:
                // The reference follows post and cancel through the source's signals and the
                // list() in apply.
                source_.post();
                return "post";
            case Cancel:
                source_.cancel();
                return "cancel";
            case Insert:
            case Append: {
                // The position runs from 0 to rows, so rows itself puts the new row after the last
                // one.
                if (op.kind == Insert)
                    source_.insert(int(op.a % (rows + 1)));
                else
                    source_.append();
                // As the grid does: the new row takes the focus.
                ref_.list();
                // The reference is relisted before this, because listedRowOf needs the new row to
                // be among its rows.
                model_.setFocusedRow(model_.listedRowOf(source_.editRow()));
                ref_.focusRow(ref_.listedRowOf(source_.editRow()));
                return op.kind == Insert ? "insert before " + std::to_string(op.a % (rows + 1))
                                         : "append";
            }
            case Delete:
                if (rows == 0) return "delete (no rows)";
                // The reference sees the deletion through the source and the list() in apply.
                source_.remove(int(op.a % rows));
                return "delete row " + std::to_string(op.a % rows);
            case HiddenSums:
                // Only the footer sums change; the group sums keep the visible items.
                ref_.withHiddenSums = !ref_.withHiddenSums;
                model_.setFooterSums(footerItems(ref_.withHiddenSums));
                return ref_.withHiddenSums ? "footer sums under no column added"
                                           : "footer sums under no column dropped";
            case kindCount:
                // Never generated, since generate picks only kinds below kindCount.
                break;
        }
        return "nothing";
    }

    DriverSource source_;
    grid::GridModel model_;
    Reference ref_;
};

}  // namespace

// The same seed and count always give the same operations, each with three 32-bit draws that
// perform reads as op.a, op.b and op.c.
std::vector<Operation> generate(std::uint64_t seed, int count) {
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + 1);
    // The weights add up to 84, the range every pick is drawn from.
    const int total = [] {
        int sum = 0;
        for (int weight : weights) sum += weight;
        return sum;
    }();
    std::vector<Operation> operations;
    for (int i = 0; i < count; ++i) {
        int pick = int(random() % std::uint64_t(total));
        int kind = 0;
        while (pick >= weights[kind]) pick -= weights[kind++];
        operations.push_back(
            {kind, std::uint32_t(random()), std::uint32_t(random()), std::uint32_t(random())});
    }
    return operations;
}

// The state is checked once before any operation, then after each one, and the run stops at the
// first difference. steps holds the text of each applied operation, the one that failed included.
std::optional<Difference> run(std::uint64_t seed, const std::vector<Operation>& operations) {
    Difference difference;
    try {
        Driver driver(seed);
        difference.what = driver.check();
        for (size_t i = 0; i < operations.size() && difference.what.empty(); ++i) {
            difference.step = int(i);
            difference.steps.push_back(driver.apply(operations[i]));
            difference.what = driver.check();
        }
    } catch (const wt::Error& error) {
        difference.what = "raised: " + error.message().toStdString();
    } catch (const std::exception& error) {
        difference.what = std::string("raised: ") + error.what();
    }
    if (difference.what.empty()) return std::nullopt;
    return difference;
}

// First cuts off what follows the failing step, then removes chunks of halving size, keeping any
// removal after which run still finds a difference, not necessarily the same one. Every try
// replays with a fresh Driver and the same seed, so the starting rows never change.
std::vector<int> shrink(std::uint64_t seed, const std::vector<Operation>& operations) {
    std::vector<int> kept(operations.size());
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = int(i);
    const auto fails = [&](const std::vector<int>& indices) {
        std::vector<Operation> subset;
        for (int index : indices) subset.push_back(operations[size_t(index)]);
        return run(seed, subset).has_value();
    };
    // Cut everything after the step that showed the difference first.
    if (const auto difference = run(seed, operations))
        kept.resize(size_t(std::max(difference->step + 1, 0)));
    for (size_t chunk = std::max<size_t>(kept.size() / 2, 1); chunk >= 1; chunk /= 2) {
        // start advances only when a removal was refused; after a removal is kept, the same start
        // covers the operations that moved into its place.
        for (size_t start = 0; start < kept.size();) {
            std::vector<int> without = kept;
            without.erase(without.begin() + std::ptrdiff_t(start),
                          without.begin() + std::ptrdiff_t(std::min(start + chunk, kept.size())));
            if (fails(without))
                kept = std::move(without);
            else
                start += chunk;
        }
        // The single-operation pass is the last.
        if (chunk == 1) break;
    }
    return kept;
}

// Replays only the kept operations, whose numbers refer to the original list, and prints their
// steps numbered from 1 together with the line that differs.
std::string report(std::uint64_t seed, const std::vector<Operation>& operations,
                   const std::vector<int>& kept) {
    std::vector<Operation> subset;
    for (int index : kept) subset.push_back(operations[size_t(index)]);
    const std::optional<Difference> difference = run(seed, subset);
    std::ostringstream out;
    out << "seed " << seed << ", " << operations.size() << " operations, kept:";
    for (int index : kept) out << ' ' << index;
    out << '\n';
    if (!difference) {
        // Can happen when the kept operations failed only through the run before them, as a replay
        // starts from a fresh Driver each time.
        out << "(the kept operations no longer fail)\n";
        return out.str();
    }
    for (size_t i = 0; i < difference->steps.size(); ++i)
        out << "  " << i + 1 << ". " << difference->steps[i] << '\n';
    out << difference->what << '\n';
    return out.str();
}

}  // namespace modelcheck
