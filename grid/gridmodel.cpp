#include "gridmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <utility>

#include "columnindex.h"
#include "filter.h"
#include "format.h"
#include "sums.h"

namespace grid {

namespace {

constexpr int minimumColumnWidth = 10;

struct Group {
    int level = 0;
    int parent = -1;
    int firstChild = -1;
    int lastChild = -1;
    int nextSibling = -1;
    std::uint32_t rank = 0;
    int begin = 0;  // range of the group's records in the filtered order
    int end = 0;
    bool expanded = false;
};

// A record, found again after the rows changed: by its row while the data is
// the same, the row's values are, or (for the focused record) the row is
// still being edited as it was (its key typed anew included); otherwise by
// its key values when the view names key fields (a reload with other
// parameters changes the rest), else by its values (a reload moves records),
// and failing that by its row (an edited record, or the one that took a
// deleted one's place).
struct RecordAnchor {
    int dataRow = -1;
    std::uint64_t generation = 0;  // of the source when taken
    // How the focused row was being edited when taken; Browse for others.
    EditState editing = EditState::Browse;
    std::vector<QVariant> values;  // in every source column
    QStringList keyFields;         // the view's when taken
    // In the order of keyFields; none when the source lacked one of them.
    std::optional<std::vector<QVariant>> keyValues;
    // Where it was found last, so a look-up by values runs once per generation.
    mutable std::uint64_t resolvedGeneration = 0;
    mutable int resolvedRow = -1;
};

// Where the focus was, to find it again after the rows are listed anew: a
// record, or a group row or footer by the values of its group's path.
struct FocusAnchor {
    RowKind kind = RowKind::Data;
    RecordAnchor record;
    std::vector<QVariant> path;
};

struct SortColumn {
    int sourceColumn;
    bool descending;
};

bool sameValue(const QVariant& a, const QVariant& b) {
    const bool aNull = a.isNull();
    return aNull == b.isNull() && (aNull || a == b);
}

bool samePath(const std::vector<QVariant>& a, const std::vector<QVariant>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameValue);
}

// A key value read as its column's type once, so that the search for it
// compares typed reads of the rows without a QVariant per cell.
struct TypedKey {
    int column = -1;
    FieldType type = FieldType::Text;
    bool null = false;
    QString text;
    qint64 whole = 0;  // Integer, Date (julian day), DateTime (ms), Boolean
    double number = 0;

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
                number = value.toDouble();
                break;
            case FieldType::Date:
                whole = value.toDate().toJulianDay();
                break;
            case FieldType::DateTime:
                whole = value.toDateTime().toMSecsSinceEpoch();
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

// Everything computed from the source's rows, built from one generation of
// them and dropped as a whole when the source has another: nothing here can
// outlive the data it came from.
struct DataCaches {
    std::uint64_t generation = 0;  // 0: built from nothing yet
    std::vector<int> bound;        // source column of each grid column, -1: unbound
    std::vector<std::unique_ptr<ColumnIndex>> indexes;  // by source column
    std::vector<std::vector<std::uint8_t>> verdicts;    // by grid column; empty: stale
    std::vector<std::int32_t> permutation;              // the rows in listed order
    bool permutationValid = false;
    std::vector<std::uint8_t> passes;  // by row
    bool passesValid = false;
    int passesKeptRow = -1;  // the row in editing that passes regardless
    // The grouping ranks and the summed values (NaN for NULL) in listed
    // order, a block per record, so the pass that builds groups and sums
    // reads memory in order however the rows are sorted.
    std::vector<std::uint32_t> sortedRanks;
    std::vector<double> rowSums;     // the same blocks by row, read once from the source
    std::vector<double> sortedSums;  // gathered from rowSums in listed order
    size_t sumSlots = 0;
    std::vector<int> footerSlot;  // slot of each item, -1 when nothing to sum
    std::vector<int> groupSlot;
    bool sumsValid = false;
    bool sortedSumsValid = false;
    // The rank paths of the groups not in the default state.
    std::optional<std::set<std::vector<std::uint32_t>>> toggledRanks;
};

// The outcome of the last listing, from the caches of one generation.
struct Listing {
    std::uint64_t generation = 0;
    std::vector<std::int32_t> filtered;  // positions in the permutation that pass
    std::vector<Group> groups;
    int firstRoot = -1;
    int lastRoot = -1;
    std::vector<Sum> groupSums;  // groups x groupItems
    std::vector<Sum> footer;     // per footer item
    std::vector<ListedRow> rows;
    std::vector<std::int32_t> recordOfRow;
    int nextPosition = 0;
    int focused = -1;
};

}  // namespace

struct GridModel::Impl {
    explicit Impl(DataSource& source) : source(source), locale() {}

    // What the user set up; it stays whatever the data does.
    DataSource& source;
    QLocale locale;
    std::vector<ColumnDef> columns;
    std::vector<int> order;
    std::vector<SortKey> sort;
    std::vector<int> grouping;
    std::vector<SumItem> footerItems;
    std::vector<SumItem> groupItems;
    std::vector<ColumnFilter> filters;
    QStringList keyFields;
    bool expandedByDefault = false;
    std::vector<std::vector<QVariant>> toggled;  // value paths of groups not in the default state

