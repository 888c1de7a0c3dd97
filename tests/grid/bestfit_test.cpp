// Best fit as the user sees it: the fitted column shows its widest shown
// text whole, whatever its letters, and is exactly as wide as measuring every
// text the column shows would make it.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <functional>
#include <random>

#include "fixtures.h"
#include "gridview/datagrid.h"
#include "gridview/gridparts.h"
#include "ui/gridstyle.h"
#include "ui/windowstyle.h"

using namespace gridtest;

namespace {

// The client's grid: its style, in Tahoma 8 pt or another font.
struct FittedGrid {
    explicit FittedGrid(const std::vector<std::vector<QVariant>>& rows,
                        const QFont& font = designFont())
        : grid(rows), widget(*grid.model) {
        widget.setFont(font);
        widget.setGridStyle(&styles.GridTableViewStyleSheetDevExpress);
    }
    static QFont designFont() {
        static const bool installed = (wt::installDesignFonts(), true);
        (void)installed;
        return wt::tahoma();
    }
    QFont cellFont() const { return widget.look(grid::StyleElement::ContentEven).font; }
    // As a cell paints it: cut where its room is narrower.
    bool showsWhole(int column, const QString& text) const {
        const int room = grid.model->columnDef(column).width - 2 * 3;
        return QFontMetrics(cellFont()).elidedText(text, Qt::ElideRight, room) == text;
    }
    // Plainly: every text the column shows for the records listed, measured.
    QString widestShownText(int column) const {
        const QFontMetricsF metrics(cellFont());
        QString widest;
        double widestWidth = 0;
        for (int row : listedDataRows(*grid.model)) {
            const QString text =
                grid.model->valueText(column, grid.model->recordValue(row, column));
            const double width = metrics.horizontalAdvance(text);
            if (width > widestWidth) std::tie(widest, widestWidth) = std::pair(text, width);
        }
        return widest;
    }

    TcxStyleRepository styles;
    DocumentGrid grid;
    grid::DataGrid widget;
};

std::vector<std::vector<QVariant>> partnerRows(const std::vector<QString>& names) {
    std::vector<std::vector<QVariant>> rows;
    for (const QString& name : names) rows.push_back({name, day(2024, 1, 5), 1.0, 5, "EUR", true});
    return rows;
}

// Thousands of distinct texts of narrow letters, longer by characters than
// any case's widest text.
std::vector<QString> narrowNames() {
    std::vector<QString> names;
    for (int i = 0; i < 6000; ++i) {
        QString name;
        for (int bit = 0; bit < 14; ++bit) name += (i >> bit) & 1 ? u'l' : u'i';
        names.push_back(name);
    }
    return names;
}

QString decomposed(const char* utf8) {
    return QString::fromUtf8(utf8).normalized(QString::NormalizationForm_D);
}

// Each case's widest text among others that are longer, or whose letters
// add up wider than they are set (kerning, ligatures).
TEST(BestFit, TheWidestShownTextShowsWholeWhateverItsLetters) {
    struct Case {
        const char* letters;
        QString widest;
        std::vector<QString> others;
    };
    const std::vector<QString> narrow = narrowNames();
    std::vector<QString> kerned = narrow;
    kerned.push_back(QStringLiteral("AVAVAVAVAVAV"));
    kerned.push_back(QStringLiteral("To To To To To"));
    kerned.push_back(QStringLiteral("ffi ffl ffi ffl ffi"));
    const std::vector<Case> cases = {
        // A fraction of a pixel wider than the whole pixels that measured it.
        {"Romanian diacritics",
         QStringLiteral("Fabrica de Pâine Ștefănești SRL"),
         {QStringLiteral("Agrozootehnica Baraganului SA"), QStringLiteral("Alfa Distributie SRL")}},
        {"diacritics among thousands", QStringLiteral("Fabrica de Pâine Ștefănești SRL"), narrow},
        {"wide Latin, fewer characters", QStringLiteral("WWWWWWWWW"), narrow},
        {"wide Cyrillic", QStringLiteral("ШШШШШШШШШ"), narrow},
        {"combining marks", decomposed("Ştefăneşti Ţăndărei ÂÎ"), narrow},
        {"stacked marks", QStringLiteral("MMMMMMMa\u0301\u0302\u0303\u0304\u0323\u0324"), narrow},
        {"kerned and ligatured others", QStringLiteral("WWWWWWWWWW"), kerned},
        {"Chinese", QStringLiteral("中文报表中文报表"), narrow},
        {"Hebrew, right to left", QStringLiteral("שלום עולם שלום עולם"), narrow},
        {"Arabic, joined letters", QStringLiteral("مرحبا بالعالم مرحبا بالعالم"), narrow},
    };
    for (const QFont& font : {FittedGrid::designFont(), grid::designFont("DejaVu Sans", 12)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.letters + (" in " + font.family().toStdString()));
            std::vector<QString> names = c.others;
            names.insert(names.begin() + qsizetype(names.size() / 2), c.widest);
            FittedGrid fitted(partnerRows(names), font);
            const QString widest = fitted.widestShownText(Partner);
            fitted.widget.fitColumn(Partner);
            EXPECT_TRUE(fitted.showsWhole(Partner, widest)) << widest.toStdString();
            EXPECT_EQ(fitted.grid.model->columnDef(Partner).width,
                      grid::cellWidthFor(fitted.cellFont(), widest));
        }
    }
}

