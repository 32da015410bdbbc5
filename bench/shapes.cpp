// The software shapes and the triangle rasteriser against what a user would
// pick instead: pixman's triangles, SDL2's software renderer and cairo with
// antialiasing off, on 640x480 at 32 bits and in 5:6:5 (seed 7). Cases: a
// big triangle and 1000 small right triangles (opaque and blended at 128),
// a disc of radius 100 and 200 of radius 8, 1000 lines between random
// points, and a 256x256 graph turned 30 degrees about its centre. Each
// contender gets a case's shapes in one call where it takes a list. Our side
// is the walks over plain memory; the same draws through the public calls on
// the headless host's back buffer are reported beside them.
// Without arguments every case runs several times, interleaved at random
// with the others, and the medians are compared (their time / ours).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/run_times.h"
#include "graphics/software/raster_triangle.h"
#include "graphics/software/shapes.h"
#include "movra.h"

using namespace movra::prim;

namespace {

// The target's row pitch is always W times the bytes per pixel, with no padding, for every
// contender.
constexpr int W = 640, H = 480;
constexpr double kPi = 3.14159265358979323846;

// Builds the pixel layout handed to our walks: 32 bits gives 8:8:8 with red at bit 16, green at 8
// and blue at 0; any other depth gives 5:6:5 with red at 11 and green at 5. Fields left unset, the
// blue shift among them, stay zero from the value-initialisation.
ColorFormat FormatOf(int bits) {
    ColorFormat f{};
    f.BitsPerPixel = (uint8_t)bits;
    f.BytesPerPixel = (uint8_t)(bits / 8);
    if (bits == 32) {
        f.RedWidth = f.GreenWidth = f.BlueWidth = 8, f.RedShift = 16, f.GreenShift = 8;
        f.RedMask = 0xFF0000, f.GreenMask = 0xFF00, f.BlueMask = 0xFF;
    } else {
        f.RedWidth = 5, f.GreenWidth = 6, f.BlueWidth = 5, f.RedShift = 11, f.GreenShift = 5;
        f.RedMask = 0xF800, f.GreenMask = 0x07E0, f.BlueMask = 0x1F;
    }
    return f;
}

struct Tri {
    int x[3], y[3];
};
struct Disc {
    int x, y, r;
};
struct Seg {
    int x1, y1, x2, y2;
};

// Everything a case draws, and the target it draws on.
struct Scene {
    int bits;
    std::vector<uint8_t> dst;
    std::vector<uint32_t> graph;  // 256 x 256, x8r8g8b8
    std::vector<uint16_t> graph16;
    std::vector<Tri> bigTri, smallTris;
    std::vector<Disc> bigDisc, smallDiscs;
    std::vector<Seg> lines;
    double quad[8];  // top-left, top-right, bottom-left, bottom-right
    // Fills everything from one Mersenne Twister seeded with 7, in a fixed order: the target's
    // noise first, then the graph, then the shape positions, so the positions depend on how many
    // target bytes were drawn before them.
    explicit Scene(int b) : bits(b) {
        std::mt19937 rng(7);
        dst.resize((size_t)W * H * (bits / 8));
        for (auto& v : dst) v = (uint8_t)rng();
        graph.resize(256 * 256);
        graph16.resize(256 * 256);
        for (size_t i = 0; i < graph.size(); ++i) {
            graph[i] = rng() & 0xFFFFFF;
            graph16[i] = (uint16_t)rng();
        }
        // One triangle with 500-pixel legs from (20,20); its lower corner at y 520 lies below the
        // 480-row target, so every contender has to clip it.
        bigTri.push_back({{20, 520, 20}, {20, 20, 520}});
        for (int i = 0; i < 1000; ++i) {
            // x stays in 0..627 and y in 0..467, so each 12-pixel right triangle lies wholly
            // inside the target.
            const int x = (int)(rng() % (W - 12)), y = (int)(rng() % (H - 12));
            smallTris.push_back({{x, x + 12, x}, {y, y, y + 12}});
        }
        bigDisc.push_back({320, 240, 100});
        // Centres are anywhere on the target, so discs near an edge get clipped.
        for (int i = 0; i < 200; ++i) smallDiscs.push_back({(int)(rng() % W), (int)(rng() % H), 8});
        for (int i = 0; i < 1000; ++i)
            lines.push_back({(int)(rng() % W), (int)(rng() % H), (int)(rng() % W), (int)(rng() % H)});
        // Turns each corner of a 256 x 256 square about the screen centre by 30 degrees; for the
        // top-left corner (-128,-128) with cos 0.866 and sin 0.5 this gives x = 320 - 110.85 + 64
        // = 273.15 and y = 240 - 64 - 110.85 = 65.15.
        const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
        const double corner[4][2] = {{-128, -128}, {128, -128}, {-128, 128}, {128, 128}};
        for (int i = 0; i < 4; ++i) {
            quad[2 * i] = 320 + corner[i][0] * c - corner[i][1] * s;
            quad[2 * i + 1] = 240 + corner[i][0] * s + corner[i][1] * c;
        }
    }
    int Bpp() const { return bits / 8; }
    // The same colour at both depths: 0x30, 0x80 and 0xC0 cut down to 5, 6 and 5 bits give 6, 32
    // and 24, and (6 << 11) | (32 << 5) | 24 = 0x3418.
    uint32_t Colour() const { return bits == 32 ? 0x3080C0u : 0x3418u; }
};

// Both scenes are built on first use and live for the whole run; every contender draws into the
// same dst, so each run starts from whatever the previous one left there.
Scene& SceneOf(int bits) {
    static Scene s32(32), s16(16);
    return bits == 32 ? s32 : s16;
}

enum Case { kBigTri, kSmallTris, kBigDisc, kSmallDiscs, kLines, kQuad };
const char* kCaseNames[] = {"BigTri", "SmallTris", "BigDisc", "SmallDiscs", "Lines", "Quad"};

// Any case but kBigTri selects the small triangles, and likewise any case but kBigDisc selects the
// small discs, so callers pass only triangle or disc cases.
const std::vector<Tri>& TrisOf(Scene& s, Case c) { return c == kBigTri ? s.bigTri : s.smallTris; }
const std::vector<Disc>& DiscsOf(Scene& s, Case c) { return c == kBigDisc ? s.bigDisc : s.smallDiscs; }

// ---- ours, on memory ----
void Movra(benchmark::State& st, int bits, Case c, int mode) {
    Scene& s = SceneOf(bits);
    // Both setups carry the same depth, format, blend mode, blend parameter 128 and full-screen
    // area, so triangles and the other shapes are drawn under the same rules.
    RasterSetup rs;
    rs.bits = bits, rs.format = FormatOf(bits), rs.blendMode = mode, rs.blendParam = 128, rs.area = Box{0, 0, W, H};
    ShapeSetup ss;
    ss.bits = bits, ss.format = rs.format, ss.blendMode = mode, ss.blendParam = 128, ss.area = rs.area;
    uint8_t* d = s.dst.data();
    const ptrdiff_t pitch = (ptrdiff_t)W * s.Bpp();
    ShapeSurface m{d, pitch, d, pitch};
    // One mark byte per target row; they are zeroed before every disc so each CircleOn call starts
    // from all zeros.
    std::vector<uint8_t> marks(H);
    RasterTexture tex;
    tex.texels = bits == 32 ? (const uint8_t*)s.graph.data() : (const uint8_t*)s.graph16.data();
    tex.pitch = 256 * s.Bpp(), tex.w = 256, tex.h = 256;
    int64_t q[8];
    // The turned corners are truncated toward zero, so 273.15 becomes 273.
    for (int i = 0; i < 8; ++i) q[i] = (int64_t)s.quad[i];
    for (auto _ : st) {
        switch (c) {
            case kBigTri:
            case kSmallTris:
                for (const Tri& t : TrisOf(s, c)) {
                    // Texture coordinates are zero because no texture is passed and the fill is
                    // the scene colour.
                    const RasterVertex v[3] = {{t.x[0], t.y[0], 0, 0}, {t.x[1], t.y[1], 0, 0}, {t.x[2], t.y[2], 0, 0}};
                    RasterTriangleOn(rs, v, nullptr, d, pitch, d, pitch, s.Colour());
                }
                break;
            case kBigDisc:
            case kSmallDiscs:
                for (const Disc& k : DiscsOf(s, c)) {
                    std::fill(marks.begin(), marks.end(), 0);
                    CircleOn(ss, m, k.x, k.y, k.r, s.Colour(), marks.data());
                }
                break;
            case kLines:
                for (const Seg& l : s.lines) {
                    ClippedLine cl;
                    // Lines that ClipLine rejects are not stepped; ClipLine still runs for every
                    // line, as any caller of the walk would have to.
                    if (ClipLine(ss.area, l.x1, l.y1, l.x2, l.y2, false, &cl)) StepLineOn(ss, m, cl, s.Colour());
                }
                break;
            case kQuad: {
                // The quad is split along the top-right to bottom-left diagonal: a takes top-left,
                // top-right and bottom-left, b takes top-right, bottom-left and bottom-right, with
                // texture coordinates 0 or 256 at the matching corners of the graph.
                const RasterVertex a[3] = {{q[0], q[1], 0, 0}, {q[2], q[3], 256, 0}, {q[4], q[5], 0, 256}};
                const RasterVertex b[3] = {{q[2], q[3], 256, 0}, {q[4], q[5], 0, 256}, {q[6], q[7], 256, 256}};
                RasterTriangleOn(rs, a, &tex, d, pitch, d, pitch, 0);
                RasterTriangleOn(rs, b, &tex, d, pitch, d, pitch, 0);
                break;
            }
        }
        // Makes the compiler treat memory as read, so the writes of each iteration cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}

// ---- the public calls on the headless host ----
bool PublicScreen(int bits) {
    // Depth of the running headless screen, 0 before the first start; asking for the current depth
    // returns at once.
    static int current = 0;
    if (current == bits) return true;
    if (current == 0) {
        // Overwrite flag 0 lets values already in the environment win over these defaults.
        setenv("MOVRA_HOST", "headless", 0);
        setenv("MOVRA_HEADLESS_DESKTOP", "1280x960x32", 0);
        char dir[] = "/tmp/movra_bench_shapes_XXXXXX";
        // The library is started from a fresh temporary directory, so any files it writes land
        // there.
        if (!mkdtemp(dir) || chdir(dir) != 0) return false;
        SetDoubleStartAllowed(1);
        ChangeWindowMode(0);
        RequestScreenMode(W, H, bits, 0);
        if (StartUpLibrary() != 0) return false;
    } else if (RequestScreenMode(W, H, bits, 0) != 0) {
        return false;
    }
    current = bits;
    // Drawing is pointed at the back buffer again after every start or mode change.
    ChangeDrawScreen(-2);
    return true;
}

void Public(benchmark::State& st, int bits, Case c, int mode) {
    Scene& s = SceneOf(bits);
    if (!PublicScreen(bits)) {
        st.SkipWithError("the headless screen did not start");
        return;
    }
    int graph = -1;
    if (c == kQuad) {
        std::vector<uint8_t> rgb(256 * 256 * 3);
        // The bytes of each 0x00RRGGBB texel are taken low first, so each triple is blue, green,
        // red.
        for (int i = 0; i < 256 * 256; ++i)
            for (int k = 0; k < 3; ++k) rgb[3 * i + k] = (uint8_t)(s.graph[i] >> (8 * k));
        graph = CreateGraphFromRgbBuffer(256, 256, 0, rgb.data(), nullptr, -1);
    }
    // Blending is set once for the run and put back to mode 0 at 255 below, so the following
    // benchmarks on the shared screen do not inherit it.
    ChangeBlendMode(mode, 128);
    const int colour = (int)s.Colour();
    int q[8];
    for (int i = 0; i < 8; ++i) q[i] = (int)s.quad[i];
    for (auto _ : st) {
        switch (c) {
            case kBigTri:
            case kSmallTris:
                for (const Tri& t : TrisOf(s, c))
                    DrawTriangleShape(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], colour, 1);
                break;
            case kBigDisc:
            case kSmallDiscs:
                for (const Disc& k : DiscsOf(s, c)) DrawCircle(k.x, k.y, k.r, colour, 1);
                break;
            case kLines:
                for (const Seg& l : s.lines) DrawLine(l.x1, l.y1, l.x2, l.y2, colour);
                break;
            // Corners go top-left, top-right, bottom-right, bottom-left, which reorders the
            // scene's quad into a clockwise walk.
            case kQuad: DrawModiGraph(q[0], q[1], q[2], q[3], q[6], q[7], q[4], q[5], graph, 0); break;  // clockwise
        }
        benchmark::ClobberMemory();
    }
    ChangeBlendMode(0, 255);
    if (graph != -1) DeleteGraphNoLog(graph);
}

// ---- pixman ----
void Pixman(benchmark::State& st, int bits, Case c, int mode) {
    Scene& s = SceneOf(bits);
    const pixman_format_code_t fmt = bits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5;
    pixman_image_t* dst = pixman_image_create_bits(fmt, W, H, (uint32_t*)s.dst.data(), W * s.Bpp());
    // Each channel is widened to 16 bits by 257 and scaled by the alpha; at the blend alpha
    // 0x8080, red becomes 0x3030 * 0x8080 / 0xFFFF = 0x1830.
    const uint16_t a = mode ? 0x8080 : 0xFFFF;
    pixman_color_t col{(uint16_t)(0x30 * 257 * a / 0xFFFF), (uint16_t)(0x80 * 257 * a / 0xFFFF),
                       (uint16_t)(0xC0 * 257 * a / 0xFFFF), a};
    pixman_image_t* solid = pixman_image_create_solid_fill(&col);
    // Opaque cases replace pixels with SRC, blended ones composite with OVER.
    const pixman_op_t op = mode ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
    pixman_image_t* src = nullptr;
    if (c == kQuad) {
        src = pixman_image_create_bits(bits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, 256, 256,
                                       bits == 32 ? s.graph.data() : (uint32_t*)s.graph16.data(), 256 * s.Bpp());
        // Destination to source: turn back by 30 degrees about the centre.
        pixman_transform_t t;
        const double cs = std::cos(kPi / 6), sn = std::sin(kPi / 6);
        pixman_transform_init_identity(&t);
        // Maps a destination point to the graph: shifted so the screen centre is the origin,
        // turned back by 30 degrees, then shifted so the origin lands on the graph centre 128,128.
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-320), pixman_double_to_fixed(-240));
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(cs), pixman_double_to_fixed(-sn));
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(128), pixman_double_to_fixed(128));
        pixman_image_set_transform(src, &t);
        // Nearest sampling, as cairo is also given below.
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    std::vector<pixman_triangle_t> tris;
    if (c == kBigTri || c == kSmallTris)
        for (const Tri& t : TrisOf(s, c)) {
            pixman_triangle_t p;
            pixman_point_fixed_t* pts[3] = {&p.p1, &p.p2, &p.p3};
            // Integer corners become 16.16 fixed-point points.
            for (int i = 0; i < 3; ++i) *pts[i] = {pixman_int_to_fixed(t.x[i]), pixman_int_to_fixed(t.y[i])};
            tris.push_back(p);
        }
    for (auto _ : st) {
        // The quad box 139..501 by 59..421 is 362 pixels wide and centred on 320,240; its
        // half-width 181 is about 128 times the square root of 2, the distance from the centre to
        // a graph corner. OVER leaves the destination where the box reaches past the turned graph,
        // since an unrepeated source samples as transparent there. Triangles are rasterised
        // through a 1-bit mask, so their edges are not antialiased, all in one call; disc and line
        // cases pass an empty list and are left out of the table by Contends.
        if (c == kQuad)
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 139, 59, 0, 0, 139, 59, 362, 362);
        else
            pixman_composite_triangles(op, solid, dst, PIXMAN_a1, 0, 0, 0, 0, (int)tris.size(), tris.data());
        benchmark::ClobberMemory();
    }
    if (src) pixman_image_unref(src);
    pixman_image_unref(solid);
    pixman_image_unref(dst);
}

