/*
 * Implements the parts laid around a grid's rows: the group-by box, the header bar, the filter
 * row, the footer and the filter box, plus the geometry helpers that turn column spans into x
 * positions and shared painting helpers for cells, sums and focus frames. Each part holds a
 * GridHost; it reads the model, the looks and the GridGeometry from it when painting, and hands
 * mouse and key actions back to it (pressColumn, dragColumn, releaseColumn, showValueFilter,
 * focusRows) instead of acting on the grid itself. The filter row keeps one editor per model
 * column: syncColumns rebuilds them when the column types change, place lays them over the
 * columns, showValues fills them from the model, and an event filter moves keys between the cells
 * and back to the rows. The footer and the group footers share paintSumCells, sumCell and
 * showCutSum.
 */
#include "gridparts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "core/dispatch.h"
#include "glyphs.h"
#include "grid/format.h"
#include "headermenu.h"

namespace grid {

// Geometry -----------------------------------------------------------------

int GridGeometry::columnsWidth() const {
    // The indent plus the right end of the last span, so the spans are expected in left-to-right
    // order. An indent of 20 and a last span at 300 with width 80 give 400; with no spans only the
    // indent is counted.
    return indent + (spans.empty() ? 0 : spans.back().left + spans.back().width);
}

QRect GridGeometry::spanRect(int visual, int top, int height) const {
    const ColumnSpan& span = spans[size_t(visual)];
    // The visual index is used unchecked and must be below spans.size().
    return QRect(xOf(indent + span.left), top, span.width, height);
}

int GridGeometry::visualOf(int column) const {
    for (size_t i = 0; i < spans.size(); ++i)
        if (spans[i].column == column) return int(i);
    // -1 means the column has no span, so it is not shown.
    return -1;
}

int GridGeometry::visualAt(int x) const {
    for (size_t i = 0; i < spans.size(); ++i) {
        const int left = xOf(indent + spans[i].left);
        // The range is half-open, so a pixel exactly on a border belongs to the column on its
        // right.
        if (x >= left && x < left + spans[i].width) return int(i);
    }
    return -1;
}

int GridGeometry::insertionAt(int x) const {
    int index = 0;
    for (size_t i = 0; i < spans.size(); ++i)
        if (x > xOf(indent + spans[i].left) + spans[i].width / 2) index = int(i) + 1;
    return index;
}

namespace {

constexpr int cellPadding = 3;

}  // namespace

void paintCellText(QPainter& painter, const QRect& cell, const QString& text, Qt::Alignment align) {
    // The text gets cellPadding on each side, and a text too wide for that is cut with an ellipsis
    // at the right.
    const QRect inner = cell.adjusted(cellPadding, 0, -cellPadding, 0);
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, inner.width());
    painter.drawText(inner, int(align) | Qt::TextSingleLine, shown);
}

// Rounds the text width up and adds both paddings: 41.2 gives 42 + 6 = 48.
int cellWidthFor(double textWidth) { return int(std::ceil(textWidth)) + 2 * cellPadding; }

int cellWidthFor(const QFont& font, const QString& text) {
    return cellWidthFor(QFontMetricsF(font).horizontalAdvance(text));
}

QRect headerCaptionCell(const QRect& header, int reserved) {
    // One pixel in from the left, and reserved pixels kept free at the right for the sort arrow
    // and the filter button.
    return header.adjusted(1, 0, -reserved, 0);
}

