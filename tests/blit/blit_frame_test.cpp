// The drawers inside their frame, on memory surfaces: every member against
// the model in every context (target and graph in system or video memory,
// mask surface, copy method, target place, parts of shared surfaces, graphs
// larger than the screen), then the frame's own order of refusals, copies
// and locks, its lock messages, and a surface lost under a draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "frame_fixture.h"

using namespace movra::blit;
using fixture::Display;
using fixture::MakeSurface;

namespace {

// One screen depth under test: its bits per pixel and the colour masks that both the frame's
// drawers and the model are given.
struct Depth {
    int bits;
    ColorFormat fmt;
};
// Six formats: 32-bit 8-8-8, three 16-bit layouts (5-6-5, 5-5-5 and 4-4-4), 8-bit and 24-bit;
// RunContexts runs 600 random scenes in each.
const Depth kDepths[] = {
    {32, model::FormatOf(32, 0xFF0000, 0xFF00, 0xFF)}, {16, model::FormatOf(16, 0xF800, 0x07E0, 0x1F)},
    {16, model::FormatOf(16, 0x7C00, 0x03E0, 0x1F)},   {16, model::FormatOf(16, 0x0F00, 0x00F0, 0x0F)},
    {8, model::FormatOf(8, 0xFF, 0xFF, 0xFF)},         {24, model::FormatOf(24, 0xFF0000, 0xFF00, 0xFF)},
};

// One random scene: screen, surfaces, a part of a shared graph surface.
struct Scene {
    // The display double whose environment the drawers receive; its call log and part table are
    // read after each draw.
    Display disp;
    fixture::Surface target, work1, work2, mask, graph;
    // Alpha bytes for the whole shared graph surface, one per pixel with a pitch of the surface's
    // width, not only for the part.
    std::vector<uint8_t> plane;
    int W, H, bpp;
    model::Settings ms;
    model::Image part;  // the part's pixels and alpha, for the model

