// The text-input tests' fixture: the library started in a 640 x 480 x 32
// window on the headless host, in a directory of its own; typing goes
// through the window procedure (WM_CHAR bytes, or keys), and the key-string
// record of a handle is read for its cursor.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "input/text_input.h"
#include "movra.h"
#include "platform/host/headless.h"
#include "support/core_fixture.h"

namespace texttest {

namespace hl = platform::headless;

class TextInput : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        hl::SetDesktop(1024, 768, 32);
        ChangeWindowMode(1);
        SetRunInBackground(1);
        RequestScreenMode(640, 480, 32, 0);
        ASSERT_EQ(StartUpLibrary(), 0);
        started_ = true;
    }
    void TearDown() override {
        if (started_) ShutDownLibrary();
        SetRunInBackground(0);
        TempDirTest::TearDown();
    }
    // Bytes typed as the host's text (WM_CHAR each), then one pump.
    static void Type(const std::string& sjis) {
        hl::Type(sjis.c_str());
        PumpMessages();
    }
    static const movra::input::KeyStringInputRecord& Record(int handle) {
        return movra::input::TextInput().inputs[handle & 0xFFFF];
    }
    // Everything in the ring, taken.
    static std::string Drain() {
        std::string s;
        while (int b = TakeCharCodeByte(1)) s += char(b);
        return s;
    }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    static size_t Count(const std::string& hay, const std::string& needle) {
        size_t n = 0;
        for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
        return n;
    }
    bool started_ = false;
};

// The back (or front, -4) buffer's pixels (0x00RRGGBB at 32 bits).
inline std::vector<uint32_t> BackPixels(int* width, int* height, int screen = -2) {
    GetScreenResolution(width, height);
    std::vector<uint32_t> px(size_t(*width) * size_t(*height));
    int pitch = 0;
    void* bits = nullptr;
    if (LockGraphPixels(screen, &pitch, &bits) != 0) return {};
    // In a window the front buffer is the desktop: the client lies inside.
    int client[4] = {0, 0, 0, 0};
    if (screen == -4 && IsWindowedMode()) GetClientScreenRect(client);
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x)
            px[size_t(y) * size_t(*width) + size_t(x)] =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) +
                                                  (y + client[1]) * pitch)[x + client[0]] &
                0xFFFFFF;
    UnlockGraphPixels(screen);
    return px;
}

}  // namespace texttest

namespace texttest {

struct Rect {
    int left, top, right, bottom;
    uint32_t color;      // 0x00RRGGBB
    bool extent = true;  // shows its colour on its edges (else somewhere)
};

// Checks a drawing against the rectangles its arithmetic gives, on a back
// buffer cleared to `ground` beforehand: every pixel that changed is inside
// a rectangle of its colour, or is one of the `free` colours (text and its
// edge, which glyphs place); each rectangle shows its colour on its first and
// last row and column, so its extent is what was drawn (a rectangle of text
// only somewhere).
inline void ExpectRects(const std::vector<Rect>& rects, uint32_t ground, std::vector<uint32_t> free, int screen = -2) {
    int w = 0, h = 0;
    const std::vector<uint32_t> px = BackPixels(&w, &h, screen);
    ASSERT_EQ(px.size(), size_t(w) * size_t(h));
    int stray = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[size_t(y) * size_t(w) + size_t(x)];
            if (p == ground || std::find(free.begin(), free.end(), p) != free.end()) continue;
            bool inside = false;
            for (const Rect& r : rects)
                inside = inside || (p == r.color && x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (!inside && stray++ < 5)
                ADD_FAILURE() << "pixel " << std::hex << p << std::dec << " at " << x << "," << y;
        }
    for (const Rect& r : rects) {
        auto rowHas = [&](int y) {
            for (int x = r.left; x < r.right; ++x)
                if (px[size_t(y) * size_t(w) + size_t(x)] == r.color) return true;
            return false;
        };
        auto columnHas = [&](int x) {
            for (int y = r.top; y < r.bottom; ++y)
                if (px[size_t(y) * size_t(w) + size_t(x)] == r.color) return true;
            return false;
        };
        if (!r.extent) {
            bool any = false;
            for (int y = r.top; y < r.bottom && !any; ++y) any = rowHas(y);
            EXPECT_TRUE(any) << std::hex << r.color << std::dec << " " << r.left << "," << r.top;
            continue;
        }
        EXPECT_TRUE(rowHas(r.top) && rowHas(r.bottom - 1) && columnHas(r.left) && columnHas(r.right - 1))
            << std::hex << r.color << std::dec << " " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
}

inline int Screen(uint32_t rgb) { return RgbToScreenColor(int(rgb >> 16), int(rgb >> 8 & 255), int(rgb & 255)); }

// A back buffer of one colour, drawn to.
inline void ClearBack(uint32_t ground) {
    ChangeDrawScreen(-2);
    ChangeDrawArea(0, 0, 640, 480);
    DrawBoxShape(0, 0, 640, 480, Screen(ground), 1);
}

}  // namespace texttest
