#include "textwidth.h"

#include "textmatch.h"

namespace grid {

TextWidthEstimate::TextWidthEstimate(const QFont& font) : metrics_(font) {
    for (char32_t c = 0; c < ascii_.size(); ++c)
        ascii_[c] = metrics_.horizontalAdvance(QChar(char16_t(c)));
}

double TextWidthEstimate::ofCharacter(char32_t character) {
    const auto found = others_.constFind(character);
    if (found != others_.constEnd()) return *found;
    const double advance = metrics_.horizontalAdvance(QString::fromUcs4(&character, 1));
    others_.insert(character, advance);
    return advance;
}

// Decodes as it goes; a malformed byte counts as a character of its own.
double TextWidthEstimate::ofUtf8(std::string_view text) {
    double width = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            width += ascii_[lead];
            ++i;
            continue;
        }
        const size_t length = utf8CharacterBytes(text[i]);
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            character = (character << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        width += ofCharacter(character);
        i += length;
    }
    return width;
}

}  // namespace grid
