// The table rules of the play scene against models written from their stated
// arithmetic: the shuffle's draws, the seven turn-over patterns, which cards
// follow a kana, and the deal's retries.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "game/play_scene.h"
#include "game/shuffle_ints.h"

namespace {

// A random source that replays a script (then zeros) and records every call.
struct Script {
    // Scripted returns, taken front first; once the queue is empty every further call returns 0.
    std::deque<int> values;
    // Every max argument in call order, so a test can check both how many draws were made and the
    // range each one asked for.
    std::vector<int> maxima;
};
// GameRandomUpTo is a plain function pointer with no context argument, so the running fixture's
// script is reached through this global.
Script* g_script;
// Records max before looking at the queue, so calls made after the script runs out are still
// counted; the scripted value is returned as is, without being clamped to max.
int ScriptedRandom(int max) {
    g_script->maxima.push_back(max);
    if (g_script->values.empty()) return 0;
    int v = g_script->values.front();
    g_script->values.pop_front();
    return v;
}

class ScriptedDraws : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous source is kept so TearDown can put it back and later tests get normal draws
        // again.
        saved_ = GameRandomUpTo;
        g_script = &script_;
        GameRandomUpTo = ScriptedRandom;
    }
    void TearDown() override { GameRandomUpTo = saved_; }
    Script script_;
    int (*saved_)(int);
};

// The model swaps position i with (i*37+11)%100, so i=0 swaps with 11 and i=1 with 48; the shuffle
// must take one draw per position, in that order, and ask every draw with the same max of 99
// rather than a shrinking range.
TEST_F(ScriptedDraws, ShuffleSwapsEachPositionWithTheDrawnOne) {
    int32_t a[100];
    for (int i = 0; i < 100; ++i) a[i] = i;
    std::vector<int> model(a, a + 100);
    for (int i = 0; i < 100; ++i) script_.values.push_back((i * 37 + 11) % 100);
    for (int i = 0; i < 100; ++i) std::swap(model[i], model[(i * 37 + 11) % 100]);
    ShuffleInts(a, 100);
    EXPECT_EQ(std::vector<int>(a, a + 100), model);
    EXPECT_EQ(script_.maxima, std::vector<int>(100, 99));
}

// Assumes flip starts at 512 and adds 256 per delay step, so flip 1024 gives (1024-512)/256 = 2.
int Delay(const CardSlot& s) { return (s.flip - 512) / 256; }

TEST(PlaceTableCards, SevenPatternsTurnCardsInTheirStatedOrder) {
    // Delays read off the pattern descriptions for a few cells (position: delay).
    struct Case {
        int pattern;
        // Pairs of table position (0-24) and the delay expected there.
        std::vector<std::pair<int, int>> cells;
    } cases[] = {
        {0, {{0, 0}, {12, 12}, {24, 0}, {7, 7}, {17, 7}}},
        {1, {{0, 0}, {1, 5}, {5, 1}, {12, 12}, {24, 0}}},
        {2, {{0, 0}, {1, 5}, {5, 6}, {6, 1}, {24, 4}}},
        {3, {{0, 0}, {24, 8}, {4, 4}, {20, 4}}},
        {4, {{0, 8}, {24, 0}, {12, 4}}},
        {5, {{0, 0}, {4, 4}, {5, 4}, {9, 0}, {20, 0}}},
        {6, {{0, 0}, {4, 4}, {5, 9}, {9, 5}, {24, 4}}},
    };
    for (const Case& k : cases) {
        int32_t order[100];
        // Position p holds card 99-p, which is why the checks look up slots[99 - position].
        for (int i = 0; i < 100; ++i) order[i] = 99 - i;
        // Zeroed so that the onTable count below sees only what PlaceTableCards set.
        CardSlot slots[kCardCount] = {};
        PlayScene::PlaceTableCards(order, slots, k.pattern);
        int onTable = 0;
        for (const CardSlot& s : slots) onTable += s.onTable;
        // The first 25 cards of order, and only those, go on the table for every pattern.
        EXPECT_EQ(onTable, 25);
        for (auto cell : k.cells)
            EXPECT_EQ(Delay(slots[99 - cell.first]), cell.second) << k.pattern << "/" << cell.first;
        // Card 74 sits at order position 25, the first one past the table.
        EXPECT_EQ(slots[99 - 25].onTable, 0);
    }
}

// Card numbers with a given name's head among main names or aliases.
struct Heads {
    std::vector<int> mainOnly, aliasOnly, none;
};
// A card whose head matches among both main names and aliases lands in none of the three lists, so
// each list holds cards of exactly one kind.
Heads Classify(const char* kana) {
    Heads h;
    for (int c = 0; c < kCardCount; ++c) {
        bool m = false, a = false;
        for (int e = 0; e < kEntriesPerCard; ++e)
            if (strcmp(CardTable[c][e].head, kana) == 0) (e < kMainEntries ? m : a) = true;
        if (m && !a) h.mainOnly.push_back(c);
        if (a && !m) h.aliasOnly.push_back(c);
        if (!m && !a) h.none.push_back(c);
    }
    return h;
}