    // Every random choice is also written to why, so a failing scene can be read back from the
    // failure message alone.
    Scene(std::mt19937& rng, model::Drawer drawer, const Depth& d, std::ostringstream& why) {
        FrameScreen& s = disp.env.screen;
        // Bytes per pixel, rounded up: 8 bits give 1, 16 give 2, 24 give 3 and 32 give 4.
        bpp = (d.bits + 7) / 8;
        // The screen is 6 to 15 pixels wide and 5 to 12 high, so draws at small negative or large
        // offsets are clipped on every side.
        W = 6 + rng() % 10;
        H = 5 + rng() % 8;
        s.width = W, s.height = H, s.bits = d.bits, s.format = d.fmt;
        // The draw window is offset from the surface's corner one time in three, by 1 to 3 pixels,
        // so the drawers must add the place to every address.
        s.placeLeft = rng() % 3 ? 0 : 1 + rng() % 3;
        s.placeTop = rng() % 3 ? 0 : 1 + rng() % 3;
        s.targetInVideo = rng() % 2;
        s.maskUse = rng() % 4 == 0;
        s.maskInVideo = rng() % 2;
        s.copyMethod = rng() % 2;
        s.hostMemory = rng() % 2;
        // The draw area is the whole screen by default; half the time it is a sub-rectangle.
        s.area = {0, 0, W, H};
        if (rng() % 2) {
            s.area.left = rng() % 4, s.area.top = rng() % 4;
            // left is at most 3 and W at least 6, so the modulus is never zero and right falls in
            // left+1..W; with W = 6 and left = 3, right is 4, 5 or 6.
            s.area.right = s.area.left + 1 + rng() % (W - s.area.left);
            s.area.bottom = s.area.top + 1 + rng() % (H - s.area.top);
        }
        // The surfaces are two pixels wider and taller than the placed window, so writes outside
        // the window show up in the whole-surface comparison in TryOne.
        const int tw = W + s.placeLeft + 2, th = H + s.placeTop + 2;
        MakeSurface(target, "target", tw, th, bpp);
        MakeSurface(mask, "mask", tw, th, bpp);
        MakeSurface(work1, "work1", W, H, bpp);
        MakeSurface(work2, "work2", W, H, bpp);
        // Random bytes everywhere make any pixel the drawer should not touch differ from anything
        // it might write there.
        for (auto* t : {&target, &mask, &work1, &work2})
            for (auto& b : t->img.px) b = (uint8_t)rng();
        s.target = &target, s.work1 = &work1, s.work2 = &work2;
        // The mask surface becomes the drawing surface in three of the four scenes that turn the
        // mask on; otherwise the target is drawn.
        if (s.maskUse && rng() % 4) disp.mask = &mask;

        // A part at a random place of a larger surface that other parts share.
        const int pw = 1 + rng() % 11, ph = 1 + rng() % 9, ox = rng() % 4, oy = rng() % 4;
        MakeSurface(graph, "graph", pw + ox + 2, ph + oy + 1, bpp);
        for (auto& b : graph.img.px) b = (uint8_t)rng();
        // One alpha byte for every pixel of the shared surface, so a wrong pitch or offset picks
        // up bytes from outside the part.
        plane.resize((size_t)graph.img.w * graph.img.h);
        for (auto& a : plane) {
            const int r = rng() % 4;
            // A quarter of the alpha bytes are 0 and a quarter 255, so the fully transparent and
            // fully opaque cases occur often beside partial weights.
            a = r == 0 ? 0 : r == 1 ? 255 : (uint8_t)rng();
        }
        const uint32_t colorKey = rng() & 0xFFFFFF;
        // The key is chosen as a 24-bit colour and turned into the pixel value it has in this
        // screen format, which is what the surface stores.
        const uint32_t key = fixture::ScreenValue(d.bits, d.fmt, colorKey);
        graph.key = key;
        for (int y = 0; y < graph.img.h; ++y)
            for (int x = 0; x < graph.img.w; ++x) {
                uint32_t v = graph.img.Get(x, y);
                // At 32 bits five pixels in six get a cleared top byte, so drawers that ignore the
                // top byte and those that do not are both exercised.
                if (bpp == 4 && rng() % 6) v &= 0xFFFFFF;
                // At 16 bits only the colour-mask bits and bit 15 survive; for 5-6-5 bit 15 is
                // already in the red mask, for 5-5-5 and 4-4-4 it is an extra bit.
                if (d.bits == 16) v &= d.fmt.RedMask | d.fmt.GreenMask | d.fmt.BlueMask | 0x8000;
                // One pixel in four takes the key value, so keyed draws skip a known share of
                // pixels.
                if (rng() % 4 == 0) v = key;
                graph.img.Set(x, y, v);
            }
        const bool alpha = rng() % 2;
        // The seventh field is the part's system-memory flag, printed below as sys; the next two
        // are the alpha plane and its pitch.
        disp.parts[0x28000000 | 5] = {&graph,         ox,           oy,          pw,      ph, alpha,
                                      rng() % 2 == 0, plane.data(), graph.img.w, colorKey};
        // The model receives the part already cut out of the shared surface, with its alpha taken
        // at the same offset.
        part.w = pw, part.h = ph, part.bpp = bpp;
        part.px.resize((size_t)pw * ph * bpp);
        if (alpha) part.alpha.resize((size_t)pw * ph);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                part.Set(x, y, graph.img.Get(ox + x, oy + y));
                if (alpha) part.alpha[y * pw + x] = plane[(oy + y) * graph.img.w + ox + x];
            }

        // Modes 0 and 1 appear twice so they are drawn about twice as often as the others.
        static const int kModes[] = {0, 0, 1, 1, 2, 3, 4, 8, 5};
        static const int kParams[] = {0, 128, 255, 1, 254};
        s.blendMode = kModes[rng() % 9];
        // Half the time the blend parameter is one of the edge values 0, 1, 128, 254 and 255;
        // otherwise any value from 0 to 255.
        s.blendParam = rng() % 2 ? kParams[rng() % 5] : (int)(rng() % 256);
        // Brightness is full white half the time, otherwise a random colour with the top byte kept
        // at 0xFF.
        s.bright = rng() % 2 ? 0xFFFFFFFFu : 0xFF000000u | (rng() & 0xFFFFFF);
        ms.drawer = drawer;
        ms.bits = d.bits;
        ms.fmt = d.fmt;
        ms.mode = s.blendMode;
        ms.param = s.blendParam;
        ms.bright = s.bright;
        // trans takes 0, 1 or 2, and the same value is passed to the drawer.
        ms.trans = rng() % 3;
        // The model is given no key for the stretched and rotated members at 8 bits.
        ms.key = drawer != model::kGraph && d.bits == 8 ? 0 : key;
        ms.alpha = alpha;
        why << "drawer " << drawer << " bits " << d.bits << " masks " << std::hex << d.fmt.RedMask << std::dec
            << " screen " << W << "x" << H << " place " << s.placeLeft << "," << s.placeTop << " targetVideo "
            << s.targetInVideo << " host " << s.hostMemory << " mask " << (disp.mask != nullptr) << "/" << s.maskInVideo
            << " copyMethod " << s.copyMethod << " part " << pw << "x" << ph << "@" << ox << "," << oy << " sys "
            << disp.parts.begin()->second.systemMem << " alpha " << alpha << " mode " << s.blendMode << " p "
            << s.blendParam << " bright " << std::hex << s.bright << std::dec << " trans " << ms.trans << " area "
            << s.area.left << "," << s.area.top << "," << s.area.right << "," << s.area.bottom;
    }

