// A surface that cannot be locked (a device context is open on it) under a
// blended draw through the public calls: the program ends with status 255
// and the log holds the drawer's message for that lock, byte for byte in
// Shift-JIS (the bytes below come from iconv, not from this library). The
// display keeps its surfaces in main memory, so the drawers read the graph
// and the old pixels where they lie: the locks are the back buffer's and the
// graph's. The old-pixel copy's own lock is checked on memory surfaces in
// blit_frame_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/screen_state.h"
#include "graphics/surface_data.h"
#include "support/screen_fixture.h"

namespace {

std::string Bytes(const char* hex) {
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2) out += (char)std::stoi(std::string(p, 2), nullptr, 16);
    return out;
}

// "転送先サーフェスのロックに失敗しました in G_DDraw_" and the rest, in CP932.
const char* const kTarget =
    "935d919790e68354815b83748346835882cc838d8362834e82c98eb8947382b582dc82b582bd20696e20475f4444726177";
const char* const kGraphSource =
    "935d91978cb382508354815b83748346835882cc838d8362834e82c98eb8947382b582dc82b582bd20696e20475f4444726177";
const char* const kSource1 =
    "935d91978cb38354815b837483468358825082cc838d8362834e82c98eb8947382b582dc82b582bd20696e20475f4444726177";
const char* const kGraph = "5f44726177477261706820";               // "_DrawGraph "
const char* const kExtend = "5f44726177457874656e64477261706820";  // "_DrawExtendGraph "
const char* const kRota = "5f44726177526f7461477261706820";        // "_DrawRotaGraph "

class BlitFatal : public screentest::SoftwareScreen {};

TEST_F(BlitFatal, UnlockableSurfaceEndsTheProgramWithTheMembersLogLine) {
    struct Row {
        int member;        // 0 plain, 1 stretched, 2 rotated
        int surface;       // 0 the back buffer, 1 the graph's surface
        const char* head;  // message up to the member's name
        const char* tail;
    };
    const Row rows[] = {
        {0, 0, kTarget, kGraph},   {0, 1, kGraphSource, kGraph}, {1, 0, kTarget, kExtend},
        {1, 1, kSource1, kExtend}, {2, 0, kTarget, kRota},       {2, 1, kSource1, kRota},
    };
    Start(false, 32, 640, 480, 32);
    SetNewGraphVideoMemFlag(1);
    const int graph = CreateBlankGraph(16, 12);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(IsSurfaceInVideoMemory(GetGraphRecord(graph)->StorageHandles[0]), 1);
    ASSERT_EQ(ChangeDrawScreen(-2), 0);
    ASSERT_EQ(IsSurfaceInVideoMemory(-2), 1);
    ASSERT_EQ(ChangeBlendMode(1, 128), 0);
    SettleLoaderThread();
    for (const Row& r : rows) {
        SCOPED_TRACE("member " + std::to_string(r.member) + " surface " + std::to_string(r.surface));
        platform::Surface* s =
            r.surface == 0
                ? GScreen.TargetSurface
                : GetSurfaceData(GetImagePartRecord(GetGraphRecord(graph)->StorageHandles[0])->Surface)->Surface;
        ASSERT_NE(s, nullptr);
        const size_t before = Log().size();
        EXPECT_EXIT(
            {
                platform::HDC dc{};
                if (s->GetDC(&dc) != platform::DD_OK) _exit(3);
                if (r.member == 0) DrawGraph(10, 10, graph, 1);
                if (r.member == 1) DrawExtendGraph(10, 10, 50, 30, graph, 1);
                if (r.member == 2) DrawRotaGraph(100, 100, 1.5, 0.5, graph, 1, 0);
                _exit(4);  // the draw returned
            },
            ::testing::ExitedWithCode(255), "");
        const std::string line = Bytes(r.head) + Bytes(r.tail) + "\n";
        EXPECT_NE(Log().find(line, before), std::string::npos);
    }
}

}  // namespace
