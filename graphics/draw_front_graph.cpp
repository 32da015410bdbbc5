// The drawing front end for graphs: checks, the wait while inactive, the
// mask hooks and the subtractive emulation around the slot of the graph's
// back end, and the operations built from the plain draws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/shell/shell_hooks.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_front.h"
#include "graphics/graphics_hooks.h"
#include "graphics/movie_overlay.h"
#include "graphics/screen_state.h"
#include "media/media_hooks.h"

namespace {

// Any nonzero back-end byte picks the Direct3D half, not just 1.
int HalfIndex(const GraphRecord* g) { return g->BackEnd ? kBackendDirect3D : kBackendSoftware; }

// The box matters only when the mask hooks run or the subtractive emulation draws its two boxes.
// Otherwise DrawRotaGraph and the DrawModiGraph forms skip the arithmetic and pass {0, 0, 0, 0}.
bool RectWanted(int backend) { return GGraphics.Draw.MaskUse || NeedsEmulation(backend); }

// The record again after the wait: a restore handler may have deleted it.
GraphRecord* AfterWait(int graph) {
    WaitWhileInactive();
    // The movie frame is updated after the wait and before the record is fetched again.
    UpdateMovieFrameOfGraph(graph);
    return GetGraphRecord(graph);
}

// A movie playing on a hardware overlay is placed, not drawn.
MovieFrameSource* OverlayMovieOf(const GraphRecord* g) {
    // A MovieHandle of -1 means the graph has no movie.
    if (g->MovieHandle == -1) return nullptr;
    MovieFrameSource* movie = GetMovieFrameSource(g->MovieHandle);
    // Only a source whose SurfaceType is 1 counts as an overlay. A missing source also gives null,
    // so the graph is drawn normally.
    return movie && movie->SurfaceType == 1 ? movie : nullptr;
}

FrontRect BoxOfCorners(const float* xs, const float* ys, int n) {
    // The maxima start at 0 and the minima at 0xFFFFFF. Corners that all lie left of 0 therefore
    // leave maxX at 0, and the box then ends at 1.
    int maxX = 0, maxY = 0, minX = 0xFFFFFF, minY = 0xFFFFFF;
    // Corners that are no number or past the int range are held at its
    // ends (NaN at 0) rather than converted out of range.
    auto whole = [](float v) {
        // The test v != v is true only for NaN.
        if (v != v) return 0;
        return v >= 2147483647.0f ? INT32_MAX : v <= -2147483648.0f ? INT32_MIN : int(v);
    };
    for (int i = 0; i < n; ++i) {
        int x = whole(xs[i]), y = whole(ys[i]);
        maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        minX = std::min(minX, x), minY = std::min(minY, y);
    }
    // The rasterisers may light the column and row at the largest corner
    // (a mirrored or stretched quad does), and the hooks treat right and
    // bottom as exclusive: one more keeps those pixels inside the box.
    auto past = [](int v) { return v == INT32_MAX ? v : v + 1; };
    // Corners x 10, 50, 50, 10 and y 20, 20, 80, 80 give {10, 20, 51, 81}. A maximum already at
    // INT32_MAX is not raised, so it cannot wrap.
    return FrontRect{minX, minY, past(maxX), past(maxY)};
}

// Positions worked out near the ends of the int range stay at the ends (and a
// value that is no number becomes 0) instead of wrapping into the screen.
int ClampedSum(int64_t v) { return int(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); }
int ClampedInt(double v) {
    if (v != v) return 0;
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int(v);
}

}  // namespace

int DrawGraph(int x, int y, int graph, int trans) {
    if (FrontEndIdle()) return 0;
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    // The sums are taken in 64 bits, then clamped. With x = 2147483600 and Width 100, right
    // becomes INT32_MAX instead of a negative value.
    FrontRect r{x, y, ClampedSum(int64_t(x) + g->Width), ClampedSum(int64_t(y) + g->Height)};
    // The box was measured from the record as it was before the wait, which may have changed or
    // deleted it.
    if (!(g = AfterWait(graph))) return -1;
    if (MovieFrameSource* movie = OverlayMovieOf(g)) {
        ShowMovieOverlay(x, y, 1, movie, 1);
        // An overlay movie is placed at scale 1 and reports -1. No slot is called.
        return -1;
    }
    return RunDrawFrame(HalfIndex(g), r, [&](DrawBackend& b) { return b.DrawGraph(x, y, g, trans); });
}