    // The drawing surface's draw-target window, for the model.
    model::Image View(const fixture::Surface& surf) const {
        // Cuts the W by H draw window out of a surface at the screen's place, because the model
        // draws in screen coordinates from (0, 0).
        model::Image v;
        v.w = W, v.h = H, v.bpp = bpp;
        v.px.resize((size_t)W * H * bpp);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                v.Set(x, y, surf.img.Get(x + disp.env.screen.placeLeft, y + disp.env.screen.placeTop));
        return v;
    }
    // Writes the model's window back at the same place, so pixels around the window keep their
    // values in the expected surface.
    void Paste(fixture::Surface& surf, const model::Image& v) const {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                surf.img.Set(x + disp.env.screen.placeLeft, y + disp.env.screen.placeTop, v.Get(x, y));
    }
};

// Builds one random scene, draws it through the frame and through the model, and returns an empty
// string on agreement or a description of the first difference found.
std::string TryOne(std::mt19937& rng, model::Drawer drawer, const Depth& d) {
    std::ostringstream why;
    Scene sc(rng, drawer, d, why);
    // With a mask surface set, the drawer writes there and the target must stay as it was;
    // otherwise the roles swap.
    fixture::Surface& drawn = sc.disp.mask ? sc.mask : sc.target;
    fixture::Surface want = drawn;
    const fixture::Surface other = sc.disp.mask ? sc.target : sc.mask;
    model::Image view = sc.View(want);
    const FrameScreen& s = sc.disp.env.screen;
    const model::Area area{s.area.left, s.area.top, s.area.right, s.area.bottom};
    // The frame graph carries the part's handle and the part's own size, not the size of the
    // shared surface.
    const FrameGraph g{0x28000000 | 5, sc.part.w, sc.part.h};
    int got, expect;
    if (drawer == model::kGraph) {
        // x runs from -8 to 13 and y from -7 to 10, so parts start off the screen on either side
        // as well as inside it.
        const int x = (int)(rng() % 22) - 8, y = (int)(rng() % 18) - 7;
        why << " at " << x << "," << y;
        got = DrawGraphOn(sc.disp.env, x, y, g.part, sc.ms.trans);
        expect = model::DrawGraph(sc.ms, view, sc.part, x, y, area);
    } else if (drawer == model::kExtend) {
        int x1 = (int)(rng() % 24) - 6, y1 = (int)(rng() % 20) - 6;
        int x2 = (int)(rng() % 24) - 6, y2 = (int)(rng() % 20) - 6;
        // Corners run from -6 upward and may come out reversed or equal; one draw in six is forced
        // to the part's own size, which takes the unscaled branch.
        if (rng() % 6 == 0) x2 = x1 + g.w, y2 = y1 + g.h;
        why << " rect " << x1 << "," << y1 << "," << x2 << "," << y2;
        // The unscaled hand-over keys 8-bit copies by the surface's own key.
        if (x2 - x1 == g.w && y2 - y1 == g.h) sc.ms.key = sc.graph.key;
        got = DrawExtendOn(sc.disp.env, x1, y1, x2, y2, g, sc.ms.trans);
        expect = model::DrawExtend(sc.ms, view, sc.part, x1, y1, x2, y2, area);
    } else {
        // A zero scale and angles beyond a half turn both occur; the sixth drawer argument is 0,
        // so the plain rotation path is used.
        static const double kScales[] = {1, 0.5, 2, 1.3, 0};
        static const double kAngles[] = {0, M_PI / 2, M_PI, 0.4, -2.2};
        const int x = (int)(rng() % 18) - 2, y = (int)(rng() % 14) - 2;
        const double scale = kScales[rng() % 5], angle = kAngles[rng() % 5];
        why << " centre " << x << "," << y << " scale " << scale << " angle " << angle;
        got = DrawRotaOn(sc.disp.env, x, y, scale, angle, g, sc.ms.trans, 0);
        expect = model::DrawRota(sc.ms, view, sc.part, x, y, scale, angle, area);
    }
    sc.Paste(want, view);
    // The return value is compared first, because a refused draw must also leave every pixel as it
    // was.
    if (got != expect) return why.str() + ": result " + std::to_string(got);
    // Each lock taken during the draw must have been released, whatever path the draw took.
    for (auto* t : {&sc.target, &sc.mask, &sc.work1, &sc.work2, &sc.graph})
        if (t->lockCount != 0) return why.str() + ": " + t->name + " left locked";
    if (sc.graph.img.px != sc.disp.parts.begin()->second.surface->img.px) return why.str() + ": graph written";
    // The surface not drawn on is compared with the copy taken before the draw.
    const fixture::Surface& untouched = sc.disp.mask ? sc.target : sc.mask;
    if (untouched.img.px != other.img.px) return why.str() + ": " + untouched.name + " written";
    // The whole drawn surface is compared, margins included; on the first mismatch the display's
    // call log is appended for the report.
    for (int y = 0; y < want.img.h; ++y)
        for (int x = 0; x < want.img.w; ++x)
            if (drawn.img.Get(x, y) != want.img.Get(x, y)) {
                std::ostringstream o;
                o << ": " << drawn.name << " pixel " << x << "," << y << " got " << std::hex << drawn.img.Get(x, y)
                  << " want " << want.img.Get(x, y) << "\n"
                  << sc.disp.Joined();
                return why.str() + o.str();
            }
    return "";
}

