#include "textmatch.h"

#include <algorithm>

namespace grid {

namespace {

// The bytes of the UTF-8 character a byte starts; folded texts are valid
// UTF-8, so a character is never cut.
size_t characterBytes(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    if (byte < 0xC0) return 1;
    if (byte < 0xE0) return 2;
    if (byte < 0xF0) return 3;
    return 4;
}

// Byte by byte: a literal character matches when all of its bytes do (UTF-8
// is prefix free), "_" and a "%" that swallows one more take whole
// characters, so every step starts at a character of both.
bool patternMatches(std::string_view pattern, std::string_view text) {
    constexpr auto none = std::string_view::npos;
    size_t p = 0, t = 0;
    size_t starP = none, starT = 0;
    while (t < text.size()) {
        const bool more = p < pattern.size();
        if (more && pattern[p] == '%') {
            starP = p++;
            starT = t;
        } else if (more && pattern[p] == '_') {
            ++p;
            t += characterBytes(text[t]);
        } else if (more && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != none) {
            // Let the last "%" swallow one more character and retry from there.
            p = starP + 1;
            starT += characterBytes(text[starT]);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    return p == pattern.size();
}

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void appendFoldedUtf8(std::string_view utf8, std::string& folded) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        folded += foldedUtf8(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return;
    }
    const size_t start = folded.size();
    folded.append(utf8);
    for (auto c = folded.begin() + std::ptrdiff_t(start); c != folded.end(); ++c)
        if (isAsciiUpper(*c)) *c = char(*c - 'A' + 'a');
}

std::string foldedUtf8(const QString& text) { return text.toCaseFolded().toStdString(); }

bool isPattern(const QString& value) { return value.contains(u'%') || value.contains(u'_'); }

TextCondition::TextCondition(const QString& value)
    : folded_(foldedUtf8(value)), isPattern_(grid::isPattern(value)) {}

bool TextCondition::matchesPattern(std::string_view foldedText) const {
    return patternMatches(folded_, foldedText);
}

}  // namespace grid