    DataCaches caches;
    Listing listing;
    FocusAnchor focusAnchor;
    std::optional<RecordAnchor> bookmark;
    bool focusMovedUnannounced = false;

    ColumnIndex& indexOfSource(int sourceColumn) {
        auto& index = caches.indexes[size_t(sourceColumn)];
        if (!index) index = std::make_unique<ColumnIndex>(source, sourceColumn);
        return *index;
    }
    ColumnIndex& index(int column) { return indexOfSource(caches.bound[size_t(column)]); }

    bool isBound(int column) const {
        return column >= 0 && column < int(columns.size()) && caches.bound[size_t(column)] >= 0;
    }
    bool isGrouped(int column) const {
        return std::find(grouping.begin(), grouping.end(), column) != grouping.end();
    }
    SortOrder sortOrderOf(int column) const {
        for (const SortKey& key : sort)
            if (key.column == column)
                return key.descending ? SortOrder::Descending : SortOrder::Ascending;
        return SortOrder::None;
    }

    // Every entry point of the model comes here first: it lists anew when the
    // source's data is not the data listed, whichever signal of the change
    // arrives first, or none.
    void catchUp() {
        if (!isCurrent()) focusMovedUnannounced |= list();
    }
    bool relistRows() {
        listRows();
        return placeFocus();
    }
    bool isCurrent() const {
        const std::uint64_t generation = source.generation();
        return caches.generation == generation && listing.generation == generation;
    }
    void resetCaches();
    bool list();
    bool placeFocus();

    // Grouped columns first, then the sort keys; stable from the source order.
    std::vector<SortColumn> sortColumns() const {
        std::vector<SortColumn> keys;
        for (int column : grouping)
            keys.push_back(
                {caches.bound[size_t(column)], sortOrderOf(column) == SortOrder::Descending});
        for (const SortKey& key : sort)
            if (isBound(key.column) && !isGrouped(key.column))
                keys.push_back({caches.bound[size_t(key.column)], key.descending});
        return keys;
    }

    void ensurePermutation();
    void sortRanks();
    void ensureSums();
    void gatherSums();
    int keptRow() const;
    void ensurePasses();
    void buildFiltered();
    const std::set<std::vector<std::uint32_t>>& toggledRanks();
    void buildGroups();
    int openGroup(int level, int parent, std::uint32_t rank, int begin);
    void listRows();
    void listGroup(int group);
    void addRow(RowKind kind, int level, int dataRow, int group, int record);

