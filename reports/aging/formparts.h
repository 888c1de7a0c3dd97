#pragma once
// What the aging window and the currency picker share in their design: the
// title label and controls anchored to the window's edges.
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QLabel;
class QWidget;

namespace aging {

// The bold title at (8, 8) in the menu-highlight colour.
QLabel* makeTitleLabel(const QString& text, QWidget* window);

struct Anchored {
    QWidget* widget;
    QRect designed;   // place within the designed client area
    Qt::Edges edges;  // the edges whose distance is kept
};

// Places the control within its parent's current client area, which was
// designedClient large in the design.
void placeAnchored(const Anchored& control, const QSize& designedClient);

struct InRow {
    QWidget* widget;
    QRect designed;
    bool fitsContent;            // widens to its size hint (labels, date editors)
    bool keepsWithNext = false;  // a label stays on the line of its field
};

struct RowExtent {
    int right;  // of the rightmost control
    int lines;
};

// Places controls that stand left to right in their designed places. Where
// the font is wider than the design's, a control that fitsContent widens to
// its contents and pushes the ones after it right by as much, the designed
// gaps kept. A control that would pass maxRight goes, with the label it
// keeps with, onto a new line lineHeight lower, from the first control's
// left; so a narrow window wraps the row rather than hide its end.
RowExtent placeInRow(const std::vector<InRow>& row, int maxRight, int lineHeight);

}  // namespace aging
