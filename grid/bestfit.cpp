// Best fit's candidates: the few texts of a column among which its widest
// value is, found without ordering a million texts by collation.
#include "gridmodelimpl.h"
#include "textwidth.h"

namespace grid {

using namespace detail;

namespace {

// Up to this many distinct values every one is measured.
constexpr size_t measuredAll = 5000;
// Beyond, at most this many texts, or numbers and dates at each end.
constexpr size_t measuredCandidates = 500;

std::vector<std::uint32_t> usedIds(const ColumnIndex& index) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id < index.idCount(); ++id)
        if (index.isUsed(id)) ids.push_back(id);
    return ids;
}

// The texts whose estimated width comes within the tolerance of the widest
// estimate, the widest estimates first when there are too many to measure:
// a text shorter by characters is among them when its characters are wider.
std::vector<std::uint32_t> widestByEstimate(const ColumnIndex& index,
                                            const std::vector<std::uint32_t>& ids,
                                            const QFont& font) {
    TextWidthEstimate estimate(font);
    std::vector<std::pair<double, std::uint32_t>> estimated;
    estimated.reserve(ids.size());
    std::string scratch;
    double widest = 0;
    for (std::uint32_t id : ids) {
        estimated.emplace_back(estimate.ofUtf8(index.utf8(id, scratch)), id);
        widest = std::max(widest, estimated.back().first);
    }
    const double least = widest - TextWidthEstimate::tolerance(widest);
    std::erase_if(estimated, [least](const auto& text) { return text.first < least; });
    if (estimated.size() > measuredCandidates) {
        const auto cut = estimated.begin() + std::ptrdiff_t(measuredCandidates);
        std::nth_element(estimated.begin(), cut, estimated.end(), std::greater<>());
        estimated.erase(cut, estimated.end());
    }
    std::vector<std::uint32_t> widestIds;
    for (const auto& text : estimated) widestIds.push_back(text.second);
    return widestIds;
}

// Numbers and dates have ids in order of value: the smallest and the
// largest, the largest magnitudes, have the longest texts.
std::vector<std::uint32_t> extremes(const std::vector<std::uint32_t>& ids) {
    std::vector<std::uint32_t> ends(ids.begin(), ids.begin() + measuredCandidates);
    ends.insert(ends.end(), ids.end() - measuredCandidates, ids.end());
    return ends;
}

}  // namespace

std::vector<QString> GridModel::widestCandidates(int column, const QFont& font) const {
    d_->catchUp();
    const FieldType type = columnType(column);
    if (!d_->isBound(column) || type == FieldType::Boolean) return {};
    ColumnIndex& index = d_->index(column);
    std::vector<std::uint32_t> ids = usedIds(index);
    if (ids.size() > measuredAll)
        ids = type == FieldType::Text ? widestByEstimate(index, ids, font) : extremes(ids);
    std::vector<QString> texts;
    texts.reserve(ids.size());
    std::string scratch;
    for (std::uint32_t id : ids) {
        if (type != FieldType::Text) {
            texts.push_back(formatValue(type, valueOfId(index, id), d_->locale));
            continue;
        }
        const std::string_view utf8 = index.utf8(id, scratch);
        texts.push_back(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    return texts;
}

std::vector<QString> GridModel::widestSumCandidates(int column) const {
    std::vector<QString> texts{footerSumText(column)};
    std::optional<double> low, high;
    for (int listed = 0; listed < rowCount(); ++listed) {
        if (row(listed).kind != RowKind::GroupFooter) continue;
        const std::optional<double> sum = groupSum(listed, column);
        if (!sum) continue;
        low = std::min(low.value_or(*sum), *sum);
        high = std::max(high.value_or(*sum), *sum);
    }
    for (const std::optional<double>& sum : {low, high})
        if (sum) texts.push_back(formatSum(*sum, locale()));
    return texts;
}

}  // namespace grid