// The fixed seed makes every scene reproducible; only the first three failures are printed, and
// the total count is checked at the end.
void RunContexts(model::Drawer drawer, uint32_t seed) {
    std::mt19937 rng(seed);
    int failures = 0;
    for (const Depth& d : kDepths)
        for (int i = 0; i < 600; ++i) {
            std::string err = TryOne(rng, drawer, d);
            if (!err.empty() && ++failures <= 3) ADD_FAILURE() << err;
        }
    EXPECT_EQ(failures, 0);
}

}  // namespace

// Each member has its own seed, so the three tests draw different scenes.
TEST(BlitFrame, UnscaledDrawMatchesModelInEveryContext) { RunContexts(model::kGraph, 11); }
TEST(BlitFrame, StretchedDrawMatchesModelInEveryContext) { RunContexts(model::kExtend, 12); }
TEST(BlitFrame, RotatedDrawMatchesModelInEveryContext) { RunContexts(model::kRota, 13); }

namespace {

// A fixed 8 x 6 screen at 32 bits with a 4 x 3 graph in video memory and a
// target in video memory, blending, so that every copy and lock happens.
struct Fixed {
    Display disp;
    fixture::Surface target, work1, work2, graph, mask;
    // Alpha 200 in every pixel is a partial weight, so the alpha path has to blend.
    std::vector<uint8_t> plane = std::vector<uint8_t>(4 * 3, 200);
    static constexpr int kPart = 0x28000000 | 9;
    const FrameGraph g{kPart, 4, 3};

    Fixed() {
        FrameScreen& s = disp.env.screen;
        s.width = 8, s.height = 6, s.bits = 32, s.area = {0, 0, 8, 6};
        s.targetInVideo = true;
        s.blendMode = 1, s.blendParam = 128;
        // The scene is ended before the first lock, so each draw's log starts with its endScene
        // call.
        s.endSceneBeforeLock = true;
        MakeSurface(target, "target", 8, 6, 4);
        MakeSurface(work1, "work1", 8, 6, 4);
        MakeSurface(work2, "work2", 8, 6, 4);
        MakeSurface(mask, "mask", 8, 6, 4);
        MakeSurface(graph, "graph", 4, 3, 4);
        // i * 37 + 1 gives neighbouring bytes different values, so a shifted or mis-ordered copy
        // changes the result.
        for (size_t i = 0; i < graph.img.px.size(); ++i) graph.img.px[i] = (uint8_t)(i * 37 + 1);
        s.target = &target, s.work1 = &work1, s.work2 = &work2;
        // The part covers the whole 4 x 3 graph surface, has alpha, and is not in system memory.
        disp.parts[kPart] = {&graph, 0, 0, 4, 3, true, false, plane.data(), 4, 0x000000};
    }
    // The log is cleared first so each draw's calls are checked alone; the rotation uses trans 1
    // at centre (4, 3), scale 1, angle 0.
    int Draw(model::Drawer m) {
        disp.calls.clear();
        switch (m) {
            case model::kGraph: return DrawGraphOn(disp.env, 2, 1, kPart, 0);
            case model::kExtend: return DrawExtendOn(disp.env, 1, 1, 7, 5, g, 0);
            default: return DrawRotaOn(disp.env, 4, 3, 1.0, 0.0, g, 1, 0);
        }
    }
};

// rfind with position 0 is a prefix test: only lock, unlock and fatal entries are kept, in call
// order.
std::vector<std::string> Locks(const Display& d) {
    std::vector<std::string> v;
    for (const auto& c : d.calls)
        if (c.rfind("lock", 0) == 0 || c.rfind("unlock", 0) == 0 || c.rfind("fatal", 0) == 0) v.push_back(c);
    return v;
}

}  // namespace

