#pragma once
// The parts a grid is made of. They paint from the grid's model and
// geometry and hand every user action back to the grid.
#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "gridhost.h"

class QHelpEvent;
class QLineEdit;
class QToolButton;
class QCheckBox;
class QMenu;

namespace grid {

class RowsView;

// Where the shown columns are: x from the start of the columns (after the
// group indentation), before horizontal scrolling.
struct ColumnSpan {
    int column;
    int left;
    int width;
};

struct GridGeometry {
    static constexpr int indicatorWidth = 12;
    static constexpr int levelIndent = 16;

    std::vector<ColumnSpan> spans;
    int indent = 0;
    int offset = 0;  // horizontal scroll position
    int rowHeight = 19;
    int headerHeight = 21;
    int footerHeight = 21;

    int columnsWidth() const;
    // Widget x of a content x (columns scroll, the indicator stays).
    int xOf(int contentX) const { return indicatorWidth + contentX - offset; }
    QRect spanRect(int visual, int top, int height) const;
    int visualOf(int column) const;
    int visualAt(int x) const;     // -1 outside the columns
    int insertionAt(int x) const;  // where a column dropped at x goes
};

// Paints one cell's text in a look, clipped to the cell.
void paintCellText(QPainter& painter, const QRect& cell, const QString& text, Qt::Alignment align);
// The width a cell needs to show a text of this width whole: a text is cut
// where its room is narrower by any fraction of a pixel.
int cellWidthFor(double textWidth);
int cellWidthFor(const QFont& font, const QString& text);
// Where a column's caption is drawn in its header rectangle, before the room
// a sort arrow and a filter button take.
QRect headerCaptionCell(const QRect& header, int reserved = 0);
// A header's room for its sort arrow.
inline constexpr int sortArrowWidth = 12;
// The footer's and the group footers' band with the sums under their columns.
void paintSumCells(QPainter& painter, const GridGeometry& geometry, const Look& look,
                   const QRect& band, const std::function<QString(int column)>& sumText);
// The sunken cell a sum is drawn in, in the band, under a shown column.
QRect sumCell(const GridGeometry& geometry, int visual, const QRect& band);
// The keyboard's current cell, framed in the style's focus rectangle.
void paintFocusFrame(QPainter& painter, const QRect& cell);
// A tool-tip event over a sum band: shows the whole sum when its cell cuts
// it, and no tip otherwise.
void showCutSum(QWidget& widget, QHelpEvent& help, const GridGeometry& geometry, const Look& look,
                const QRect& band, const std::function<QString(int column)>& sumText);

class GroupByBox : public QWidget {
    Q_OBJECT
  public:
    GroupByBox(GridHost& grid, QWidget* parent);
    QRect itemRect(int level) const;
    int insertionAt(const QPoint& pos) const;
    QSize sizeHint() const override;
    // The hint an ungrouped box shows, whole, and as the box's room shows it.
    static QString hint();
    QRect hintRect() const;
    QString shownHint() const;
    // What the box holds, for readers: the hint, or the grouped columns.
    void describe();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A right click on an item: the header menu of its column.
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    GridHost& grid_;
};

class HeaderBar : public QWidget {
    Q_OBJECT
  public:
    HeaderBar(GridHost& grid, QWidget* parent);
    QRect columnRect(int visual) const;
    QRect filterButtonRect(int visual) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // On a column's right edge: fits the column to its content.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    // A right click on a column: its header menu.
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    int resizeEdgeAt(int x) const;  // visual index whose right edge is at x, or -1
    void paintColumn(QPainter& painter, int visual, const Look& look);

    GridHost& grid_;
    int resizing_ = -1;
    int resizeStartX_ = 0;
    int resizeStartWidth_ = 0;
    int hovered_ = -1;
};

class FilterRowBar : public QWidget {
    Q_OBJECT
  public:
    FilterRowBar(GridHost& grid, QWidget* parent);
    ~FilterRowBar() override;
    // Editors are made once per column (by its type) and moved with the
    // columns; they are made anew when the columns change.
    void syncColumns();
    void place();
    void showValues();
    QWidget* editor(int column) const;
    // Focuses a column's cell from the keyboard; -1 (whole-row mode): the
    // cell last focused, or the first shown.
    void enter(int column);

