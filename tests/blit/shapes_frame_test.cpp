// The primitives and the quadrilateral drawer inside the drawers' frame, on
// memory surfaces: every member at every depth in each context (system or
// video target, mask surface, target place, bright colour) against the
// model, then the frame's refusals, copies, lock messages and lost surfaces.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <random>

#include "frame_fixture.h"
#include "graphics/software/shape_frame.h"
#include "shape_model.h"

using namespace movra::blit;
using namespace movra::prim;
using fixture::Display;
using fixture::MakeSurface;
namespace sm = shapemodel;

namespace {

constexpr int W = 40, H = 30;

// Pairs the model's format with the frame's ColorFormat for the same screen.
struct Depth {
    const char* name;
    sm::Fmt f;
    ColorFormat fmt;
};
std::vector<Depth> Depths() {
    return {{"32", sm::Fmt32(), model::FormatOf(32, 0xFF0000, 0xFF00, 0xFF)},
            {"565", sm::Fmt565(), model::FormatOf(16, 0xF800, 0x07E0, 0x1F)},
            {"444", sm::Fmt444(), model::FormatOf(16, 0x0F00, 0x00F0, 0x0F)},
            {"8", sm::Fmt8(), model::FormatOf(8, 0xFF, 0xFF, 0xFF)}};
}

struct Scene {
    Display disp;
    fixture::Surface target, work1, work2, mask;
    std::vector<int> lines;  // what the triangle outline handed over
    // Lets RecordLines, a plain function with no captures, reach the most recently built scene.
    static Scene* current;

    Scene(const Depth& d, int place) {
        current = this;
        FrameScreen& s = disp.env.screen;
        const int bpp = d.f.bits / 8;
        s.width = W, s.height = H, s.bits = d.f.bits, s.format = d.fmt;
        s.placeLeft = place, s.placeTop = place;
        s.area = {0, 0, W, H};
        // Target and mask are place + 1 larger on each axis so the W by H screen fits at offset
        // place.
        MakeSurface(target, "target", W + place + 1, H + place + 1, bpp);
        MakeSurface(work1, "work1", W, H, bpp);
        MakeSurface(work2, "work2", W, H, bpp);
        MakeSurface(mask, "mask", W + place + 1, H + place + 1, bpp);
        // Seeded by place and depth, so each context starts from the same noise on every run;
        // work2 stays as created.
        std::mt19937 rng(place * 31 + d.f.bits);
        for (auto* sf : {&target, &mask, &work1})
            for (auto& b : sf->img.px) b = (uint8_t)rng();
        s.target = &target, s.work1 = &work1, s.work2 = &work2;
    }
    ~Scene() { current = nullptr; }
};
Scene* Scene::current = nullptr;

// Logs x1, y1, x2, y2 and colour for each line handed over, and reports success.
int RecordLines(const ArrayLine* l, int n) {
    for (int i = 0; i < n; ++i)
        for (int v : {l[i].x1, l[i].y1, l[i].x2, l[i].y2, l[i].color}) Scene::current->lines.push_back(v);
    return 0;
}

// The model's view of a surface at the place.
sm::Buf View(const fixture::Surface& s, int place, int bpp) {
    // The area's 0,0 is the surface's place,place.
    sm::Buf b{W, H, bpp, std::vector<uint8_t>((size_t)W * H * bpp)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) b.Set(x, y, s.img.Get(x + place, y + place));
    return b;
}

// The colour rule of the frame: channels x bright / 255, back to a pixel.
uint32_t Brightened(const Depth& d, uint32_t colour, uint32_t bright) {
    // Palette screens scale the index itself, e.g. 0x5A with bright byte 0x40 gives 90 * 64 / 255
    // = 22.
    if (d.f.bits == 8) return (colour & 0xFF) * (bright & 0xFF) / 255;
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        // Channels are widened to 0..255, scaled, then narrowed by dropping low bits: 565 red 15
        // gives 123, at bright 0x80 61, back to 7; at 0xFF it returns to 15.
        const uint32_t m = (1u << d.f.width[i]) - 1, c8 = ((colour & d.f.mask[i]) >> d.f.shift[i]) * 255 / m;
        const uint32_t b = (bright >> (16 - 8 * i)) & 0xFF, v = c8 * b / 255;
        out |= (v >> (8 - d.f.width[i])) << d.f.shift[i];
    }
    return out;
}

