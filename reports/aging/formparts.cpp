#include "formparts.h"

#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "ui/windowstyle.h"

namespace aging {
namespace {

// Start and length on one axis: anchored at both ends a control stretches,
// at the far end only it moves, otherwise it stays.
std::pair<int, int> placeOnAxis(int start, int length, int growth, bool nearEdge, bool farEdge) {
    if (nearEdge && farEdge) return {start, std::max(0, length + growth)};
    if (farEdge) return {start + growth, length};
    return {start, length};
}

}  // namespace

QLabel* makeTitleLabel(const QString& text, QWidget* window) {
    auto* label = new QLabel(text, window);
    label->setObjectName(QStringLiteral("LabelNumeForma"));
    label->setFont(wt::tahoma(16, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    label->setPalette(palette);
    label->move(8, 8);
    label->adjustSize();
    return label;
}

void placeAnchored(const Anchored& control, const QSize& designedClient) {
    const QSize growth = control.widget->parentWidget()->size() - designedClient;
    const QRect& d = control.designed;
    const Qt::Edges edges = control.edges;
    const auto [left, width] = placeOnAxis(d.left(), d.width(), growth.width(),
                                           edges & Qt::LeftEdge, edges & Qt::RightEdge);
    const auto [top, height] = placeOnAxis(d.top(), d.height(), growth.height(),
                                           edges & Qt::TopEdge, edges & Qt::BottomEdge);
    control.widget->setGeometry(left, top, width, height);
}

namespace {

int placedWidth(const InRow& control) {
    const int designed = control.designed.width();
    return control.fitsContent ? std::max(designed, control.widget->sizeHint().width()) : designed;
}

// From the first control of a unit (a label and the field it keeps with, or
// one control alone) to its last: the width it takes with its inner gaps.
int unitWidth(const std::vector<InRow>& row, size_t first, size_t last) {
    int width = placedWidth(row[first]);
    for (size_t i = first + 1; i <= last; ++i)
        width += row[i].designed.left() - row[i - 1].designed.right() - 1 + placedWidth(row[i]);
    return width;
}

}  // namespace

RowExtent placeInRow(const std::vector<InRow>& row, int maxRight, int lineHeight) {
    RowExtent extent{0, 1};
    int x = 0;  // where the next control starts on the current line
    for (size_t first = 0; first < row.size();) {
        size_t last = first;
        while (row[last].keepsWithNext && last + 1 < row.size()) ++last;
        const bool lineStart = first == 0;
        x = lineStart ? row[0].designed.left()
                      : x + row[first].designed.left() - row[first - 1].designed.right() - 1;
        if (!lineStart && x + unitWidth(row, first, last) - 1 > maxRight) {
            x = row[0].designed.left();
            ++extent.lines;
        }
        for (size_t i = first; i <= last; ++i) {
            if (i > first) x += row[i].designed.left() - row[i - 1].designed.right() - 1;
            const QRect& d = row[i].designed;
            const int width = placedWidth(row[i]);
            row[i].widget->setGeometry(x, d.top() + (extent.lines - 1) * lineHeight, width,
                                       d.height());
            x += width;
            extent.right = std::max(extent.right, x - 1);
        }
        first = last + 1;
    }
    return extent;
}

}  // namespace aging
