// The listing: the rows that pass, their groups and sums, in listed order.
#include <bit>

#include "gridmodelimpl.h"

namespace grid {

using namespace detail;

// Filters, sorts, groups and sums what is stale, lists the rows and finds the
// focus again; true when the focus moved.
bool GridModel::Impl::list() {
    const bool reset = caches.generation != source.generation();
    if (reset) resetCaches();
    ensurePermutation();
    ensureSums();
    ensurePasses();
    buildFiltered();
    buildGroups();
    listRows();
    listing.generation = caches.generation;
    return placeFocus() || reset;
}

// Written whether it passes or not, and kept when it does: no branch to
// mispredict at every other record.
void GridModel::Impl::buildFiltered() {
    const size_t rows = caches.permutation.size();
    listing.filtered.resize(rows);
    std::int32_t* filtered = listing.filtered.data();
    const std::int32_t* permutation = caches.permutation.data();
    const std::uint8_t* passes = caches.passes.data();
    size_t kept = 0;
    for (size_t p = 0; p < rows; ++p) {
        filtered[kept] = std::int32_t(p);
        kept += passes[permutation[p]];
    }
    listing.filtered.resize(kept);
}

// NULLs add nothing, nor does a record outside an item's part; NaN makes
// the sum NaN (sums.h). A sign of -1 takes exact units back out.
void GridModel::Impl::addSums(Sum* sums, const std::vector<detail::ItemSlot>& itemSlots,
                              const std::int64_t* values, int sign) const {
    for (size_t item = 0; item < itemSlots.size(); ++item) {
        const detail::ItemSlot& slot = itemSlots[item];
        if (slot.slot < 0 || values[slot.slot] == kNoValue) continue;
        if (slot.partSlot >= 0 && values[slot.partSlot] != slot.partId) continue;
        if (!caches.summedSlots[size_t(slot.slot)].exact)
            sums[item].addFloat(std::bit_cast<double>(values[slot.slot]));
        else if (sign > 0)
            sums[item].addUnits(values[slot.slot]);
        else
            sums[item].subtractUnits(values[slot.slot]);
    }
}

// Gathered in listed order when a sum first needs them: a grouping whose
// group sums nobody reads needs none.
const std::int64_t* GridModel::Impl::listedSums() {
    gatherSums();
    return caches.sortedSums.empty() ? caches.rowSums.data() : caches.sortedSums.data();
}

// The footer over every record in source order, summed once and kept for
// the data's generation and its summed values.
const std::vector<Sum>& GridModel::Impl::footerOfEveryRecord() {
    if (!caches.everyRecordFooter) {
        std::vector<Sum> footer(footerItems.size());
        for (size_t row = 0; row < caches.permutation.size(); ++row)
            addSums(footer.data(), caches.footerSlot,
                    caches.rowSums.data() + row * caches.sumSlots);
        caches.everyRecordFooter = std::move(footer);
    }
    return *caches.everyRecordFooter;
}

bool GridModel::Impl::footerInUnits() const {
    return std::all_of(caches.footerSlot.begin(), caches.footerSlot.end(), [&](const ItemSlot& s) {
        return s.slot < 0 || caches.summedSlots[size_t(s.slot)].exact;
    });
}

// The footer over the records that pass, each read where it lies in the
// summed values. A filter that leaves out fewer records than it lets
// through (a keystroke that keeps nearly all of a million) takes those few
// out of the footer of every record instead, where every item adds exact
// units.
void GridModel::Impl::sumFooter() {
    const size_t rows = caches.passes.size();
    const size_t passing = listing.filtered.size();
    if (passing == rows) {
        listing.footer = footerOfEveryRecord();
        return;
    }
    const std::int64_t* values = caches.rowSums.data();
    const size_t width = caches.sumSlots;
    if (rows - passing < passing && footerInUnits()) {
        listing.footer = footerOfEveryRecord();
        for (size_t row = 0; row < rows; ++row)
            if (!caches.passes[row])
                addSums(listing.footer.data(), caches.footerSlot, values + row * width, -1);
        return;
    }
    listing.footer.assign(footerItems.size(), Sum());
    for (const std::int32_t p : listing.filtered)
        addSums(listing.footer.data(), caches.footerSlot,
                values + size_t(caches.permutation[size_t(p)]) * width);
}

// A pass over the filtered records: a new group opens wherever a level's
// rank changes.
void GridModel::Impl::buildGroups() {
    sumFooter();
    buildGroupRows();
    // Groups open as expandedByDefault says; only toggled ones differ.
    const std::set<std::vector<std::uint32_t>>& ranks = toggledRanks();
    if (ranks.empty()) return;
    for (int g = 0; g < int(listing.groups.size()); ++g)
        listing.groups[size_t(g)].expanded = expandedByDefault != (ranks.count(pathOf(g)) != 0);
}

void GridModel::Impl::buildGroupRows() {
    listing.groups.clear();
    listing.groupSums.clear();
    listing.firstRoot = -1;
    listing.lastRoot = -1;
    const size_t depth = grouping.size();
    if (depth == 0) return;
    // The top level has no more groups than its column has values.
    const size_t topGroups =
        std::min<size_t>(listing.filtered.size(), index(grouping[0]).rankCount());
    listing.groups.reserve(topGroups);
    std::vector<int> open(depth, -1);
    for (size_t i = 0; i < listing.filtered.size(); ++i) {
        const size_t p = size_t(listing.filtered[i]);
        const std::uint32_t* ranks = caches.sortedRanks.data() + p * depth;
        size_t changed = depth;
        for (size_t level = 0; level < depth && changed == depth; ++level)
            if (open[level] < 0 || listing.groups[size_t(open[level])].rank != ranks[level])
                changed = level;
        for (size_t level = changed; level < depth; ++level) {
            if (open[level] >= 0) listing.groups[size_t(open[level])].end = int(i);
            open[level] =
                openGroup(int(level), level == 0 ? -1 : open[level - 1], ranks[level], int(i));
        }
    }
    for (int group : open)
        if (group >= 0) listing.groups[size_t(group)].end = int(listing.filtered.size());
}

const std::vector<Sum>& GridModel::Impl::groupSumsOf(int group) {
    const auto kept = listing.groupSums.find(group);
    if (kept != listing.groupSums.end()) return kept->second;
    // Small groups add up in no time each time; larger ones are kept.
    constexpr int kKeptFrom = 64;
    const Group& g = listing.groups[size_t(group)];
    std::vector<Sum>& sums =
        g.end - g.begin >= kKeptFrom ? listing.groupSums[group] : listing.scratchSums;
    sums.assign(groupItems.size(), Sum());
    const std::int64_t* values = listedSums();
    for (int i = g.begin; i < g.end; ++i)
        addSums(sums.data(), caches.groupSlot,
                values + size_t(listing.filtered[size_t(i)]) * caches.sumSlots);
    return sums;
}

int GridModel::Impl::openGroup(int level, int parent, std::uint32_t rank, int begin) {
    const int added = int(listing.groups.size());
    Group group;
    group.level = level;
    group.parent = parent;
    group.rank = rank;
    group.begin = begin;
    group.expanded = expandedByDefault;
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
    return added;
}

// Each listed group takes its group row, then its records or its subgroups
// when expanded, then its footer; a footer takes no counting position. The
// subgroups of a collapsed group (they follow it in the groups) are not
// listed.
void GridModel::Impl::listGroup(int g, int& row, int& position) {
    Group& group = listing.groups[size_t(g)];
    listing.listedGroups.push_back(g);
    group.listedRow = row++;
    group.position = position++;
    if (group.expanded && group.firstChild < 0) {
        row += group.end - group.begin;
        position += group.end - group.begin;
    } else if (group.expanded) {
        for (int child = group.firstChild; child >= 0;
             child = listing.groups[size_t(child)].nextSibling)
            listGroup(child, row, position);
    } else {
        for (size_t below = size_t(g) + 1;
             below < listing.groups.size() && listing.groups[below].level > group.level; ++below)
            listing.groups[below].listedRow = listing.groups[below].footerRow =
                listing.groups[below].position = -1;
    }
    group.footerRow = row++;
}

void GridModel::Impl::listRows() {
    listing.listedGroups.clear();
    if (grouping.empty()) {
        listing.rowCount = int(listing.filtered.size());
        return;
    }
    listing.listedGroups.reserve(listing.groups.size());
    int row = 0, position = 0;
    for (int root = listing.firstRoot; root >= 0; root = listing.groups[size_t(root)].nextSibling)
        listGroup(root, row, position);
    listing.rowCount = row;
}

// The last listed group whose row is at or above the row: the row is that
// group's, one of its records, or the footer of it or of a group above it.
int GridModel::Impl::listedGroupAt(int row) const {
    const auto after = std::upper_bound(
        listing.listedGroups.begin(), listing.listedGroups.end(), row,
        [&](int wanted, std::int32_t g) { return wanted < listing.groups[size_t(g)].listedRow; });
    return *(after - 1);
}

ListedRow GridModel::Impl::listedRow(int row) const {
    if (grouping.empty())
        return {RowKind::Data, 0, caches.permutation[size_t(listing.filtered[size_t(row)])], -1,
                row};
    int g = listedGroupAt(row);
    const Group& group = listing.groups[size_t(g)];
    if (row == group.listedRow) return {RowKind::Group, group.level, -1, g, group.position};
    const int record = group.begin + row - group.listedRow - 1;
    if (row < group.footerRow)
        return {RowKind::Data, int(grouping.size()),
                caches.permutation[size_t(listing.filtered[size_t(record)])], -1,
                group.position + row - group.listedRow};
    while (listing.groups[size_t(g)].footerRow != row) g = listing.groups[size_t(g)].parent;
    return {RowKind::GroupFooter, listing.groups[size_t(g)].level, -1, g, -1};
}

int GridModel::Impl::recordOfRow(int row) const {
    if (grouping.empty()) return row;
    const ListedRow listed = listedRow(row);
    if (listed.kind != RowKind::Data) return listing.groups[size_t(listed.group)].begin;
    const Group& group = listing.groups[size_t(listedGroupAt(row))];
    return group.begin + row - group.listedRow - 1;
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

// The record's place among the filtered records, -1 when it does not pass.
int GridModel::Impl::placeInFiltered(int dataRow) const {
    const auto& permutation = caches.permutation;
    const std::int32_t place =
        caches.permutationIsIdentity
            ? dataRow
            : std::int32_t(std::find(permutation.begin(), permutation.end(), dataRow) -
                           permutation.begin());
    const auto found = std::lower_bound(listing.filtered.begin(), listing.filtered.end(), place);
    return found != listing.filtered.end() && *found == place
               ? int(found - listing.filtered.begin())
               : -1;
}

// A record is listed where nothing filters it out and the group it lies in
// (the last group beginning at or before it: groups come before their
// subgroups) is listed and expanded.
int GridModel::Impl::listedRowOf(int dataRow) const {
    if (dataRow < 0 || dataRow >= int(caches.permutation.size())) return -1;
    const int record = placeInFiltered(dataRow);
    if (record < 0 || grouping.empty()) return record;
    const auto after =
        std::upper_bound(listing.groups.begin(), listing.groups.end(), record,
                         [](int wanted, const Group& group) { return wanted < group.begin; });
    const Group& group = *(after - 1);
    if (group.listedRow < 0 || !group.expanded) return -1;
    return group.listedRow + 1 + record - group.begin;
}

std::optional<Total> GridModel::Impl::sumOf(const std::vector<SumItem>& items,
                                            const std::vector<detail::ItemSlot>& itemSlots,
                                            const Sum* sums, int column) const {
    for (size_t item = 0; item < items.size(); ++item)
        if (items[item].column == column) return totalOf(itemSlots[item], sums[item]);
    return std::nullopt;
}

std::optional<Total> GridModel::Impl::totalOf(const detail::ItemSlot& slot, const Sum& sum) const {
    if (slot.slot < 0) return std::nullopt;
    const SumSlot& summed = caches.summedSlots[size_t(slot.slot)];
    return sum.total(summed.exact, summed.scale);
}

}  // namespace grid
