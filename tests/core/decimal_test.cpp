// Exact numbers as PostgreSQL writes a numeric: read into units of a scale
// and written back whole.
#include "core/decimal.h"

#include <gtest/gtest.h>

namespace {

TEST(Decimal, ReadsTheServersTextIntoUnitsAndWritesItBackWhole) {
    using namespace wt::units;
    const struct {
        const char* text;
        int scale;
        std::optional<qint64> units;  // nullopt: more digits than the scale holds
        const char* written;
    } cases[] = {
        {"9999999999999999.99", 2, 999999999999999999, "9999999999999999.99"},
        {"-9999999999999999.99", 2, -999999999999999999, "-9999999999999999.99"},
        {"600.00", 2, 60000, "600"},
        {"0.10", 2, 10, "0.1"},
        {"-0.01", 2, -1, "-0.01"},
        {"-0.00", 2, 0, "0"},
        {"4.950000", 6, 4950000, "4.95"},
        {"4.950000", 2, 495, "4.95"},  // trailing zeros are no decimals
        {"1.005", 2, std::nullopt, nullptr},
        {"10000000000000000000", 0, std::nullopt, nullptr},
        {"123456789012345678", 0, 123456789012345678, "123456789012345678"},
        {"NaN", 2, kNaN, "NaN"},
        {"Infinity", 2, kInfinity, "Infinity"},
        {"-Infinity", 2, kMinusInfinity, "-Infinity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<wt::DecimalText> read = wt::parseDecimalText(c.text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(wt::unitsAt(*read, c.scale), c.units);
        if (c.units) {
            EXPECT_EQ(wt::Decimal(*c.units, c.scale).toString(), c.written);
        }
    }
    for (const char* text : {"", "1e16", "1,5", "--1", "1.2.3", ".", "nan", "12a"})
        EXPECT_FALSE(wt::parseDecimalText(text).has_value()) << text;
}

TEST(Decimal, ComparesByValueAndSortsTheSpecialValuesAsTheServerDoes) {
    using wt::Decimal;
    using namespace wt::units;
    EXPECT_EQ(Decimal(150, 2), Decimal(15, 1));
    EXPECT_EQ(Decimal(kNaN, 2), Decimal(kNaN, 0));
    EXPECT_FALSE(Decimal(1, 2) == Decimal(1, 1));
    const std::vector<Decimal> ascending = {Decimal(kMinusInfinity, 2),
                                            Decimal(-999999999999999999, 2),
                                            Decimal(-1, 3),
                                            Decimal(0, 0),
                                            Decimal(1, 18),
                                            Decimal(999999999999999999, 2),
                                            Decimal(kInfinity, 2),
                                            Decimal(kNaN, 2)};
    for (size_t i = 0; i + 1 < ascending.size(); ++i)
        EXPECT_LT(ascending[i], ascending[i + 1]) << i;
    // A spreadsheet's cell keeps 15 significant digits.
    EXPECT_TRUE(Decimal(999999999999999, 2).fitsSpreadsheet());
    EXPECT_TRUE(Decimal(123000000000000000, 2).fitsSpreadsheet());
    EXPECT_FALSE(Decimal(999999999999999999, 2).fitsSpreadsheet());
    EXPECT_FALSE(Decimal(kNaN, 2).fitsSpreadsheet());
    EXPECT_EQ(Decimal(999999999999999999, 2).toDouble(), 1e16);
}

}  // namespace
