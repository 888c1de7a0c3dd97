/*
 * Builds the column filter pop-up and the filter editor dialog, both working on a GridModel. The
 * pop-up reads the column's distinct values and its current value filter into a CheckListModel
 * shown in a list view. An optional find field hides rows, and the tristate select-all box both
 * mirrors and sets the check marks of the rows left shown. accept writes the checked values back
 * through setValueFilter and closes. The editor dialog builds one line edit per column that has a
 * source column, and a check box for each column that already has a value filter; apply writes the
 * edits into the model and drops the filters whose boxes were unchecked.
 */
#include "filterpopups.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <numeric>

#include "core/dispatch.h"
#include "grid/format.h"

namespace grid {

// The values with their check marks, without an item object per value, so a
// column of many distinct values opens at once.
class CheckListModel : public QAbstractListModel {
  public:
    // The three vectors are parallel, one entry per row, and are indexed by the same row number;
    // values_ sets the row count, so texts and checked must be at least as long.
    CheckListModel(std::vector<QVariant> values, std::vector<QString> texts,
                   std::vector<bool> checked, QObject* parent)
        : QAbstractListModel(parent),
          values_(std::move(values)),
          texts_(std::move(texts)),
          checked_(std::move(checked)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: only the invisible root has rows, so any valid parent gets zero.
        return parent.isValid() ? 0 : int(values_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Row numbers are used unchecked, so each index must be below rowCount.
        if (role == Qt::DisplayRole) return texts_[size_t(index.row())];
        if (role == Qt::CheckStateRole)
            return checked_[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        // Any other role returns an invalid QVariant, which views read as no data for that role.
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex&) const override {
        // ItemIsUserCheckable lets the view toggle a row on a click or Space, and that change
        // comes back through setData with CheckStateRole.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // Only the check state is editable; any other role is refused by returning false.
        if (role != Qt::CheckStateRole) return false;
        // The value is compared against Qt::Checked, so a PartiallyChecked value counts as
        // unchecked.
        checked_[size_t(index.row())] = value.toInt() == Qt::Checked;
        // The pop-up's showSelectAll is connected to this signal, so every single change also
        // updates the select-all box.
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    const QString& text(int row) const { return texts_[size_t(row)]; }
    bool isChecked(int row) const { return checked_[size_t(row)]; }
    void setChecked(int row, bool checked) {
        // Goes through setData, so a change made from code signals exactly as a user's click does.
        setData(index(row), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // Many at once, told as one change.
    void setChecked(const std::vector<int>& rows, bool checked) {
        // An empty list returns at once, since front() and back() would have no element to read.
        if (rows.empty()) return;
        for (int row : rows) checked_[size_t(row)] = checked;
        // The signalled range runs from the first row to the last and covers the rows between them
        // too. shownRows gives rows in ascending order, so rows {2, 5, 9} are announced as one
        // change over 2..9 instead of three changes.
        emit dataChanged(index(rows.front()), index(rows.back()), {Qt::CheckStateRole});
    }
    // nullopt when all or none are checked: then nothing is held back.
    std::optional<std::vector<QVariant>> checkedValues() const {
        std::vector<QVariant> checked;
        for (size_t i = 0; i < values_.size(); ++i)
            if (checked_[i]) checked.push_back(values_[i]);
        // With 3 values, 0 or 3 checked both give nullopt; 1 checked gives a vector holding that
        // one value, and checked values keep their row order.
        if (checked.empty() || checked.size() == values_.size()) return std::nullopt;
        return checked;
    }

  private:
    std::vector<QVariant> values_;
    std::vector<QString> texts_;
    std::vector<bool> checked_;
};

namespace {

// Lists longer than the popup shows at once get a field that finds values.
constexpr int findFieldFrom = 13;
// The longest texts by characters are measured; with proportional fonts one
// of them is also the widest.
constexpr size_t measuredTexts = 64;

// A value cut at the popup's width (one wider than the screen) shows whole on
// hover.
class CutValueTips : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Only a tooltip over a real item is handled here; other help events, and tooltips over
        // empty space, go to the base delegate.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // sizeHint is the width the whole text needs. Passing option.rect keeps the tip up only
        // while the cursor stays on that item, and a text that fits hides any tip still showing
        // for another row.
        if (sizeHint(option, index).width() > view->viewport()->width())
            QToolTip::showText(event->globalPos(), index.data().toString(), view->viewport(),
                               option.rect);
        else
            QToolTip::hideText();
        // Returns true even when no tip was shown, so the base class adds no tip of its own.
        return true;
    }
};

// "(Select all)": its state is that of the values the list shows (checked,
// unchecked, or partly), and a click checks them all, or unchecks them all
// when all were checked.
class SelectAllBox : public QCheckBox {
  public:
    SelectAllBox(std::function<void()> clicked, QWidget* parent)
        : QCheckBox(QStringLiteral("(Select all)"), parent), clicked_(std::move(clicked)) {
        // Tristate is needed so showSelectAll can set PartiallyChecked; a click never cycles into
        // that state, because nextCheckState is replaced.
        setTristate(true);
    }

  protected:
    // A click calls nextCheckState, which here only runs the callback. The box's shown state then
    // comes from showSelectAll once the check marks have changed, not from a built-in state cycle.
    void nextCheckState() override { clicked_(); }

  private:
    std::function<void()> clicked_;
};

// A window does not take its parent's font: the grid's popups and dialogs
// wear the grid's, that of the window holding it.
void wearParentFont(QWidget& window) {
    // A window with no parent keeps the application's font.
    if (window.parentWidget()) window.setFont(window.parentWidget()->font());
}

QScreen* screenOf(const QWidget* widget) {
    // Without a widget, the primary screen is used, so the pop-up's width limit always has a
    // screen to measure against.
    return widget ? widget->screen() : QGuiApplication::primaryScreen();
}

// With no filter nothing matches, so every row starts unchecked, and checkedValues reads none
// checked as no filter.
bool contains(const std::optional<std::vector<QVariant>>& checked, const QVariant& value) {
    if (!checked) return false;
    for (const QVariant& item : *checked)
        if (item.isNull() == value.isNull() && (value.isNull() || item == value)) return true;
    return false;
}

}  // namespace

ValueFilterPopup::ValueFilterPopup(GridModel& model, int column, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), model_(model), column_(column) {
    // The pop-up deletes itself on close, whether that comes through accept, Cancel or Escape.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    // texts and checked are filled in the order of values, which keeps the three vectors parallel
    // for CheckListModel.
    std::vector<QVariant> values = model.distinctValues(column);
    std::vector<QString> texts;
    std::vector<bool> checked;
    const auto current = model.valueFilter(column);
    for (const QVariant& value : values) {
        texts.push_back(model.valueText(column, value));
        checked.push_back(contains(current, value));
    }
    // Set before the list is made and before widthForValues measures, so the measured texts use
    // the grid's font.
    wearParentFont(*this);
    const QString caption = model.columnDef(column).caption;
    setAccessibleName(QStringLiteral("Filter of %1").arg(caption));
    // The vectors are moved into the model, so the local values, texts and checked are empty
    // afterwards.
    values_ = new CheckListModel(std::move(values), std::move(texts), std::move(checked), this);
    list_ = new QListView(this);
    list_->setAccessibleName(QStringLiteral("Values of %1").arg(caption));
    list_->setModel(values_);
    // Uniform sizes let the view size every row from one row, which keeps a column with many
    // values quick to lay out.
    list_->setUniformItemSizes(true);
    list_->setItemDelegate(new CutValueTips(list_));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK reaches accept through wt::on. Cancel only closes, so the filter stays as it was, and
    // WA_DeleteOnClose deletes the pop-up.
    wt::on(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    // The lambda reads selectAll_ only when clicked, after this assignment. A fully checked box
    // unchecks every shown row, and a partly checked or unchecked box checks them all.
    selectAll_ =
        new SelectAllBox([this] { checkAllShown(selectAll_->checkState() != Qt::Checked); }, this);
    // Every change of a check mark, whether by click, Space or select-all, recomputes the
    // select-all state.
    connect(values_, &QAbstractItemModel::dataChanged, this, &ValueFilterPopup::showSelectAll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // 13 or more values get the find field. Each of these calls appends to the layout, so their
    // order sets the order on screen: find field, select-all box, list, then buttons.
    if (valueCount() >= findFieldFrom) addFindField(*layout);
    layout->addWidget(selectAll_);
    layout->addWidget(list_);
    // Gives the box its first state from the initial check marks before the pop-up shows.
    showSelectAll();
    layout->addWidget(buttons);
    // The width is at least 200, otherwise the widest value's width, but never beyond the
    // available screen width. A widest value needing 640 on a 1920 screen gives 640, and one
    // needing 2500 gives 1920. The height stays 260.
    resize(std::min(std::max(200, widthForValues()), screenOf(parent)->availableGeometry().width()),
           260);
}

void ValueFilterPopup::addFindField(QVBoxLayout& layout) {
    find_ = new QLineEdit(this);
    find_->setPlaceholderText(QStringLiteral("Find"));
    find_->setAccessibleName(find_->placeholderText());
    find_->setClearButtonEnabled(true);
    // The filter is rerun on every keystroke, not only when the field is left.
    connect(find_, &QLineEdit::textChanged, this, [this](const QString& text) { showFound(text); });
    layout.addWidget(find_);
    // Focus given to the pop-up goes to the find field.
    setFocusProxy(find_);
}

// The values holding the text, in any case; what is checked stays checked.
void ValueFilterPopup::showFound(const QString& text) {
    for (int row = 0; row < valueCount(); ++row)
        list_->setRowHidden(row, !valueText(row).contains(text, Qt::CaseInsensitive));
    // The set of shown rows has changed, so the select-all state is recomputed from the rows now
    // visible.
    showSelectAll();
}

// Rows come out in ascending order, which setChecked relies on for its single dataChanged range.
std::vector<int> ValueFilterPopup::shownRows() const {
    std::vector<int> rows;
    for (int row = 0; row < valueCount(); ++row)
        if (isShown(row)) rows.push_back(row);
    return rows;
}

// Rows hidden by the find field keep their marks, so select-all acts only on what the user can
// see.
void ValueFilterPopup::checkAllShown(bool checked) { values_->setChecked(shownRows(), checked); }

void ValueFilterPopup::showSelectAll() {
    const std::vector<int> rows = shownRows();
    const auto checked =
        std::count_if(rows.begin(), rows.end(), [this](int row) { return isChecked(row); });
    // For 4 shown rows: 4 checked gives Checked, 0 gives Unchecked and 2 gives PartiallyChecked.
    // With no row shown both counts are 0, and the box shows Unchecked.
    selectAll_->setCheckState(checked == 0                        ? Qt::Unchecked
                              : checked == qsizetype(rows.size()) ? Qt::Checked
                                                                  : Qt::PartiallyChecked);
}

int ValueFilterPopup::widthForValues() const {
    std::vector<int> rows(static_cast<size_t>(valueCount()));
    std::iota(rows.begin(), rows.end(), 0);
    const auto longer = [this](int a, int b) { return valueText(a).size() > valueText(b).size(); };
    // partial_sort orders only the first 64 places by text length, so 1000 values cost at most 64
    // delegate measurements, while 10 values are all measured.
    const auto measured = rows.begin() + qsizetype(std::min(rows.size(), measuredTexts));
    std::partial_sort(rows.begin(), measured, rows.end(), longer);
    QStyleOptionViewItem option;
    // initFrom copies the list's font, palette and state, so the delegate's sizeHint matches what
    // the list paints.
    option.initFrom(list_);
    int widest = 0;
    for (auto row = rows.begin(); row != measured; ++row)
        widest =
            std::max(widest, list_->itemDelegate()->sizeHint(option, values_->index(*row)).width());
    // The list's frame on both sides, the pop-up's frame on both sides, and 4 for the layout's
    // 2-pixel margins left and right.
    const int frames = 2 * list_->frameWidth() + 2 * frameWidth() + 4;
    // The scroll bar's width is added whether or not the list will scroll.
    return widest + frames + list_->verticalScrollBar()->sizeHint().width();
}

ValueFilterPopup::~ValueFilterPopup() = default;

int ValueFilterPopup::valueCount() const { return values_->rowCount(); }
QString ValueFilterPopup::valueText(int index) const { return values_->text(index); }
// The find field hides rows through the view, and the view's hidden flag is the only record of
// which rows are shown.
bool ValueFilterPopup::isShown(int index) const { return !list_->isRowHidden(index); }
bool ValueFilterPopup::isChecked(int index) const { return values_->isChecked(index); }
void ValueFilterPopup::setChecked(int index, bool checked) { values_->setChecked(index, checked); }

void ValueFilterPopup::accept() {
    // nullopt from checkedValues, when all or none are checked, reaches the model as no value
    // filter for the column.
    model_.setValueFilter(column_, values_->checkedValues());
    close();
}

void ValueFilterPopup::takeFocus() {
    // Returning here leaves the list without a current index when the find field takes the focus.
    if (find_) return find_->setFocus(Qt::PopupFocusReason);
    // A current row gives Space something to check as soon as the list has focus; an empty list
    // gets none.
    if (valueCount() > 0) list_->setCurrentIndex(values_->index(0));
    list_->setFocus(Qt::PopupFocusReason);
}

// Enter in the find field or the list is OK; Escape closes the pop-up, as
// the base class does for every pop-up.
void ValueFilterPopup::keyPressEvent(QKeyEvent* event) {
    // Every other key, Escape among them, goes to QFrame.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return QFrame::keyPressEvent(event);
    // accept is reached through wt::dispatch rather than being called inside the key handler.
    wt::dispatch([this] { accept(); });
}

// ---------------------------------------------------------------------------

FilterEditor::FilterEditor(GridModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Filter"));
    wearParentFont(*this);
    auto* form = new QFormLayout;
    for (int column = 0; column < model.columnCount(); ++column) {
        // Columns with a negative source column are skipped and get no edit, so valueEdit's at()
        // throws std::out_of_range for them.
        if (model.sourceColumn(column) < 0) continue;
        const QVariant value = model.filterValue(column);
        auto* edit =
            new QLineEdit(value.typeId() == QMetaType::QString
                              ? value.toString()
                              : formatValue(model.columnType(column), value, model.locale()),
                          this);
        edit->setClearButtonEnabled(true);
        // Both maps are keyed by the model column, not by the column's place on screen.
        valueEdits_[column] = edit;
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        // Only a column with a header value filter gets the box, which lists the texts of its
        // checked values.
        if (const auto checked = model.valueFilter(column)) {
            QStringList texts;
            for (const QVariant& item : *checked) texts << model.valueText(column, item);
            auto* box =
                new QCheckBox(QStringLiteral("one of: ") + texts.join(QStringLiteral(", ")), this);
            // The box starts checked, so pressing OK without touching it keeps the header filter.
            box->setChecked(true);
            checkedBoxes_[column] = box;
            row->addWidget(box);
        }
        form->addRow(model.columnDef(column).caption, row);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* clear =
        buttons->addButton(QStringLiteral("Clear all"), QDialogButtonBox::ResetRole);
    connect(clear, &QPushButton::clicked, this, [this] {
        // Clear all changes only the dialog's widgets; nothing reaches the model until apply.
        for (auto& [column, edit] : valueEdits_) edit->clear();
        for (auto& [column, box] : checkedBoxes_) box->setChecked(false);
    });
    // Neither button calls apply; accept and reject only end the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QCheckBox* FilterEditor::checkedValuesBox(int column) const {
    const auto found = checkedBoxes_.find(column);
    // Returns nullptr for a column without a header value filter.
    return found == checkedBoxes_.end() ? nullptr : found->second;
}

void FilterEditor::apply() {
    for (auto& [column, edit] : valueEdits_)
        model_.setFilterValue(column, edit->text().isEmpty() ? QVariant() : QVariant(edit->text()));
    for (auto& [column, box] : checkedBoxes_)
        if (!box->isChecked()) model_.setValueFilter(column, std::nullopt);
}

}  // namespace grid
