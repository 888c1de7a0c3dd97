#pragma once
// A filter-row pattern judged over a column's whole buffer of folded texts
// at once, 64 bytes at a time, with no branch on any text: a million
// document numbers take a few milliseconds whatever the pattern.
//
// The buffer's NULs mark where each text starts and ends, so a pattern is
// pieces of fixed length in bytes: the piece before its first "%" with a
// NUL in front, the pieces between its "%"s, and the piece after its last
// "%" with a NUL behind (a pattern without "%" is one piece with both). For
// each piece, the places where it ends are the places where each of its
// bytes stands at its distance before them ("_" any byte but NUL). A piece
// counts only where it starts after the first counted end of the piece
// before it in the same text: an addition carries a bit from that end up to
// the next NUL, marking the room left. Placing each piece first is enough
// (textmatch.cpp says why); a text matches where its closing NUL ends the
// last piece.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace grid {

// 1 for each of the count texts in bytes (each after a NUL, one NUL at the
// end) that the folded pattern matches, 0 for the others; nothing where the
// scan cannot tell: "_" over texts beyond ASCII (a character may take
// several bytes) or a piece longer than 64 bytes.
std::optional<std::vector<std::uint8_t>> scanPattern(std::string_view pattern,
                                                     std::string_view bytes, std::size_t count);

}  // namespace grid
