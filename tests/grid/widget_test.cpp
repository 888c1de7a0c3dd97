// The grid widget offscreen: typing into the filter row, dragging headers,
// the navigator, row colours and editing with the grid's own confirmation.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <set>

#include "core/errors.h"
#include "fixtures.h"
#include "gridview/datagrid.h"
#include "gridview/filterpopups.h"
#include "gridview/gridparts.h"
#include "gridview/headermenu.h"
#include "gridview/navigator.h"
#include "tests/support/fakedialogs.h"
#include "ui/gridstyle.h"

using namespace gridtest;
using grid::NavigatorButton;

namespace {

// Stands in for the grid's dialogs. Each confirmation question is recorded and answered with the
// preset value. The tests also read the errors list and set the modalRun hook, both inherited from
// FakeDialogs. Each test creates one before the grid it drives.
class AnsweringDialogs : public testsupport::FakeDialogs {
  public:
    // What every confirm call returns. True by default, so a confirmation no test cares about lets
    // the action go on; the delete test sets it false to check that a refused delete keeps all
    // four rows.
    bool answer = true;
    // Every text passed to confirm, in the order asked, so a test can check both the wording and
    // that exactly one question came.
    QStringList questions;
    bool confirm(const QString& text) override {
        questions << text;
        return answer;
    }
};

// A grid shown on screen for one test: a DocumentGrid over the given rows (four documents unless
// told otherwise), a footer sum on Value, and a 700 by 400 DataGrid with the keyboard focus.
// Members are destroyed in reverse order of declaration, so the widget goes before the model it
// reads and the style sheet it points to.
struct Shown {
    // The widget refuses edits unless editable is true; the navigator and editing tests depend on
    // this flag.
    explicit Shown(bool editable = false,
                   const std::vector<std::vector<QVariant>>& rows = fourDocuments())
        : grid(rows) {
        // The read-only flag sits on the source, so the navigator's Insert, Delete and Edit
        // buttons follow it as soon as the widget exists.
        grid.source->setReadOnly(!editable);
        // One footer sum, under Value and named "val". This is why footerSumText(Value) gives
        // texts such as "103.00", and why the keyboard test finds "Sum of Value" as the only sum.
        grid.model->setFooterSums({{"val", Value}});
        // The widget is built after the sums are set, over the model held by grid, so grid must
        // stay alive as long as the widget does.
        widget = std::make_unique<grid::DataGrid>(*grid.model);
        // The widget keeps a pointer into styles; declaring styles first makes it outlive the
        // widget.
        widget->setGridStyle(&styles.GridTableViewStyleSheetDevExpress);
        // At 700 pixels wide the navigator fits on one row, which the first navigator-layout case
        // expects; tests that need other sizes resize afterwards.
        widget->resize(700, 400);
        widget->show();
        widget->setFocus();
        // Geometry, grabbed pixels and tips are only meaningful once the window is exposed. A
        // failure here is recorded but the test still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
    // The navigator's position panel, for example "1 of 4" for the first of four listed records.
    QString info() const { return widget->navigator()->info()->text(); }
    QToolButton* button(NavigatorButton which) const { return widget->navigator()->button(which); }
    // The colour one pixel right and two pixels down from a cell's top-left corner, read from a
    // grab of the rows area. This is the cell's background, as the row-colour tests compare it.
    QColor pixel(int listedRow, int column) const {
        const QImage image = widget->rowsArea()->grab().toImage();
        return image.pixelColor(widget->cellRect(listedRow, column).topLeft() + QPoint(1, 2));
    }

    // Declared first so that it is built before, and destroyed after, the widget that points into
    // it.
    TcxStyleRepository styles;
    DocumentGrid grid;
    std::unique_ptr<grid::DataGrid> widget;
};

// The partner cell holds "alfa" after four keys; with no wildcard the value must equal a whole
// text, so no row is kept and the sum is empty. The '%' then keeps the two partners starting with
// "alfa", whose values sum to 103.00. Clearing through the filter box brings back all four rows
// and empties the editor.
TEST(FilterRowEditor, EachKeystrokeChangesRowsAndSumsAtOnce) {
    Shown shown;
    auto* editor = qobject_cast<QLineEdit*>(shown.widget->filterEditor(Partner));
    ASSERT_NE(editor, nullptr);
    // Each entry: the key typed, the record count expected right after it, and the footer sum
    // text, which is empty while no row is listed.
    const std::vector<std::tuple<char, int, QString>> keystrokes = {
        {'a', 0, ""}, {'l', 0, ""}, {'f', 0, ""}, {'a', 0, ""}, {'%', 2, "103.00"}};
    // Each check comes straight after its key with no wait, so the filter must take effect on
    // every keystroke, not on Enter or a timer.
    for (const auto& [key, rows, sum] : keystrokes) {
        QTest::keyClick(editor, key);
        EXPECT_EQ(shown.grid.model->recordCount(), rows) << editor->text().toStdString();
        EXPECT_EQ(shown.grid.model->footerSumText(Value), sum);
    }
    // Focus is on the first of the two kept records.
    EXPECT_EQ(shown.info(), "1 of 2");
    // The filter box shows while a condition is set; it is hidden again once the clear button
    // empties the condition.
    EXPECT_TRUE(shown.widget->filterBox()->isVisible());
    QTest::mouseClick(shown.widget->filterBoxClearButton(), Qt::LeftButton);
    EXPECT_EQ(shown.grid.model->recordCount(), 4);
    EXPECT_EQ(editor->text(), "") << "the editor shows the cleared condition";
    EXPECT_FALSE(shown.widget->filterBox()->isVisible());
}

// A yes/no filter cell cycles through three states on clicks: yes only (rows 0 and 2), no only
// (rows 1 and 3), then no condition at all.
TEST(FilterRowEditor, YesNoColumnHasATriStateCheckBox) {
    Shown shown;
    auto* check = shown.widget->filterEditor(Paid)->findChild<QCheckBox*>();
    ASSERT_NE(check, nullptr);
    // Each step is one more click on the same box, with the data rows expected after it.
    const std::vector<std::pair<std::vector<int>, const char*>> clicks = {
        {{0, 2}, "checked keeps the yes rows"},
        {{1, 3}, "unchecked keeps the no rows"},
        {{0, 1, 2, 3}, "grey is no condition"}};
    // The steps depend on the order: each click starts from the state the previous one left.
    for (const auto& [rows, meaning] : clicks) {
        QTest::mouseClick(check, Qt::LeftButton);
        EXPECT_EQ(listedDataRows(*shown.grid.model), rows) << meaning;
    }
}

// The filter row from the keyboard: Up from the first row enters the cell
// of the focused column (whole-row mode: the first shown), typing filters
// at once, Down goes back to the rows.
TEST(FilterRowKeys, UpFromTheFirstRowEntersTheCellAndDownGoesBack) {
    // mode names the case in failures; column is the filter cell Up is expected to enter; typed
    // goes into that cell; rows are the data rows left after typing.
    struct Case {
        const char* mode;
        bool wholeRow;
        int column;
        QString typed;
        std::vector<int> rows;
    };
    // Whole-row mode enters the first shown column, Partner, where "alfa%" keeps rows 0 and 2.
    // Single-cell mode enters the focused Currency, where "LEI" keeps rows 1 and 2.
    const std::vector<Case> cases = {
        {"whole row", true, Partner, "alfa%", {0, 2}},
        {"single cell", false, Currency, "LEI", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A fresh grid for each case, so the condition typed in the first case does not filter the
        // second.
        Shown shown;
        // Focus checks need an active window, not just an exposed one.
        shown.widget->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown.widget.get()));
        shown.widget->setWholeRowSelection(c.wholeRow);
        if (!c.wholeRow) shown.widget->setFocusedColumn(c.column);
        QWidget* rows = shown.widget->rowsArea();
        // Down then Up shows that Up from row 1 moves back a row; only the next Up, from row 0,
        // leaves the rows.
        QTest::keyClick(rows, Qt::Key_Down);
        QTest::keyClick(rows, Qt::Key_Up);
        EXPECT_EQ(shown.grid.model->focusedRow(), 0) << "Up below the first row moves up a row";
        QTest::keyClick(rows, Qt::Key_Up);
        QWidget* cell = shown.widget->filterEditor(c.column);
        ASSERT_TRUE(cell->hasFocus());
        // The filter cell may hand the focus to an inner editor, so the keys go to whatever widget
        // holds the focus.
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        EXPECT_EQ(listedDataRows(*shown.grid.model), c.rows);
        // Down from the filter cell returns the focus to the rows area.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_TRUE(rows->hasFocus());
        // In whole-row mode there is no focused column, reported as -1; single-cell mode keeps the
        // column it had.
        EXPECT_EQ(shown.widget->focusedColumn(), c.wholeRow ? -1 : c.column);
    }
}

// Tab and Shift+Tab move across the filter cells in shown order; Enter and
// Escape go back to the rows as Down does.
TEST(FilterRowKeys, TabMovesAcrossTheCellsAndEnterOrEscapeGoesBack) {
    // Up enters the first shown filter cell, Partner, so one Tab lands on DocDate, the next shown
    // column.
    Shown shown;
    shown.widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.widget.get()));
    QWidget* rows = shown.widget->rowsArea();
    // Sent straight to the rows area, which has the focus at this point.
    QTest::keyClick(rows, Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(shown.widget->filterEditor(DocDate)->hasFocus());
    // Tab to the cell after DocDate, then Shift+Tab back, checks that both directions follow the
    // shown order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(shown.widget->filterEditor(DocDate)->hasFocus());
    // Each pass starts from the rows. Up must come back to DocDate, the cell left last, not to the
    // first shown cell.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Sent to the rows area directly, although on the first pass the focus is still in the
        // DocDate cell.
        QTest::keyClick(rows, Qt::Key_Up);
        EXPECT_TRUE(shown.widget->filterEditor(DocDate)->hasFocus()) << "the cell last left";
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(rows->hasFocus()) << key;
    }
}

