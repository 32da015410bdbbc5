// The Direct3D drawing tests' fixture: full screen at 640 x 480 x 32 on the
// GL device, drawing into the back buffer, with readers for the screen and
// the device's journal of calls.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/graph_table.h"
#include "platform/d3d/d3d.h"
#include "support/screen_fixture.h"

namespace quadtest {

namespace pf = platform;

class Device : public screentest::Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        screentest::OfferGlDevice(256);
        Start(Windowed(), 32, 640, 480, 32);
        ASSERT_EQ(IsDirect3DUsable(), true);
        ASSERT_EQ(ChangeDrawScreen(Windowed() ? -4 : -2), 0);
    }
    // In a window drawing to the front buffer, or full screen to the back.
    virtual bool Windowed() const { return false; }
    void TearDown() override {
        Screen::TearDown();
        pf::ResetDirect3DSettings();
    }
    int Solid(int w, int h, uint32_t argb) {
        std::vector<uint32_t> px(size_t(w) * h, argb);
        return Graph(w, h, px);
    }
    int Graph(int w, int h, const std::vector<uint32_t>& px) {
        GraphImage image{};
        ColorFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        image.width = w, image.height = h, image.pitch = w * 4;
        image.pixels = const_cast<uint32_t*>(px.data());
        return BuildGraphFromGraphImage(&image, 1);
    }
    // The whole back buffer as 0x00RRGGBB.
    std::vector<uint32_t> Screen32() {
        EndCurrentScene();
        const pf::Surface* s = GScreen.BackSurface;
        std::vector<uint32_t> out(size_t(640 * 480));
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                uint32_t v;
                std::memcpy(&v, s->Pixels() + size_t(y) * size_t(s->Pitch()) + size_t(x) * 4, 4);
                out[size_t(y * 640 + x)] = v & 0xFFFFFF;
            }
        return out;
    }
    void Clear(uint32_t rgb) {
        int pitch = 0;
        void* bits = nullptr;
        ASSERT_EQ(LockGraphPixels(-2, &pitch, &bits), 0);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &rgb, 4);
        ASSERT_EQ(UnlockGraphPixels(-2), 0);
    }
    void Journal() {
        EndCurrentScene();
        pf::DeviceJournal().clear();
        pf::D3DSettings().journal = true;
    }
    std::vector<pf::DeviceCall> Draws() {
        EndCurrentScene();
        std::vector<pf::DeviceCall> out;
        for (const pf::DeviceCall& c : pf::DeviceJournal())
            if (c.op == "DrawPrimitive" || c.op == "DrawIndexedPrimitive") out.push_back(c);
        return out;
    }
};

}  // namespace quadtest
