#pragma once
// Model-based testing of grid::GridModel: random sequences of what a user and
// the data can do, applied to the model and to a plain reference that keeps
// no caches, compared after every step. A failing sequence is shrunk to the
// operations it needs and can be replayed from its seed and their indices.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modelcheck {

struct Operation {
    int kind = 0;
    std::uint32_t a = 0;  // parameters, read modulo what is there when applied
    std::uint32_t b = 0;
    std::uint32_t c = 0;
};

// The operations of a seed: the same seed always gives the same sequence.
std::vector<Operation> generate(std::uint64_t seed, int count);

struct Difference {
    int step = -1;                   // index of the operation after which it showed
    std::string what;                // the first difference found
    std::vector<std::string> steps;  // the operations applied, readable
};

// Applies the operations to a fresh model and reference (the seed also
// chooses the first rows and whether texts come with a dictionary); nullopt
// when they agreed after every step.
std::optional<Difference> run(std::uint64_t seed, const std::vector<Operation>& operations);

// Drops operations while the sequence still fails: the indices kept.
std::vector<int> shrink(std::uint64_t seed, const std::vector<Operation>& operations);

// The seed, the kept indices and the readable steps of a failure.
std::string report(std::uint64_t seed, const std::vector<Operation>& operations,
                   const std::vector<int>& kept);

}  // namespace modelcheck
