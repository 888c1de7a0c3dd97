#include "columnindex.h"

#include <QCollator>
#include <QHash>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "asciicollation.h"
#include "stepprogress.h"
#include "textmatch.h"

namespace grid {

namespace {

constexpr std::uint64_t signBit = std::uint64_t(1) << 63;

// Maps a double to an unsigned key in the same order; -0 equals 0 and every
// NaN is one value, sorted after infinity.
std::uint64_t orderedKey(double value) {
    if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
    const auto bits = std::bit_cast<std::uint64_t>(value + 0.0);
    return (bits & signBit) ? ~bits : bits | signBit;
}

std::uint64_t orderedKey(qint64 value) { return std::uint64_t(value) ^ signBit; }

// The values back from their keys, so the index reads no row twice: -0 comes
// back as 0 and every NaN as one, as the keys made them.
double numberOfKey(std::uint64_t key) {
    return std::bit_cast<double>((key & signBit) ? key & ~signBit : ~key);
}

qint64 integerOfKey(std::uint64_t key) { return qint64(key ^ signBit); }

struct KeyedRow {
    std::uint64_t key;
    int row;
};

// Items by the bits from..to of their words, eleven bits at a time from the
// lowest, each a stable counting sort: 2,048 counters stay in the first
// cache.
template <typename Item, typename Word>
void sortByBits(std::vector<Item>& items, int from, int to, Word word) {
    constexpr int kWidest = 11;
    const int passes = (to - from + kWidest - 1) / kWidest;
    if (passes == 0) return;
    const int digit = (to - from + passes - 1) / passes;
    const std::uint64_t digitMask = (std::uint64_t(1) << digit) - 1;
    std::vector<Item> sorted(items.size());
    std::vector<size_t> start((size_t(1) << digit) + 1);
    for (int shift = from; shift < to; shift += digit) {
        std::fill(start.begin(), start.end(), 0);
        for (const Item& item : items) ++start[((word(item) >> shift) & digitMask) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const Item& item : items) sorted[start[(word(item) >> shift) & digitMask]++] = item;
        items.swap(sorted);
    }
}

std::uint64_t itself(std::uint64_t word) { return word; }

// By key: each key's distance from the least, with its row below it in one
// word where both fit (amounts in cents span two or three digits, days one
// or two), radix sorted; a comparison sort of a million values took 80 ms.
// Entries come in the order of their rows, which equal keys keep; each is
// handed to visit(key, row) in order.
template <typename Visit>
void visitByKey(std::vector<KeyedRow>& entries, Visit visit) {
    if (entries.empty()) return;
    const auto [least, most] =
        std::minmax_element(entries.begin(), entries.end(),
                            [](const KeyedRow& a, const KeyedRow& b) { return a.key < b.key; });
    const std::uint64_t base = least->key;
    const int keyBits = std::bit_width(most->key - base);
    const int rowBits = std::max(1, int(std::bit_width(std::uint32_t(entries.back().row))));
    if (keyBits + rowBits > 64) {
        for (KeyedRow& entry : entries) entry.key -= base;
        sortByBits(entries, 0, keyBits, [](const KeyedRow& entry) { return entry.key; });
        for (const KeyedRow& entry : entries) visit(entry.key + base, entry.row);
        return;
    }
    std::vector<std::uint64_t> words(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        words[i] = (entries[i].key - base) << rowBits | std::uint32_t(entries[i].row);
    sortByBits(words, rowBits, rowBits + keyBits, itself);
    const std::uint64_t rowMask = (std::uint64_t(1) << rowBits) - 1;
    for (const std::uint64_t word : words) visit((word >> rowBits) + base, int(word & rowMask));
}

}  // namespace

ColumnIndex::ColumnIndex(const DataSource& source, int column)
    : source_(source),
      column_(column),
      type_(source.columnType(column)),
      scale_(type_ == FieldType::Float ? source.decimalScale(column) : -1) {
    if (type_ != FieldType::Text)
        buildKeyed();
    else if (source.hasTextIds(column))
        buildFromDictionary();
    else
        buildTexts();
}

// The dictionary's texts stay in the source until asked for: a million
// QStrings would cost more than the rest of the index.
void ColumnIndex::buildFromDictionary() {
    utf8InSource_ = source_.hasUtf8Texts(column_);
    if (utf8InSource_) arena_ = source_.utf8Texts(column_);
    idCount_ = std::max<std::uint32_t>(1, source_.textIdCount(column_));
    used_.assign(idCount_, 0);
    const int rows = source_.rowCount();
    idOfRow_.resize(size_t(rows));
    constexpr int kChunk = 65536;
    for (int first = 0; first < rows; first += kChunk)
        source_.readTextIds(column_, first, std::min(kChunk, rows - first),
                            idOfRow_.data() + first);
    for (const std::uint32_t id : idOfRow_) used_[id] = 1;
    hasUnused_ = std::find(used_.begin() + 1, used_.end(), 0) != used_.end();
    nullRows_ = size_t(std::count(idOfRow_.begin(), idOfRow_.end(), 0u));
}

void ColumnIndex::buildTexts() {
    QHash<QString, std::uint32_t> idOfText;
    texts_.assign(1, QString());
    const int rows = source_.rowCount();
    idOfRow_.resize(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (source_.isNull(row, column_)) {
            idOfRow_[size_t(row)] = 0;
            ++nullRows_;
            continue;
        }
        const QString text = source_.text(row, column_);
        auto found = idOfText.constFind(text);
        if (found == idOfText.constEnd()) {
            found = idOfText.insert(text, std::uint32_t(texts_.size()));
            texts_.push_back(text);
        }
        idOfRow_[size_t(row)] = *found;
    }
    idCount_ = std::uint32_t(texts_.size());
}

// Non-text values get ids in ascending order of value, so an id is its rank.
void ColumnIndex::buildKeyed() {
    const DataSource& source = source_;
    const int column = column_;
    const int rows = source.rowCount();
    const bool isFloat = type_ == FieldType::Float && !isExact();
    std::vector<KeyedRow> entries;
    entries.reserve(size_t(rows));
    idOfRow_.assign(size_t(rows), 0);
    if (isFloat) {
        for (int row = 0; row < rows; ++row)
            if (!source.isNull(row, column))
                entries.push_back({orderedKey(source.number(row, column)), row});
    } else {
        constexpr int kChunk = 4096;
        qint64 values[kChunk];
        std::uint8_t nulls[kChunk];
        for (int first = 0; first < rows; first += kChunk) {
            const int count = std::min(kChunk, rows - first);
            source.readWholes(column, first, count, values, nulls);
            for (int i = 0; i < count; ++i)
                if (!nulls[i]) entries.push_back({orderedKey(values[i]), first + i});
        }
    }
    nullRows_ = size_t(rows) - entries.size();
    numbers_.assign(1, 0.0);
    integers_.assign(1, 0);
    std::uint64_t previous = 0;
    bool first = true;
    visitByKey(entries, [&](std::uint64_t key, int row) {
        if (first || key != previous) {
            if (isFloat)
                numbers_.push_back(numberOfKey(key));
            else
                integers_.push_back(integerOfKey(key));
        }
        first = false;
        previous = key;
        idOfRow_[size_t(row)] = std::uint32_t(isFloat ? numbers_.size() - 1 : integers_.size() - 1);
    });
    idCount_ = std::uint32_t(isFloat ? numbers_.size() : integers_.size());
    rankOfId_.resize(idCount_);
    std::iota(rankOfId_.begin(), rankOfId_.end(), 0u);
    rankCount_ = idCount_;
}

const QString& ColumnIndex::text(std::uint32_t id) const {
    if (texts_.empty()) {
        texts_.resize(idCount_);
        for (std::uint32_t each = 1; each < idCount_; ++each)
            texts_[each] = source_.textOfId(column_, each);
    }
    return texts_[id];
}

std::string_view ColumnIndex::utf8(std::uint32_t id, std::string& scratch) const {
    if (arena_.bytes)
        return {arena_.bytes + arena_.offsets[id], arena_.offsets[id + 1] - arena_.offsets[id]};
    if (utf8InSource_) return source_.utf8OfId(column_, id);
    scratch = text(id).toStdString();
    return scratch;
}

double ColumnIndex::number(std::uint32_t id) const {
    if (isExact()) return decimal(id).toDouble();
    return type_ == FieldType::Float ? numbers_[id] : double(integers_[id]);
}

const std::vector<std::uint32_t>& ColumnIndex::rankOfIds(const QLocale& locale,
                                                         StepProgress* progress) {
    if (rankOfId_.empty()) rankTexts(locale, progress);
    return rankOfId_;
}

// Texts of printable ASCII, where the locale allows (asciicollation.h), by
// the first twelve bytes of their keys, radix sorted a byte at a time from
// the last (bytes all keys share are passed over), then each run of equal
// prefixes by the whole keys.
namespace {

struct Keyed {
    std::uint64_t high;
    std::uint32_t low;
    std::uint32_t id;
};

// The bits in which the prefixes differ gathered into one word, with the
// entry's id below them, radix sorted eleven bits at a time: a million
// document numbers differ in some 35 bits. Empty when they do not fit.
std::vector<std::uint64_t> sortedByVaryingBits(const std::vector<Keyed>& keyed,
                                               std::uint64_t varyingHigh, std::uint32_t varyingLow,
                                               int& placeBits) {
    // Each varying byte's bits, gathered and moved to their place in the
    // word by a table, so that the bytes are looked up independently.
    struct Part {
        int shift;  // of its byte in the 96 bits, high word first
        int width;
        std::array<std::uint64_t, 256> bits;
    };
    std::vector<Part> parts;
    int keyBits = 0;
    for (int at = 0; at < 12; ++at) {
        const int shift = 88 - 8 * at;
        const std::uint8_t mask =
            at < 8 ? std::uint8_t(varyingHigh >> (shift - 32)) : std::uint8_t(varyingLow >> shift);
        if (mask == 0) continue;
        parts.push_back({shift, std::popcount(mask), {}});
        for (int value = 0; value < 256; ++value)
            for (int bit = 7; bit >= 0; --bit)
                if ((mask >> bit) & 1)
                    parts.back().bits[size_t(value)] =
                        parts.back().bits[size_t(value)] << 1 | ((value >> bit) & 1);
        keyBits += parts.back().width;
    }
    const auto byId = [](const Keyed& a, const Keyed& b) { return a.id < b.id; };
    placeBits =
        std::max(1, int(std::bit_width(std::max_element(keyed.begin(), keyed.end(), byId)->id)));
    if (keyBits + placeBits > 64) return {};
    int below = placeBits + keyBits;
    for (Part& part : parts) {
        below -= part.width;
        for (std::uint64_t& bits : part.bits) bits <<= below;
    }
    std::vector<std::uint64_t> words(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        std::uint64_t word = keyed[i].id;
        for (const Part& part : parts)
            word |= part.bits[part.shift >= 32 ? std::uint8_t(keyed[i].high >> (part.shift - 32))
                                               : std::uint8_t(keyed[i].low >> part.shift)];
        words[i] = word;
    }
    sortByBits(words, placeBits, placeBits + keyBits, itself);
    return words;
}

// Byte by byte: 256 counters stay in the first cache, where a million
// scattered counts among 65,536 cost more than the passes saved.
void sortByBytes(std::vector<Keyed>& keyed, std::uint64_t varyingHigh, std::uint32_t varyingLow) {
    std::vector<Keyed> sorted(keyed.size());
    std::array<size_t, 257> start;
    const auto pass = [&](auto word, std::uint64_t varying, int bits) {
        for (int shift = 0; shift < bits; shift += 8) {
            if (((varying >> shift) & 0xFF) == 0) continue;
            start.fill(0);
            for (const Keyed& entry : keyed) ++start[((word(entry) >> shift) & 0xFF) + 1];
            std::partial_sum(start.begin(), start.end(), start.begin());
            for (const Keyed& entry : keyed) sorted[start[(word(entry) >> shift) & 0xFF]++] = entry;
            keyed.swap(sorted);
        }
    };
    pass([](const Keyed& entry) { return std::uint64_t(entry.low); }, varyingLow, 32);
    pass([](const Keyed& entry) { return entry.high; }, varyingHigh, 64);
}

}  // namespace

// Texts of printable ASCII, where the locale allows (asciicollation.h), by
// the first twelve bytes of their keys, radix sorted (on the bits in which
// they differ, or a byte at a time from the last), then each run of equal
// prefixes by the whole keys.
void ColumnIndex::sortAscii(std::vector<std::uint32_t>& ids,
                            const AsciiCollation& collation) const {
    std::vector<Keyed> keyed(ids.size());
    std::string scratch;
    std::uint64_t allHigh = ~0ull, anyHigh = 0;
    std::uint32_t allLow = ~0u, anyLow = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        std::uint64_t high, low;
        collation.prefix(utf8(ids[i], scratch), high, low);
        keyed[i] = {high, std::uint32_t(low >> 32), ids[i]};
        allHigh &= high, anyHigh |= high, allLow &= keyed[i].low, anyLow |= keyed[i].low;
    }
    int placeBits = 0;
    const std::vector<std::uint64_t> words =
        sortedByVaryingBits(keyed, allHigh ^ anyHigh, allLow ^ anyLow, placeBits);
    std::vector<bool> samePrefixAsBefore(ids.size(), false);
    if (!words.empty()) {
        const std::uint64_t place = (std::uint64_t(1) << placeBits) - 1;
        for (size_t i = 0; i < words.size(); ++i) {
            ids[i] = std::uint32_t(words[i] & place);
            samePrefixAsBefore[i] = i > 0 && (words[i] >> placeBits) == (words[i - 1] >> placeBits);
        }
    } else {
        sortByBytes(keyed, allHigh ^ anyHigh, allLow ^ anyLow);
        for (size_t i = 0; i < keyed.size(); ++i) {
            ids[i] = keyed[i].id;
            samePrefixAsBefore[i] =
                i > 0 && keyed[i].high == keyed[i - 1].high && keyed[i].low == keyed[i - 1].low;
        }
    }
    std::string other;
    for (size_t i = 0; i < ids.size();) {
        size_t end = i + 1;
        while (end < ids.size() && samePrefixAsBefore[end]) ++end;
        if (end - i > 1)
            std::sort(ids.begin() + std::ptrdiff_t(i), ids.begin() + std::ptrdiff_t(end),
                      [&](std::uint32_t a, std::uint32_t b) {
                          const std::string x(utf8(a, scratch));
                          const std::string_view y = utf8(b, other);
                          const int order = collation.compare(x, y);
                          return order != 0 ? order < 0 : x < y;
                      });
        i = end;
    }
}

// By ICU's sort keys: about a microsecond a text, and then n log n
// comparisons of them, which progress is told of.
void ColumnIndex::sortByCollator(std::vector<std::uint32_t>& ids, const QLocale& locale,
                                 StepProgress* progress) const {
    QCollator collator(locale);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(ids.size());
    std::vector<QString> texts;
    texts.reserve(ids.size());
    const double count = std::max(2.0, double(ids.size()));
    StepReporter reporter(progress, QStringLiteral("Ordering %L1 texts").arg(ids.size()),
                          std::size_t(count + count * std::log2(count)));
    std::string scratch;
    std::vector<std::uint32_t> places(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        texts.push_back(QString::fromUtf8(utf8(ids[i], scratch)));
        keys.push_back(collator.sortKey(texts.back()));
        places[i] = std::uint32_t(i);
        reporter.advance();
    }
    std::sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
        reporter.advance();
        const int order = keys[a].compare(keys[b]);
        return order != 0 ? order < 0 : texts[a] < texts[b];
    });
    std::vector<std::uint32_t> sorted(ids.size());
    for (size_t i = 0; i < places.size(); ++i) sorted[i] = ids[places[i]];
    ids.swap(sorted);
}

