// Random sequences against the plain reference for as long as asked:
//   grid_model_run SECONDS [FIRST_SEED]
// Prints each seed before its run (so a crash names it), and on a difference
// the sequence shrunk to what it needs; exits 1 then.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "modelcheck.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    std::uint64_t seed =
        argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::uint64_t(std::time(nullptr)) * 1000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long sequences = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
        std::fflush(stdout);
        const auto operations = modelcheck::generate(seed, 200);
        if (modelcheck::run(seed, operations)) {
            std::printf(
                "DIFFERENCE\n%s",
                modelcheck::report(seed, operations, modelcheck::shrink(seed, operations)).c_str());
            return 1;
        }
        ++seed;
        ++sequences;
    }
    std::printf("no difference in %ld sequences of 200 operations\n", sequences);
    return 0;
}
