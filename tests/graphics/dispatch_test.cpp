// Dispatch through the back-end table: each front-end call reaches its slot
// with the arguments turned as the front end turns them, between the mask
// hooks; the per-call choice of half; the subtractive emulation; the
// Direct3D half that is not running.
#include "tables_fixture.h"

using namespace tablestest;

namespace {

// Checks that front-end drawing calls reach the back-end table, where a recorded call reads as
// back end, colon, slot and arguments. Each case of the first test runs one call on a blank 40 x
// 30 graph, and most drawing slots sit between slots 45 and 46, which carry the same rectangle.
// The other tests cover what returns 0 before the handle check, a sub-rectangle draw that narrows
// the area for one call, how a call picks a half and emulates subtraction, and a Direct3D half
// that is not running.
struct Case {
    const char* name;
    std::function<int(int graph)> call;
    std::vector<std::string> calls;  // with G for the graph's handle
};

// Every " G" becomes " g" plus the handle, and the lowercase result is never matched again: with
// graph 3, "0:14 5 6 G 1" becomes "0:14 5 6 g3 1", while "g-1" is left as it stands.
std::string WithGraph(std::string s, int graph) {
    for (size_t at; (at = s.find(" G")) != std::string::npos;) s.replace(at, 2, " g" + std::to_string(graph));
    return s;
}

}  // namespace