namespace {

// Half-transparent, so the same frame lines show on any face colour.
const QColor frameLight(0xFF, 0xFF, 0xFF, 0x60);
const QColor frameDark(0x00, 0x00, 0x00, 0x50);

// A raised cell: the header's and the indicator's face.
void paintRaised(QPainter& painter, const QRect& rect, const QColor& face) {
    // Light top and left edges with dark bottom and right edges make the cell look raised.
    painter.fillRect(rect, face);
    painter.setPen(frameLight);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(frameDark);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

QString captionOf(const GridHost& grid, int column) {
    return grid.model().columnDef(column).caption;
}

int captionWidth(const QFontMetrics& metrics, const QString& caption) {
    // The 28 extra pixels cover the padding and the sort arrow.
    return metrics.horizontalAdvance(caption) + 28;  // padding and the sort arrow
}

}  // namespace

// Group-by box ---------------------------------------------------------------

GroupByBox::GroupByBox(GridHost& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    // A fixed vertical policy makes the box take exactly its sizeHint height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Group by box"));
    // The description reflects the grouping at the time of this call.
    describe();
}

void GroupByBox::describe() {
    QStringList captions;
    for (int column : grid_.model().grouping()) captions << captionOf(grid_, column);
    // With no grouping the description is the hint itself.
    setAccessibleDescription(captions.isEmpty() ? hint()
                                                : QStringLiteral("Grouped by ") +
                                                      captions.join(QStringLiteral(", ")));
}

QRect GroupByBox::itemRect(int level) const {
    const GridModel& model = grid_.model();
    const QFontMetrics metrics(grid_.look(StyleElement::Header).font);
    const int height = grid_.geometry().headerHeight;
    int x = 8;
    // Items step right by the width of each item before them plus 8, and down half a header height
    // per level, making a staircase. With header height 20 and items 60 and 80 wide, level 0 sits
    // at (8, 7) and level 1 at (76, 17). level must be below the number of grouped columns.
    for (int i = 0; i < level; ++i)
        x += captionWidth(metrics, captionOf(grid_, model.grouping()[size_t(i)])) + 8;
    const int width = captionWidth(metrics, captionOf(grid_, model.grouping()[size_t(level)]));
    return QRect(x, 7 + level * (height / 2), width, height);
}

int GroupByBox::insertionAt(const QPoint& pos) const {
    int index = 0;
    for (int level = 0; level < grid_.model().levelCount(); ++level)
        if (pos.x() > itemRect(level).center().x()) index = level + 1;
    return index;
}

QSize GroupByBox::sizeHint() const {
    const int height = grid_.geometry().headerHeight;
    const int levels = std::max(1, grid_.model().levelCount());
    // 14 pixels of margin (7 above and 7 below), plus one header height, plus half a height for
    // each further level. Height 20 with 3 levels gives 14 + 20 + 20 = 54, and no grouping counts
    // as one level.
    return QSize(200, 14 + height + (levels - 1) * (height / 2));
}

QString GroupByBox::hint() {
    return QStringLiteral("Drag a column header here to group by that column");
}

// The hint starts 10 pixels in and stops 4 before the right edge; shownHint cuts it to this width.
QRect GroupByBox::hintRect() const { return rect().adjusted(10, 0, -4, 0); }

// A narrow grid (the currency picker's) has no room for the whole hint: it
// shows where it is cut, and reads whole on hover. One line keeps the box as
// high as a header, which it is while grouped too.
QString GroupByBox::shownHint() const {
    const QFontMetrics metrics(grid_.look(StyleElement::GroupByBox).font);
    return metrics.elidedText(hint(), Qt::ElideRight, hintRect().width());
}

bool GroupByBox::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // The tip appears only when the hint is the thing on show and it has been cut; otherwise any
    // tip is hidden and the event is marked unaccepted.
    if (grid_.model().levelCount() == 0 && shownHint() != hint()) {
        QToolTip::showText(help->globalPos(), hint(), this, hintRect());
    } else {
        QToolTip::hideText();
        help->ignore();
    }
    return true;
}

void GroupByBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Look box = grid_.look(StyleElement::GroupByBox);
    painter.fillRect(rect(), box.background);
    const GridModel& model = grid_.model();
    // With no grouping only the hint is drawn; there are no items.
    if (model.levelCount() == 0) {
        painter.setFont(box.font);
        painter.setPen(box.text);
        painter.drawText(hintRect(), Qt::AlignLeft | Qt::AlignVCenter, shownHint());
        return;
    }
    const Look header = grid_.look(StyleElement::Header);
    for (int level = 0; level < model.levelCount(); ++level) {
        const QRect item = itemRect(level);
        if (level > 0) {
            // The connector from the item above to this one.
            const QRect above = itemRect(level - 1);
            painter.setPen(box.text);
            // The connector runs down from 6 pixels left of the upper item's right edge to the
            // middle of this item, then right to this item's left edge.
            painter.drawLine(above.right() - 6, above.bottom() + 1, above.right() - 6,
                             item.center().y());
            painter.drawLine(above.right() - 6, item.center().y(), item.left() - 1,
                             item.center().y());
        }
        paintRaised(painter, item, header.background);
        painter.setFont(header.font);
        painter.setPen(header.text);
        const int column = model.grouping()[size_t(level)];
        // 2 pixels are kept on the left and 16 on the right, where the sort arrow goes.
        paintCellText(painter, item.adjusted(2, 0, -16, 0), captionOf(grid_, column),
                      Qt::AlignLeft | Qt::AlignVCenter);
        const SortOrder order = model.sortOrder(column);
        // The arrow sits in the rightmost 16 pixels of the item, 14 wide.
        paintSortArrow(painter, QRect(item.right() - 16, item.top(), 14, item.height()),
                       order == SortOrder::Descending, header.text);
    }
}

void GroupByBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A press outside every item does nothing; the one on an item passes true for fromGroupBox.
    for (int level = 0; level < grid_.model().levelCount(); ++level)
        if (itemRect(level).contains(event->position().toPoint()))
            grid_.pressColumn(grid_.model().grouping()[size_t(level)], true,
                              event->globalPosition().toPoint());
}

