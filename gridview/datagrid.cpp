/*
 * Builds the grid from its parts: the group-by box, the rows view, the filter box bar and the
 * navigator are stacked in one layout, while the header, the filter row and the footer are taken
 * from the rows view. Model signals drive the work: column changes rebuild the shared GridGeometry
 * in layoutColumns, row changes refresh the listing and the navigator, and focus changes scroll
 * the focused cell into view and announce it. Keys, the mouse and the navigator call the action
 * methods. These commit an open cell editor before the source posts and raise wt::Error when the
 * source refuses. Column drags go through pressColumn, dragColumn and releaseColumn, in that
 * order.
 */
#include "datagrid.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "accessiblegrid.h"
#include "core/announcement.h"
#include "core/dialogs.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "core/number.h"
#include "filterpopups.h"
#include "grid/format.h"
#include "grid/navigation.h"
#include "gridparts.h"
#include "navigator.h"

namespace grid {

namespace {

// Long enough for the next keystroke of a word being typed.
constexpr int filteredCountDelayMilliseconds = 700;

// The buttons that write to the source; updateNavigator enables them only on an editable source.
bool isDataChanging(NavigatorButton button) {
    switch (button) {
        case NavigatorButton::Insert:
        case NavigatorButton::Delete:
        case NavigatorButton::Edit:
        case NavigatorButton::Post:
        case NavigatorButton::Cancel:
            return true;
        default:
            return false;
    }
}

// Reads the text as a number in the locale and accepts only whole values, so "7.0" gives 7 and
// "7.5" throws.
qint64 readInteger(const QString& text, const QLocale& locale) {
    const std::optional<double> number = wt::tryReadFloat(text, locale);
    // An unreadable text throws here as well; the 9.2e18 bound keeps the cast below within
    // qint64's range of about ±9.22e18.
    if (!number || *number != std::trunc(*number) || std::fabs(*number) > 9.2e18)
        throw wt::Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return qint64(*number);
}

// The value a typed cell text stands for in a column of the type; an empty
// text clears the value.
QVariant typedValue(FieldType type, const QString& text, const QLocale& locale) {
    // An invalid QVariant, which the source stores as no value.
    if (text.isEmpty()) return {};
    switch (type) {
        case FieldType::Float:
            return wt::readFloat(text, locale);
        case FieldType::Integer:
            return readInteger(text, locale);
        case FieldType::Date:
        case FieldType::DateTime:
            // readDate gives an empty optional for a text it can't read, and that case throws.
            if (const auto date = readDate(text, locale)) return *date;
            throw wt::Error(QStringLiteral("'%1' is not a valid date").arg(text));
        default:
            // Every other type keeps the typed text as it stands; booleans never come here from
            // the editor, since editCell toggles them instead.
            return text;
    }
}

}  // namespace

DataGrid::DataGrid(GridModel& model, QWidget* parent)
    : QWidget(parent), model_(model), geometry_(std::make_unique<GridGeometry>()) {
    // Each grid calls this, and the header promises the factory is installed only once.
    installGridAccessibility();
    groupByBox_ = new GroupByBox(*this, this);
    rows_ = new RowsView(*this, this);
    filterBox_ = new FilterBoxBar(*this, this);
    navigator_ = new Navigator(this);
    // These three parts are owned by the rows view; the grid keeps plain pointers to them.
    header_ = rows_->header();
    filterRow_ = rows_->filterRow();
    footer_ = rows_->footer();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(groupByBox_);
    // Stretch 1 gives the rows all the height the other parts leave.
    layout->addWidget(rows_, 1);
    layout->addWidget(filterBox_);
    layout->addWidget(navigator_);
    setFocusProxy(rows_);

    connect(&model, &GridModel::rowsChanged, this, &DataGrid::rowsChanged);
    // A reset source brings new rows and so new sums, which may need wider columns.
    connect(&model.source(), &DataSource::rowsReset, this, &DataGrid::widenToSums);
    connect(&model, &GridModel::columnsChanged, this, &DataGrid::layoutColumns);
    connect(&model, &GridModel::focusedRowChanged, this, &DataGrid::focusChanged);
    filteredCount_ = new QTimer(this);
    filteredCount_->setSingleShot(true);
    filteredCount_->setInterval(filteredCountDelayMilliseconds);
    connect(filteredCount_, &QTimer::timeout, this, &DataGrid::announceFilteredCount);
    // Each filter change restarts the single-shot timer, so the count is announced once 700 ms
    // pass with no further change.
    connect(&model, &GridModel::filterChanged, this, [this] {
        filterRow_->showValues();
        filterBox_->showFilter();
        header_->update();
        filteredCount_->start();
    });
    connect(&model.source(), &DataSource::editStateChanged, this, [this] {
        updateNavigator();
        rows_->viewport()->update();
    });
    wt::on(navigator_, &Navigator::clicked, this,
           [this](NavigatorButton button) { navigate(button); });
    // layoutColumns must come first: it builds the spans and row heights that rowsChanged sizes
    // the scroll bars from.
    layoutColumns();
    rowsChanged();
}

namespace {

// Zero for an empty list.
int widestCell(const QFont& font, const std::vector<QString>& texts) {
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, cellWidthFor(font, text));
    return widest;
}

}  // namespace

