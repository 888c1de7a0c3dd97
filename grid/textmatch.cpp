#include "textmatch.h"

#include <algorithm>
#include <cstring>
#include <tuple>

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

std::string TextCondition::needle() const {
    if (!isPattern_) return '\0' + folded_ + '\0';
    std::size_t bestStart = 0, bestLength = 0;
    for (std::size_t start = 0; start < folded_.size();) {
        std::size_t end = start;
        while (end < folded_.size() && folded_[end] != '%' && folded_[end] != '_') ++end;
        if (end - start > bestLength)
            std::tie(bestStart, bestLength) = std::pair(start, end - start);
        start = end + 1;
    }
    if (bestLength == 0) return {};
    std::string run = folded_.substr(bestStart, bestLength);
    if (bestStart == 0) run.insert(run.begin(), '\0');
    if (bestStart + bestLength == folded_.size()) run += '\0';
    return run;
}

// One search of the whole buffer for the needle; each text it lies in is
// judged once by the whole value, the rest fail without being looked at.
// A value of wildcards alone ("%", "_%") judges every text.
std::vector<std::uint8_t> TextCondition::judge(const FoldedTexts& texts) const {
    std::vector<std::uint8_t> verdicts(texts.count(), 0);
    const std::string wanted = needle();
    if (wanted.empty()) {
        for (std::size_t i = 0; i < texts.count(); ++i) verdicts[i] = matches(texts.text(i));
        return verdicts;
    }
    const char* const begin = texts.bytes.data();
    const char* const end = begin + texts.bytes.size();
    const bool startsAnchored = wanted.front() == '\0';
    auto next = texts.starts.begin();
    for (const char* at = begin; at < end;) {
        const void* found = memmem(at, std::size_t(end - at), wanted.data(), wanted.size());
        if (!found) break;
        // The text holding the needle's first character (after its NUL).
        const std::size_t offset =
            std::size_t(static_cast<const char*>(found) - begin) + (startsAnchored ? 1 : 0);
        next = std::upper_bound(next, texts.starts.end(), offset);
        const std::size_t text = std::size_t(next - texts.starts.begin()) - 1;
        if (text >= texts.count()) break;
        verdicts[text] = matches(texts.text(text));
        at = begin + texts.starts[text + 1] - 1;  // on from the NUL before the next text
    }
    return verdicts;
}

}  // namespace grid
