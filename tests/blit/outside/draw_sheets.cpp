// A program as a user of the library writes it, with nothing but the public
// header: start a screen of the asked depth, load a background, a PNG with an
// alpha channel and a BMP keyed by magenta, then follow a list of draws,
// saving the screen after each sheet. Usage: draw_sheets BITS LIST RESULTS
// [window]; in a window the draws go straight to the front buffer.
// LIST lines:   sheet MODE PARAM RED GREEN BLUE TRANS
//               graph PIC X Y | extend PIC X1 Y1 X2 Y2 | rota PIC X Y SCALE ANGLE
//               save FILE
// RESULTS gets each draw's result, one a line.
#include <movra.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    const bool window = argc == 5 && std::string(argv[4]) == "window";
    const int bits = std::atoi(argv[1]);
    std::ifstream list(argv[2]);
    std::ofstream results(argv[3]);
    if (!list || !results) return 2;

    ChangeWindowMode(window ? 1 : 0);
    RequestScreenMode(640, 480, bits, -1);
    if (StartUpLibrary() == -1) return 3;
    if (GetScreenBitsPerPixel() != bits) return 4;
    // The key is set before the pictures are loaded, as they take it then.
    ChangeTransparentColor(255, 0, 255);
    const int background = LoadFileIntoGraph("background.bmp");
    const int pics[2] = {LoadFileIntoGraph("sprite.png"), LoadFileIntoGraph("card.bmp")};
    if (background <= 0 || pics[0] <= 0 || pics[1] <= 0) return 5;
    ChangeDrawScreen(window ? -4 : -2);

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
            DrawGraph(0, 0, background, 0);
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
        } else if (what == "save") {
            std::string file;
            in >> file;
            ChangeBlendMode(0, 255);
            ChangeBrightColor(255, 255, 255);
            if (SaveDrawScreenToBmp(0, 0, 640, 480, file.c_str()) != 0) return 6;
            if (!window) PresentScreen();
        }
    }
    return ShutDownLibrary() == 0 ? 0 : 7;
}