// The caption's cell starts a pixel into the header.
int DataGrid::captionWidth(int column) const {
    return cellWidthFor(look(StyleElement::Header).font, model_.columnDef(column).caption) + 1;
}

// Takes the widest of three needs. For example, a header of 61, cells of 90 and sums of 40 give
// 90; the sort arrow's width counts only while the column is sorted.
int DataGrid::bestFitWidth(int column) const {
    const bool sorted = model_.sortOrder(column) != SortOrder::None;
    const int header = captionWidth(column) + (sorted ? sortArrowWidth : 0);
    // The cells of the even and odd rows share the grid's font.
    const QFont cellFont = look(StyleElement::ContentEven).font;
    // The model finds the widest text in the cell font, and cellWidthFor turns that text width
    // into a cell width.
    const int cells = cellWidthFor(model_.widestTextWidth(column, cellFont));
    const int sums = sumsWidth(column);
    return std::max({header, cells, sums});
}

// A sum's sunken cell is three pixels narrower than its column.
int DataGrid::sumsWidth(int column) const {
    // The footer's font measures every candidate sum text of the column.
    return widestCell(look(StyleElement::Footer).font, model_.widestSumCandidates(column)) + 3;
}

void DataGrid::fitColumn(int column) { model_.setColumnWidth(column, bestFitWidth(column)); }

// Sums kept under no column (the chart's) take no room.
void DataGrid::widenToSums() {
    // Footer sums and group sums both count. This only ever widens a column and never narrows one.
    for (const auto* items : {&model_.footerSumItems(), &model_.groupSumItems()})
        for (const SumItem& item : *items) {
            if (item.column < 0) continue;
            const int needed = sumsWidth(item.column);
            if (model_.columnDef(item.column).width < needed)
                model_.setColumnWidth(item.column, needed);
        }
}

// Only columns narrower than their caption change; wider ones keep their width.
void DataGrid::widenToCaptions() {
    for (int column = 0; column < model_.columnCount(); ++column)
        if (model_.columnDef(column).width < captionWidth(column))
            model_.setColumnWidth(column, captionWidth(column));
}

// An open cell editor would otherwise be committed by its focus loss while
// the base widget tears the children down, after this grid is gone.
DataGrid::~DataGrid() { closeCellEditor(); }

void DataGrid::setGridStyle(const StyleSheet* sheet) {
    sheet_ = sheet;
    layoutColumns();
}

Look DataGrid::look(StyleElement element) const { return compose(sheet_, element, font()); }

// Only a repaint is needed, because painting reads wholeRow_.
void DataGrid::setWholeRowSelection(bool wholeRow) {
    wholeRow_ = wholeRow;
    rows_->viewport()->update();
}

// Gives -1 in whole-row mode or with no visible column. The index is capped at the last span, so
// with 3 spans a focusedVisual_ of 5 reads span 2.
int DataGrid::focusedColumn() const {
    if (wholeRow_ || geometry_->spans.empty()) return -1;
    return geometry_->spans[size_t(std::min(focusedVisual_, int(geometry_->spans.size()) - 1))]
        .column;
}