// ---- SDL2's software renderer ----
void Sdl(benchmark::State& st, int bits, Case c, int mode) {
    Scene& s = SceneOf(bits);
    // The surface wraps the scene's pixels without copying, so SDL draws into the same memory as
    // the others.
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(
        s.dst.data(), W, H, bits, W * s.Bpp(), bits == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    // The draw colour and blend mode apply to SDL_RenderDrawLine; geometry takes its colour from
    // each vertex instead.
    SDL_SetRenderDrawBlendMode(r, mode ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0x30, 0x80, 0xC0, mode ? 128 : 255);
    const SDL_Color col{0x30, 0x80, 0xC0, (Uint8)(mode ? 128 : 255)};
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    SDL_Texture* tex = nullptr;
    if (c == kBigTri || c == kSmallTris) {
        for (const Tri& t : TrisOf(s, c))
            for (int i = 0; i < 3; ++i) v.push_back({{(float)t.x[i], (float)t.y[i]}, col, {0, 0}});
    } else if (c == kBigDisc || c == kSmallDiscs) {
        for (const Disc& k : DiscsOf(s, c))
            for (int i = 0; i < 64; ++i) {
                const double a0 = 2 * kPi * i / 64, a1 = 2 * kPi * (i + 1) / 64;
                v.push_back({{(float)k.x, (float)k.y}, col, {0, 0}});
                v.push_back({{(float)(k.x + k.r * std::cos(a0)), (float)(k.y + k.r * std::sin(a0))}, col, {0, 0}});
                v.push_back({{(float)(k.x + k.r * std::cos(a1)), (float)(k.y + k.r * std::sin(a1))}, col, {0, 0}});
            }
    } else if (c == kQuad) {
        SDL_Surface* g = SDL_CreateRGBSurfaceWithFormatFrom(
            bits == 32 ? (void*)s.graph.data() : (void*)s.graph16.data(), 256, 256, bits, 256 * s.Bpp(),
            bits == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
        // SDL copies the pixels into the texture, so the temporary surface can be freed at once.
        tex = SDL_CreateTextureFromSurface(r, g);
        SDL_FreeSurface(g);
        const SDL_Color white{255, 255, 255, 255};
        // SDL takes texture coordinates from 0 to 1 where ours take texels 0 to 256; the indices
        // split the quad along the same diagonal as ours.
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            v.push_back({{(float)s.quad[2 * i], (float)s.quad[2 * i + 1]}, white, {uv[i][0], uv[i][1]}});
        idx = {0, 1, 2, 1, 2, 3};
    }
    for (auto _ : st) {
        if (c == kLines) {
            for (const Seg& l : s.lines) SDL_RenderDrawLine(r, l.x1, l.y1, l.x2, l.y2);
        } else {
            SDL_RenderGeometry(r, tex, v.data(), (int)v.size(), idx.empty() ? nullptr : idx.data(), (int)idx.size());
        }
        // SDL batches render commands; the flush makes the drawing happen inside the timed
        // iteration.
        SDL_RenderFlush(r);
        benchmark::ClobberMemory();
    }
    if (tex) SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surf);
}

// ---- cairo, antialiasing off ----
void Cairo(benchmark::State& st, int bits, Case c, int mode) {
    Scene& s = SceneOf(bits);
    const cairo_format_t fmt = bits == 32 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_RGB16_565;
    // Wraps the scene's pixels as well; RGB24 is cairo's 32-bit layout without alpha.
    cairo_surface_t* surf = cairo_image_surface_create_for_data(s.dst.data(), fmt, W, H, W * s.Bpp());
    cairo_t* cr = cairo_create(surf);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, mode ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0x30 / 255.0, 0x80 / 255.0, 0xC0 / 255.0, mode ? 128 / 255.0 : 1.0);
    cairo_set_line_width(cr, 1.0);
    cairo_surface_t* g = nullptr;
    cairo_pattern_t* pat = nullptr;
    if (c == kQuad) {
        g = cairo_image_surface_create_for_data(
            bits == 32 ? (unsigned char*)s.graph.data() : (unsigned char*)s.graph16.data(), fmt, 256, 256,
            256 * s.Bpp());
        pat = cairo_pattern_create_for_surface(g);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_matrix_t mx;  // user (graph) space to pattern space is the identity; the context turns
        cairo_matrix_init_identity(&mx);
        cairo_pattern_set_matrix(pat, &mx);
        // The quad draws with SOURCE, replacing the operator chosen from mode.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    }
    for (auto _ : st) {
        switch (c) {
            case kBigTri:
            case kSmallTris:
                for (const Tri& t : TrisOf(s, c)) {
                    cairo_move_to(cr, t.x[0], t.y[0]);
                    cairo_line_to(cr, t.x[1], t.y[1]);
                    cairo_line_to(cr, t.x[2], t.y[2]);
                    cairo_close_path(cr);
                }
                // All triangles go into one path and are filled by a single call; the discs below
                // likewise, each arc opening a new sub-path so no line joins one disc to the next.
                cairo_fill(cr);
                break;
            case kBigDisc:
            case kSmallDiscs:
                for (const Disc& k : DiscsOf(s, c)) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, k.x, k.y, k.r, 0, 2 * kPi);
                }
                cairo_fill(cr);
                break;
            case kLines:
                for (const Seg& l : s.lines) {
                    // The half-pixel offset puts a 1-wide stroke on pixel centres so that, with
                    // antialiasing off, it covers whole pixels; each line is stroked on its own.
                    cairo_move_to(cr, l.x1 + 0.5, l.y1 + 0.5);
                    cairo_line_to(cr, l.x2 + 0.5, l.y2 + 0.5);
                    cairo_stroke(cr);
                }
                break;
            case kQuad:
                // save and restore keep the turn from piling up over iterations and put the solid
                // source back.
                cairo_save(cr);
                // The context places the 256 x 256 rectangle: moved so its centre is at the
                // origin, turned 30 degrees, then moved to the screen centre, the calls taking
                // effect in reverse order.
                cairo_translate(cr, 320, 240);
                cairo_rotate(cr, kPi / 6);
                cairo_translate(cr, -128, -128);
                cairo_set_source(cr, pat);
                cairo_rectangle(cr, 0, 0, 256, 256);
                cairo_fill(cr);
                cairo_restore(cr);
                break;
        }
        // Flushing finishes cairo's pending drawing on the surface before the iteration ends.
        cairo_surface_flush(surf);
        benchmark::ClobberMemory();
    }
    if (pat) cairo_pattern_destroy(pat);
    if (g) cairo_surface_destroy(g);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
}

}  // namespace

