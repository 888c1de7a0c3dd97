#include "textmatch.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>

#include "patternscan.h"

namespace grid {

namespace {

constexpr auto npos = std::string_view::npos;

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A pattern is pieces between its "%"s; in a piece "_" stands for one
// character and every other byte for itself. Folded texts are valid UTF-8
// and a piece begins with a whole character, so a piece matched byte by byte
// (UTF-8 is prefix free) begins and ends at characters of the text.

// The end of the piece matched at a place, npos when it does not match there.
std::size_t pieceEndAt(std::string_view piece, std::string_view text, std::size_t at) {
    for (const char c : piece) {
        if (at >= text.size()) return npos;
        if (c == '_')
            at += utf8CharacterBytes(text[at]);
        else if (text[at] == c)
            ++at;
        else
            return npos;
    }
    return std::min(at, text.size());
}

// The start of the piece matched so that it ends at end, not before from;
// npos when it does not match there.
std::size_t pieceStartBefore(std::string_view piece, std::string_view text, std::size_t end,
                             std::size_t from) {
    std::size_t at = end;
    for (auto c = piece.rbegin(); c != piece.rend(); ++c) {
        if (at <= from) return npos;
        if (*c == '_') {
            --at;
            while (at > from && isContinuation(text[at])) --at;
        } else if (text[at - 1] == *c) {
            --at;
        } else {
            return npos;
        }
    }
    return at;
}

// The end of the piece's first match that starts at or after at and ends by
// limit; npos when there is none. A piece that begins with a plain byte is
// looked for by that byte, which never stands inside a character; texts are
// short, so byte by byte.
std::size_t pieceEndFrom(std::string_view piece, std::string_view text, std::size_t at,
                         std::size_t limit) {
    const std::string_view room = text.substr(0, limit);
    const char first = piece.front();
    while (at < limit) {
        if (first != '_') {
            while (at < limit && room[at] != first) ++at;
            if (at == limit) return npos;
        }
        const std::size_t end = pieceEndAt(piece, room, at);
        if (end != npos) return end;
        at += utf8CharacterBytes(room[at]);
    }
    return npos;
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
    : folded_(foldedUtf8(value)), isPattern_(grid::isPattern(value)) {
    const std::string_view folded = folded_;
    const std::size_t first = folded.find('%');
    hasPercent_ = first != npos;
    head_ = folded.substr(0, first);
    if (!hasPercent_) return;
    const std::size_t last = folded.rfind('%');
    tail_ = folded.substr(last + 1);
    for (std::size_t start = first + 1; start < last;) {
        const std::size_t end = folded.find('%', start);
        if (end > start) middle_.emplace_back(folded.substr(start, end - start));
        start = end + 1;
    }
}

// The first piece must match at the text's start, the last at its end and
// each between at its first place after the one before: "%" takes any run,
// and a piece of fixed length matched as early as it can leaves the most
// room to the pieces after it, so no other placing is ever needed.
bool TextCondition::matchesPattern(std::string_view text) const {
    std::size_t at = pieceEndAt(head_, text, 0);
    if (!hasPercent_) return at == text.size();
    if (at == npos) return false;
    const std::size_t limit = pieceStartBefore(tail_, text, text.size(), at);
    for (auto piece = middle_.begin(); piece != middle_.end() && at != npos; ++piece)
        at = limit == npos ? npos : pieceEndFrom(*piece, text, at, limit);
    return at != npos && limit != npos;
}

namespace {

// The longest run of plain bytes in the pieces between "%"s.
std::string_view longestRun(const std::vector<std::string>& pieces) {
    std::string_view longest;
    for (const std::string& piece : pieces)
        for (std::size_t start = 0; start < piece.size();) {
            const std::size_t end = std::min(piece.find('_', start), piece.size());
            if (end - start > longest.size())
                longest = std::string_view(piece).substr(start, end - start);
            start = end + 1;
        }
    return longest;
}

// The first text at or after from whose end lies beyond offset: texts are
// short, so a match is found a few texts on, and the steps double from there.
std::size_t textHolding(const std::vector<std::size_t>& starts, std::size_t from,
                        std::size_t offset) {
    std::size_t step = 1, low = from;
    while (low + step < starts.size() && starts[low + step] <= offset) {
        low += step;
        step *= 2;
    }
    const auto high = starts.begin() + std::ptrdiff_t(std::min(low + step, starts.size()));
    return std::size_t(std::upper_bound(starts.begin() + std::ptrdiff_t(low), high, offset) -
                       starts.begin()) -
           1;
}

}  // namespace

// A pattern is judged over the whole buffer at once (patternscan.h) where
// it can be. Otherwise each text is judged where it lies in the buffer, or,
// where a piece between "%"s holds a run of three plain bytes or more
// (rarer the longer), that run is looked for in the whole buffer (memmem)
// and only the texts it lies in are matched.
std::vector<std::uint8_t> TextCondition::judge(const FoldedTexts& texts) const {
    if (hasPercent_ && head_.empty() && tail_.empty() && middle_.empty())
        return std::vector<std::uint8_t>(texts.count(), 1);  // "%": every text
    if (isPattern_)
        if (std::optional<std::vector<std::uint8_t>> scanned =
                scanPattern(folded_, texts.bytes, texts.count()))
            return std::move(*scanned);
    const std::string_view run = longestRun(middle_);
    return run.size() >= 3 ? judgeBySearch(texts, run) : judgeEach(texts);
}

// Piece by piece, where the pieces at a text's start and end take a compare
// or two.
std::vector<std::uint8_t> TextCondition::judgeEach(const FoldedTexts& texts) const {
    const std::size_t count = texts.count();
    std::vector<std::uint8_t> verdicts(count);
    for (std::size_t i = 0; i < count; ++i) verdicts[i] = matches(texts.text(i));
    return verdicts;
}

std::vector<std::uint8_t> TextCondition::judgeBySearch(const FoldedTexts& texts,
                                                       std::string_view run) const {
    const std::size_t count = texts.count();
    std::vector<std::uint8_t> verdicts(count, 0);
    const char* const begin = texts.bytes.data();
    const char* const end = begin + texts.bytes.size();
    std::size_t text = 0;
    for (const char* at = begin; at < end;) {
        const void* found = memmem(at, std::size_t(end - at), run.data(), run.size());
        if (!found) break;
        text =
            textHolding(texts.starts, text, std::size_t(static_cast<const char*>(found) - begin));
        if (text >= count) break;
        verdicts[text] = matches(texts.text(text));
        at = begin + texts.starts[text + 1];  // on to the next text
    }
    return verdicts;
}

}  // namespace grid