TEST(MarkFollowers, ResultTellsMainAliasOrNothing) {
    const char* kana = CardTable[1][0].tail;  // the tail of the squid's first name
    Heads h = Classify(kana);
    ASSERT_FALSE(h.mainOnly.empty());
    ASSERT_FALSE(h.aliasOnly.empty());
    // Twenty-five cards whose heads never match are needed to fill a table that nothing can
    // follow.
    ASSERT_GE(h.none.size(), 25u);
    PlayScene scene;
    auto layTable = [&](std::vector<int> cards) {
        // Flags are preset to 7 so the checks prove MarkFollowers wrote 0 or 1 to each table card
        // rather than leaving old values.
        for (CardSlot& s : scene.slots) s.onTable = 0, s.anyMatch = s.mainMatch = 7;
        // The first 25 entries of order are the table; only those cards get onTable set.
        for (int i = 0; i < 25; ++i) scene.order[i] = cards[i], scene.slots[cards[i]].onTable = 1;
    };
    std::vector<int> table(h.none.begin(), h.none.begin() + 25);
    layTable(table);
    // With no matching card on the table the count is 0 and both flags are cleared on every table
    // card.
    EXPECT_EQ(PlayScene::MarkFollowers(kana, scene.order, scene.slots), 0);
    for (int c : table) EXPECT_EQ(scene.slots[c].anyMatch + scene.slots[c].mainMatch, 0);

    // An alias-only card at position 7 counts as one follower, with anyMatch set but mainMatch
    // left clear.
    table[7] = h.aliasOnly[0];
    layTable(table);
    EXPECT_EQ(PlayScene::MarkFollowers(kana, scene.order, scene.slots), 1);
    EXPECT_EQ(scene.slots[table[7]].anyMatch, 1);
    EXPECT_EQ(scene.slots[table[7]].mainMatch, 0);

    // Alias at 7 plus main name at 20 gives a count of 2; layTable resets all flags before the
    // call.
    table[20] = h.mainOnly[0];
    layTable(table);
    EXPECT_EQ(PlayScene::MarkFollowers(kana, scene.order, scene.slots), 2);
    EXPECT_EQ(scene.slots[table[20]].mainMatch, 1);

    // A taken card (off the table) never follows.
    scene.slots[table[20]].onTable = 0;
    // The table is not re-laid here, so this checks that MarkFollowers itself skips cards whose
    // onTable is 0 and clears their flag.
    EXPECT_EQ(PlayScene::MarkFollowers(kana, scene.order, scene.slots), 1);
    EXPECT_EQ(scene.slots[table[20]].anyMatch, 0);

    // Unused entries are zero; an empty kana must not take them for a match.
    EXPECT_EQ(PlayScene::MarkFollowers("", scene.order, scene.slots), 0);
}

// The draws that put card `start` at position 99 and `table` at 0-24 when
// each swap i <-> j is replayed on the identity.
std::vector<int> DrawsForOrder(std::vector<int> wanted) {
    // Replays a swap of position i with the drawn j for i = 0..99 and, at each step, records where
    // wanted[i] currently sits; when wanted is a permutation of 0-99 the found index is never
    // below i, since earlier positions already hold their cards. For example, wanted[0] = 5 gives
    // a first draw of 5.
    std::vector<int> cur(100), draws;
    for (int i = 0; i < 100; ++i) cur[i] = i;
    for (int i = 0; i < 100; ++i) {
        int j = int(std::find(cur.begin(), cur.end(), wanted[i]) - cur.begin());
        draws.push_back(j);
        std::swap(cur[i], cur[j]);
    }
    return draws;
}

