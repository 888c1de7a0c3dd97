/*
 * Holds a column of 64-bit integers in blocks of kBlockRows rows. New values go into the plain
 * open_ vector until it is full. Block::pack then seals the block in the smallest of four forms:
 * one constant, a run counting up by one, byte offsets from the least value, or a common value
 * plus a bitmap of the rows that differ. A row number shifted right by kBlockBits selects its
 * block, and rows past the sealed blocks come from open_. set repacks only its own block, while
 * insert, erase and transform rebuild the whole column through repack. squeeze may seal a partial
 * last block, and reopenLastBlock unpacks that block again before the next push_back.
 */
#include "packedvalues.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pg {
namespace {

std::uint8_t bytesFor(std::uint64_t largest) {
    // Gives the whole bytes that the largest offset needs. A largest of 300 has a bit width of 9,
    // so (9 + 7) / 8 = 2 bytes. A largest of 0 needs 0 bytes, which is why offsetAt returns 0 at
    // width 0 without reading.
    return std::uint8_t((std::bit_width(largest) + 7) / 8);
}

// Reads a few bytes of a little-endian offset; the vectors keep eight bytes
// beyond their last offset, so one load serves every width.
std::uint64_t offsetAt(const std::vector<std::uint8_t>& bytes, std::size_t index,
                       std::uint8_t width) {
    if (width == 0) return 0;
    std::uint64_t value;
    // The load copies eight bytes whatever the width, which works because packOffsets appends
    // eight spare bytes. The mask then keeps the low width bytes: width 3 keeps 0xFFFFFF. Width 8
    // is handled apart because a shift by 64 bits is undefined.
    std::memcpy(&value, bytes.data() + index * width, sizeof value);
    return width == 8 ? value : value & ((std::uint64_t(1) << (8 * width)) - 1);
}

std::vector<std::uint8_t> packOffsets(const std::int64_t* values, std::size_t count,
                                      std::int64_t base, std::uint8_t width) {
    // The extra eight bytes let offsetAt load a full word at the last index without reading past
    // the end.
    std::vector<std::uint8_t> bytes(count * width + sizeof(std::uint64_t));
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned subtraction wraps instead of overflowing, so a span from INT64_MIN to INT64_MAX
        // still fits in eight bytes. memcpy takes the first width bytes, which are the low bytes
        // on a little-endian host.
        const std::uint64_t offset = std::uint64_t(values[i]) - std::uint64_t(base);
        std::memcpy(bytes.data() + i * width, &offset, width);
    }
    return bytes;
}

struct Range {
    std::int64_t least;
    std::int64_t most;
    // Uses the same unsigned difference: least -5 and most 10 give 15, which needs 1 byte.
    std::uint8_t width() const { return bytesFor(std::uint64_t(most) - std::uint64_t(least)); }
};

Range rangeOf(const std::int64_t* values, std::size_t count) {
    // count must be at least one.
    const auto [least, most] = std::minmax_element(values, values + count);
    return {*least, *most};
}

// The value that more than half of them hold, if one does (Boyer and Moore).
std::int64_t majorityCandidate(const std::int64_t* values, std::size_t count) {
    // The candidate is a true majority only when some value fills more than half the rows; the
    // caller does not verify this and simply treats it as the common value.
    std::int64_t candidate = values[0];
    std::size_t votes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (votes == 0) candidate = values[i];
        // Adding size_t(-1) wraps around, so it lowers votes by one. For 0,0,5,0 the votes run
        // 1,2,1,2 and the candidate is 0.
        votes += values[i] == candidate ? 1 : std::size_t(-1);
    }
    return candidate;
}

// True when each value is the first plus its index, as in 7,8,9. A single value also counts.
bool isCounting(const std::int64_t* values, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i)
        if (values[i] != values[0] + std::int64_t(i)) return false;
    return true;
}

}  // namespace