struct Shape {
    const char* name;
    bool writesTwice;  // a pixel may take the rule twice in one call
    bool direct;       // the single pixel's rules
    std::function<int(const FrameEnv&, int colour)> draw;
    std::function<std::vector<sm::Point>(const sm::Area&)> points;
};

// Each entry draws one shape through the frame and lists the model's writes for the same call, in
// area coordinates.
std::vector<Shape> Shapes() {
    std::vector<Shape> m;
    m.push_back({"line", false, false, [](const FrameEnv& e, int c) { return LineFrame(e, 35, 2, -4, 20, c); },
                 [](const sm::Area& a) { return sm::LinePoints(35, 2, -4, 20, a); }});
    m.push_back({"outline", false, false, [](const FrameEnv& e, int c) { return BoxOutlineFrame(e, 3, 4, 20, 12, c); },
                 [](const sm::Area& a) {
                     std::vector<sm::Point> p;
                     for (auto l : {std::array<int, 4>{3, 4, 20, 4}, {19, 4, 20, 12}, {19, 11, 3, 12}, {3, 11, 3, 4}})
                         for (auto q : sm::LinePoints(l[0], l[1], l[2], l[3], a)) p.push_back(q);
                     return p;
                 }});
    m.push_back({"circle", true, false, [](const FrameEnv& e, int c) { return CircleFrame(e, 15, 12, 3, c, 0); },
                 [](const sm::Area&) { return sm::CirclePoints(15, 12, 3); }});
    // Radius 0 lists the centre four times, so the dot counts as writing twice.
    m.push_back({"dot", true, false, [](const FrameEnv& e, int c) { return CircleFrame(e, 2, 3, 0, c, 0); },
                 [](const sm::Area&) { return sm::CirclePoints(2, 3, 0); }});
    m.push_back({"disc", false, false, [](const FrameEnv& e, int c) { return CircleFrame(e, 30, 20, 9, c, 1); },
                 [](const sm::Area& a) { return sm::CircleDisc(30, 20, 9, a); }});
    m.push_back({"oval", true, false, [](const FrameEnv& e, int c) { return OvalFrame(e, 20, 15, 10, 1, c, 0); },
                 [](const sm::Area&) { return sm::OvalPoints(20, 15, 10, 1); }});
    m.push_back({"tall oval", true, false, [](const FrameEnv& e, int c) { return OvalFrame(e, 20, 12, 1, 12, c, 0); },
                 [](const sm::Area&) { return sm::OvalPoints(20, 12, 1, 12); }});
    // The frame gets a negative x half-axis and the model 3; the test expects the same pixels from
    // both.
    m.push_back({"filled oval", false, false,
                 [](const FrameEnv& e, int c) { return OvalFrame(e, 10, 16, -3, 10, c, 1); },
                 [](const sm::Area& a) { return sm::OvalDisc(10, 16, 3, 10, a); }});
    // The only entry checked against the Direct rules.
    m.push_back({"pixel", false, true, [](const FrameEnv& e, int c) { return PixelFrame(e, 7, 9, c); },
                 [](const sm::Area&) {
                     return std::vector<sm::Point>{{7, 9}};
                 }});
    return m;
}

}  // namespace