TEST_F(Tables, EveryFrontEndCallReachesItsSlotBetweenTheMaskHooks) {
    StartFull();
    ChangeDrawScreen(-2);
    int g = CreateBlankGraph(40, 30);
    int font = QueryDefaultFontHandle();
    ASSERT_EQ(IsFontHandleValid(font), 1);
    // Six cells for the chip map case, two of them -1; the expected box 1 2 121 62 fits 3 cells of
    // 40 across and 2 of 30 down from (1, 2).
    static const int map[6] = {0, -1, 0, 0, 0, -1};
    static const ScreenVertex vertices[2] = {};
    static const PointRecord points[1] = {};
    // The string slot 43 records the font handle even when the call names none, so the default
    // handle is spliced into those expectations.
    const std::string f = std::to_string(font);
    // Mirrored draws go to the extend slot 15 with left and right swapped (47 then 7). An
    // unscaled, unturned pivot draw becomes a plain slot-14 draw, while pivot (10, 10) at scale 2
    // puts the box at 80..160 by 80..140, flipped. Handle -5 reaches the primitive slot as -1, -5
    // in base 16 prints as its 32-bit form, fills, read-backs and z buffers get no mask hooks, and
    // negative radii or an empty string record nothing.
    const std::vector<Case> cases = {
        {"graph", [](int h) { return DrawGraph(5, 6, h, 1); }, {"0:45 5 6 45 36", "0:14 5 6 G 1", "0:46 5 6 45 36"}},
        {"extend",
         [](int h) { return DrawExtendGraph(50, 6, 10, 60, h, 0); },
         {"0:45 50 6 10 60", "0:15 50 6 10 60 G 0", "0:46 50 6 10 60"}},
        {"rota",
         [](int h) { return DrawRotaGraph(100, 100, 2.0, 0.0, h, 1, 1); },
         {"0:45 55 65 145 135", "0:16 100 100 2 0 G 1 1", "0:46 55 65 145 135"}},
        // A free quad's box reaches one past its largest corner, where a
        // mirrored, stretched or turned quad may light the last column and row.
        {"modi",
         [](int h) { return DrawModiGraph(0, 0, 100, 0, 100, 100, 0, 100, h, 0); },
         {"0:45 0 0 101 101", "0:17 0 0 100 0 0 100 100 100 G 0", "0:46 0 0 101 101"}},
        {"modi float",
         [](int h) { return DrawModiGraphFloat(0.5f, 0, 10, 0, 10, 9.9f, 0, 10, h, 1); },
         {"0:45 0 0 11 11", "0:18 0.5 0 10 0 0 10 10 9.9 G 1", "0:46 0 0 11 11"}},
        {"chip map",
         [](int h) {
             // The chip list holds the one test graph.
             int c[1] = {h};
             return DrawChipMap(1, 2, 3, 2, map, 3, 1, c, 0);
         },
         {"0:45 1 2 121 62", "0:19 1 2 3 2 p 3 1 p 0", "0:46 1 2 121 62"}},
        {"tiled",
         [](int h) { return DrawTiledGraph(0, 0, 100, 100, 3, 4, 1.0, 0.5, h, 0); },
         {"0:45 0 0 100 100", "0:20 0 0 100 100 3 4 1 0.5 G 0", "0:46 0 0 100 100"}},
        {"mirrored",
         [](int h) { return DrawMirroredGraph(7, 8, h, 0); },
         {"0:45 47 8 7 38", "0:15 47 8 7 38 G 0", "0:46 47 8 7 38"}},
        {"pivot plain",
         [](int h) { return DrawRotaGraphPivot(7, 8, 0, 0, 1.0, 0.0, h, 0, 0); },
         {"0:45 7 8 47 38", "0:14 7 8 G 0", "0:46 7 8 47 38"}},
        {"pivot scaled",
         [](int h) { return DrawRotaGraphPivot(100, 100, 10, 10, 2.0, 0.0, h, 0, 1); },
         {"0:45 160 80 80 140", "0:15 160 80 80 140 G 0", "0:46 160 80 80 140"}},
        {"primitive",
         [](int h) { return DrawPrimitive(vertices, 2, 2, -5, 0); },
         {"0:45 0 0 640 480", "0:21 p 2 2 g-1 0", "0:46 0 0 640 480"}},
        {"primitive graph",
         [](int h) { return DrawPrimitive(vertices, 2, 4, h, 1); },
         {"0:45 0 0 640 480", "0:21 p 2 4 G 1", "0:46 0 0 640 480"}},
        {"fill graph", [](int h) { return FillGraphWithColor(h, 1, 2, 3, 4); }, {"0:25 G 1 2 3 4"}},
        {"read back", [](int h) { return GetDrawScreenGraph(0, 0, 4, 4, h, 1); }, {"0:26 0 0 4 4 G 1"}},
        {"z buffer", [](int h) { return SetGraphZBuffer(h, 1); }, {"0:31 G 1"}},
        // The mask rectangles cover every pixel a shape can write: a line's
        // and an outline's start corner, the triangle's last column and row,
        // the tall oval's rows past its half-axis (1 x 5 steps to +-6).
        {"line", [](int) { return DrawLine(3, 4, 1, 2, 5); }, {"0:45 1 2 4 5", "0:35 3 4 1 2 5", "0:46 1 2 4 5"}},
        {"fill box",
         [](int) { return DrawBoxShape(4, 3, 2, 1, 9, 1); },
         {"0:45 4 3 2 1", "0:34 4 3 2 1 9", "0:46 4 3 2 1"}},
        {"outline box",
         [](int) { return DrawBoxShape(1, 2, 3, 4, 9, 0); },
         {"0:45 1 2 4 5", "0:36 1 2 3 4 9", "0:46 1 2 4 5"}},
        {"circle",
         [](int) { return DrawCircle(50, 60, 0, 7, 1); },
         {"0:45 49 59 51 61", "0:37 50 60 0 7 1", "0:46 49 59 51 61"}},
        {"circle negative", [](int) { return DrawCircle(50, 60, -1, 7, 1); }, {}},
        {"oval one negative",
         [](int) { return DrawOval(50, 60, -1, 5, 7, 0); },
         {"0:45 48 53 52 67", "0:38 50 60 -1 5 7 0", "0:46 48 53 52 67"}},
        {"oval both negative", [](int) { return DrawOval(50, 60, -1, -1, 7, 0); }, {}},
        {"triangle",
         [](int) { return DrawTriangleShape(5, 9, 1, 2, 8, 3, 4, 1); },
         {"0:45 1 2 9 10", "0:39 5 9 1 2 8 3 4 1", "0:46 1 2 9 10"}},
        {"pixel", [](int) { return DrawPixel(3, 4, 5); }, {"0:45 3 4 4 5", "0:40 3 4 5", "0:46 3 4 4 5"}},
        {"points", [](int) { return DrawPixelArray(points, 1); }, {"0:45 0 0 640 480", "0:41 p 1", "0:46 0 0 640 480"}},
        {"string",
         [](int) { return DrawStringAt(3, 4, "ab", 5, 6); },
         {"0:45 3 4 640 23", "0:43 3 4 'ab' 5 " + f + " 6 0", "0:46 3 4 640 23"}},
        {"real number",
         [](int) { return DrawRealNumber(0, 0, 3.14159, 2, 1, 0); },
         {"0:45 0 0 640 19", "0:43 0 0 '3.14' 1 " + f + " 0 0", "0:46 0 0 640 19"}},
        {"labelled hex",
         [](int) { return DrawLabelledIntNumber(0, 0, "HP", 255, 16, 1, 2); },
         {"0:45 0 0 640 19", "0:43 0 0 'HP=ff' 1 " + f + " 2 0", "0:46 0 0 640 19"}},
        {"negative decimal",
         [](int) { return DrawIntNumber(0, 0, -5, 10, 1, 2); },
         {"0:45 0 0 640 19", "0:43 0 0 '-5' 1 " + f + " 2 0", "0:46 0 0 640 19"}},
        {"negative hex",
         [](int) { return DrawIntNumber(0, 0, -5, 16, 1, 2); },
         {"0:45 0 0 640 19", "0:43 0 0 'fffffffb' 1 " + f + " 2 0", "0:46 0 0 640 19"}},
        {"formatted",
         [](int) { return DrawFormattedString(0, 0, 9, "%d-%s", 4, "x"); },
         {"0:45 0 0 640 19", "0:43 0 0 '4-x' 9 " + f + " 0 0", "0:46 0 0 640 19"}},
        {"formatted vertical with font",
         [font](int) { return DrawFormattedVerticalStringWithFont(0, 0, 9, font, "%c", 'q'); },
         {"0:45 0 0 640 19", "0:43 0 0 'q' 9 " + f + " 9 1", "0:46 0 0 640 19"}},
        {"empty string, bad font", [](int) { return DrawStringWithFont(0, 0, "", 1, -1, 0, 0); }, {}},
    };
    // Only back end 0 records, so every expectation holds only "0:" entries.
    TableSwap swap;
    RecordDrawing(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each list holds only that case's calls.
        Calls().clear();
        // Even the cases that record nothing must return 0.
        EXPECT_EQ(c.call(g), 0);
        std::vector<std::string> want;
        for (const std::string& s : c.calls) want.push_back(WithGraph(s, g));
        EXPECT_EQ(Calls(), want);
    }
}