void DataGrid::setFocusedColumn(int column) {
    // A column that is hidden or grouped has no visual position, and the focus stays where it was.
    const int visual = geometry_->visualOf(column);
    if (visual >= 0) setFocusedVisual(visual);
}

void DataGrid::setFocusedVisual(int visual) {
    focusedVisual_ = visual;
    focusChanged();
}

void DataGrid::focusRows(Qt::FocusReason reason) { rows_->setFocus(reason); }

void DataGrid::passKeyToRows(QKeyEvent* key) { QCoreApplication::sendEvent(rows_, key); }

// Only stored here; the parts read it from the geometry when they paint.
void DataGrid::setHorizontalOffset(int offset) { geometry_->offset = offset; }

bool DataGrid::event(QEvent* event) {
    // Row and header heights derive from the fonts, so a font change lays everything out anew.
    if (event->type() == QEvent::FontChange) layoutColumns();
    return QWidget::event(event);
}

void DataGrid::setFooterVisible(bool visible) {
    footerVisible_ = visible;
    layoutColumns();
}

// The spans are laid left to right from the widths in visible order: widths 80, 120 and 50 give
// lefts 0, 80 and 200. The parts are told to place themselves only after the geometry is complete.
void DataGrid::layoutColumns() {
    GridGeometry& geometry = *geometry_;
    geometry.spans.clear();
    int left = 0;
    for (int column : model_.visibleColumns()) {
        const int width = model_.columnDef(column).width;
        geometry.spans.push_back({column, left, width});
        left += width;
    }
    // Each grouping level adds one indent, so two levels take twice levelIndent.
    geometry.indent = model_.levelCount() * GridGeometry::levelIndent;
    geometry.rowHeight = QFontMetrics(font()).height() + 6;
    geometry.headerHeight = QFontMetrics(look(StyleElement::Header).font).height() + 8;
    geometry.footerHeight =
        footerVisible_ ? QFontMetrics(look(StyleElement::Footer).font).height() + 9 : 0;
    footer_->setVisible(footerVisible_);
    filterRow_->syncColumns();
    // Keeps the focus on an existing column: with 3 columns left, a focus at 4 becomes 2, and no
    // columns gives 0.
    focusedVisual_ = std::clamp(focusedVisual_, 0, std::max(0, int(geometry.spans.size()) - 1));
    rows_->placeParts();
    rows_->listingChanged();
    groupByBox_->describe();
    groupByBox_->updateGeometry();
    groupByBox_->update();
    header_->update();
    footer_->update();
    rows_->viewport()->update();
}

// Runs on every change of the listed rows. Scroll ranges, the footer's sums, the filter box, the
// navigator's states and the spoken focus are all refreshed.
void DataGrid::rowsChanged() {
    filterRow_->syncColumns();
    rows_->updateScrollBars();
    rows_->listingChanged();
    rows_->viewport()->update();
    footer_->update();
    filterBox_->showFilter();
    updateNavigator();
    rows_->announceFocus();
}

// "12 of 218 rows": what the filter lets through of the source's rows.
void DataGrid::announceFilteredCount() {
    const int records = model_.recordCount();
    const int rows = model_.source().rowCount();
    wt::announce(*this, records == rows ? QStringLiteral("%L1 rows").arg(rows)
                                        : QStringLiteral("%L1 of %L2 rows").arg(records).arg(rows));
}

void DataGrid::focusChanged() {
    // The focused row is brought into view even when no column is visible.
    rows_->ensureVisible(model_.focusedRow());
    if (!geometry_->spans.empty()) scrollToColumn(focusedVisual_);
    rows_->viewport()->update();
    updateNavigator();
    rows_->announceFocus();
}

