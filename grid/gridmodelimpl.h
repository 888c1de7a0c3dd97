#pragma once
// The inside of grid::GridModel, private to its files: what the user set up
// (modelsettings.cpp), the caches computed from one generation of the source's
// rows (datacaches.cpp), the listing made from them (listing.cpp), and the
// anchors that find a record and the focus again when the rows change
// (recordanchors.cpp).
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "columnindex.h"
#include "filter.h"
#include "format.h"
#include "gridmodel.h"
#include "sums.h"

namespace grid {
namespace detail {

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
    // Where the listing shows it: its group row, its footer and the group
    // row's counting position; -1 while a collapsed group above hides it.
    int listedRow = -1;
    int footerRow = -1;
    int position = -1;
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

// A summed source column: exact numbers add their units (in their scale),
// doubles add as doubles (their bits stored in the same 64 bits).
struct SumSlot {
    int sourceColumn = -1;
    bool exact = false;
    int scale = 0;
};
// A NULL in the summed values: below -Infinity's units, and no double's
// bits (a double is stored plus 0.0, which makes -0 into 0).
constexpr std::int64_t kNoValue = std::numeric_limits<std::int64_t>::min();
// Where a sum item takes its values: the slot of its summed column (-1:
// nothing to sum) and, for a sum of a part, the slot of the part column's
// value ids and the id a record must hold there to be added.
struct ItemSlot {
    int slot = -1;
    int partSlot = -1;
    std::int64_t partId = -1;
};

inline bool sameValue(const QVariant& a, const QVariant& b) {
    const bool aNull = a.isNull();
    return aNull == b.isNull() && (aNull || a == b);
}

inline bool samePath(const std::vector<QVariant>& a, const std::vector<QVariant>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameValue);
}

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
    bool permutationIsIdentity = false;  // no sort key: each row at its own place
    std::vector<std::uint8_t> passes;    // by row
    bool passesValid = false;
    int passesKeptRow = -1;  // the row in editing that passes regardless
    // The grouping ranks and the summed values (kNoValue for NULL) in listed
    // order, a block per record, so the pass that builds groups and sums
    // reads memory in order however the rows are sorted.
    std::vector<std::uint32_t> sortedRanks;
    std::vector<std::int64_t> rowSums;     // the same blocks by row, read once from the source
    std::vector<std::int64_t> sortedSums;  // gathered from rowSums in listed order
    std::vector<SumSlot> summedSlots;
    size_t sumSlots = 0;
    std::vector<ItemSlot> footerSlot;  // of each item
    std::vector<ItemSlot> groupSlot;
    bool sumsValid = false;
    bool sortedSumsValid = false;
    // The footer summed over every record in source order; none until asked
    // for, and when the summed values change.
    std::optional<std::vector<Sum>> everyRecordFooter;
    // The rank paths of the groups not in the default state.
    std::optional<std::set<std::vector<std::uint32_t>>> toggledRanks;
};

// The outcome of the last listing, from the caches of one generation. The
// listed rows are not kept one by one: a row is made when asked for, from
// the filtered records and the place of each listed group, so a keystroke
// that lets a million records through, or a grouping into a million
// groups, lists them without writing a row each.
struct Listing {
    std::uint64_t generation = 0;
    std::vector<std::int32_t> filtered;  // positions in the permutation that pass
    std::vector<Group> groups;           // in listed order, each before its subgroups
    int firstRoot = -1;
    int lastRoot = -1;
    std::vector<Sum> footer;  // per footer item
    // Group sums are added up when first asked for (a million groups of one
    // row cost nothing until shown); those of larger groups are kept.
    std::unordered_map<int, std::vector<Sum>> groupSums;
    std::vector<Sum> scratchSums;
    std::vector<std::int32_t> listedGroups;  // the groups whose rows are listed, in order
    int rowCount = 0;
    int focused = -1;
};

}  // namespace detail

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

    detail::DataCaches caches;
    detail::Listing listing;
    detail::FocusAnchor focusAnchor;
    std::optional<detail::RecordAnchor> bookmark;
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
    std::vector<detail::SortColumn> sortColumns() const {
        std::vector<detail::SortColumn> keys;
        for (int column : grouping)
            keys.push_back(
                {caches.bound[size_t(column)], sortOrderOf(column) == SortOrder::Descending});
        for (const SortKey& key : sort)
            if (isBound(key.column) && !isGrouped(key.column))
                keys.push_back({caches.bound[size_t(key.column)], key.descending});
        return keys;
    }

    void rankFirst(const std::vector<int>& columns);
    void ensurePermutation();
    void sortRanks();
    void ensureSums();
    std::int64_t idOfValue(int sourceColumn, const QVariant& value);
    void gatherSums();
    int keptRow() const;
    void ensurePasses();
    void buildFiltered();
    const std::set<std::vector<std::uint32_t>>& toggledRanks();
    const std::int64_t* listedSums();  // the summed values' blocks in listed order
    const std::vector<Sum>& footerOfEveryRecord();
    bool footerInUnits() const;
    void sumFooter();
    void buildGroups();
    void buildGroupRows();
    int openGroup(int level, int parent, std::uint32_t rank, int begin);
    void listRows();
    void listGroup(int group, int& row, int& position);
    // A listed row as the grid shows it, and the record it counts as (a
    // group row or footer as its group's first).
    ListedRow listedRow(int row) const;
    int recordOfRow(int row) const;
    int listedGroupAt(int row) const;
    int placeInFiltered(int dataRow) const;

    std::vector<std::uint32_t> pathOf(int group) const;
    std::vector<QVariant> valuePathOf(int group) const;
    QVariant valueOfGroup(int group) const;
    detail::RecordAnchor recordAnchor(int dataRow) const;
    EditState editStateOf(int dataRow) const;
    bool hasValues(int dataRow, const std::vector<QVariant>& values) const;
    std::optional<std::vector<int>> keyColumns() const;
    int findByKey(const std::vector<int>& columns, const std::vector<QVariant>& values) const;
    int findAgain(const detail::RecordAnchor& anchor) const;
    int resolve(const detail::RecordAnchor& anchor) const;
    int listedRowOf(int dataRow) const;
    void rememberFocus();
    int find(const detail::FocusAnchor& anchor) const;
    // The sums of a group, one per group item.
    const std::vector<Sum>& groupSumsOf(int group);
    void addSums(Sum* sums, const std::vector<detail::ItemSlot>& itemSlots,
                 const std::int64_t* values, int sign = 1) const;
    std::optional<Total> sumOf(const std::vector<SumItem>& items,
                               const std::vector<detail::ItemSlot>& itemSlots, const Sum* sums,
                               int column) const;
    std::optional<Total> totalOf(const detail::ItemSlot& slot, const Sum& sum) const;
};

}  // namespace grid
