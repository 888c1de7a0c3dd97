/*
 * Holds GridModel's settings: columns, filters, sort, grouping, expansion, sums, focus and
 * bookmark, all kept in d_. Each setter changes its setting, invalidates the matching part of
 * d_->caches, and then calls update() or relist(); both rebuild the listing and go through
 * announce, which emits rowsChanged and, when the focus moved, focusedRowChanged. Most reads and
 * writes call d_->catchUp() before touching the listing or caches. Model columns are mapped to
 * source columns through d_->caches.bound. Columns that are not bound report Text and are ignored
 * by filtering, sorting and grouping.
 */
#include "gridmodel.h"
#include "gridmodelimpl.h"

namespace grid {

using namespace detail;

namespace {

// Enforced by setColumns and setColumnWidth.
constexpr int minimumColumnWidth = 10;

}  // namespace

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

// d_->list() reports whether the focused row moved.
void GridModel::update() { announce(d_->list()); }

// Used after expansion changes, which leave the filter and sort state untouched.
void GridModel::relist() {
    d_->catchUp();
    announce(d_->relistRows());
}

// A focus move left in focusMovedUnannounced is reported once and cleared, even when this listing
// did not move the focus. rowsChanged is always emitted.
void GridModel::announce(bool focusMoved) {
    focusMoved |= std::exchange(d_->focusMovedUnannounced, false);
    emit rowsChanged();
    if (focusMoved) emit focusedRowChanged(d_->listing.focused);
}

// Columns ------------------------------------------------------------------

void GridModel::setColumns(std::vector<ColumnDef> columns) {
    // Filters, sort, grouping, toggles and sum items are keyed by column index, so they are all
    // reset here; otherwise they would point at other columns.
    d_->columns = std::move(columns);
    for (ColumnDef& column : d_->columns) column.width = std::max(column.width, minimumColumnWidth);
    d_->order.resize(d_->columns.size());
    // Resets the display order to the identity, e.g. {0, 1, 2} for three columns.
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
const ColumnDef& GridModel::columnDef(int column) const { return d_->columns.at(size_t(column)); }

FieldType GridModel::columnType(int column) const {
    d_->catchUp();
    return d_->isBound(column) ? d_->source.columnType(d_->caches.bound[size_t(column)])
                               : FieldType::Text;
}

int GridModel::sourceColumn(int column) const {
    d_->catchUp();
    return d_->isBound(column) ? d_->caches.bound[size_t(column)] : -1;
}

// Changes only the width, so no listing is rebuilt. at() throws when column is out of range.
void GridModel::setColumnWidth(int column, int width) {
    d_->columns.at(size_t(column)).width = std::max(width, minimumColumnWidth);
    emit columnsChanged();
}

// Returns columns in display order, leaving out grouped ones.
std::vector<int> GridModel::visibleColumns() const {
    std::vector<int> visible;
    for (int column : d_->order)
        if (!d_->isGrouped(column)) visible.push_back(column);
    return visible;
}

// Example: order {0,1,2,3} with column 2 grouped, moving 3 to visual index 1. After the erase the
// order is {0,1,2} and the visible columns are {0,1}, so 3 goes before column 1, giving {0,3,1,2}.
void GridModel::moveColumn(int column, int visualIndex) {
    std::vector<int>& order = d_->order;
    order.erase(std::find(order.begin(), order.end(), column));
    // The visual index counts shown columns only; find its place among all.
    const std::vector<int> visible = visibleColumns();
    // An index past the last shown column places the column after all others, grouped ones
    // included.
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
    // A value that compares equal through QVariant but has a different type still counts as a
    // change.
    if (filter.value == value && filter.value.typeId() == value.typeId()) return;
    filter.value = value;
    // Only this column's verdicts and the combined pass results are dropped; sort and grouping
    // caches stay.
    d_->caches.verdicts[size_t(column)].clear();
    d_->caches.passesValid = false;
    emit filterChanged();
    update();
}

QVariant GridModel::filterValue(int column) const { return d_->filters[size_t(column)].value; }

// Blank values come first as a null QVariant. Other values appear only for used ids from 1 up,
// ordered by locale rank, and stable_sort keeps id order when ranks tie.
std::vector<QVariant> GridModel::distinctValues(int column) const {
    d_->catchUp();
    if (!d_->isBound(column)) return {};
    ColumnIndex& index = d_->index(column);
    const std::vector<std::uint32_t>& rankOfId = index.rankOfIds(d_->locale);
    std::vector<std::uint32_t> ids;
    bool blanks = false;
    // The scan stops at the first row whose id is 0.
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
    // Matches the null QVariant that distinctValues lists for blanks.
    if (!value.isValid() || value.isNull()) return QStringLiteral("(Blanks)");
    return formatValue(columnType(column), value, d_->locale);
}

// Unlike setFilterValue, this has no equal-value shortcut: it always invalidates and emits.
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

bool GridModel::isFiltered(int column) const {
    d_->catchUp();
    return d_->isBound(column) && d_->filters[size_t(column)].isActive();
}

// Filters are joined in display order, grouped columns included, e.g. "A ... and B ...".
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
    // The focus is remembered again under the new key fields.
    d_->rememberFocus();
    auto& bookmark = d_->bookmark;
    // The bookmark is recorded again only if it was taken at the current source generation, when
    // its dataRow still names the same record.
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

void GridModel::clearFilter(int column) {
    d_->catchUp();
    d_->filters[size_t(column)] = ColumnFilter();
    d_->caches.verdicts[size_t(column)].clear();
    d_->caches.passesValid = false;
    emit filterChanged();
    update();
}

// Sort ---------------------------------------------------------------------

void GridModel::setSort(std::vector<SortKey> keys) {
    d_->catchUp();
    // Keys on unbound columns are dropped before anything else.
    std::erase_if(keys, [&](const SortKey& key) { return !d_->isBound(key.column); });
    std::vector<int> sorted;
    for (const SortKey& key : keys) sorted.push_back(key.column);
    d_->rankFirst(sorted);
    d_->sort = std::move(keys);
    // Changing the sort invalidates only the permutation; filter verdicts stay.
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
    // The new direction is descending only when the column is already sorted ascending, so clicks
    // alternate ascending, descending, ascending.
    const bool descending = found != keys.end() && !found->descending;
    // With add, or on a grouped column, an existing key flips in place and a new key is appended
    // ascending.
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
    // Unbound columns and repeats are dropped, keeping the first position, e.g. {2,5,2} gives
    // {2,5}.
    for (int column : columns)
        if (d_->isBound(column) &&
            std::find(grouping.begin(), grouping.end(), column) == grouping.end())
            grouping.push_back(column);
    d_->rankFirst(grouping);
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
bool GridModel::isGrouped(int column) const { return d_->isGrouped(column); }
int GridModel::levelCount() const { return int(d_->grouping.size()); }

void GridModel::groupBy(int column, int position) {
    std::vector<int> grouping = d_->grouping;
    std::erase(grouping, column);
    // The position is clamped after the column is removed: grouping {1,2} with groupBy(1, 5)
    // clamps to 1 and gives {2,1}.
    grouping.insert(grouping.begin() + std::clamp(position, 0, int(grouping.size())), column);
    setGrouping(std::move(grouping));
}

void GridModel::ungroup(int column, int visualIndex) {
    std::vector<int> grouping = d_->grouping;
    std::erase(grouping, column);
    setGrouping(std::move(grouping));
    // A negative visualIndex leaves the column where it is in the order.
    if (visualIndex >= 0) moveColumn(column, visualIndex);
}

void GridModel::expandAll() { setAllExpanded(true); }
void GridModel::collapseAll() { setAllExpanded(false); }

void GridModel::setAllExpanded(bool expanded) {
    d_->catchUp();
    d_->expandedByDefault = expanded;
    d_->toggled.clear();
    d_->caches.toggledRanks.reset();
    // Setting the current groups as well lets relist reuse them instead of rebuilding.
    for (Group& group : d_->listing.groups) group.expanded = expanded;
    relist();
}

bool GridModel::isExpanded(int listedRow) const {
    const ListedRow& r = row(listedRow);
    // True only for a row with a group index of 0 or more whose group is expanded.
    return r.group >= 0 && d_->listing.groups[size_t(r.group)].expanded;
}

void GridModel::setExpanded(int listedRow, bool expanded) {
    const ListedRow r = row(listedRow);
    if (r.kind != RowKind::Group || isExpanded(listedRow) == expanded) return;
    d_->listing.groups[size_t(r.group)].expanded = expanded;
    std::vector<QVariant> path = d_->valuePathOf(r.group);
    // toggled keeps one value path per group, and only for groups that differ from
    // expandedByDefault. When collapsed is the default, expanding adds the path and collapsing
    // again just removes it.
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

std::optional<Total> GridModel::footerTotal(int column) const {
    d_->catchUp();
    return d_->sumOf(d_->footerItems, d_->caches.footerSlot, d_->listing.footer.data(), column);
}

std::optional<Total> GridModel::groupTotal(int listedRow, int column) const {
    const ListedRow& r = row(listedRow);
    if (r.group < 0) return std::nullopt;
    // Rows without a group have no group totals.
    return d_->sumOf(d_->groupItems, d_->caches.groupSlot, d_->groupSumsOf(r.group).data(), column);
}

std::optional<double> GridModel::footerSum(int column) const {
    const std::optional<Total> total = footerTotal(column);
    // Only the approximate double of the total is returned.
    return total ? std::optional(total->approximate) : std::nullopt;
}

std::optional<double> GridModel::groupSum(int listedRow, int column) const {
    const std::optional<Total> total = groupTotal(listedRow, column);
    return total ? std::optional(total->approximate) : std::nullopt;
}

std::optional<Total> GridModel::footerItemTotal(int item) const {
    d_->catchUp();
    // An item index out of range returns nullopt.
    if (item < 0 || item >= int(d_->listing.footer.size())) return std::nullopt;
    return d_->totalOf(d_->caches.footerSlot[size_t(item)], d_->listing.footer[size_t(item)]);
}

QString GridModel::footerSumText(int column) const {
    const std::optional<Total> total = footerTotal(column);
    return total ? formatSum(*total, d_->locale) : QString();
}

const std::vector<SumItem>& GridModel::footerSumItems() const { return d_->footerItems; }
const std::vector<SumItem>& GridModel::groupSumItems() const { return d_->groupItems; }

QString GridModel::groupSumText(int listedRow, int column) const {
    const std::optional<Total> total = groupTotal(listedRow, column);
    return total ? formatSum(*total, d_->locale) : QString();
}

// Listed rows --------------------------------------------------------------

int GridModel::rowCount() const {
    d_->catchUp();
    return d_->listing.rowCount;
}

ListedRow GridModel::row(int listedRow) const {
    d_->catchUp();
    return d_->listedRow(listedRow);
}

int GridModel::groupColumn(int listedRow) const {
    const ListedRow& r = row(listedRow);
    // The row's level indexes grouping to find its column.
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
    // Only data rows have cell values; every other kind gives an empty QVariant.
    if (r.kind != RowKind::Data) return {};
    return recordValue(r.dataRow, column);
}

QString GridModel::cellText(int listedRow, int column) const {
    return formatValue(columnType(column), cellValue(listedRow, column), d_->locale);
}

// dataRow is a source row, not a listed row.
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
    // A group covers listing positions [begin, end) in filtered, each mapped through the
    // permutation to a source row, so begin 3 and end 5 give two records.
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
    // With 10 rows, 15 becomes 9 and -2 becomes 0; with no rows the focus is -1.
    const int focused = count == 0 ? -1 : std::clamp(listedRow, 0, count - 1);
    const bool moved = focused != d_->listing.focused;
    d_->listing.focused = focused;
    d_->rememberFocus();  // also on the row shown focused for a record not listed
    if (moved) emit focusedRowChanged(focused);
}

int GridModel::focusedDataRow() const {
    const int focused = focusedRow();
    // Returns -1 when nothing is focused or when the focus is on a group row.
    return focused >= 0 && row(focused).kind == RowKind::Data ? row(focused).dataRow : -1;
}

int GridModel::recordIndex() const {
    const int focused = focusedRow();
    // Returns a 1-based position, or 0 when nothing is focused; navigatorText shows it as "3 of
    // 10".
    return focused < 0 ? 0 : d_->recordOfRow(focused) + 1;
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
    // Focus on a group row clears the bookmark.
    d_->bookmark = dataRow < 0 ? std::nullopt : std::optional(d_->recordAnchor(dataRow));
}

bool GridModel::hasBookmark() const {
    d_->catchUp();
    return d_->bookmark.has_value();
}

int GridModel::bookmarkedRow() const {
    d_->catchUp();
    // Returns -1 when there is no bookmark.
    return d_->bookmark ? d_->listedRowOf(d_->bookmark->dataRow) : -1;
}

}  // namespace grid
