// The filter row's text rule on the folded UTF-8 the grid keeps per text.
#include "grid/textmatch.h"

#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"

namespace {

// The folded text as the grid makes it from a column's stored UTF-8.
std::string foldedFromBytes(const QString& text) {
    std::string folded = "kept";  // appended to what the buffer holds
    grid::appendFoldedUtf8(text.toStdString(), folded);
    return folded.substr(4);
}

bool matches(const QString& value, const QString& text) {
    const grid::TextCondition condition(value);
    const bool fromBytes = condition.matches(foldedFromBytes(text));
    EXPECT_EQ(fromBytes, condition.matches(grid::foldedUtf8(text)))
        << "folded from bytes and from the text alike: " << text.toStdString();
    return fromBytes;
}

struct MatchCase {
    const char* name;
    QString value;
    QString text;
    bool expected;
};

const std::vector<MatchCase> matchCases = {
    {"equal ignores case", "abc srl", "ABC SRL", true},
    {"equal is whole", "abc", "abcd", false},
    {"accented capitals fold", "été sa", "ÉTÉ SA", true},
    {"accents are no case", "ete", "été", false},
    {"a different accent on the same lead byte", "é", "è", false},
    {"Kelvin sign folds to k", "kelvin", "\u212Aelvin", true},
    {"long s folds to s", "s", "\u017F", true},
    {"final sigma folds to sigma", "σ", "ς", true},
    {"empty equals empty", "", "", true},
    {"empty text is not a letter", "a", "", false},
    {"percent alone takes the empty text", "%", "", true},
    {"percent takes any run", "d4%", "D4217", true},
    {"percent at the start", "%17", "D4217", true},
    {"percent on both sides", "%21%", "D4217", true},
    {"percent with nothing after takes the rest", "d%", "x", false},
    {"percent retries further on", "%ab%ab", "abxab", true},
    {"percent retries after a partial match", "%aab", "aaab", true},
    {"underscore is one character", "d_", "D4", true},
    {"underscore needs a character", "d4_", "D4", false},
    {"underscore takes one accented character", "_t_", "été", true},
    {"underscore takes a character beyond the plane", "a_b", "a😀b", true},
    {"underscore takes no more than one", "a_b", "a😀😀b", false},
    {"percent takes accented characters", "%é", "clé", true},
    {"an accented character after percent", "%è", "éè", true},
    {"pattern characters in the data", "a_b%c", "a_b%c", true},
    {"pattern characters stand for any", "a_b%c", "axbyyc", true},
    {"backslash escapes nothing", "a\\%", "a\\xyz", true},
    {"backslash before percent is a backslash", "a\\%", "a%", false},
    {"brackets are no character class", "[a]%", "a", false},
    {"brackets are plain", "[a]%", "[A]b", true},
    {"quotes are plain", "o'b%", "O'Brien", true},
};

TEST(TextMatch, CaseAccentsWildcardsAndPlainCharacters) {
    for (const MatchCase& c : matchCases) EXPECT_EQ(matches(c.value, c.text), c.expected) << c.name;
}

TEST(TextMatch, InvalidBytesFoldToTheReplacementCharacter) {
    std::string folded;
    grid::appendFoldedUtf8("A\xFF", folded);
    EXPECT_EQ(folded, grid::foldedUtf8(QString::fromUtf8("a\xFF")));
    EXPECT_TRUE(grid::TextCondition("a_").matches(folded));
}

// Random values and texts over characters of one to four UTF-8 bytes, case
// pairs and the pattern characters, against the rule matched plainly.
TEST(TextMatch, AgreesWithThePlainRuleOnRandomTexts) {
    const QStringList characters = {"a", "A", "b", "é", "É", "\u212A", "k",
                                    "ς", "σ", "😀", "%", "_", "\\"};
    std::mt19937 random(20);
    const auto randomText = [&](int longest) {
        QString text;
        for (int i = int(random() % unsigned(longest + 1)); i > 0; --i)
            text += characters[qsizetype(random() % unsigned(characters.size()))];
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString value = randomText(5);
        const QString text = randomText(6);
        ASSERT_EQ(matches(value, text), gridtest::plainTextMatch(value, text))
            << value.toStdString() << " on " << text.toStdString();
    }
}

// A column's texts folded into one buffer, as a column index keeps them.
grid::FoldedTexts foldedColumn(const QStringList& texts) {
    grid::FoldedTexts folded;
    for (const QString& text : texts) {
        folded.bytes += '\0';
        folded.starts.push_back(folded.bytes.size());
        grid::appendFoldedUtf8(text.toStdString(), folded.bytes);
    }
    folded.bytes += '\0';
    folded.starts.push_back(folded.bytes.size());
    return folded;
}

void expectColumnAgreesWithThePlainRule(const QString& value, const QStringList& texts) {
    const std::vector<std::uint8_t> verdicts =
        grid::TextCondition(value).judge(foldedColumn(texts));
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_EQ(verdicts[size_t(i)] != 0, gridtest::plainTextMatch(value, texts[i]))
            << value.toStdString() << " on " << texts[i].toStdString();
}

// The whole column at once: one search of the folded texts in their buffer,
// each value's anchors and runs against every text, as the plain rule says
// text by text; many texts, so that runs cross what would be text borders.
TEST(TextMatch, AColumnJudgedInOneSearchAgreesWithThePlainRule) {
    const QStringList characters = {"a", "A", "b", "é", "\u212A", "k", "1", "%", "_"};
    std::mt19937 random(31);
    const auto randomText = [&](int longest) {
        QString text;
        for (int i = int(random() % unsigned(longest + 1)); i > 0; --i)
            text += characters[qsizetype(random() % unsigned(characters.size()))];
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        QStringList texts;
        for (int i = 0; i < 40; ++i) texts << randomText(4);
        ASSERT_NO_FATAL_FAILURE(expectColumnAgreesWithThePlainRule(randomText(4), texts));
    }
}

// The buffer scanned 64 bytes at a time: short texts and texts longer than
// a scan's word, so that texts and pieces cross words; ASCII columns and
// columns with a character beyond it (where "_" is judged text by text);
// values of any shape, some with a piece longer than a word.
TEST(TextMatch, AColumnScannedWordByWordAgreesWithThePlainRule) {
    const QStringList textCharacters = {"a", "b", "1", "_", "%", "é"};
    const QStringList valueCharacters = {"a", "b", "1", "_", "%", "%"};
    std::mt19937 random(47);
    const auto randomText = [&](const QStringList& characters, int longest, int kinds) {
        QString text;
        for (int i = int(random() % unsigned(longest + 1)); i > 0; --i)
            text += characters[qsizetype(random() % unsigned(kinds))];
        return text;
    };
    for (int round = 0; round < 600; ++round) {
        const int kinds = round % 4 == 0 ? 6 : 5;  // every fourth column beyond ASCII
        const int longest = round % 2 ? 80 : 8;
        QStringList texts;
        for (int i = 0; i < 60; ++i) texts << randomText(textCharacters, longest, kinds);
        QString value = randomText(valueCharacters, round % 2 ? 6 : 10, 6);
        if (round % 10 == 0) value = randomText(valueCharacters, 4, 6) + QString(70, u'a') + u'%';
        ASSERT_NO_FATAL_FAILURE(expectColumnAgreesWithThePlainRule(value, texts));
    }
}

}  // namespace
