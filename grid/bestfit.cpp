// Best fit: the width of the widest text a column shows, found without
// measuring a million texts. Every text the filter lets through gets an
// upper bound of its width (textwidth.h); texts are then measured in order of
// their bounds, the largest first, until no bound left exceeds the widest
// measured: a text not measured cannot be wider.
#include <QFontMetricsF>
#include <algorithm>

#include "gridmodelimpl.h"
#include "textwidth.h"

namespace grid {

using namespace detail;

namespace {

// The ids of the values of the records the filter lets through, in collapsed
// groups too: expanded, they show.
std::vector<std::uint32_t> shownIds(const ColumnIndex& index, const Listing& listing,
                                    const std::vector<std::int32_t>& permutation) {
    std::vector<std::uint8_t> shown(index.idCount());
    for (const std::int32_t position : listing.filtered)
        shown[index.idOfRow(permutation[size_t(position)])] = 1;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id < index.idCount(); ++id)
        if (shown[id]) ids.push_back(id);
    return ids;
}

}  // namespace

double GridModel::widestTextWidth(int column, const QFont& font, const QPaintDevice* device) const {
    d_->catchUp();
    const FieldType type = columnType(column);
    if (!d_->isBound(column) || type == FieldType::Boolean) return 0;
    const ColumnIndex& index = d_->index(column);
    const ValueFormatter formatter(d_->locale);
    std::string scratch;
    const auto textOf = [&](std::uint32_t id) {
        if (type != FieldType::Text) return formatter.text(type, valueOfId(index, id));
        const std::string_view utf8 = index.utf8(id, scratch);
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    };
    TextWidthBound bound(font, device);
    std::vector<std::pair<double, std::uint32_t>> bounds;
    for (const std::uint32_t id : shownIds(index, d_->listing, d_->caches.permutation))
        bounds.emplace_back(type == FieldType::Text ? bound.ofUtf8(index.utf8(id, scratch))
                                                    : bound.ofText(textOf(id)),
                            id);
    if (bounds.empty()) return 0;
    // The text of the largest bound first: few bounds exceed its width, and
    // only those are ordered.
    const auto largest = std::max_element(bounds.begin(), bounds.end());
    double widest = bound.measured(textOf(largest->second));
    std::erase_if(bounds, [widest](const auto& text) { return text.first <= widest; });
    std::make_heap(bounds.begin(), bounds.end());
    while (!bounds.empty() && bounds.front().first > widest) {
        std::pop_heap(bounds.begin(), bounds.end());
        widest = std::max(widest, bound.measured(textOf(bounds.back().second)));
        bounds.pop_back();
    }
    return widest;
}

// The footer's and every listed group footer's sum; the smallest and the
// largest stand for all, their texts being the longest.
std::vector<QString> GridModel::widestSumCandidates(int column) const {
    std::vector<QString> texts{footerSumText(column)};
    if (!hasGroupSumUnder(column)) return texts;  // a million rows, none a group footer
    std::optional<Total> low, high;
    for (const std::int32_t group : d_->listing.listedGroups) {
        const std::optional<Total> sum =
            groupTotal(d_->listing.groups[size_t(group)].footerRow, column);
        if (!sum) continue;
        if (!low || sum->approximate < low->approximate) low = sum;
        if (!high || sum->approximate > high->approximate) high = sum;
    }
    for (const std::optional<Total>& sum : {low, high})
        if (sum) texts.push_back(formatSum(*sum, locale()));
    return texts;
}

bool GridModel::hasGroupSumUnder(int column) const {
    return !grouping().empty() &&
           std::ranges::any_of(groupSumItems(),
                               [column](const SumItem& item) { return item.column == column; });
}

}  // namespace grid