  protected:
    void paintEvent(QPaintEvent*) override;
    // Keys in a cell: Down, Enter and Escape go back to the rows; Tab and
    // Shift+Tab move across the cells and, past the last or first, on
    // through the window as from the rows.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void dropEditors();
    void nameEditors();
    QWidget* makeEditor(int column);
    QWidget* makeDateEditor(int column);
    void showCalendar(QLineEdit& text);
    QString describe(int column) const;
    void apply(int column, const QVariant& value);
    int columnOf(const QObject* part) const;  // -1 when no cell holds it
    void focusCell(int visual);
    void backToRows();
    void tabFrom(int column, QKeyEvent* key);

    GridHost& grid_;
    std::map<int, std::unique_ptr<QWidget>> editors_;
    std::vector<FieldType> types_;
    int lastColumn_ = -1;
};

class FooterBar : public QWidget {
    Q_OBJECT
  public:
    FooterBar(GridHost& grid, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;  // the whole sum as a tip where cut
    // A click on a sum gives it the focus, as Down from the last row does.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    RowsView& rows() const;  // the rows whose footer this is

  private:
    GridHost& grid_;
};

class FilterBoxBar : public QWidget {
    Q_OBJECT
  public:
    FilterBoxBar(GridHost& grid, QWidget* parent);
    void showFilter();
    QToolButton* clearButton() const { return clear_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    GridHost& grid_;
    QToolButton* clear_;
    QString text_;
};

// The rows, with the header and filter row above and the footer below
// placed in its margins so they scroll sideways with the rows.
class RowsView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    RowsView(GridHost& grid, QWidget* parent);
    GridHost& grid() const { return grid_; }
    HeaderBar* header() const { return header_; }
    FilterRowBar* filterRow() const { return filterRow_; }
    FooterBar* footer() const { return footer_; }
    QLineEdit* cellEditor() const { return cellEditor_; }

    int firstRow() const;
    int visibleRows() const;  // rows that fit wholly
    int rowAt(int y) const;   // listed row under y, -1 below the last
    QRect rowRect(int listedRow) const;
    QRect cellRect(int listedRow, int visual) const;
    QRect expandButtonRect(int listedRow) const;
    void ensureVisible(int listedRow);
    void updateScrollBars();
    void placeParts();
    void openCellEditor(int listedRow, int visual, const QString& text);
    void closeCellEditor();
    int editorRow() const { return editorRow_; }
    int editorColumn() const { return editorColumn_; }

    // Accessibility (accessiblegrid): the listing's generation, which the
    // cells made for readers are tied to, moved on with the rows or the
    // columns; and the focused cell told to readers.
    std::uint64_t listingGeneration() const { return listingGeneration_; }
    void listingChanged();
    void announceFocus();

    // The footer's sums take the focus below the last row (Down), a cell at
    // a time; the model's focused row stays where it was.
    bool isFooterFocused() const { return footerFocused_; }
    void focusFooterAt(int visual);
    void leaveFooter();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;  // a group footer's cut sum as a tip
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Right click, the Menu key and Shift+F10: the rows' menu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Ctrl+C, Ctrl+Insert: the focused row, a group's rows, or in
    // single-cell mode the focused cell, as text and HTML.
    void copyFocused();
    void showMenu(const QPoint& globalPos);
    void showMenuAtFocus();
    void paintRow(QPainter& painter, int listedRow);
    void paintDataRow(QPainter& painter, int listedRow, const QRect& rect);
    void paintGroupRow(QPainter& painter, int listedRow, const QRect& rect);
    void paintGroupFooter(QPainter& painter, int listedRow, const QRect& rect);
    QRect groupFooterBand(int listedRow, const QRect& rect) const;
    void paintIndicator(QPainter& painter, int listedRow, const QRect& rect);
    void paintIndent(QPainter& painter, int levels, const QRect& rect);
    void handleKey(QKeyEvent* event);
    void handleClick(QMouseEvent* event);
    bool handleGroupKey(int key);
    void moveAcross(int step);
    bool isOnSums() const;
    bool hasSumAt(int visual) const;
    bool standOnASum();
    void stepRows(int step);
    void enterFooter();
    void footerFocusChanged();
    int currentColumn() const;
    void showCurrentValueFilter();
    void moveCurrentColumn(int step);
    void advanceWithEnter();
    // Saves the cell editor's text into the row; false when refused.
    bool commitEditor();

    GridHost& grid_;
    HeaderBar* header_;
    FilterRowBar* filterRow_;
    FooterBar* footer_;
    QLineEdit* cellEditor_ = nullptr;
    int editorRow_ = -1;
    int editorColumn_ = -1;
    bool committing_ = false;
    QPointer<QMenu> menu_;  // the rows' menu while it is open
    std::uint64_t listingGeneration_ = 1;
    bool footerFocused_ = false;
};

}  // namespace grid
