/*
 * Shows the model's listed rows (data rows, group rows with expand boxes, and group footers with
 * sums) in a scroll area, beside a row indicator column and under a header and filter row, above a
 * footer, all three placed in the viewport margins. Vertical scrolling goes by whole rows: the
 * vertical bar's value is the first row shown, while the horizontal bar's value is handed to the
 * host as its offset. Key presses and left clicks run through wt::dispatch into handleKey and
 * handleClick, which move the focus through the host and model; footerFocused_ marks the focus
 * standing on the footer's sums instead of a row. One QLineEdit cell editor at a time is made on
 * demand, watched by this view's event filter, which commits it on Enter, Up, Down or focus loss.
 * Focus changes and listing resets are told to accessibility clients.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTimer>

#include "accessiblegrid.h"
#include "core/dispatch.h"
#include "glyphs.h"
#include "grid/clipboard.h"
#include "grid/format.h"
#include "grid/navigation.h"
#include "gridparts.h"
#include "headermenu.h"

namespace grid {

namespace {

// Colour of the lines between cells and under group bands.
const QColor gridLine(0xA8, 0xBC, 0xD4);
constexpr int expandBoxSize = 9;

// Draws a 13×13 check box from the widget's style, centred in the cell, on or off by checked.
void paintCheck(QPainter& painter, const QRect& cell, bool checked, const QWidget* widget) {
    QStyleOptionButton option;
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    const QSize size(13, 13);
    option.rect = QRect(cell.center() - QPoint(size.width() / 2, size.height() / 2), size);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
}

}  // namespace

// The header, filter row and footer are children of the scroll area, not of the viewport, so they
// stay put while the viewport scrolls; placeParts sets their geometry.
RowsView::RowsView(GridHost& grid, QWidget* parent)
    : QAbstractScrollArea(parent),
      grid_(grid),
      header_(new HeaderBar(grid, this)),
      filterRow_(new FilterRowBar(grid, this)),
      footer_(new FooterBar(grid, this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // A click on the viewport gives the focus to this view, which handles the keys.
    viewport()->setFocusProxy(this);
}

int RowsView::firstRow() const { return verticalScrollBar()->value(); }

// Counts only whole rows and is never below 1: a 100 pixel viewport with 22 pixel rows gives 4.
int RowsView::visibleRows() const {
    return std::max(1, viewport()->height() / grid_.geometry().rowHeight);
}

// First row 10, row height 20, y 45 gives 12; the y >= 0 test is needed because -5 / 20 is 0 in
// integer division.
int RowsView::rowAt(int y) const {
    const int row = firstRow() + y / grid_.geometry().rowHeight;
    return y >= 0 && row < grid_.model().rowCount() ? row : -1;
}

// Rows above the first shown one get a negative top.
QRect RowsView::rowRect(int listedRow) const {
    const int height = grid_.geometry().rowHeight;
    return QRect(0, (listedRow - firstRow()) * height, viewport()->width(), height);
}

QRect RowsView::cellRect(int listedRow, int visual) const {
    const QRect row = rowRect(listedRow);
    return grid_.geometry().spanRect(visual, row.top(), row.height());
}

// The box stays in view with the caption when the rows are scrolled sideways.
QRect RowsView::expandButtonRect(int listedRow) const {
    // Takes the larger of the scrolled indent and indicatorWidth + indent, so once scrolling would
    // push the box left of that edge, it stops there.
    const QRect row = rowRect(listedRow);
    const int indent = grid_.model().row(listedRow).level * GridGeometry::levelIndent;
    const int left = std::max(grid_.geometry().xOf(indent), GridGeometry::indicatorWidth + indent);
    return QRect(left + 3, row.top() + (row.height() - expandBoxSize) / 2, expandBoxSize,
                 expandBoxSize);
}

// Scrolls by the least amount: 5 rows in view with value 10, row 17 sets value 13, making it the
// last shown.
void RowsView::ensureVisible(int listedRow) {
    if (listedRow < 0) return;
    QScrollBar* bar = verticalScrollBar();
    if (listedRow < bar->value())
        bar->setValue(listedRow);
    else if (listedRow >= bar->value() + visibleRows())
        bar->setValue(listedRow - visibleRows() + 1);
}

// The vertical range ends where the last page fills the view: 30 rows with 10 visible gives 0 to
// 20. The horizontal range leaves out the indicator column.
void RowsView::updateScrollBars() {
    const int rows = grid_.model().rowCount();
    verticalScrollBar()->setRange(0, std::max(0, rows - visibleRows()));
    verticalScrollBar()->setPageStep(visibleRows());
    verticalScrollBar()->setSingleStep(1);
    const int columnsArea = viewport()->width() - GridGeometry::indicatorWidth;
    horizontalScrollBar()->setRange(0, std::max(0, grid_.geometry().columnsWidth() - columnsArea));
    horizontalScrollBar()->setPageStep(std::max(1, columnsArea));
    horizontalScrollBar()->setSingleStep(20);
}

// The filter row is one row high plus 2; margins reserve the header and filter row above and the
// footer below, then the bars are placed against the viewport's new rectangle. Scroll bars are
// redone last because visibleRows depends on the viewport height just set.
void RowsView::placeParts() {
    const GridGeometry& geometry = grid_.geometry();
    const int filterHeight = geometry.rowHeight + 2;
    setViewportMargins(0, geometry.headerHeight + filterHeight, 0, geometry.footerHeight);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - geometry.headerHeight - filterHeight,
                         area.width(), geometry.headerHeight);
    filterRow_->setGeometry(area.left(), area.top() - filterHeight, area.width(), filterHeight);
    footer_->setGeometry(area.left(), area.bottom() + 1, area.width(), geometry.footerHeight);
    filterRow_->place();
    updateScrollBars();
}

void RowsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    placeParts();
}

// dx and dy are ignored: everything is repainted from the bars' values. The editor is closed
// because its geometry was set once when it opened.
void RowsView::scrollContentsBy(int, int) {
    grid_.setHorizontalOffset(horizontalScrollBar()->value());
    closeCellEditor();
    filterRow_->place();
    header_->update();
    footer_->update();
    viewport()->update();
}

// Painting -----------------------------------------------------------------

void RowsView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), grid_.look(StyleElement::Background).background);
    // One row past the whole rows in view, so a partly shown bottom row is painted too.
    const int last = std::min(grid_.model().rowCount(), firstRow() + visibleRows() + 1);
    for (int row = firstRow(); row < last; ++row) paintRow(painter, row);
}

void RowsView::paintRow(QPainter& painter, int listedRow) {
    const QRect rect = rowRect(listedRow);
    painter.save();
    // Cells scrolled sideways are clipped off the indicator column, which is painted after the
    // restore, unclipped.
    painter.setClipRect(
        QRect(GridGeometry::indicatorWidth, rect.top(), rect.width(), rect.height()));
    switch (grid_.model().row(listedRow).kind) {
        case RowKind::Data:
            paintDataRow(painter, listedRow, rect);
            break;
        case RowKind::Group:
            paintGroupRow(painter, listedRow, rect);
            break;
        case RowKind::GroupFooter:
            paintGroupFooter(painter, listedRow, rect);
            break;
    }
    painter.restore();
    paintIndicator(painter, listedRow, rect);
}

void RowsView::paintIndent(QPainter& painter, int levels, const QRect& rect) {
    const GridGeometry& geometry = grid_.geometry();
    // No fill for rows at level 0; otherwise one indent width per level from the columns' start.
    if (levels <= 0) return;
    painter.fillRect(
        QRect(geometry.xOf(0), rect.top(), levels * GridGeometry::levelIndent, rect.height()),
        grid_.look(StyleElement::Group).background);
}

void RowsView::paintDataRow(QPainter& painter, int listedRow, const QRect& rect) {
    const GridModel& model = grid_.model();
    const GridGeometry& geometry = grid_.geometry();
    const ListedRow& row = model.row(listedRow);
    const Look plain = grid_.look(contentElement(grid_.gridStyle(), row.position));
    const Look selected = selectionLook(grid_.gridStyle(), hasFocus(), plain.font);
    const bool focusedRow = listedRow == model.focusedRow();
    paintIndent(painter, row.level, rect);
    painter.setFont(plain.font);
    for (int visual = 0; visual < int(geometry.spans.size()); ++visual) {
        const int column = geometry.spans[size_t(visual)].column;
        const QRect cell = geometry.spanRect(visual, rect.top(), rect.height());
        // On the focused row every cell is selected in whole-row mode, else only the focused
        // visual column.
        const bool isSelected =
            focusedRow && (grid_.wholeRowSelection() || visual == grid_.focusedVisual());
        const Look& look = isSelected ? selected : plain;
        painter.fillRect(cell, look.background);
        painter.setPen(gridLine);
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        const FieldType type = model.columnType(column);
        if (type == FieldType::Boolean) {
            const QVariant value = model.cellValue(listedRow, column);
            // An invalid value (no data) paints no box at all; continue skips the text either way.
            if (value.isValid()) paintCheck(painter, cell, value.toBool(), this);
            continue;
        }
        painter.setPen(look.text);
        paintCellText(painter, cell, model.cellText(listedRow, column), alignmentOf(type));
    }
    // Whole rows are selected; the current cell, which Left and Right move,
    // wears the focus frame.
    if (focusedRow && grid_.wholeRowSelection() && hasFocus() && !footerFocused_ &&
        grid_.focusedVisual() < int(geometry.spans.size()))
        paintFocusFrame(painter,
                        geometry.spanRect(grid_.focusedVisual(), rect.top(), rect.height()));
}

void RowsView::paintGroupRow(QPainter& painter, int listedRow, const QRect& rect) {
    const GridModel& model = grid_.model();
    const GridGeometry& geometry = grid_.geometry();
    const ListedRow& row = model.row(listedRow);
    paintIndent(painter, row.level, rect);
    const Look group = grid_.look(StyleElement::Group);
    const bool focused = listedRow == model.focusedRow();
    const Look look = focused ? selectionLook(grid_.gridStyle(), hasFocus(), group.font) : group;
    const int left = geometry.xOf(row.level * GridGeometry::levelIndent);
    // The band reaches at least the viewport's right edge, so it fills the row when the columns
    // are narrower.
    const int right = std::max(geometry.xOf(geometry.columnsWidth()), rect.right());
    const QRect band(left, rect.top(), right - left, rect.height());
    painter.fillRect(band, look.background);
    painter.setPen(gridLine);
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    const QRect box = expandButtonRect(listedRow);
    paintExpandButton(painter, box, model.isExpanded(listedRow), QColor(0x60, 0x60, 0x60));
    painter.setFont(look.font);
    painter.setPen(look.text);
    const int captionLeft = box.right() + 6;
    paintCellText(painter,
                  QRect(captionLeft, band.top(), band.right() - captionLeft, band.height()),
                  model.groupCaption(listedRow), Qt::AlignLeft | Qt::AlignVCenter);
}

void RowsView::paintGroupFooter(QPainter& painter, int listedRow, const QRect& rect) {
    const GridModel& model = grid_.model();
    const GridGeometry& geometry = grid_.geometry();
    // A footer sits one level deeper than its row's level, under its group's contents.
    paintIndent(painter, model.row(listedRow).level + 1, rect);
    const QRect band = groupFooterBand(listedRow, rect);
    paintSumCells(painter, geometry, grid_.look(StyleElement::Footer), band,
                  [&](int column) { return model.groupSumText(listedRow, column); });
    if (listedRow == model.focusedRow() && hasFocus() &&
        grid_.focusedVisual() < int(geometry.spans.size()))
        paintFocusFrame(painter, sumCell(geometry, grid_.focusedVisual(), band));
}

QRect RowsView::groupFooterBand(int listedRow, const QRect& rect) const {
    const GridGeometry& geometry = grid_.geometry();
    // Starts after level + 1 indents and ends where the columns end.
    const int left =
        geometry.xOf((grid_.model().row(listedRow).level + 1) * GridGeometry::levelIndent);
    return QRect(left, rect.top(), geometry.xOf(geometry.columnsWidth()) - left, rect.height());
}

bool RowsView::viewportEvent(QEvent* event) {
    // Only tool tips are handled here; a row that is not a group footer passes an empty band, and
    // the event is counted as handled in every case.
    if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
    auto& help = *static_cast<QHelpEvent*>(event);
    const int listedRow = rowAt(help.pos().y());
    const bool footer = listedRow >= 0 && grid_.model().row(listedRow).kind == RowKind::GroupFooter;
    showCutSum(*viewport(), help, grid_.geometry(), grid_.look(StyleElement::Footer),
               footer ? groupFooterBand(listedRow, rowRect(listedRow)) : QRect(),
               [&](int column) { return grid_.model().groupSumText(listedRow, column); });
    return true;
}

void RowsView::paintIndicator(QPainter& painter, int listedRow, const QRect& rect) {
    const GridModel& model = grid_.model();
    const QRect cell(0, rect.top(), GridGeometry::indicatorWidth, rect.height());
    const Look look = grid_.look(StyleElement::Indicator);
    painter.fillRect(cell, look.background);
    painter.setPen(QColor(0, 0, 0, 0x50));
    painter.drawLine(cell.topRight(), cell.bottomRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    // The indicator column is painted on every row, the mark only on the focused one.
    if (listedRow != model.focusedRow()) return;
    const DataSource& source = model.source();
    // The dataRow >= 0 test keeps a row without a data row from ever counting as the edited row.
    const bool editing = source.editState() != EditState::Browse &&
                         model.row(listedRow).dataRow >= 0 &&
                         model.row(listedRow).dataRow == source.editRow();
    const IndicatorMark mark = !editing                                  ? IndicatorMark::Focused
                               : source.editState() == EditState::Insert ? IndicatorMark::Inserting
                                                                         : IndicatorMark::Editing;
    paintIndicatorMark(painter, cell, mark, look.text);
}

// Keys and mouse -------------------------------------------------------------

// Escape cancels an edit; with none it is the window's, so that a dialog
// holding the grid closes as its close box closes it.
void RowsView::keyPressEvent(QKeyEvent* event) {
    // Ignored, the key goes on to the parent widgets; every other key, and Escape during an edit,
    // goes to handleKey.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        grid_.model().source().editState() == EditState::Browse) {
        event->ignore();
        return;
    }
    wt::dispatch([&] { handleKey(event); });
}

int RowsView::currentColumn() const {
    const GridGeometry& geometry = grid_.geometry();
    if (geometry.spans.empty()) return -1;
    // The focused visual may be past the last column: 5 columns with focused visual 7 gives visual
    // 4; -1 when no columns are shown.
    const int visual = std::clamp(grid_.focusedVisual(), 0, int(geometry.spans.size()) - 1);
    return geometry.spans[size_t(visual)].column;
}

void RowsView::showCurrentValueFilter() {
    if (currentColumn() >= 0) grid_.showValueFilter(currentColumn());
}

// Ctrl+Shift+Left and Right move the current cell's column, as dragging its
// header does; the current cell goes with it.
void RowsView::moveCurrentColumn(int step) {
    const int column = currentColumn();
    const int target = grid_.focusedVisual() + step;
    // target is a shown place; the move is refused past either end.
    if (column < 0 || target < 0 || target >= int(grid_.geometry().spans.size())) return;
    grid_.model().moveColumn(column, target);
    // The focus follows the column itself, not the place it left.
    grid_.setFocusedColumn(column);
}

bool RowsView::handleGroupKey(int key) {
    GridModel& model = grid_.model();
    const int focused = model.focusedRow();
    // Only a focused group row takes these keys; false lets handleKey go on, so Left on a data row
    // moves across.
    if (focused < 0 || model.row(focused).kind != RowKind::Group) return false;
    if (key == Qt::Key_Right || key == Qt::Key_Plus) {
        model.setExpanded(focused, true);
        return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Minus) {
        model.setExpanded(focused, false);
        return true;
    }
    return false;
}

// The current cell moves across its row, in whole-row mode too, where the
// row stays selected as a whole: a reader hears each cell with its column.
// On a row of sums it moves from sum to sum.
void RowsView::moveAcross(int step) {
    const int count = int(grid_.geometry().spans.size());
    if (count == 0) return;
    if (!isOnSums()) {
        grid_.setFocusedVisual(std::clamp(grid_.focusedVisual() + step, 0, count - 1));
        return;
    }
    const int direction = step < 0 ? -1 : 1;
    int target = grid_.focusedVisual();
    // Skips columns without a sum and stops at the first sum at least |step| away, else keeps the
    // farthest sum found. Sums at 1, 4 and 6 with focus on 1 and step 1 give 4; from 6 with step
    // -count (Home), the walk ends on 1.
    for (int visual = target + direction; visual >= 0 && visual < count; visual += direction) {
        if (!hasSumAt(visual)) continue;
        target = visual;
        if (std::abs(visual - grid_.focusedVisual()) >= std::abs(step)) break;
    }
    grid_.setFocusedVisual(target);
}

bool RowsView::isOnSums() const {
    const int focused = grid_.model().focusedRow();
    return footerFocused_ ||
           (focused >= 0 && grid_.model().row(focused).kind == RowKind::GroupFooter);
}

// An empty text counts as no sum; the footer's sums are read while footerFocused_ is set,
// otherwise those of the focused row.
bool RowsView::hasSumAt(int visual) const {
    const GridModel& model = grid_.model();
    const int column = grid_.geometry().spans[size_t(visual)].column;
    if (footerFocused_) return !model.footerSumText(column).isEmpty();
    return !model.groupSumText(model.focusedRow(), column).isEmpty();
}

// Up and Down walk every listed row, the group footers with their sums too;
// Prior, Next and the pages pass over the footers.
void RowsView::stepRows(int step) {
    const GridModel& model = grid_.model();
    if (model.rowCount() == 0) return;
    // 10 rows with focus on 9 and step 1 clamps to 9, and nothing moves.
    const int target = std::clamp(model.focusedRow() + step, 0, model.rowCount() - 1);
    if (target == model.focusedRow()) return;
    grid_.moveFocus(target);
    // Checked against the focused row after the move, so a move that did not land on the target
    // does not place the cell on a sum.
    if (model.focusedRow() == target && model.row(target).kind == RowKind::GroupFooter)
        standOnASum();
}

// On a row of sums the current cell stands on a sum: where it is when its
// column has one, else on the first; false when the row has none.
bool RowsView::standOnASum() {
    const int count = int(grid_.geometry().spans.size());
    // The cell stays put only if its visual is in range and has a sum.
    if (grid_.focusedVisual() < count && hasSumAt(grid_.focusedVisual())) return true;
    for (int visual = 0; visual < count; ++visual)
        if (hasSumAt(visual)) {
            grid_.setFocusedVisual(visual);
            return true;
        }
    return false;
}

// Below the last row the footer's sums take the focus, a cell at a time.
void RowsView::enterFooter() {
    if (!footer_->isVisible() || grid_.model().rowCount() == 0) return;
    // Set before the search, because hasSumAt reads the footer's sums only while it is set;
    // cleared again when the footer has none.
    footerFocused_ = true;
    if (!standOnASum()) {
        footerFocused_ = false;
        return;
    }
    footerFocusChanged();
}

void RowsView::focusFooterAt(int visual) {
    // Leaving first makes enterFooter run and announce afresh even if the footer already had the
    // focus.
    leaveFooter();
    setFocus(Qt::MouseFocusReason);
    enterFooter();
    if (footerFocused_ && hasSumAt(visual)) grid_.setFocusedVisual(visual);
}

void RowsView::leaveFooter() {
    if (!footerFocused_) return;
    footerFocused_ = false;
    footerFocusChanged();
}

void RowsView::footerFocusChanged() {
    footer_->update();
    viewport()->update();
    announceFocus();
}

void RowsView::advanceWithEnter() {
    const int count = int(grid_.geometry().spans.size());
    // In cell mode the cell moves right until the last column; after that, or in whole-row mode,
    // the focus goes to the next row.
    if (!grid_.wholeRowSelection() && grid_.focusedVisual() + 1 < count) {
        moveAcross(1);
        return;
    }
    const int before = grid_.model().focusedRow();
    grid_.moveFocusBy(1);
    if (!grid_.wholeRowSelection()) {
        // In cell mode the new row starts at its first column.
        grid_.setFocusedVisual(0);
    }
    // The last row has no next one to leave it for: Enter saves it in place.
    if (grid_.model().focusedRow() == before) grid_.postRecord();
}

void RowsView::copyFocused() {
    const GridModel& model = grid_.model();
    const int focused = model.focusedRow();
    if (focused < 0) return;
    // One cell only in cell mode on a data row; group rows and footers, or whole-row mode, copy
    // rows.
    const bool oneCell = !grid_.wholeRowSelection() && model.row(focused).kind == RowKind::Data;
    const CopiedText copied =
        oneCell
            ? copyCell(model, focused, grid_.focusedColumn(), grid_.gridStyle(), grid_.gridFont())
            : copyRows(model, focused, grid_.gridStyle(), grid_.gridFont());
    auto* data = new QMimeData;
    data->setText(copied.text);
    data->setHtml(copied.html);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(data);
}

void RowsView::handleKey(QKeyEvent* event) {
    GridModel& model = grid_.model();
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    // Ctrl+Insert copies on every platform, as it does in Windows programs.
    if (event->matches(QKeySequence::Copy) || (control && key == Qt::Key_Insert))
        return copyFocused();
    // Before the arrow cases below, so Left and Right on a group row collapse and expand it
    // instead of moving across.
    if (handleGroupKey(key)) return;
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier))
        return showMenuAtFocus();
    const bool atLastRow = model.focusedRow() >= model.rowCount() - 1;
    const bool alt = event->modifiers() & Qt::AltModifier;
    // Ahead of the switch, so Alt+Down opens the value filter instead of stepping down.
    if (key == Qt::Key_F4 || (alt && key == Qt::Key_Down)) return showCurrentValueFilter();
    if (control && (event->modifiers() & Qt::ShiftModifier) &&
        (key == Qt::Key_Left || key == Qt::Key_Right))
        return moveCurrentColumn(key == Qt::Key_Left ? -1 : 1);
    switch (key) {
        case Qt::Key_Up:
            if (footerFocused_) return leaveFooter();
            // Up from the first row, without Ctrl, goes into the filter row at the current column.
            if (model.focusedRow() <= 0 && !control) return filterRow_->enter(currentColumn());
            return control ? grid_.moveFocusBy(-1) : stepRows(-1);
        case Qt::Key_Down:
            // At the last row Down appends a record when appending is allowed and the grid is
            // editable, else enters the footer.
            if (atLastRow && grid_.appendAllowed() && grid_.isEditable())
                return grid_.appendRecord();
            if (atLastRow && !control) return enterFooter();
            return control ? grid_.moveFocusBy(1) : stepRows(1);
        case Qt::Key_F5:
            return grid_.navigate(NavigatorButton::Refresh);
        case Qt::Key_PageUp:
            return grid_.moveFocusBy(-visibleRows());
        case Qt::Key_PageDown:
            return grid_.moveFocusBy(visibleRows());
        case Qt::Key_Home:
            // Ctrl or whole-row mode goes to the first row; in cell mode Home moves to the first
            // cell (on sums, the first sum) by stepping across every column.
            if (control || grid_.wholeRowSelection()) return grid_.moveFocus(grid::firstRow(model));
            return moveAcross(-int(grid_.geometry().spans.size()));
        case Qt::Key_End:
            if (control || grid_.wholeRowSelection())
                return grid_.moveFocus(grid::lastRecordRow(model));
            return moveAcross(int(grid_.geometry().spans.size()));
        case Qt::Key_Left:
            return moveAcross(-1);
        case Qt::Key_Right:
            return moveAcross(1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return advanceWithEnter();
        case Qt::Key_Escape:
            return grid_.cancelRecord();
        case Qt::Key_F2:
            return grid_.editCell();
        case Qt::Key_Insert:
            return grid_.insertRecord();
        case Qt::Key_Delete:
            // Plain Delete does nothing here.
            if (control) return grid_.deleteRecord();
            break;
        case Qt::Key_Space:
            // Space toggles only a check box cell in cell mode on a data row; otherwise it breaks
            // out and, being printable, reaches the typing case below.
            if (!grid_.wholeRowSelection() && model.focusedDataRow() >= 0 &&
                model.columnType(grid_.focusedColumn()) == FieldType::Boolean)
                return grid_.toggleCheckCell(model.focusedRow(), grid_.focusedColumn());
            break;
        default:
            break;
    }
    // Typing into a cell starts its editor with what was typed.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && !grid_.wholeRowSelection() &&
        grid_.isEditable()) {
        grid_.editCell();
        // The editor opens with its text selected, so what was typed replaces it; editCell may
        // open none.
        if (cellEditor_) cellEditor_->setText(event->text());
    }
}

void RowsView::mousePressEvent(QMouseEvent* event) {
    // Any button takes the focus; only the left one acts.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) wt::dispatch([&] { handleClick(event); });
}

void RowsView::handleClick(QMouseEvent* event) {
    GridModel& model = grid_.model();
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    if (row < 0) return;
    leaveFooter();
    if (model.row(row).kind == RowKind::Group &&
        expandButtonRect(row).adjusted(-2, -2, 2, 2).contains(pos)) {
        model.setExpanded(row, !model.isExpanded(row));
        return;
    }
    const int visual = grid_.geometry().visualAt(pos.x());
    grid_.moveFocus(row);
    // A click outside the columns, such as on the indicator, only moves the row.
    if (visual < 0) return;
    grid_.setFocusedVisual(visual);
    if (grid_.wholeRowSelection()) return;
    // One click on a check box toggles it, focused before or not.
    const int column = grid_.geometry().spans[size_t(visual)].column;
    const int focused = model.focusedRow();
    // Checks the row that holds the focus after moveFocus, and toggles only on a data row.
    if (model.columnType(column) == FieldType::Boolean && focused >= 0 &&
        model.row(focused).kind == RowKind::Data)
        grid_.toggleCheckCell(focused, column);
}

void RowsView::mouseDoubleClickEvent(QMouseEvent* event) {
    wt::dispatch([&] {
        GridModel& model = grid_.model();
        const int row = rowAt(event->position().toPoint().y());
        if (row < 0) return;
        if (model.row(row).kind == RowKind::Group)
            return model.setExpanded(row, !model.isExpanded(row));
        // Check box cells are left out, as the press before the double click has toggled them.
        if (model.row(row).kind == RowKind::Data && !grid_.wholeRowSelection() &&
            model.columnType(grid_.focusedColumn()) != FieldType::Boolean)
            grid_.editCell();
    });
}

// The X11 platform turns the Menu key into a context menu event at the
// mouse pointer besides the key press, others do not: both open one menu,
// under the focused row.
void RowsView::contextMenuEvent(QContextMenuEvent* event) {
    // On X11 the Menu key also reaches handleKey; the visibility check in showMenu keeps the two
    // from opening a second menu.
    if (event->reason() == QContextMenuEvent::Keyboard) return showMenuAtFocus();
    showMenu(event->globalPos());
}

void RowsView::showMenu(const QPoint& globalPos) {
    // While a menu is open no second one is made.
    if (menu_ && menu_->isVisible()) return;
    menu_ = newGridMenu(grid_, this);
    addRowsActions(*menu_, grid_);
    menu_->popup(globalPos);
}

// From the keyboard the menu opens under the focused row's first cell.
void RowsView::showMenuAtFocus() {
    const int focused = grid_.model().focusedRow();
    // With no focused row the rectangle has zero height at the top, whose bottom is -1, clamped to
    // 0.
    const QRect row = focused >= 0 ? rowRect(focused) : QRect(0, 0, width(), 0);
    // The menu's left edge never goes into the indicator column.
    const int left = std::max(GridGeometry::indicatorWidth, grid_.geometry().xOf(0));
    showMenu(
        viewport()->mapToGlobal(QPoint(left, std::clamp(row.bottom(), 0, viewport()->height()))));
}

// Qt tells readers that the rows took the focus after this event: the
// current cell is told after that, or a reader stays on the table and reads
// the next cell as if the row had changed.
void RowsView::focusInEvent(QFocusEvent*) {
    viewport()->update();
    // A zero-time timer runs after this event is done; hasFocus is checked again in case the focus
    // moved on meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) announceFocus();
    });
}
void RowsView::focusOutEvent(QFocusEvent*) { viewport()->update(); }

// Accessibility --------------------------------------------------------------

void RowsView::listingChanged() {
    // The generation counts every change of the listing, with or without accessibility clients;
    // only the reset event depends on them.
    ++listingGeneration_;
    if (!QAccessible::isActive()) return;
    QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
}

// As Qt's item views do: the focused cell is selected, and has the focus
// while the rows have it.
void RowsView::announceFocus() {
    if (!QAccessible::isActive()) return;
    // With no current cell to report, nothing is sent.
    QAccessibleInterface* cell = accessibleCurrentCell(*this);
    if (!cell) return;
    QAccessibleEvent selection(cell, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    if (!hasFocus()) return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// The cell editor ------------------------------------------------------------

void RowsView::openCellEditor(int listedRow, int visual, const QString& text) {
    // Only one editor exists at a time; it stores the column's index, not its shown place.
    closeCellEditor();
    editorRow_ = listedRow;
    editorColumn_ = grid_.geometry().spans[size_t(visual)].column;
    cellEditor_ = new QLineEdit(viewport());
    cellEditor_->setFrame(false);
    cellEditor_->setAlignment(alignmentOf(grid_.model().columnType(editorColumn_)));
    // Read as the cell it edits: its column, and a new row as new.
    cellEditor_->setAccessibleName(grid_.model().columnDef(editorColumn_).caption);
    const bool newRow = grid_.model().source().editState() == EditState::Insert;
    cellEditor_->setAccessibleDescription(newRow ? QStringLiteral("New row")
                                                 : QStringLiteral("Editing"));
    cellEditor_->setText(text);
    // One pixel smaller than the cell, so the grid lines drawn on its right and bottom stay
    // visible.
    cellEditor_->setGeometry(cellRect(listedRow, visual).adjusted(0, 0, -1, -1));
    // The view's event filter handles the editor's keys and focus loss.
    cellEditor_->installEventFilter(this);
    cellEditor_->show();
    cellEditor_->setFocus();
    cellEditor_->selectAll();
}

void RowsView::closeCellEditor() {
    if (!cellEditor_) return;
    QLineEdit* editor = cellEditor_;
    // Cleared first, so a focus-out raised while hiding finds no editor in eventFilter and commits
    // nothing.
    cellEditor_ = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    // Deleted later, as this can run from inside the editor's own event handling.
    editor->deleteLater();
    setFocus();
}

bool RowsView::commitEditor() {
    // Committing can take the focus from the editor, which sends a focus-out back here; the flag
    // makes that nested call return false instead of committing twice.
    if (committing_) return false;
    committing_ = true;
    const bool committed = wt::dispatch([&] { grid_.commitCellEditor(); });
    committing_ = false;
    return committed;
}

bool RowsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != cellEditor_) return QAbstractScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Escape:
                // Escape drops the typed text without committing.
                closeCellEditor();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Up:
            case Qt::Key_Down:
                // The key moves on through handleKey (Enter advances, Up and Down move rows) only
                // when the commit went through; the editor never sees these keys.
                if (commitEditor()) wt::dispatch([&] { handleKey(key); });
                return true;
            default:
                break;
        }
    }
    // Losing the focus commits, and the event still reaches the editor.
    if (event->type() == QEvent::FocusOut) commitEditor();
    return false;
}

}  // namespace grid
