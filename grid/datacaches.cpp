// The caches of one generation of the source's rows: the columns bound, the
// order, the filter's verdicts, the grouping ranks and the summed values.
#include <bit>

#include "gridmodelimpl.h"
#include "stepprogress.h"

namespace grid {

using namespace detail;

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

// The collation ranks a sort or grouping by these columns needs, made before
// it changes anything: a repaint during a long first ranking (stepprogress.h)
// reads the listing as it was. Ranks made anywhere else (while the rows are
// listed anew after a change of the data, say) tell nobody: a repaint then
// would list from the half-made caches.
void GridModel::Impl::rankFirst(const std::vector<int>& columns) {
    for (int column : columns)
        if (isBound(column)) index(column).rankOfIds(locale, stepProgress());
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
        if (index.ranksRowsApart()) {
            // Each row its own rank: its place, with no count of them.
            for (int row = 0; row < rows; ++row)
                sorted[rankOfRow[size_t(row)] - (key->descending ? 0 : 1)] = row;
        } else {
            std::vector<std::int32_t> start(size_t(index.rankCount()) + 1, 0);
            for (int row = 0; row < rows; ++row) ++start[rankOfRow[size_t(row)] + 1];
            std::partial_sum(start.begin(), start.end(), start.begin());
            for (std::int32_t row : caches.permutation)
                sorted[size_t(start[rankOfRow[size_t(row)]]++)] = row;
        }
        caches.permutation.swap(sorted);
    }
    sortRanks();
    caches.sortedSumsValid = false;
    caches.permutationValid = true;
    caches.permutationIsIdentity = keys.empty();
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

namespace {

int slotIn(std::vector<int>& columns, int column) {
    const auto found = std::find(columns.begin(), columns.end(), column);
    if (found != columns.end()) return int(found - columns.begin());
    columns.push_back(column);
    return int(columns.size()) - 1;
}

}  // namespace

// A record's block of summed values holds the columns summed, then the value
// ids of the part columns, so that a sum of a part tells its records from
// the block alone.
void GridModel::Impl::ensureSums() {
    if (caches.sumsValid) return;
    std::vector<SumSlot> summed;
    std::vector<int> parts;  // the source column of each part slot
    const auto summedSlotOf = [&](int column) {
        const auto found = std::find_if(summed.begin(), summed.end(), [&](const SumSlot& slot) {
            return slot.sourceColumn == column;
        });
        if (found != summed.end()) return int(found - summed.begin());
        const int scale =
            source.columnType(column) == FieldType::Integer ? 0 : source.decimalScale(column);
        summed.push_back({column, scale >= 0, std::max(scale, 0)});
        return int(summed.size()) - 1;
    };
    // A part of a column the source lacks holds no record: its item sums nothing.
    const auto columnsOf = [&](const SumItem& item) {
        const int column = source.indexOf(item.fieldName);
        const int part = item.partField.isEmpty() ? -1 : source.indexOf(item.partField);
        const FieldType type = column < 0 ? FieldType::Text : source.columnType(column);
        const bool numeric = type == FieldType::Float || type == FieldType::Integer;
        const bool summable = numeric && (item.partField.isEmpty() || part >= 0);
        return std::pair(summable ? column : -1, part);
    };
    for (const std::vector<SumItem>* items : {&footerItems, &groupItems})
        for (const SumItem& item : *items)
            if (const auto [column, part] = columnsOf(item); column >= 0) {
                summedSlotOf(column);
                if (part >= 0) slotIn(parts, part);
            }
    const auto slotsOf = [&](const std::vector<SumItem>& items) {
        std::vector<detail::ItemSlot> itemSlots;
        for (const SumItem& item : items) {
            const auto [column, part] = columnsOf(item);
            detail::ItemSlot slot;
            if (column >= 0) slot.slot = summedSlotOf(column);
            if (column >= 0 && part >= 0) {
                slot.partSlot = int(summed.size()) + slotIn(parts, part);
                slot.partId = idOfValue(part, item.partValue);
            }
            itemSlots.push_back(slot);
        }
        return itemSlots;
    };
    caches.footerSlot = slotsOf(footerItems);
    caches.groupSlot = slotsOf(groupItems);
    caches.summedSlots = summed;
    caches.sumSlots = summed.size() + parts.size();
    const int rows = source.rowCount();
    caches.rowSums.assign(size_t(rows) * caches.sumSlots, kNoValue);
    for (size_t s = 0; s < summed.size(); ++s) {
        const SumSlot& slot = summed[s];
        const bool integers = source.columnType(slot.sourceColumn) == FieldType::Integer;
        for (int row = 0; row < rows; ++row) {
            if (source.isNull(row, slot.sourceColumn)) continue;
            caches.rowSums[size_t(row) * caches.sumSlots + s] =
                !slot.exact
                    ? std::bit_cast<std::int64_t>(source.number(row, slot.sourceColumn) + 0.0)
                : integers ? source.integer(row, slot.sourceColumn)
                           : source.decimalUnits(row, slot.sourceColumn);
        }
    }
    for (size_t k = 0; k < parts.size(); ++k) {
        const ColumnIndex& index = indexOfSource(parts[k]);
        const size_t s = summed.size() + k;
        for (int row = 0; row < rows; ++row)
            caches.rowSums[size_t(row) * caches.sumSlots + s] = index.idOfRow(row);
    }
    caches.sumsValid = true;
    caches.sortedSumsValid = false;
    caches.everyRecordFooter.reset();
}

// The id a part column's index gives a value; -1, which no record holds,
// when no record has it.
std::int64_t GridModel::Impl::idOfValue(int sourceColumn, const QVariant& value) {
    ColumnIndex& index = indexOfSource(sourceColumn);
    for (std::uint32_t id = 0; id < index.idCount(); ++id)
        if (index.isUsed(id) && sameValue(valueOfId(index, id), value)) return id;
    return -1;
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
    const size_t width = caches.sumSlots;
    for (size_t p = 0; p < caches.permutation.size(); ++p) {
        const std::int64_t* from = caches.rowSums.data() + size_t(caches.permutation[p]) * width;
        std::int64_t* to = caches.sortedSums.data() + p * width;
        for (size_t slot = 0; slot < width; ++slot) to[slot] = from[slot];
    }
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
        std::uint8_t* passes = caches.passes.data();
        for (int row = 0; row < rows; ++row) passes[row] &= verdict[ix.idOfRow(row)];
    }
    if (kept >= 0) caches.passes[size_t(kept)] = 1;
    caches.passesKeptRow = kept;
    caches.passesValid = true;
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

}  // namespace grid
