// The composition of an element's look and the shared style repository.
#include "grid/style.h"

#include <gtest/gtest.h>

#include "ui/gridstyle.h"

namespace {

using grid::StyleElement;

// The grid's own font, which a composed look falls back to wherever the style sets no font; the
// header checks below show that a size of -11 gives a pixel size of 11.
const QFont gridFont = grid::designFont("Tahoma", -11);

// Each of the two styles sets only one of the three values, so each of the three compose checks
// shows one value from the style and the others from the standard look or the grid font.
TEST(Compose, TakesEachValueFromTheStyleWhereSetElseTheGrids) {
    const grid::Style colourOnly{QColor("#123456"), std::nullopt, std::nullopt};
    const grid::Style fontOnly{std::nullopt, std::nullopt, grid::designFont("Serif", -14, true)};
    grid::StyleSheet sheet;
    // The sheet keeps the address of the style, so the style must outlive every compose call made
    // on this sheet.
    sheet.setStyle(StyleElement::Group, &colourOnly);
    sheet.setStyle(StyleElement::Header, &fontOnly);

    const grid::Look group = grid::compose(&sheet, StyleElement::Group, gridFont);
    EXPECT_EQ(group.background, QColor("#123456"));
    EXPECT_EQ(group.text, grid::standardLook(StyleElement::Group, gridFont).text);
    EXPECT_EQ(group.font, gridFont);

    const grid::Look header = grid::compose(&sheet, StyleElement::Header, gridFont);
    EXPECT_EQ(header.font.pixelSize(), 14);
    EXPECT_EQ(header.background, grid::standardLook(StyleElement::Header, gridFont).background);
    // With no sheet at all, compose still returns a look and takes the font from the grid.
    EXPECT_EQ(grid::compose(nullptr, StyleElement::Footer, gridFont).font, gridFont);
}

// Rows alternate only when the sheet has an even or odd style, here the odd one alone: row 0 takes
// ContentEven and row 1 takes ContentOdd, while a sheet with only Content uses that element for
// row 1 as well.
TEST(Compose, AlternatesRowsOnlyWhenTheSheetHasEvenOrOddStyles) {
    const grid::Style style{QColor(Qt::red), std::nullopt, std::nullopt};
    grid::StyleSheet plain;
    plain.setStyle(StyleElement::Content, &style);
    EXPECT_EQ(grid::contentElement(&plain, 1), StyleElement::Content);
    grid::StyleSheet alternating;
    alternating.setStyle(StyleElement::ContentOdd, &style);
    EXPECT_EQ(grid::contentElement(&alternating, 0), StyleElement::ContentEven);
    EXPECT_EQ(grid::contentElement(&alternating, 1), StyleElement::ContentOdd);
}

TEST(Repository, PaintsTheGridsElementsAsDesigned) {
    const TcxStyleRepository repository;
    const grid::StyleSheet& sheet = repository.GridTableViewStyleSheetDevExpress;
    EXPECT_EQ(sheet.caption, "DevExpress");
    const auto look = [&](StyleElement element) {
        return grid::compose(&sheet, element, gridFont);
    };

    EXPECT_EQ(look(StyleElement::ContentEven).background, QColor("#D9EAF7"));
    EXPECT_EQ(look(StyleElement::ContentOdd).background, QColor("#BCDBF1"));
    // The odd-row style carries no font, so the grid's font shows through.
    EXPECT_EQ(look(StyleElement::ContentOdd).font, gridFont) << "rows keep the grid's font";
    const grid::Look header = look(StyleElement::Header);
    EXPECT_EQ(header.background, QColor("#316AC5"));
    EXPECT_EQ(header.text, QColor(Qt::white));
    EXPECT_EQ(header.font.family(), "MS Sans Serif");
    EXPECT_TRUE(header.font.bold());
    EXPECT_EQ(header.font.pixelSize(), 11);
    const grid::Look footer = look(StyleElement::Footer);
    EXPECT_EQ(footer.background, QColor("#FFFFE1"));
    EXPECT_EQ(footer.text, QColor("#000080"));
    EXPECT_TRUE(footer.font.bold());

    // The focused selection takes the Selection style's colours, and the unfocused one takes the
    // Inactive style's background. The unfocused font is the grid's because that style sets none.
    const grid::Look focused = grid::selectionLook(&sheet, true, gridFont);
    EXPECT_EQ(focused.background, QColor("#316AC5"));
    EXPECT_EQ(focused.text, QColor(Qt::white));
    const grid::Look inactive = grid::selectionLook(&sheet, false, gridFont);
    EXPECT_EQ(inactive.background, QColor("#A4C4EB"));
    EXPECT_EQ(inactive.font, gridFont);
    // Styles are indexed by the element's integer value, and no element of this sheet is left
    // without a style.
    for (int element = 0; element < grid::styleElementCount; ++element)
        EXPECT_NE(sheet.styles[size_t(element)], nullptr) << element;
}

// Every element of the sheet, the style it wears and that style's three
// values, as designed; "-" leaves the value to the grid.
TEST(Repository, EachElementWearsItsStyleWithItsThreeValues) {
    const TcxStyleRepository repository;
    const TcxStyleRepository& r = repository;
    const QFont regular = grid::designFont("MS Sans Serif", -11);
    const QFont bold = grid::designFont("MS Sans Serif", -11, true);
    const std::nullopt_t none = std::nullopt;
    // Each row pairs an element with the repository style it should wear and that style's three
    // values, where none means the style leaves that value to the grid.
    const struct {
        StyleElement element;
        const grid::Style* style;
        std::optional<QColor> background, textColor;
        std::optional<QFont> font;
    } designed[] = {
        {StyleElement::Background, &r.cxStyle1, QColor("#A4C4EB"), none, none},
        {StyleElement::Content, &r.cxStyle2, QColor("#D9EAF7"), QColor("#000000"), regular},
        {StyleElement::ContentEven, &r.cxStyle3, QColor("#D9EAF7"), QColor("#000000"), none},
        {StyleElement::ContentOdd, &r.cxStyle4, QColor("#BCDBF1"), QColor("#000000"), none},
        {StyleElement::FilterBox, &r.cxStyle5, QColor("#FFFFE1"), QColor("#000000"), none},
        {StyleElement::IncSearch, &r.cxStyle11, QColor("#FED547"), QColor("#000000"), none},
        {StyleElement::Footer, &r.cxStyle6, QColor("#FFFFE1"), QColor("#000080"), bold},
        {StyleElement::Group, &r.cxStyle7, QColor("#F1EFE2"), none, none},
        {StyleElement::GroupByBox, &r.cxStyle8, QColor("#FED547"), QColor("#000000"), none},
        {StyleElement::Header, &r.cxStyle9, QColor("#316AC5"), QColor("#FFFFFF"), bold},
        {StyleElement::Inactive, &r.cxStyle10, QColor("#A4C4EB"), none, none},
        {StyleElement::Indicator, &r.cxStyle12, QColor("#A4C4EB"), none, none},
        {StyleElement::Preview, &r.cxStyle13, QColor("#FFFFE1"), QColor("#000080"), bold},
        {StyleElement::Selection, &r.cxStyle14, QColor("#316AC5"), QColor("#FFFFFF"), none},
    };
    // The test stops here if the element count and the table disagree, so an element added without
    // a row fails instead of going unchecked.
    ASSERT_EQ(std::size(designed), size_t(grid::styleElementCount));
    for (const auto& d : designed) {
        // The trace tags every failure with the element's number.
        SCOPED_TRACE(int(d.element));
        const grid::Style* worn = repository.GridTableViewStyleSheetDevExpress.style(d.element);
        EXPECT_EQ(worn, d.style);
        // The pointer is compared first and then asserted non-null, so the value checks never
        // dereference a missing style.
        ASSERT_NE(worn, nullptr);
        EXPECT_EQ(worn->background, d.background);
        EXPECT_EQ(worn->textColor, d.textColor);
        EXPECT_EQ(worn->font, d.font);
    }
}

TEST(Repository, ChangingAStyleChangesTheSheet) {
    TcxStyleRepository repository;
    // The sheet refers to the repository's style rather than holding a copy, so a field changed
    // after construction shows in the next compose.
    repository.cxStyle7.background = QColor(Qt::green);
    EXPECT_EQ(
        grid::compose(&repository.GridTableViewStyleSheetDevExpress, StyleElement::Group, gridFont)
            .background,
        QColor(Qt::green));
}

}  // namespace