    std::vector<std::uint32_t> pathOf(int group) const;
    std::vector<QVariant> valuePathOf(int group) const;
    QVariant valueOfGroup(int group) const;
    RecordAnchor recordAnchor(int dataRow) const;
    EditState editStateOf(int dataRow) const;
    bool hasValues(int dataRow, const std::vector<QVariant>& values) const;
    std::optional<std::vector<int>> keyColumns() const;
    int findByKey(const std::vector<int>& columns, const std::vector<QVariant>& values) const;
    int findAgain(const RecordAnchor& anchor) const;
    int resolve(const RecordAnchor& anchor) const;
    int listedRowOf(int dataRow) const;
    void rememberFocus();
    int find(const FocusAnchor& anchor) const;
    std::optional<double> sumOf(const std::vector<SumItem>& items, const Sum* sums,
                                int column) const;
};

// Binds the columns to the source as it is now and forgets everything
// computed from its rows before.
void GridModel::Impl::resetCaches() {
    caches = DataCaches();
    caches.generation = source.generation();
    caches.indexes.resize(size_t(source.columnCount()));
    caches.verdicts.resize(columns.size());
    for (const ColumnDef& column : columns)
        caches.bound.push_back(source.indexOf(column.fieldName));
}

// Filters, sorts, groups and sums what is stale, lists the rows and finds the
// focus again; true when the focus moved.
bool GridModel::Impl::list() {
    const bool reset = caches.generation != source.generation();
    if (reset) resetCaches();
    ensurePermutation();
    ensureSums();
    gatherSums();
    ensurePasses();
    buildFiltered();
    buildGroups();
    listRows();
    listing.generation = caches.generation;
    return placeFocus() || reset;
}

// One stable counting sort per key, from the last key to the first.
void GridModel::Impl::ensurePermutation() {
    if (caches.permutationValid) return;
    const int rows = source.rowCount();
    caches.permutation.resize(size_t(rows));
    std::iota(caches.permutation.begin(), caches.permutation.end(), 0);
    std::vector<std::uint32_t> rankOfRow(static_cast<size_t>(rows));
    std::vector<std::int32_t> sorted(static_cast<size_t>(rows));
    const std::vector<SortColumn> keys = sortColumns();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        ColumnIndex& index = indexOfSource(key->sourceColumn);
        const std::vector<std::uint32_t>& rankOfId = index.rankOfIds(locale);
        const std::uint32_t top = index.rankCount() - 1;
        for (int row = 0; row < rows; ++row) {
            const std::uint32_t rank = rankOfId[index.idOfRow(row)];
            rankOfRow[size_t(row)] = key->descending ? top - rank : rank;
        }
        std::vector<std::int32_t> start(size_t(index.rankCount()) + 1, 0);
        for (std::int32_t row : caches.permutation) ++start[rankOfRow[size_t(row)] + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (std::int32_t row : caches.permutation)
            sorted[size_t(start[rankOfRow[size_t(row)]]++)] = row;
        caches.permutation.swap(sorted);
    }
    sortRanks();
    caches.sortedSumsValid = false;
    caches.permutationValid = true;
}

void GridModel::Impl::sortRanks() {
    const size_t depth = grouping.size();
    caches.sortedRanks.resize(caches.permutation.size() * depth);
    for (size_t level = 0; level < depth; ++level) {
        ColumnIndex& ix = index(grouping[level]);
        const std::vector<std::uint32_t>& rankOfId = ix.rankOfIds(locale);
        for (size_t p = 0; p < caches.permutation.size(); ++p)
            caches.sortedRanks[p * depth + level] = rankOfId[ix.idOfRow(caches.permutation[p])];
    }
}

void GridModel::Impl::ensureSums() {
    if (caches.sumsValid) return;
    std::vector<int> fields;  // the source column of each slot
    const auto slotOf = [&](const SumItem& item) {
        const int column = source.indexOf(item.fieldName);
        if (column < 0) return -1;
        const FieldType type = source.columnType(column);
        if (type != FieldType::Float && type != FieldType::Integer) return -1;
        const auto found = std::find(fields.begin(), fields.end(), column);
        if (found != fields.end()) return int(found - fields.begin());
        fields.push_back(column);
        return int(fields.size()) - 1;
    };
    caches.footerSlot.clear();
    caches.groupSlot.clear();
    for (const SumItem& item : footerItems) caches.footerSlot.push_back(slotOf(item));
    for (const SumItem& item : groupItems) caches.groupSlot.push_back(slotOf(item));
    caches.sumSlots = fields.size();
    const int rows = source.rowCount();
    caches.rowSums.assign(size_t(rows) * caches.sumSlots, std::numeric_limits<double>::quiet_NaN());
    for (size_t slot = 0; slot < caches.sumSlots; ++slot)
        for (int row = 0; row < rows; ++row)
            if (!source.isNull(row, fields[slot]))
                caches.rowSums[size_t(row) * caches.sumSlots + slot] =
                    source.number(row, fields[slot]);
    caches.sumsValid = true;
    caches.sortedSumsValid = false;
}

// Rows in source order read their blocks where they are: a copy in listed
// order would double the sums' memory for nothing.
void GridModel::Impl::gatherSums() {
    if (caches.sortedSumsValid) return;
    caches.sortedSumsValid = true;
    if (sortColumns().empty()) {
        caches.sortedSums = {};
        return;
    }
    caches.sortedSums.resize(caches.rowSums.size());
    for (size_t p = 0; p < caches.permutation.size(); ++p)
        std::copy_n(caches.rowSums.begin() +
                        std::ptrdiff_t(size_t(caches.permutation[p]) * caches.sumSlots),
                    caches.sumSlots,
                    caches.sortedSums.begin() + std::ptrdiff_t(p * caches.sumSlots));
}

// A row being edited or inserted stays listed until it is saved.
int GridModel::Impl::keptRow() const {
    const int editRow = source.editRow();
    const bool kept =
        source.editState() != EditState::Browse && editRow >= 0 && editRow < source.rowCount();
    return kept ? editRow : -1;
}

void GridModel::Impl::ensurePasses() {
    const int kept = keptRow();
    if (caches.passesValid && caches.passesKeptRow == kept) return;
    const int rows = source.rowCount();
    caches.passes.assign(size_t(rows), 1);
    for (int column = 0; column < int(columns.size()); ++column) {
        if (!isBound(column) || !filters[size_t(column)].isActive()) continue;
        ColumnIndex& ix = index(column);
        auto& verdict = caches.verdicts[size_t(column)];
        if (verdict.empty()) verdict = judge(ix, filters[size_t(column)], locale);
        for (int row = 0; row < rows; ++row) caches.passes[size_t(row)] &= verdict[ix.idOfRow(row)];
    }
    if (kept >= 0) caches.passes[size_t(kept)] = 1;
    caches.passesKeptRow = kept;
    caches.passesValid = true;
}

void GridModel::Impl::buildFiltered() {
    listing.filtered.clear();
    listing.filtered.reserve(caches.permutation.size());
    for (size_t p = 0; p < caches.permutation.size(); ++p)
        if (caches.passes[size_t(caches.permutation[p])])
            listing.filtered.push_back(std::int32_t(p));
}

namespace {

// NULLs (and NaNs, which would spoil every sum) add nothing.
void addSums(Sum* sums, const std::vector<int>& slotOfItem, const double* values) {
    for (size_t item = 0; item < slotOfItem.size(); ++item) {
        const int slot = slotOfItem[item];
        if (slot >= 0 && !std::isnan(values[slot])) sums[item].add(values[slot]);
    }
}

}  // namespace

// One pass over the filtered records: a new group opens wherever a level's
// rank changes, and every record adds to the footer and its open groups.
void GridModel::Impl::buildGroups() {
    listing.footer.assign(footerItems.size(), Sum());
    listing.groups.clear();
    listing.groupSums.clear();
    listing.firstRoot = -1;
    listing.lastRoot = -1;
    const size_t depth = grouping.size();
    const size_t items = groupItems.size();
    std::vector<int> open(depth, -1);
    const double* listedSums =
        caches.sortedSums.empty() ? caches.rowSums.data() : caches.sortedSums.data();
    for (size_t i = 0; i < listing.filtered.size(); ++i) {
        const size_t p = size_t(listing.filtered[i]);
        const double* values = listedSums + p * caches.sumSlots;
        const std::uint32_t* ranks = caches.sortedRanks.data() + p * depth;
        addSums(listing.footer.data(), caches.footerSlot, values);
        size_t changed = depth;
        for (size_t level = 0; level < depth && changed == depth; ++level)
            if (open[level] < 0 || listing.groups[size_t(open[level])].rank != ranks[level])
                changed = level;
        for (size_t level = changed; level < depth; ++level) {
            if (open[level] >= 0) listing.groups[size_t(open[level])].end = int(i);
            open[level] =
                openGroup(int(level), level == 0 ? -1 : open[level - 1], ranks[level], int(i));
        }
        for (size_t level = 0; level < depth; ++level)
            addSums(listing.groupSums.data() + size_t(open[level]) * items, caches.groupSlot,
                    values);
    }
    for (int group : open)
        if (group >= 0) listing.groups[size_t(group)].end = int(listing.filtered.size());
    const std::set<std::vector<std::uint32_t>>& ranks = toggledRanks();
    for (int g = 0; g < int(listing.groups.size()); ++g)
        listing.groups[size_t(g)].expanded =
            expandedByDefault != (!ranks.empty() && ranks.count(pathOf(g)) != 0);
}

// The toggled groups' value paths as rank paths of this data; a path whose
// values are not all there names no group now.
const std::set<std::vector<std::uint32_t>>& GridModel::Impl::toggledRanks() {
    if (caches.toggledRanks) return *caches.toggledRanks;
    caches.toggledRanks.emplace();
    for (const std::vector<QVariant>& values : toggled) {
        if (values.size() > grouping.size()) continue;
        std::vector<std::uint32_t> path;
        for (size_t level = 0; level < values.size(); ++level) {
            ColumnIndex& ix = index(grouping[level]);
            const std::vector<std::uint32_t>& rankOfId = ix.rankOfIds(locale);
            for (std::uint32_t id = 0; id < ix.idCount() && path.size() == level; ++id)
                if (ix.isUsed(id) && sameValue(valueOfId(ix, id), values[level]))
                    path.push_back(rankOfId[id]);
        }
        if (path.size() == values.size()) caches.toggledRanks->insert(std::move(path));
    }
    return *caches.toggledRanks;
}

int GridModel::Impl::openGroup(int level, int parent, std::uint32_t rank, int begin) {
    const int added = int(listing.groups.size());
    Group group;
    group.level = level;
    group.parent = parent;
    group.rank = rank;
    group.begin = begin;
    if (parent < 0) {
        if (listing.lastRoot >= 0) listing.groups[size_t(listing.lastRoot)].nextSibling = added;
        if (listing.firstRoot < 0) listing.firstRoot = added;
        listing.lastRoot = added;
    } else {
        Group& above = listing.groups[size_t(parent)];
        if (above.lastChild >= 0) listing.groups[size_t(above.lastChild)].nextSibling = added;
        if (above.firstChild < 0) above.firstChild = added;
        above.lastChild = added;
    }
    listing.groups.push_back(group);
    listing.groupSums.resize(listing.groupSums.size() + groupItems.size());
    return added;
}

void GridModel::Impl::addRow(RowKind kind, int level, int dataRow, int group, int record) {
    const int position = kind == RowKind::GroupFooter ? -1 : listing.nextPosition++;
    listing.rows.push_back({kind, level, dataRow, group, position});
    listing.recordOfRow.push_back(record);
}

void GridModel::Impl::listGroup(int g) {
    const Group& group = listing.groups[size_t(g)];
    addRow(RowKind::Group, group.level, -1, g, group.begin);
    if (group.expanded) {
        if (group.firstChild < 0) {
            for (int i = group.begin; i < group.end; ++i)
                addRow(RowKind::Data, int(grouping.size()),
                       caches.permutation[size_t(listing.filtered[size_t(i)])], -1, i);
        } else {
            for (int child = group.firstChild; child >= 0;
                 child = listing.groups[size_t(child)].nextSibling)
                listGroup(child);
        }
    }
    addRow(RowKind::GroupFooter, group.level, -1, g, group.begin);
}

void GridModel::Impl::listRows() {
    listing.rows.clear();
    listing.recordOfRow.clear();
    listing.nextPosition = 0;
    if (grouping.empty()) {
        listing.rows.reserve(listing.filtered.size());
        listing.recordOfRow.reserve(listing.filtered.size());
        for (size_t i = 0; i < listing.filtered.size(); ++i)
            addRow(RowKind::Data, 0, caches.permutation[size_t(listing.filtered[i])], -1, int(i));
        return;
    }
    for (int root = listing.firstRoot; root >= 0; root = listing.groups[size_t(root)].nextSibling)
        listGroup(root);
}

std::vector<std::uint32_t> GridModel::Impl::pathOf(int group) const {
    std::vector<std::uint32_t> path;
    for (int g = group; g >= 0; g = listing.groups[size_t(g)].parent)
        path.push_back(listing.groups[size_t(g)].rank);
    std::reverse(path.begin(), path.end());
    return path;
}

QVariant GridModel::Impl::valueOfGroup(int group) const {
    const Group& g = listing.groups[size_t(group)];
    const int firstRecord = caches.permutation[size_t(listing.filtered[size_t(g.begin)])];
    return source.value(firstRecord, caches.bound[size_t(grouping[size_t(g.level)])]);
}

std::vector<QVariant> GridModel::Impl::valuePathOf(int group) const {
    std::vector<QVariant> path;
    for (int g = group; g >= 0; g = listing.groups[size_t(g)].parent)
        path.push_back(valueOfGroup(g));
    std::reverse(path.begin(), path.end());
    return path;
}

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

int GridModel::Impl::listedRowOf(int dataRow) const {
    if (dataRow < 0) return -1;
    for (int i = 0; i < int(listing.rows.size()); ++i)
        if (listing.rows[size_t(i)].kind == RowKind::Data &&
            listing.rows[size_t(i)].dataRow == dataRow)
            return i;
    return -1;
}

// Taken whenever the focus is placed, so that it describes the focused row in
// the data it was listed from. While nothing is listed the last anchor stays:
// a Search closes the rows before it loads them again.
void GridModel::Impl::rememberFocus() {
    const int focused = listing.focused;
    if (focused < 0) return;
    const ListedRow& row = listing.rows[size_t(focused)];
    if (row.kind == RowKind::Data) {
        focusAnchor = {row.kind, recordAnchor(row.dataRow), {}};
        focusAnchor.record.editing = editStateOf(row.dataRow);
    } else
        focusAnchor = {row.kind, {}, valuePathOf(row.group)};
}

// The anchor's row in the listing, -1 when it is not listed.
int GridModel::Impl::find(const FocusAnchor& anchor) const {
    if (anchor.kind == RowKind::Data) return listedRowOf(resolve(anchor.record));
    for (int i = 0; i < int(listing.rows.size()); ++i) {
        const ListedRow& row = listing.rows[size_t(i)];
        if (row.kind == anchor.kind && int(anchor.path.size()) == row.level + 1 &&
            sameValue(valueOfGroup(row.group), anchor.path.back()) &&
            samePath(valuePathOf(row.group), anchor.path))
            return i;
    }
    return -1;
}

// Finds the focus again, and the bookmarked record; true when the focus moved.
// A focused row no longer listed gives the focus to the first row.
bool GridModel::Impl::placeFocus() {
    const int before = listing.focused;
    const int found = find(focusAnchor);
    listing.focused = found >= 0 ? found : listing.rows.empty() ? -1 : 0;
    if (bookmark && bookmark->generation != source.generation() && source.rowCount() > 0) {
        const int row = resolve(*bookmark);
        bookmark = row >= 0 ? std::optional(recordAnchor(row)) : std::nullopt;
    }
    rememberFocus();
    return listing.focused != before;
}

std::optional<double> GridModel::Impl::sumOf(const std::vector<SumItem>& items, const Sum* sums,
                                             int column) const {
    for (size_t item = 0; item < items.size(); ++item)
        if (items[item].column == column) return sums[item].value();
    return std::nullopt;
}

// ---------------------------------------------------------------------------

GridModel::GridModel(DataSource& source, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(source)) {
    // The signals only say when to list anew; what is stale is told by the
    // source's generation, also before they arrive.
    connect(&source, &DataSource::rowsReset, this, [this] { update(); });
    connect(&source, &DataSource::rowChanged, this, [this] { update(); });
    connect(&source, &DataSource::editStateChanged, this, [this] { update(); });
}

GridModel::~GridModel() = default;

DataSource& GridModel::source() const { return d_->source; }
const QLocale& GridModel::locale() const { return d_->locale; }

void GridModel::setLocale(const QLocale& locale) {
    d_->locale = locale;
    d_->caches = DataCaches();  // texts rank by the locale's collation
    update();
}

void GridModel::update() { announce(d_->list()); }

void GridModel::relist() {
    d_->catchUp();
    announce(d_->relistRows());
}

void GridModel::announce(bool focusMoved) {
    focusMoved |= std::exchange(d_->focusMovedUnannounced, false);
    emit rowsChanged();
    if (focusMoved) emit focusedRowChanged(d_->listing.focused);
}

// Columns ------------------------------------------------------------------

void GridModel::setColumns(std::vector<ColumnDef> columns) {
    d_->columns = std::move(columns);
    for (ColumnDef& column : d_->columns) column.width = std::max(column.width, minimumColumnWidth);
    d_->order.resize(d_->columns.size());
    std::iota(d_->order.begin(), d_->order.end(), 0);
    d_->filters.assign(d_->columns.size(), ColumnFilter());
    d_->sort.clear();
    d_->grouping.clear();
    d_->expandedByDefault = false;
    d_->toggled.clear();
    d_->footerItems.clear();
    d_->groupItems.clear();
    d_->caches = DataCaches();  // bound to other columns
    const bool focusMoved = d_->list();
    emit columnsChanged();
    emit filterChanged();
    announce(focusMoved);
}

int GridModel::columnCount() const { return int(d_->columns.size()); }
const ColumnDef& GridModel::columnDef(int column) const { return d_->columns[size_t(column)]; }

FieldType GridModel::columnType(int column) const {
    d_->catchUp();
    return d_->isBound(column) ? d_->source.columnType(d_->caches.bound[size_t(column)])
                               : FieldType::Text;
}

int GridModel::sourceColumn(int column) const {
    d_->catchUp();
    return d_->isBound(column) ? d_->caches.bound[size_t(column)] : -1;
}

void GridModel::setColumnWidth(int column, int width) {
    d_->columns[size_t(column)].width = std::max(width, minimumColumnWidth);
    emit columnsChanged();
}

std::vector<int> GridModel::visibleColumns() const {
    std::vector<int> visible;
    for (int column : d_->order)
        if (!d_->isGrouped(column)) visible.push_back(column);
    return visible;
}

void GridModel::moveColumn(int column, int visualIndex) {
    std::vector<int>& order = d_->order;
    order.erase(std::find(order.begin(), order.end(), column));
    // The visual index counts shown columns only; find its place among all.
    const std::vector<int> visible = visibleColumns();
    const int clamped = std::clamp(visualIndex, 0, int(visible.size()));
    const auto place = clamped == int(visible.size())
                           ? order.end()
                           : std::find(order.begin(), order.end(), visible[size_t(clamped)]);
    order.insert(place, column);
    emit columnsChanged();
}

// Filter -------------------------------------------------------------------

void GridModel::setFilterValue(int column, const QVariant& value) {
    d_->catchUp();
    ColumnFilter& filter = d_->filters[size_t(column)];
    if (filter.value == value && filter.value.typeId() == value.typeId()) return;
    filter.value = value;
    d_->caches.verdicts[size_t(column)].clear();
    d_->caches.passesValid = false;
    emit filterChanged();
    update();
}

QVariant GridModel::filterValue(int column) const { return d_->filters[size_t(column)].value; }

std::vector<QVariant> GridModel::distinctValues(int column) const {
    d_->catchUp();
    if (!d_->isBound(column)) return {};
    ColumnIndex& index = d_->index(column);
    const std::vector<std::uint32_t>& rankOfId = index.rankOfIds(d_->locale);
    std::vector<std::uint32_t> ids;
    bool blanks = false;
    for (int row = 0; row < d_->source.rowCount() && !blanks; ++row)
        blanks = index.idOfRow(row) == 0;
    for (std::uint32_t id = 1; id < index.idCount(); ++id)
        if (index.isUsed(id)) ids.push_back(id);
    std::stable_sort(ids.begin(), ids.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return rankOfId[a] < rankOfId[b]; });
    std::vector<QVariant> values;
    if (blanks) values.emplace_back();
    for (std::uint32_t id : ids) values.push_back(valueOfId(index, id));
    return values;
}

