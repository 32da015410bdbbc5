// The process-wide Mersenne Twister (MT19937) with the linear-congruential
// seeding of its first published form, and RandomUpTo over it.
#include "movra.h"

namespace {

constexpr int kN = 624, kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu, kUpper = 0x80000000u, kLower = 0x7FFFFFFFu;

struct Twister {
    uint32_t state[kN + 1];  // the last word mirrors word 0 during a block
    uint32_t out[kN];
    int index = kN;
    int seeded = 0;
} g_mt;

void GenerateBlock() {
    uint32_t* s = g_mt.state;
    auto twist = [](uint32_t a, uint32_t b, uint32_t far) {
        uint32_t y = (a & kUpper) | (b & kLower);
        return far ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0u);
    };
    for (int k = 0; k < kN - kM; ++k) s[k] = twist(s[k], s[k + 1], s[k + kM]);
    s[kN] = s[0];
    for (int k = kN - kM; k < kN; ++k) s[k] = twist(s[k], s[k + 1], s[k - (kN - kM)]);
    for (int k = 0; k < kN; ++k) {
        uint32_t y = s[k];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        g_mt.out[k] = y;
    }
    g_mt.index = 0;
}

}  // namespace

void SeedMersenneTwister(uint32_t seed) {
    for (int i = 0; i < kN; ++i) {
        g_mt.state[i] = seed & 0xFFFF0000u;
        seed = seed * 69069u + 1u;
        g_mt.state[i] |= (seed & 0xFFFF0000u) >> 16;
        seed = seed * 69069u + 1u;
    }
    g_mt.seeded = 1;
    GenerateBlock();
}

int SeedRandom(uint32_t seed) {
    SeedMersenneTwister(seed);
    return 0;
}

uint32_t NextMersenneWord(void) {
    if (g_mt.index >= kN && !g_mt.seeded) SeedMersenneTwister(4357);
    if (g_mt.index >= kN) GenerateBlock();
    return g_mt.out[g_mt.index++];
}

int RandomUpTo(int max) {
    uint64_t w = NextMersenneWord();
    // n + 1 in 64 bits: max = INT_MAX must not overflow.
    int64_t product = int64_t(w) * (int64_t(max) + 1);
    return int(product >> 32);
}
