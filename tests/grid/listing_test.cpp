// What the grid lists: sort order, groups with their footers, counting
// positions, focus and the navigator's information panel.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "grid/stepprogress.h"

using namespace gridtest;
using grid::RowKind;

namespace {

// Ties on partner ("alfa", "Zeta") and on value (5.0 three times) test stable sorting, and "Émile"
// tests collation against plain ASCII.
std::vector<std::vector<QVariant>> documents() {
    return {
        {"Zeta", day(2024, 1, 3), 5.0, 2, "EUR", true},   // 0
        {"alfa", day(2024, 1, 1), 1.0, 1, "LEI", false},  // 1
        {"Émile", day(2024, 1, 2), 5.0, 3, "EUR", true},  // 2
        {"alfa", day(2024, 1, 2), 2.0, 2, "EUR", true},   // 3
        {"Zeta", day(2024, 1, 1), 5.0, 1, "LEI", false},  // 4
    };
}

// Ascending by partner gives alfa 1, alfa 3, Émile 2, Zeta 0, Zeta 4: case is ignored, É falls
// between a and Z, and ties keep source order. Descending keeps ties in source order too (0 before
// 4, 1 before 3). A plain click on Value drops the partner sort.
TEST(Sorting, FollowsTheUsersCollationAndKeepsTiesInSourceOrder) {
    DocumentGrid grid(documents());
    EXPECT_EQ(listedDataRows(*grid.model), (std::vector<int>{0, 1, 2, 3, 4})) << "source order";
    grid.model->clickSort(Partner, false);
    EXPECT_EQ(listedDataRows(*grid.model), (std::vector<int>{1, 3, 2, 0, 4}));
    grid.model->clickSort(Partner, false);
    EXPECT_EQ(grid.model->sortOrder(Partner), grid::SortOrder::Descending);
    EXPECT_EQ(listedDataRows(*grid.model), (std::vector<int>{0, 4, 2, 1, 3}));
    grid.model->clickSort(Value, false);
    EXPECT_EQ(grid.model->sortOrder(Partner), grid::SortOrder::None);
    EXPECT_EQ(listedDataRows(*grid.model), (std::vector<int>{1, 3, 0, 2, 4}));
}

// The second argument adds DocDate as a further key. The value-5 rows are then ordered by date: 4
// (1 Jan), 2 (2 Jan), 0 (3 Jan). Clicking DocDate again reverses only that key, giving 0, 2, 4,
// while Value stays ascending.
TEST(Sorting, AddsFurtherKeysAndReversesThemInPlace) {
    DocumentGrid grid(documents());
    grid.model->clickSort(Value, false);
    grid.model->clickSort(DocDate, true);
    EXPECT_EQ(listedDataRows(*grid.model), (std::vector<int>{1, 3, 4, 2, 0}));
    grid.model->clickSort(DocDate, true);
    EXPECT_EQ(grid.model->sortOrder(Value), grid::SortOrder::Ascending);
    EXPECT_EQ(listedDataRows(*grid.model), (std::vector<int>{1, 3, 0, 2, 4}));
}

// The appended all-null row has index 5; for every field type it comes first ascending and last
// descending.
TEST(Sorting, PutsNullsFirstAscending) {
    auto rows = documents();
    rows.push_back({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    DocumentGrid grid(rows);
    for (int column : {Partner, DocDate, Value, Days, Currency, Paid}) {
        grid.model->setSort({{column, false}});
        EXPECT_EQ(listedDataRows(*grid.model).front(), 5) << column;
        grid.model->setSort({{column, true}});
        EXPECT_EQ(listedDataRows(*grid.model).back(), 5) << column;
    }
}

// The first ordering of many distinct texts by ICU's keys (names with
// diacritics: ASCII ones take the cheap keys) says how far it is; until it
// ends, whatever a repaint reads is the listing as it was.
TEST(Grouping, TheFirstOrderingOfManyTextsReportsAndLeavesTheListingAsItWas) {
    // It reads the model from inside the progress callback, the way a repaint during the ordering
    // would, and keeps the caption and counts it sees.
    struct Listener : grid::StepProgress {
        explicit Listener(const grid::GridModel& model) : model(model) {}
        void advanced(const QString&, std::size_t done, std::size_t total) override {
            reports.push_back({done, total});
            seen.push_back(model.groupCaption(0) + " levels " +
                           QString::number(model.levelCount()) + " rows " +
                           QString::number(model.rowCount()));
        }
        const grid::GridModel& model;
        std::vector<std::pair<std::size_t, std::size_t>> reports;
        QStringList seen;
    };
    std::vector<std::vector<QVariant>> rows;
    // 40000 distinct partner texts that all start with a non-ASCII letter, with currencies
    // alternating so EUR and LEI get 20000 rows each.
    for (int i = 0; i < 40000; ++i)
        rows.push_back(
            {QStringLiteral("Ș%1").arg(i), day(2024, 1, 1), 1.0, 1, i % 2 ? "EUR" : "LEI", true});
    DocumentGrid grid(rows);
    grid.model->setGrouping({Currency});
    Listener listener(*grid.model);
    const grid::StepProgressScope scope(listener);

    grid.model->groupBy(Partner, 1);
    ASSERT_GE(listener.reports.size(), 2u);
    const auto [lastDone, total] = listener.reports.back();
    EXPECT_EQ(lastDone, total) << "the end is reported";
    for (const auto& [done, reported] : listener.reports) {
        EXPECT_EQ(reported, total);
        EXPECT_LE(done, total);
    }
    // Every report saw the one-level grouping: EUR first and four rows, i.e. two collapsed groups
    // with their footers.
    EXPECT_EQ(listener.seen.front(), "Curr. : EUR levels 1 rows 4");
    EXPECT_EQ(listener.seen.count(listener.seen.front()), listener.seen.size());
    EXPECT_EQ(grid.model->levelCount(), 2);

    listener.reports.clear();
    // Sorting by the column already ordered reports nothing, since the ordering is reused.
    grid.model->clickSort(Partner, false);
    EXPECT_TRUE(listener.reports.empty()) << "the ordering is kept for the data's generation";

    // The reload brings a new row in (40001 records) but still no report reaches the listener.
    grid.source->addRow({"P", day(2024, 1, 1), 1.0, 1, "EUR", true});
    grid.source->reload();
    EXPECT_EQ(grid.model->recordCount(), 40001);
    EXPECT_TRUE(listener.reports.empty())
        << "ordered anew while the rows are listed anew, the model is half made: no repaint";
}

TEST(Grouping, ListsGroupRowsDataAndFootersNested) {
    DocumentGrid grid(documents());
    grid.model->setGrouping({Currency, Partner});
    EXPECT_EQ(listing(*grid.model),
              (std::vector<std::string>{"G0 Curr. : EUR", "F0", "G0 Curr. : LEI", "F0"}))
        << "groups start collapsed, their footers still shown";
    grid.model->expandAll();
    EXPECT_EQ(listing(*grid.model),
              (std::vector<std::string>{"G0 Curr. : EUR", "G1 Partner : alfa", "D2 3", "F1",
                                        "G1 Partner : Émile", "D2 2", "F1", "G1 Partner : Zeta",
                                        "D2 0", "F1", "F0", "G0 Curr. : LEI", "G1 Partner : alfa",
                                        "D2 1", "F1", "G1 Partner : Zeta", "D2 4", "F1", "F0"}));
    // A collapsed group is followed directly by its own footer.
    grid.model->setExpanded(0, false);
    EXPECT_EQ(listing(*grid.model)[1], "F0");
    grid.model->setExpanded(0, true);
    EXPECT_EQ(listing(*grid.model)[1], "G1 Partner : alfa");
    grid.model->collapseAll();
    EXPECT_EQ(grid.model->rowCount(), 4);
}

// A Full Expand, or an export, which expands every group, is for the grouping
// of the time: a grouping made afterwards starts collapsed like any other.
TEST(Grouping, ANewGroupingStartsCollapsedAfterAFullExpand) {
    // In each case the grouping in effect when expandAll ran is replaced, so the new one lists no
    // data rows.
    const std::vector<std::pair<const char*, std::function<void(grid::GridModel&)>>> regroupings = {
        {"another column", [](grid::GridModel& model) { model.setGrouping({Partner}); }},
        {"a second level", [](grid::GridModel& model) { model.groupBy(Partner, 1); }},
        {"a level taken out",
         [](grid::GridModel& model) {
             model.groupBy(Partner, 0);
             model.expandAll();
             model.ungroup(Partner, -1);
         }},
    };
    for (const auto& [name, regroup] : regroupings) {
        DocumentGrid grid(documents());
        grid.model->setGrouping({Currency});
        grid.model->expandAll();
        regroup(*grid.model);
        EXPECT_EQ(listedDataRows(*grid.model), std::vector<int>{}) << name;
    }
}

// Two clicks make Currency descending, so LEI comes first. Inside LEI, by value: 1 (row 1), 5 (row
// 4); inside EUR: 2 (row 3), then 5 for rows 0 and 2 in source order.
TEST(Grouping, OrdersGroupsDescendingWhenTheirColumnIsSortedSo) {
    DocumentGrid grid(documents());
    grid.model->setGrouping({Currency});
    grid.model->clickSort(Currency, false);
    grid.model->clickSort(Currency, false);
    EXPECT_EQ(grid.model->groupCaption(0), "Curr. : LEI");
    grid.model->clickSort(Value, false);
    EXPECT_EQ(grid.model->sortOrder(Currency), grid::SortOrder::Descending)
        << "a sort by another column keeps the groups' order";
    grid.model->expandAll();
    EXPECT_EQ(listedDataRows(*grid.model), (std::vector<int>{1, 4, 3, 0, 2}));
}

TEST(Grouping, KeepsExpandedGroupsOverAFilterChange) {
    DocumentGrid grid(documents());
    grid.model->setGrouping({Currency});
    // Collapsed, the listing is EUR group, footer, LEI group, footer, so row 2 is the LEI group.
    // Only the Zeta rows pass the filter: row 4 shows under LEI, while row 0 keeps the EUR group
    // listed but stays collapsed.
    grid.model->setExpanded(2, true);  // LEI
    grid.model->setFilterValue(Partner, "zeta");
    EXPECT_EQ(listing(*grid.model),
              (std::vector<std::string>{"G0 Curr. : EUR", "F0", "G0 Curr. : LEI", "D1 4", "F0"}));
}

// The second argument is the level where the column is inserted; grouped columns leave
// visibleColumns. Ungrouping Currency at 1 shows it again right after DocDate, while Partner,
// still grouped, stays hidden.
TEST(Grouping, HidesGroupedColumnsAndShowsThemAgainWhereDropped) {
    DocumentGrid grid(documents());
    grid.model->groupBy(Currency, 0);
    grid.model->groupBy(Partner, 0);
    EXPECT_EQ(grid.model->grouping(), (std::vector<int>{Partner, Currency}));
    EXPECT_EQ(grid.model->visibleColumns(), (std::vector<int>{DocDate, Value, Days, Paid}));
    grid.model->groupBy(Partner, 1);
    EXPECT_EQ(grid.model->grouping(), (std::vector<int>{Currency, Partner}));
    grid.model->ungroup(Currency, 1);
    EXPECT_EQ(grid.model->visibleColumns(),
              (std::vector<int>{DocDate, Currency, Value, Days, Paid}));
}

TEST(Positions, CountGroupRowsButNotFooters) {
    DocumentGrid grid(documents());
    grid.model->setGrouping({Currency});
    grid.model->expandAll();
    std::vector<int> positions;
    for (int i = 0; i < grid.model->rowCount(); ++i)
        positions.push_back(grid.model->row(i).position);
    // EUR group, three rows, footer, LEI group, two rows, footer.
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, -1, 4, 5, 6, -1}));
}

