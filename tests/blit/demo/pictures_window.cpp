// Shows the game's two pictures (made by tests/blit/make_pictures.py: a PNG
// with an alpha channel and a BMP keyed by magenta) in a real window, one
// row for each blend mode: plain, stretched, mirrored and rotated over a
// striped ground. Arguments: the pictures' directory, colour bits (16 or 32;
// in a window the desktop's depth holds) and how many milliseconds to keep
// the window (0: until it is closed).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "movra.h"

namespace {

// Stripes and a grey ramp, so that every blend has something to act on.
void Ground() {
    int pitch = 0;
    void* bits = nullptr;
    if (LockGraphPixels(-2, &pitch, &bits) != 0) return;
    const int bytes = GetScreenBitsPerPixel() / 8;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int band = (x / 24 + y / 24) % 4;
            const int v = x * 255 / 639;
            const int c = band == 0   ? RgbToScreenColor(v, 40, 90)
                          : band == 1 ? RgbToScreenColor(230, 230, 230)
                          : band == 2 ? RgbToScreenColor(20, 120, v)
                                      : RgbToScreenColor(v, v, v);
            std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * bytes, &c, size_t(bytes));
        }
    UnlockGraphPixels(-2);
}

struct Row {
    const char* label;
    int mode, param;
    int bright[3];
};

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    const int bits = argc > 2 ? std::atoi(argv[2]) : 32;
    const int keepMs = argc > 3 ? std::atoi(argv[3]) : 4000;
    ChangeWindowMode(1);
    RequestScreenMode(640, 480, bits, 0);
    SetWindowCaption("pictures window");
    if (StartUpLibrary() == -1) return 1;
    ChangeTransparentColor(255, 0, 255);
    const int sprite = LoadFileIntoGraph((dir + "/sprite.png").c_str());
    const int card = LoadFileIntoGraph((dir + "/card.bmp").c_str());
    if (sprite < 0 || card < 0) {
        ShutDownLibrary();
        return 2;
    }
    // In a window the screen takes the desktop's depth, whatever was asked.
    const bool xor16 = GetScreenBitsPerPixel() == 16;
    const Row rows[] = {
        {"none", 0, 255, {255, 255, 255}},
        {"none, bright", 0, 255, {255, 150, 60}},
        {"alpha 128", 1, 128, {255, 255, 255}},
        {"add 200", 2, 200, {255, 255, 255}},
        {"subtract 160", 3, 160, {255, 255, 255}},
        {"multiply", 4, 0, {255, 255, 255}},
        {xor16 ? "xor" : "alpha 64, bright",
         xor16 ? 8 : 1,
         xor16 ? 255 : 64,
         {xor16 ? 255 : 90, 255, xor16 ? 255 : 200}},
    };
    const int white = RgbToScreenColor(255, 255, 255), ink = RgbToScreenColor(0, 0, 0);
    const int start = GetMsCounter(0);
    while (PumpMessages() == 0) {
        ChangeDrawScreen(-2);
        ChangeBlendMode(0, 255);
        ChangeBrightColor(255, 255, 255);
        Ground();
        for (int i = 0; i < 7; ++i) {
            const Row& r = rows[i];
            const int top = 2 + i * 68, mid = top + 32;
            ChangeBlendMode(0, 255);
            ChangeBrightColor(255, 255, 255);
            DrawStringAt(4, mid - 8, r.label, white, ink);
            ChangeBlendMode(r.mode, r.param);
            ChangeBrightColor(r.bright[0], r.bright[1], r.bright[2]);
            DrawGraph(130, top + 16, sprite, 1);
            DrawGraph(182, top + 18, card, 1);
            DrawExtendGraph(228, top, 296, top + 64, sprite, 1);
            DrawExtendGraph(362, top + 4, 302, top + 60, card, 1);  // mirrored
            DrawRotaGraph(400, mid, 1.0, 0.6, sprite, 1, 0);
            DrawRotaGraph(460, mid, 1.2, M_PI / 2, card, 1, 0);
            DrawRotaGraph(520, mid, 0.7, -2.4, sprite, 1, 0);
            DrawGraph(560, top + 18, card, 1);
            DrawGraph(575, top + 20, sprite, 1);  // over the card
        }
        PresentScreen();
        if (keepMs > 0 && GetMsCounter(0) - start > keepMs) break;
    }
    ShutDownLibrary();
    return 0;
}