// 9 shapes x 4 depths x 4 modes x 2 brights x 4 contexts give 1152 runs, each comparing the drawn
// surface with the model.
TEST(ShapesInTheFrame, EveryMemberDepthAndContextFollowsTheModel) {
    int runs = 0;
    for (const Depth& d : Depths())
        for (const Shape& mem : Shapes())
            for (int mode : {0, 1, 2, 4})
                for (uint32_t bright : {0xFFFFFFFFu, 0x80FF40u})
                    for (int ctx = 0; ctx < 4; ++ctx) {
                        // 0 system target; 1 video target; 2 mask surface in video memory; 3 placed, clipped.
                        const int place = ctx == 3 ? 2 : 0;
                        Scene sc(d, place);
                        FrameScreen& s = sc.disp.env.screen;
                        // Mode 1 at p 128 blends about halfway; the other modes run at full
                        // strength.
                        s.blendMode = mode, s.blendParam = mode == 1 ? 128 : 255, s.bright = bright;
                        s.targetInVideo = ctx == 1;
                        if (ctx == 2) s.maskUse = s.maskInVideo = true, sc.disp.mask = &sc.mask;
                        // The placed context also narrows the area so shapes clip at its edges.
                        if (ctx == 3) s.area = {3, 2, 33, 25};
                        fixture::Surface& drawn = ctx == 2 ? sc.mask : sc.target;
                        const sm::Area a{s.area.left, s.area.top, s.area.right, s.area.bottom};
                        const int bpp = d.f.bits / 8;
                        // One colour per depth, each within that depth's pixel bits.
                        const uint32_t colour = d.f.bits == 8 ? 0x5A : d.f.bits == 32 ? 0xC08040 : 0x7A5F & 0xFFFF;
                        sm::Buf want = View(drawn, place, bpp);
                        const sm::Buf before = want;
                        // In these contexts the frame is expected to copy the surface to work1
                        // before blending, so reads see the old pixels.
                        const bool copied = mode != 0 && d.f.bits != 8 && (ctx == 1 || ctx == 2);
                        const uint32_t sv = Brightened(d, colour, bright);
                        // Only shapes that write a pixel twice differ between in-place and copied
                        // reads, so only they read from before.
                        sm::ApplyWrites(d.f, mem.direct ? sm::Family::Direct : sm::Family::Table, mode, s.blendParam,
                                        sv, mem.points(a), a, want,
                                        copied && mem.writesTwice && !mem.direct ? &before : nullptr);
                        ASSERT_EQ(mem.draw(sc.disp.env, (int)colour), 0);
                        ++runs;
                        const std::string why = std::string(d.name) + " " + mem.name + " mode " + std::to_string(mode) +
                                                " bright " + std::to_string(bright) + " context " + std::to_string(ctx);
                        EXPECT_TRUE(View(drawn, place, bpp).px == want.px) << why;
                        // Every lock taken must be released by the end of the draw.
                        EXPECT_EQ(sc.target.lockCount + sc.work1.lockCount + sc.mask.lockCount, 0) << why;
                        const bool copyMade = sc.disp.Joined().find("copy work1") != std::string::npos;
                        // A copy is required where it changes the result and forbidden where none
                        // is expected; copied single-write shapes may do either.
                        if (copied && mem.writesTwice) {
                            EXPECT_TRUE(copyMade) << why;
                        }
                        if (!copied) {
                            EXPECT_FALSE(copyMade) << why;
                        }
                    }
    EXPECT_GT(runs, 1000);
}

