#include "textmatch.h"

#include <algorithm>
#include <cstring>
#include <tuple>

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
// looked for by that byte, which never stands inside a character.
std::size_t pieceEndFrom(std::string_view piece, std::string_view text, std::size_t at,
                         std::size_t limit) {
    const std::string_view room = text.substr(0, limit);
    while (at < limit) {
        if (piece.front() != '_') {
            const void* found = std::memchr(room.data() + at, piece.front(), limit - at);
            if (!found) return npos;
            at = std::size_t(static_cast<const char*>(found) - room.data());
        }
        const std::size_t end = pieceEndAt(piece, room, at);
        if (end != npos) return end;
        at += utf8CharacterBytes(room[at]);
    }
    return npos;
}

// The first piece must match at the text's start, the last at its end and
// each between at its first place after the one before: "%" takes any run,
// and a piece of fixed length matched as early as it can leaves the most
// room to the pieces after it, so no other placing is ever needed.
bool patternMatches(std::string_view pattern, std::string_view text) {
    const std::size_t first = pattern.find('%');
    if (first == npos) return pieceEndAt(pattern, text, 0) == text.size();
    const std::size_t last = pattern.rfind('%');
    std::size_t at = pieceEndAt(pattern.substr(0, first), text, 0);
    if (at == npos) return false;
    const std::size_t limit = pieceStartBefore(pattern.substr(last + 1), text, text.size(), at);
    if (limit == npos) return false;
    for (std::size_t start = first + 1; start < last && at != npos;) {
        const std::size_t end = pattern.find('%', start);
        const std::string_view piece = pattern.substr(start, end - start);
        if (!piece.empty()) at = pieceEndFrom(piece, text, at, limit);
        start = end + 1;
    }
    return at != npos;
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

namespace {

// Where a value's longest run of plain characters stands, and whether the
// run alone decides a match ("d42%", "%42%", "%42" and "d42" hold nothing
// else).
struct Run {
    std::string_view text;
    bool atStart = false;
    bool atEnd = false;
    bool decides = false;
};

Run longestRun(std::string_view value) {
    Run best;
    for (std::size_t start = 0; start <= value.size();) {
        std::size_t end = start;
        while (end < value.size() && value[end] != '%' && value[end] != '_') ++end;
        if (end - start > best.text.size()) {
            best.text = value.substr(start, end - start);
            best.atStart = start == 0;
            best.atEnd = end == value.size();
        }
        start = end + 1;
    }
    if (best.text.empty()) return best;
    const std::size_t before = std::size_t(best.text.data() - value.data());
    const std::string_view head = value.substr(0, before);
    const std::string_view tail = value.substr(before + best.text.size());
    const auto onlyPercents = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c == '%'; });
    };
    best.decides = head.size() <= 1 && tail.size() <= 1 && onlyPercents(head) && onlyPercents(tail);
    return best;
}

std::size_t characterCount(std::string_view text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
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

// A value of wildcards alone asks only for a number of characters; one with
// a run at its start or end is judged at each text's start or end; any
// other searches the whole buffer once for its run (memmem), the texts it
// lies in judged by the whole value, the rest failing unseen.
std::vector<std::uint8_t> TextCondition::judge(const FoldedTexts& texts) const {
    const std::size_t count = texts.count();
    std::vector<std::uint8_t> verdicts(count, 0);
    const std::string_view value = folded_;
    const Run run = isPattern_ ? longestRun(value) : Run{value, true, true, true};
    const auto verdict = [&](std::string_view text) {
        return std::uint8_t(run.decides || matches(text));
    };
    if (run.text.empty()) {
        const std::size_t wanted = std::size_t(std::count(value.begin(), value.end(), '_'));
        const bool atLeast = value.find('%') != std::string_view::npos;
        if (atLeast && wanted == 0) return std::vector<std::uint8_t>(count, 1);  // "%": every text
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t characters = characterCount(texts.text(i));
            verdicts[i] = atLeast ? characters >= wanted : characters == wanted;
        }
        return verdicts;
    }
    if (run.atStart || run.atEnd) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view text = texts.text(i);
            const bool holds =
                (!run.atStart || text.starts_with(run.text)) &&
                (!run.atEnd || text.ends_with(run.text)) &&
                (!run.atStart || !run.atEnd || !run.decides || text.size() == run.text.size());
            if (holds) verdicts[i] = verdict(text);
        }
        return verdicts;
    }
    const char* const begin = texts.bytes.data();
    const char* const end = begin + texts.bytes.size();
    std::size_t text = 0;
    for (const char* at = begin; at < end;) {
        const void* found = memmem(at, std::size_t(end - at), run.text.data(), run.text.size());
        if (!found) break;
        text =
            textHolding(texts.starts, text, std::size_t(static_cast<const char*>(found) - begin));
        if (text >= count) break;
        verdicts[text] = verdict(texts.text(text));
        at = begin + texts.starts[text + 1];  // on to the next text
    }
    return verdicts;
}

}  // namespace grid