// The value filter "5" leaves rows 0, 2 and 4, numbered 0 to 2 as listed, not by their source
// rows.
TEST(Positions, FollowTheListNotTheData) {
    DocumentGrid grid(documents());
    grid.model->clickSort(Value, false);
    grid.model->setFilterValue(Value, "5");
    for (int i = 0; i < grid.model->rowCount(); ++i) EXPECT_EQ(grid.model->row(i).position, i);
}

// With the filter "5", rows 0, 2 and 4 remain and the focused row 2 is the second of them. The
// filter "1" leaves only row 1, so the focus moves to it. The filter "7" matches nothing, which
// leaves no focus at all.
TEST(Navigator, ShowsTheFocusedRecordAndTheRecordCount) {
    DocumentGrid grid(documents());
    EXPECT_EQ(grid.model->navigatorText(), "1 of 5") << "the first row takes the focus";
    grid.model->setFocusedRow(2);
    EXPECT_EQ(grid.model->navigatorText(), "3 of 5");
    grid.model->setFilterValue(Value, "5");
    EXPECT_EQ(grid.model->navigatorText(), "2 of 3") << "the focused row stays focused";
    grid.model->setFilterValue(Value, "1");
    EXPECT_EQ(grid.model->navigatorText(), "1 of 1") << "a filtered-out focus goes to the top";
    grid.model->setFilterValue(Value, "7");
    EXPECT_EQ(grid.model->navigatorText(), "0 of 0");
    EXPECT_EQ(grid.model->focusedRow(), -1);
}