// A bad handle fails with -1 while the area is normal, but once the area is empty or drawing is
// disabled the same calls return 0 without ever checking the handle.
TEST_F(Tables, EmptyAreaAndDisabledDrawingReturnZeroBeforeTheHandleCheck) {
    StartFull();
    ChangeDrawScreen(-2);
    TableSwap swap;
    RecordDrawing(0);
    EXPECT_EQ(DrawGraph(0, 0, -1, 0), -1);
    EXPECT_EQ(DrawStringWithFont(0, 0, "x", 1, -1, 0, 0), -1);
    EXPECT_NE(Log().find("フォントハンドル値が異常です\n"), std::string::npos);
    // Left equals right, so the area is zero pixels wide.
    ChangeDrawArea(5, 5, 5, 100);
    EXPECT_EQ(DrawGraph(0, 0, -1, 0), 0);
    EXPECT_EQ(DrawLine(0, 0, 1, 1, 1), 0);
    ChangeDrawArea(0, 0, 640, 480);
    ChangeDrawDisabledFlag(1);
    EXPECT_EQ(DrawRotaGraph(0, 0, 1, 0, -1, 0, 0), 0);
    EXPECT_EQ(ChangeBlendMode(1, 1), 0);
    ChangeDrawDisabledFlag(0);
    // Nothing reached a slot from any of the calls above, failing ones included.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(QueryGraphSize(-3, nullptr, nullptr), -1);
    EXPECT_EQ(SetGraphZBuffer(-4, 1), -1);
    // -2 passes the z-buffer check where -4 fails.
    EXPECT_EQ(SetGraphZBuffer(-2, 1), 0);
}

