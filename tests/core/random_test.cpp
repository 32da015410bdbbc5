// The Mersenne Twister against an independent reference: the generator's
// first published seeding written afresh in Python, then numpy's MT19937
// drawing from that state; RandomUpTo's product, edges and INT_MAX.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "movra.h"
#include "support/core_fixture.h"

namespace {

// Words 0..count-1 of the sequence for `seed`, from /usr/bin/python3.
std::vector<uint32_t> ReferenceWords(uint32_t seed, int count) {
    // The script builds the 624-word state from two successive 32-bit linear-congruential steps
    // per word, taking the high 16 bits of each step. It then gives that state to numpy with pos
    // 624, so the first random_raw call regenerates the whole block before any word is drawn.
    std::string script =
        "import numpy as np\n"
        "seed=" +
        std::to_string(seed) +
        "\n"
        "key=[]\n"
        "for i in range(624):\n"
        "    w=seed&0xffff0000\n"
        "    seed=(seed*69069+1)&0xffffffff\n"
        "    w|=(seed&0xffff0000)>>16\n"
        "    seed=(seed*69069+1)&0xffffffff\n"
        "    key.append(w)\n"
        "bg=np.random.MT19937()\n"
        "bg.state={'bit_generator':'MT19937','state':{'key':np.array(key,dtype=np.uint32),'pos':624}}\n"
        "print(' '.join(str(x) for x in bg.random_raw(" +
        std::to_string(count) + ")))\n";
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's script.
    std::string path = "/tmp/movra-mt-ref-" + std::to_string(getpid()) + ".py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return {};
    std::fputs(script.c_str(), f);
    std::fclose(f);
    std::vector<uint32_t> words;
    // stderr is discarded, so a python3 without numpy yields no words at all. Callers treat an
    // empty vector as "no reference" and skip instead of failing.
    FILE* p = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
    if (!p) return {};
    unsigned long v;
    while (std::fscanf(p, "%lu", &v) == 1) words.push_back(uint32_t(v));
    pclose(p);
    std::remove(path.c_str());
    return words;
}

}  // namespace

TEST(MersenneTwister, MatchesReferenceAcrossBlocks) {
    // Each seed gets a fresh reference run and a fresh SeedRandom, so the seeds are checked
    // independently of one another. 0xFFFFFFFF makes the first seeding step wrap modulo 2^32 at
    // once.
    for (uint32_t seed : {4357u, 1u, 0xFFFFFFFFu, 19650218u}) {
        // At 624 words per block, 1500 words draw on three fills, starting at words 0, 624 and
        // 1248.
        std::vector<uint32_t> ref = ReferenceWords(seed, 1500);  // crosses two block refills
        if (ref.empty()) GTEST_SKIP() << "no numpy reference available";
        ASSERT_EQ(ref.size(), 1500u);
        SeedRandom(seed);
        for (size_t i = 0; i < ref.size(); ++i)
            ASSERT_EQ(NextMersenneWord(), ref[i]) << "seed " << seed << " word " << i;
    }
}

TEST(MersenneTwister, UnseededStartsAsSeed4357) {
    std::vector<uint32_t> ref = ReferenceWords(4357, 3);
    if (ref.empty()) GTEST_SKIP() << "no numpy reference available";
    // The reference words are fetched here in the parent. The child only compares them and reports
    // the result through its exit code, with 0 meaning all three matched.
    FreshProcessForDeathTests();
    EXPECT_EXIT(
        {
            bool same = NextMersenneWord() == ref[0] && NextMersenneWord() == ref[1] && NextMersenneWord() == ref[2];
            _exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MersenneTwister, RandomUpToIsTheHighHalfOfTheProduct) {
    struct Case {
        int max;
    } cases[] = {{0}, {1}, {6}, {99}, {INT_MAX}, {-1}, {-5}};
    for (const Case& c : cases) {
        SeedRandom(777);
        std::vector<uint32_t> words;
        for (int i = 0; i < 200; ++i) words.push_back(NextMersenneWord());
        // Reseeding replays the same 200 words, so the check holds only if each RandomUpTo call
        // draws exactly one word.
        SeedRandom(777);
        for (uint32_t w : words) {
            int got = RandomUpTo(c.max);
            // floor(w * (n + 1) / 2^32), worked out in exact integers.
            __int128 product = (__int128)w * ((__int128)c.max + 1);
            // A negative product needs floor, not truncation. For max -5 and w = 1, the product is
            // -4, and -((4 + 2^32 - 1) / 2^32) gives -1, which is floor(-4 / 2^32). For INT_MAX, q
            // is at most 2^31 - 1 and still fits an int.
            __int128 q = product >= 0 ? product / ((__int128)1 << 32)
                                      : -((-product + ((__int128)1 << 32) - 1) / ((__int128)1 << 32));
            ASSERT_EQ(got, (int)q) << "max " << c.max << " word " << w;
            // Bounds only make sense for a non-negative max. Negative cases only have to agree
            // with the formula.
            if (c.max >= 0) {
                ASSERT_GE(got, 0);
                ASSERT_LE(got, c.max);
            }
        }
    }
}