// The first deal has only an alias follower and must be thrown away; the second has a main-name
// follower at position 12 and is kept.
TEST_F(ScriptedDraws, DealRetriesWhileOnlyAnAliasCanFollow) {
    int start = 1;
    const char* kana = CardTable[start][0].tail;
    Heads h = Classify(kana);
    // The start card becomes the current card, so it cannot also count as a follower on the table.
    h.aliasOnly.erase(std::remove(h.aliasOnly.begin(), h.aliasOnly.end(), start), h.aliasOnly.end());
    h.mainOnly.erase(std::remove(h.mainOnly.begin(), h.mainOnly.end(), start), h.mainOnly.end());
    ASSERT_FALSE(h.aliasOnly.empty());
    ASSERT_FALSE(h.mainOnly.empty());
    // First try: no main-name follower on the table, one alias follower.
    std::vector<int> rest;
    for (int c : h.none)
        if (c != start) rest.push_back(c);
    // Twenty-four non-followers followed by the alias follower at position 24 make up the rejected
    // table.
    std::vector<int> first(rest.begin(), rest.begin() + 24);
    first.push_back(h.aliasOnly[0]);
    std::vector<int> second = first;
    // The kept table differs only at position 12, so the alias follower is still there on the
    // second try.
    second[12] = h.mainOnly[0];
    for (const std::vector<int>* t : {&first, &second}) {
        // Order is the 25 table cards, then the remaining cards in ascending order, then the start
        // card at position 99.
        std::vector<int> order(*t);
        std::vector<bool> used(100, false);
        for (int c : order) used[c] = true;
        used[start] = true;
        for (int c = 0; c < 100; ++c)
            if (!used[c]) order.push_back(c);
        order.push_back(start);
        ASSERT_EQ(order.size(), 100u);
        for (int d : DrawsForOrder(order)) script_.values.push_back(d);
        // After its 100 shuffle draws, each try takes one pattern draw: 3 for the rejected try and
        // 5 for the kept one.
        script_.values.push_back(t == &first ? 3 : 5);  // the pattern
    }
    PlayScene scene;
    // A TIME of 2 is expected to become timeLeft 2 * 3600.
    scene.TIME = 2;
    // Stale score, chain and log are set up so the checks below show that Deal resets them.
    scene.players[0].roundScore = 900;
    scene.players[1].chain = 4;
    strcpy(scene.messageLines[0], "old");
    scene.Deal();

    // The count of 202 proves Deal stopped after the second try instead of drawing again.
    ASSERT_EQ(script_.maxima.size(), 202u);  // two tries of 100 + 1 draws
    // i % 101 == 100 picks indices 100 and 201, the pattern draws, which ask for 0-6 to choose one
    // of the seven patterns.
    for (int i = 0; i < 202; ++i) EXPECT_EQ(script_.maxima[i], i % 101 == 100 ? 6 : 99) << i;
    EXPECT_EQ(scene.order[99], start);
    EXPECT_EQ(scene.order[12], h.mainOnly[0]);
    EXPECT_EQ(scene.currentCard, start);
    EXPECT_STREQ(scene.currentName, CardTable[start][0].name);
    EXPECT_STREQ(scene.requiredKana, kana);
    EXPECT_EQ(scene.currentTurn, 256);
    EXPECT_EQ(scene.currentFaceUp, 1);
    EXPECT_EQ(scene.slots[h.mainOnly[0]].mainMatch, 1);
    EXPECT_EQ(scene.slots[h.mainOnly[0]].flip, 512 + 256 * 2);  // pattern 5, even row 2: delay = column 2
    EXPECT_EQ(scene.timeLeft, 2 * 3600);
    EXPECT_EQ(scene.noTimeLimit, 0);
    EXPECT_EQ(scene.players[0].roundScore, 0);
    EXPECT_EQ(scene.players[1].chain, 0);
    // Player 1 is placed at column 4 with cursorY equal to column times 67.
    EXPECT_EQ(scene.players[1].column, 4);
    EXPECT_EQ(scene.players[1].cursorY, 4 * 67);
    EXPECT_EQ(scene.players[0].settled, 1);
    // The log holds only the opening line: "まずは「<name>」の「<kana>」".
    std::string expected = std::string("まずは「") + CardTable[start][0].name + "」の「" + kana + "」";
    EXPECT_STREQ(scene.messageLines[3], expected.c_str());
    EXPECT_STREQ(scene.messageLines[0], "");
}

std::mt19937 g_engine;
// uniform_int_distribution(0, max) includes max, matching the inclusive range the scripted tests
// check, and the fixed seed makes every run deal the same table.
int SeededRandom(int max) { return std::uniform_int_distribution<int>(0, max)(g_engine); }

// TIME 0 turns the limit off: timeLeft is zeroed even though it was 55.
TEST(Deal, WithoutTimeLimit) {
    int (*saved)(int) = GameRandomUpTo;
    GameRandomUpTo = SeededRandom;
    g_engine.seed(7);
    PlayScene scene;
    scene.TIME = 0;
    scene.timeLeft = 55;
    scene.Deal();
    EXPECT_EQ(scene.timeLeft, 0);
    EXPECT_EQ(scene.noTimeLimit, 1);
    EXPECT_EQ(scene.band, 0);
    EXPECT_EQ(scene.roundOver, 0);
    // With seed 7 the table Deal keeps holds two followers of the required kana.
    EXPECT_EQ(PlayScene::MarkFollowers(scene.requiredKana, scene.order, scene.slots), 2);
    // Restored by hand because this plain TEST has no TearDown; the EXPECTs above do not return
    // early, so this line always runs.
    GameRandomUpTo = saved;
}

TEST(AddMessage, CutsIntoFiftyBytePiecesAndScrolls) {
    PlayScene scene;
    std::string text(120, 'x');
    text[0] = 'a';
    text[50] = 'b';
    text[100] = 'c';
    scene.AddMessage("first");
    scene.AddMessage(text.c_str());
    EXPECT_STREQ(scene.messageLines[0], "first");
    EXPECT_EQ(std::string(scene.messageLines[1]), text.substr(0, 50));
    EXPECT_EQ(std::string(scene.messageLines[2]), text.substr(50, 50));
    EXPECT_EQ(std::string(scene.messageLines[3]), text.substr(100));
    scene.AddMessage("");
    EXPECT_EQ(std::string(scene.messageLines[3]), text.substr(100));
    // Four 50-byte pieces each scroll the log by one line, so all earlier lines scroll out.
    scene.AddMessage(std::string(300, 'z').c_str());  // past 200 bytes is lost
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(scene.messageLines[i]), std::string(50, 'z'));
}

}  // namespace
