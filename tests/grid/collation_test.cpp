// Sorting by a text column follows the locale's collation exactly, whether
// its texts take the cheap keys of printable ASCII or ICU's.
#include <gtest/gtest.h>

#include <QCollator>
#include <algorithm>
#include <random>

#include "fixtures.h"
#include "grid/asciicollation.h"

using namespace gridtest;

namespace {

// Case, digits against letters, punctuation and blanks, prefixes, equal
// texts, accents and the letters some locales join ("ch" in Czech, "aa" in
// Danish) or set apart ("i" and "I" in Turkish).
QStringList adversarialTexts() {
    return {"",       "a",      "A",        "b",         "B",        "ab",      "aB",      "Ab",
            "AB",     "a b",    "a-b",      "a_b",       "a.b",      "ab ",     "a1",      "a10",
            "a2",     "10",     "9",        "-1",        "+1",       "#1",      "~",       "zz",
            "Z",      "ch",     "cz",       "h",         "hz",       "aa",      "az",      "å",
            "z",      "i",      "I",        "ı",         "İ",        "Ärger",   "arger",   "Ștefan",
            "stefan", "Stefan", "D1234567", "D12345678", "d1234567", "O'Brien", "o'brien", "a\tb",
            "same",   "same"};
}

QStringList randomTexts(int count, std::uint32_t seed) {
    const QString alphabet = "aAbBcChHiIsSzZ019 -._/'Äăș";
    std::mt19937 random(seed);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        for (int length = int(random() % 9); length > 0; --length)
            text += alphabet[qsizetype(random() % unsigned(alphabet.size()))];
        texts << text;
    }
    return texts;
}

TEST(Collation, SortsTextsAsTheLocalesCollatorDoes) {
    const QLocale locales[] = {usLocale(),
                               QLocale(QLocale::Romanian, QLocale::Romania),
                               QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Czech, QLocale::CzechRepublic),
                               QLocale(QLocale::Danish, QLocale::Denmark),
                               QLocale(QLocale::Turkish, QLocale::Turkey)};
    // Document numbers differ in few bits of their keys, which are sorted
    // gathered into one word; random texts in too many for that.
    QStringList numbers = {"d7", "D7", "D07", "d", "D"};
    for (int i = 0; i < 3000; ++i) numbers << QStringLiteral("D%1").arg((i * 7919) % 100000);
    for (const QStringList& texts : {adversarialTexts() + randomTexts(3000, 11), numbers})
        for (const QLocale& locale : locales) {
            for (const bool dictionary : {true, false}) {
                SCOPED_TRACE(locale.bcp47Name().toStdString() + (dictionary ? " ids" : " texts"));
                std::vector<std::vector<QVariant>> rows;
                for (const QString& text : texts)
                    rows.push_back({text, day(2024, 1, 1), 1.0, 1, "EUR", true});
                DocumentGrid grid(rows, dictionary);
                grid.model->setLocale(locale);
                grid.model->setSort({{Partner, false}});
                QStringList listed;
                for (const int row : listedDataRows(*grid.model)) listed << texts[row];

                const QCollator collator(locale);
                QStringList expected = texts;
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](const QString& a, const QString& b) {
                                     const int order = collator.compare(a, b);
                                     return order != 0 ? order < 0 : a < b;
                                 });
                ASSERT_EQ(listed, expected);
            }
        }
}

// The cheap keys are taken only where they order as the collator does.
TEST(Collation, TakesTheCheapKeysOnlyWhereTheLocaleAllows) {
    EXPECT_NE(grid::AsciiCollation::of(usLocale()), nullptr);
    EXPECT_NE(grid::AsciiCollation::of(QLocale(QLocale::Romanian, QLocale::Romania)), nullptr);
    EXPECT_EQ(grid::AsciiCollation::of(QLocale(QLocale::Czech, QLocale::CzechRepublic)), nullptr)
        << "\"ch\" is a letter of its own after \"h\"";
}

}  // namespace