void GroupByBox::mouseMoveEvent(QMouseEvent* event) {
    // Without mouse tracking, Qt sends move events only while a button is held, so each move here
    // belongs to a drag.
    grid_.dragColumn(event->globalPosition().toPoint());
}

void GroupByBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        grid_.releaseColumn(event->globalPosition().toPoint(), event->modifiers());
}

namespace {

void showColumnMenu(GridHost& grid, QWidget* part, int column, const QPoint& globalPos) {
    QMenu* menu = newGridMenu(grid, part);
    addColumnActions(*menu, grid, column);
    menu->popup(globalPos);
}

}  // namespace

void GroupByBox::contextMenuEvent(QContextMenuEvent* event) {
    // Only a click on an item opens a menu, and that menu is for the item's column.
    for (int level = 0; level < grid_.model().levelCount(); ++level)
        if (itemRect(level).contains(event->pos()))
            return showColumnMenu(grid_, this, grid_.model().grouping()[size_t(level)],
                                  event->globalPos());
}

// Header -------------------------------------------------------------------

HeaderBar::HeaderBar(GridHost& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    // Tracking sends moves with no button held, so hovering can show the filter button and the
    // resize cursor.
    setMouseTracking(true);
}

QRect HeaderBar::columnRect(int visual) const {
    // The header's columns take the full height of the bar.
    return grid_.geometry().spanRect(visual, 0, height());
}

QRect HeaderBar::filterButtonRect(int visual) const {
    const QRect column = columnRect(visual);
    // A 13-pixel strip that ends 2 pixels left of the column's right edge, inset 2 pixels at the
    // top and bottom.
    return QRect(column.right() - 14, column.top() + 2, 13, column.height() - 4);
}

int HeaderBar::resizeEdgeAt(int x) const {
    const GridGeometry& geometry = grid_.geometry();
    for (int visual = 0; visual < int(geometry.spans.size()); ++visual)
        if (std::abs(x - (columnRect(visual).right() + 1)) <= 3) return visual;
    return -1;
}

void HeaderBar::paintColumn(QPainter& painter, int visual, const Look& look) {
    const GridModel& model = grid_.model();
    const int column = grid_.geometry().spans[size_t(visual)].column;
    const QRect rect = columnRect(visual);
    paintRaised(painter, rect, look.background);
    const SortOrder order = model.sortOrder(column);
    const bool filtered = model.valueFilter(column).has_value();
    const bool showButton = filtered || hovered_ == visual;
    const int buttonSpace = showButton ? 14 : 0;
    // A sorted column reserves sortArrowWidth, and a filtered or hovered one another 14 for its
    // button, so the caption is cut before it reaches them.
    const int reserved = (order != SortOrder::None ? sortArrowWidth : 0) + buttonSpace;
    painter.setPen(look.text);
    paintCellText(painter, headerCaptionCell(rect, reserved), model.columnDef(column).caption,
                  Qt::AlignLeft | Qt::AlignVCenter);
    if (order != SortOrder::None)
        paintSortArrow(painter,
                       QRect(rect.right() - buttonSpace - sortArrowWidth, rect.top(),
                             sortArrowWidth, rect.height()),
                       order == SortOrder::Descending, look.text);
    if (showButton) {
        const QRect button = filterButtonRect(visual);
        // lighter(100) leaves the colour unchanged and darker(130) dims it, giving a dark fill
        // behind an arrow drawn in the background colour.
        if (filtered) painter.fillRect(button, look.text.lighter(100).darker(130));
        paintDropDownArrow(painter, button, filtered ? look.background : look.text);
    }
}

void HeaderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const GridGeometry& geometry = grid_.geometry();
    const Look look = grid_.look(StyleElement::Header);
    painter.fillRect(rect(), grid_.look(StyleElement::Background).background);
    painter.setFont(look.font);
    // The clip keeps columns scrolled left from painting over the indicator column, which is
    // painted last once clipping is off.
    painter.setClipRect(QRect(GridGeometry::indicatorWidth, 0, width(), height()));
    // An indent shows as a blank raised cell before the first column.
    if (geometry.indent > 0)
        paintRaised(painter, QRect(geometry.xOf(0), 0, geometry.indent, height()), look.background);
    for (int visual = 0; visual < int(geometry.spans.size()); ++visual)
        paintColumn(painter, visual, look);
    painter.setClipping(false);
    paintRaised(painter, QRect(0, 0, GridGeometry::indicatorWidth, height()),
                grid_.look(StyleElement::Indicator).background);
}

void HeaderBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int x = event->position().toPoint().x();
    // The resize edge is tested first, so a press near a border resizes even where that border
    // overlaps the filter button.
    const int edge = resizeEdgeAt(x);
    if (edge >= 0) {
        resizing_ = grid_.geometry().spans[size_t(edge)].column;
        resizeStartX_ = x;
        // The model column, the press x and the starting width are kept, so each move sets the
        // width from the press point instead of adding up small steps.
        resizeStartWidth_ = grid_.model().columnDef(resizing_).width;
        return;
    }
    const int visual = grid_.geometry().visualAt(x);
    if (visual < 0) return;
    if (filterButtonRect(visual).contains(event->position().toPoint())) {
        const int column = grid_.geometry().spans[size_t(visual)].column;
        // A press on the filter button opens the value filter and starts no column drag.
        wt::dispatch([&] { grid_.showValueFilter(column); });
        return;
    }
    // Any other press goes to the grid, which tells a click from a drag.
    grid_.pressColumn(grid_.geometry().spans[size_t(visual)].column, false,
                      event->globalPosition().toPoint());
}

void HeaderBar::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (resizing_ >= 0) {
        // The width is the start width plus the distance moved: a 100-wide column pressed at x 250
        // and moved to 230 asks for 80.
        grid_.model().setColumnWidth(resizing_, resizeStartWidth_ + x - resizeStartX_);
        return;
    }
    // Moving with the left button held drags the column; hover handling runs only with no button
    // held.
    if (event->buttons() & Qt::LeftButton) {
        grid_.dragColumn(event->globalPosition().toPoint());
        return;
    }
    setCursor(resizeEdgeAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
    const int hovered = grid_.geometry().visualAt(x);
    // Repaints only when the hovered column changes, which shows or hides its filter button.
    if (hovered != hovered_) {
        hovered_ = hovered;
        update();
    }
}

void HeaderBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (resizing_ >= 0) {
        resizing_ = -1;
        return;
    }
    grid_.releaseColumn(event->globalPosition().toPoint(), event->modifiers());
}

void HeaderBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int edge = resizeEdgeAt(event->position().toPoint().x());
    if (edge < 0) return;
    // No resize stays in progress after the column is fitted to its content.
    resizing_ = -1;
    grid_.fitColumn(grid_.geometry().spans[size_t(edge)].column);
}

void HeaderBar::leaveEvent(QEvent*) {
    // Leaving the bar hides the hover-only filter buttons.
    hovered_ = -1;
    update();
}

void HeaderBar::contextMenuEvent(QContextMenuEvent* event) {
    const int visual = grid_.geometry().visualAt(event->pos().x());
    if (visual >= 0)
        showColumnMenu(grid_, this, grid_.geometry().spans[size_t(visual)].column,
                       event->globalPos());
}

// Filter row ---------------------------------------------------------------

FilterRowBar::FilterRowBar(GridHost& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    setAccessibleName(QStringLiteral("Filter row"));
}

QWidget* FilterRowBar::editor(int column) const {
    const auto found = editors_.find(column);
    // nullptr for a column without an editor.
    return found == editors_.end() ? nullptr : found->second.get();
}

void FilterRowBar::apply(int column, const QVariant& value) {
    // Each edit hands the value to the model through wt::dispatch.
    wt::dispatch([&] { grid_.model().setFilterValue(column, value); });
}