// Scrolls sideways by the least amount that shows the column. A column starting under the
// indicator is scrolled back by the shortfall. One ending past the viewport moves forward by its
// overflow, capped so its start stops at the indicator's edge: with a viewport of 400, a cell
// spanning 350 to 500 moves 100, while one spanning 50 to 700 moves only 50 minus indicatorWidth.
void DataGrid::scrollToColumn(int visual) {
    const QRect cell = geometry_->spanRect(visual, 0, 1);
    QScrollBar* bar = rows_->horizontalScrollBar();
    const int area = rows_->viewport()->width();
    if (cell.left() < GridGeometry::indicatorWidth)
        bar->setValue(bar->value() - (GridGeometry::indicatorWidth - cell.left()));
    else if (cell.right() > area)
        bar->setValue(bar->value() +
                      std::min(cell.right() - area, cell.left() - GridGeometry::indicatorWidth));
}

bool DataGrid::isEditable() const { return !model_.source().isReadOnly(); }

// Data-changing buttons need an editable source. Post and Cancel also need a pending edit, and
// Delete and Edit need a focused record. The movement buttons depend only on the focus: with 10
// rows and row 9 focused, Last, Next and NextPage are off. With nothing focused (-1), all six
// movement buttons are off. Refresh, SaveBookmark and Filter stay enabled.
void DataGrid::updateNavigator() {
    const DataSource& source = model_.source();
    const bool editing = source.editState() != EditState::Browse;
    const int focused = model_.focusedRow();
    const int rows = model_.rowCount();
    for (int i = 0; i < navigatorButtonCount; ++i) {
        const auto button = NavigatorButton(i);
        bool enabled = true;
        if (isDataChanging(button)) enabled = isEditable();
        if (button == NavigatorButton::Post || button == NavigatorButton::Cancel)
            enabled = enabled && editing;
        if (button == NavigatorButton::Delete || button == NavigatorButton::Edit)
            enabled = enabled && model_.focusedDataRow() >= 0;
        if (button == NavigatorButton::First || button == NavigatorButton::Prior ||
            button == NavigatorButton::PriorPage)
            enabled = focused > 0;
        if (button == NavigatorButton::Last || button == NavigatorButton::Next ||
            button == NavigatorButton::NextPage)
            enabled = focused >= 0 && focused < rows - 1;
        if (button == NavigatorButton::GotoBookmark) enabled = model_.hasBookmark();
        navigator_->button(button)->setEnabled(enabled);
    }
    navigator_->info()->setText(model_.navigatorText());
}

void DataGrid::navigate(NavigatorButton button) {
    // A page is the number of rows the view shows.
    const int page = rows_->visibleRows();
    switch (button) {
        case NavigatorButton::First:
            return moveFocus(firstRow(model_));
        case NavigatorButton::PriorPage:
            return moveFocusBy(-page);
        case NavigatorButton::Prior:
            return moveFocusBy(-1);
        case NavigatorButton::Next:
            return moveFocusBy(1);
        case NavigatorButton::NextPage:
            return moveFocusBy(page);
        case NavigatorButton::Last:
            // Last goes to the last record, not to a group row listed after it.
            return moveFocus(lastRecordRow(model_));
        case NavigatorButton::Insert:
            return insertRecord();
        case NavigatorButton::Delete:
            return deleteRecord();
        case NavigatorButton::Edit:
            return editRecord();
        case NavigatorButton::Post:
            return postRecord();
        case NavigatorButton::Cancel:
            return cancelRecord();
        case NavigatorButton::Refresh:
            return refresh();
        case NavigatorButton::SaveBookmark:
            return saveBookmark();
        case NavigatorButton::GotoBookmark:
            return gotoBookmark();
        case NavigatorButton::Filter:
            return showFilterEditor();
    }
}

// Focus and editing ------------------------------------------------------------

void DataGrid::moveFocus(int listedRow) {
    // An empty listing ignores the move. A pending edit on another record is committed and posted
    // before the focus moves, and a row index past either end is clamped.
    if (model_.rowCount() == 0) return;
    rows_->leaveFooter();
    int target = std::clamp(listedRow, 0, model_.rowCount() - 1);
    DataSource& source = model_.source();
    const ListedRow wanted = model_.row(target);
    if (source.editState() != EditState::Browse && wanted.dataRow != source.editRow()) {
        commitCellEditor();
        source.post();  // a refusal raises here and the focus stays on the row
        // Saving may list the rows anew; find the wanted one again.
        if (wanted.kind == RowKind::Data && model_.listedRowOf(wanted.dataRow) >= 0)
            target = model_.listedRowOf(wanted.dataRow);
    }
    model_.setFocusedRow(target);
}

