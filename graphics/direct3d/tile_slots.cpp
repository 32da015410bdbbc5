// Chip maps (a grid of graph draws on the first graph's cell size) and
// tiled fills (one graph repeated over a turned, scaled and scrolled lattice,
// each tile a free quad clipped to the rectangle).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"

namespace {

// Lattices wider than this jump to their first visible row and column by
// one multiplication instead of repeated addition.
constexpr int64_t kExactWalk = 65536;

// The first and one-past-last lattice index in [0, n) whose unit cells can
// meet [lo, hi].
void VisibleRange(double lo, double hi, int64_t n, int64_t* first, int64_t* last) {
    if (!(lo <= hi)) {
        *first = *last = 0;
        return;
    }
    const double a = std::floor(lo) - 1.0, b = std::ceil(hi) + 1.0;
    *first = a < 0.0 ? 0 : a > double(n) ? n : int64_t(a);
    *last = b < 0.0 ? 0 : b > double(n) ? n : int64_t(b);
}

// Moves a lattice point `count` steps on: by repeated addition, as the
// tiles that are drawn move, or for huge lattices by one multiplication.
void Advance(float* x, float* y, float dx, float dy, int64_t count, bool exact) {
    if (!exact) {
        *x += float(count) * dx, *y += float(count) * dy;
        return;
    }
    for (int64_t k = 0; k < count; ++k) *x += dx, *y += dy;
}

}  // namespace

int G_D3D_DrawChipMap(int x, int y, int columns, int rows, const int* map, int pitch, int graphCount,
                      GraphRecord** graphs, int trans) {
    TexData* first;
    if (!GD3D.Object) return -1;
    if (!graphs || graphCount <= 0 || !map) return -1;
    const int pro = GraphDrawPrologue(graphs[0], trans, &first);
    if (pro != 0) return pro == 1 ? 0 : -1;
    const int64_t w = graphs[0]->Width, h = graphs[0]->Height;
    if (w <= 0 || h <= 0 || columns <= 0 || rows <= 0) return 0;
    // Cells wholly outside the draw area draw nothing; only the others are
    // visited, so a huge map costs what shows of it.
    const platform::RECT& area = Direct3DDrawState().DrawArea;
    int64_t c0 = 0, c1 = columns, r0 = 0, r1 = rows;
    c0 = std::max<int64_t>(c0, (int64_t(area.left) - x - w) / w);
    c1 = std::min<int64_t>(c1, (int64_t(area.right) - x) / w + 1);
    r0 = std::max<int64_t>(r0, (int64_t(area.top) - y - h) / h);
    r1 = std::min<int64_t>(r1, (int64_t(area.bottom) - y) / h + 1);
    for (int64_t r = r0; r < r1; ++r)
        for (int64_t c = c0; c < c1; ++c) {
            const int value = map[r * pitch + c];
            // Cells naming no graph of the list are left empty.
            if (value < 0 || value >= graphCount || !graphs[value]) continue;
            G_D3D_DrawGraph(int(x + c * w), int(y + r * h), graphs[value], trans);
        }
    return 0;
}

int G_D3D_DrawTiledGraph(int x1, int y1, int x2, int y2, int scrollX, int scrollY, double scale, double angle,
                         GraphRecord* graph, int trans) {
    if (!graph || graph->Width <= 0 || graph->Height <= 0) return -1;
    const double s = scale > 0.0 ? scale : 0.0001;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int w = graph->Width, h = graph->Height;
    // Tiles under a pixel would ask for billions of them.
    if (double(std::min(w, h)) * s < 1.0 || !std::isfinite(angle)) return 0;
    const int ox = scrollX % w, oy = scrollY % h;
    const float cs = float(std::cos(angle)), sn = float(std::sin(angle));
    const float D = float(w * s) * cs, B = float(w * s) * sn;
    const float V = float(h * s) * float(std::cos(angle + M_PI / 2)),
                E = float(h * s) * float(std::sin(angle + M_PI / 2));
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    int64_t n = int64_t(std::sqrt(dx * dx + dy * dy) / (std::min(w, h) * s)) + 2;
    if (n % 2 == 0) ++n;
    DrawState& ds = *GetDrawState();
    const platform::RECT kept = ds.DrawArea;
    ChangeDrawArea(x1, y1, x2, y2);
    if (ds.DrawAreaEmpty) {
        ChangeDrawArea(kept.left, kept.top, kept.right, kept.bottom);
        return 0;
    }
    const int64_t X0 = -int64_t(ox) - (int64_t(w) * n) / 2, Y0 = -int64_t(oy) - (int64_t(h) * n) / 2;
    const float fs = float(s);
    const float startX = float(x1) + 0.5f * float(dx) + float(X0) * fs * cs - float(Y0) * fs * sn;
    const float startY = float(y1) + 0.5f * float(dy) + float(X0) * fs * sn + float(Y0) * fs * cs;
    // The narrowed area in lattice coordinates: only tiles that can meet it
    // are visited.
    const double det = double(D) * E - double(B) * V;
    // Axes that are not finite (a scale past the float range) place no tile.
    if (!std::isfinite(det) || det == 0.0 || !std::isfinite(startX) || !std::isfinite(startY)) {
        ChangeDrawArea(kept.left, kept.top, kept.right, kept.bottom);
        return 0;
    }
    double iLo = 1e300, iHi = -1e300, jLo = 1e300, jHi = -1e300;
    const platform::RECT& a = ds.DrawArea;
    for (int corner = 0; corner < 4; ++corner) {
        const double px = double(corner & 1 ? a.right : a.left) - startX;
        const double py = double(corner & 2 ? a.bottom : a.top) - startY;
        const double i = (px * E - py * V) / det, j = (py * D - px * B) / det;
        iLo = std::min(iLo, i), iHi = std::max(iHi, i), jLo = std::min(jLo, j), jHi = std::max(jHi, j);
    }
    int64_t i0, i1, j0, j1;
    VisibleRange(iLo, iHi, n, &i0, &i1);
    VisibleRange(jLo, jHi, n, &j0, &j1);
    const bool exact = n <= kExactWalk;
    float rowX = startX, rowY = startY;
    Advance(&rowX, &rowY, V, E, j0, exact);
    for (int64_t j = j0; j < j1; ++j) {
        float tx = rowX, ty = rowY;
        Advance(&tx, &ty, D, B, i0, exact);
        for (int64_t i = i0; i < i1; ++i) {
            G_D3D_DrawModiGraphFloat(tx, ty, tx + D, ty + B, tx + V, ty + E, tx + D + V, ty + B + E, graph, trans);
            tx += D, ty += B;
        }
        rowX += V, rowY += E;
    }
    ChangeDrawArea(kept.left, kept.top, kept.right, kept.bottom);
    return 0;
}
