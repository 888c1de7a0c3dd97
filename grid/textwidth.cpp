/*
 * Computes the cheap width bounds declared in textwidth.h. Each character's lone advance comes
 * from a table for ASCII, filled in the constructor, or from a hash filled on first sight. Each
 * pair of neighbours adds a non-negative excess that is measured once and cached. ofUtf8 reads
 * ASCII bytes straight from the tables and hands the whole text to the generic bound at the first
 * byte of 0x80 or above; ofText feeds UTF-16 units to the same bound. Any character that
 * setByPairs rejects makes the whole text unbounded, so the caller measures it.
 */
#include "textwidth.h"

#include <optional>

#include "textmatch.h"

namespace grid {
namespace {

// Beyond Unicode: what a malformed UTF-8 byte decodes to.
constexpr char32_t malformed = 0x110000;

// Whether a character is set by its own advance and its pairs alone: not a
// mark, a control, a joiner or a direction mark, not beyond the Basic
// Multilingual Plane, and of a script whose letters keep their shape.
bool setByPairs(char32_t c) {
    // In ASCII only the printable characters from space to tilde qualify; the controls and DEL do
    // not.
    if (c < 0x80) return c >= 0x20 && c < 0x7F;
    // This also rejects `malformed` (0x110000), so any malformed byte leaves the text unbounded.
    if (c > 0xFFFF) return false;
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            return false;
        default:
            break;
    }
    switch (QChar::script(c)) {
        case QChar::Script_Common:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Armenian:
        case QChar::Script_Georgian:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Bopomofo:
            return true;
        case QChar::Script_Hangul:  // whole syllables; conjoining jamo join up
            // Only the precomposed syllables U+AC00 to U+D7A3 count.
            return c >= 0xAC00 && c <= 0xD7A3;
        default:
            return false;
    }
}

// Decodes the character at `at`, moves `at` past it, and returns nullopt at the end. A stray
// continuation byte yields malformed and one byte. A sequence cut off by the end consumes the rest
// of the text. A bad continuation byte stops just before itself, so it is read next. Example
// "\xC3\xA9": length 2, 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
std::optional<char32_t> nextOfUtf8(std::string_view text, size_t& at) {
    if (at >= text.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = utf8CharacterBytes(text[at]);
    if (length == 1) {
        ++at;
        return lead < 0x80 ? char32_t(lead) : malformed;
    }
    if (at + length > text.size()) {
        at = text.size();
        return malformed;
    }
    char32_t c = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if ((byte & 0xC0) != 0x80) {
            at += k;
            return malformed;
        }
        c = (c << 6) | (byte & 0x3F);
    }
    at += length;
    return c;
}

// Keeps only the low 16 bits; here it is only called with ASCII or with characters that setByPairs
// accepted, which all lie below 0x10000.
QString textOf(char32_t c) { return QString(QChar(char16_t(c))); }

}  // namespace

TextWidthBound::TextWidthBound(const QFont& font, const QPaintDevice* device)
    : metrics_(font, device), asciiPairs_(128 * 128, -1) {
    // Every ASCII character is measured, the controls included, but only the printable ones are
    // marked simple.
    for (char32_t c = 0; c < ascii_.size(); ++c)
        ascii_[c] = {metrics_.horizontalAdvance(textOf(c)), setByPairs(c)};
}

const TextWidthBound::Character& TextWidthBound::character(char32_t c) {
    if (c < 0x80) return ascii_[c];
    const auto found = others_.constFind(c);
    if (found != others_.constEnd()) return *found;
    const bool simple = setByPairs(c);
    // A character that is not simple stores advance 0, since bound stops at it; either way the
    // result is cached, so each character is classified once.
    return *others_.insert(c, {simple ? metrics_.horizontalAdvance(textOf(c)) : 0, simple});
}

// Advances are whole 64ths of a pixel, so the differences are exact.
double TextWidthBound::measuredExcess(char32_t left, char32_t right) {
    // Example: if "A" and "V" advance 8 each and "AV" advances 15 through kerning, the excess is
    // max(0, -1) = 0; only a widening pair adds.
    const double together = metrics_.horizontalAdvance(textOf(left) + textOf(right));
    return std::max(0.0, together - character(left).advance - character(right).advance);
}

double TextWidthBound::asciiPairExcess(char32_t left, char32_t right) {
    // One float for each ordered ASCII pair at left * 128 + right, so 'A','V' is slot 65 * 128 +
    // 86 = 8406.
    float& excess = asciiPairs_[left * 128 + right];
    if (excess < 0) excess = float(measuredExcess(left, right));
    return excess;
}

double TextWidthBound::pairExcess(char32_t left, char32_t right) {
    if (left < 0x80 && right < 0x80) return asciiPairExcess(left, right);
    // Both characters fit in 32 bits, so left fills the high half of the key and right the low
    // half.
    const quint64 key = (quint64(left) << 32) | right;
    const auto found = otherPairs_.constFind(key);
    if (found != otherPairs_.constEnd()) return *found;
    return *otherPairs_.insert(key, measuredExcess(left, right));
}

template <typename NextCodePoint>
double TextWidthBound::bound(NextCodePoint next) {
    double width = 0;
    std::optional<char32_t> previous;
    // The first character adds no pair; each later one adds its pair with the character before it.
    while (const std::optional<char32_t> c = next()) {
        const Character& set = character(*c);
        // One character that pairs cannot describe voids the bound for the whole text.
        if (!set.simple) return unbounded;
        width += set.advance;
        if (previous) width += pairExcess(*previous, *c);
        previous = c;
    }
    return width;
}

// Most texts are ASCII: read byte by byte from tables, a million of them in
// the time of a double click.
double TextWidthBound::ofUtf8(std::string_view text) {
    double width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // The whole text restarts from its first byte in bound, so the ASCII prefix is counted
            // again and the width so far is dropped.
            size_t at = 0;
            return bound([&] { return nextOfUtf8(text, at); });
        }
        if (!ascii_[c].simple) return unbounded;
        width += ascii_[c].advance;
        // The earlier byte is ASCII, since a non-ASCII byte would already have returned.
        if (i > 0) width += asciiPairExcess(static_cast<unsigned char>(text[i - 1]), c);
    }
    return width;
}

double TextWidthBound::ofText(const QString& text) {
    qsizetype at = 0;
    return bound([&]() -> std::optional<char32_t> {
        if (at >= text.size()) return std::nullopt;
        const QChar c = text[at++];
        // A surrogate half decodes to malformed, so any character beyond the BMP leaves the text
        // unbounded.
        return c.isSurrogate() ? malformed : char32_t(c.unicode());
    });
}

}  // namespace grid