// A step of zero, or a target that rowsAway can't find (negative), leaves the focus alone.
void DataGrid::moveFocusBy(int rows) {
    const int target = rowsAway(model_, rows);
    if (rows != 0 && target >= 0) moveFocus(target);
}

// The new record goes before the focused one, or at the end when a group row or nothing is
// focused. The focus then follows the source's edit row.
void DataGrid::insertRecord() {
    if (!isEditable()) return;
    DataSource& source = model_.source();
    closeCellEditor();
    const int before = model_.focusedDataRow();
    source.insert(before >= 0 ? before : source.rowCount());
    model_.setFocusedRow(model_.listedRowOf(source.editRow()));
}

void DataGrid::appendRecord() {
    if (!isEditable()) return;
    DataSource& source = model_.source();
    closeCellEditor();
    source.append();
    model_.setFocusedRow(model_.listedRowOf(source.editRow()));
}

namespace {

// The record listed after a row, else the one before it; -1 for none.
int neighbourRecord(const GridModel& model, int listedRow) {
    // Group rows and any other non-data rows are passed over in both directions.
    for (int row = listedRow + 1; row < model.rowCount(); ++row)
        if (model.row(row).kind == RowKind::Data) return model.row(row).dataRow;
    for (int row = listedRow - 1; row >= 0; --row)
        if (model.row(row).kind == RowKind::Data) return model.row(row).dataRow;
    return -1;
}

}  // namespace

// The record listed after the deleted one takes the focus, as it takes its
// place in the list; the source's rows below the deleted one move up by one.
void DataGrid::deleteRecord() {
    // Only a focused record asks for confirmation; a declined dialog changes nothing.
    if (!isEditable()) return;
    const int dataRow = model_.focusedDataRow();
    if (dataRow < 0 || !wt::dialogs().confirm(QStringLiteral("Delete record?"))) return;
    closeCellEditor();
    const int neighbour = neighbourRecord(model_, model_.focusedRow());
    model_.source().remove(dataRow);
    // The neighbour's source index is shifted for the removal: after deleting row 4, a neighbour
    // at 7 becomes 6 and one at 2 stays 2.
    if (neighbour >= 0)
        model_.setFocusedRow(model_.listedRowOf(neighbour > dataRow ? neighbour - 1 : neighbour));
}

void DataGrid::editRecord() {
    if (!isEditable() || model_.focusedDataRow() < 0) return;
    model_.source().edit(model_.focusedDataRow());
}

void DataGrid::postRecord() {
    // The editor's text is committed first so that it is part of what is posted.
    commitCellEditor();
    model_.source().post();
}

void DataGrid::cancelRecord() {
    // The editor is closed without committing, so its typed text is dropped along with the
    // record's changes.
    closeCellEditor();
    model_.source().cancel();
}

void DataGrid::refresh() {
    // The editor is closed without committing before the source reloads.
    closeCellEditor();
    model_.source().refresh();
}

void DataGrid::saveBookmark() {
    model_.saveBookmark();
    // Refreshes the navigator so that GotoBookmark turns on.
    updateNavigator();
}

void DataGrid::gotoBookmark() {
    // -1 means no bookmarked row is listed.
    const int row = model_.bookmarkedRow();
    if (row >= 0) moveFocus(row);
}

void DataGrid::showFilterEditor() {
    FilterEditor editor(model_, this);
    // The filter changes only when the dialog is accepted.
    if (wt::dialogs().showModal(editor) == QDialog::Accepted) editor.apply();
}

