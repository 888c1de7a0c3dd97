/*
 * Draws the report's remaining amounts per overdue bucket as a bar chart, with one bar set each
 * for receivables and payables, from sums the grid model's footer computes. attach() appends one
 * conditional sum per part and bucket after the model's own footer sums and redraws on each
 * rowsChanged. detach() cuts those sums off again and stops the redraws. redraw() reads the
 * totals, which needs attach() to have run. It then rebuilds the bar list, axis range and title
 * and emits barsChanged, on which the accessibility interface drops the per-bar children it has
 * made.
 */
#include "bucketschart.h"

#include <QAccessibleWidget>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QLegend>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/dispatch.h"
#include "grid/format.h"
#include "grid/gridmodel.h"

using namespace Qt::Literals::StringLiterals;

namespace aging {
namespace {

// Pairs an axis label with the column whose footer sum gives that bar. The order of buckets() is
// the category axis's order and the index that hovered reports.
struct Bucket {
    QString label;
    QString field;  // the report's column in the reporting currency
};

const std::array<Bucket, 9>& buckets() {
    static const std::array<Bucket, 9> all = {{
        {u"Not yet due"_s, u"rest_mon_com_in_termen_mon_raportare"_s},
        {u"1-30 days"_s, u"rest_mon_com_1_30_mon_raportare"_s},
        {u"31-60 days"_s, u"rest_mon_com_31_60_mon_raportare"_s},
        {u"61-90 days"_s, u"rest_mon_com_61_90_mon_raportare"_s},
        {u"91-180 days"_s, u"rest_mon_com_91_180_mon_raportare"_s},
        {u"181-270 days"_s, u"rest_mon_com_181_270_mon_raportare"_s},
        {u"271-360 days"_s, u"rest_mon_com_271_360_mon_raportare"_s},
        {u"361-720 days"_s, u"rest_mon_com_361_720_mon_raportare"_s},
        {u"Over 720 days"_s, u"rest_mon_com_peste_720_mon_raportare"_s},
    }};
    return all;
}

struct Part {
    QString name;
    QString rp;  // the report's mark of a receivable or payable
};

// Index 0 is the receivables and 1 the payables; sets_, partColour and the insertion position in
// drawPart all rely on these indices.
const std::array<Part, 2>& parts() {
    static const std::array<Part, 2> all = {{{u"Receivables"_s, u"R"_s}, {u"Payables"_s, u"P"_s}}};
    return all;
}

// partField is the column each sum is conditioned on. currencyField is read from the source's
// first row for the title and the bar texts.
const QString partField = u"rp"_s;
const QString currencyField = u"moneda_raportare"_s;

}  // namespace

BucketsChart::BucketsChart(grid::GridModel& model, const grid::StyleSheet& sheet, QWidget* parent)
    : QWidget(parent),
      model_(model),
      sheet_(sheet),
      chart_(new QChart),
      view_(new QChartView(chart_, this)),
      series_(new QBarSeries(chart_)) {
    setAccessibleName(u"Overdue buckets"_s);
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setFocusPolicy(Qt::NoFocus);
    // The window gives it what height the grid leaves.
    chart_->setMinimumHeight(0);
    setMinimumHeight(0);
    auto* axisX = new QBarCategoryAxis(chart_);
    for (const Bucket& bucket : buckets()) axisX->append(bucket.label);
    auto* axisY = new QValueAxis(chart_);
    axisY->setLabelFormat(u"%.0f"_s);
    chart_->addSeries(series_);
    chart_->addAxis(axisX, Qt::AlignBottom);
    chart_->addAxis(axisY, Qt::AlignLeft);
    series_->attachAxis(axisX);
    series_->attachAxis(axisY);
    // One slot per part, null while that part has no set on the series.
    sets_.assign(parts().size(), nullptr);
    chart_->legend()->setAlignment(Qt::AlignRight);
    applyLook();
    // On hover, finds the bar whose part and bucket match the hovered set's label and category,
    // and shows that bar's text at the cursor. Leaving a bar hides the tooltip.
    wt::on(series_, &QBarSeries::hovered, this, [this](bool entered, int index, QBarSet* set) {
        if (!entered) return QToolTip::hideText();
        for (const BucketBar& bar : bars_)
            if (bar.part == set->label() && bar.bucket == buckets()[size_t(index)].label)
                QToolTip::showText(QCursor::pos(), barText(bar), this);
    });
}

BucketsChart::~BucketsChart() = default;

// A second call returns early. Items are appended part by part, so item firstItem_ + part * 9 +
// bucket belongs to that part and bucket: with three existing footer items, the payables' 31-60
// days bar is item 3 + 9 + 2 = 14.
void BucketsChart::attach() {
    if (isAttached()) return;
    std::vector<grid::SumItem> items = model_.footerSumItems();
    firstItem_ = int(items.size());
    for (const Part& part : parts())
        for (const Bucket& bucket : buckets())
            items.push_back({bucket.field, -1, partField, part.rp});
    model_.setFooterSums(std::move(items));
    rowsWatch_ = wt::on(&model_, &grid::GridModel::rowsChanged, this, [this] { redraw(); });
    redraw();
}

// Drops every item from firstItem_ onwards, so items the model gained after attach() go with them.
// The rows watch is cut first, so a later rowsChanged no longer redraws.
void BucketsChart::detach() {
    if (!isAttached()) return;
    QObject::disconnect(rowsWatch_);
    std::vector<grid::SumItem> items = model_.footerSumItems();
    items.resize(size_t(*firstItem_));
    firstItem_.reset();
    model_.setFooterSums(std::move(items));
}

// The reporting currency is the same in every row: the Search's.
QString BucketsChart::currency() const {
    // Empty when the source lacks the column, has no rows, or has a null in its first row; the
    // title and bar texts then show no currency.
    const grid::DataSource& source = model_.source();
    const int column = source.indexOf(currencyField);
    if (column < 0 || source.rowCount() == 0 || source.isNull(0, column)) return {};
    return source.text(0, column);
}

// A part with no rows among those shown (none of its sums has a value) is
// left out, its bars and its legend entry.
void BucketsChart::redraw() {
    // bars_ is rebuilt from scratch, nine bars for each shown part, in part order and then in
    // bucket order.
    bars_.clear();
    std::vector<bool> shown;
    for (size_t part = 0; part < parts().size(); ++part) {
        std::vector<std::optional<grid::Total>> sums;
        for (size_t bucket = 0; bucket < buckets().size(); ++bucket)
            sums.push_back(
                model_.footerItemTotal(*firstItem_ + int(part * buckets().size() + bucket)));
        shown.push_back(std::any_of(sums.begin(), sums.end(), [](auto sum) { return bool(sum); }));
        drawPart(int(part), shown.back() ? sums : decltype(sums)());
    }
    // Decides whether each bar's text names its part.
    bothParts_ = shown[0] && shown[1];
    // The range always includes zero. Bars of -50 and 300 give -50 to 300 before the nice numbers
    // are applied. All bars at zero, or no bars at all, give 0 to 1, so the range is never empty.
    double low = 0, high = 0;
    for (const BucketBar& bar : bars_) {
        low = std::min(low, bar.value);
        high = std::max(high, bar.value);
    }
    // The only vertical axis is the value axis added in the constructor.
    auto* axisY = qobject_cast<QValueAxis*>(chart_->axes(Qt::Vertical).value(0));
    axisY->setRange(low, high > low ? high : low + 1);
    axisY->applyNiceNumbers();
    const QString shownCurrency = currency();
    chart_->setTitle(shownCurrency.isEmpty() ? u"Overdue buckets"_s
                                             : u"Overdue buckets in %1"_s.arg(shownCurrency));
    // The description is built from bars_, so screen readers are told it changed.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    emit barsChanged();
}

// A part's set goes with its rows (the series deletes what it removes) and
// is made anew when they come back; the chart is its parent, as the series
// does not delete the sets it holds when it goes.
void BucketsChart::drawPart(int part, const std::vector<std::optional<grid::Total>>& sums) {
    // A reference into the slot, so clearing the set or making a new one updates sets_ directly.
    QBarSet*& set = sets_[size_t(part)];
    if (sums.empty()) {
        if (set) series_->remove(set);
        set = nullptr;
        return;
    }
    QList<qreal> values;
    for (size_t bucket = 0; bucket < sums.size(); ++bucket) {
        // A bar stands for the sum the footer shows; one that is NaN or
        // infinite has no height, its text says what it is.
        const grid::Total sum = sums[bucket].value_or(grid::Total{});
        values << (std::isfinite(sum.approximate) ? sum.approximate : 0);
        bars_.push_back({parts()[size_t(part)].name, buckets()[bucket].label, values.last(),
                         grid::formatSum(sum, model_.locale())});
    }
    if (set) {
        // Each value set apart would lay the chart out anew.
        set->remove(0, set->count());
        set->append(values);
        return;
    }
    set = new QBarSet(parts()[size_t(part)].name, this);
    set->append(values);
    set->setColor(partColour(part));
    // Receivables go in at the front and payables at the end, so the receivables stay first
    // whichever part came back last.
    series_->insert(part == 0 ? 0 : int(series_->count()), set);
}

// The receivables in the header's blue, the payables in the group-by box's
// amber.
QColor BucketsChart::partColour(int part) const {
    const grid::StyleElement element =
        part == 0 ? grid::StyleElement::Header : grid::StyleElement::GroupByBox;
    return grid::compose(&sheet_, element, font()).background;
}

// With amount text 1,234.00, currency EUR and both parts shown, the result is "Receivables, 1-30
// days: 1,234.00 EUR".
QString BucketsChart::barText(const BucketBar& bar) const {
    const QString& amount = bar.amount;
    const QString shownCurrency = currency();
    const QString value = shownCurrency.isEmpty() ? amount : amount + u' ' + shownCurrency;
    const QString bucket = u"%1: %2"_s.arg(bar.bucket, value);
    return bothParts_ ? bar.part + u", "_s + bucket : bucket;
}

// When only one part is shown, barText leaves the part out, so the part is named once, before its
// first bar. When both parts are shown, every text names its part already. The texts are joined by
// "; " and end in a full stop.
QString BucketsChart::description() const {
    if (bars_.empty()) return u"No rows are shown."_s;
    QStringList texts;
    QString part;
    for (const BucketBar& bar : bars_) {
        QString text = barText(bar);
        if (bar.part != part && !bothParts_) text = bar.part + u", "_s + text;
        part = bar.part;
        texts << text;
    }
    return texts.join(u"; "_s) + u'.';
}

// The colours of the grid that the chart stands above: its rows' and
// footer's.
void BucketsChart::applyLook() {
    const auto look = [this](grid::StyleElement element) {
        return grid::compose(&sheet_, element, font());
    };
    const grid::Look rows = look(grid::StyleElement::ContentEven);
    const grid::Look footer = look(grid::StyleElement::Footer);
    chart_->setBackgroundBrush(rows.background);
    chart_->setBackgroundRoundness(0);
    chart_->setPlotAreaBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setMargins(QMargins(4, 2, 4, 2));
    QFont titleFont = font();
    titleFont.setBold(true);
    chart_->setTitleFont(titleFont);
    chart_->setTitleBrush(footer.text);
    chart_->legend()->setFont(font());
    chart_->legend()->setLabelColor(footer.text);
    for (QAbstractAxis* axis : chart_->axes()) {
        axis->setLabelsFont(font());
        axis->setLabelsColor(footer.text);
    }
    for (size_t part = 0; part < sets_.size(); ++part)
        if (sets_[part]) sets_[part]->setColor(partColour(int(part)));
    view_->setBackgroundBrush(rows.background);
}

// A font change redoes the look, so the title, legend and axis labels follow the widget's font.
bool BucketsChart::event(QEvent* event) {
    if (event->type() == QEvent::FontChange) applyLook();
    return QWidget::event(event);
}

namespace {

// A bar as a screen reader reads it: its text, nothing to do.
class BarAccessible : public QAccessibleInterface {
  public:
    // The chart is held through a QPointer, so the interface turns invalid once the chart is gone
    // or its bars fall below this index.
    BarAccessible(BucketsChart* chart, int index) : chart_(chart), index_(index) {}
    bool isValid() const override { return chart_ && index_ < int(chart_->bars().size()); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(chart_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid()) return {};
        return chart_->barText(chart_->bars()[size_t(index_)]);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }

  private:
    QPointer<BucketsChart> chart_;
    int index_;
};

// The chart: named, described by every bar's text, the bars its children.
// They are made when a reader asks for them and dropped when the bars are
// drawn anew.
class ChartAccessible : public QAccessibleWidget {
  public:
    // The chart is the connection's context, so the connection ends with the chart. The destructor
    // cuts it anyway, so a later redraw cannot reach a deleted interface.
    explicit ChartAccessible(BucketsChart* chart)
        : QAccessibleWidget(chart, QAccessible::Chart), chart_(chart) {
        redrawn_ =
            QObject::connect(chart, &BucketsChart::barsChanged, chart, [this] { dropBars(); });
    }
    ~ChartAccessible() override {
        QObject::disconnect(redrawn_);
        dropBars();
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description) return chart_->description();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return int(chart_->bars().size()); }
    // Registers a BarAccessible the first time an index is asked for and keeps its id. ids_ grows
    // to the highest index asked for, with zeros for bars not yet made.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (size_t(index) >= ids_.size()) ids_.resize(size_t(index) + 1, 0);
        QAccessible::Id& id = ids_[size_t(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new BarAccessible(chart_, index));
        return QAccessible::accessibleInterface(id);
    }
    // Searches only the children made so far, since no interface exists for the others.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (ids_[i] != 0 && QAccessible::accessibleInterface(ids_[i]) == child) return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  private:
    // Deleting the registered interfaces makes their ids stale, so the list is cleared and child()
    // makes new ones against the redrawn bars.
    void dropBars() {
        for (QAccessible::Id id : ids_)
            if (id != 0) QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }

    BucketsChart* chart_;
    QMetaObject::Connection redrawn_;
    mutable std::vector<QAccessible::Id> ids_;
};

// Qt passes the class name with its namespace. Any other object gets no interface from this
// factory.
QAccessibleInterface* chartAccessibleFactory(const QString& className, QObject* object) {
    if (className != u"aging::BucketsChart"_s || !object || !object->isWidgetType()) return nullptr;
    return new ChartAccessible(static_cast<BucketsChart*>(object));
}

}  // namespace

// Qt keeps a factory once, however often it is installed.
void installBucketsChartAccessibility() { QAccessible::installFactory(chartAccessibleFactory); }

}  // namespace aging
