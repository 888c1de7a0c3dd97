#include "asciicollation.h"

#include <QCollator>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace grid {

namespace {

constexpr char kFirst = 0x20, kLast = 0x7E;
constexpr std::uint8_t kLevelEnd = 1;

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Texts whose order shows how the collation treats characters together:
// every printable character alone and between letters or digits, every two
// letters, and longer texts that differ late and in case.
std::vector<std::string> probes() {
    std::vector<std::string> texts;
    std::string letters;
    for (char c = kFirst; c <= kLast; ++c) {
        texts.emplace_back(1, c);
        if (std::isalpha(static_cast<unsigned char>(c))) letters += c;
    }
    // Languages join letters ("ch", "dzs", "aa"), never other characters.
    for (char a : letters)
        for (char b : letters) texts.push_back({a, b});
    for (char c = kFirst; c <= kLast; ++c)
        for (const char* around : {"a", "B", "1"})
            texts.push_back(around + std::string(1, c) + around);
    std::mt19937 random(7);
    const std::string_view alphabet = "aAbBcChHsSzZ019 -._/";
    for (int i = 0; i < 1000; ++i) {
        std::string text;
        for (int length = 3 + int(random() % 6); length > 0; --length)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

const AsciiCollation* AsciiCollation::of(const QLocale& locale) {
    // Made once per locale: the check reads some four thousand sort keys.
    static std::map<QString, std::unique_ptr<AsciiCollation>> known;
    auto& made = known[locale.bcp47Name()];
    if (!made) made.reset(new AsciiCollation(locale));
    return made->valid_ ? made.get() : nullptr;
}

AsciiCollation::AsciiCollation(const QLocale& locale) {
    QCollator exact(locale);
    QCollator caseless(locale);
    caseless.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<char> characters;
    for (char c = kFirst; c <= kLast; ++c) characters.push_back(c);
    std::stable_sort(characters.begin(), characters.end(), [&](char a, char b) {
        return exact.compare(QString(QChar(a)), QString(QChar(b))) < 0;
    });
    std::uint8_t weight = kLevelEnd, rank = 0;
    for (size_t i = 0; i < characters.size(); ++i) {
        const char c = characters[i];
        const bool sameLetter =
            i > 0 && caseless.compare(QString(QChar(characters[i - 1])), QString(QChar(c))) == 0;
        if (!sameLetter) {
            ++weight;
            rank = 0;
        }
        primary_[size_t(c)] = weight;
        tertiary_[size_t(c)] = ++rank;
    }
    valid_ = agreesWith(locale);
}

std::string AsciiCollation::key(std::string_view text) const {
    std::string key(text.size() * 2 + 1, char(kLevelEnd));
    for (size_t i = 0; i < text.size(); ++i) {
        key[i] = char(primary_[size_t(text[i])]);
        key[text.size() + 1 + i] = char(tertiary_[size_t(text[i])]);
    }
    return key;
}

// The primary weights alone, and the level's end: texts that differ only in
// case have equal prefixes and are told apart by their whole keys.
void AsciiCollation::prefix(std::string_view text, std::uint64_t& high, std::uint64_t& low) const {
    std::uint8_t bytes[16] = {};
    const size_t length = std::min<size_t>(text.size(), 16);
    for (size_t i = 0; i < length; ++i) bytes[i] = primary_[size_t(text[i])];
    if (length < 16) bytes[length] = kLevelEnd;
    // Read as two big-endian words: the first byte the most significant.
    std::memcpy(&high, bytes, 8);
    std::memcpy(&low, bytes + 8, 8);
    if constexpr (std::endian::native == std::endian::little) {
        high = __builtin_bswap64(high);
        low = __builtin_bswap64(low);
    }
}

int AsciiCollation::compare(std::string_view a, std::string_view b) const {
    return key(a).compare(key(b));
}

// The probes in the order of these keys must be in the collator's order,
// with equal keys (only for equal texts) equal to it too.
bool AsciiCollation::agreesWith(const QLocale& locale) const {
    QCollator collator(locale);
    std::vector<std::string> texts = probes();
    std::sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        const int order = compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const std::string& text : texts) keys.push_back(collator.sortKey(latin1(text)));
    for (size_t i = 1; i < texts.size(); ++i) {
        const int ours = compare(texts[i - 1], texts[i]);
        const int theirs = keys[i - 1].compare(keys[i]);
        if (ours == 0 ? theirs != 0 : theirs >= 0) return false;
    }
    return true;
}

}  // namespace grid
