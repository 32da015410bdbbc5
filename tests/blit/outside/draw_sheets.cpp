// A program as a user of the library writes it, with nothing but the public
// header: start a screen of the asked depth, load a background, a PNG with an
// alpha channel and a BMP keyed by magenta, then follow a list of draws,
// saving the screen after each sheet. Usage: draw_sheets BITS LIST RESULTS
// [window|front|graph|mask]: in a window, or full screen without choosing a
// draw screen (the front buffer is drawn after start-up), the draws go
// straight to the front buffer; with graph they go to a screen-sized graph,
// which is then drawn onto the back buffer before saving; with mask they go
// through the mask screen, which blocks the columns left of 100.
// LIST lines:   sheet MODE PARAM RED GREEN BLUE TRANS
//               graph PIC X Y | extend PIC X1 Y1 X2 Y2 | rota PIC X Y SCALE ANGLE
//               box X1 Y1 X2 Y2 R G B FILL | line X1 Y1 X2 Y2 R G B | pixel X Y R G B
//               circle X Y RADIUS R G B FILL | oval X Y RX RY R G B FILL
//               tri X1 Y1 X2 Y2 X3 Y3 R G B FILL | modi PIC X1 Y1 X2 Y2 X3 Y3 X4 Y4
//               save FILE
// RESULTS gets each draw's result, one a line.
#include <movra.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    const std::string where = argc == 5 ? argv[4] : "back";
    const bool window = where == "window", back = where == "back" || where == "graph" || where == "mask";
    const int bits = std::atoi(argv[1]);
    std::ifstream list(argv[2]);
    std::ofstream results(argv[3]);
    if (!list || !results) return 2;

    // The model is the software path's arithmetic.
    ChangeUse3DFlag(0);
    ChangeWindowMode(window ? 1 : 0);
    RequestScreenMode(640, 480, bits, -1);
    if (StartUpLibrary() == -1) return 3;
    if (GetScreenBitsPerPixel() != bits) return 4;
    // The key is set before the pictures are loaded, as they take it then.
    ChangeTransparentColor(255, 0, 255);
    const int background = LoadFileIntoGraph("background.bmp");
    const int pics[2] = {LoadFileIntoGraph("sprite.png"), LoadFileIntoGraph("card.bmp")};
    if (background <= 0 || pics[0] <= 0 || pics[1] <= 0) return 5;
    SetNewGraphDrawValidFlag(1);
    const int canvas = where == "graph" ? CreateBlankGraph(640, 480) : -2;
    SetNewGraphDrawValidFlag(0);
    if (canvas == -1) return 5;
    if (back) ChangeDrawScreen(canvas);
    if (where == "mask") {
        static unsigned char blocked[100 * 480];
        std::fill(std::begin(blocked), std::end(blocked), 0xFF);
        if (OpenMaskScreen() != 0 || FlatFillMaskScreen(0) != 0) return 8;
        if (StampBytesOnMaskScreen(0, 0, 100, 480, blocked, 2) != 0) return 8;
    }

    int trans = 0;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "sheet") {
            int mode, param, r, g, b;
            in >> mode >> param >> r >> g >> b >> trans;
            ChangeBlendMode(0, 255);
            ChangeBrightColor(255, 255, 255);
            ChangeMaskScreenUse(0);
            DrawGraph(0, 0, background, 0);
            ChangeMaskScreenUse(1);
            ChangeBlendMode(mode, param);
            ChangeBrightColor(r, g, b);
        } else if (what == "graph") {
            int pic, x, y;
            in >> pic >> x >> y;
            results << DrawGraph(x, y, pics[pic], trans) << "\n";
        } else if (what == "extend") {
            int pic, x1, y1, x2, y2;
            in >> pic >> x1 >> y1 >> x2 >> y2;
            results << DrawExtendGraph(x1, y1, x2, y2, pics[pic], trans) << "\n";
        } else if (what == "rota") {
            int pic, x, y;
            double scale, angle;
            in >> pic >> x >> y >> scale >> angle;
            results << DrawRotaGraph(x, y, scale, angle, pics[pic], trans, 0) << "\n";
        } else if (what == "box" || what == "line" || what == "pixel" || what == "circle" || what == "oval" ||
                   what == "tri") {
            const int n = what == "pixel" ? 2 : what == "circle" ? 3 : what == "tri" ? 6 : 4;
            int v[6] = {0, 0, 0, 0, 0, 0}, r, g, b, fill = 0;
            for (int i = 0; i < n; ++i) in >> v[i];
            in >> r >> g >> b;
            if (what != "line" && what != "pixel") in >> fill;
            const int c = RgbToScreenColor(r, g, b);
            int res = 0;
            if (what == "box")
                res = DrawBoxShape(v[0], v[1], v[2], v[3], c, fill);
            else if (what == "line")
                res = DrawLine(v[0], v[1], v[2], v[3], c);
            else if (what == "pixel")
                res = DrawPixel(v[0], v[1], c);
            else if (what == "circle")
                res = DrawCircle(v[0], v[1], v[2], c, fill);
            else if (what == "oval")
                res = DrawOval(v[0], v[1], v[2], v[3], c, fill);
            else
                res = DrawTriangleShape(v[0], v[1], v[2], v[3], v[4], v[5], c, fill);
            results << res << "\n";
        } else if (what == "modi") {
            int pic, v[8];
            in >> pic;
            for (int& x : v) in >> x;
            results << DrawModiGraph(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], pics[pic], trans) << "\n";
        } else if (what == "save") {
            std::string file;
            in >> file;
            ChangeBlendMode(0, 255);
            ChangeBrightColor(255, 255, 255);
            if (canvas != -2) {
                ChangeDrawScreen(-2);
                DrawGraph(0, 0, canvas, 0);
            }
            if (SaveDrawScreenToBmp(0, 0, 640, 480, file.c_str()) != 0) return 6;
            if (back) PresentScreen();
            if (canvas != -2) ChangeDrawScreen(canvas);
        }
    }
    return ShutDownLibrary() == 0 ? 0 : 7;
}