// A plain click sorts by Currency ascending; a Shift+click adds Value as a second key. This lists
// EUR rows 3 and 0, then LEI rows 2 and 1, each by value. A plain click on Currency again turns it
// descending and drops the Value key.
TEST(Header, ClickSortsAndShiftClickAddsAKey) {
    Shown shown;
    QWidget* header = shown.widget->header();
    QTest::mouseClick(header, Qt::LeftButton, {}, shown.widget->headerRect(Currency).center());
    QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier,
                      shown.widget->headerRect(Value).center());
    EXPECT_EQ(listedDataRows(*shown.grid.model), (std::vector<int>{3, 0, 2, 1}));
    QTest::mouseClick(header, Qt::LeftButton, {}, shown.widget->headerRect(Currency).center());
    EXPECT_EQ(shown.grid.model->sortOrder(Currency), grid::SortOrder::Descending);
    EXPECT_EQ(shown.grid.model->sortOrder(Value), grid::SortOrder::None);
}

// The whole drag goes to the widget where it started, as a mouse grab would. The drop point is
// converted into that widget's coordinates through global ones. A short first move starts the drag
// before the jump to the target.
void dragFromTo(QWidget* from, const QPoint& start, QWidget* to, const QPoint& end) {
    const QPoint target = from->mapFromGlobal(to->mapToGlobal(end));
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    QTest::mouseMove(from, start + QPoint(10, 5));
    QTest::mouseMove(from, target);
    QTest::mouseRelease(from, Qt::LeftButton, {}, target);
}

// Dropping Currency into the box groups by it and hides its header. Partner dropped left of the
// Currency item is put first. Dragging Partner's item onto the headers near DocDate's left edge
// ungroups it and shows it first again.
TEST(Header, DraggedIntoTheGroupByBoxGroupsAndBackOutUngroups) {
    Shown shown;
    QWidget* header = shown.widget->header();
    QWidget* box = shown.widget->groupByBox();
    dragFromTo(header, shown.widget->headerRect(Currency).center(), box, box->rect().center());
    EXPECT_EQ(shown.grid.model->grouping(), std::vector<int>{Currency});
    EXPECT_EQ(shown.grid.model->groupCaption(0), "Curr. : EUR");
    EXPECT_TRUE(shown.widget->headerRect(Currency).isNull())
        << "a grouped column leaves the headers";

    // Four pixels left of the Currency item's left edge, inside the box: the drop that means
    // "before".
    dragFromTo(header, shown.widget->headerRect(Partner).center(), box,
               shown.widget->groupByItemRect(Currency).topLeft() - QPoint(4, 0));
    EXPECT_EQ(shown.grid.model->grouping(), (std::vector<int>{Partner, Currency}))
        << "dropped before";

    dragFromTo(box, shown.widget->groupByItemRect(Partner).center(), header,
               shown.widget->headerRect(DocDate).topLeft() + QPoint(2, 4));
    EXPECT_EQ(shown.grid.model->grouping(), std::vector<int>{Currency});
    EXPECT_EQ(shown.grid.model->visibleColumns().front(), Partner);
}

// The drop is just inside Days' right edge and four pixels down, so Partner goes after Days. The
// order before was Partner, DocDate, Value, Days, Currency, Paid.
TEST(Header, DraggedAlongTheHeadersMovesTheColumn) {
    Shown shown;
    QWidget* header = shown.widget->header();
    dragFromTo(header, shown.widget->headerRect(Partner).center(), header,
               shown.widget->headerRect(Days).topRight() - QPoint(2, -4));
    EXPECT_EQ(shown.grid.model->visibleColumns(),
              (std::vector<int>{DocDate, Value, Days, Partner, Currency, Paid}));
}

// The press is one pixel past Partner's right edge, on the resize grip. Moving 40 pixels gives
// 190, so Partner started 150 wide.
TEST(Header, RightEdgeDragResizesTheColumn) {
    Shown shown;
    QWidget* header = shown.widget->header();
    const QPoint edge(shown.widget->headerRect(Partner).right() + 1, 5);
    QTest::mousePress(header, Qt::LeftButton, {}, edge);
    QTest::mouseMove(header, edge + QPoint(40, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, edge + QPoint(40, 0));
    EXPECT_EQ(shown.grid.model->columnDef(Partner).width, 190);
    // The press and release on the edge must not count as a header click, or Partner would be
    // sorted.
    EXPECT_TRUE(shown.grid.model->sort().empty()) << "a resize is no click";
}

// The pointer rests over the header first, then the click lands on the Currency filter button.
// Currency has two values, EUR and LEI; keeping LEI lists rows 1 and 2, and the model describes it
// as "[Curr.] = 'LEI'".
TEST(HeaderFilter, TheDropDownKeepsTheCheckedValues) {
    Shown shown;
    QTest::mouseMove(shown.widget->header(), shown.widget->headerRect(Currency).center());
    QTest::mouseClick(shown.widget->header(), Qt::LeftButton, {},
                      shown.widget->headerFilterButton(Currency).center());
    grid::ValueFilterPopup* popup = shown.widget->valueFilterPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->valueCount(), 2);
    EXPECT_EQ(popup->valueText(1), "LEI");
    popup->setChecked(1, true);
    popup->accept();
    EXPECT_EQ(listedDataRows(*shown.grid.model), (std::vector<int>{1, 2}));
    EXPECT_EQ(shown.grid.model->filterDescription(), "[Curr.] = 'LEI'");
}