void DataGrid::showValueFilter(int column) {
    // Only one popup is open at a time; valuePopup_ turns null by itself once its popup is
    // deleted.
    if (valuePopup_) valuePopup_->close();
    valuePopup_ = new ValueFilterPopup(model_, column, this);
    const int visual = geometry_->visualOf(column);
    // A grouped column has no header: its values open at the header's start.
    const QRect button = visual >= 0 ? header_->filterButtonRect(visual)
                                     : QRect(0, 0, valuePopup_->width(), header_->height());
    // Right-aligned under its button: x is the button's right edge minus the popup's width plus
    // one.
    QPoint at = header_->mapToGlobal(
        QPoint(button.right() - valuePopup_->width() + 1, button.bottom() + 1));
    // Under its button, moved along as far as the screen asks.
    const QRect screen = header_->screen()->availableGeometry();
    // On a screen from 0 to 1919, a 300-wide popup at x 1700 moves to 1620. The max keeps the
    // popup's left edge on screen when the popup is wider than the screen.
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - valuePopup_->width())));
    valuePopup_->move(at);
    valuePopup_->show();
    valuePopup_->takeFocus();
}

void DataGrid::editCell() {
    const int row = model_.focusedRow();
    const int column = focusedColumn();
    // Needs single-cell mode (column not -1), an editable source and a focused record.
    if (!isEditable() || column < 0 || model_.focusedDataRow() < 0) return;
    if (model_.columnType(column) == FieldType::Boolean) return toggleCheckCell(row, column);
    // Scrolls the cell into view first, so the editor opens over a visible cell.
    focusChanged();
    rows_->openCellEditor(row, focusedVisual_, model_.cellText(row, column));
}

// Writes only when the row still holds a record and the text has changed; otherwise the editor
// just closes. If typedValue throws on an unreadable text, the editor stays open with that text.
void DataGrid::commitCellEditor() {
    QLineEdit* editor = rows_->cellEditor();
    if (!editor) return;
    const int row = rows_->editorRow();
    const int column = rows_->editorColumn();
    if (row < model_.rowCount() && model_.row(row).kind == RowKind::Data &&
        editor->text() != model_.cellText(row, column)) {
        const QVariant value =
            typedValue(model_.columnType(column), editor->text(), model_.locale());
        setCellValue(model_.row(row).dataRow, column, value);
    }
    rows_->closeCellEditor();
}

void DataGrid::closeCellEditor() { rows_->closeCellEditor(); }

void DataGrid::toggleCheckCell(int listedRow, int column) {
    if (!isEditable() || model_.row(listedRow).kind != RowKind::Data) return;
    const QVariant value = model_.cellValue(listedRow, column);
    // An empty value reads as false, so toggling it stores true.
    setCellValue(model_.row(listedRow).dataRow, column, !value.toBool());
}

// A pending edit on another record is posted first, which may throw. The record is then put into
// edit mode, and the grid's column is mapped to the source's column.
void DataGrid::setCellValue(int dataRow, int column, const QVariant& value) {
    DataSource& source = model_.source();
    if (source.editState() != EditState::Browse && source.editRow() != dataRow) source.post();
    if (source.editState() == EditState::Browse) source.edit(dataRow);
    source.setValue(model_.sourceColumn(column), value);
}

// Column drags -----------------------------------------------------------------

void DataGrid::pressColumn(int column, bool fromGroupBox, const QPoint& globalPos) {
    // Only records the press; moving stays false until the mouse travels far enough.
    drag_ = {column, fromGroupBox, false, globalPos};
}

void DataGrid::dragColumn(const QPoint& globalPos) {
    // A move with no pressed column is ignored.
    if (drag_.column < 0) return;
    if (!drag_.moving &&
        (globalPos - drag_.start).manhattanLength() < QApplication::startDragDistance())
        return;
    if (!drag_.moving) {
        drag_.moving = true;
        // The drag label is made once and reused. It is styled from the header's look each time a
        // drag starts, so it follows a changed style sheet.
        if (!dragImage_) {
            dragImage_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
            dragImage_->setMargin(4);
        }
        const Look header = look(StyleElement::Header);
        dragImage_->setFont(header.font);
        dragImage_->setStyleSheet(QStringLiteral("background:%1;color:%2;border:1px solid black")
                                      .arg(header.background.name(), header.text.name()));
        dragImage_->setText(model_.columnDef(drag_.column).caption);
        dragImage_->adjustSize();
    }
    // Centres the label on the cursor.
    dragImage_->move(globalPos + QPoint(-dragImage_->width() / 2, -dragImage_->height() / 2));
    dragImage_->show();
}

