#pragma once
// What the parts of a grid (group-by box, header, filter row, rows, footer,
// filter box) ask of the grid they make up: its model, looks, geometry and
// focus, and the actions behind their mouse and keys. The parts know the
// grid through this alone, so the grid's other members stay its own.
#include <QFont>
#include <QPoint>

#include "glyphs.h"
#include "grid/gridmodel.h"
#include "grid/style.h"

class QKeyEvent;

namespace grid {

struct GridGeometry;

class GridHost {
  public:
    virtual GridModel& model() const = 0;
    virtual const StyleSheet* gridStyle() const = 0;
    virtual Look look(StyleElement element) const = 0;
    // Windows of their own (menus, pop-ups) take no font from the grid.
    virtual QFont gridFont() const = 0;
    virtual const GridGeometry& geometry() const = 0;
    virtual void setHorizontalOffset(int offset) = 0;
    virtual void scrollToColumn(int visual) = 0;

    virtual bool wholeRowSelection() const = 0;
    virtual bool appendAllowed() const = 0;
    virtual bool isEditable() const = 0;
    // The focused cell by its place among the shown columns.
    virtual int focusedVisual() const = 0;
    virtual void setFocusedVisual(int visual) = 0;
    virtual int focusedColumn() const = 0;
    virtual void setFocusedColumn(int column) = 0;
    // Gives the keyboard focus to the rows, and a key on from there.
    virtual void focusRows(Qt::FocusReason reason) = 0;
    virtual void passKeyToRows(QKeyEvent* key) = 0;

    virtual void moveFocus(int listedRow) = 0;
    virtual void moveFocusBy(int rows) = 0;
    virtual void insertRecord() = 0;
    virtual void appendRecord() = 0;
    virtual void deleteRecord() = 0;
    virtual void postRecord() = 0;
    virtual void cancelRecord() = 0;
    virtual void editCell() = 0;
    virtual void commitCellEditor() = 0;
    virtual void toggleCheckCell(int listedRow, int column) = 0;
    virtual void fitColumn(int column) = 0;
    virtual void showValueFilter(int column) = 0;
    // What a navigator button does; the rows' menu and keys offer the same.
    virtual void navigate(NavigatorButton button) = 0;

    // Header drags: a click sorts, a drag moves the column, groups it in the
    // box, or takes it out of the grouping.
    virtual void pressColumn(int column, bool fromGroupBox, const QPoint& globalPos) = 0;
    virtual void dragColumn(const QPoint& globalPos) = 0;
    virtual void releaseColumn(const QPoint& globalPos, Qt::KeyboardModifiers modifiers) = 0;

  protected:
    ~GridHost() = default;
};

}  // namespace grid
