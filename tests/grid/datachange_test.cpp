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

std::vector<QVariant> document(const QString& partner, double value) {
    return {partner, day(2024, 1, 5), value, 3, "EUR", false};
}

TEST(DataChange, AReopenedSourceIsListedFromItsNewRowsBeforeItsRowsAreAnnounced) {
    ReopeningSource source(documentColumns());
    addDocuments(source, {document("Alfa SRL", 1), document("Beta SA", 2)});
    grid::GridModel model(source);
    source.model = &model;
    model.setLocale(usLocale());
    model.setColumns(documentGridColumns());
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
    EXPECT_EQ(grid.model->navigatorText(), "1 of 3");
}

}  // namespace