// Registers one benchmark per contender under the same case name, such as Movra/BigTri32 and
// Sdl/BigTri32; the reporter pairs them by that name.
#define MOVRA_SHAPE_CASE(bits, c, mode, name)             \
    BENCHMARK_CAPTURE(Movra, name##bits, bits, c, mode);  \
    BENCHMARK_CAPTURE(Public, name##bits, bits, c, mode); \
    BENCHMARK_CAPTURE(Sdl, name##bits, bits, c, mode);    \
    BENCHMARK_CAPTURE(Cairo, name##bits, bits, c, mode);  \
    BENCHMARK_CAPTURE(Pixman, name##bits, bits, c, mode);
// Eight cases per depth, so 40 benchmarks each for 32 and 16 bits; blending is tried only on
// triangles.
#define MOVRA_SHAPE_DEPTH(bits)                           \
    MOVRA_SHAPE_CASE(bits, kBigTri, 0, BigTri)            \
    MOVRA_SHAPE_CASE(bits, kBigTri, 1, BigTriBlend)       \
    MOVRA_SHAPE_CASE(bits, kSmallTris, 0, SmallTris)      \
    MOVRA_SHAPE_CASE(bits, kSmallTris, 1, SmallTrisBlend) \
    MOVRA_SHAPE_CASE(bits, kBigDisc, 0, BigDisc)          \
    MOVRA_SHAPE_CASE(bits, kSmallDiscs, 0, SmallDiscs)    \
    MOVRA_SHAPE_CASE(bits, kLines, 0, Lines)              \
    MOVRA_SHAPE_CASE(bits, kQuad, 0, Quad)

MOVRA_SHAPE_DEPTH(32)
MOVRA_SHAPE_DEPTH(16)

namespace {

// Which contenders each case is measured against (pixman draws triangles
// and turned pictures only).
bool Contends(const std::string& who, const std::string& what) {
    // Pixman counts only for names containing Tri or Quad; any name other than the three
    // contenders gives false.
    if (who == "Pixman") return what.find("Tri") != std::string::npos || what.find("Quad") != std::string::npos;
    if (who == "Cairo" || who == "Sdl") return true;
    return false;
}

class RatioReporter : public RunTimeReporter {
public:
    // Runs once every run has been reported, after the console table, and prints one line per case
    // and depth from the stored medians.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-20s %10s %8s %8s %8s   %-8s %10s %8s\n", "case", "ours ns", "SDL2", "cairo", "pixman", "goal",
                    "public ns", "worst");
        for (const char* depth : {"32", "16"})
            for (const char* what :
                 {"BigTri", "BigTriBlend", "SmallTris", "SmallTrisBlend", "BigDisc", "SmallDiscs", "Lines", "Quad"})
                Line(std::string(what) + depth);
    }

private:
    double Time(const std::string& who, const std::string& what) { return CpuTime(who + "/" + what); }
    void Line(const std::string& what) {
        // A case whose own run is missing or failed, giving a negative time, prints nothing.
        const double ours = Time("Movra", what);
        if (ours <= 0) return;
        const char* others[] = {"Sdl", "Cairo", "Pixman"};
        char cells[3][16];
        // Ratios are contender time over ours, so above 1 means ours is faster, and worst keeps
        // the smallest. Example: ours 200 ns, SDL 500 and cairo 300 give 2.50 and 1.50, worst
        // 1.50, goal met. If no contender ran, worst stays 1e300 and the goal reads met.
        double worst = 1e300, worstPub = 1e300;
        const double pub = Time("Public", what);
        for (int i = 0; i < 3; ++i) {
            const double t = Contends(others[i], what) ? Time(others[i], what) : -1;
            if (t > 0) {
                std::snprintf(cells[i], sizeof cells[i], "%.2f", t / ours);
                worst = std::min(worst, t / ours);
                // worstPub makes the same comparison against the public calls' time instead of the
                // walks'.
                if (pub > 0) worstPub = std::min(worstPub, t / pub);
            } else {
                std::snprintf(cells[i], sizeof cells[i], "-");
            }
        }
        char pubCells[2][16] = {"-", "-"};
        if (pub > 0) std::snprintf(pubCells[0], sizeof pubCells[0], "%.0f", pub);
        if (pub > 0 && worstPub < 1e300) std::snprintf(pubCells[1], sizeof pubCells[1], "%.2f", worstPub);
        std::printf("%-20s %10.0f %8s %8s %8s   %-8s %10s %8s\n", what.c_str(), ours, cells[0], cells[1], cells[2],
                    worst >= 1.0 ? "met" : "MISSED", pubCells[0], pubCells[1]);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    // Held in writable arrays because Initialize takes char**.
    char reps[] = "--benchmark_repetitions=9", mix[] = "--benchmark_enable_random_interleaving=true",
         brief[] = "--benchmark_report_aggregates_only=true", time[] = "--benchmark_min_time=0.05";
    // Only with no arguments at all: nine repetitions interleaved at random, aggregates only, at
    // least 0.05 s each, so the reporter works from medians.
    if (argc == 1) args.insert(args.end(), {reps, mix, brief, time});
    argc = (int)args.size();
    // A null entry after the last argument keeps argv[argc] null, as in a real argv.
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
