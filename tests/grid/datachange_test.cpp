// What the grid lists after its source's rows change: never anything computed
// from the rows before, whichever of the source's signals arrives first, or
// when none arrives at all.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

using namespace gridtest;

// Like a query being opened again: the new rows are in place and the state
// change is announced before the rows are.
class ReopeningSource : public grid::MemorySource {
  public:
    using MemorySource::MemorySource;
    void reopenWith(const std::vector<std::vector<QVariant>>& rows) {
        clear();
        addDocuments(*this, rows);
        emit editStateChanged();
        listedAtStateChange = listedDataRows(*model);
        emit rowsReset();
    }
    const grid::GridModel* model = nullptr;
    std::vector<int> listedAtStateChange;
};

// A grid over a reopening source, in the documents' columns.
struct ReopenedGrid {
    explicit ReopenedGrid(const std::vector<std::vector<QVariant>>& rows)
        : source(documentColumns()), model(source) {
        addDocuments(source, rows);
        source.model = &model;
        model.setLocale(usLocale());
        model.setColumns(documentGridColumns());
    }
    ReopeningSource source;
    grid::GridModel model;
};

std::vector<QVariant> document(const QString& partner, double value) {
    return {partner, day(2024, 1, 5), value, 3, "EUR", false};
}

TEST(DataChange, AReopenedSourceIsListedFromItsNewRowsBeforeItsRowsAreAnnounced) {
    ReopenedGrid grid({document("Alfa SRL", 1), document("Beta SA", 2)});
    auto& [source, model] = grid;
    model.setFilterValue(Partner, "%alf%");
    model.setFooterSums({{"val", Value}});
    ASSERT_EQ(listedDataRows(model), std::vector<int>{0});

    // More distinct texts than before: the verdicts of the first rows were
    // judged for three ids only.
    source.reopenWith({document("Gamma", 10), document("Delta", 20), document("Epsilon", 30),
                       document("Alfa Nord", 40), document("Zeta", 50), document("alfa sud", 60)});

    EXPECT_EQ(source.listedAtStateChange, (std::vector<int>{3, 5}));
    EXPECT_EQ(listedDataRows(model), (std::vector<int>{3, 5}));
    EXPECT_EQ(model.footerSumText(Value), "100.00");
    EXPECT_EQ(model.navigatorText(), "1 of 2");
}

TEST(DataChange, RowsChangedWithoutAnySignalAreListedAtTheNextLook) {
    DocumentGrid grid({document("Alfa SRL", 1), document("Beta SA", 2)});
    grid.model->setSort({{Value, true}});
    grid.model->setGrouping({Currency});
    grid.model->expandAll();
    grid.source->addRow(document("Gamma", 3));  // emits nothing

    EXPECT_EQ(listing(*grid.model),
              (std::vector<std::string>{"G0 Curr. : EUR", "D1 2", "D1 1", "D1 0", "F0"}));
    EXPECT_EQ(grid.model->navigatorText(), "1 of 3") << "the group row keeps the focus";
}

// A Search closes the report and runs it again: the rows are gone for a
// moment, and come back in another order, some of them changed.
TEST(DataChange, AReopenedSourceKeepsTheFocusedAndTheBookmarkedRecord) {
    ReopenedGrid grid({document("Alfa SRL", 1), document("Beta SA", 2), document("Gamma", 3),
                       document("Delta", 4)});
    auto& [source, model] = grid;
    model.setFocusedRow(1);  // Beta SA
    model.saveBookmark();
    model.setFocusedRow(2);  // Gamma

    source.reopenWith({});
    EXPECT_EQ(model.focusedRow(), -1);
    source.reopenWith({document("Delta", 4), document("Gamma", 3), document("Epsilon", 5),
                       document("Beta SA", 2)});

    EXPECT_EQ(model.focusedDataRow(), 1) << "Gamma";
    EXPECT_EQ(model.bookmarkedRow(), 3) << "Beta SA";
}

