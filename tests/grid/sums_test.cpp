// Sums in the footer and the group footers, and their display format.
#include "grid/sums.h"

#include <gtest/gtest.h>

#include "core/infinitedate.h"
#include "fixtures.h"
#include "grid/format.h"

using namespace gridtest;

namespace {

TEST(FormatSum, ShowsGroupedDigitsAndTwoDecimals) {
    const QLocale us = usLocale();
    const QLocale romanian(QLocale::Romanian, QLocale::Romania);
    const struct {
        double value;
        QLocale locale;
        const char* expected;
    } cases[] = {
        {-1234.5, us, "-1,234.50"},
        {0.0, us, "0.00"},
        {98765.432, us, "98,765.43"},
        {-0.5, us, "-0.50"},
        {0.004, us, "0.00"},
        {-0.004, us, "0.00"},  // rounds to zero: no sign
        {-0.006, us, "-0.01"},
        {999.999, us, "1,000.00"},
        {-1234.5, romanian, "-1.234,50"},
        {1234.5, QLocale::c(), "1,234.50"},  // grouped even where the locale omits it
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid::formatSum(c.value, c.locale).toStdString(), c.expected) << c.value;
    EXPECT_EQ(grid::formatSum(std::nan(""), us), "NaN");
}

TEST(Sum, StaysExactWhereNaiveAdditionLosesCents) {
    grid::Sum sum;
    for (double value : {1e15, 0.01, -1e15}) sum.addFloat(value);
    EXPECT_DOUBLE_EQ(sum.total(false, 0)->approximate, 0.01);
    EXPECT_FALSE(grid::Sum().total(false, 0).has_value());
    EXPECT_FALSE(grid::Sum().total(true, 2).has_value());
}

// Values show exactly, never in exponent form, and dates before Christ and
// the infinite ones as PostgreSQL names them.
TEST(FormatValue, ShowsEveryValueAsTheDatabaseHoldsIt) {
    using grid::FieldType;
    const QLocale us = usLocale();
    const QLocale romanian(QLocale::Romanian, QLocale::Romania);
    const struct {
        FieldType type;
        QVariant value;
        QLocale locale;
        const char* shown;
    } cases[] = {
        {FieldType::Float, QVariant::fromValue(wt::Decimal(999999999999999999, 2)), us,
         "9999999999999999.99"},
        {FieldType::Float, QVariant::fromValue(wt::Decimal(-150, 2)), romanian, "-1,5"},
        {FieldType::Float, QVariant::fromValue(wt::Decimal(wt::units::kNaN, 2)), us, "NaN"},
        {FieldType::Float, 1e16, us, "10000000000000000"},
        {FieldType::Float, 0.1, us, "0.1"},
        {FieldType::Float, -0.0, us, "0"},
        {FieldType::Float, 1e-7, us, "0.0000001"},
        {FieldType::Float, std::nan(""), us, "NaN"},
        {FieldType::Float, -HUGE_VAL, us, "-Infinity"},
        {FieldType::Date, QDate(-4714, 11, 24), us, "11/24/4714 BC"},
        {FieldType::Date, QDate(-1, 2, 29), us, "2/29/1 BC"},  // 1 BC was a leap year
        {FieldType::Date, QDate(2024, 6, 1), us, "6/1/2024"},
        {FieldType::Date, QVariant::fromValue(wt::InfiniteDate{true}), us, "infinity"},
        {FieldType::Date, QVariant::fromValue(wt::InfiniteDate{false}), us, "-infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid::formatValue(c.type, c.value, c.locale).toStdString(), c.shown) << c.shown;
    EXPECT_EQ(grid::readDay("11/24/4714 BC", us), QDate(-4714, 11, 24).toJulianDay());
    EXPECT_EQ(grid::readDay(" INFINITY ", us), wt::days::kInfinity);
    EXPECT_EQ(grid::readDecimal("9999999999999999.99", us), wt::Decimal(999999999999999999, 2));
    EXPECT_EQ(grid::readDecimal("1,5", romanian), wt::Decimal(15, 1));
}

// Units of exact columns add in 128 bits and show to the cent, rounded half
// away from zero; NaN and the infinities say what they make of the sum.
TEST(Sum, OfExactUnitsShowsWhatTheyComeTo) {
    using namespace wt::units;
    constexpr qint64 largest = 999999999999999999;  // 9999999999999999.99
    const struct {
        std::vector<qint64> units;
        int scale;
        const char* expected;
    } cases[] = {
        {{largest, largest}, 2, "19,999,999,999,999,999.98"},
        {{largest, -largest, 1}, 2, "0.01"},
        {{300, 301}, 2, "6.01"},
        {std::vector<qint64>(1000, largest), 2, "9,999,999,999,999,999,990.00"},
        {{5}, 3, "0.01"},
        {{-5}, 3, "-0.01"},
        {{49}, 4, "0.00"},
        {{-49}, 4, "0.00"},
        {{1234567}, 0, "1,234,567.00"},
        {{100, kNaN, 200}, 2, "NaN"},
        {{kInfinity, 1}, 2, "Infinity"},
        {{kMinusInfinity, largest}, 2, "-Infinity"},
        {{kInfinity, kMinusInfinity}, 2, "NaN"},
    };
    for (const auto& c : cases) {
        grid::Sum sum;
        for (qint64 units : c.units) sum.addUnits(units);
        EXPECT_EQ(grid::formatSum(*sum.total(true, c.scale), usLocale()).toStdString(), c.expected)
            << c.units.front() << " ... (" << c.units.size() << " values)";
        // The footer of a filter that leaves out a few records takes them
        // out of the sum of all: NaN and the infinities taken out too.
        for (qint64 leftOut : {kNaN, kInfinity, kMinusInfinity, largest, qint64(-1)}) {
            grid::Sum taken = sum;
            taken.addUnits(leftOut);
            taken.subtractUnits(leftOut);
            EXPECT_EQ(grid::formatSum(*taken.total(true, c.scale), usLocale()).toStdString(),
                      c.expected)
                << c.units.front() << " ... with " << leftOut << " taken out";
        }
    }
    grid::Sum none;
    none.addUnits(kNaN);
    none.subtractUnits(kNaN);
    EXPECT_FALSE(none.total(true, 2).has_value()) << "all taken out: no sum";
}

// Two partners in two currencies, one value missing.
std::vector<std::vector<QVariant>> ledger() {
    return {
        {"Alfa", day(2024, 1, 1), 100.25, 1, "EUR", true},      // 0
        {"Beta", day(2024, 1, 2), -50.0, 2, "LEI", false},      // 1
        {"Alfa", day(2024, 1, 3), 10.0, 3, "LEI", true},        // 2
        {"Alfa", day(2024, 1, 4), QVariant(), 4, "EUR", true},  // 3
        {"Beta", day(2024, 1, 5), 1000.0, 5, "EUR", false},     // 4
    };
}

struct SummedGrid : DocumentGrid {
    SummedGrid() : DocumentGrid(ledger()) {
        // The value summed under its own column, and the days under "Curr.".
        model->setFooterSums({{"val", Value}, {"zile", Currency}});
        model->setGroupSums({{"val", Value}, {"zile", Currency}});
    }
};

TEST(FooterSums, CoverTheRowsThatPassTheFilter) {
    SummedGrid grid;
    EXPECT_EQ(grid.model->footerSumText(Value), "1,060.25");
    EXPECT_EQ(grid.model->footerSumText(Currency), "15.00");
    EXPECT_EQ(grid.model->footerSumText(Days), "") << "no item under this column";
    grid.model->setFilterValue(Currency, "eur");
    EXPECT_EQ(grid.model->footerSumText(Value), "1,100.25");
    grid.model->setFilterValue(Partner, "nobody");
    EXPECT_EQ(grid.model->footerSumText(Value), "") << "a sum over no rows is empty";
    EXPECT_FALSE(grid.model->footerSum(Value).has_value());
}

// The footer over every record is kept while order and items stay; other
// items under the columns sum anew.
TEST(FooterSums, FollowOtherItemsAfterTheFilterIsEmptied) {
    SummedGrid grid;
    grid.model->setFilterValue(Currency, "eur");
    grid.model->setFilterValue(Currency, "");
    grid.model->setFooterSums({{"zile", Value}});
    grid.model->setFilterValue(Currency, "eur");
    grid.model->setFilterValue(Currency, "");
    EXPECT_EQ(grid.model->footerSumText(Value), "15.00");
    EXPECT_EQ(grid.model->footerSumText(Currency), "");
}

TEST(FooterSums, OfOnlyNullValuesIsEmpty) {
    SummedGrid grid;
    grid.model->setFilterValue(Days, "4");
    EXPECT_EQ(grid.model->footerSumText(Value), "");
    EXPECT_EQ(grid.model->footerSumText(Currency), "4.00");
}

TEST(GroupSums, ShowInEveryGroupFooterAndFollowTheFilter) {
    SummedGrid grid;
    grid.model->setGrouping({Partner});
    grid.model->expandAll();
    std::map<std::string, std::string> footers;
    for (int i = 0; i < grid.model->rowCount(); ++i)
        if (grid.model->row(i).kind == grid::RowKind::GroupFooter)
            footers[grid.model->groupValue(i).toString().toStdString()] =
                grid.model->groupSumText(i, Value).toStdString();
    EXPECT_EQ(footers,
              (std::map<std::string, std::string>{{"Alfa", "110.25"}, {"Beta", "950.00"}}));

    grid.model->setFilterValue(Currency, "LEI");
    std::vector<std::string> sums;
    for (int i = 0; i < grid.model->rowCount(); ++i)
        if (grid.model->row(i).kind == grid::RowKind::GroupFooter)
            sums.push_back(grid.model->groupSumText(i, Value).toStdString());
    EXPECT_EQ(sums, (std::vector<std::string>{"10.00", "-50.00"}));
}

TEST(GroupSums, NestAtEveryLevel) {
    SummedGrid grid;
    grid.model->setGrouping({Partner, Currency});
    grid.model->expandAll();
    std::vector<std::string> footers;
    for (int i = 0; i < grid.model->rowCount(); ++i)
        if (grid.model->row(i).kind == grid::RowKind::GroupFooter)
            footers.push_back(
                QStringLiteral("%1 %2 %3")
                    .arg(grid.model->row(i).level)
                    .arg(grid.model->groupValue(i).toString(), grid.model->groupSumText(i, Value))
                    .toStdString());
    EXPECT_EQ(footers,
              (std::vector<std::string>{"1 EUR 100.25", "1 LEI 10.00", "0 Alfa 110.25",
                                        "1 EUR 1,000.00", "1 LEI -50.00", "0 Beta 950.00"}));
}

// Sums shown under no column, and sums of a part of the records: what a
// chart of the footer's figures reads (footerItemTotal), from the same pass
// over the rows that pass the filter.
TEST(FooterSums, OfItemsUnderNoColumnAndOfPartsFollowTheFilter) {
    SummedGrid grid;
    const std::vector<grid::SumItem> items = {
        {"val", Value},                      // 0: shown, as before
        {"val", -1, "moneda", "EUR"},        // 1: the euros alone, shown nowhere
        {"val", -1, "moneda", "LEI"},        // 2
        {"zile", -1, "achitat", true},       // 3: a part of a yes/no column
        {"val", -1, "moneda", "USD"},        // 4: a part no record is in
        {"val", -1, "no_such_column", "x"},  // 5: a part of a column the source lacks
        {"moneda", -1},                      // 6: a text is not summed
    };
    grid.model->setFooterSums(items);
    const auto sums = [&] {
        std::vector<std::string> texts;
        for (int item = 0; item < int(items.size()); ++item) {
            const std::optional<grid::Total> sum = grid.model->footerItemTotal(item);
            texts.push_back(sum ? grid::formatSum(*sum, usLocale()).toStdString() : "-");
        }
        return texts;
    };
    const struct {
        int filtered;
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {Partner, "", {"1,060.25", "1,100.25", "-40.00", "8.00", "-", "-", "-"}},
        {Partner, "alfa", {"110.25", "100.25", "10.00", "8.00", "-", "-", "-"}},
        {Partner, "beta", {"950.00", "1,000.00", "-50.00", "-", "-", "-", "-"}},
        {Partner, "nobody", {"-", "-", "-", "-", "-", "-", "-"}},
    };
    for (const auto& c : cases) {
        grid.model->setFilterValue(c.filtered, c.text);
        EXPECT_EQ(sums(), c.expected) << c.text;
    }
    EXPECT_EQ(grid.model->footerSumText(Value), "") << "as before: the item under the column";
    EXPECT_FALSE(grid.model->footerItemTotal(int(items.size())).has_value());
    grid.model->setFilterValue(Partner, "");
    grid.model->setGrouping({Currency});
    EXPECT_EQ(sums()[1], "1,100.25") << "the footer of a grouped grid";
}

}  // namespace
