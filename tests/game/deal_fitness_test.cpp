// Fitness of the card table for play: a seeded simulation of many deals and
// rounds, with random and greedy players taking cards by the word-chain
// rules, reports how often a deal must be redrawn and how rounds end.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "game/play_scene.h"
#include "game/shuffle_ints.h"

namespace {

std::mt19937 g_engine;
int g_draws;
int CountingRandom(int max) {
    ++g_draws;
    return std::uniform_int_distribution<int>(0, max)(g_engine);
}

// The first entry of a card whose head is the kana (the one a take uses), or -1.
int FirstMatch(int card, const char* kana) {
    for (int e = 0; e < kEntriesPerCard; ++e)
        if (CardTable[card][e].name[0] && strcmp(CardTable[card][e].head, kana) == 0) return e;
    return -1;
}

struct RoundResult {
    int takes;
    bool endedWithoutFollower;
};

// One round by the rules: a player takes a table card that follows the
// required kana; the round ends when no table card can follow.
RoundResult PlayRound(PlayScene& scene, bool greedy, std::mt19937& rng) {
    RoundResult r{0, false};
    for (int step = 0; step < 100; ++step) {
        int result = PlayScene::MarkFollowers(scene.requiredKana, scene.order, scene.slots);
        std::vector<int> choices;
        for (int p = 0; p < kTableCells; ++p) {
            int c = scene.order[p];
            if (scene.slots[c].onTable && scene.slots[c].anyMatch) choices.push_back(c);
        }
        if (result == 0) {
            EXPECT_TRUE(choices.empty());
            r.endedWithoutFollower = true;
            return r;
        }
        EXPECT_FALSE(choices.empty());
        int pick;
        if (greedy) {
            // Prefers an alias (chain + 2), then the take that leaves the most followers.
            int best = -1, bestScore = -1;
            for (int c : choices) {
                int k = FirstMatch(c, scene.requiredKana);
                scene.slots[c].onTable = 0;
                int follow = 0;
                for (int p = 0; p < kTableCells; ++p) {
                    int d = scene.order[p];
                    if (scene.slots[d].onTable && FirstMatch(d, CardTable[c][k].tail) >= 0) ++follow;
                }
                scene.slots[c].onTable = 1;
                int score = (k >= kMainEntries ? 100 : 0) + follow;
                if (score > bestScore) bestScore = score, best = c;
            }
            pick = best;
        } else {
            pick = choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(rng)];
        }
        int k = FirstMatch(pick, scene.requiredKana);
        EXPECT_GE(k, 0);
        scene.slots[pick].onTable = 0;
        memcpy(scene.requiredKana, CardTable[pick][k].tail, 4);
        ++r.takes;
    }
    return r;
}

TEST(DealFitness, RetriesAreFewAndRoundsEndByTheRules) {
    int (*saved)(int) = GameRandomUpTo;
    GameRandomUpTo = CountingRandom;
    g_engine.seed(20240601);
    std::mt19937 players(99);
    const int kDeals = 4000;
    int maxTries = 0;
    long totalTries = 0, totalTakes = 0;
    int maxTakes = 0, minTakes = 1000;
    for (int i = 0; i < kDeals; ++i) {
        PlayScene scene;
        scene.TIME = 2;
        g_draws = 0;
        scene.Deal();
        ASSERT_EQ(g_draws % 101, 0);
        int tries = g_draws / 101;
        totalTries += tries;
        maxTries = std::max(maxTries, tries);
        ASSERT_EQ(PlayScene::MarkFollowers(scene.requiredKana, scene.order, scene.slots), 2);
        RoundResult r = PlayRound(scene, i % 2 == 1, players);
        ASSERT_TRUE(r.endedWithoutFollower);
        ASSERT_GE(r.takes, 1);
        ASSERT_LE(r.takes, kTableCells);
        totalTakes += r.takes;
        maxTakes = std::max(maxTakes, r.takes);
        minTakes = std::min(minTakes, r.takes);
    }
    GameRandomUpTo = saved;
    double meanTries = double(totalTries) / kDeals;
    printf("deal tries: mean %.3f, max %d; takes per round: mean %.2f, min %d, max %d\n", meanTries, maxTries,
           double(totalTakes) / kDeals, minTakes, maxTakes);
    RecordProperty("mean_deal_tries", std::to_string(meanTries));
    RecordProperty("max_deal_tries", maxTries);
    EXPECT_LT(meanTries, 1.5);
    EXPECT_LE(maxTries, 12);
}

// Every first name's tail must start main names on many cards, or deals that
// open with it would be redrawn again and again.
TEST(DealFitness, EveryFirstNameTailStartsManyMainNames) {
    for (int s = 0; s < kCardCount; ++s) {
        const char* kana = CardTable[s][0].tail;
        int cards = 0;
        for (int c = 0; c < kCardCount; ++c) {
            if (c == s) continue;
            for (int e = 0; e < kMainEntries; ++e)
                if (strcmp(CardTable[c][e].head, kana) == 0) {
                    ++cards;
                    break;
                }
        }
        EXPECT_GE(cards, 8) << "card " << s;
    }
}

}  // namespace