// A number's text is longest by its digits, not by its size: a value in the
// middle of thousands has the widest text.
TEST(BestFit, TheWidestNumberIsFoundAmongThousands) {
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= 6000; ++i)
        rows.push_back({"Alfa", day(2024, 1, 5), double(i), i, "EUR", true});
    rows.push_back({"Alfa", day(2024, 1, 5), 1234.56789012345, 7, "EUR", true});
    FittedGrid fitted(rows);
    const QString widest = fitted.grid.model->valueText(Value, 1234.56789012345);
    fitted.widget.fitColumn(Value);
    EXPECT_TRUE(fitted.showsWhole(Value, widest)) << widest.toStdString();
    EXPECT_EQ(fitted.grid.model->columnDef(Value).width,
              grid::cellWidthFor(fitted.cellFont(), fitted.widestShownText(Value)));
}

// Only the records the filter lets through count, those of collapsed groups
// among them: expanded, they show.
TEST(BestFit, FitsTheRecordsTheFilterLetsThrough) {
    const QString longest = QStringLiteral("Agrozootehnica Baraganului Ialomita SRL");
    FittedGrid fitted(
        partnerRows({QStringLiteral("Alfa"), QStringLiteral("Beta Trans SRL"), longest}));
    grid::GridModel& model = *fitted.grid.model;
    model.setFilterValue(Partner, QStringLiteral("%a%"));
    model.setGrouping({Currency});
    model.collapseAll();
    fitted.widget.fitColumn(Partner);
    EXPECT_EQ(model.columnDef(Partner).width, grid::cellWidthFor(fitted.cellFont(), longest));
    model.setFilterValue(Partner, QStringLiteral("%trans%"));
    fitted.widget.fitColumn(Partner);
    EXPECT_EQ(model.columnDef(Partner).width,
              grid::cellWidthFor(fitted.cellFont(), QStringLiteral("Beta Trans SRL")));
}

// Random texts of every kind of letter, as a plain measurement of every one
// of them fits them, filtered and not.
TEST(BestFit, OverManyRandomTextsIsThePlainMeasurementOfEvery) {
    const QString letters = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-&'/()"
        "ăâîșțĂÂÎȘȚşţéüöäßЖшЫλΩ中文WWWiiilllffffiflAVTo\u0301\u0326");
    std::mt19937 random(30);
    std::uniform_int_distribution<qsizetype> letter(0, letters.size() - 1);
    std::uniform_int_distribution<int> length(1, 30);
    std::vector<QString> names;
    for (int i = 0; i < 100000; ++i) {
        QString name;
        for (int n = length(random); n > 0; --n) name += letters[letter(random)];
        names.push_back(name);
    }
    FittedGrid fitted(partnerRows(names));
    for (const QString& filter : {QString(), QStringLiteral("%a%"), QStringLiteral("%ș%")}) {
        SCOPED_TRACE(filter.toStdString());
        fitted.grid.model->setFilterValue(Partner, filter);
        fitted.widget.fitColumn(Partner);
        EXPECT_EQ(fitted.grid.model->columnDef(Partner).width,
                  grid::cellWidthFor(fitted.cellFont(), fitted.widestShownText(Partner)));
    }
}

}  // namespace