QString GridModel::valueText(int column, const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return QStringLiteral("(Blanks)");
    return formatValue(columnType(column), value, d_->locale);
}

void GridModel::setValueFilter(int column, std::optional<std::vector<QVariant>> checked) {
    d_->catchUp();
    d_->filters[size_t(column)].checked = std::move(checked);
    d_->caches.verdicts[size_t(column)].clear();
    d_->caches.passesValid = false;
    emit filterChanged();
    update();
}

std::optional<std::vector<QVariant>> GridModel::valueFilter(int column) const {
    return d_->filters[size_t(column)].checked;
}

bool GridModel::isFiltered() const {
    d_->catchUp();
    for (int column = 0; column < columnCount(); ++column)
        if (d_->isBound(column) && d_->filters[size_t(column)].isActive()) return true;
    return false;
}

QString GridModel::filterDescription() const {
    d_->catchUp();
    QStringList parts;
    for (int column : d_->order) {
        if (!d_->isBound(column)) continue;
        const QString part = describe(d_->columns[size_t(column)].caption, columnType(column),
                                      d_->filters[size_t(column)], d_->locale);
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(" and "));
}

void GridModel::setKeyFields(QStringList fieldNames) {
    d_->catchUp();
    d_->keyFields = std::move(fieldNames);
    d_->rememberFocus();
    auto& bookmark = d_->bookmark;
    if (bookmark && bookmark->generation == d_->source.generation())
        bookmark = d_->recordAnchor(bookmark->dataRow);
}