// The tip a hover over a point of a grid part shows; empty for none. Qt
// hides a tip with a delay; the one left from before goes at once.
QString tipAt(QWidget* part, const QPoint& at) {
    // Any tip label still shown from an earlier call is hidden first, so isVisible below reflects
    // only this hover.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel")) window->hide();
    // A synthetic ToolTip help event at the point, in local and global coordinates, as a real
    // hover would deliver it.
    QHelpEvent hover(QEvent::ToolTip, at, part->mapToGlobal(at));
    QApplication::sendEvent(part, &hover);
    // Only a visible tip counts; if the part declines the event, the result is the empty string.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// One document row per name, all other fields equal, so only the partner column tells the rows
// apart.
std::vector<std::vector<QVariant>> manyPartners(const std::vector<QString>& names) {
    std::vector<std::vector<QVariant>> rows;
    for (const QString& name : names) rows.push_back({name, day(2024, 1, 1), 1.0, 1, "EUR", true});
    return rows;
}

// Hover over the column's header, then click its filter button. The result is the grid's popup, or
// null if none opened.
grid::ValueFilterPopup* openValueFilter(grid::DataGrid& grid, int column) {
    QTest::mouseMove(grid.header(), grid.headerRect(column).center());
    QTest::mouseClick(grid.header(), Qt::LeftButton, {}, grid.headerFilterButton(column).center());
    return grid.valueFilterPopup();
}

// The list index of the first value whose text matches exactly; the default, invalid index if none
// does.
QModelIndex valueIndex(const grid::ValueFilterPopup& popup, const QString& text) {
    for (int i = 0; i < popup.valueCount(); ++i)
        if (popup.valueText(i) == text) return popup.valueList()->model()->index(i, 0);
    return {};
}

// A long name shows whole: the popup is as wide as its longest value, within
// the screen; a value wider than the screen shows whole on hover.
TEST(HeaderFilter, ThePopupShowsItsLongestValueWholeWithinTheScreen) {
    // longName fits on the screen; endless is a phrase repeated twenty times, meant to be wider
    // than any screen.
    const QString longName = QStringLiteral("Agrozootehnica Baraganului Ialomita SRL");
    const QString endless = QString(QStringLiteral("Cooperativa Agricola Unirea ")).repeated(20);
    Shown shown(false, manyPartners({"Alfa", longName}));
    grid::ValueFilterPopup* popup = openValueFilter(*shown.widget, Partner);
    ASSERT_NE(popup, nullptr);
    QListView* list = popup->valueList();
    const QFontMetrics metrics(list->font());
    // The viewport must be at least 16 pixels wider than the long name's text.
    EXPECT_GT(list->viewport()->width(), metrics.horizontalAdvance(longName) + 16);
    const QRect longRow = list->visualRect(valueIndex(*popup, longName));
    EXPECT_EQ(tipAt(list->viewport(), {10, longRow.center().y()}), "")
        << "a value shown whole needs no tip";
    popup->close();

    // A second grid with the endless value; the popup must stay inside the available screen
    // geometry, so that value is cut and offers its whole text as a tip.
    Shown wide(false, manyPartners({"Alfa", endless}));
    popup = openValueFilter(*wide.widget, Partner);
    ASSERT_NE(popup, nullptr);
    const QRect screen = wide.widget->screen()->availableGeometry();
    EXPECT_LE(popup->width(), screen.width());
    EXPECT_TRUE(screen.contains(popup->geometry()))
        << "x " << popup->x() << " width " << popup->width();
    const QRect endlessRow = popup->valueList()->visualRect(valueIndex(*popup, endless));
    EXPECT_EQ(tipAt(popup->valueList()->viewport(), {10, endlessRow.center().y()}), endless);
}

// Long lists get a field that keeps the values holding the typed text.
TEST(HeaderFilter, ALongListFindsValuesAsTheUserTypes) {
    // Thirty "Partner NN" names, numbers padded to two digits (7 gives "Partner 07"), plus one
    // long name. That is 31 values, enough for a find field.
    std::vector<QString> names;
    for (int i = 0; i < 30; ++i)
        names.push_back(QStringLiteral("Partner %1").arg(i, 2, 10, QChar('0')));
    names.push_back(QStringLiteral("Agrozootehnica Baraganului"));
    Shown shown(false, manyPartners(names));
    grid::ValueFilterPopup* popup = openValueFilter(*shown.widget, Partner);
    ASSERT_NE(popup, nullptr);
    // The find field exists and takes the focus on opening, so typing filters the list at once.
    ASSERT_NE(popup->findField(), nullptr);
    EXPECT_TRUE(popup->findField()->hasFocus());
    // The long name sorts before "Partner 00", so index 1 is "Partner 00".
    popup->setChecked(1, true);  // "Partner 00", after "Agrozootehnica Baraganului"
    // Typed in capitals: finding ignores case, so only "Agrozootehnica Baraganului" stays shown.
    QTest::keyClicks(popup->findField(), "BARAGA");
    std::vector<QString> shownValues;
    for (int i = 0; i < popup->valueCount(); ++i)
        if (popup->isShown(i)) shownValues.push_back(popup->valueText(i));
    EXPECT_EQ(shownValues, std::vector<QString>{"Agrozootehnica Baraganului"});
    // Index 0 is the long name. With "Partner 00" checked before the find, accepting keeps two
    // records.
    popup->setChecked(0, true);
    popup->accept();
    EXPECT_EQ(shown.grid.model->recordCount(), 2) << "what was checked before finding stays";

    // Currency has only EUR and LEI, too few for a find field.
    Shown few;
    popup = openValueFilter(*few.widget, Currency);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->findField(), nullptr) << "two values need no finding";
}

// "(Select all)" checks every value the list shows, unchecks them all when
// all were checked, and shows a partial state when some are; while the find
// field keeps some values, it acts on those.
TEST(HeaderFilter, SelectAllChecksOrUnchecksEveryShownValue) {
    // Twenty "Partner 00" to "Partner 19", ten of which, 10 to 19, contain "partner 1".
    std::vector<QString> names;
    for (int i = 0; i < 20; ++i)
        names.push_back(QStringLiteral("Partner %1").arg(i, 2, 10, QChar('0')));
    Shown shown(false, manyPartners(names));
    grid::ValueFilterPopup* popup = openValueFilter(*shown.widget, Partner);
    ASSERT_NE(popup, nullptr);
    QCheckBox* all = popup->selectAllBox();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), "(Select all)");
    // A point inside the select-all box near its left end, at half its height, used for each
    // click.
    const QPoint onTheBox(8, all->height() / 2);
    // The number of values checked, hidden ones included.
    const auto checkedCount = [&] {
        int checked = 0;
        for (int i = 0; i < popup->valueCount(); ++i) checked += popup->isChecked(i);
        return checked;
    };
    // Each step: its name for failures, an action, then the select-all state and checked count
    // expected after it.
    struct Step {
        const char* what;
        std::function<void()> act;
        Qt::CheckState state;
        int checked;
    };
    // The steps run in order, each on what the previous one left. Clicking all and clicking again
    // shows the toggle. Finding "partner 1" keeps ten values and Space checks only those; clearing
    // the find leaves 10 of 20 checked, a partial state.
    const std::vector<Step> steps = {
        {"opened without a filter", [] {}, Qt::Unchecked, 0},
        {"one value checked", [&] { popup->setChecked(3, true); }, Qt::PartiallyChecked, 1},
        {"a click checks them all", [&] { QTest::mouseClick(all, Qt::LeftButton, {}, onTheBox); },
         Qt::Checked, 20},
        {"a click unchecks them all", [&] { QTest::mouseClick(all, Qt::LeftButton, {}, onTheBox); },
         Qt::Unchecked, 0},
        {"found values only", [&] { QTest::keyClicks(popup->findField(), "partner 1"); },
         Qt::Unchecked, 0},
        {"Space checks the found ones", [&] { QTest::keyClick(all, Qt::Key_Space); }, Qt::Checked,
         10},
        {"all values shown again", [&] { popup->findField()->clear(); }, Qt::PartiallyChecked, 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(all->checkState(), step.state);
        EXPECT_EQ(checkedCount(), step.checked);
    }
    // Accepting keeps the ten checked partners, one record each.
    popup->accept();
    EXPECT_EQ(shown.grid.model->recordCount(), 10);
}

// The first visible top-level widget of the given type, or null. Popups such as the calendar and
// menus open as their own top-level windows.
template <typename Window>
const Window* shownWindow() {
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (const auto* found = qobject_cast<const Window*>(window); found && found->isVisible())
            return found;
    return nullptr;
}

