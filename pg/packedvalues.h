#pragma once
// A column's whole numbers (amounts in units, day numbers, dictionary ids,
// truth values) in blocks of 16,384 rows, each block stored in the least
// room its values allow once it is full:
//   - one value for the whole block;
//   - a run that counts up by one (the ids of texts that never repeat);
//   - each value as its distance from the block's least, in as few bytes
//     as the largest distance needs (amounts in cents take three);
//   - one common value and the rows that differ from it, found by a bitmap
//     (a bucket of overdue amounts is zero in eight rows of nine).
// The block being filled stays plain, so a fetch never holds the column
// twice; a changed value unpacks its block (editing is for small tables).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pg {

class PackedValues {
  public:
    std::int64_t get(std::size_t row) const {
        const std::size_t block = row >> kBlockBits;
        const std::size_t at = row & (kBlockRows - 1);
        return block < sealed_.size() ? sealed_[block].get(at) : open_[at];
    }
    // Values of rows first .. first + count - 1, in one go.
    void read(std::size_t first, std::size_t count, std::int64_t* out) const;
    void push_back(std::int64_t value);
    void set(std::size_t row, std::int64_t value);
    void insert(std::size_t row, std::int64_t value);
    void erase(std::size_t row);
    std::size_t size() const { return size_; }
    std::size_t memoryBytes() const;
    // Packs the last block too, and gives back spare capacity.
    void squeeze();
    // Passes every value through change (a rescale of amounts).
    template <typename Change>
    void transform(Change change) {
        std::vector<std::int64_t> values = unpacked();
        for (std::int64_t& value : values) value = change(value);
        repack(values);
    }

  private:
    // Small enough that the plain block being filled costs a report of 56
    // columns 7 MB, large enough that a block's own fields cost nothing.
    static constexpr unsigned kBlockBits = 14;
    static constexpr std::size_t kBlockRows = std::size_t(1) << kBlockBits;

    struct Block {
        enum class Form : std::uint8_t { Constant, Counting, Offsets, Sparse };
        Form form = Form::Constant;
        std::uint8_t width = 0;  // bytes of an offset
        std::int64_t base = 0;   // the value, the first, the least, or the common one
        std::int64_t exceptionBase = 0;
        std::uint8_t exceptionWidth = 0;
        std::vector<std::uint8_t> offsets;      // Offsets: of each row; Sparse: of each exception
        std::vector<std::uint64_t> differs;     // Sparse: a bit per row
        std::vector<std::uint16_t> rankBefore;  // Sparse: exceptions before each word

        std::int64_t get(std::size_t at) const;
        static Block pack(const std::int64_t* values, std::size_t count);
        void unpack(std::size_t count, std::int64_t* out) const;
        std::size_t memoryBytes() const;
    };

    std::vector<std::int64_t> unpacked() const;
    void repack(const std::vector<std::int64_t>& values);
    // A last block packed before it was full takes values again.
    void reopenLastBlock();

    // Every sealed block is full but the last, which may be packed early by
    // squeeze(); the open block follows them.
    std::vector<Block> sealed_;
    std::vector<std::int64_t> open_;
    std::size_t size_ = 0;
};

}  // namespace pg