// Locks are taken target, work2, work1 and released in that same order; the stretched member
// flushes before ending the scene, the rotated one after.
TEST(BlitFrame, EachMemberKeepsItsOrderOfCopiesAndLocks) {
    using V = std::vector<std::string>;
    Fixed f;
    ASSERT_EQ(f.Draw(model::kGraph), 0);
    // The old-pixel copy is exactly the part's box: drawn at (2, 1), 4 x 3 covers 2..6 by 1..4 of
    // the target.
    EXPECT_EQ(f.disp.calls,
              (V{"endScene", "copy work1 0,0 <- target 2,1,6,4", "copy work2 0,0 <- graph 0,0,4,3", "lock target 1",
                 "lock work2 17", "lock work1 17", "unlock target", "unlock work2", "unlock work1"}));
    ASSERT_EQ(f.Draw(model::kExtend), 0);
    EXPECT_EQ(f.disp.calls,
              (V{"flush", "endScene", "copy work1 0,0 <- target 1,1,7,5", "copy work2 0,0 <- graph 0,0,4,3",
                 "lock target 1", "lock work2 1", "lock work1 1", "unlock target", "unlock work2", "unlock work1"}));
    // The rotation's box (two pixels of margin before, four after) lands in
    // the first work surface at its own place.
    ASSERT_EQ(f.Draw(model::kRota), 0);
    // The rotation's box with its margins reaches past the 8 x 6 screen and is cut to it, so the
    // whole target is read back.
    EXPECT_EQ(f.disp.calls,
              (V{"endScene", "flush", "copy work1 0,0 <- target 0,0,8,6", "copy work2 0,0 <- graph 0,0,4,3",
                 "lock target 33", "lock work2 17", "lock work1 17", "unlock target", "unlock work2", "unlock work1"}));
    // With the target in system memory and no alpha channel nothing is read
    // back; a graph in system memory is read in place.
    f.disp.env.screen.targetInVideo = false;
    f.disp.parts[Fixed::kPart].alpha = false;
    f.disp.parts[Fixed::kPart].systemMem = true;
    ASSERT_EQ(f.Draw(model::kGraph), 0);
    EXPECT_EQ(f.disp.calls, (V{"endScene", "lock target 1", "lock graph 17", "unlock target", "unlock graph"}));
}

// With host memory, a graph on its own surface is locked in place for every member and nothing is
// copied.
TEST(BlitFrame, HostMemoryCopiesOnlyAGraphDrawnIntoItsOwnSurface) {
    using V = std::vector<std::string>;
    Fixed f;
    f.disp.env.screen.hostMemory = true;
    ASSERT_EQ(f.Draw(model::kGraph), 0);
    EXPECT_EQ(f.disp.calls, (V{"endScene", "lock target 1", "lock graph 17", "unlock target", "unlock graph"}));
    ASSERT_EQ(f.Draw(model::kExtend), 0);
    EXPECT_EQ(f.disp.calls, (V{"flush", "endScene", "lock target 1", "lock graph 1", "unlock target", "unlock graph"}));
    ASSERT_EQ(f.Draw(model::kRota), 0);
    EXPECT_EQ(f.disp.calls,
              (V{"endScene", "flush", "lock target 33", "lock graph 17", "unlock target", "unlock graph"}));

    // The graph's part lies in the target itself, under the place it is
    // drawn to: every member still reads the part as it was before the draw.
    struct Case {
        model::Drawer drawer;
        const char* copy;
    } cases[] = {{model::kGraph, "copy work2 0,0 <- target 0,0,4,3"},
                 {model::kExtend, "copy work2 0,0 <- target 0,0,4,3"},
                 {model::kRota, "copy work2 0,0 <- target 0,0,4,3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawer);
        Fixed g;
        g.disp.env.screen.hostMemory = true;
        // A pattern in the target, which here also holds the graph's part, so the part's old
        // pixels are recognisable.
        for (size_t i = 0; i < g.target.img.px.size(); ++i) g.target.img.px[i] = (uint8_t)(i * 53 + 7);
        g.disp.parts[Fixed::kPart].surface = &g.target;
        // The model draws into before, from a part cut out of it first, so the part read is the
        // one from before the draw.
        model::Image before = g.target.img, part;
        part.w = 4, part.h = 3, part.bpp = 4;
        part.px.resize(4 * 3 * 4);
        part.alpha = g.plane;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) part.Set(x, y, before.Get(x, y));
        model::Settings ms;
        ms.drawer = c.drawer, ms.mode = 1, ms.param = 128, ms.alpha = true;
        ms.fmt = model::FormatOf(32, 0xFF0000, 0xFF00, 0xFF);
        const model::Area area{0, 0, 8, 6};
        int expect;
        if (c.drawer == model::kGraph)
            expect = model::DrawGraph(ms, before, part, 2, 1, area);
        else if (c.drawer == model::kExtend)
            expect = model::DrawExtend(ms, before, part, 1, 1, 7, 5, area);
        else
            ms.trans = 1, expect = model::DrawRota(ms, before, part, 4, 3, 1.0, 0.0, area);
        ASSERT_EQ(g.Draw(c.drawer), expect);
        // The part is copied out of the target into work2 before the draw writes over it.
        EXPECT_NE(std::find(g.disp.calls.begin(), g.disp.calls.end(), c.copy), g.disp.calls.end()) << g.disp.Joined();
        EXPECT_EQ(g.target.img.px, before.px);
    }
}