const QStringList& GridModel::keyFields() const { return d_->keyFields; }

void GridModel::clearFilter() {
    d_->catchUp();
    d_->filters.assign(d_->columns.size(), ColumnFilter());
    for (auto& verdict : d_->caches.verdicts) verdict.clear();
    d_->caches.passesValid = false;
    emit filterChanged();
    update();
}

// Sort ---------------------------------------------------------------------

void GridModel::setSort(std::vector<SortKey> keys) {
    d_->catchUp();
    std::erase_if(keys, [&](const SortKey& key) { return !d_->isBound(key.column); });
    d_->sort = std::move(keys);
    d_->caches.permutationValid = false;
    emit columnsChanged();
    update();
}

const std::vector<SortKey>& GridModel::sort() const { return d_->sort; }
SortOrder GridModel::sortOrder(int column) const { return d_->sortOrderOf(column); }

void GridModel::clickSort(int column, bool add) {
    std::vector<SortKey> keys = d_->sort;
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [&](const SortKey& key) { return key.column == column; });
    const bool descending = found != keys.end() && !found->descending;
    if (add || d_->isGrouped(column)) {
        if (found != keys.end())
            found->descending = descending;
        else
            keys.push_back({column, false});
    } else {
        // The grouped columns keep their direction; the rest give way.
        std::erase_if(keys, [&](const SortKey& key) { return !d_->isGrouped(key.column); });
        keys.push_back({column, descending});
    }
    setSort(std::move(keys));
}