std::int64_t PackedValues::Block::get(std::size_t at) const {
    switch (form) {
        case Form::Constant:
            return base;
        case Form::Counting:
            return base + std::int64_t(at);
        case Form::Offsets:
            return std::int64_t(std::uint64_t(base) + offsetAt(offsets, at, width));
        case Form::Sparse: {
            // In a Sparse block, bit (at & 63) of word at >> 6 marks a differing row. The rank of
            // an exception is the count stored in rankBefore for its word plus the set bits below
            // it. For at = 70: word 1, bit 6. If rankBefore[1] is 3 and bits 2 and 4 are set, the
            // rank is 5.
            const std::uint64_t word = differs[at >> 6];
            const std::uint64_t below = (std::uint64_t(1) << (at & 63)) - 1;
            if (!((word >> (at & 63)) & 1)) return base;
            const std::size_t rank = rankBefore[at >> 6] + std::size_t(std::popcount(word & below));
            return std::int64_t(std::uint64_t(exceptionBase) +
                                offsetAt(offsets, rank, exceptionWidth));
        }
    }
    return 0;
}

PackedValues::Block PackedValues::Block::pack(const std::int64_t* values, std::size_t count) {
    Block block;
    const Range range = rangeOf(values, count);
    // Constant is the default form, so only base is set and offsets stays empty.
    if (range.least == range.most) {
        block.base = range.least;
        return block;
    }
    if (isCounting(values, count)) {
        block.form = Form::Counting;
        block.base = values[0];
        return block;
    }
    // Values equal to common stay implicit; every other value, repeats included, becomes an
    // exception.
    const std::int64_t common = majorityCandidate(values, count);
    std::vector<std::int64_t> exceptions;
    for (std::size_t i = 0; i < count; ++i)
        if (values[i] != common) exceptions.push_back(values[i]);
    const std::size_t words = (count + 63) / 64;
    const Range exceptionRange =
        exceptions.empty() ? Range{0, 0} : rangeOf(exceptions.data(), exceptions.size());
    // The Sparse cost is the exception bytes plus, per 64 rows, one bitmap word and a 2-byte
    // rankBefore entry. For 16,384 rows with 1,820 three-byte exceptions: 5,460 + 256 × 10 = 8,020
    // bytes. That is below 16,384 × 3 = 49,152, so Sparse wins.
    const std::size_t sparseBytes =
        exceptions.size() * exceptionRange.width() + words * (sizeof(std::uint64_t) + 2);
    if (sparseBytes < count * range.width()) {
        block.form = Form::Sparse;
        block.base = common;
        block.exceptionBase = exceptionRange.least;
        block.exceptionWidth = exceptionRange.width();
        block.offsets = packOffsets(exceptions.data(), exceptions.size(), exceptionRange.least,
                                    block.exceptionWidth);
        block.differs.assign(words, 0);
        block.rankBefore.assign(words, 0);
        std::size_t rank = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Stored at each word's first row, before that row's own bit is counted. Blocks hold
            // at most 16,384 rows, so a rank fits in 16 bits.
            if (i % 64 == 0) block.rankBefore[i / 64] = std::uint16_t(rank);
            if (values[i] != common) {
                block.differs[i / 64] |= std::uint64_t(1) << (i % 64);
                ++rank;
            }
        }
        return block;
    }
    block.form = Form::Offsets;
    block.base = range.least;
    block.width = range.width();
    block.offsets = packOffsets(values, count, range.least, block.width);
    return block;
}

void PackedValues::Block::unpack(std::size_t count, std::int64_t* out) const {
    // The Offsets form unpacks inline, skipping the per-row switch in get. The other forms go
    // through get.
    if (form == Form::Offsets) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = std::int64_t(std::uint64_t(base) + offsetAt(offsets, i, width));
        return;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = get(i);
}

std::size_t PackedValues::Block::memoryBytes() const {
    // Counts capacity rather than size, so reserved but unused room is included.
    return sizeof(Block) + offsets.capacity() + differs.capacity() * sizeof(std::uint64_t) +
           rankBefore.capacity() * sizeof(std::uint16_t);
}