TEST_F(Tables, SubRectDrawLimitsTheAreaForOneCallOnly) {
    StartFull();
    ChangeDrawScreen(-2);
    ChangeDrawArea(10, 10, 600, 400);
    int g = CreateBlankGraph(64, 64);
    TableSwap swap;
    platform::RECT seen{};
    // A static pointer, because the slot needs a lambda without captures to convert to a function
    // pointer.
    static platform::RECT* out;
    out = &seen;
    // The replaced slot copies the draw area as it stands during the call.
    DrawBackendTable[0].DrawGraph = [](int, int, GraphRecord*, int) {
        *out = GetDrawState()->DrawArea;
        return 0;
    };
    EXPECT_EQ(DrawGraphSubRect(100, 100, 16, 8, 20, 10, g, 0, 0), 0);
    // During the call the area is the destination box, x 100 plus width 20 and y 100 plus height
    // 10; the source offset 16, 8 does not move it.
    EXPECT_EQ(seen.left, 100);
    EXPECT_EQ(seen.right, 120);
    EXPECT_EQ(seen.bottom, 110);
    EXPECT_EQ(DrawGraphSubRect(5, 5, 0, 0, 20, 10, -1, 0, 1), -1);
    // After the call, and after the failing one too, the area is back to 10..600 by 10..400.
    EXPECT_EQ(Area().left, 10);
    EXPECT_EQ(Area().right, 600);
    EXPECT_EQ(Area().bottom, 400);
}

TEST_F(Tables, HalvesArePickedPerCallAndSubtractionIsEmulatedOnDirect3D) {
    StartFull();
    ChangeDrawScreen(-2);
    int font = QueryDefaultFontHandle();
    TableSwap swap;
    RecordDrawing(0);
    RecordDrawing(1);
    RecordSetters();
    MOVRA_RECORD(1, 1, CreateGraphStorage);
    MOVRA_RECORD(1, 4, ReleaseGraphStorage);
    // With Direct3D usable and the back buffer in system memory, the line stays on half 0 while
    // the points and the string go to half 1.
    GGraphics.Direct3DUsable = 1;
    GScreen.BackBufferInSystemMemory = 1;
    static const PointRecord points[1] = {};
    DrawLine(0, 0, 1, 1, 2);
    DrawPixelArray(points, 1);
    DrawStringWithFont(0, 0, "a", 1, font, 0, 0);
    std::vector<std::string> got;
    for (auto& c : Calls())
        if (c.find(":45") == std::string::npos && c.find(":46") == std::string::npos) got.push_back(c.substr(0, 4));
    EXPECT_EQ(got, (std::vector<std::string>{"0:35", "1:41", "1:43"}));

    GScreen.BackBufferInSystemMemory = 0;
    // With the back buffer out of system memory, a new graph is made on half 1.
    int g = CreateBlankGraph(10, 10);  // Direct3D storage now
    ASSERT_GT(g, 0);
    EXPECT_EQ(GetGraphRecord(g)->BackEnd, 1);
    // Blend mode 3 with brightness 10, 20, 30 set; the draw below shows how this mode is carried
    // out on half 1.
    ChangeBlendMode(3, 128);
    ChangeBrightColor(10, 20, 30);
    Calls().clear();
    // Statics for the same reason as the pointer above: the lambda may not capture.
    static uint32_t brightAtFill[2];
    static int fills;
    fills = 0;
    DrawBackendTable[1].DrawFillBox = [](int, int, int, int, int color) {
        brightAtFill[fills++ % 2] = GetDrawState()->BrightColor;
        // Records 1 when the fill colour is white.
        Calls().push_back("1:34 " + std::to_string(color == RgbToScreenColor(255, 255, 255)));
        return 0;
    };
    // Recorded slots return 5, and DrawGraph hands that value back.
    RecordedResult() = 5;
    EXPECT_EQ(DrawGraph(1, 2, g, 0), 5);
    // A white fill, blend mode 5 set on both halves, the draw, mode 3 set back on both, and a
    // second white fill.
    std::vector<std::string> want = {
        "0:45 1 2 11 12", "1:34 1",     "1:11 5 128", "0:11 5 128",    "1:14 1 2 g" + std::to_string(g) + " 0",
        "1:11 3 128",     "0:11 3 128", "1:34 1",     "0:46 1 2 11 12"};
    EXPECT_EQ(Calls(), want);
    // Both fills ran at full white brightness, and afterwards brightness is back to 0xFF0A141E,
    // which is 10, 20, 30 as 0x0A, 0x14, 0x1E.
    EXPECT_EQ(brightAtFill[0], 0xFFFFFFFFu);
    EXPECT_EQ(brightAtFill[1], 0xFFFFFFFFu);
    EXPECT_EQ(GetDrawState()->BlendMode, 3);
    EXPECT_EQ(GetDrawState()->BrightColor, 0xFF0A141Eu);
    RecordedResult() = 0;
    // The graph is deleted and the flag cleared so later tests start without Direct3D.
    DeleteGraphHandle(g, 0);
    GGraphics.Direct3DUsable = 0;
}

