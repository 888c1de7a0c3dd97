#pragma once
// The overdue buckets of the rows the grid shows, as bars in the reporting
// currency: one bar per bucket (not yet due, 1-30 days ... over 720 days),
// the receivables' apart from the payables' when both are shown. Its figures
// are sums of the grid's footer that stand under no column, so they come
// from the footer's own pass over the rows that pass the filter and follow
// every Search, Refresh and filter at once. A screen reader reads every bar
// as its value ("1-30 days: 15,844.99 EUR") and the chart as all of them.
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "grid/style.h"
#include "grid/sums.h"

class QBarSeries;
class QBarSet;
class QChart;
class QChartView;

namespace grid {
class GridModel;
}  // namespace grid

namespace aging {

struct BucketBar {
    QString part;    // "Receivables" or "Payables"
    QString bucket;  // "1-30 days"
    double value = 0;
    QString amount;  // the sum as the footer shows it, exact
};

class BucketsChart : public QWidget {
    Q_OBJECT
  public:
    // Reads the model's rows (the report's columns) and wears the sheet's
    // colours, which must outlive it.
    BucketsChart(grid::GridModel& model, const grid::StyleSheet& sheet, QWidget* parent = nullptr);
    ~BucketsChart() override;

    // Adds the chart's sums to the model's footer, after the footer's own
    // items, and draws them; takes them away again. Summed only while the
    // chart is shown, they cost nothing while it is hidden.
    void attach();
    void detach();
    bool isAttached() const { return firstItem_.has_value(); }

    // The bars as drawn, receivables first, each in the buckets' order; a
    // part with no rows among those shown has no bars.
    const std::vector<BucketBar>& bars() const { return bars_; }
    // What a screen reader says for a bar: "1-30 days: 15,844.99 EUR", the
    // part first ("Receivables, 1-30 days: ...") when both parts are drawn.
    QString barText(const BucketBar& bar) const;
    // Every bar's text, or that no row is shown.
    QString description() const;
    QChart* chart() const { return chart_; }

  signals:
    // The bars were drawn anew.
    void barsChanged();

  protected:
    bool event(QEvent* event) override;

  private:
    void redraw();
    void drawPart(int part, const std::vector<std::optional<grid::Total>>& sums);
    QColor partColour(int part) const;
    QString currency() const;
    void applyLook();

    grid::GridModel& model_;
    const grid::StyleSheet& sheet_;
    QChart* chart_;  // the view's
    QChartView* view_;
    QBarSeries* series_;
    std::vector<QBarSet*> sets_;  // receivables, payables; none while a part has no rows
    std::optional<int> firstItem_;
    std::vector<BucketBar> bars_;
    bool bothParts_ = false;
    QMetaObject::Connection rowsWatch_;
};

// Installs the accessibility that reads the chart's bars; once, however
// often called.
void installBucketsChartAccessibility();

}  // namespace aging