// The grid's dialogs, popups and menu wear the font of the window that holds
// the grid.
TEST(HeaderFilter, TheGridsPopupsDialogAndMenuWearTheGridsFont) {
    // Created before the grid so the dialog it runs can be inspected.
    AnsweringDialogs dialogs;
    Shown shown;
    // A font unlike the default, set on the grid widget; every popup checked below must carry it.
    const QFont windowFont = grid::designFont(QStringLiteral("Tahoma"), 11);
    shown.widget->setFont(windowFont);
    QFont editorFont, fieldFont;
    // The filter editor runs through this hook, which records the dialog's font and its Partner
    // field's font, then rejects so nothing changes.
    dialogs.modalRun = [&](QDialog& dialog) {
        editorFont = dialog.font();
        fieldFont = dynamic_cast<grid::FilterEditor&>(dialog).valueEdit(Partner)->font();
        return int(QDialog::Rejected);
    };
    shown.button(NavigatorButton::Filter)->click();
    EXPECT_EQ(editorFont, windowFont);
    EXPECT_EQ(fieldFont, windowFont);
    grid::ValueFilterPopup* popup = openValueFilter(*shown.widget, Currency);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->valueList()->font(), windowFont);
    popup->close();

    // The tool button inside the DocDate filter cell opens its calendar.
    shown.widget->filterEditor(DocDate)->findChild<QToolButton*>()->click();
    const auto* calendar = shownWindow<QCalendarWidget>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->font(), windowFont);
    // shownWindow returns a const pointer; closing needs a non-const one.
    const_cast<QCalendarWidget*>(calendar)->close();

    QWidget* rows = shown.widget->rowsArea();
    // A mouse context-menu event on the rows area, at 20,20, opens the rows' menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, {20, 20},
                                 rows->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(rows, &rightClick);
    const auto* menu = shownWindow<QMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->font(), windowFont);
}