TEST_F(Tables, TheDirect3DHalfAnswersAsOneThatIsNotRunning) {
    StartFull();
    DrawBackend& d3d = DrawBackendTable[kBackendDirect3D];
    // Initialising and drawing fail with -1, while target selection, brightness and the mask hooks
    // return 0.
    EXPECT_EQ(d3d.Initialize(GetDrawState()), -1);
    EXPECT_EQ(d3d.DrawGraph(0, 0, nullptr, 0), -1);
    EXPECT_EQ(d3d.DrawFillBox(0, 0, 1, 1, 0), -1);
    EXPECT_EQ(d3d.SetMaskDraw(1), -1);
    // A target switch while no 3D device runs has nothing to do and succeeds.
    EXPECT_EQ(d3d.SelectDrawTarget(-2), 0);
    EXPECT_EQ(d3d.ApplyDrawBright(1, 2, 3), 0);
    EXPECT_EQ(d3d.BeginMaskedDraw(0, 0, 1, 1), 0);
    EXPECT_EQ(d3d.EndMaskedDraw(0, 0, 1, 1), 0);
    // With no device running, new graphs land on half 0.
    EXPECT_EQ(CanUseDirect3D(), 0);
    EXPECT_EQ(GGraphics.Direct3DUsable, 0);
    EXPECT_EQ(GetGraphRecord(CreateBlankGraph(4, 4))->BackEnd, 0);
    // Slot s of back end k is entry k x 55 + s of the one table.
    void* const* flat = reinterpret_cast<void* const*>(DrawBackendTable);
    EXPECT_EQ(flat[14], reinterpret_cast<void*>(&G_DDraw_DrawGraphRecord));
    // Entry 69 is slot 14 of half 1, and entry 109 is slot 54 of half 1, the highest slot checked
    // here.
    EXPECT_EQ(flat[55 + 14], reinterpret_cast<void*>(&G_D3D_DrawGraph));
    EXPECT_EQ(flat[41], reinterpret_cast<void*>(&G_DDraw_DrawPixel));
    EXPECT_EQ(flat[55 + 54], reinterpret_cast<void*>(&G_D3D_SetAmbientColor));
}