// The record number counts the records hidden in the collapsed EUR group above, so the LEI group
// row is 4th. After the currency order is reversed, LEI comes first and the focus follows the
// group to row 0.
TEST(Navigator, CountsRecordsInCollapsedGroups) {
    DocumentGrid grid(documents());
    grid.model->setGrouping({Currency});
    grid.model->setFocusedRow(2);  // the LEI group, after three EUR records
    EXPECT_EQ(grid.model->navigatorText(), "4 of 5");
    grid.model->clickSort(Currency, false);
    grid.model->clickSort(Currency, false);
    EXPECT_EQ(grid.model->focusedRow(), 0) << "the focused group stays focused";
    EXPECT_EQ(grid.model->navigatorText(), "1 of 5");
}

// In en_US the date reads 12/31/2024, 1234.5 has no group separator and true reads "True". Null
// cells give empty text and an invalid QVariant.
TEST(Cells, ShowValuesInTheLocaleAndGiveTypedValues) {
    DocumentGrid grid({{"Alfa", day(2024, 12, 31), 1234.5, 7, "EUR", true},
                       {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}});
    const std::vector<std::string> first = {"Alfa", "12/31/2024", "1234.5", "7", "EUR", "True"};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(grid.model->cellText(0, column).toStdString(), first[size_t(column)]);
        EXPECT_EQ(grid.model->cellText(1, column), "");
        EXPECT_FALSE(grid.model->cellValue(1, column).isValid());
    }
    EXPECT_EQ(grid.model->cellValue(0, DocDate), day(2024, 12, 31));
    EXPECT_EQ(grid.model->cellValue(0, Value).typeId(), QMetaType::Double);
}

// After reload, the new row 5, "ALFA", passes the "alfa" filter, because the text filter ignores
// case.
TEST(Source, ChangedRowsAreListedAnew) {
    DocumentGrid grid(documents());
    grid.model->setFilterValue(Partner, "alfa");
    grid.source->addRow({"ALFA", day(2024, 1, 9), 9.0, 9, "USD", false});
    grid.source->reload();
    EXPECT_EQ(listedDataRows(*grid.model), (std::vector<int>{1, 3, 5}));
}

}  // namespace
