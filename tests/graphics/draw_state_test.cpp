// Draw-state setters: which return early, what they store and clamp, which
// halves they tell, the draw area's ordering and emptiness, and the
// draw-screen change with its refusal path.
#include <cmath>

#include "tables_fixture.h"

using namespace tablestest;

TEST_F(Tables, BlendModeClampsComparesUnclampedAndForwardsMode7Unstored) {
    StartFull();
    // Calls() records each forwarded setter as half:number followed by its arguments, with 0 for
    // the software half and 1 for Direct3D.
    TableSwap swap;
    RecordSetters();
    // 300 is stored clamped to 255, but the early-return check compares the unclamped value, so
    // the repeat with 300 is forwarded again while 255 is not.
    EXPECT_EQ(ChangeBlendMode(1, 300), 0);
    int mode = -1, param = -1;
    GetBlendMode(&mode, &param);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(param, 255);
    EXPECT_EQ(ChangeBlendMode(1, 300), 0);  // 300 is not the stored 255
    EXPECT_EQ(ChangeBlendMode(1, 255), 0);  // unchanged: nothing told
    EXPECT_EQ(ChangeBlendMode(2, -5), 0);
    // Mode 7 is forwarded with its raw parameter but not stored, so the stored pair stays mode 2
    // with -5 clamped to 0.
    EXPECT_EQ(ChangeBlendMode(7, 999), 0);
    GetBlendMode(&mode, &param);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(param, 0);
    // Direct3D is not usable, so only the software half hears of it.
    std::vector<std::string> want = {"0:11 1 255", "0:11 1 255", "0:11 2 0", "0:11 7 999"};
    EXPECT_EQ(Calls(), want);
    EXPECT_EQ(GetBlendMode(nullptr, nullptr), 0);
}