// Grouping -----------------------------------------------------------------

void GridModel::setGrouping(std::vector<int> columns) {
    d_->catchUp();
    std::vector<int> grouping;
    for (int column : columns)
        if (d_->isBound(column) &&
            std::find(grouping.begin(), grouping.end(), column) == grouping.end())
            grouping.push_back(column);
    d_->grouping = std::move(grouping);
    // A new grouping starts collapsed, whatever a Full Expand or an export
    // did to the one before.
    d_->expandedByDefault = false;
    d_->toggled.clear();
    d_->caches.toggledRanks.reset();
    d_->caches.permutationValid = false;
    emit columnsChanged();
    update();
}

const std::vector<int>& GridModel::grouping() const { return d_->grouping; }
int GridModel::levelCount() const { return int(d_->grouping.size()); }

void GridModel::groupBy(int column, int position) {
    std::vector<int> grouping = d_->grouping;
    std::erase(grouping, column);
    grouping.insert(grouping.begin() + std::clamp(position, 0, int(grouping.size())), column);
    setGrouping(std::move(grouping));
}

void GridModel::ungroup(int column, int visualIndex) {
    std::vector<int> grouping = d_->grouping;
    std::erase(grouping, column);
    setGrouping(std::move(grouping));
    if (visualIndex >= 0) moveColumn(column, visualIndex);
}

