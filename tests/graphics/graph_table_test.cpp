// Graph handles: the common handle checks, check ids, slot reuse, the used
// range, deleted flags, the full table, refused sizes and the manager's
// start-up defaults.
#include "tables_fixture.h"

using namespace tablestest;

namespace {

// As the tests here read handles: slot in the low 16 bits, an 11-bit check id in bits 16..26 and
// the kind in bits 27..30, which is 1 for graphs.
int CheckIdOf(int handle) { return (handle >> 16) & 0x7FF; }

}  // namespace

TEST_F(Tables, BadGraphHandlesAreRefusedEverywhere) {
    StartFull();
    int g = CreateBlankGraph(8, 8);
    ASSERT_GT(g, 0);
    int stale = CreateBlankGraph(8, 8);
    ASSERT_EQ(DeleteGraphHandle(stale, 0), 0);
    const int slot = g & 0xFFFF;
    // Apart from -1 and 0, each bad handle is g or stale with a single field changed.
    const int bad[] = {
        -1,
        stale,                                                   // deleted
        int(0x80000000u | uint32_t(g)),                          // negative, same low bits
        (g & ~0x78000000) | (5 << 27),                           // another kind
        (g & ~0x07FF0000) | ((CheckIdOf(g) + 1) & 0x7FF) << 16,  // another check id
        (g & ~0xFFFF) | 3000,                                    // past the table
        (g & ~0xFFFF) | (slot + 7),                              // empty slot
        0,
    };
    for (int h : bad) {
        SCOPED_TRACE(h);
        EXPECT_EQ(GetGraphRecord(h), nullptr);
        EXPECT_EQ(DrawGraph(0, 0, h, 0), -1);
        EXPECT_EQ(DrawExtendGraph(0, 0, 4, 4, h, 0), -1);
        EXPECT_EQ(QueryGraphSize(h, nullptr, nullptr), -1);
        EXPECT_EQ(SetGraphDeletedFlag(h, nullptr), -1);
        EXPECT_EQ(FillGraphWithColor(h, 1, 2, 3, 4), -1);
        EXPECT_EQ(LockGraphPixels(h, nullptr, nullptr), -1);
        EXPECT_EQ(ChangeDrawScreen(h), -1);
        // A refused draw-screen change leaves the start-up target -4 in place.
        EXPECT_EQ(GetDrawScreenHandle(), -4);
        EXPECT_EQ(DeleteGraphHandle(h, 0), -1);
    }
    int w = 0, h = 0;
    EXPECT_EQ(QueryGraphSize(g, &w, &h), 0);
    EXPECT_EQ(w, 8);
}

TEST_F(Tables, CheckIdsCountUpAndWrapAfter2047WhileSlotsAreReused) {
    StartFull();
    int first = CreateBlankGraph(1, 1);
    ASSERT_GT(first, 0);
    EXPECT_EQ(first & 0xFFFF, 0);
    EXPECT_EQ(first >> 27, 1);
    int id0 = CheckIdOf(first);
    DeleteGraphHandle(first, 0);
    int last = -1;
    // Each graph takes the lowest free slot, 0, and a check id one above the previous modulo 2048;
    // the 2048th is kept, so the loop ends with id0 again in slot 0.
    for (int i = 1; i <= 2048; ++i) {
        last = CreateBlankGraph(1, 1);
        ASSERT_EQ(last & 0xFFFF, 0) << "lowest free slot";
        ASSERT_EQ(CheckIdOf(last), (id0 + i) % 2048);
        if (i < 2048) DeleteGraphHandle(last, 0);
    }
    // The 2049th graph since the first took the first one's id again, so the
    // very first handle names a graph again; every other old one does not.
    EXPECT_EQ(last, first);
    EXPECT_NE(GetGraphRecord(first), nullptr);
}

TEST_F(Tables, UsedRangeShrinksOnlyWhenTheHighestSlotGoes) {
    StartFull();
    int a = CreateBlankGraph(2, 2), b = CreateBlankGraph(2, 2), c = CreateBlankGraph(2, 2);
    GraphTable& t = GGraphics.Graphs;
    // usedRange is one past the highest slot in use, so it stays 3 while slot 1 is empty and drops
    // only once slot 2 is freed.
    EXPECT_EQ(t.usedRange, 3);
    DeleteGraphHandle(b, 0);
    EXPECT_EQ(t.usedRange, 3);
    DeleteGraphHandle(c, 0);
    EXPECT_EQ(t.usedRange, 1);  // past the empty slot 1
    // The lowest free slot, 1, is reused.
    int d = CreateBlankGraph(2, 2);
    EXPECT_EQ(d & 0xFFFF, 1);
    DeleteGraphHandle(a, 0);
    DeleteGraphHandle(d, 0);
    EXPECT_EQ(t.usedRange, 0);
    EXPECT_EQ(t.liveCount, 0);
}

