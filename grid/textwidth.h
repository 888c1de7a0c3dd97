#pragma once
// Widths of texts in a font estimated from their characters' advances, as if
// set without kerning or shaping: cheap enough for a million texts, close
// enough to pick the few worth measuring exactly.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <array>
#include <string_view>

namespace grid {

class TextWidthEstimate {
  public:
    explicit TextWidthEstimate(const QFont& font);
    // The sum of the advances of a UTF-8 text's characters.
    double ofUtf8(std::string_view text);
    // How much narrower than another's estimate a text's may be and the text
    // still set wider: kerning takes a little from some pairs of characters.
    static double tolerance(double widestEstimate) { return widestEstimate / 10 + 1; }

  private:
    double ofCharacter(char32_t character);

    QFontMetricsF metrics_;
    std::array<double, 128> ascii_{};
    QHash<char32_t, double> others_;
};

}  // namespace grid