// Each distinct text gets a rank of its own in the locale's collation; texts
// that collate alike are ordered by their characters, so each rank is one
// group. ASCII texts take the cheap keys where the locale has them, the
// others ICU's, and the two orders are merged by the collator.
void ColumnIndex::rankTexts(const QLocale& locale, StepProgress* progress) {
    const AsciiCollation* ascii = AsciiCollation::of(locale);
    std::vector<std::uint32_t> plain, others;
    std::string scratch;
    const bool allCovered = ascii && arena_.bytes && idCount_ > 1 &&
                            AsciiCollation::covers({arena_.bytes + arena_.offsets[1],
                                                    arena_.offsets[idCount_] - arena_.offsets[1]});
    for (std::uint32_t id = 1; id < idCount_; ++id) {
        if (!isUsed(id)) continue;
        const bool covered = allCovered || (ascii && AsciiCollation::covers(utf8(id, scratch)));
        (covered ? plain : others).push_back(id);
    }
    if (!plain.empty()) sortAscii(plain, *ascii);
    if (!others.empty()) sortByCollator(others, locale, progress);
    std::vector<std::uint32_t> ids;
    if (plain.empty() || others.empty()) {
        ids = plain.empty() ? std::move(others) : std::move(plain);
    } else {
        QCollator collator(locale);
        const auto qtext = [&](std::uint32_t id) { return QString::fromUtf8(utf8(id, scratch)); };
        ids.reserve(plain.size() + others.size());
        std::merge(plain.begin(), plain.end(), others.begin(), others.end(),
                   std::back_inserter(ids), [&](std::uint32_t a, std::uint32_t b) {
                       const QString x = qtext(a), y = qtext(b);
                       const int order = collator.compare(x, y);
                       return order != 0 ? order < 0 : x < y;
                   });
    }
    rankOfId_.assign(idCount_, 0);
    for (size_t i = 0; i < ids.size(); ++i) rankOfId_[ids[i]] = std::uint32_t(i + 1);
    rankCount_ = std::uint32_t(ids.size() + 1);
}

// One flat buffer for all folded texts: no allocation per distinct text.
void ColumnIndex::foldTexts() {
    folded_.starts.reserve(size_t(idCount_) + 1);
    std::string& bytes = folded_.bytes;
    std::string scratch;
    for (std::uint32_t id = 0; id < idCount_; ++id) {
        bytes += '\0';
        folded_.starts.push_back(bytes.size());
        if (isUsed(id)) appendFoldedUtf8(utf8(id, scratch), bytes);
    }
    bytes += '\0';
    folded_.starts.push_back(bytes.size());
}

}  // namespace grid
