// The grid through Qt's accessibility, as a screen reader reads it: the
// rows as a table with headers, cells, group rows and sums, the filter row's
// editable cells, the navigator and the boxes; focus and selection events
// that follow the focused cell; cells made on demand and dropped when the
// listing changes.
//
// Qt delivers accessibility events only while a platform bridge is active:
// offscreen, none is, and the focus events are left to the run that ctest
// makes under Xvfb with a D-Bus session and the accessibility bus
// (grid_accessibility_bridge, WTALVOR_TEST_ACCESSIBILITY=bridge), where the
// bridge must come up.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <random>
#include <tuple>

#include "core/announcement.h"
#include "fixtures.h"
#include "gridview/accessiblegrid.h"
#include "gridview/datagrid.h"
#include "gridview/navigator.h"
#include "ui/gridstyle.h"

using namespace gridtest;

namespace {

// The events the grid sends, kept while a test runs.
std::vector<std::pair<QAccessible::Event, QString>> sent;

void keepEvent(QAccessibleEvent* event) {
    QAccessibleInterface* target = event->accessibleInterface();
    sent.emplace_back(event->type(), target ? target->text(QAccessible::Name) : QString());
}

struct Read {
    Read() : grid(fourDocuments()) {
        if (qgetenv("WTALVOR_TEST_ACCESSIBILITY") == "bridge") {
            EXPECT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
                << "the accessibility bridge did not come up";
        }
        QAccessible::installUpdateHandler(keepEvent);
        grid.model->setFooterSums({{"val", Value}});
        grid.model->setGroupSums({{"val", Value}});
        widget = std::make_unique<grid::DataGrid>(*grid.model);
        widget->setGridStyle(&styles.GridTableViewStyleSheetDevExpress);
        widget->setAccessibleName(QStringLiteral("Documents"));
        widget->resize(700, 400);
        widget->show();
        widget->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        sent.clear();
    }
    ~Read() {
        widget.reset();
        QAccessible::installUpdateHandler(nullptr);
    }
    QAccessibleInterface* table() const {
        return QAccessible::queryAccessibleInterface(widget->rowsArea()->parentWidget());
    }
    QAccessibleInterface* child(QObject* object) const {
        return QAccessible::queryAccessibleInterface(object);
    }
    QString cell(int row, int column) const {
        QAccessibleInterface* found = table()->tableInterface()->cellAt(row, column);
        return found ? found->text(QAccessible::Name) : QStringLiteral("(none)");
    }

    TcxStyleRepository styles;
    DocumentGrid grid;
    std::unique_ptr<grid::DataGrid> widget;
};

QStringList headers(QAccessibleInterface* table) {
    QStringList captions;
    QAccessibleTableInterface* cells = table->tableInterface();
    for (int column = 0; column < cells->columnCount(); ++column) {
        const auto header = cells->cellAt(0, column)->tableCellInterface()->columnHeaderCells();
        captions << (header.size() == 1 ? header.front()->text(QAccessible::Name) : QString());
    }
    return captions;
}

}  // namespace

TEST(Accessible, TheRowsAreATableWithHeadersAndCellsAsShown) {
    Read read;
    QAccessibleInterface* table = read.table();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "Documents");
    EXPECT_EQ(table->tableInterface()->rowCount(), 4);
    EXPECT_EQ(headers(table),
              (QStringList{"Partner", "DocDate", "Value", "Days", "Curr.", "Paid"}));
    const grid::GridModel& model = *read.grid.model;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(read.cell(row, column), model.cellText(row, column)) << row << column;
    EXPECT_EQ(read.cell(0, 1), "1/1/2024");
    // Each cell is one child, found again by its index.
    QAccessibleInterface* cell = table->tableInterface()->cellAt(2, 3);
    const int index = table->indexOfChild(cell);
    EXPECT_EQ(table->child(index), cell);
    EXPECT_EQ(cell->parent(), table);

    QAccessibleInterface* footer = table->child(grid::accessibleFooterIndex);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->role(), QAccessible::Footer);
    EXPECT_EQ(footer->child(Value)->text(QAccessible::Name), "123.50");
    EXPECT_EQ(footer->child(Value)->text(QAccessible::Description), "Sum of Value");
    EXPECT_EQ(footer->child(Partner)->text(QAccessible::Name), "");
}