// Walks one block at a time. Reading first 16,380, count 10 takes 4 rows from block 0, then 6 rows
// from block 1 starting at its row 0.
void PackedValues::read(std::size_t first, std::size_t count, std::int64_t* out) const {
    while (count > 0) {
        const std::size_t block = first >> kBlockBits;
        const std::size_t at = first & (kBlockRows - 1);
        const std::size_t here = std::min(count, kBlockRows - at);
        if (block < sealed_.size()) {
            // Unpacks a whole block only when the read starts at its first row and covers all its
            // rows. A last block sealed by squeeze may hold fewer than kBlockRows rows.
            if (at == 0 && here == std::min(kBlockRows, size_ - first)) {
                sealed_[block].unpack(here, out);
            } else {
                for (std::size_t i = 0; i < here; ++i) out[i] = sealed_[block].get(at + i);
            }
        } else {
            // Blocks past the sealed ones can only be the open block.
            std::copy_n(open_.begin() + std::ptrdiff_t(at), here, out);
        }
        out += here;
        first += here;
        count -= here;
    }
}

void PackedValues::reopenLastBlock() {
    // Acts only when nothing is open and size_ is not a multiple of kBlockRows, that is, when the
    // last sealed block is partial.
    if (!open_.empty() || sealed_.empty() || size_ % kBlockRows == 0) return;
    open_.resize(size_ % kBlockRows);
    sealed_.back().unpack(open_.size(), open_.data());
    sealed_.pop_back();
}

void PackedValues::push_back(std::int64_t value) {
    reopenLastBlock();
    // Reserved whole: only the pages it fills are ever touched.
    if (open_.capacity() == 0) open_.reserve(kBlockRows);
    open_.push_back(value);
    ++size_;
    // A full block is sealed at once; clear keeps open_'s capacity for the next block.
    if (open_.size() == kBlockRows) {
        sealed_.push_back(Block::pack(open_.data(), open_.size()));
        open_.clear();
    }
}

std::vector<std::int64_t> PackedValues::unpacked() const {
    std::vector<std::int64_t> values(size_);
    read(0, size_, values.data());
    return values;
}

void PackedValues::repack(const std::vector<std::int64_t>& values) {
    // Starts from empty and pushes every value, so blocks are rebuilt and resealed in order.
    sealed_.clear();
    open_.clear();
    size_ = 0;
    for (std::int64_t value : values) push_back(value);
}

void PackedValues::set(std::size_t row, std::int64_t value) {
    const std::size_t block = row >> kBlockBits;
    if (block >= sealed_.size()) {
        // A row past the sealed blocks lies in open_ and is written in place.
        open_[row & (kBlockRows - 1)] = value;
        return;
    }
    const std::size_t first = block << kBlockBits;
    // The last sealed block may be partial, so count is limited by size_.
    const std::size_t count = std::min(kBlockRows, size_ - first);
    std::vector<std::int64_t> values(count);
    sealed_[block].unpack(count, values.data());
    values[row - first] = value;
    sealed_[block] = Block::pack(values.data(), count);
}

void PackedValues::insert(std::size_t row, std::int64_t value) {
    // An insert shifts every later row across block boundaries, so the whole column is unpacked
    // and rebuilt; the cost grows with size().
    std::vector<std::int64_t> values = unpacked();
    values.insert(values.begin() + std::ptrdiff_t(row), value);
    repack(values);
}

void PackedValues::erase(std::size_t row) {
    std::vector<std::int64_t> values = unpacked();
    values.erase(values.begin() + std::ptrdiff_t(row));
    repack(values);
}

std::size_t PackedValues::memoryBytes() const {
    // Each block's own struct is already counted through sealed_'s capacity, so only its heap
    // parts are added below.
    std::size_t bytes =
        sealed_.capacity() * sizeof(Block) + open_.capacity() * sizeof(std::int64_t);
    for (const Block& block : sealed_) bytes += block.memoryBytes() - sizeof(Block);
    return bytes;
}

void PackedValues::squeeze() {
    if (!open_.empty()) {
        // A partial block sealed here is the case that reopenLastBlock undoes.
        sealed_.push_back(Block::pack(open_.data(), open_.size()));
        std::vector<std::int64_t>().swap(open_);  // its capacity too
    }
    sealed_.shrink_to_fit();
}

}  // namespace pg
