// A small pseudo-random source whose sequence is fixed by its seed on every
// platform (the standard library's distributions are not), so that a seed
// always gives the same record file.
#pragma once

#include <cstdint>

namespace jizdomat::generator {

class Random {
public:
    explicit Random(std::uint64_t seed) : m_nState(seed) { }

    // SplitMix64.
    std::uint64_t Next()
    {
        std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    double Between(double low, double high) { return low + (high - low) * Unit(); }

    // Uniform integer in [low, high].
    int Between(int low, int high)
    {
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }

    // True with the given probability.
    bool Chance(double p) { return Unit() < p; }

private:
    std::uint64_t m_nState;
};

}  // namespace jizdomat::generator
