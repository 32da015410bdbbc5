// Shows the fonts in a real window: "ヌマロキペ！ Score 1234" in the default
// font and in a chosen face (the Mincho face), plain, edged and
// anti-aliased, each in the direct and the blended form, with the debug
// console over the picture. Arguments: colour bits (16 or 32) and how many
// milliseconds to keep the window (0: until it is closed).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "movra.h"

namespace {

// Fills a rectangle of the back buffer through its lock.
void Fill(int x1, int y1, int x2, int y2, int color) {
    int pitch = 0;
    void* bits = nullptr;
    if (LockGraphPixels(-2, &pitch, &bits) != 0) return;
    int bytes = GetScreenBitsPerPixel() / 8;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * bytes, &color, size_t(bytes));
    UnlockGraphPixels(-2);
}

}  // namespace

int main(int argc, char** argv) {
    int bits = argc > 1 ? std::atoi(argv[1]) : 32;
    int keepMs = argc > 2 ? std::atoi(argv[2]) : 4000;
    ChangeWindowMode(1);
    RequestScreenMode(640, 480, bits, 0);
    SetWindowCaption("text window");
    if (StartUpLibrary() == -1) return 1;

    const char* title = "ヌマロキペ！ Score 1234";
    const int white = RgbToScreenColor(255, 255, 255), yellow = RgbToScreenColor(255, 230, 0),
              red = RgbToScreenColor(220, 30, 30), blue = RgbToScreenColor(20, 40, 200),
              ink = RgbToScreenColor(20, 20, 20);
    int mincho[3];
    for (int type = 0; type < 3; ++type) mincho[type] = CreateFontToHandle("ＭＳ 明朝", 24, 5, type, 1, -1, -1);
    PrintDebugConsole("console: %d bits, line height %d\n", GetScreenBitsPerPixel(), QueryDefaultFontLineHeight());
    PrintDebugConsole("%s\n", title);

    const int start = GetMsCounter(0);
    for (int frame = 0; PumpMessages() == 0; ++frame) {
        ChangeDrawScreen(-2);
        ChangeBlendMode(0, 255);
        Fill(0, 0, 640, 480, RgbToScreenColor(70, 110, 90));
        Fill(320, 40, 640, 480, RgbToScreenColor(235, 235, 225));
        // Default font: plain, edged, anti-aliased.
        ChangeDefaultFontStyle(0);
        DrawStringAt(10, 40, title, white, 0);
        ChangeDefaultFontStyle(1);
        DrawStringAt(10, 70, title, yellow, red);
        ChangeDefaultFontStyle(2);
        DrawStringAt(10, 100, title, white, 0);
        ChangeDefaultFontStyle(3);
        DrawStringAt(10, 130, title, white, blue);
        ChangeDefaultFontStyle(0);
        DrawFormattedString(10, 160, white, "frame %d, %d x %d", frame, 640, 480);
        // A chosen face, on the light half and the dark half.
        for (int type = 0; type < 3; ++type) {
            DrawStringWithFont(330, 60 + type * 40, title, ink, mincho[type], yellow, 0);
            DrawStringWithFont(10, 200 + type * 40, title, white, mincho[type], blue, 0);
        }
        // Blended through the drawing part, half transparent.
        ChangeBlendMode(1, 128);
        DrawStringWithFont(330, 190, title, red, mincho[2], 0, 0);
        DrawStringAt(330, 230, title, blue, 0);
        ChangeBlendMode(0, 255);
        DrawVerticalStringWithFont(600, 300, "ヌマロキペ", ink, mincho[1], yellow);
        PresentScreen();
        if (keepMs > 0 && GetMsCounter(0) - start > keepMs) break;
    }
    for (int type = 0; type < 3; ++type) ReleaseFontHandle(mincho[type]);
    ShutDownLibrary();
    return 0;
}
