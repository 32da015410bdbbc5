#include "pictures_sheet.h"

#include <cmath>
#include <sstream>

#include "movra.h"

namespace pictures {

const std::vector<Draw>& SheetDraws() {
    static const std::vector<Draw> draws = {
        {kPlain, 0, 10, 12, 0, 0, 0, 0},
        {kPlain, 1, 60, 8, 0, 0, 0, 0},
        {kPlain, 0, -20, 440, 0, 0, 0, 0},       // cut on the left and at the bottom
        {kPlain, 1, 620, -10, 0, 0, 0, 0},       // cut on the right and at the top
        {kExtend, 0, 100, 10, 190, 75, 0, 0},    // enlarged by odd factors
        {kExtend, 1, 260, 70, 200, 10, 0, 0},    // mirrored both ways
        {kExtend, 0, 280, 10, 330, 30, 0, 0},    // shrunk
        {kExtend, 1, 350, 90, 420, 5, 0, 0},     // mirrored top to bottom
        {kExtend, 0, 470, 10, 430, 80, 0, 0},    // mirrored left to right
        {kExtend, 1, -30, 100, 90, 230, 0, 0},   // cut on the left
        {kExtend, 0, 600, 400, 700, 520, 0, 0},  // cut on the right and at the bottom
        {kExtend, 1, 500, 100, 538, 127, 0, 0},  // its own size: drawn plain
        {kRota, 0, 150, 160, 0, 0, 1.0, 0.0},
        {kRota, 1, 240, 160, 0, 0, 1.0, M_PI / 2},
        {kRota, 0, 330, 160, 0, 0, 1.0, M_PI},
        {kRota, 1, 420, 160, 0, 0, 1.7, 0.5236},
        {kRota, 0, 520, 170, 0, 0, 0.6, -2.3},  // scale below one
        {kRota, 1, 600, 250, 0, 0, 2.3, 4.0},
        {kRota, 0, 150, 300, 0, 0, 3.0, 0.3},
        {kRota, 1, 5, 470, 0, 0, 1.5, 1.0},  // cut at the corner
        {kRota, 0, 300, 380, 0, 0, 0.5, 3 * M_PI / 2},
        {kRota, 1, 630, 20, 0, 0, 1.0, -0.2},  // cut on the right and at the top
        {kPlain, 1, 250, 250, 0, 0, 0, 0},
        {kPlain, 0, 260, 255, 0, 0, 0, 0},  // over the card just drawn
        {kPlain, 2, 440, 300, 0, 0, 0, 0},
        {kExtend, 2, 560, 330, 470, 300, 0, 0},
        {kRota, 2, 520, 420, 0, 0, 1.3, 2.0},
    };
    return draws;
}

int RunDraw(const Draw& d, int graph, int trans) {
    switch (d.kind) {
        case kPlain: return DrawGraph(d.x1, d.y1, graph, trans);
        case kExtend: return DrawExtendGraph(d.x1, d.y1, d.x2, d.y2, graph, trans);
        case kRota: return DrawRotaGraph(d.x1, d.y1, d.scale, d.angle, graph, trans, 0);
    }
    return -2;
}

std::string Sheet::Name() const {
    std::ostringstream s;
    s << "mode " << mode << " p " << param << " bright " << bright[0] << "," << bright[1] << "," << bright[2]
      << " trans " << trans << (memory ? " system" : " video") << (inset ? " inset" : "");
    return s.str();
}

std::vector<Sheet> Sheets() {
    struct Blend {
        int mode, param;
    };
    const Blend blends[] = {{0, 255}, {1, 0},   {1, 96}, {1, 255}, {2, 255},
                            {2, 130}, {3, 200}, {4, 0},  {8, 255}, {6, 100}};
    const int brights[][3] = {{255, 255, 255}, {255, 255, 254}, {230, 140, 60}};
    std::vector<Sheet> out;
    int i = 0;
    for (const Blend& b : blends)
        for (const auto& br : brights)
            for (int trans : {0, 1, 2})
                for (int mem : {0, 1}) {
                    out.push_back({b.mode, b.param, {br[0], br[1], br[2]}, trans, mem, ++i % 5 == 0 || i % 7 == 0});
                }
    return out;
}

void Apply(const Sheet& s) {
    ChangeBlendMode(s.mode, s.param);
    ChangeBrightColor(s.bright[0], s.bright[1], s.bright[2]);
    if (s.inset)
        ChangeDrawArea(kInset[0], kInset[1], kInset[2], kInset[3]);
    else
        ChangeDrawArea(0, 0, 640, 480);
}

}  // namespace pictures