// Prior is disabled on the first record. Two Next clicks reach the third. A bookmark saved there
// survives a jump to the last record and brings the focus back. Ctrl+Home returns to the first.
TEST(Navigator, MovesTheFocusAndShowsWhereItIs) {
    Shown shown;
    EXPECT_EQ(shown.info(), "1 of 4");
    EXPECT_FALSE(shown.button(NavigatorButton::Prior)->isEnabled());
    shown.button(NavigatorButton::Next)->click();
    shown.button(NavigatorButton::Next)->click();
    EXPECT_EQ(shown.info(), "3 of 4");
    shown.button(NavigatorButton::SaveBookmark)->click();
    shown.button(NavigatorButton::Last)->click();
    EXPECT_EQ(shown.info(), "4 of 4");
    shown.button(NavigatorButton::GotoBookmark)->click();
    EXPECT_EQ(shown.info(), "3 of 4");
    QTest::keyClick(shown.widget->rowsArea(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(shown.info(), "1 of 4");
}

// Grouped by currency: EUR (rows 0 and 3), then LEI (1 and 2); the last
// record is row 2, also when its group is collapsed, never a group footer.
TEST(Navigator, LastAndTheEndKeysGoToTheLastRecordOfGroupedRows) {
    // Three ways to the end, each tried with groups collapsed and expanded on a fresh grid grouped
    // by Currency.
    const std::vector<std::pair<const char*, std::function<void(Shown&)>>> ways = {
        {"Last", [](Shown& shown) { shown.button(NavigatorButton::Last)->click(); }},
        {"End", [](Shown& shown) { QTest::keyClick(shown.widget->rowsArea(), Qt::Key_End); }},
        {"Ctrl+End",
         [](Shown& shown) {
             QTest::keyClick(shown.widget->rowsArea(), Qt::Key_End, Qt::ControlModifier);
         }},
    };
    // Six fresh grids in all, so no focus or bookmark carries over.
    for (const auto& [name, go] : ways)
        for (const bool expanded : {false, true}) {
            Shown shown;
            grid::GridModel& model = *shown.grid.model;
            model.setGrouping({Currency});
            if (expanded) model.expandAll();
            go(shown);
            // Focus lands on the fourth of four records, data row 2: LEI's last, not a group row
            // or group footer.
            EXPECT_EQ(shown.info(), "4 of 4") << name << (expanded ? ", expanded" : "");
            EXPECT_EQ(model.focusedDataRow(), 2) << name << (expanded ? ", expanded" : "");
        }
}

// The rows the navigator's buttons and panel take, after checking that every
// one shows whole, within the bar and apart from the others.
int navigatorRows(const grid::Navigator& navigator) {
    // Two rounds of pending layout requests: the first lays out the bar's rows, the second the
    // grid around it. Geometry is read only after both.
    for (int round = 0; round < 2; ++round)  // the bar's new rows, then the grid's layout
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The info panel and every navigator button, checked the same way.
    std::vector<const QWidget*> parts{navigator.info()};
    for (int i = 0; i < grid::navigatorButtonCount; ++i)
        parts.push_back(navigator.button(NavigatorButton(i)));
    // The distinct top edges; their count is the number of rows the bar uses.
    std::set<int> tops;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string name = parts[i]->accessibleName().toStdString();
        EXPECT_TRUE(parts[i]->isVisible()) << name << " is hidden";
        EXPECT_TRUE(navigator.rect().contains(parts[i]->geometry())) << name << " sticks out";
        // Each pair is checked once, in both orders, by starting j after i.
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                << name << " and " << parts[j]->accessibleName().toStdString() << " overlap";
        tops.insert(parts[i]->y());
    }
    // Apart from fitting inside the bar, the panel must be at least as wide as its size hint, so
    // its text is not cut.
    EXPECT_GE(navigator.info()->width(), navigator.info()->sizeHint().width()) << "cut panel";
    return int(tops.size());
}

// However narrow the grid, every navigator button shows: a bar too narrow
// for one row puts the panel beside the movement buttons and the other groups
// on rows below; a longer panel text may take a row of its own.
TEST(Navigator, EveryButtonShowsHoweverNarrowTheGrid) {
    // One grid resized through the cases in order, ending back at 700 wide, which must return to
    // one row even with the long text.
    Shown shown;
    const grid::Navigator& navigator = *shown.widget->navigator();
    struct Case {
        int width;
        QString info;
        int rows;
    };
    // Width, panel text and the rows expected. At 201 wide a long count needs a third row and at
    // 130 four; the long text is set by hand rather than loaded as a million rows.
    const Case cases[] = {
        {700, "1 of 4", 1},
        {201, "1 of 4", 2},  // the currency picker's grid
        {201, "1000000 of 1000000", 3},
        {130, "1 of 4", 4},
        {700, "1000000 of 1000000", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        shown.widget->resize(c.width, 300);
        navigator.info()->setText(c.info);
        EXPECT_EQ(navigatorRows(navigator), c.rows);
    }
}

// Insert, Delete and Edit follow the source's read-only flag. Post stays disabled with nothing
// being edited; Refresh is always offered.
TEST(Navigator, DisablesTheDataChangingButtonsOnAReadOnlySource) {
    for (const bool editable : {false, true}) {
        Shown shown(editable);
        for (NavigatorButton which :
             {NavigatorButton::Insert, NavigatorButton::Delete, NavigatorButton::Edit})
            EXPECT_EQ(shown.button(which)->isEnabled(), editable) << int(which);
        EXPECT_FALSE(shown.button(NavigatorButton::Post)->isEnabled()) << "nothing to post";
        EXPECT_TRUE(shown.button(NavigatorButton::Refresh)->isEnabled());
    }
}

// The editor shows the condition already set on Partner. The hook clears it and types "lei" for
// Currency, and the editor is accepted. Case is ignored, so "lei" keeps the two LEI rows.
TEST(Navigator, FilterButtonEditsTheConditions) {
    AnsweringDialogs dialogs;
    Shown shown;
    shown.grid.model->setFilterValue(Partner, "alfa%");
    dialogs.modalRun = [](QDialog& dialog) {
        auto& editor = dynamic_cast<grid::FilterEditor&>(dialog);
        EXPECT_EQ(editor.valueEdit(Partner)->text(), "alfa%");
        editor.valueEdit(Partner)->clear();
        editor.valueEdit(Currency)->setText("lei");
        return int(QDialog::Accepted);
    };
    shown.button(NavigatorButton::Filter)->click();
    EXPECT_EQ(shown.grid.model->filterDescription(), "[Curr.] = 'lei'");
    EXPECT_EQ(shown.grid.model->recordCount(), 2);
}

// Even and odd backgrounds follow the listed position: data rows 0 and 1 first, then the same
// after a sort. Grouped, the group row takes position 0, so the first data row at position 1 is
// odd.
TEST(RowColours, FollowTheListedPositionWithGroupRowsCounted) {
    Shown shown;
    const QColor even("#D9EAF7"), odd("#BCDBF1");
    grid::GridModel& model = *shown.grid.model;
    // The focus on the last row keeps the selection off the rows looked at.
    model.setFocusedRow(3);
    EXPECT_EQ(shown.pixel(0, Partner), even);
    EXPECT_EQ(shown.pixel(1, Partner), odd);
    model.clickSort(Partner, false);
    model.setFocusedRow(3);
    EXPECT_EQ(shown.pixel(0, Partner), even) << "after a new sort too";
    model.setGrouping({Currency});
    model.expandAll();
    // Focus moved to the second-last listed row, away from positions 1 and 2, so neither shows the
    // selection colour.
    model.setFocusedRow(model.rowCount() - 2);
    // Group row at 0, its first data row at position 1.
    EXPECT_EQ(shown.pixel(1, Partner), odd);
    EXPECT_EQ(shown.pixel(2, Partner), even);
}

// Row 0, focused and selected, shows the active selection colour. Once another window takes the
// focus it turns to the inactive one; the short wait lets the focus change and repaint go through.
TEST(RowColours, SelectionIsActiveWithFocusAndInactiveWithout) {
    Shown shown;
    EXPECT_EQ(shown.pixel(0, Partner), QColor("#316AC5"));
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    QTest::qWait(20);
    EXPECT_EQ(shown.pixel(0, Partner), QColor("#A4C4EB"));
}

// Hiding the footer must give its height to the rows area, not leave an empty strip.
TEST(Footer, AGridWithoutSumsHidesItAndGivesItsSpaceToTheRows) {
    Shown shown;
    const int rowsHeight = shown.widget->rowsArea()->height();
    shown.widget->setFooterVisible(false);
    EXPECT_FALSE(shown.widget->footer()->isVisible());
    EXPECT_GT(shown.widget->rowsArea()->height(), rowsHeight);
}

// Sums of eleven-digit amounts, too wide for the designed column.
std::vector<std::vector<QVariant>> largeAmounts() {
    // Both Alfa SRL amounts sum to 5970631500.25 + 5970631500.30 = 11,941,263,000.55 for the
    // group; adding Beta SA's 12.5 gives 11,941,263,013.05 in the footer.
    return {
        {"Alfa SRL", day(2024, 1, 1), 5970631500.25, 1, "EUR", true},
        {"Alfa SRL", day(2024, 1, 2), 5970631500.30, 2, "LEI", false},
        {"Beta SA", day(2024, 1, 3), 12.5, 3, "LEI", true},
    };
}

// The listed position of the first group footer, or -1 if none is listed.
int listedGroupFooter(const grid::GridModel& model) {
    for (int listed = 0; listed < model.rowCount(); ++listed)
        if (model.row(listed).kind == grid::RowKind::GroupFooter) return listed;
    return -1;
}

TEST(Sums, ACutSumShowsWholeOnHoverUntilItsColumnIsFitted) {
    Shown shown(false, largeAmounts());
    grid::GridModel& model = *shown.grid.model;
    model.setGroupSums({{"val", Value}});
    model.setGrouping({Partner});
    const int footerRow = listedGroupFooter(model);
    ASSERT_EQ(model.groupSumText(footerRow, Value), "11,941,263,000.55");
    ASSERT_EQ(model.footerSumText(Value), "11,941,263,013.05");
    // The tip at the footer's point under the Value header, eight pixels down.
    const auto footerTip = [&] {
        const QRect under = shown.widget->headerRect(Value);
        return tipAt(shown.widget->footer(), {under.center().x(), 8});
    };
    // The tip over the Value cell of the first group footer.
    const auto groupFooterTip = [&] {
        return tipAt(shown.widget->rowsArea(), shown.widget->cellRect(footerRow, Value).center());
    };

    EXPECT_EQ(footerTip(), "11,941,263,013.05");
    EXPECT_EQ(groupFooterTip(), "11,941,263,000.55");
    // Days has no sum, so its footer spot offers no tip.
    EXPECT_EQ(tipAt(shown.widget->footer(), {shown.widget->headerRect(Days).center().x(), 8}), "")
        << "no sum under the column";

    // A double click one pixel past Value's right edge fits the column to its content, after which
    // both sums show whole and need no tip.
    const QRect header = shown.widget->headerRect(Value);
    QTest::mouseDClick(shown.widget->header(), Qt::LeftButton, {},
                       {header.right() + 1, header.center().y()});
    EXPECT_GT(model.columnDef(Value).width, 90);
    EXPECT_EQ(footerTip(), "") << "a sum that fits needs no tip";
    EXPECT_EQ(groupFooterTip(), "");
    EXPECT_TRUE(model.sort().empty()) << "a double click on the edge is no click on the header";
}

// New rows (a Search) bring new sums: a column widens to show its footer's
// and its group footers' sums whole, and never narrows.
TEST(Sums, NewRowsWidenTheColumnsTheirSumsWouldCut) {
    Shown shown;
    grid::GridModel& model = *shown.grid.model;
    model.setGroupSums({{"val", Value}});
    model.setGrouping({Partner});
    model.expandAll();
    // Replaces the source's rows and reloads, as a Search would.
    const auto load = [&](const std::vector<std::vector<QVariant>>& rows) {
        shown.grid.source->clear();
        addDocuments(*shown.grid.source, rows);
        shown.grid.source->reload();
    };
    const auto tipUnder = [&](int column) {
        return tipAt(shown.widget->footer(), {shown.widget->headerRect(column).center().x(), 8});
    };
    load(largeAmounts());
    EXPECT_EQ(tipUnder(Value), "") << "the footer's sum shows whole";
    const int footerRow = listedGroupFooter(model);
    EXPECT_EQ(tipAt(shown.widget->rowsArea(), shown.widget->cellRect(footerRow, Value).center()),
              "")
        << "a group footer's sum shows whole";
    // The width the large sums forced; Days has no sum and keeps 60.
    const int widened = model.columnDef(Value).width;
    EXPECT_GT(widened, 90);
    EXPECT_EQ(model.columnDef(Days).width, 60) << "a column without sums keeps its width";

    // Back to the small sums, Value keeps the widened width: fitting to sums only ever widens.
    load(fourDocuments());
    EXPECT_EQ(model.columnDef(Value).width, widened) << "smaller sums narrow nothing";
}

// Fitted, a column is as wide as its widest content: the caption, a value or
// a sum, whichever is widest.
TEST(Header, DoubleClickOnTheRightEdgeFitsTheColumnToItsContent) {
    // A partner name longer than the four documents' names, so Partner's widest content is a
    // value.
    const QString longName = QStringLiteral("Agrozootehnica Baraganului Ialomita SRL");
    std::vector<std::vector<QVariant>> rows = fourDocuments();
    rows.push_back({longName, day(2024, 1, 5), 1.0, 5, "EUR", true});
    Shown shown(false, rows);
    grid::DataGrid& grid = *shown.widget;
    // Double-clicks just past the column's right edge, then reads the width the model stores.
    const auto fit = [&](int column) {
        const QRect header = grid.headerRect(column);
        QTest::mouseDClick(grid.header(), Qt::LeftButton, {},
                           {header.right() + 1, header.center().y()});
        return shown.grid.model->columnDef(column).width;
    };
    const QFontMetrics cells(grid.look(grid::StyleElement::ContentEven).font);
    const QFontMetrics header(grid.look(grid::StyleElement::Header).font);

    // Fitted Partner is wider than the long name and less than 20 pixels beyond it, and
    // bestFitWidth gives the same width.
    const int partner = fit(Partner);
    EXPECT_GT(partner, cells.horizontalAdvance(longName));
    EXPECT_LT(partner, cells.horizontalAdvance(longName) + 20);
    EXPECT_EQ(grid.bestFitWidth(Partner), partner);

    // Here the caption is the widest content: the caption's rectangle must hold "Curr." and the
    // width stays within 20 pixels of it.
    const int currency = fit(Currency);  // "EUR" and "LEI" are narrower than "Curr."
    EXPECT_GE(grid.headerCaptionRect(Currency).width(), header.horizontalAdvance("Curr."));
    EXPECT_LT(currency, header.horizontalAdvance("Curr.") + 20);

    // Sorted, the header also draws an arrow, so a new fit must be wider.
    shown.grid.model->clickSort(Currency, false);
    EXPECT_GT(fit(Currency), currency) << "a sorted column keeps room for its arrow";
}

// The menu a right click or a key opened; it is closed after one choice, as
// a chosen item closes it.
QMenu* openedMenu() { return const_cast<QMenu*>(shownWindow<QMenu>()); }

// Finds the menu item with the action's text; with several, the last one is used. It must be
// enabled. Triggering it, then closing the menu, leaves no menu open for the next step.
void choose(QMenu* menu, grid::ColumnAction action) {
    ASSERT_NE(menu, nullptr);
    const QString text = grid::columnActionText(action);
    QAction* found = nullptr;
    for (QAction* item : menu->actions())
        if (item->text() == text) found = item;
    ASSERT_NE(found, nullptr) << text.toStdString();
    EXPECT_TRUE(found->isEnabled()) << text.toStdString();
    found->trigger();
    menu->close();
}

// A mouse context-menu event at the point; the result is whichever menu then shows, or null.
QMenu* rightClick(QWidget* part, const QPoint& at) {
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, part->mapToGlobal(at));
    QApplication::sendEvent(part, &click);
    return openedMenu();
}

QMenu* headerMenu(grid::DataGrid& grid, int column) {
    return rightClick(grid.header(), grid.headerRect(column).center());
}

// Every column action from the header menu, and from the group-by box for a
// grouped column.
TEST(HeaderMenu, RightClickOffersTheColumnsActions) {
    using grid::ColumnAction;
    // Both a filter-row condition and a value filter on Partner, so Clear filter must remove both
    // to list all four records.
    Shown shown;
    grid::DataGrid& grid = *shown.widget;
    grid::GridModel& model = *shown.grid.model;
    model.setFilterValue(Partner, QStringLiteral("%a%"));
    model.setValueFilter(Partner, std::vector<QVariant>{QStringLiteral("Gama")});
    struct Case {
        ColumnAction action;
        int column;
        std::function<bool()> done;
    };
    // The steps run in order on one grid. Sort ascending on Days replaces the earlier Value key,
    // leaving one. A second Group by appends Partner after Currency.
    const std::vector<Case> cases = {
        {ColumnAction::SortDescending, Value,
         [&] { return model.sortOrder(Value) == grid::SortOrder::Descending; }},
        {ColumnAction::SortAscending, Days,
         [&] {
             return model.sort().size() == 1 && model.sortOrder(Days) == grid::SortOrder::Ascending;
         }},
        {ColumnAction::ClearSorting, Days, [&] { return model.sort().empty(); }},
        {ColumnAction::BestFit, Partner,
         [&] { return model.columnDef(Partner).width == grid.bestFitWidth(Partner); }},
        {ColumnAction::ClearFilter, Partner,
         [&] { return !model.isFiltered() && model.recordCount() == 4; }},
        {ColumnAction::GroupBy, Currency,
         [&] { return model.grouping() == std::vector<int>{Currency}; }},
        {ColumnAction::GroupBy, Partner,
         [&] {
             return model.grouping() == std::vector<int>{Currency, Partner};
         }},
    };
    for (const Case& step : cases) {
        choose(headerMenu(grid, step.column), step.action);
        EXPECT_TRUE(step.done()) << grid::columnActionText(step.action).toStdString();
    }
    // Currency's item in the group-by box, right-clicked after the steps have grouped by Currency
    // then Partner.
    const QPoint item = grid.groupByItemRect(Currency).center();
    choose(rightClick(grid.groupByBox(), item), ColumnAction::RemoveFromGrouping);
    EXPECT_EQ(model.grouping(), std::vector<int>{Partner});
    // Removed from grouping, Currency gets its header back.
    EXPECT_GE(grid.headerRect(Currency).width(), 1) << "the column is shown again";
}

// The Menu key and Shift+F10 open the rows' menu, where each column has the
// same actions: grouping needs no mouse.
TEST(HeaderMenu, TheMenuKeyAndShiftF10GroupFromTheKeyboard) {
    // Both keys, each on a fresh grid, must open the rows' menu.
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : keys) {
        Shown shown;
        QTest::keyClick(shown.widget->rowsArea(), key, modifiers);
        QMenu* menu = openedMenu();
        ASSERT_NE(menu, nullptr) << key;
        // The rows' menu has a submenu per column, titled with its caption; Currency's is "Curr.".
        QMenu* currency = nullptr;
        for (QAction* item : menu->actions())
            if (item->menu() && item->text() == "Curr.") currency = item->menu();
        ASSERT_NE(currency, nullptr);
        choose(currency, grid::ColumnAction::GroupBy);
        // choose closes only the submenu; the rows' menu is closed here.
        menu->close();
        EXPECT_EQ(shown.grid.model->grouping(), std::vector<int>{Currency}) << key;
    }
}