int DrawExtendGraph(int x1, int y1, int x2, int y2, int graph, int trans) {
    if (FrontEndIdle()) return 0;
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    FrontRect r{x1, y1, x2, y2};
    if (!(g = AfterWait(graph))) return -1;
    if (MovieFrameSource* movie = OverlayMovieOf(g)) {
        // The overlay scale is the whole-number ratio of drawn width to graph width. x1 0, x2 640
        // and a 320-wide graph give 2. The max(1, ...) keeps a zero width from dividing by zero.
        ShowMovieOverlay(x1, y1, (x2 - x1) / std::max(1, int(g->Width)), movie, 1);
        return -1;
    }
    return RunDrawFrame(HalfIndex(g), r, [&](DrawBackend& b) { return b.DrawExtendGraph(x1, y1, x2, y2, g, trans); });
}

int DrawRotaGraph(int x, int y, double scale, double angle, int graph, int trans, int turn) {
    if (FrontEndIdle()) return 0;
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    FrontRect r{0, 0, 0, 0};
    if (RectWanted(HalfIndex(g))) {
        // The four corners are rotated about (x, y) and scaled. For an odd width of 5, the corners
        // are -2 and +3 from the centre.
        double a = std::fmod(angle, 6.283185307179586);
        double c = std::cos(a), s = std::sin(a);
        int w = g->Width, h = g->Height;
        double dxs[2] = {double(-(w >> 1)), double(w - (w >> 1))};
        double dys[2] = {double(-(h >> 1)), double(h - (h >> 1))};
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (double dx : dxs)
            for (double dy : dys) {
                double px = x + (dx * c - dy * s) * scale, py = y + (dx * s + dy * c) * scale;
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, py), maxY = std::max(maxY, py);
            }
        // The box edges are clamped to plus or minus 2e9 before conversion, so far-off corners
        // stay representable.
        auto toInt = [](double v) { return v > 2e9 ? 2000000000 : v < -2e9 ? -2000000000 : int(v); };
        // A 5-pixel margin on every side covers rounding at the rotated edges.
        r = FrontRect{toInt(minX - 5), toInt(minY - 5), toInt(maxX + 5), toInt(maxY + 5)};
    }
    if (!(g = AfterWait(graph))) return -1;
    return RunDrawFrame(HalfIndex(g), r,
                        [&](DrawBackend& b) { return b.DrawRotaGraph(x, y, scale, angle, g, trans, turn); });
}

int DrawRotaGraphPivot(int x, int y, int cx, int cy, double scale, double angle, int graph, int trans, int turn) {
    int w = 0, h = 0;
    QueryGraphSize(graph, &w, &h);
    // With no rotation or scaling, the pivot only shifts the plain or mirrored draw: the graph's
    // top left lands at (x - cx, y - cy).
    if (angle == 0.0 && scale == 1.0) {
        int left = ClampedSum(int64_t(x) - cx), top = ClampedSum(int64_t(y) - cy);
        return turn ? DrawMirroredGraph(left, top, graph, trans) : DrawGraph(left, top, graph, trans);
    }
    // With scaling only, the draw is an extended one. x 100, cx 10, scale 2 and width 40 give left
    // 80 and right 160. turn swaps left and right, which mirrors the graph.
    if (angle == 0.0) {
        int left = ClampedInt(x - cx * scale), top = ClampedInt(y - cy * scale);
        int right = ClampedInt(w * scale + left), bottom = ClampedInt(h * scale + top);
        if (turn) std::swap(left, right);
        return DrawExtendGraph(left, top, right, bottom, graph, trans);
    }
    // (A, B) is the graph's centre relative to the pivot, scaled. Rotating it by the angle and
    // adding it to (x, y) gives the centre that DrawRotaGraph places the graph about.
    double A = (w * 0.5 - cx) * scale, B = (h * 0.5 - cy) * scale;
    double c = std::cos(angle), s = std::sin(angle);
    return DrawRotaGraph(ClampedInt(x + (A * c - B * s)), ClampedInt(y + (B * c + A * s)), scale, angle, graph, trans,
                         turn);
}

int DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph, int trans) {
    if (FrontEndIdle()) return 0;
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    FrontRect r{0, 0, 0, 0};
    if (RectWanted(HalfIndex(g))) {
        float xs[4] = {float(x1), float(x2), float(x3), float(x4)};
        float ys[4] = {float(y1), float(y2), float(y3), float(y4)};
        r = BoxOfCorners(xs, ys, 4);
    }
    if (!(g = AfterWait(graph))) return -1;
    return RunDrawFrame(HalfIndex(g), r,
                        [&](DrawBackend& b) { return b.DrawModiGraph(x1, y1, x2, y2, x4, y4, x3, y3, g, trans); });
}

int DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int graph,
                       int trans) {
    if (FrontEndIdle()) return 0;
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    FrontRect r{0, 0, 0, 0};
    if (RectWanted(HalfIndex(g))) {
        float xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
        r = BoxOfCorners(xs, ys, 4);
    }
    if (!(g = AfterWait(graph))) return -1;
    return RunDrawFrame(HalfIndex(g), r,
                        [&](DrawBackend& b) { return b.DrawModiGraphFloat(x1, y1, x2, y2, x4, y4, x3, y3, g, trans); });
}

int DrawChipMap(int x, int y, int xNum, int yNum, const int* map, int mapPitch, int chipCount, const int* chips,
                int trans) {
    if (FrontEndIdle()) return 0;
    // A null map, null chip list or a chipCount of 0 or less fails before any wait.
    if (!chips || chipCount <= 0 || !map) return -1;
    GraphRecord* first = GetGraphRecord(chips[0]);
    if (!first) return -1;
    // The box assumes every chip is as large as the first: xNum chips wide and yNum high, computed
    // in 64 bits.
    FrontRect r{x, y, ClampedSum(int64_t(x) + int64_t(xNum) * first->Width),
                ClampedSum(int64_t(y) + int64_t(yNum) * first->Height)};
    WaitWhileInactive();
    if (!(first = GetGraphRecord(chips[0]))) return -1;
    // One record pointer is made per chip handle, looked up after the wait, and freed once the
    // slot returns.
    auto** records = static_cast<GraphRecord**>(std::malloc(sizeof(GraphRecord*) * chipCount));
    // An allocation failure ends the program through FatalErrorExit rather than returning.
    if (!records) FatalErrorExit("メモリの確保に失敗しました in DrawChipMap");
    // A chip handle that names no graph leaves its cells empty.
    for (int i = 0; i < chipCount; ++i) records[i] = GetGraphRecord(chips[i]);
    int result = RunDrawFrame(HalfIndex(first), r, [&](DrawBackend& b) {
        return b.DrawChipMap(x, y, xNum, yNum, map, mapPitch, chipCount, records, trans);
    });
    std::free(records);
    return result;
}

int DrawChipMapWindow(int mapWidth, int mapHeight, const int* map, int chipCount, const int* chips, int trans,
                      int firstX, int firstY, int across, int down, int x, int y) {
    if (!chips || chipCount <= 0 || !map) return -1;
    int cw = 0, ch = 0;
    if (QueryGraphSize(chips[0], &cw, &ch) == -1) return -1;
    // The window is first cut at the map's right and bottom edges.
    if (firstX + across > mapWidth) across = mapWidth - firstX;
    if (firstY + down > mapHeight) down = mapHeight - firstY;
    // Cells left of or above the map are not drawn; the rest keep their place.
    if (firstX < 0) {
        // With mapWidth 10, firstX -2 and across 5, across becomes 3, x moves right by 2 chip
        // widths and firstX becomes 0.
        across += firstX;
        x -= firstX * cw;
        firstX = 0;
    }
    if (firstY < 0) {
        down += firstY;
        y -= firstY * ch;
        firstY = 0;
    }
    // A window with nothing left to draw returns 0, not -1.
    if (across <= 0 || down <= 0 || firstX >= mapWidth || firstY >= mapHeight) return 0;
    // The map pointer starts at the window's first cell, and rows keep the full map pitch.
    return DrawChipMap(x, y, across, down, map + firstY * mapWidth + firstX, mapWidth, chipCount, chips, trans);
}

int DrawTiledGraph(int x1, int y1, int x2, int y2, int scrollX, int scrollY, double scale, double angle, int graph,
                   int trans) {
    if (FrontEndIdle()) return 0;
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    FrontRect r{x1, y1, x2, y2};
    // Unlike DrawGraph, no movie frame is updated here before the record is fetched again.
    WaitWhileInactive();
    if (!(g = GetGraphRecord(graph))) return -1;
    return RunDrawFrame(HalfIndex(g), r, [&](DrawBackend& b) {
        return b.DrawTiledGraph(x1, y1, x2, y2, scrollX, scrollY, scale, angle, g, trans);
    });
}

