#pragma once
// Upper bounds of texts' widths in a font, cheap enough for a million texts,
// so that best fit measures only the texts that may be the widest.
//
// A text is set as its characters' advances, each pair of neighbours moved
// closer or apart by the font's kerning or ligatures. The bound adds each
// character's advance alone and, for each pair of neighbours, what setting
// the pair together adds (never what it takes): a text can only be narrower.
// Where shaping reaches past a pair (marks stacked on a letter, letters that
// change shape with their neighbours as in Arabic or Devanagari, joiners and
// direction marks, mixed directions, characters beyond the Basic Multilingual
// Plane such as emoji sequences), the text has no bound and is measured.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace grid {

class TextWidthBound {
  public:
    // device: the device the text is painted on (a printer), none for the screen.
    explicit TextWidthBound(const QFont& font, const QPaintDevice* device = nullptr);

    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    double ofUtf8(std::string_view text);
    double ofText(const QString& text);
    // The width the text is painted with.
    double measured(const QString& text) const { return metrics_.horizontalAdvance(text); }

  private:
    struct Character {
        double advance = 0;
        bool simple = false;  // set by its own advance and its pairs
    };
    const Character& character(char32_t c);
    double measuredExcess(char32_t left, char32_t right);
    double asciiPairExcess(char32_t left, char32_t right);
    double pairExcess(char32_t left, char32_t right);
    template <typename NextCodePoint>
    double bound(NextCodePoint next);

    QFontMetricsF metrics_;
    std::array<Character, 128> ascii_{};
    QHash<char32_t, Character> others_;
    // What setting a pair together adds to their advances, measured on first
    // need; negative until then.
    std::vector<float> asciiPairs_;
    QHash<quint64, double> otherPairs_;
};

}  // namespace grid