// X11 sends the Menu key's press and a context menu event at the mouse
// pointer: one menu opens, under the focused row, wherever the pointer is.
TEST(HeaderMenu, TheMenuKeyOpensOneMenuUnderTheFocusedRow) {
    // The key press opens the menu; the synthetic keyboard context-menu event, placed far from the
    // focused row, must not open a second one.
    Shown shown;
    QWidget* rows = shown.widget->rowsArea();
    QTest::keyClick(rows, Qt::Key_Menu);
    const QPoint farAway = rows->mapToGlobal(QPoint(600, 300));
    QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, rows->mapFromGlobal(farAway), farAway);
    QApplication::sendEvent(rows, &fromKey);
    int menus = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(window) && window->isVisible()) ++menus;
    EXPECT_EQ(menus, 1);
    QMenu* menu = openedMenu();
    ASSERT_NE(menu, nullptr);
    const QRect focusedRow = shown.widget->cellRect(0, Partner);
    // The menu's top is level with the focused row's bottom edge and starts left of the row's
    // right end, wherever the event said the pointer was.
    EXPECT_EQ(menu->pos().y(), rows->mapToGlobal(focusedRow.bottomLeft()).y());
    EXPECT_LT(menu->pos().x(), rows->mapToGlobal(focusedRow.bottomRight()).x());
    menu->close();
}

// Over thousands of distinct texts only the likeliest widest are measured;
// the widest is among them however few characters it has, in any script.
TEST(Header, BestFitFindsTheWidestOfThousandsOfTextsNotTheLongest) {
    // Fourteen 'l' characters; the premise below compares wide with this text.
    const QString narrowest(14, u'l');
    for (const QString& wide : {QStringLiteral("WWWWWWWW"), QStringLiteral("ШШШШШШШШ")}) {
        std::vector<std::vector<QVariant>> rows;
        // Row i's partner spells i's lowest fourteen bits as 'l' for 1 and 'i' for 0, starting
        // from bit 0. For i = 5 that is "lil" and eleven 'i'. Since 6000 is below 2^14, all 6000
        // texts differ.
        for (int i = 0; i < 6000; ++i) {
            QString narrow;
            for (int bit = 0; bit < 14; ++bit) narrow += (i >> bit) & 1 ? u'l' : u'i';
            rows.push_back({narrow, day(2024, 1, 5), 1.0, 5, "EUR", true});
        }
        // Eight characters against fourteen, once in Latin and once in Cyrillic.
        rows.push_back({wide, day(2024, 1, 5), 1.0, 5, "EUR", true});
        Shown shown(false, rows);
        const QFontMetrics cells(shown.widget->look(grid::StyleElement::ContentEven).font);
        ASSERT_GT(cells.horizontalAdvance(wide), cells.horizontalAdvance(narrowest) + 10)
            << "the fixture's premise: fewer characters, wider";
        // The fit must cover the wide text, though it has fewer characters than all 6000 others.
        EXPECT_GT(shown.widget->bestFitWidth(Partner), cells.horizontalAdvance(wide))
            << wide.toStdString();
    }
}

// Grouped by Currency: Right expands the first group and Minus collapses it. Down then reaches the
// collapsed group's footer at position 1 and the second group at 2, whose +/- box a click expands.
TEST(Groups, ExpandAndCollapseByKeyAndMouse) {
    Shown shown;
    grid::GridModel& model = *shown.grid.model;
    model.setGrouping({Currency});
    QWidget* rows = shown.widget->rowsArea();
    QTest::keyClick(rows, Qt::Key_Right);
    EXPECT_TRUE(model.isExpanded(0));
    QTest::keyClick(rows, Qt::Key_Minus);
    EXPECT_FALSE(model.isExpanded(0));
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(model.focusedRow(), 1) << "the group footer's sums are reached by Down too";
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(model.focusedRow(), 2);
    QTest::mouseClick(rows, Qt::LeftButton, {}, shown.widget->expandButtonRect(2).center());
    EXPECT_TRUE(model.isExpanded(2));
}

