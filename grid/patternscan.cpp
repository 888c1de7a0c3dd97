#include "patternscan.h"

#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grid {

namespace {

constexpr std::ptrdiff_t kWord = 64;

// One byte of a piece, by its distance before the piece's last byte; "_"
// stands for any byte but NUL.
struct Place {
    int back;
    char byte;
    bool any;
};

struct Piece {
    std::vector<Place> places;
    int length;
};

Piece pieceOf(std::string_view text) {
    Piece piece{{}, int(text.size())};
    for (int at = 0; at < piece.length; ++at)
        piece.places.push_back({piece.length - 1 - at, text[size_t(at)], text[size_t(at)] == '_'});
    return piece;
}

std::vector<Piece> piecesOf(std::string_view pattern) {
    const std::string nul(1, '\0');
    const std::size_t first = pattern.find('%');
    if (first == std::string_view::npos) return {pieceOf(nul + std::string(pattern) + nul)};
    const std::size_t last = pattern.rfind('%');
    std::vector<Piece> pieces{pieceOf(nul + std::string(pattern.substr(0, first)))};
    for (std::size_t start = first + 1; start < last;) {
        const std::size_t end = pattern.find('%', start);
        if (end > start) pieces.push_back(pieceOf(pattern.substr(start, end - start)));
        start = end + 1;
    }
    pieces.push_back(pieceOf(std::string(pattern.substr(last + 1)) + nul));
    return pieces;
}

// Bit k set where the byte at at + k is c; bytes outside the buffer read as
// NUL, as if more NULs surrounded it.
std::uint64_t placesOf(std::string_view bytes, std::ptrdiff_t at, char c) {
    const auto size = std::ptrdiff_t(bytes.size());
#if defined(__SSE2__)
    if (at >= 0 && at + kWord <= size) {
        const __m128i wanted = _mm_set1_epi8(c);
        std::uint64_t places = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i read =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at + 16 * part));
            places |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(read, wanted))))
                      << (16 * part);
        }
        return places;
    }
#endif
    std::uint64_t places = 0;
    for (std::ptrdiff_t k = 0; k < kWord; ++k) {
        const std::ptrdiff_t p = at + k;
        const char byte = p >= 0 && p < size ? bytes[size_t(p)] : '\0';
        places |= std::uint64_t(byte == c) << k;
    }
    return places;
}

// Bits of a word moved up by shift (0 to 64), the bits of the word before
// coming in from below.
std::uint64_t shiftedUp(std::uint64_t word, std::uint64_t before, int shift) {
    if (shift == 0) return word;
    if (shift == 64) return before;
    return word << shift | before >> (64 - shift);
}

bool isAscii(std::string_view bytes) {
    unsigned char any = 0;
    for (const char c : bytes) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> scanPattern(std::string_view pattern,
                                                     std::string_view bytes, std::size_t count) {
    const std::vector<Piece> pieces = piecesOf(pattern);
    for (const Piece& piece : pieces)
        if (piece.length > kWord) return std::nullopt;
    if (pattern.find('_') != std::string_view::npos && !isAscii(bytes)) return std::nullopt;

    std::vector<std::uint8_t> verdicts(count, 0);
    // Per piece: the room after its first end in each text, in this word and
    // the one before, and the carry of the addition that marks it.
    std::vector<std::uint64_t> room(pieces.size(), 0), roomBefore(pieces.size(), 0);
    std::vector<unsigned> carry(pieces.size(), 0);
    std::size_t nulsBefore = 0;
    const auto size = std::ptrdiff_t(bytes.size());
    for (std::ptrdiff_t word = 0; word < size; word += kWord) {
        const std::uint64_t inside =
            size - word >= kWord ? ~std::uint64_t(0) : (std::uint64_t(1) << (size - word)) - 1;
        const std::uint64_t nuls = placesOf(bytes, word, '\0') & inside;
        std::uint64_t ends = 0;
        for (size_t k = 0; k < pieces.size(); ++k) {
            ends = inside;
            for (const Place& place : pieces[k].places) {
                const std::uint64_t found =
                    placesOf(bytes, word - place.back, place.any ? '\0' : place.byte);
                ends &= place.any ? ~found : found;
            }
            if (k > 0) ends &= shiftedUp(room[k - 1], roomBefore[k - 1], pieces[k].length - 1);
            if (k + 1 == pieces.size()) break;
            // The carry runs from each end through the text's bytes and stops
            // on the NUL after them, which it marks too.
            const std::uint64_t runs = ~nuls | ends;
            const unsigned __int128 sum = static_cast<unsigned __int128>(runs) + ends + carry[k];
            roomBefore[k] = room[k];
            room[k] = std::uint64_t(sum) ^ runs ^ ends;
            carry[k] = unsigned(sum >> 64);
        }
        // The last piece ends on the NUL that closes the text it matches.
        for (std::uint64_t matched = ends & nuls; matched != 0; matched &= matched - 1) {
            const std::uint64_t below = (matched & -matched) - 1;
            const std::size_t nul = nulsBefore + std::size_t(std::popcount(nuls & below));
            if (nul > 0 && nul <= count) verdicts[nul - 1] = 1;
        }
        nulsBefore += std::size_t(std::popcount(nuls));
    }
    return verdicts;
}

}  // namespace grid