// A software target that is off refuses every member before any call; without DirectDraw only the
// stretched member calls flush before refusing.
TEST(BlitFrame, RefusalsAndEmptyDrawsTouchNothing) {
    using V = std::vector<std::string>;
    Fixed f;
    f.disp.env.screen.softwareTargetOff = true;
    for (auto m : {model::kGraph, model::kExtend, model::kRota}) {
        EXPECT_EQ(f.Draw(m), -1);
        EXPECT_EQ(f.disp.calls, V{});
    }
    f.disp.env.screen.softwareTargetOff = false;
    f.disp.env.screen.hasDirectDraw = false;
    EXPECT_EQ(f.Draw(model::kGraph), -1);
    EXPECT_EQ(f.disp.calls, V{});
    EXPECT_EQ(f.Draw(model::kExtend), -1);
    EXPECT_EQ(f.disp.calls, V{"flush"});
    EXPECT_EQ(f.Draw(model::kRota), -1);
    EXPECT_EQ(f.disp.calls, V{});
    f.disp.env.screen.hasDirectDraw = true;

    // A handle that names no part: refused after the scene has ended.
    f.disp.calls.clear();
    // Handles that name no part return -1 after the scene has ended; each member still logs its
    // own endScene and flush order.
    EXPECT_EQ(DrawGraphOn(f.disp.env, 0, 0, 0x50000000 | 9, 0), -1);
    EXPECT_EQ(DrawExtendOn(f.disp.env, 0, 0, 5, 5, FrameGraph{-1, 4, 3}, 0), -1);
    EXPECT_EQ(DrawRotaOn(f.disp.env, 0, 0, 1, 0, FrameGraph{77, 4, 3}, 0, 0), -1);
    EXPECT_EQ(f.disp.calls, (V{"endScene", "flush", "endScene", "endScene", "flush"}));

    // Wholly outside the draw area: 0, or -1 for the stretch; nothing copied.
    f.disp.calls.clear();
    // x = 8 is the right edge of the 8-wide area, so the graph member returns 0 having drawn
    // nothing.
    EXPECT_EQ(DrawGraphOn(f.disp.env, 8, 0, Fixed::kPart, 0), 0);
    // A rectangle wholly left of the screen, and next one of zero width (x1 equal to x2), both
    // make the stretch return -1.
    EXPECT_EQ(DrawExtendOn(f.disp.env, -9, 0, -1, 4, f.g, 0), -1);
    EXPECT_EQ(DrawExtendOn(f.disp.env, 3, 2, 3, 9, f.g, 0), -1);
    // A centre at x = 40 puts the rotated graph wholly outside the area; the result is 0.
    EXPECT_EQ(DrawRotaOn(f.disp.env, 40, 3, 1.0, 0.3, f.g, 0, 0), 0);
    for (const auto& c : f.disp.calls) EXPECT_TRUE(c == "endScene" || c == "flush") << c;
}