void GridModel::expandAll() { setAllExpanded(true); }
void GridModel::collapseAll() { setAllExpanded(false); }

void GridModel::setAllExpanded(bool expanded) {
    d_->catchUp();
    d_->expandedByDefault = expanded;
    d_->toggled.clear();
    d_->caches.toggledRanks.reset();
    for (Group& group : d_->listing.groups) group.expanded = expanded;
    relist();
}

bool GridModel::isExpanded(int listedRow) const {
    const ListedRow& r = row(listedRow);
    return r.group >= 0 && d_->listing.groups[size_t(r.group)].expanded;
}

void GridModel::setExpanded(int listedRow, bool expanded) {
    const ListedRow r = row(listedRow);
    if (r.kind != RowKind::Group || isExpanded(listedRow) == expanded) return;
    d_->listing.groups[size_t(r.group)].expanded = expanded;
    std::vector<QVariant> path = d_->valuePathOf(r.group);
    std::erase_if(d_->toggled, [&](const auto& toggled) { return samePath(toggled, path); });
    if (expanded != d_->expandedByDefault) d_->toggled.push_back(std::move(path));
    d_->caches.toggledRanks.reset();
    relist();
}

// Sums ---------------------------------------------------------------------

void GridModel::setFooterSums(std::vector<SumItem> items) {
    d_->catchUp();
    d_->footerItems = std::move(items);
    d_->caches.sumsValid = false;
    update();
}

void GridModel::setGroupSums(std::vector<SumItem> items) {
    d_->catchUp();
    d_->groupItems = std::move(items);
    d_->caches.sumsValid = false;
    update();
}

