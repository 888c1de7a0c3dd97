#pragma once
// The locale's collation of texts of printable ASCII, made cheap. ICU orders
// such a text by its characters' primary weights (letters without case,
// digits, punctuation), then, where those are all equal, by their case; in
// most locales each character has weights of its own, so a key of a byte
// per character and level orders texts as the collation does, by memcmp.
// The weights are read from the locale's own collator, and the order of
// every text of one and two characters (and some longer ones) is checked
// against it: a locale with contractions or ignorable characters ("ch" in
// Czech) gets none, and its texts are ranked by ICU's sort keys.
#include <QLocale>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace grid {

class AsciiCollation {
  public:
    // Null when the locale's collation is no such order of ASCII texts.
    static const AsciiCollation* of(const QLocale& locale);

    // Only printable ASCII (a text with other bytes is ranked by ICU).
    // Without a branch per byte, so that a column's whole buffer of texts is
    // checked at once.
    static bool covers(std::string_view text) {
        bool outside = false;
        for (const char c : text) outside |= std::uint8_t(c - 0x20) > 0x5E;
        return !outside;
    }
    // Two big-endian words that order texts as their keys do, where they
    // differ; texts with equal words are ordered by compare().
    void prefix(std::string_view text, std::uint64_t& high, std::uint64_t& low) const;
    // The whole keys compared: negative, zero or positive.
    int compare(std::string_view a, std::string_view b) const;

  private:
    explicit AsciiCollation(const QLocale& locale);
    bool agreesWith(const QLocale& locale) const;
    std::string key(std::string_view text) const;

    // Weights of printable ASCII, from 2 up (1 ends the primary level).
    std::array<std::uint8_t, 128> primary_{};
    std::array<std::uint8_t, 128> tertiary_{};
    bool valid_ = false;
};

}  // namespace grid