// Group rows read as expandable rows with their caption; group footers
// are no rows of the table, so that its counts count what a reader walks
// through: their cells follow the rows' cells, under their columns, and
// say which group they sum.
TEST(Accessible, GroupRowsAreExpandableAndGroupFootersCarryTheSums) {
    Read read;
    grid::GridModel& model = *read.grid.model;
    model.setGrouping({Currency});
    QAccessibleInterface* accessible = read.table();
    QAccessibleTableInterface* table = accessible->tableInterface();
    EXPECT_EQ(table->columnCount(), 5) << "the grouped column leaves the headers";
    const int value = 2;  // Partner, DocDate, Value, Days, Paid
    EXPECT_EQ(listing(model),
              (std::vector<std::string>{"G0 Curr. : EUR", "F0", "G0 Curr. : LEI", "F0"}));
    EXPECT_EQ(table->rowCount(), 2) << "the group rows, not their footers";
    QAccessibleInterface* group = table->cellAt(0, 0);
    EXPECT_EQ(group->text(QAccessible::Name), "Curr. : EUR");
    EXPECT_EQ(read.cell(0, 3), "");
    EXPECT_EQ(read.cell(1, 0), "Curr. : LEI");
    EXPECT_TRUE(group->state().expandable);
    EXPECT_TRUE(group->state().collapsed);
    EXPECT_EQ(headers(accessible)[value], "Value");

    ASSERT_EQ(accessible->childCount(), grid::accessibleHeadersIndex + 5 * (2 + 1) + 2 * 5);
    for (const auto& [footer, sum, group] :
         {std::tuple{0, "100.50", "Curr. : EUR"}, std::tuple{1, "23.00", "Curr. : LEI"}}) {
        const int index = grid::accessibleHeadersIndex + 5 * 3 + footer * 5 + value;
        QAccessibleInterface* cell = accessible->child(index);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), sum);
        EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("Sum of %1").arg(group));
        EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells().front()->text(QAccessible::Name),
                  "Value");
        EXPECT_EQ(accessible->indexOfChild(cell), index);
    }

    model.setExpanded(0, true);
    EXPECT_TRUE(table->cellAt(0, 0)->state().expanded);
    EXPECT_EQ(read.cell(1, 0), "Alfa SRL");
    EXPECT_EQ(table->rowCount(), 4);
}

