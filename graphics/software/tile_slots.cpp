// The software half's chip map (slot 19) and tiled drawing (slot 20), both
// built from the single-graph drawers, reached through the table so that
// each cell and tile takes the same road as a draw of its own.
#include <algorithm>
#include <cmath>

#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/graphics_hooks.h"
#include "graphics/software/shape_frame.h"

namespace {
// Tiles per row and rows at most; tiny scales would otherwise ask for
// billions of sub-pixel tiles.
constexpr int kMaxTilesPerSide = 255;
}  // namespace

int G_DDraw_DrawChipMap(int x, int y, int columns, int rows, const int* map, int pitch, int graphCount,
                        GraphRecord** graphs, int trans) {
    if (!map || !graphs || graphCount <= 0 || !graphs[0]) return 0;
    const int cellW = graphs[0]->Width, cellH = graphs[0]->Height;
    FlushDirect3DBatch();
    DrawBackend& dd = DrawBackendTable[kBackendSoftware];
    const int* entry = map;
    int cy = y;
    for (int row = 0; row < rows; ++row) {
        int cx = x;
        for (int col = 0; col < columns; ++col, ++entry, cx += cellW) {
            int v = *entry;
            // Values outside the chip array, and chips that name no graph,
            // leave their cell empty like -1.
            if (v < 0 || v >= graphCount || !graphs[v]) continue;
            dd.DrawGraph(cx, cy, graphs[v], trans);
        }
        entry += pitch - columns;
        cy += cellH;
    }
    return 0;
}

int G_DDraw_DrawTiledGraph(int x1, int y1, int x2, int y2, int ox, int oy, double scale, double angle,
                           GraphRecord* graph, int trans) {
    FlushDirect3DBatch();
    if (!graph || graph->Width == 0 || graph->Height == 0) return 0;
    if (!(scale > 0)) scale = 0.0001;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int W = graph->Width, H = graph->Height;
    ox %= W;
    oy %= H;
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    const float c2 = float(std::cos(angle + M_PI / 2)), s2 = float(std::sin(angle + M_PI / 2));
    const float fs = float(scale);
    const float ux = W * c * fs, uy = W * s * fs;
    const float vx = H * c2 * fs, vy = H * s2 * fs;
    double diagonal = std::sqrt(double(x2 - x1) * (x2 - x1) + double(y2 - y1) * (y2 - y1));
    double count = diagonal / (std::min(W, H) * scale) + 2.0;
    int n = count < kMaxTilesPerSide ? int(count) : kMaxTilesPerSide;
    if (n % 2 == 0) ++n;

    DrawState& ds = GGraphics.Draw;
    const platform::RECT saved = ds.DrawArea;
    // Tiles stay inside the caller's draw area as well as the rectangle.
    int ax1 = std::max(x1, int(saved.left)), ay1 = std::max(y1, int(saved.top));
    int ax2 = std::min(x2, int(saved.right)), ay2 = std::min(y2, int(saved.bottom));
    if (ax1 >= ax2 || ay1 >= ay2) return 0;
    ChangeDrawArea(ax1, ay1, ax2, ay2);

    const int sx = -ox - (W * n) / 2, sy = -oy - (H * n) / 2;
    const float a = float(sx * scale), b = float(sy * scale);
    float rowX = float(x1 + (x2 - x1) * 0.5 + a * c - b * s);
    float rowY = float(y1 + (y2 - y1) * 0.5 + a * s + b * c);
    DrawBackend& dd = DrawBackendTable[kBackendSoftware];
    for (int j = 0; j < n; ++j, rowX += vx, rowY += vy) {
        float X = rowX, Y = rowY;
        for (int i = 0; i < n; ++i, X += ux, Y += uy) {
            // Corners past +-2^30 are held there; a tile whose corner is not
            // a number is left out.
            int64_t c[8];
            const double xs[8] = {X, Y, X + ux, Y + uy, X + vx, Y + vy, X + ux + vx, Y + uy + vy};
            bool finite = true;
            for (int k = 0; k < 8; ++k) finite = finite && movra::prim::CornerOf(xs[k], &c[k]);
            if (!finite) continue;
            if (angle == 0.0) {
                int64_t bottom;
                movra::prim::CornerOf(double(Y + vy), &bottom);
                dd.DrawExtendGraph(int(c[0]), int(c[1]), int(c[2]), int(bottom), graph, trans);
            } else {
                dd.DrawModiGraph(int(c[0]), int(c[1]), int(c[2]), int(c[3]), int(c[4]), int(c[5]), int(c[6]), int(c[7]),
                                 graph, trans);
            }
        }
    }
    ChangeDrawArea(saved.left, saved.top, saved.right, saved.bottom);
    return 0;
}
