#pragma once
// A filter-row pattern judged on a short text of ASCII bytes without a
// branch per byte: each plain byte of the pattern gets the mask of the
// places the text holds it (sixteen bytes at once), and a piece of the
// pattern matches where the masks of its bytes, each shifted back by its
// place in the piece, all have a bit. A million document numbers are judged
// so in a few milliseconds, where matching them byte by byte mispredicted
// a branch or two at every text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grid {

class MaskPattern {
  public:
    // A folded pattern ("%" any run, "_" one character).
    explicit MaskPattern(std::string_view pattern);

    // Whether the pattern has few enough plain bytes to be judged by masks.
    bool usable() const { return usable_; }

    enum class Verdict : std::uint8_t { No, Yes, Unknown };
    // The verdict on a folded text; Unknown when it is longer than 16 bytes
    // or holds a byte beyond ASCII (where "_" may take several bytes). The
    // text is read as one block of sixteen bytes: readBytes(size) bytes from
    // text on must be readable.
    Verdict judge(const char* text, std::size_t size) const;
    static std::size_t readBytes(std::size_t size) { return size <= kLongest ? kLongest : 0; }
    static constexpr std::size_t kLongest = 16;

  private:
    // Its length in bytes, and its plain bytes by their place in it and
    // their index among the pattern's plain bytes.
    struct Piece {
        std::size_t length = 0;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> plain;
    };
    Piece pieceOf(std::string_view text);
    template <std::size_t Bytes>
    Verdict judgeWith(const char* text, std::size_t size) const;

    static constexpr std::size_t kMostBytes = 8;
    Verdict (MaskPattern::*judgeWithBytes_)(const char*, std::size_t) const = nullptr;
    std::string bytes_;  // the distinct plain bytes
    bool usable_ = true;
    bool hasPercent_ = false;
    Piece head_, tail_;
    std::vector<Piece> middle_;
};

}  // namespace grid