std::optional<double> GridModel::footerSum(int column) const {
    d_->catchUp();
    return d_->sumOf(d_->footerItems, d_->listing.footer.data(), column);
}

std::optional<double> GridModel::groupSum(int listedRow, int column) const {
    const ListedRow& r = row(listedRow);
    if (r.group < 0) return std::nullopt;
    return d_->sumOf(d_->groupItems,
                     d_->listing.groupSums.data() + size_t(r.group) * d_->groupItems.size(),
                     column);
}

QString GridModel::footerSumText(int column) const {
    const std::optional<double> sum = footerSum(column);
    return sum ? formatSum(*sum, d_->locale) : QString();
}

const std::vector<SumItem>& GridModel::footerSumItems() const { return d_->footerItems; }
const std::vector<SumItem>& GridModel::groupSumItems() const { return d_->groupItems; }

QString GridModel::groupSumText(int listedRow, int column) const {
    const std::optional<double> sum = groupSum(listedRow, column);
    return sum ? formatSum(*sum, d_->locale) : QString();
}

// Listed rows --------------------------------------------------------------

int GridModel::rowCount() const {
    d_->catchUp();
    return int(d_->listing.rows.size());
}

const ListedRow& GridModel::row(int listedRow) const {
    d_->catchUp();
    return d_->listing.rows[size_t(listedRow)];
}

int GridModel::groupColumn(int listedRow) const {
    const ListedRow& r = row(listedRow);
    return r.group >= 0 ? d_->grouping[size_t(r.level)] : -1;
}

QVariant GridModel::groupValue(int listedRow) const {
    const ListedRow& r = row(listedRow);
    return r.group < 0 ? QVariant() : d_->valueOfGroup(r.group);
}

QString GridModel::groupCaption(int listedRow) const {
    const int column = groupColumn(listedRow);
    if (column < 0) return {};
    return d_->columns[size_t(column)].caption + QStringLiteral(" : ") +
           formatValue(columnType(column), groupValue(listedRow), d_->locale);
}

QVariant GridModel::cellValue(int listedRow, int column) const {
    const ListedRow& r = row(listedRow);
    if (r.kind != RowKind::Data) return {};
    return recordValue(r.dataRow, column);
}

QString GridModel::cellText(int listedRow, int column) const {
    return formatValue(columnType(column), cellValue(listedRow, column), d_->locale);
}

QVariant GridModel::recordValue(int dataRow, int column) const {
    d_->catchUp();
    if (!d_->isBound(column)) return {};
    return d_->source.value(dataRow, d_->caches.bound[size_t(column)]);
}

int GridModel::recordCount() const {
    d_->catchUp();
    return int(d_->listing.filtered.size());
}

std::vector<int> GridModel::recordsOf(int listedRow) const {
    const ListedRow& r = row(listedRow);
    if (r.kind == RowKind::Data) return {r.dataRow};
    const Group& group = d_->listing.groups[size_t(r.group)];
    std::vector<int> records;
    records.reserve(size_t(group.end - group.begin));
    for (int i = group.begin; i < group.end; ++i)
        records.push_back(d_->caches.permutation[size_t(d_->listing.filtered[size_t(i)])]);
    return records;
}

// Focus --------------------------------------------------------------------

int GridModel::focusedRow() const {
    d_->catchUp();
    return d_->listing.focused;
}

void GridModel::setFocusedRow(int listedRow) {
    d_->catchUp();
    const int count = rowCount();
    const int focused = count == 0 ? -1 : std::clamp(listedRow, 0, count - 1);
    const bool moved = focused != d_->listing.focused;
    d_->listing.focused = focused;
    d_->rememberFocus();  // also on the row shown focused for a record not listed
    if (moved) emit focusedRowChanged(focused);
}

int GridModel::focusedDataRow() const {
    const int focused = focusedRow();
    return focused >= 0 && row(focused).kind == RowKind::Data ? row(focused).dataRow : -1;
}

int GridModel::recordIndex() const {
    const int focused = focusedRow();
    return focused < 0 ? 0 : d_->listing.recordOfRow[size_t(focused)] + 1;
}

QString GridModel::navigatorText() const {
    return QStringLiteral("%1 of %2").arg(recordIndex()).arg(recordCount());
}

int GridModel::listedRowOf(int dataRow) const {
    d_->catchUp();
    return d_->listedRowOf(dataRow);
}

void GridModel::saveBookmark() {
    d_->catchUp();
    const int dataRow = focusedDataRow();
    d_->bookmark = dataRow < 0 ? std::nullopt : std::optional(d_->recordAnchor(dataRow));
}

bool GridModel::hasBookmark() const {
    d_->catchUp();
    return d_->bookmark.has_value();
}

int GridModel::bookmarkedRow() const {
    d_->catchUp();
    return d_->bookmark ? d_->listedRowOf(d_->bookmark->dataRow) : -1;
}

}  // namespace grid