// A Search with other dates changes some values of every record: the key
// fields name the record, wherever it lands (NULL is a key value too).
TEST(DataChange, KeyFieldsFindTheFocusedAndTheBookmarkedRecordWhoseOtherValuesChanged) {
    const auto keyed = [](const QVariant& partner, int month, double value, int days) {
        return std::vector<QVariant>{partner, day(2024, month, 5), value, days, "EUR", false};
    };
    ReopenedGrid grid({keyed("Alfa SRL", 1, 1, 3), keyed("Beta SA", 1, 2, 3),
                       keyed(QVariant(), 1, 3, 3), keyed("Gamma", 1, 4, 3)});
    auto& [source, model] = grid;
    model.setKeyFields({"PARTENER", "Data_Doc"});
    model.setFocusedRow(2);  // the one without a partner
    model.saveBookmark();
    model.setFocusedRow(3);  // Gamma of January

    source.reopenWith({});
    source.reopenWith({keyed("Gamma", 2, 4, 33), keyed("Gamma", 1, 40, 33),
                       keyed("Beta SA", 1, 20, 33), keyed("Delta", 1, 5, 33),
                       keyed(QVariant(), 1, 30, 33), keyed("Alfa SRL", 1, 10, 33)});

    EXPECT_EQ(model.focusedDataRow(), 1) << "Gamma of January";
    EXPECT_EQ(model.bookmarkedRow(), model.listedRowOf(4)) << "the one without a partner";
}

// The record being edited keeps the focus whatever is typed into it, its key
// fields included, and after it is saved; also where the sort moves it. A
// new row is such a record from its first key on.
TEST(DataChange, TheRecordBeingEditedKeepsTheFocusWhenItsKeyIsTyped) {
    struct Case {
        const char* what;
        bool newRow;
    };
    for (const Case& c : {Case{"edited", false}, Case{"new", true}}) {
        SCOPED_TRACE(c.what);
        DocumentGrid grid({document("Alfa SRL", 1), document("Beta SA", 2), document("Gamma", 3)});
        grid::MemorySource& source = *grid.source;
        grid::GridModel& model = *grid.model;
        source.setReadOnly(false);
        model.setKeyFields({"partener", "data_doc"});
        model.setSort({{Partner, false}});
        model.setFocusedRow(1);  // Beta SA
        if (c.newRow) {
            source.append();
            model.setFocusedRow(model.listedRowOf(source.editRow()));
        } else {
            source.edit(1);
        }
        const int edited = source.editRow();

        source.setValue(Partner, "Omega");
        EXPECT_EQ(model.focusedDataRow(), edited) << "typed";
        source.setValue(DocDate, day(2024, 2, 1));
        source.setValue(Value, 7.0);
        source.post();
        EXPECT_EQ(model.focusedDataRow(), edited) << "saved";
        EXPECT_EQ(model.focusedRow(), model.rowCount() - 1) << "sorted last";
    }
}

// Editing starts and ends without new rows: a record edited again, after a
// cancel under a filter that hides it, has the focus again, not its group.
TEST(DataChange, ARecordEditedAgainAfterACancelHasTheFocusAgain) {
    DocumentGrid grid({document("Alfa SRL", 1), document("Beta SA", 2)});
    grid::MemorySource& source = *grid.source;
    grid::GridModel& model = *grid.model;
    source.setReadOnly(false);
    model.setKeyFields({"partener"});
    model.setGrouping({Currency});
    model.expandAll();
    model.setFilterValue(Partner, "Gamma");  // hides all but the row being edited
    source.edit(0);
    model.setFocusedRow(model.listedRowOf(0));
    source.setValue(Partner, "Omega");
    source.cancel();
    EXPECT_EQ(model.rowCount(), 0);

    source.edit(0);
    EXPECT_EQ(model.focusedDataRow(), 0);
}

// The view as the user left it survives a Search: the filter, the sort, the
// grouping, and a group expanded by hand where its value is there again.
TEST(DataChange, AReopenedSourceKeepsTheViewAndTheExpandedGroups) {
    ReopenedGrid grid({document("Alfa SRL", 1), document("Beta SA", 2)});
    auto& [source, model] = grid;
    model.setFilterValue(Value, "1");
    model.clickSort(Value, false);
    model.setGrouping({Partner});
    model.setExpanded(0, true);  // Alfa SRL

    source.reopenWith({});
    source.reopenWith({document("Zeta", 1), document("Alfa SRL", 1), document("Alfa SRL", 2)});

    EXPECT_EQ(listing(model), (std::vector<std::string>{"G0 Partner : Alfa SRL", "D1 1", "F0",
                                                        "G0 Partner : Zeta", "F0"}));
    EXPECT_EQ(model.filterDescription(), "[Value] = 1");
}

}  // namespace