int DrawMirroredGraph(int x, int y, int graph, int trans) {
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    // The mirror is an extended draw whose x1 is the right edge (x + Width) and whose x2 is x.
    return DrawExtendGraph(ClampedSum(int64_t(x) + g->Width), y, x, ClampedSum(int64_t(y) + g->Height), graph, trans);
}

int DrawGraphSubRect(int x, int y, int srcX, int srcY, int width, int height, int graph, int trans, int turn) {
    DrawState& ds = GGraphics.Draw;
    // The draw area is narrowed to the destination rectangle, clipped to the current area. The
    // whole graph is then drawn shifted so the source rectangle lands at (x, y), and the area is
    // restored afterwards. x 100 and srcX 30 draw the graph at 70.
    const platform::RECT kept = ds.DrawArea;
    platform::RECT area{x, y, ClampedSum(int64_t(x) + width), ClampedSum(int64_t(y) + height)};
    ClipRectTo(&area, kept);
    ds.DrawArea = area;
    int result;
    if (!turn) {
        result = DrawGraph(ClampedSum(int64_t(x) - srcX), ClampedSum(int64_t(y) - srcY), graph, trans);
    } else {
        GraphRecord* g = GetGraphRecord(graph);
        // With Width 64, srcX 0 and width 16, the mirrored graph starts at x - 48. Source columns
        // 0 to 15 then fall at x + 15 down to x.
        result = g ? DrawMirroredGraph(ClampedSum(int64_t(x) + srcX + width - g->Width), ClampedSum(int64_t(y) - srcY),
                                       graph, trans)
                   : -1;
    }
    ds.DrawArea = kept;
    return result;
}

int DrawRotaGraphSubRect(int x, int y, int srcX, int srcY, int width, int height, double scale, double angle, int graph,
                         int trans, int turn) {
    // The source rectangle becomes a temporary derived graph, which is drawn and then deleted. The
    // result is 0 even when deriving fails or the draw fails.
    int derived = DeriveGraph(srcX, srcY, width, height, graph);
    if (derived <= 0) return 0;
    DrawRotaGraph(x, y, scale, angle, derived, trans, turn);
    DeleteGraphHandle(derived, 0);
    return 0;
}

namespace {

template <class Vertex, class Call>
int PrimitiveFrame(int graph, Call&& call) {
    if (FrontEndIdle()) return 0;
    GraphRecord* g = nullptr;
    int backend;
    // Without a graph, PrimitivesUseDirect3D picks the half for each call.
    if (graph == kNoGraph) {
        backend = PrimitivesUseDirect3D() ? kBackendDirect3D : kBackendSoftware;
    } else {
        if (!(g = GetGraphRecord(graph))) return -1;
        backend = HalfIndex(g);
    }
    const DrawState& ds = GGraphics.Draw;
    // The box handed to the mask hooks and emulation is the whole draw target.
    FrontRect r{0, 0, ds.TargetWidth, ds.TargetHeight};
    WaitWhileInactive();
    if (g) {
        UpdateMovieFrameOfGraph(graph);
        if (!(g = GetGraphRecord(graph))) return -1;
    }
    // g stays null for kNoGraph, and the slot then draws untextured.
    return RunDrawFrame(backend, r, [&](DrawBackend& b) { return call(b, g); });
}

}  // namespace

int DrawPrimitive(const ScreenVertex* v, int count, int type, int graph, int trans) {
    return PrimitiveFrame<ScreenVertex>(
        graph, [&](DrawBackend& b, GraphRecord* g) { return b.DrawPrimitive(v, count, type, g, trans); });
}

int DrawPrimitiveWithIndex(const ScreenVertex* v, int count, int type, const uint16_t* indices, int indexCount,
                           int graph, int trans) {
    return PrimitiveFrame<ScreenVertex>(graph, [&](DrawBackend& b, GraphRecord* g) {
        return b.DrawPrimitiveIndexed(v, count, type, indices, indexCount, g, trans);
    });
}

int DrawWorldPrimitive(const WorldVertex* v, int count, int type, int graph, int trans) {
    return PrimitiveFrame<WorldVertex>(
        graph, [&](DrawBackend& b, GraphRecord* g) { return b.DrawWorldPrimitive(v, count, type, g, trans); });
}