TEST_F(Tables, BrightColorAndDrawModeReturnEarlyOnlyWhenUnchanged) {
    StartFull();
    TableSwap swap;
    RecordSetters();
    GGraphics.Direct3DUsable = 1;  // both halves are told, Direct3D first
    // White matches the start-up value, so this call returns early and records nothing.
    ChangeBrightColor(255, 255, 255);
    EXPECT_EQ(GetDrawState()->BrightColor, 0xFFFFFFFFu);
    ChangeBrightColor(10, 30, 20);
    ChangeBrightColor(10, 20, 30);
    // 300 and -4 clamp to 255 and 0, stored as 0xFFFF0014: alpha FF, red FF, green 00, blue 14.
    ChangeBrightColor(300, -4, 20);
    EXPECT_EQ(GetDrawState()->BrightColor, 0xFFFF0014u);
    // Mode 0 is the current mode and is not forwarded; only the change to 1 is.
    ChangeDrawMode(0);
    ChangeDrawMode(1);
    GGraphics.Direct3DUsable = 0;
    int r = -1, b = -1;
    // A null pointer skips that component.
    GetBrightColor(&r, nullptr, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(b, 20);
    std::vector<std::string> want = {"1:12 10 30 20", "0:12 10 30 20", "1:12 10 20 30", "0:12 10 20 30",
                                     "1:12 255 0 20", "0:12 255 0 20", "1:10 1",        "0:10 1"};
    EXPECT_EQ(Calls(), want);
}

TEST_F(Tables, DrawAreaIsOrderedClampedAndEmptyAreasAreNotForwarded) {
    StartFull();
    TableSwap swap;
    RecordSetters();
    // Swapped corners are put in order before they are stored.
    ChangeDrawArea(300, 200, 100, 50);
    EXPECT_EQ(Area().left, 100);
    EXPECT_EQ(Area().top, 50);
    EXPECT_EQ(Area().right, 300);
    EXPECT_EQ(Area().bottom, 200);
    // Clamping the ordered span -50..-20 to the target's left edge leaves it empty; an empty area
    // is not forwarded, and DrawFillBox returns 0 without drawing.
    ChangeDrawArea(-50, -10, -20, 100);  // wholly left of the target
    EXPECT_EQ(GetDrawState()->DrawAreaEmpty, 1);
    EXPECT_EQ(DrawFillBox(0, 0, 10, 10, 1), 0);
    // The area is clamped to the 640 by 480 target before being forwarded.
    ChangeDrawArea(-5, -5, 900, 700);
    EXPECT_EQ(GetDrawState()->DrawAreaEmpty, 0);
    int rect[4];
    GetDrawAreaRect(rect);
    EXPECT_EQ(rect[2], 640);
    EXPECT_EQ(rect[3], 480);
    std::vector<std::string> want = {"0:13 100 50 300 200", "0:13 0 0 640 480"};
    EXPECT_EQ(Calls(), want);
}

TEST_F(Tables, DrawScreenKeepsTheAreaForTheSameSizeAndResetsItOtherwise) {
    StartFull();
    ChangeDrawScreen(-2);
    ChangeDrawArea(10, 20, 30, 40);
    // A target of the screen's 640 by 480 size keeps the area; a 100 by 50 one resets it to its
    // own bounds.
    int same = CreateBlankGraph(640, 480), other = CreateBlankGraph(100, 50);
    ASSERT_EQ(ChangeDrawScreen(same), 0);
    EXPECT_EQ(GetDrawScreenHandle(), same);
    EXPECT_EQ(Area().left, 10);
    EXPECT_EQ(Area().bottom, 40);
    ASSERT_EQ(ChangeDrawScreen(other), 0);
    EXPECT_EQ(Area().right, 100);
    EXPECT_EQ(Area().bottom, 50);
    EXPECT_EQ(GetDrawState()->TargetWidth, 100);
    EXPECT_EQ(GScreen.TargetSurface,
              GetSurfaceData(GetImagePartRecord(GetGraphRecord(other)->StorageHandles[0])->Surface)->Surface);
    // Deleting the target graph leaves nothing drawing into its surface.
    DeleteGraphHandle(other, 0);
    EXPECT_EQ(GetDrawScreenHandle(), -2);
    EXPECT_EQ(GScreen.TargetSurface, GScreen.BackSurface);
}

TEST_F(Tables, RefusedTargetGoesBackOnceWithoutRecursing) {
    StartFull();
    ChangeDrawScreen(-2);
    int g = CreateBlankGraph(32, 32);
    TableSwap swap;
    MOVRA_RECORD(0, 29, SelectDrawTarget);
    // Forcing setter 29 to return -1 refuses every target.
    RecordedResult() = -1;  // every target is refused
    OpenMaskScreen();
    ChangeMaskScreenUse(1);
    // The call still returns 0: g is refused, then the previous target -2, then -4 is set once and
    // left in place although it was refused too.
    EXPECT_EQ(ChangeDrawScreen(g), 0);
    EXPECT_EQ(GetDrawScreenHandle(), -4);  // the previous one was refused as well
    std::vector<std::string> want = {"0:29 " + std::to_string(g), "0:29 -2", "0:29 -4"};
    EXPECT_EQ(Calls(), want);
    EXPECT_EQ(QueryMaskScreenUse(), 1);
    RecordedResult() = 0;
    Calls().clear();
    EXPECT_EQ(ChangeDrawScreen(g), 0);
    EXPECT_EQ(GetDrawScreenHandle(), g);
}

TEST_F(Tables, NewGraphFlagsAndTheirPlainStores) {
    StartFull();
    SetNewGraphVideoMemFlag(1);
    EXPECT_EQ(GetNewGraphVideoMemFlag(), 1);
    SetNewGraphVideoMemFlag(0);
    EXPECT_EQ(GetNewGraphVideoMemFlag(), 0);
    // Setting 2 leaves the video-memory flag at 0, while the system-memory flag then reads 1.
    SetNewGraphVideoMemFlag(2);
    EXPECT_EQ(GetNewGraphVideoMemFlag(), 0);
    EXPECT_EQ(GetNewGraphSystemMemFlag(), 1);
    // Only the low byte of each component is kept, so red 0x112 becomes 0x12 and the key packs to
    // 0x123456.
    ChangeTransparentColor(0x112, 0x34, 0x56);
    int r, g, b;
    ASSERT_EQ(GetTransparentColor(&r, &g, &b), 0);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(GetTransparentColor(nullptr, nullptr, nullptr), 0);
    int graph = CreateBlankGraph(4, 4);
    GraphRecord* rec = GetGraphRecord(graph);
    EXPECT_EQ(rec->SystemMemFlag, 1);
    EXPECT_EQ(rec->ColorBitDepth, 32);
    EXPECT_EQ(GetSurfaceData(GetImagePartRecord(rec->StorageHandles[0])->Surface)->ColorKey, 0x123456u);
}

TEST_F(Tables, DefaultCameraLooksAtTheTargetFrom60DegreesAway) {
    StartFull();
    ChangeDrawScreen(-2);
    ASSERT_EQ(SetupDefaultCamera3D(), 0);
    Matrix4 view{};
    CopyViewMatrix(&view);
    // Looking down +z from the eye: the translation row is minus the eye.
    const double d = 240.0 / std::tan(M_PI / 6);
    EXPECT_NEAR(view.m[12], -320.0, 1e-3);
    EXPECT_NEAR(view.m[13], -240.0, 1e-3);
    EXPECT_NEAR(view.m[14], d, 1e-2);
    Matrix4 world{};
    CopyWorldMatrix(&world);
    EXPECT_EQ(world.m[0], 1.0f);
    EXPECT_EQ(world.m[1], 0.0f);
}
