#pragma once
// Filter-row judgement of texts: "%" stands for any run of characters (none
// included), "_" for exactly one; a value without either must be equal.
// Both sides are case folded first, so case never matters. Texts are judged
// as case-folded UTF-8, so a column's texts are folded from the bytes a
// query stored, without a QString each, and compared byte by byte.
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace grid {

// The bytes of the UTF-8 character that a byte starts (a continuation or
// malformed byte counts as one).
inline size_t utf8CharacterBytes(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

// Appends the case-folded UTF-8 of UTF-8 text: ASCII letters lowered in
// place, a text with any other character folded through Unicode's case
// folding (which also folds some of them to ASCII, such as the Kelvin sign).
void appendFoldedUtf8(std::string_view utf8, std::string& folded);
// The case-folded UTF-8 of a text.
std::string foldedUtf8(const QString& text);
bool isPattern(const QString& value);

// A column's distinct texts folded, each after a NUL, with one NUL at the
// end: text i is bytes[starts[i], starts[i + 1] - 1). A filter-row value
// is then judged on all of them by one pass over the buffer (patternscan.h,
// or memmem), which no NUL lets run from one text into the next, and mapped
// back to the texts.
struct FoldedTexts {
    std::string bytes;
    std::vector<std::size_t> starts;
    std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::string_view text(std::size_t i) const {
        return {bytes.data() + starts[i], starts[i + 1] - 1 - starts[i]};
    }
};

class TextCondition {
  public:
    explicit TextCondition(const QString& value);
    bool isPattern() const { return isPattern_; }
    // text must already be folded (appendFoldedUtf8 or foldedUtf8).
    bool matches(std::string_view foldedText) const {
        return isPattern_ ? matchesPattern(foldedText) : foldedText == folded_;
    }
    // 1 for each text that matches, 0 for the others.
    std::vector<std::uint8_t> judge(const FoldedTexts& texts) const;

  private:
    bool matchesPattern(std::string_view foldedText) const;
    std::vector<std::uint8_t> judgeEach(const FoldedTexts& texts) const;
    std::vector<std::uint8_t> judgeBySearch(const FoldedTexts& texts, std::string_view run) const;

    std::string folded_;
    bool isPattern_;
    // The value cut at its "%"s: the piece before the first (the whole
    // value when it has none), the piece after the last, and the pieces
    // between that are not empty; in a piece "_" stands for one character.
    bool hasPercent_;
    std::string head_;
    std::string tail_;
    std::vector<std::string> middle_;
};

}  // namespace grid