// Each row names the member, the surface whose lock fails, the expected message, and the surfaces
// released before the program ends, in release order.
TEST(BlitFrame, FailedLocksEndTheProgramWithTheMembersMessages) {
    struct Row {
        model::Drawer m;
        const char* surface;
        const char* message;
        std::vector<std::string> unlocked;
    };
    const Row rows[] = {
        {model::kGraph, "target", "転送先サーフェスのロックに失敗しました in G_DDraw_DrawGraph ", {}},
        {model::kGraph, "work2", "転送元１サーフェスのロックに失敗しました in G_DDraw_DrawGraph ", {"target"}},
        {model::kGraph, "work1", "転送元２サーフェスのロックに失敗しました in G_DDraw_DrawGraph ", {"work2", "target"}},
        {model::kExtend, "target", "転送先サーフェスのロックに失敗しました in G_DDraw_DrawExtendGraph ", {}},
        {model::kExtend, "work2", "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawExtendGraph ", {"target"}},
        {model::kExtend,
         "work1",
         "転送元サーフェス２のロックに失敗しました in G_DDraw_DrawExtendGraph ",
         {"work2", "target"}},
        {model::kRota, "target", "転送先サーフェスのロックに失敗しました in G_DDraw_DrawRotaGraph ", {}},
        {model::kRota, "work2", "転送元サーフェス１のロックに失敗しました in G_DDraw_DrawRotaGraph ", {"target"}},
        {model::kRota,
         "work1",
         "転送元サーフェス２のロックに失敗しました in G_DDraw_DrawRotaGraph ",
         {"work2", "target"}},
    };
    for (const Row& r : rows) {
        // Each lock failure is tried as a plain failure and as a lost surface; only the plain
        // failure ends the program.
        for (int result : {kSurfaceFailed, kSurfaceLost}) {
            Fixed f;
            fixture::Surface* s = std::string(r.surface) == "target"  ? &f.target
                                  : std::string(r.surface) == "work1" ? &f.work1
                                                                      : &f.work2;
            s->lockResult = result;
            const auto before = f.target.img.px;
            int got = 0;
            bool ended = false;
            // A failed lock reaches the catch as fixture::Fatal, whose text is the message the
            // member logs.
            try {
                got = f.Draw(r.m);
            } catch (const fixture::Fatal& e) {
                ended = true;
                EXPECT_STREQ(e.what(), r.message);
            }
            std::vector<std::string> unlocked;
            // Surfaces already locked are released latest first: when work1 fails, work2 is
            // unlocked before target.
            for (const auto& c : Locks(f.disp))
                if (c.rfind("unlock ", 0) == 0) unlocked.push_back(c.substr(7));
            EXPECT_EQ(unlocked, r.unlocked) << r.message;
            for (auto* t : {&f.target, &f.work1, &f.work2, &f.graph}) EXPECT_EQ(t->lockCount, 0) << r.message;
            // A surface lost since the last wait only drops the draw.
            EXPECT_EQ(ended, result == kSurfaceFailed) << r.message;
            // A lost surface makes the draw return -1 and leaves the target's pixels as they were.
            if (result == kSurfaceLost) {
                EXPECT_EQ(got, -1);
                EXPECT_EQ(f.target.img.px, before);
            }
        }
    }
}

// Mode 0 without alpha needs no lock: the graph goes straight to the display's blitter, clipped to
// 3 x 2 at (5, 4) on the 8 x 6 screen, keyed because trans is non-zero.
TEST(BlitFrame, PlainCopiesGoToTheDisplaysBlitterOrTheGdiCopy) {
    using V = std::vector<std::string>;
    Fixed f;
    FrameScreen& s = f.disp.env.screen;
    s.blendMode = 0;
    s.endSceneBeforeLock = false;
    f.disp.parts[Fixed::kPart].alpha = false;
    f.disp.calls.clear();
    EXPECT_EQ(DrawGraphOn(f.disp.env, 5, 4, Fixed::kPart, 3), 0);
    EXPECT_EQ(f.disp.calls, (V{"blt target 5,4 <- graph 0,0,3,2 keyed"}));
    // Blend mode 1 at full weight copies and locks first, then copies plainly.
    s.blendMode = 1, s.blendParam = 255;
    f.disp.calls.clear();
    EXPECT_EQ(DrawGraphOn(f.disp.env, -1, -2, Fixed::kPart, 0), 0);
    EXPECT_EQ(f.disp.calls, (V{"copy work1 0,0 <- target 0,0,3,1", "copy work2 0,0 <- graph 1,2,4,3", "lock target 1",
                               "lock work2 17", "lock work1 17", "unlock target", "unlock work2", "unlock work1",
                               "blt target 0,0 <- graph 1,2,4,3"}));

    // The GDI copy method into a system-memory target.
    s.blendMode = 0;
    s.targetInVideo = false;
    s.copyMethod = 1;
    s.placeLeft = 2, s.placeTop = 1;
    f.disp.calls.clear();
    DrawGraphOn(f.disp.env, 1, 1, Fixed::kPart, 0);
    DrawGraphOn(f.disp.env, 1, 1, Fixed::kPart, 1);
    EXPECT_EQ(f.disp.calls, (V{"copy target 3,2 <- graph 0,0,4,3", "blt target 3,2 <- graph 0,0,4,3 keyed"}));
}