// Scrolled sideways, every group row keeps its +/- box beside its caption,
// and a click on the box still expands or collapses the group.
TEST(Groups, ExpandButtonsStayWithTheCaptionsWhenScrolledSideways) {
    // Grouped by Currency then Partner and all expanded. Narrowed to 260 wide and scrolled fully
    // right, each group row's box must stay inside the rows area and show white at its corner.
    Shown shown;
    grid::GridModel& model = *shown.grid.model;
    model.setGrouping({Currency, Partner});
    model.expandAll();
    shown.widget->resize(260, 440);  // six group rows under a navigator of two rows
    // The rows area sits inside a scroll area, whose horizontal bar does the scrolling.
    auto* rowsView = qobject_cast<QAbstractScrollArea*>(shown.widget->rowsArea()->parentWidget());
    ASSERT_NE(rowsView, nullptr);
    QScrollBar* sideways = rowsView->horizontalScrollBar();
    // The columns must be wider than 260 pixels, or no sideways scroll would happen.
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    const QImage image = shown.widget->rowsArea()->grab().toImage();
    int groupRows = 0;
    for (int listed = 0; listed < model.rowCount(); ++listed) {
        if (model.row(listed).kind != grid::RowKind::Group) continue;
        ++groupRows;
        const QRect box = shown.widget->expandButtonRect(listed);
        const std::string caption = model.groupCaption(listed).toStdString();
        EXPECT_TRUE(shown.widget->rowsArea()->rect().contains(box)) << caption << " at " << box.x();
        EXPECT_EQ(image.pixelColor(box.topLeft() + QPoint(2, 2)), QColor(Qt::white)) << caption;
    }
    EXPECT_EQ(groupRows, 6);  // EUR and LEI, each with two partners

    // After the scroll, the first group row's box still collapses its group on a click.
    QTest::mouseClick(shown.widget->rowsArea(), Qt::LeftButton, {},
                      shown.widget->expandButtonRect(0).center());
    EXPECT_FALSE(model.isExpanded(0));
}

// A base class so the dialogs are built before Shown and destroyed after it.
struct WithDialogs {
    AnsweringDialogs dialogs;
};

// Single cells, editable, with a row that must have a partner to be saved.
// The dialogs outlive the grid.
struct Editing : ::testing::Test, WithDialogs, Shown {
    // Editable, cell by cell, with appending allowed. The save check throws when a row's Partner
    // is null, so a new row is refused until a partner is typed.
    Editing() : Shown(true) {
        widget->setWholeRowSelection(false);
        widget->setAppendAllowed(true);
        grid.source->setSaveCheck([this](int row) {
            if (grid.source->isNull(row, Partner))
                throw wt::Error("Field 'partener' must have a value");
        });
    }
    // The rows area, where keys are sent.
    QWidget* rows() const { return widget->rowsArea(); }
    // The first key opens the cell's editor, which takes the rest.
    QWidget* typeIntoCell(const QString& text) const {
        // The first character goes to the rows and opens the focused cell's editor; the rest goes
        // to that editor, which is returned.
        QTest::keyClicks(rows(), text.left(1));
        QTest::keyClicks(widget->cellEditor(), text.mid(1));
        return widget->cellEditor();
    }
};

// A cell editor reads as its column, and says so when it edits a new row.
TEST_F(Editing, TheCellEditorIsNamedAfterItsColumn) {
    // F2 edits the current row; Insert adds a row, after which F2 opens its editor. Both edit
    // Partner, the focused column.
    for (const auto& [key, description] :
         {std::pair{Qt::Key_F2, "Editing"}, std::pair{Qt::Key_Insert, "New row"}}) {
        QTest::keyClick(rows(), key);
        if (key == Qt::Key_Insert) QTest::keyClick(rows(), Qt::Key_F2);
        ASSERT_NE(widget->cellEditor(), nullptr) << key;
        EXPECT_EQ(widget->cellEditor()->accessibleName(), "Partner");
        EXPECT_EQ(widget->cellEditor()->accessibleDescription(), description);
        // The first Escape closes the cell editor, the second ends the row's editing or drops the
        // new row, so the second pass starts clean.
        QTest::keyClick(widget->cellEditor(), Qt::Key_Escape);
        QTest::keyClick(rows(), Qt::Key_Escape);
    }
}

// Five Enters walk from Partner to Paid, the last of the six columns; a sixth goes to the first
// cell of row 1.
TEST_F(Editing, EnterMovesToTheNextCellThenTheNextRow) {
    for (int i = 0; i < 5; ++i) QTest::keyClick(rows(), Qt::Key_Return);
    EXPECT_EQ(widget->focusedColumn(), Paid);
    QTest::keyClick(rows(), Qt::Key_Return);
    EXPECT_EQ(widget->focusedColumn(), Partner);
    EXPECT_EQ(grid.model->focusedRow(), 1);
}

// Enter ends the cell edit but not the row's, and the footer already counts 42.5. At 66.00, the
// other three rows sum to 23.50. Leaving the row saves it.
TEST_F(Editing, TypedValueIsSavedOnLeavingTheRow) {
    widget->setFocusedColumn(Value);
    QWidget* editor = typeIntoCell("42.5");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid.source->editState(), grid::EditState::Edit);
    EXPECT_EQ(grid.model->footerSumText(Value), "66.00") << "the sum follows the edit";
    QTest::keyClick(rows(), Qt::Key_Down);
    EXPECT_EQ(grid.source->editState(), grid::EditState::Browse);
    EXPECT_EQ(grid.source->number(0, Value), 42.5);
}

// "1,5x" is refused with the number message. The editor stays open and row 0 keeps its 100.0.
TEST_F(Editing, AnUnreadableNumberIsRefusedWithItsMessage) {
    widget->setFocusedColumn(Value);
    QTest::keyClick(typeIntoCell("1,5x"), Qt::Key_Return);
    EXPECT_EQ(dialogs.errors, QStringList{"'1,5x' is not a valid floating point value."});
    EXPECT_NE(widget->cellEditor(), nullptr) << "the editor stays for a correction";
    EXPECT_EQ(grid.source->number(0, Value), 100.0);
}

// The inserted row has no partner, so leaving it fails the save check. The message is shown, focus
// and Insert state stay, and Escape drops the row: four records again.
TEST_F(Editing, ARefusedSaveShowsTheMessageAndKeepsTheRowInEditing) {
    button(NavigatorButton::Insert)->click();
    EXPECT_EQ(grid.source->editState(), grid::EditState::Insert);
    EXPECT_EQ(grid.model->recordCount(), 5);
    const int inserted = grid.model->focusedRow();
    QTest::keyClick(rows(), Qt::Key_Down);
    EXPECT_EQ(dialogs.errors, QStringList{"Field 'partener' must have a value."});
    EXPECT_EQ(grid.model->focusedRow(), inserted);
    EXPECT_EQ(grid.source->editState(), grid::EditState::Insert);
    QTest::keyClick(rows(), Qt::Key_Escape);
    EXPECT_EQ(grid.source->editState(), grid::EditState::Browse);
    EXPECT_EQ(grid.model->recordCount(), 4);
}