// A reader acts on the cells as the keys and the mouse do.
TEST(Accessible, CellsActAsTheirClicks) {
    Read read;
    grid::GridModel& model = *read.grid.model;
    QAccessibleTableInterface* table = read.table()->tableInterface();
    const auto act = [&](QAccessibleInterface* cell, const QString& action) {
        ASSERT_NE(cell->actionInterface(), nullptr);
        ASSERT_TRUE(cell->actionInterface()->actionNames().contains(action))
            << action.toStdString();
        cell->actionInterface()->doAction(action);
    };
    const auto header = [&](int column) {
        return table->cellAt(0, column)->tableCellInterface()->columnHeaderCells().front();
    };
    act(header(Value), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.sortOrder(Value), grid::SortOrder::Ascending);
    act(table->cellAt(2, 0), QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(model.focusedRow(), 2);

    model.setGrouping({Currency});
    act(table->cellAt(1, 0), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(model.isExpanded(2));
    EXPECT_EQ(read.cell(2, 0), "alfa trans") << "LEI's documents sorted by Value";
    QAccessibleInterface* lastFooter = read.table()->child(read.table()->childCount() - 1);
    EXPECT_TRUE(lastFooter->actionInterface()->actionNames().isEmpty())
        << "a group footer takes no action";
}

// The filter row's cells are editable texts named after their columns: a
// reader that types into one filters the rows.
TEST(Accessible, FilterRowCellsAreEditableTextsNamedAfterTheirColumns) {
    Read read;
    QAccessibleInterface* filterRow = read.table()->child(grid::accessibleFilterRowIndex);
    ASSERT_NE(filterRow, nullptr);
    EXPECT_EQ(filterRow->text(QAccessible::Name), "Filter row");
    QStringList names;
    QAccessibleInterface* partner = nullptr;
    for (int index = 0; index < filterRow->childCount(); ++index) {
        QAccessibleInterface* cell = filterRow->child(index);
        names << cell->text(QAccessible::Name);
        if (cell->text(QAccessible::Name) == "Partner") partner = cell;
    }
    EXPECT_EQ(names, (QStringList{"Partner", "DocDate", "Value", "Days", "Curr.", "Paid"}));
    ASSERT_NE(partner, nullptr);
    ASSERT_NE(partner->editableTextInterface(), nullptr);
    EXPECT_EQ(partner->role(), QAccessible::EditableText);
    partner->editableTextInterface()->insertText(0, QStringLiteral("%alf%"));
    EXPECT_EQ(read.grid.model->recordCount(), 2);
    EXPECT_EQ(read.table()->tableInterface()->rowCount(), 2);
    EXPECT_EQ(read.cell(1, 0), "alfa trans");
    EXPECT_EQ(read.child(read.widget->filterBox())->text(QAccessible::Description),
              read.grid.model->filterDescription());
}

TEST(Accessible, TheNavigatorAndTheBoxesReadByName) {
    Read read;
    grid::Navigator* navigator = read.widget->navigator();
    EXPECT_EQ(read.child(navigator->button(grid::NavigatorButton::Next))->text(QAccessible::Name),
              "Next record");
    EXPECT_EQ(read.child(navigator->info())->text(QAccessible::Name), "1 of 4");
    QAccessibleInterface* box = read.child(read.widget->groupByBox());
    EXPECT_EQ(box->text(QAccessible::Name), "Group by box");
    EXPECT_EQ(box->text(QAccessible::Description),
              "Drag a column header here to group by that column");
    read.grid.model->setGrouping({Currency, Partner});
    EXPECT_EQ(box->text(QAccessible::Description), "Grouped by Curr., Partner");
}

// As the focus moves, readers are told the focused cell: selected, and
// focused while the rows have the keyboard.
TEST(Accessible, FocusAndSelectionFollowTheFocusedCell) {
    Read read;
    if (!QAccessible::isActive()) GTEST_SKIP() << "no accessibility bridge: no events";
    read.widget->setWholeRowSelection(false);
    QApplication::setActiveWindow(read.widget.get());
    QWidget* rows = read.widget->rowsArea();
    rows->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->hasFocus(); }));
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Right);
    using Event = std::pair<QAccessible::Event, QString>;
    const auto saw = [](const Event& event) {
        return std::find(sent.begin(), sent.end(), event) != sent.end();
    };
    EXPECT_TRUE(saw(Event{QAccessible::Focus, "Beta SA"}));
    EXPECT_TRUE(saw(Event{QAccessible::Selection, "1/2/2024"}));
    EXPECT_TRUE(saw(Event{QAccessible::Focus, "1/2/2024"}));
    QAccessibleInterface* focused = read.table()->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), "1/2/2024");
    EXPECT_TRUE(focused->state().focused);
    EXPECT_EQ(read.table()->tableInterface()->selectedRows(), QList<int>{1});
}