// A graph as large as the screen, drawn keyed under the GDI method, goes through work1, and the
// keyed blit uses the graph's key.
TEST(BlitFrame, ScreenSizedKeyedCopyUnderTheGdiMethodKeepsTheGraphsKey) {
    Fixed f;
    FrameScreen& s = f.disp.env.screen;
    s.width = 4, s.height = 3, s.area = {0, 0, 4, 3};
    s.blendMode = 0;
    s.endSceneBeforeLock = false;
    s.targetInVideo = false;
    s.copyMethod = 1;
    f.disp.parts[Fixed::kPart].alpha = false;
    // Black pixels are drawn; the graph's key colour is left out.
    const uint32_t key = 0x123456;
    f.graph.key = key;
    // Pixels cycle black, key, grey: black must be drawn, the key left out and grey drawn.
    for (int i = 0; i < 12; ++i) f.graph.img.Set(i % 4, i / 4, i % 3 == 0 ? 0u : i % 3 == 1 ? key : 0x777777u);
    for (auto& b : f.target.img.px) b = 0xAA;
    f.work1.key = 0;
    f.disp.calls.clear();
    EXPECT_EQ(DrawGraphOn(f.disp.env, 0, 0, Fixed::kPart, 1), 0);
    for (int i = 0; i < 12; ++i) {
        // Pixels left out keep the target's fill; 0xAAAAAAAA is the four 0xAA bytes read as one
        // 32-bit value.
        const uint32_t want = i % 3 == 0 ? 0u : i % 3 == 1 ? 0xAAAAAAAAu : 0x777777u;
        EXPECT_EQ(f.target.img.Get(i % 4, i / 4), want) << i;
    }
    EXPECT_EQ(f.disp.calls,
              (std::vector<std::string>{"copy work1 0,0 <- graph 0,0,4,3", "blt target 0,0 <- work1 0,0,4,3 keyed"}));
    EXPECT_EQ(f.work1.key, 0u);  // the work surface keeps its own key
}

// Modes 5, 7 and -11 still take and release three locks per member, yet the target's pixels stay
// the same.
TEST(BlitFrame, ModesWithoutLoopsStillCopyAndLock) {
    Fixed f;
    const auto before = f.target.img.px;
    for (int mode : {5, 7, -11}) {
        f.disp.env.screen.blendMode = mode;
        for (auto m : {model::kGraph, model::kExtend, model::kRota}) {
            EXPECT_EQ(f.Draw(m), 0);
            EXPECT_EQ(Locks(f.disp).size(), 6u);
            EXPECT_EQ(f.target.img.px, before);
        }
    }
    // A 24-bit screen draws blended graphs nowhere either.
    f.disp.env.screen.blendMode = 1;
    // Blend mode 1 on a 24-bit screen returns 0 and leaves the target unchanged.
    f.disp.env.screen.bits = 24;
    EXPECT_EQ(f.Draw(model::kGraph), 0);
    EXPECT_EQ(f.target.img.px, before);
}

// With a mask surface set, the draw goes to the mask and the target keeps its pixels.
TEST(BlitFrame, MaskSurfaceTakesThePixels) {
    Fixed f;
    f.disp.env.screen.maskUse = true;
    f.disp.env.screen.targetInVideo = false;
    f.disp.mask = &f.mask;
    const auto target = f.target.img.px, mask = f.mask.img.px;
    EXPECT_EQ(f.Draw(model::kGraph), 0);
    EXPECT_EQ(f.target.img.px, target);
    EXPECT_NE(f.mask.img.px, mask);
    // With the mask surface in video memory a blend reads its old pixels back.
    f.disp.env.screen.maskInVideo = true;
    f.disp.parts[Fixed::kPart].alpha = false;
    EXPECT_EQ(f.Draw(model::kExtend), 0);
    EXPECT_EQ(f.disp.calls[2], "copy work1 0,0 <- mask 1,1,7,5");
}

// A non-zero last argument sends the rotation to the quadrilateral drawer; its result, 7, is
// returned unchanged.
TEST(BlitFrame, TurnedRotationGoesToTheQuadrilateralDrawer) {
    Fixed f;
    f.disp.calls.clear();
    // A 4 x 2 graph at (10, 10), angle 0, scale 1: the graph's top-left goes
    // to the right end of the top edge.
    f.disp.parts[Fixed::kPart].h = 2;
    EXPECT_EQ(DrawRotaOn(f.disp.env, 10, 10, 1.0, 0.0, FrameGraph{Fixed::kPart, 4, 2}, 1, 1), 7);
    // The 4 x 2 graph around (10, 10) spans x 8..12 and y 9..11; the corners start at the top
    // right, (12, 9), as the comment above says.
    EXPECT_EQ(f.disp.modiArgs, (std::vector<int>{12, 9, 8, 9, 12, 11, 8, 11}));
    EXPECT_EQ(f.disp.calls, (std::vector<std::string>{"endScene", "flush", "modi"}));
}