QWidget* FilterRowBar::makeDateEditor(int column) {
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* text = new QLineEdit(box);
    text->setFrame(false);
    auto* button = new QToolButton(box);
    // The ▾ button opens the calendar; since it takes no focus, typing stays in the text field.
    button->setText(QStringLiteral("\u25BE"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(14);
    layout->addWidget(text);
    layout->addWidget(button);
    // Focus given to the cell goes to the text field, which is also where syncColumns installs the
    // event filter.
    box->setFocusProxy(text);
    // Each keystroke filters by the typed string; the text is not parsed as a date here.
    connect(text, &QLineEdit::textChanged, this,
            [this, column](const QString& typed) { apply(column, typed); });
    connect(button, &QToolButton::clicked, this, [this, text] { showCalendar(*text); });
    return box;
}

// Under the date's cell; a click or Enter takes the date, Escape leaves the
// cell as it was.
void FilterRowBar::showCalendar(QLineEdit& text) {
    QWidget* cell = text.parentWidget();
    // Created without a parent, so it is a top-level pop-up window.
    auto* popup = new QCalendarWidget;
    popup->setWindowFlags(Qt::Popup);
    popup->setFont(grid_.gridFont());  // a window of its own takes no font from the grid
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAccessibleName(text.accessibleName() + QStringLiteral(" calendar"));
    // A text that does not read as a date leaves the calendar on its own default date.
    if (const auto date = readDate(text.text(), grid_.model().locale()))
        popup->setSelectedDate(*date);
    // take holds text by reference; the connections use &text as their context object, so Qt drops
    // them if the line edit is destroyed first.
    const auto take = [this, &text, popup](QDate date) {
        // setText emits textChanged, which applies the new date as the filter at once.
        text.setText(
            grid_.model().locale().toString(date, displayDateFormat(grid_.model().locale())));
        popup->close();
    };
    connect(popup, &QCalendarWidget::clicked, &text, take);
    connect(popup, &QCalendarWidget::activated, &text, take);
    // The calendar opens at the cell's bottom-left corner, in global coordinates.
    popup->move(cell->mapToGlobal(QPoint(0, cell->height())));
    popup->show();
    popup->setFocus(Qt::PopupFocusReason);
}

QWidget* FilterRowBar::makeEditor(int column) {
    const FieldType type = grid_.model().columnType(column);
    // DateTime columns get the same date editor as Date columns.
    if (type == FieldType::Date || type == FieldType::DateTime) return makeDateEditor(column);
    if (type == FieldType::Boolean) {
        auto* box = new QWidget(this);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* check = new QCheckBox(box);
        layout->addWidget(check, 0, Qt::AlignCenter);
        box->setFocusProxy(check);
        check->setTristate(true);
        check->setCheckState(Qt::PartiallyChecked);  // no condition
        // Partly checked means no condition and applies a null value; checked applies true and
        // unchecked applies false.
        connect(check, &QCheckBox::stateChanged, this, [this, column](int state) {
            apply(column,
                  state == Qt::PartiallyChecked ? QVariant() : QVariant(state == Qt::Checked));
        });
        return box;
    }
    auto* text = new QLineEdit(this);
    text->setFrame(false);
    // The text is aligned like the column's cells, so a typed filter lines up with the values
    // under it.
    text->setAlignment(alignmentOf(type));
    connect(text, &QLineEdit::textChanged, this,
            [this, column](const QString& typed) { apply(column, typed); });
    return text;
}

// What a filter cell does, for readers, who hear its column as its name.
QString FilterRowBar::describe(int column) const {
    const FieldType type = grid_.model().columnType(column);
    if (type == FieldType::Boolean) return QStringLiteral("Filter row: Space sets yes, no or any");
    const QString how = type == FieldType::Date || type == FieldType::DateTime
                            ? QStringLiteral(
                                  "Filter row: the rows of this date; Alt+Down opens "
                                  "the calendar")
                            : QStringLiteral(
                                  "Filter row: the rows whose value matches; % stands "
                                  "for any text, _ for one character");
    // For a text column the whole description reads: the rows whose value matches; % and _ are
    // wildcards; Down goes back to the rows.
    return how + QStringLiteral("; Down goes back to the rows");
}

namespace {

// A cell reads as its column's caption, and so do the fields inside it.
// Asked again at every change of the rows, it does nothing while the
// caption stands.
void nameAfterColumn(QWidget* editor, const QString& caption) {
    // Comparing the cell's own name is enough, because its inner widgets are renamed together with
    // it.
    if (editor->accessibleName() == caption) return;
    editor->setAccessibleName(caption);
    // The tool button is the calendar button, so it alone gets the " calendar" suffix.
    for (QWidget* part : editor->findChildren<QWidget*>())
        part->setAccessibleName(
            qobject_cast<QToolButton*>(part) ? caption + QStringLiteral(" calendar") : caption);
}

// The grid is one stop in its window's Tab order: a filter-row cell takes
// the focus by a click.
void takeFocusByClickOnly(QWidget* editor) {
    QList<QWidget*> parts = editor->findChildren<QWidget*>();
    parts << editor;
    // Only Tab-taking policies change: StrongFocus and TabFocus become ClickFocus, and NoFocus, as
    // on the calendar button, stays.
    for (QWidget* part : parts)
        if (part->focusPolicy() & Qt::TabFocus) part->setFocusPolicy(Qt::ClickFocus);
}

}  // namespace

// The editors are dropped before the members are destroyed, so the map is already empty while they
// die.
FilterRowBar::~FilterRowBar() { dropEditors(); }

// An editor being deleted still sends events to this filter: the map is
// empty by then, so the filter finds no column for them.
void FilterRowBar::dropEditors() { std::exchange(editors_, {}); }

void FilterRowBar::syncColumns() {
    std::vector<FieldType> types;
    for (int column = 0; column < grid_.model().columnCount(); ++column)
        types.push_back(grid_.model().columnType(column));
    // With unchanged types and one editor per column, only the names and descriptions are
    // refreshed, since captions can change while types stay the same.
    if (types == types_ && editors_.size() == types.size()) return nameEditors();
    types_ = std::move(types);
    dropEditors();
    // The last focused column refers to editors that are gone, so it is forgotten.
    lastColumn_ = -1;
    for (int column = 0; column < int(types_.size()); ++column) {
        QWidget* editor = makeEditor(column);
        editors_[column].reset(editor);
        takeFocusByClickOnly(editor);
        QWidget* proxy = editor->focusProxy();
        (proxy ? proxy : editor)->installEventFilter(this);
    }
    nameEditors();
    // New editors are placed first and then filled from the model's current filter values.
    place();
    showValues();
}

void FilterRowBar::nameEditors() {
    for (auto& [column, editor] : editors_) {
        nameAfterColumn(editor.get(), grid_.model().columnDef(column).caption);
        QWidget* field = editor->focusProxy() ? editor->focusProxy() : editor.get();
        // The description is set only when it changed, like the names.
        if (field->accessibleDescription() != describe(column))
            field->setAccessibleDescription(describe(column));
    }
}

void FilterRowBar::place() {
    const GridGeometry& geometry = grid_.geometry();
    for (auto& [column, editor] : editors_) {
        const int visual = geometry.visualOf(column);
        // A column with no span is not shown, so its editor is hidden.
        if (visual < 0) {
            editor->hide();
            continue;
        }
        const QRect cell = geometry.spanRect(visual, 0, height()).adjusted(1, 1, -1, -1);
        // An editor is hidden when its cell lies wholly left of the indicator's edge or wholly
        // right of the bar.
        const bool hidden = cell.right() < GridGeometry::indicatorWidth || cell.left() > width();
        editor->setGeometry(cell);
        editor->setVisible(!hidden);
        // Editors scrolled partly under the indicator are cut there.
        editor->setMask(QRect(std::max(0, GridGeometry::indicatorWidth - cell.left()), 0,
                              cell.width(), cell.height()));
    }
    update();
}

void FilterRowBar::showValues() {
    const GridModel& model = grid_.model();
    for (auto& [column, owned] : editors_) {
        QWidget* editor = owned.get();
        // Blocking the editor does not block its children, so the check box and the line edit get
        // blockers of their own; filling in from the model then never calls apply.
        const QSignalBlocker blocker(editor);
        const QVariant value = model.filterValue(column);
        if (auto* check = editor->findChild<QCheckBox*>()) {
            const QSignalBlocker checkBlocker(check);
            // A null value shows partly checked; any other value shows checked or unchecked by its
            // bool.
            check->setCheckState(value.isNull()   ? Qt::PartiallyChecked
                                 : value.toBool() ? Qt::Checked
                                                  : Qt::Unchecked);
            continue;
        }
        auto* text = qobject_cast<QLineEdit*>(editor);
        // A date editor's line edit is a child of its box.
        if (!text) text = editor->findChild<QLineEdit*>();
        const QString shown = value.typeId() == QMetaType::QString
                                  ? value.toString()
                                  : formatValue(model.columnType(column), value, model.locale());
        // The text is rewritten only when it differs, so a field being typed in keeps its cursor
        // and selection.
        if (text->text() != shown) {
            const QSignalBlocker textBlocker(text);
            text->setText(shown);
        }
    }
}

// Keyboard users reach the filter row from the rows (Up on the first row),
// since Tab passes over the grid as one stop.
void FilterRowBar::enter(int column) {
    const GridGeometry& geometry = grid_.geometry();
    if (geometry.spans.empty()) return;
    // A negative column means returning to the cell last left.
    if (column < 0) column = lastColumn_;
    // A column with no span, or none focused yet (-1), falls back to visual 0, the first shown
    // cell.
    focusCell(std::max(0, geometry.visualOf(column)));
}

int FilterRowBar::columnOf(const QObject* part) const {
    for (const auto& [column, editor] : editors_)
        if (editor.get() == part || editor->isAncestorOf(qobject_cast<const QWidget*>(part)))
            return column;
    return -1;
}

// Its text selected as Tab selects it, once readers were told the focus: a
// line edit selects on a Tab focus before Qt tells the focus, and Orca then
// takes the selection for the focus and reads no name.
void FilterRowBar::focusCell(int visual) {
    grid_.scrollToColumn(visual);
    // at() requires an editor for that column, which syncColumns makes for every model column.
    QWidget* editor = editors_.at(grid_.geometry().spans[size_t(visual)].column).get();
    editor->setFocus(Qt::OtherFocusReason);
    auto* text = qobject_cast<QLineEdit*>(editor);
    if (!text) text = editor->findChild<QLineEdit*>();
    // The text is selected after the focus is set, so the selection follows the focus notice.
    if (text) text->selectAll();
}

void FilterRowBar::backToRows() { grid_.focusRows(Qt::OtherFocusReason); }

void FilterRowBar::tabFrom(int column, QKeyEvent* key) {
    // Shift+Tab can arrive as Backtab or as Tab with Shift held, so both count as going back.
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    // Going back from visual 0 gives -1, and going forward from the last cell gives spans.size();
    // both leave the filter row.
    const int visual = grid_.geometry().visualOf(column) + (back ? -1 : 1);
    if (visual >= 0 && visual < int(grid_.geometry().spans.size())) return focusCell(visual);
    // Past the ends the key goes on from the rows, so the grid stays one
    // stop in the window's order.
    grid_.focusRows(Qt::TabFocusReason);
    grid_.passKeyToRows(key);
}

bool FilterRowBar::eventFilter(QObject* watched, QEvent* event) {
    const int column = columnOf(watched);
    // Events for widgets with no editor, including all events after dropEditors, go to the base
    // class.
    if (column < 0) return QWidget::eventFilter(watched, event);
    // The current cell follows the filter row's, so that Up from the rows
    // comes back to the cell last left and readers hear the same column.
    if (event->type() == QEvent::FocusIn) {
        lastColumn_ = column;
        grid_.setFocusedColumn(column);
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    // F4 or Alt+Down opens the calendar only in editors with a tool button, which are the date
    // editors.
    if ((key->key() == Qt::Key_F4 || (alt && key->key() == Qt::Key_Down)) &&
        editors_.at(column)->findChild<QToolButton*>()) {
        showCalendar(*editors_.at(column)->findChild<QLineEdit*>());
        return true;
    }
    // Other Ctrl or Alt combinations go to the field untouched.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Down, Enter and Escape send the focus back to the rows; returning true keeps the
            // field from handling them too.
            backToRows();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            tabFrom(column, key);
            return true;
        default:
            // Any other key reaches the field, where it is typed.
            return false;
    }
}

void FilterRowBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const GridGeometry& geometry = grid_.geometry();
    painter.fillRect(rect(), grid_.look(StyleElement::Background).background);
    // Only the band under the columns is white; the rest keeps the background colour.
    painter.fillRect(QRect(geometry.xOf(0), 0, geometry.columnsWidth(), height()), Qt::white);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    for (int visual = 0; visual < int(geometry.spans.size()); ++visual) {
        const QRect cell = geometry.spanRect(visual, 0, height());
        // A grey divider runs down each cell's right edge.
        painter.drawLine(cell.topRight(), cell.bottomRight());
    }
    painter.drawLine(0, height() - 1, geometry.xOf(geometry.columnsWidth()), height() - 1);
    paintRaised(painter, QRect(0, 0, GridGeometry::indicatorWidth, height()),
                grid_.look(StyleElement::Indicator).background);
    // A small funnel marks the filter row.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    // The funnel is centred in the indicator column, reaching 4 pixels either side of the centre.
    const double c = GridGeometry::indicatorWidth / 2.0, m = height() / 2.0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPolygon(QPolygonF({{c - 4, m - 3},
                                   {c + 4, m - 3},
                                   {c + 1, m + 1},
                                   {c + 1, m + 4},
                                   {c - 1, m + 3},
                                   {c - 1, m + 1}}));
}

// Footer -------------------------------------------------------------------

FooterBar::FooterBar(GridHost& grid, QWidget* parent) : QWidget(parent), grid_(grid) {}

// The footer is expected to be a child of the RowsView; the parent is cast without a check.
RowsView& FooterBar::rows() const { return *static_cast<RowsView*>(parentWidget()); }

void FooterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const GridGeometry& geometry = grid_.geometry();
    painter.fillRect(rect(), grid_.look(StyleElement::Background).background);
    const QRect band(geometry.xOf(0), 0, geometry.columnsWidth(), height());
    painter.setClipRect(QRect(GridGeometry::indicatorWidth, 0, width(), height()));
    paintSumCells(painter, geometry, grid_.look(StyleElement::Footer), band,
                  [this](int column) { return grid_.model().footerSumText(column); });
    // The focus frame is drawn only while the footer holds the focus, the rows have keyboard focus
    // and the focused column is one of the spans.
    if (rows().isFooterFocused() && rows().hasFocus() &&
        grid_.focusedVisual() < int(geometry.spans.size()))
        paintFocusFrame(painter, sumCell(geometry, grid_.focusedVisual(), band));
    painter.setClipping(false);
    paintRaised(painter, QRect(0, 0, GridGeometry::indicatorWidth, height()),
                grid_.look(StyleElement::Indicator).background);
}

