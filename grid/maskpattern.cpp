#include "maskpattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grid {

namespace {

std::uint32_t lowBits(std::size_t count) {
    return std::uint32_t((std::uint64_t(1) << std::min<std::size_t>(count, 32)) - 1);
}

// The sixteen bytes from text on: bit k of the result's first part set
// where byte k is beyond ASCII, of masks[j] where it is bytes[j].
template <std::size_t Bytes>
std::uint32_t placesOfBytes(const char* text, const char* bytes,
                            std::array<std::uint32_t, Bytes>& masks) {
#if defined(__SSE2__)
    const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    for (std::size_t j = 0; j < Bytes; ++j)
        masks[j] = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(read, _mm_set1_epi8(bytes[j]))));
    return std::uint32_t(_mm_movemask_epi8(read));
#else
    std::uint32_t high = 0;
    masks.fill(0);
    for (std::size_t k = 0; k < MaskPattern::kLongest; ++k) {
        high |= std::uint32_t(static_cast<unsigned char>(text[k]) >> 7) << k;
        for (std::size_t j = 0; j < Bytes; ++j) masks[j] |= std::uint32_t(text[k] == bytes[j]) << k;
    }
    return high;
#endif
}

}  // namespace

MaskPattern::MaskPattern(std::string_view pattern) {
    const std::size_t first = pattern.find('%');
    hasPercent_ = first != std::string_view::npos;
    head_ = pieceOf(pattern.substr(0, first));
    if (hasPercent_) {
        const std::size_t last = pattern.rfind('%');
        tail_ = pieceOf(pattern.substr(last + 1));
        for (std::size_t start = first + 1; start < last;) {
            const std::size_t end = pattern.find('%', start);
            if (end > start) middle_.push_back(pieceOf(pattern.substr(start, end - start)));
            start = end + 1;
        }
    }
    [&]<std::size_t... Bytes>(std::index_sequence<Bytes...>) {
        ((bytes_.size() == Bytes && (judgeWithBytes_ = &MaskPattern::judgeWith<Bytes>)), ...);
    }
    (std::make_index_sequence<kMostBytes + 1>());
}

// A piece longer than any text judged here matches none, whatever its bytes.
MaskPattern::Piece MaskPattern::pieceOf(std::string_view text) {
    Piece piece{text.size(), {}};
    for (std::size_t at = 0; at < text.size() && at < kLongest; ++at) {
        if (text[at] == '_') continue;
        std::size_t index = bytes_.find(text[at]);
        if (index == std::string::npos) {
            usable_ &= bytes_.size() < kMostBytes;
            if (!usable_) return piece;
            index = bytes_.size();
            bytes_ += text[at];
        }
        piece.plain.emplace_back(std::uint8_t(at), std::uint8_t(index));
    }
    return piece;
}

// In ASCII a character is a byte, so the pieces stand where the masks say:
// the first at the start, the last at the end, and each between at its
// first place after the one before (textmatch.cpp says why that suffices).
// Judged without a branch on the text: whether a digit comes before another
// in a million numbers is a coin toss for the processor's guess.
template <std::size_t Bytes>
MaskPattern::Verdict MaskPattern::judgeWith(const char* text, std::size_t size) const {
    std::array<std::uint32_t, Bytes> masks;
    const int length = int(size);
    if (placesOfBytes<Bytes>(text, bytes_.data(), masks) & lowBits(size)) return Verdict::Unknown;
    // The places where the piece matches and ends by limit.
    const auto placesOf = [&](const Piece& piece, int limit) {
        std::uint32_t places = lowBits(std::size_t(std::max(0, limit - int(piece.length) + 1)));
        for (const auto& [at, byte] : piece.plain) places &= masks[byte] >> at;
        return places;
    };
    const int limit = length - int(tail_.length);
    bool yes = !hasPercent_ ? length == int(head_.length) && (placesOf(head_, length) & 1)
                            : limit >= int(head_.length) && (placesOf(head_, length) & 1) &&
                                  (placesOf(tail_, length) >> limit & 1);
    int at = int(head_.length);
    for (const Piece& piece : middle_) {
        const std::uint32_t places = placesOf(piece, limit) & ~lowBits(std::size_t(at));
        yes &= places != 0;
        at = places != 0 ? std::countr_zero(places) + int(piece.length) : at;
    }
    return yes ? Verdict::Yes : Verdict::No;
}

MaskPattern::Verdict MaskPattern::judge(const char* text, std::size_t size) const {
    return size > kLongest ? Verdict::Unknown : (this->*judgeWithBytes_)(text, size);
}

}  // namespace grid