int DrawWorldPrimitiveWithIndex(const WorldVertex* v, int count, int type, const uint16_t* indices, int indexCount,
                                int graph, int trans) {
    return PrimitiveFrame<WorldVertex>(graph, [&](DrawBackend& b, GraphRecord* g) {
        return b.DrawWorldPrimitiveIndexed(v, count, type, indices, indexCount, g, trans);
    });
}

int FillGraphWithColor(int graph, int red, int green, int blue, int alpha) {
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    // Painting skips the idle check, the wait and the mask and emulation frame.
    return DrawBackendTable[HalfIndex(g)].PaintGraph(g, red, green, blue, alpha);
}

int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int graph, int flag) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    if (!GetGraphRecord(graph)) return -1;
    WaitWhileInactive();
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    // The Direct3D scene is ended before either half reads the screen back.
    EndCurrentScene();
    return DrawBackendTable[HalfIndex(g)].GetDrawScreenGraph(x1, y1, x2, y2, g, flag);
}

namespace {
bool IsScreenValue(int target) { return target == -4 || target == -3 || target == -2; }
}  // namespace

int LockGraphPixels(int target, int* pitch, void** pixels) {
    // Screen values always go to the software half, travelling as reserved record addresses.
    if (IsScreenValue(target))
        return DrawBackendTable[kBackendSoftware].LockGraph(ScreenTargetRecord(target), pitch, pixels);
    GraphRecord* g = GetGraphRecord(target);
    if (!g) return -1;
    return DrawBackendTable[HalfIndex(g)].LockGraph(g, pitch, pixels);
}

int UnlockGraphPixels(int target) {
    if (IsScreenValue(target)) return DrawBackendTable[kBackendSoftware].UnlockGraph(ScreenTargetRecord(target));
    GraphRecord* g = GetGraphRecord(target);
    if (!g) return -1;
    return DrawBackendTable[HalfIndex(g)].UnlockGraph(g);
}

int SetGraphZBuffer(int target, int flag) {
    // -4 and -3 are refused. For -2, a flag of 1 creates the device Z buffer and any other flag
    // releases it.
    if (target == -4 || target == -3) return -1;
    if (target == -2) {
        if (flag == 1)
            CreateD3DZBuffer();
        else
            ReleaseD3DZBuffer();
        return 0;
    }
    GraphRecord* g = GetGraphRecord(target);
    if (!g) return -1;
    return DrawBackendTable[HalfIndex(g)].AttachZBuffer(g, flag);
}

int QueryGraphSize(int target, int* width, int* height) {
    // -4 and -2 report the screen resolution. -3 falls through to the graph lookup.
    if (target == -4 || target == -2) {
        int w = 0, h = 0;
        GetScreenResolution(&w, &h);
        if (width) *width = w;
        if (height) *height = h;
        return 0;
    }
    GraphRecord* g = GetGraphRecord(target);
    if (!g) return -1;
    if (width) *width = g->Width;
    if (height) *height = g->Height;
    return 0;
}

int ClearDrawTargets(void) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    WaitWhileInactive();
    // The Direct3D half is cleared only while it is usable, and before the software half.
    if (GGraphics.Direct3DUsable) DrawBackendTable[kBackendDirect3D].ClearDrawTarget();
    DrawBackendTable[kBackendSoftware].ClearDrawTarget();
    return 0;
}

int ShowGraphMovieOverlay(int x, int y, int scale, int show, int graph) {
    if (FrontEndIdle()) return 0;
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    WaitWhileInactive();
    UpdateMovieFrameOfGraph(graph);
    if (!(g = GetGraphRecord(graph))) return -1;
    MovieFrameSource* movie = GetMovieFrameSource(g->MovieHandle);
    if (!movie) return -1;
    return ShowMovieOverlay(x, y, scale, movie, show);
}

int LoadAndDrawGraph(int x, int y, const char* fileName, int trans) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    // The file becomes a temporary graph, which is drawn and deleted. DrawGraph's result is
    // ignored, so a loaded file always gives 0.
    int graph = LoadFileIntoGraph(fileName);
    if (graph < 0) return -1;
    DrawGraph(x, y, graph, trans);
    DeleteGraphHandle(graph, 0);
    return 0;
}
