#pragma once
// The header's filter drop-down (a column's distinct values with check
// boxes) and the filter editor behind the navigator's filter button.
#include <QDialog>
#include <QFrame>
#include <map>
#include <vector>

#include "grid/gridmodel.h"

class QCheckBox;
class QLineEdit;
class QListView;
class QVBoxLayout;

namespace grid {

class CheckListModel;

class ValueFilterPopup : public QFrame {
    Q_OBJECT
  public:
    ValueFilterPopup(GridModel& model, int column, QWidget* parent = nullptr);
    ~ValueFilterPopup() override;

    int column() const { return column_; }
    int valueCount() const;
    QString valueText(int index) const;
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    // Whether the find field leaves the value in the list.
    bool isShown(int index) const;
    // The field that finds values in a long list; null for a short one.
    QLineEdit* findField() const { return find_; }
    // "(Select all)": checks or unchecks every value the list shows.
    QCheckBox* selectAllBox() const { return selectAll_; }
    QListView* valueList() const { return list_; }
    // Puts the checked values into the model's filter and closes.
    void accept();
    // The find field of a long list, else the list on its first value, so
    // that keys work at once: Space checks, Enter is OK, Escape closes.
    void takeFocus();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void addFindField(QVBoxLayout& layout);
    void showFound(const QString& text);
    std::vector<int> shownRows() const;
    void checkAllShown(bool checked);
    void showSelectAll();
    // Wide enough to show the longest value whole.
    int widthForValues() const;

    GridModel& model_;
    int column_;
    CheckListModel* values_;
    QListView* list_;
    QLineEdit* find_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
};

class FilterEditor : public QDialog {
    Q_OBJECT
  public:
    FilterEditor(GridModel& model, QWidget* parent = nullptr);

    // The filter-row value of a column, as text.
    QLineEdit* valueEdit(int column) const { return valueEdits_.at(column); }
    // Present for a column whose header filter is set: unchecking drops it.
    QCheckBox* checkedValuesBox(int column) const;
    // Writes the edited conditions into the model.
    void apply();

  private:
    GridModel& model_;
    std::map<int, QLineEdit*> valueEdits_;
    std::map<int, QCheckBox*> checkedBoxes_;
};

}  // namespace grid