// The cells a reader asked for are kept while the listing stands and
// dropped when it changes, whether the change was announced to the bridge or
// is found at the next question: random changes against the model's own
// texts, and every cell of an earlier listing gone.
TEST(Accessible, CellsAreKeptUntilTheListingChanges) {
    Read read;
    grid::GridModel& model = *read.grid.model;
    std::mt19937 random(22);
    const auto toggleFirstGroup = [&] {
        if (model.rowCount() > 0 && model.row(0).kind == grid::RowKind::Group)
            model.setExpanded(0, !model.isExpanded(0));
        else
            model.clickSort(Days, false);
    };
    const std::vector<std::function<void()>> changes = {
        [&] {
            const bool filtered = !model.filterValue(Partner).toString().isEmpty();
            model.setFilterValue(Partner, filtered ? QString() : QStringLiteral("%a%"));
        },
        [&] { model.clickSort(int(random() % 4), false); },
        [&] {
            model.setGrouping(model.grouping().empty() ? std::vector<int>{Currency}
                                                       : std::vector<int>{});
        },
        toggleFirstGroup,
        [&] { model.setColumnWidth(Days, model.columnDef(Days).width + 1); },
    };
    for (int step = 0; step < 60; ++step) {
        QAccessibleTableInterface* table = read.table()->tableInterface();
        std::vector<QAccessible::Id> asked;
        // The reference: the table's rows are the listed rows but the group
        // footers, whose cells follow, footer after footer.
        std::vector<int> tableRows, footers;
        for (int row = 0; row < model.rowCount(); ++row)
            (model.row(row).kind == grid::RowKind::GroupFooter ? footers : tableRows)
                .push_back(row);
        ASSERT_EQ(table->rowCount(), int(tableRows.size())) << step;
        const int columns = table->columnCount();
        const int footersIndex = grid::accessibleHeadersIndex + columns * (table->rowCount() + 1);
        ASSERT_EQ(read.table()->childCount(), footersIndex + int(footers.size()) * columns);
        for (int place = 0; place < int(tableRows.size() + footers.size()); ++place)
            for (int column = 0; column < columns; ++column) {
                const bool footer = place >= int(tableRows.size());
                const int row =
                    footer ? footers[size_t(place) - tableRows.size()] : tableRows[size_t(place)];
                const int index =
                    footer ? footersIndex + (place - int(tableRows.size())) * columns + column : -1;
                QAccessibleInterface* cell =
                    footer ? read.table()->child(index) : table->cellAt(place, column);
                ASSERT_EQ(footer ? read.table()->child(index) : table->cellAt(place, column), cell)
                    << "kept while the listing stands";
                asked.push_back(QAccessible::uniqueId(cell));
                const grid::ListedRow& listed = model.row(row);
                const int shown = model.visibleColumns()[size_t(column)];
                const QString expected = listed.kind == grid::RowKind::Group
                                             ? (column == 0 ? model.groupCaption(row) : QString())
                                         : listed.kind == grid::RowKind::Data
                                             ? model.cellText(row, shown)
                                             : model.groupSumText(row, shown);
                ASSERT_EQ(cell->text(QAccessible::Name), expected) << step << ' ' << row;
            }
        changes[random() % changes.size()]();
        read.table()->child(grid::accessibleHeadersIndex);  // the next question
        for (QAccessible::Id id : asked)
            ASSERT_EQ(QAccessible::accessibleInterface(id), nullptr) << "step " << step;
    }
}

// Readers are told what a filter leaves once typing into it pauses, without
// the focus moving: one announcement for a word typed, not one a key.
TEST(Accessible, AFilterTellsTheRowsItLeavesOnceTypingPauses) {
    Read read;
    grid::GridModel& model = *read.grid.model;
    for (const QString& typed :
         {QStringLiteral("%a"), QStringLiteral("%al"), QStringLiteral("%alf%")})
        model.setFilterValue(Partner, typed);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !wt::lastAnnouncement(*read.widget).isEmpty(); }, 3000));
    EXPECT_EQ(wt::lastAnnouncement(*read.widget), "2 of 4 rows");
    model.setFilterValue(Partner, QString());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return wt::lastAnnouncement(*read.widget) == "4 rows"; }, 3000))
        << wt::lastAnnouncement(*read.widget).toStdString();
}

// Down walks onto a group's sums as onto a row, and the current cell stands
// on a sum, so a reader hears one with what it sums.
TEST(Accessible, DownReachesAGroupsSumsStandingOnASum) {
    Read read;
    read.grid.model->setGrouping({Currency});
    read.widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(read.widget.get()));
    QWidget* rows = read.widget->rowsArea();
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Down);
    QAccessibleInterface* cell = read.table()->focusChild();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "100.50");
    EXPECT_EQ(cell->text(QAccessible::Description), "Sum of Curr. : EUR");
}
