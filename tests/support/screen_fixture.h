// The screen tests' fixture: a fresh working directory (the log lands
// there), a headless desktop of the test's choosing, the library started in
// a window or full screen, and readers for what the display holds.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/screen.h"
#include "movra.h"
#include "platform/d3d/d3d.h"
#include "platform/display/display.h"
#include "platform/host/headless.h"
#include "support/core_fixture.h"

namespace screentest {

inline std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }

// Each test in its own directory (TempDirTest), on a display device with
// its default settings and a 1024 x 768 x 32 desktop.
class Screen : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        platform::ResetDisplayDevice();
        platform::headless::SetDesktop(1024, 768, 32);
        ChangeUse3DFlag(1);  // the default path; the flag outlives the library
    }
    void TearDown() override {
        if (started_) ShutDownLibrary();
        platform::ResetDisplayDevice();
        platform::headless::SetDesktop(1024, 768, 32);
        TempDirTest::TearDown();
    }
    // Starts the library in a window (or full screen) on a desktop of
    // `desktopBits`; the screen mode may be requested before.
    void Start(bool windowed, int desktopBits = 32, int width = 640, int height = 480, int bits = 16) {
        platform::headless::SetDesktop(1024, 768, desktopBits);
        ChangeWindowMode(windowed ? 1 : 0);
        // Screen settings outlive a shutdown; every test asks its own.
        RequestScreenMode(width, height, bits, 0);
        ASSERT_EQ(StartUpLibrary(), 0);
        started_ = true;
    }
    bool started_ = false;
};

// Offers the GL 3D device to the next start-up, with a clean journal and
// texture sides up to `maxSide`.
inline void OfferGlDevice(uint32_t maxSide) {
    platform::ResetDirect3DSettings();
    platform::D3DSettings().available = true;
    platform::D3DSettings().maxTextureSide = maxSide;
}

// For suites whose expectations are the software path's arithmetic and
// storage: the 3D device stays off.
class SoftwareScreen : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        ChangeUse3DFlag(0);
    }
};

// Writes `value` at (x, y) of a screen surface (-4 front, -2 back) through
// the public lock, as a program would.
inline void PutPixel(int screen, int x, int y, uint32_t value) {
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(screen, &pitch, &bits), 0);
    int bytes = GetScreenColorBits() / 8;
    std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * bytes, &value, size_t(bytes));
    ASSERT_EQ(UnlockGraphPixels(screen), 0);
}

}  // namespace screentest
