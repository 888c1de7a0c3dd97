// The grid model against a plain reference on random sequences of use; a
// difference is shown as the shortest sequence found that still shows it.
#include <gtest/gtest.h>

#include "modelcheck.h"

namespace {

TEST(ModelBased, FixedSeedsAgreeWithThePlainReference) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        const std::vector<modelcheck::Operation> operations = modelcheck::generate(seed, 120);
        if (!modelcheck::run(seed, operations)) continue;
        ADD_FAILURE() << modelcheck::report(seed, operations, modelcheck::shrink(seed, operations));
    }
}

}  // namespace
