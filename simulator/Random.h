// Deterministic random numbers for the unit's noise, its hidden errors and its faults. The standard
// distributions may differ between library versions, so the unit draws its own: the same seed gives
// the same sequence everywhere.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace vireo::sim {

class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }

    void Seed(uint64_t seed) {
        for (uint64_t& word : state_) word = SplitMix(seed);
        hasSpare_ = false;
    }

    // xoshiro256**
    uint64_t Next() {
        uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
        uint64_t shifted = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= shifted;
        state_[3] = RotateLeft(state_[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }

    // Standard normal (Box-Muller; the second value of each pair is kept for the next call).
    double Gaussian() {
        if (hasSpare_) {
            hasSpare_ = false;
            return spare_;
        }
        double u = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
        double v = Uniform();
        double radius = std::sqrt(-2.0 * std::log(u));
        double angle = 2.0 * std::numbers::pi * v;
        spare_ = radius * std::sin(angle);
        hasSpare_ = true;
        return radius * std::cos(angle);
    }

private:
    static uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static uint64_t SplitMix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t state_[4] = {};
    bool hasSpare_ = false;
    double spare_ = 0.0;
};

// The unit draws its noise, its hidden errors and its faults from separate streams of one seed, so
// that switching on a fault does not change the noise that follows.
enum class RandomStream : uint64_t { Noise = 1, UnitErrors = 2, Faults = 3 };

inline uint64_t StreamSeed(uint64_t seed, RandomStream stream) {
    return seed * 0x100000001B3ull ^ (static_cast<uint64_t>(stream) * 0xC2B2AE3D27D4EB4Full);
}

}  // namespace vireo::sim
