// Blocking text and number input: one key-string input edited over the
// visible screen, each frame composed in a work graph over what the screen
// showed before, and everything put back as it was on every result.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "input/input_hooks.h"
#include "input/text_input.h"
#include "movra.h"

namespace {

struct Saved {
    int use3D, videoMem, drawScreen, ime;
    int transparent[3];
    int screenW, screenH;
    int area[4];
};

int Offset(int v, int corner) { return int(std::clamp<int64_t>(int64_t(v) - corner, INT_MIN, INT_MAX)); }

// One frame: the saved picture, the conversion mode and the field, composed
// in the work graph and shown at the area's corner, so the field stands
// where the caller asked whatever the draw area was.
void ShowFrame(const Saved& s, int x, int y, int background, int work, int input) {
    const int aw = s.area[2] - s.area[0], ah = s.area[3] - s.area[1];
    ChangeDrawScreen(work);
    ChangeDrawArea(0, 0, aw, ah);
    DrawGraph(0, 0, background, 0);
    DrawImeConversionMode(s.area[2], s.area[3]);
    movra::input::TextInputState& t = movra::input::TextInput();
    t.targetX = s.area[0], t.targetY = s.area[1];
    DrawKeyStringInput(Offset(x, s.area[0]), Offset(y, s.area[1]), input);
    t.targetX = t.targetY = 0;
    ChangeDrawScreen(-4);
    ChangeDrawArea(0, 0, s.screenW, s.screenH);
    DrawGraph(s.area[0], s.area[1], work, 0);
}

int Edit(const Saved& s, int x, int y, int maximum, char* buffer, int cancel, int singleByte, int digits,
         int background, int work, int* created) {
    const int input = *created = CreateKeyStringInput(maximum, cancel, singleByte, digits);
    if (input == -1) return -1;
    ActivateKeyStringInput(input);
    QueryDefaultFontSize();
    ShowFrame(s, x, y, background, work, input);
    int result = 0;
    if (PumpMessages() == 0) {
        for (;;) {
            result = GetKeyStringInputState(input);
            if (result != 0) break;
            ShowFrame(s, x, y, background, work, input);
            if (PumpMessages() != 0) break;
        }
    }
    if (result == 1) GetKeyStringInputString(buffer, input);
    return result;
}

int WrapAdd(int value, int add) { return int(uint32_t(value) + uint32_t(add)); }

}  // namespace

int ReadKeyStringBlocking(int x, int y, int maximum, char* buffer, int cancelAllowed, int singleByteOnly,
                          int digitsOnly) {
    Saved s{};
    s.use3D = CanUseDirect3D();
    s.videoMem = GetNewGraphVideoMemFlag();
    s.drawScreen = GetDrawScreenHandle();
    s.ime = movra::input::TextInput().ime.enabled;
    GetTransparentColor(&s.transparent[0], &s.transparent[1], &s.transparent[2]);
    GetScreenResolution(&s.screenW, &s.screenH);
    GetDrawAreaRect(s.area);
    const int aw = s.area[2] - s.area[0], ah = s.area[3] - s.area[1];

    ChangeDrawScreen(-4);
    ChangeDrawArea(0, 0, s.screenW, s.screenH);
    SetNewGraphVideoMemFlag(QueryFontHandleTextureCache(QueryDefaultFontHandle()) == 1 ? 1 : 0);
    ChangeUse3DFlag(0);
    ChangeTransparentColor(0, 0, 0);
    EnableImeInput(1);

    const int background = CreateBlankGraph(aw, ah);
    const int work = CreateBlankGraphNo3DFlag(aw, ah, 1);
    int result = -1, input = -1;
    if (background != -1 && work != -1) {
        GetDrawScreenGraph(s.area[0], s.area[1], s.area[2], s.area[3], background, 1);
        result = Edit(s, x, y, maximum, buffer, cancelAllowed, singleByteOnly, digitsOnly, background, work, &input);
    } else {
        WriteAppLog("キー入力の作業用グラフィックが作成できませんでした\n");
    }

    ChangeDrawScreen(-4);
    ChangeDrawArea(0, 0, s.screenW, s.screenH);
    if (background != -1) DrawGraph(s.area[0], s.area[1], background, 0);
    if (input != -1) RemoveKeyStringInput(input);
    if (background != -1) DeleteGraphHandle(background, 0);
    if (work != -1) DeleteGraphHandle(work, 0);
    ChangeDrawScreen(s.drawScreen);
    ChangeUse3DFlag(s.use3D);
    SetNewGraphVideoMemFlag(s.videoMem);
    EnableImeInput(s.ime);
    ChangeTransparentColor(s.transparent[0], s.transparent[1], s.transparent[2]);
    ChangeDrawArea(s.area[0], s.area[1], s.area[2], s.area[3]);
    return result;
}

int ReadTextBlocking(int x, int y, int maximum, char* buffer, int cancelAllowed) {
    return ReadKeyStringBlocking(x, y, maximum, buffer, cancelAllowed, 0, 0);
}

int ReadSingleByteTextBlocking(int x, int y, int maximum, char* buffer, int cancelAllowed) {
    return ReadKeyStringBlocking(x, y, maximum, buffer, cancelAllowed, 1, 0);
}

// The limits' neighbours wrap in 32 bits (maximum INT_MAX cancelled gives
// INT_MIN), and the end of the program answers as a failed input does,
// where asking again would only meet the end again.
int ReadNumberBlocking(int x, int y, int maximum, int minimum, int cancelAllowed) {
    char text[16];
    const int digits =
        std::max(std::snprintf(text, sizeof text, "%d", maximum), std::snprintf(text, sizeof text, "%d", minimum));
    for (;;) {
        const int r = ReadKeyStringBlocking(x, y, digits, text, cancelAllowed, 1, 1);
        if (r == 2) return WrapAdd(maximum, 1);
        if (r != 1) return WrapAdd(minimum, -1);
        const int v = movra::input::ReadDecimal(text);
        if (v >= minimum && v <= maximum) return v;
    }
}