TEST_F(Tables, DeletedFlagAndDeletionLogLine) {
    StartFull();
    int g = CreateBlankGraph(4, 4), h = CreateBlankGraph(4, 4);
    int flagG = 7, flagH = 7;
    // Registering the pointer sets it to 0; deleting the graph, singly or through
    // DeleteAllGraphHandles, sets it to 1.
    EXPECT_EQ(SetGraphDeletedFlag(g, &flagG), 0);
    EXPECT_EQ(SetGraphDeletedFlag(h, &flagH), 0);
    EXPECT_EQ(flagG, 0);
    // A second argument of 1 writes a deletion line to the log.
    EXPECT_EQ(DeleteGraphHandle(g, 1), 0);
    EXPECT_EQ(flagG, 1);
    EXPECT_NE(Log().find("グラフィック  の削除\n"), std::string::npos);
    DeleteAllGraphHandles(0);
    EXPECT_EQ(flagH, 1);
    EXPECT_EQ(GGraphics.Graphs.liveCount, 0);
}

TEST_F(Tables, BlankGraphsOfImpossibleSizesAreRefused) {
    StartFull();
    const int surfaces = CountSurfaceData();
    // Zero, negative, over-wide, over-tall, too-large and INT_MIN sizes; the 16384 by 1 graph
    // accepted below marks the allowed side length.
    const int sizes[][2] = {{0, 4},     {4, 0},     {-1, 4},        {4, -20},
                            {70000, 2}, {2, 16385}, {20000, 20000}, {-2147483647 - 1, 1}};
    for (auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        EXPECT_EQ(CreateBlankGraph(s[0], s[1]), -1);
    }
    EXPECT_EQ(GGraphics.Graphs.liveCount, 0);
    // Refusal leaves no surface data behind.
    EXPECT_EQ(CountSurfaceData(), surfaces);
    int g = CreateBlankGraph(16384, 1);
    EXPECT_GT(g, 0);
}

TEST_F(Tables, FullTableEndsTheProgramButTheLastSlotIsGiven) {
    StartFull();
    ShutDownFontSystem();        // each font holds an image part of its own
    SetNewGraphVideoMemFlag(0);  // 3000 small surfaces in system memory
    std::vector<int> graphs;
    for (int i = 0; i < 3000; ++i) graphs.push_back(CreateBlankGraph(1, 1));
    ASSERT_GT(graphs.back(), 0);
    // The freed slot 1234 is handed out before the table counts as full.
    DeleteGraphHandle(graphs[1234], 0);
    int again = CreateBlankGraph(1, 1);
    EXPECT_EQ(again & 0xFFFF, 1234);
    // The loader thread is settled before the death test runs the call in a child process.
    SettleLoaderThread();
    // With every slot taken again, one more graph ends the program with status 255 and the log
    // line below.
    EXPECT_EXIT(CreateBlankGraph(1, 1), ::testing::ExitedWithCode(255), "");
    EXPECT_NE(Log().find("グラフィックの数が許容量を越えました終了します"), std::string::npos);
}

TEST_F(Tables, StartUpSelectsTheFrontBufferAndClearsEarlierSettings) {
    // Flags set before start-up are cleared by it, as the checks below show.
    SetNewGraphAlphaChFlag(1);
    SetNewGraphDrawValidFlag(1);
    StartFull(16);
    DrawState* ds = GetDrawState();
    EXPECT_EQ(GetDrawScreenHandle(), -4);
    EXPECT_EQ(ds->DrawArea.left, 0);
    EXPECT_EQ(ds->DrawArea.right, 640);
    EXPECT_EQ(ds->DrawArea.bottom, 480);
    EXPECT_EQ(ds->DrawAreaEmpty, 0);
    EXPECT_EQ(GetNewGraphAlphaChFlag(), 0);
    EXPECT_EQ(ds->NewGraphDrawValid, 0);
    EXPECT_EQ(GetNewGraphColorBitDepth(), 16);
    EXPECT_EQ(ds->Use3DFlag, 1);
    EXPECT_EQ(ds->BrightColor, 0xFFFFFFFFu);
    EXPECT_EQ(ds->MaskUse, 1);
    EXPECT_EQ(HasGraphRestoreHandler(), 1);
    EXPECT_NE(Log().find("３Ｄグラフィック描画機能は使用しません\n"), std::string::npos);
    EXPECT_EQ(CanUseDirect3D(), 0);
}

TEST_F(Tables, NothingIsMadeOrDeletedWhileAScreenIsLocked) {
    StartFull();
    int g = CreateBlankGraph(4, 4);
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
    // The sentinel 1 shows that a refused allocation leaves the out-pointer untouched while still
    // returning 0.
    GraphRecord* r = reinterpret_cast<GraphRecord*>(1);
    EXPECT_EQ(AllocGraphHandle(4, 4, 0, &r, 0), 0);
    EXPECT_EQ(r, reinterpret_cast<GraphRecord*>(1));
    EXPECT_EQ(CreateBlankGraph(4, 4), -1);
    // Deletion and drawing both return 0 while the screen is locked, yet the graph survives and is
    // still counted after the unlock.
    EXPECT_EQ(DeleteGraphHandle(g, 0), 0);
    EXPECT_EQ(DrawGraph(0, 0, g, 0), 0);
    ASSERT_EQ(UnlockGraphPixels(-2), 0);
    EXPECT_NE(GetGraphRecord(g), nullptr);
    EXPECT_EQ(GGraphics.Graphs.liveCount, 1);
}