TEST(ShapesInTheFrame, TheFilledBoxFillsWithTheBlitterUnblended) {
    for (const Depth& d : Depths()) {
        Scene sc(d, 1);
        FrameScreen& s = sc.disp.env.screen;
        s.blendMode = 0;
        ASSERT_EQ(FillBoxFrame(sc.disp.env, 10, 10, 20, 15, 0x1F), 0);
        const std::string calls = sc.disp.Joined();
        // With place 1 the box 10,10 to 20,15 reaches the blitter as 11,11 to 21,16, with no lock.
        EXPECT_NE(calls.find("fill target 11,11,21,16"), std::string::npos) << calls;
        EXPECT_EQ(calls.find("lock"), std::string::npos) << calls;
        // Mode 1 at 255 locks, unlocks, then fills.
        sc.disp.calls.clear();
        s.blendMode = 1, s.blendParam = 255;
        ASSERT_EQ(FillBoxFrame(sc.disp.env, 10, 10, 20, 15, 0x1F), 0);
        const std::string second = sc.disp.Joined();
        if (d.f.bits == 8)
            EXPECT_EQ(second.find("lock"), std::string::npos) << second;  // palette screens fill
        else
            EXPECT_NE(second.find("unlock target\nfill target"), std::string::npos) << second;
        // A box clipped to nothing fills nothing.
        sc.disp.calls.clear();
        s.blendMode = 0;
        // x 50 lies past W = 40.
        ASSERT_EQ(FillBoxFrame(sc.disp.env, 50, 10, 60, 15, 0x1F), 0);
        EXPECT_EQ(sc.disp.Joined().find("fill"), std::string::npos);
    }
}