// Down past the last record appends a row at source row 4. Once it has a partner, Post saves it
// without errors.
TEST_F(Editing, DownOnTheLastRowAppends) {
    QTest::keyClick(rows(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(rows(), Qt::Key_Down);
    EXPECT_EQ(grid.source->editState(), grid::EditState::Insert);
    EXPECT_EQ(grid.source->editRow(), 4);
    QTest::keyClick(typeIntoCell("Delta"), Qt::Key_Return);
    button(NavigatorButton::Post)->click();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(grid.source->text(4, Partner), "Delta");
}

// Refused, Delete asks exactly once and deletes nothing. Accepted, Ctrl+Delete removes row 0, so
// Beta SA moves up to row 0.
TEST_F(Editing, DeleteAsksTheGridsConfirmationFirst) {
    dialogs.answer = false;
    button(NavigatorButton::Delete)->click();
    EXPECT_EQ(dialogs.questions, QStringList{"Delete record?"});
    EXPECT_EQ(grid.source->rowCount(), 4);
    dialogs.answer = true;
    QTest::keyClick(rows(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid.source->rowCount(), 3);
    EXPECT_EQ(grid.source->text(0, Partner), "Beta SA");
}

// Row 0's Paid starts true; Space flips it to false and puts the row in editing.
TEST_F(Editing, SpaceTogglesAYesNoCell) {
    widget->setFocusedColumn(Paid);
    QTest::keyClick(rows(), Qt::Key_Space);
    EXPECT_FALSE(grid.source->boolean(0, Paid));
    EXPECT_EQ(grid.source->editState(), grid::EditState::Edit);
}

// Whichever cell had the focus: one click, one toggle.
TEST_F(Editing, OneClickTogglesAYesNoCell) {
    // Row 1 is clicked twice, so a click on the cell already focused still toggles once; each
    // click also moves the focus to the row.
    for (int row : {1, 1, 0}) {
        const bool before = grid.source->boolean(row, Paid);
        QTest::mouseClick(rows(), Qt::LeftButton, {}, widget->cellRect(row, Paid).center());
        EXPECT_NE(grid.source->boolean(row, Paid), before) << row;
        EXPECT_EQ(grid.model->focusedDataRow(), row);
    }
}

// The record listed after the deleted one takes the focus (the one before
// it for the last), in the listed order, also where key fields name records.
TEST_F(Editing, TheRecordListedAfterADeletedOneTakesTheFocus) {
    // Listed by descending Value: Gama, alfa trans, Beta SA, Alfa SRL. Deleting alfa trans focuses
    // Beta SA. Deleting Alfa SRL, now last, focuses the one before, Beta SA. Deleting Gama focuses
    // the next, Beta SA, the only one left.
    grid.model->setKeyFields({"partener"});
    grid.model->setSort({{Value, false}});  // Gama, alfa trans, Beta SA, Alfa SRL
    struct Case {
        int focused;
        QString next;
    };
    for (const Case& c : {Case{1, "Beta SA"}, Case{2, "Beta SA"}, Case{0, "Beta SA"}}) {
        grid.model->setFocusedRow(c.focused);
        QTest::keyClick(rows(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(grid.model->cellText(grid.model->focusedRow(), Partner), c.next);
    }
    EXPECT_EQ(grid.source->rowCount(), 1);
}

// Past the last cell of the last row there is no row to go on to: Enter
// saves the row there and stays on it.
TEST_F(Editing, EnterPastTheLastCellOfTheLastRowSavesIt) {
    // A row appended and given a partner. Enough Enters to walk past its last cell save it,
    // leaving Browse state on data row 4.
    QTest::keyClick(rows(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(rows(), Qt::Key_Down);
    QTest::keyClick(typeIntoCell("Delta"), Qt::Key_Return);
    for (int i = 0; i < 5; ++i) QTest::keyClick(rows(), Qt::Key_Return);
    EXPECT_EQ(grid.source->editState(), grid::EditState::Browse);
    EXPECT_EQ(grid.model->focusedDataRow(), 4);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

}  // namespace

namespace {

// The first item with exactly this text; null for a null menu or no match.
QAction* menuItem(QMenu* menu, const QString& text) {
    if (!menu) return nullptr;
    for (QAction* item : menu->actions())
        if (item->text() == text) return item;
    return nullptr;
}

// The rows' menu, opened by the Menu key, and the item of that text chosen.
void chooseFromRowsMenu(QWidget* rows, const QString& text) {
    // The Menu key opens the rows' menu on the focused row; the item must exist and be enabled.
    // The menu is closed after the trigger.
    QTest::keyClick(rows, Qt::Key_Menu);
    QMenu* menu = openedMenu();
    QAction* item = menuItem(menu, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    EXPECT_TRUE(item->isEnabled()) << text.toStdString();
    item->trigger();
    menu->close();
}

}  // namespace

// Every mouse way has a key, in the whole-row mode the report uses: the
// current cell across the row, the value filter, the filter row's calendar,
// moving a column, the footer's sums, and the filter box's and navigator's
// buttons in the rows' menu.
TEST(GridKeys, EveryMouseWayHasAKey) {
    // One grid, in the default whole-row mode, checked step by step; each step starts where the
    // last one left the focus.
    Shown shown;
    grid::DataGrid& grid = *shown.widget;
    grid::GridModel& model = *shown.grid.model;
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    QWidget* rows = grid.rowsArea();
    rows->setFocus();
    ASSERT_TRUE(grid.wholeRowSelection());

    // The current cell as readers are told it: its column, or the sum it is.
    const auto current = [&] {
        // The focused accessible child of the view around the rows area. A sum cell has no
        // table-cell interface, so its description ("Sum of Value") is used; otherwise it is the
        // name of the cell's first column header.
        QAccessibleInterface* cell =
            QAccessible::queryAccessibleInterface(rows->parentWidget())->focusChild();
        if (!cell) return QStringLiteral("(none)");
        if (!cell->tableCellInterface()) return cell->text(QAccessible::Description);
        return cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name);
    };
    // The current cell starts on Partner, the first column; two Rights pass DocDate and reach
    // Value without leaving row 0.
    QTest::keyClick(rows, Qt::Key_Right);
    QTest::keyClick(rows, Qt::Key_Right);
    EXPECT_EQ(current(), "Value") << "Right moves the current cell";
    EXPECT_EQ(model.focusedRow(), 0);
    QTest::keyClick(rows, Qt::Key_Left);
    EXPECT_EQ(current(), "DocDate");

    // F4 and Alt+Down both open the value filter of the current column, DocDate.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F4, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        QTest::keyClick(rows, key, modifiers);
        ASSERT_NE(grid.valueFilterPopup(), nullptr) << key;
        EXPECT_TRUE(grid.valueFilterPopup()->isVisible());
        EXPECT_EQ(grid.valueFilterPopup()->accessibleName(), "Filter of DocDate");
        grid.valueFilterPopup()->close();
    }

    // Ctrl+Shift+Right moves DocDate from index 1 to 2, with the current cell following it;
    // Ctrl+Shift+Left moves it back.
    QTest::keyClick(rows, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model.visibleColumns()[2], DocDate) << "the column moved right";
    EXPECT_EQ(current(), "DocDate") << "the current cell went with it";
    QTest::keyClick(rows, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model.visibleColumns()[1], DocDate);

    // Down from the last record enters the footer sums; Up returns to listed row 3.
    QTest::keyClick(rows, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(rows, Qt::Key_Down);
    auto* view = static_cast<grid::RowsView*>(rows->parentWidget());
    EXPECT_TRUE(view->isFooterFocused()) << "Down below the last row enters the sums";
    EXPECT_EQ(current(), "Sum of Value") << "on the only sum";
    QTest::keyClick(rows, Qt::Key_Up);
    EXPECT_FALSE(view->isFooterFocused());
    EXPECT_EQ(model.focusedRow(), 3);

    // The bookmark is saved on row 3, so after Ctrl+Home, Goto Bookmark returns there.
    chooseFromRowsMenu(rows, QStringLiteral("Save Bookmark"));
    QTest::keyClick(rows, Qt::Key_Home, Qt::ControlModifier);
    chooseFromRowsMenu(rows, QStringLiteral("Goto Bookmark"));
    EXPECT_EQ(model.focusedRow(), 3) << "back at the bookmark";
    model.setFilterValue(Partner, QStringLiteral("%a%"));
    chooseFromRowsMenu(rows, QStringLiteral("Clear filter"));
    EXPECT_FALSE(model.isFiltered());

    // After the footer the current cell is on Value, the sum's column; Left brings it to DocDate,
    // and Up enters that filter cell.
    QTest::keyClick(rows, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(rows, Qt::Key_Left);  // from the sum's column to DocDate
    QTest::keyClick(rows, Qt::Key_Up);
    ASSERT_TRUE(grid.filterEditor(DocDate)->isAncestorOf(QApplication::focusWidget()))
        << "Up enters the filter row under the current cell";
    // Alt+Down in the date cell opens its calendar. Enter takes the chosen date, leaving only the
    // one record dated 2 January.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    auto* calendar = const_cast<QCalendarWidget*>(shownWindow<QCalendarWidget>());
    ASSERT_NE(calendar, nullptr) << "Alt+Down opens the calendar";
    calendar->setSelectedDate(QDate(2024, 1, 2));
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    EXPECT_EQ(model.recordCount(), 1) << "Enter took the date";
}