void DataGrid::releaseColumn(const QPoint& globalPos, Qt::KeyboardModifiers modifiers) {
    // The drag state is cleared before the drop is acted on, so a refused change leaves no drag
    // behind.
    const ColumnDrag drag = drag_;
    drag_ = ColumnDrag();
    if (dragImage_) dragImage_->hide();
    if (drag.column < 0) return;
    // The model changes run through wt::dispatch, as the header asks of event handlers.
    wt::dispatch([&] {
        // A press with no drag is a click: it sorts, and Shift adds the column to the existing
        // sort.
        if (!drag.moving) return model_.clickSort(drag.column, modifiers & Qt::ShiftModifier);
        const QPoint inBox = groupByBox_->mapFromGlobal(globalPos);
        if (groupByBox_->rect().contains(inBox))
            return model_.groupBy(drag.column, groupByBox_->insertionAt(inBox));
        const QPoint inHeader = header_->mapFromGlobal(globalPos);
        // The drop zone reaches 8 px above the header and down over the filter row.
        const QRect headerZone = header_->rect().adjusted(0, -8, 0, filterRow_->height());
        if (headerZone.contains(inHeader)) {
            int index = geometry_->insertionAt(inHeader.x());
            if (drag.fromGroupBox) return model_.ungroup(drag.column, index);
            const int current = geometry_->visualOf(drag.column);
            // Moving a column to the right shifts the insertion index left: a column at visual 1
            // dropped at insertion 4 lands at index 3.
            if (current >= 0 && current < index) --index;
            return model_.moveColumn(drag.column, index);
        }
        // A grouped column dropped anywhere else is ungrouped; a header column dropped elsewhere
        // stays put.
        if (drag.fromGroupBox) model_.ungroup(drag.column, -1);
    });
}

// Parts ------------------------------------------------------------------------

QWidget* DataGrid::groupByBox() const { return groupByBox_; }
QWidget* DataGrid::header() const { return header_; }
QWidget* DataGrid::filterRow() const { return filterRow_; }
QWidget* DataGrid::rowsArea() const { return rows_->viewport(); }
QWidget* DataGrid::footer() const { return footer_; }
QWidget* DataGrid::filterBox() const { return filterBox_; }
QWidget* DataGrid::filterBoxClearButton() const { return filterBox_->clearButton(); }
QWidget* DataGrid::filterEditor(int column) const { return filterRow_->editor(column); }
QWidget* DataGrid::cellEditor() const { return rows_->cellEditor(); }
ValueFilterPopup* DataGrid::valueFilterPopup() const { return valuePopup_; }

// Empty for a column with no header, such as a hidden or grouped one.
QRect DataGrid::headerRect(int column) const {
    const int visual = geometry_->visualOf(column);
    return visual < 0 ? QRect() : header_->columnRect(visual);
}

QRect DataGrid::headerFilterButton(int column) const {
    const int visual = geometry_->visualOf(column);
    return visual < 0 ? QRect() : header_->filterButtonRect(visual);
}

QRect DataGrid::headerCaptionRect(int column) const {
    const QRect header = headerRect(column);
    // An empty rectangle passes through unchanged.
    return header.isNull() ? header : headerCaptionCell(header);
}

// The item's position follows the grouping order; an ungrouped column gives an empty rectangle.
QRect DataGrid::groupByItemRect(int column) const {
    const auto& grouping = model_.grouping();
    const auto found = std::find(grouping.begin(), grouping.end(), column);
    return found == grouping.end() ? QRect() : groupByBox_->itemRect(int(found - grouping.begin()));
}

QRect DataGrid::cellRect(int listedRow, int column) const {
    const int visual = geometry_->visualOf(column);
    // Empty when the column isn't shown in the rows.
    return visual < 0 ? QRect() : rows_->cellRect(listedRow, visual);
}

QRect DataGrid::expandButtonRect(int listedRow) const { return rows_->expandButtonRect(listedRow); }

}  // namespace grid
