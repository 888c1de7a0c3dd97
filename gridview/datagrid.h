#pragma once
// The grid widget: group-by box, column headers, filter row, the rows, the
// footer, the filter box and the navigator, painted from a GridModel. Only
// the visible rows are painted, so a million listed rows cost nothing here.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "grid/gridmodel.h"
#include "grid/style.h"
#include "gridhost.h"

class QLabel;
class QTimer;

namespace grid {

class Navigator;
class GroupByBox;
class HeaderBar;
class FilterRowBar;
class FooterBar;
class FilterBoxBar;
class RowsView;
class ValueFilterPopup;
struct GridGeometry;

class DataGrid : public QWidget, private GridHost {
    Q_OBJECT
  public:
    explicit DataGrid(GridModel& model, QWidget* parent = nullptr);
    ~DataGrid() override;

    GridModel& model() const override { return model_; }
    // The style sheet worn (not owned); nullptr paints the grid's own look.
    void setGridStyle(const StyleSheet* sheet);
    const StyleSheet* gridStyle() const override { return sheet_; }
    // An element's look: its style over the grid's font and colours.
    Look look(StyleElement element) const override;

    // Whole rows take the focus (true), or single cells.
    void setWholeRowSelection(bool wholeRow);
    bool wholeRowSelection() const override { return wholeRow_; }
    // Down on the last row appends a row (on an editable source).
    void setAppendAllowed(bool allowed) { appendAllowed_ = allowed; }
    // The footer row with the footer sums; a grid without sums hides it.
    void setFooterVisible(bool visible);
    // The focused cell's column (index into the definitions); -1 in
    // whole-row mode.
    int focusedColumn() const override;
    void setFocusedColumn(int column) override;

    // Actions behind the keys, the mouse and the navigator. They raise
    // wt::Error when the source refuses; event handlers run them through
    // wt::dispatch.
    void moveFocus(int listedRow) override;  // saves a pending change when leaving its row
    void moveFocusBy(int rows) override;
    void insertRecord() override;
    void appendRecord() override;
    void deleteRecord() override;  // after the grid's confirmation
    void editRecord();
    void postRecord() override;
    void cancelRecord() override;
    void refresh();
    void saveBookmark();
    void gotoBookmark();
    void showFilterEditor();
    void showValueFilter(int column) override;
    // Starts editing the focused cell (single-cell mode, editable source).
    void editCell() override;
    // Puts the text of an open cell editor into its row and closes it.
    void commitCellEditor() override;
    // The width that shows the column's caption, its values and its sums
    // whole, and the column set to it (a double click on its header's edge).
    int bestFitWidth(int column) const;
    void fitColumn(int column) override;
    // Widens the columns whose caption the header would cut, as where the
    // designed font is missing and its substitute is wider.
    void widenToCaptions();
    // Widens the columns whose sums the footer or a group footer would cut;
    // new rows (a Search) bring new sums, so it runs whenever they come.
    void widenToSums();

    // The parts, for tests and for what paints or exports like the grid.
    QWidget* groupByBox() const;
    QWidget* header() const;
    QWidget* filterRow() const;
    QWidget* rowsArea() const;  // the viewport that paints the rows
    QWidget* footer() const;
    QWidget* filterBox() const;
    QWidget* filterBoxClearButton() const;
    Navigator* navigator() const { return navigator_; }
    QWidget* filterEditor(int column) const;
    QWidget* cellEditor() const;
    ValueFilterPopup* valueFilterPopup() const;
    // Geometry in the coordinates of the part named.
    QRect headerRect(int column) const;               // header
    QRect headerFilterButton(int column) const;       // header
    QRect headerCaptionRect(int column) const;        // header, at rest
    QRect groupByItemRect(int column) const;          // group-by box
    QRect cellRect(int listedRow, int column) const;  // rows area
    QRect expandButtonRect(int listedRow) const;      // rows area

  protected:
    bool event(QEvent* event) override;

  private:
    // What the parts ask of the grid, beyond its public face.
    QFont gridFont() const override { return font(); }
    const GridGeometry& geometry() const override { return *geometry_; }
    void setHorizontalOffset(int offset) override;
    void scrollToColumn(int visual) override;  // sideways, until the column shows
    bool appendAllowed() const override { return appendAllowed_; }
    bool isEditable() const override;
    int focusedVisual() const override { return focusedVisual_; }
    void setFocusedVisual(int visual) override;
    void focusRows(Qt::FocusReason reason) override;
    void passKeyToRows(QKeyEvent* key) override;
    void toggleCheckCell(int listedRow, int column) override;
    void pressColumn(int column, bool fromGroupBox, const QPoint& globalPos) override;
    void dragColumn(const QPoint& globalPos) override;
    void releaseColumn(const QPoint& globalPos, Qt::KeyboardModifiers modifiers) override;

    int captionWidth(int column) const;  // the header's width that shows it whole
    int sumsWidth(int column) const;     // the width that shows its sums whole
    void layoutColumns();
    void rowsChanged();
    void focusChanged();
    void announceFilteredCount();
    void updateNavigator();
    void navigate(NavigatorButton button) override;
    void closeCellEditor();
    void setCellValue(int dataRow, int column, const QVariant& value);

    GridModel& model_;
    const StyleSheet* sheet_ = nullptr;
    bool wholeRow_ = true;
    bool appendAllowed_ = false;
    bool footerVisible_ = true;
    int focusedVisual_ = 0;
    std::unique_ptr<GridGeometry> geometry_;
    GroupByBox* groupByBox_ = nullptr;
    RowsView* rows_ = nullptr;
    HeaderBar* header_ = nullptr;
    FilterRowBar* filterRow_ = nullptr;
    FooterBar* footer_ = nullptr;
    FilterBoxBar* filterBox_ = nullptr;
    Navigator* navigator_ = nullptr;
    QPointer<ValueFilterPopup> valuePopup_;
    // The count a filter leaves is told once typing into it pauses.
    QTimer* filteredCount_ = nullptr;

    struct ColumnDrag {
        int column = -1;
        bool fromGroupBox = false;
        bool moving = false;
        QPoint start;
    } drag_;
    QLabel* dragImage_ = nullptr;
};

}  // namespace grid