bool FooterBar::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const GridGeometry& geometry = grid_.geometry();
    // Only a sum cut short in its cell gets a tip, showing the whole text.
    showCutSum(*this, *static_cast<QHelpEvent*>(event), geometry, grid_.look(StyleElement::Footer),
               QRect(geometry.xOf(0), 0, geometry.columnsWidth(), height()),
               [this](int column) { return grid_.model().footerSumText(column); });
    return true;
}

void FooterBar::mousePressEvent(QMouseEvent* event) {
    const int visual = grid_.geometry().visualAt(event->position().toPoint().x());
    // A left click on a column moves the focus to that sum cell through the rows.
    if (event->button() == Qt::LeftButton && visual >= 0) rows().focusFooterAt(visual);
}

QRect sumCell(const GridGeometry& geometry, int visual, const QRect& band) {
    // Inset 1 left, 2 top, 2 right and 3 bottom, so a band 24 high gives a cell 19 high.
    return geometry.spanRect(visual, band.top(), band.height()).adjusted(1, 2, -2, -3);
}

// Dark outside, light inside: seen on a selected row's dark blue as on the
// pale rows and the sums.
void paintFocusFrame(QPainter& painter, const QRect& cell) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    // A black outer line with a white dotted line just inside it.
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.drawRect(cell.adjusted(1, 1, -2, -2));
    painter.restore();
}

