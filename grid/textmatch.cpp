#include "textmatch.h"

namespace grid {

namespace {

// Byte by byte (folded texts are valid UTF-8, so a character is never
// cut): a literal character matches when all of its bytes do (UTF-8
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
            t += utf8CharacterBytes(text[t]);
        } else if (more && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != none) {
            // Let the last "%" swallow one more character and retry from there.
            p = starP + 1;
            starT += utf8CharacterBytes(text[starT]);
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

// One pass for the ASCII texts nearly all are; the first other byte sends
// the whole text through Unicode's case folding.
void appendFoldedUtf8(std::string_view utf8, std::string& folded) {
    const size_t start = folded.size();
    folded.resize(start + utf8.size());
    char* out = folded.data() + start;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            folded.resize(start);
            folded += foldedUtf8(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
            return;
        }
        *out++ = isAsciiUpper(c) ? char(c - 'A' + 'a') : c;
    }
}

std::string foldedUtf8(const QString& text) { return text.toCaseFolded().toStdString(); }

bool isPattern(const QString& value) { return value.contains(u'%') || value.contains(u'_'); }

TextCondition::TextCondition(const QString& value)
    : folded_(foldedUtf8(value)), isPattern_(grid::isPattern(value)) {}

bool TextCondition::matchesPattern(std::string_view foldedText) const {
    return patternMatches(folded_, foldedText);
}

}  // namespace grid