TEST(ShapesInTheFrame, RefusalsLocksAndMessagesFollowEachMember) {
    const Depth d = Depths()[0];
    {
        Scene sc(d, 0);
        // With the software target off every member refuses except the box outline, which returns
        // 0, and nothing reaches the log.
        sc.disp.env.screen.softwareTargetOff = true;
        EXPECT_EQ(FillBoxFrame(sc.disp.env, 0, 0, 5, 5, 1), -1);
        EXPECT_EQ(LineFrame(sc.disp.env, 0, 0, 5, 5, 1), -1);
        EXPECT_EQ(CircleFrame(sc.disp.env, 5, 5, 2, 1, 0), -1);
        EXPECT_EQ(OvalFrame(sc.disp.env, 5, 5, 2, 2, 1, 0), -1);
        EXPECT_EQ(TriFrame(sc.disp.env, 0, 0, 5, 0, 0, 5, 1, 1, RecordLines), -1);
        EXPECT_EQ(PixelFrame(sc.disp.env, 1, 1, 1), -1);
        EXPECT_EQ(BoxOutlineFrame(sc.disp.env, 1, 1, 9, 9, 1), 0);
        EXPECT_EQ(sc.disp.Joined(), "");  // nothing flushed, nothing locked
    }
    {
        Scene sc(d, 0);
        // Without DirectDraw the oval and the outline refuse, and nothing locks.
        sc.disp.env.screen.hasDirectDraw = false;
        EXPECT_EQ(OvalFrame(sc.disp.env, 5, 5, 2, 2, 1, 0), -1);
        EXPECT_EQ(LineFrame(sc.disp.env, -9, -9, -5, -5, 1), 0);  // rejected before the object is looked at
        EXPECT_EQ(BoxOutlineFrame(sc.disp.env, 1, 1, 9, 9, 1), -1);
        EXPECT_EQ(sc.disp.Joined().find("lock"), std::string::npos);
    }
    {
        Scene sc(d, 0);
        // Half-axes 0 or past 32767 refuse before any lock.
        for (auto r : {std::array<int, 2>{0, 3}, {3, 0}, {32768, 3}, {3, -32768}, {INT_MIN, 1}})
            EXPECT_EQ(OvalFrame(sc.disp.env, 5, 5, r[0], r[1], 1, 1), -1);
        EXPECT_EQ(sc.disp.Joined().find("lock"), std::string::npos);
        // x = W and y = H are one past the last pixel.
        EXPECT_EQ(PixelFrame(sc.disp.env, W, 0, 1), -1);
        EXPECT_EQ(PixelFrame(sc.disp.env, 0, H, 1), -1);
        EXPECT_EQ(sc.disp.Joined().find("lock"), std::string::npos);
    }
    // The outline triangle hands its three edges to the line array, unconverted.
    {
        Scene sc(d, 0);
        sc.disp.env.screen.bright = 0;
        // bright 0 leaves the colour unchanged and fill 0 asks for the outline; the third edge
        // closes back to the first vertex.
        EXPECT_EQ(TriFrame(sc.disp.env, 1, 2, 30, 4, 9, 25, 0x123456, 0, RecordLines), 0);
        EXPECT_EQ(sc.lines, (std::vector<int>{1, 2, 30, 4, 0x123456, 30, 4, 9, 25, 0x123456, 9, 25, 1, 2, 0x123456}));
    }
    // Lock failures end the program with the member's message; a lost
    // surface makes the draw give up.
    struct M {
        std::function<int(const FrameEnv&)> draw;
        const char* target;
        const char* old;
    };
    // Each member's expected fatal texts, first for the target lock and second for the copy's
    // lock.
    const std::vector<M> ms = {
        {[](const FrameEnv& e) { return FillBoxFrame(e, 0, 0, 9, 9, 1); },
         "転送先サーフェスのロックに失敗しました in G_DDraw_DrawFillBox ",
         "転送元サーフェスのロックに失敗しました in G_DDraw_DrawFillBox "},
        {[](const FrameEnv& e) { return LineFrame(e, 0, 0, 9, 9, 1); },
         "転送先サーフェスのロックに失敗しました in G_DDraw_DrawLine ",
         "転送元サーフェスのロックに失敗しました in G_DDraw_DrawLine"},
        {[](const FrameEnv& e) { return CircleFrame(e, 5, 5, 3, 1, 1); },
         "転送先サーフェスのロックに失敗しました in G_DDraw_DrawCircle ",
         "転送元サーフェスのロックに失敗しました in G_DDraw_DrawCircle"},
        {[](const FrameEnv& e) { return OvalFrame(e, 5, 5, 3, 2, 1, 0); },
         "転送先サーフェスのロックに失敗しました in G_DDraw_DrawOval ",
         "転送元サーフェスのロックに失敗しました in G_DDraw_DrawOval"},
        {[](const FrameEnv& e) { return TriFrame(e, 0, 0, 9, 0, 0, 9, 1, 1, RecordLines); },
         "転送先サーフェスのロックに失敗しました in G_DDraw_DrawOval ",
         "転送元サーフェスのロックに失敗しました in G_DDraw_DrawOval"},
    };
    for (const M& m : ms) {
        for (int which : {0, 1}) {
            Scene sc(d, 0);
            FrameScreen& s = sc.disp.env.screen;
            // Mode 2 on a video target needs the copy, so work1 is locked too and its failure can
            // be tested.
            s.blendMode = 2, s.blendParam = 200, s.targetInVideo = true;
            (which ? sc.work1 : sc.target).lockResult = kSurfaceFailed;
            // fixture::Fatal stands for the program's end; reaching the next line means it did not
            // end.
            try {
                m.draw(sc.disp.env);
                ADD_FAILURE() << "no fatal end";
            } catch (const fixture::Fatal& f) {
                EXPECT_STREQ(f.what(), which ? m.old : m.target);
            }
            // Even on a fatal end no lock stays held.
            EXPECT_EQ(sc.target.lockCount + sc.work1.lockCount, 0);
        }
        Scene sc(d, 0);
        sc.disp.env.screen.blendMode = 2;
        // A lost target makes the member return -1 instead of ending the program.
        sc.target.lockResult = kSurfaceLost;
        EXPECT_EQ(m.draw(sc.disp.env), -1);
    }
}