void showCutSum(QWidget& widget, QHelpEvent& help, const GridGeometry& geometry, const Look& look,
                const QRect& band, const std::function<QString(int column)>& sumText) {
    // A point outside the band counts as no column, so the tip is hidden.
    const int visual = band.contains(help.pos()) ? geometry.visualAt(help.pos().x()) : -1;
    if (visual >= 0) {
        const QRect cell = sumCell(geometry, visual, band);
        const QString text = sumText(geometry.spans[size_t(visual)].column);
        // Cut means the text plus both paddings is wider than the cell.
        if (cellWidthFor(look.font, text) > cell.width()) {
            QToolTip::showText(help.globalPos(), text, &widget, cell);
            return;
        }
    }
    QToolTip::hideText();
    // Unaccepted, like the group-by box's tooltip when its hint is whole.
    help.ignore();
}

// The footer's and the group footers' band: the sums in sunken cells under
// their columns.
void paintSumCells(QPainter& painter, const GridGeometry& geometry, const Look& look,
                   const QRect& band, const std::function<QString(int column)>& sumText) {
    painter.fillRect(band, look.background);
    painter.setPen(frameDark);
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    painter.setFont(look.font);
    for (int visual = 0; visual < int(geometry.spans.size()); ++visual) {
        const QString text = sumText(geometry.spans[size_t(visual)].column);
        // An empty sum leaves the column blank, with no sunken cell.
        if (text.isEmpty()) continue;
        const QRect cell = sumCell(geometry, visual, band);
        // Dark top and left edges with white bottom and right edges, the reverse of paintRaised,
        // make the cell look sunken.
        painter.setPen(frameDark);
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(QColor(Qt::white));
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.setPen(look.text);
        paintCellText(painter, cell, text, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Filter box ---------------------------------------------------------------

FilterBoxBar::FilterBoxBar(GridHost& grid, QWidget* parent)
    : QWidget(parent), grid_(grid), clear_(new QToolButton(this)) {
    // A ✕ glyph; the button's accessible name is taken from its tooltip.
    clear_->setText(QStringLiteral("\u2715"));
    clear_->setToolTip(QStringLiteral("Clear filter"));
    clear_->setAccessibleName(clear_->toolTip());
    setAccessibleName(QStringLiteral("Filter box"));
    clear_->setAutoRaise(true);
    // The button never takes the keyboard focus.
    clear_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(clear_);
    layout->addStretch(1);
    // Clears the model's filter; the box's own text and visibility change only when showFilter is
    // called.
    wt::on(clear_, &QToolButton::clicked, this, [this](bool) { grid_.model().clearFilter(); });
    // Hidden until showFilter finds a description.
    hide();
}

void FilterBoxBar::showFilter() {
    text_ = grid_.model().filterDescription();
    setAccessibleDescription(text_);
    // Shown only for a non-empty description.
    setVisible(!text_.isEmpty());
    update();
}

void FilterBoxBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Look look = grid_.look(StyleElement::FilterBox);
    painter.fillRect(rect(), look.background);
    painter.setPen(frameDark);
    painter.drawLine(0, 0, width(), 0);
    painter.setFont(look.font);
    painter.setPen(look.text);
    // The text starts 8 pixels right of the clear button and stops 4 pixels before the right edge.
    const int left = clear_->geometry().right() + 8;
    paintCellText(painter, QRect(left, 0, width() - left - 4, height()), text_,
                  Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace grid