TEST(ShapesInTheFrame, AFilledTriangleTakesTheBrightColourOnce) {
    const Depth d = Depths()[0];
    Scene sc(d, 0);
    FrameScreen& s = sc.disp.env.screen;
    s.bright = 0x808080;
    ASSERT_EQ(TriFrame(sc.disp.env, 0, 0, 8, 0, 0, 8, 0xFFFFFF, 1, RecordLines), 0);
    EXPECT_EQ(sc.target.img.Get(1, 1), 0x808080u);  // 255 x 128 / 255, not halved again
    // In multiply it multiplies like the other shapes.
    Scene sc2(d, 0);
    sc2.disp.env.screen.blendMode = 4;
    const uint32_t before = sc2.target.img.Get(1, 1);
    ASSERT_EQ(TriFrame(sc2.disp.env, 0, 0, 8, 0, 0, 8, 0x808080, 1, RecordLines), 0);
    uint32_t want = 0;
    // Each channel of the old pixel times 0x80 / 255, e.g. 0xFF gives 0x80.
    for (int sh : {16, 8, 0}) want |= (((before >> sh) & 0xFF) * 0x80 / 255) << sh;
    EXPECT_EQ(sc2.target.img.Get(1, 1), want);
}

// The dot lists its centre four times: in place the model's mode 1 at p 128 goes 0, 127, 190, 221,
// 236 (0xEC); through the copy each write sees the original 0, leaving 127 (0x7F).
TEST(ShapesInTheFrame, ADotReadThroughTheCopyShowsOneBlend) {
    const Depth d = Depths()[0];
    for (bool video : {false, true}) {
        Scene sc(d, 0);
        FrameScreen& s = sc.disp.env.screen;
        s.blendMode = 1, s.blendParam = 128, s.targetInVideo = video, s.hostMemory = true;
        sc.target.img.Set(4, 4, 0);
        ASSERT_EQ(CircleFrame(sc.disp.env, 4, 4, 0, 0xFFFFFF, 0), 0);
        EXPECT_EQ(sc.target.img.Get(4, 4) & 0xFFFFFF, video ? 0x7F7F7Fu : 0xECECECu);
    }
}

TEST(ShapesInTheFrame, TheQuadDrawsTheGraphWhereItsCornersLie) {
    const Depth d = Depths()[0];
    for (bool mirrored : {false, true}) {
        Scene sc(d, 0);
        fixture::Surface graph;
        MakeSurface(graph, "graph", 8, 6, 4);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) graph.img.Set(x, y, 0x10000u * x + 0x100u * y + 7);
        // Registers the graph under part 5.
        sc.disp.parts[5] = {&graph, 0, 0, 8, 6, false, true, nullptr, 0, 0};
        FrameGraph g;
        g.part = 5, g.w = 8, g.h = 6;
        // Corners in the order top-left, top-right, bottom-left, bottom-right; the mirrored set
        // swaps left and right.
        const int64_t id[8] = {10, 10, 18, 10, 10, 16, 18, 16};
        const int64_t mir[8] = {18, 10, 10, 10, 18, 16, 10, 16};
        ASSERT_EQ(ModiFrame(sc.disp.env, mirrored ? mir : id, g, 0), 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // Mirrored: columns 11 to 18, one right of the plain drawing.
                const uint32_t at = mirrored ? sc.target.img.Get(18 - x, 10 + y) : sc.target.img.Get(10 + x, 10 + y);
                EXPECT_EQ(at, graph.img.Get(x, y)) << x << "," << y;
            }
        // Float corners truncate toward zero; non-finite ones draw nothing.
        const float fc[8] = {10.9f, 10.9f, 18.2f, 10.f, 10.f, 16.5f, 18.f, 16.f};
        EXPECT_EQ(ModiFloatFrame(sc.disp.env, fc, g, 0), 0);
        // A NaN corner returns -1 before any call reaches the log.
        const float nan[8] = {NAN, 0, 1, 0, 0, 1, 1, 1};
        sc.disp.calls.clear();
        EXPECT_EQ(ModiFloatFrame(sc.disp.env, nan, g, 0), -1);
        EXPECT_EQ(sc.disp.Joined(), "");
        // An unknown part number also refuses.
        g.part = 99;
        EXPECT_EQ(ModiFrame(sc.disp.env, id, g, 0), -1);
    }
}
