// The fixture of the Direct3D primitive, read-back and text suites: the GL
// device offered, the library started at a chosen depth and drawing into
// the back buffer, the device journal, and readers of the back buffer.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "platform/d3d/d3d.h"
#include "support/screen_fixture.h"

namespace d3dtest {

namespace pf = platform;

struct Vertex {
    float x, y;
    uint32_t diffuse;
    bool operator==(const Vertex& o) const { return x == o.x && y == o.y && diffuse == o.diffuse; }
};

// One untextured device draw: its primitive type and vertices.
struct Sent {
    uint32_t type;
    std::vector<Vertex> v;
};

class D3DScreen : public screentest::Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        pf::ResetDirect3DSettings();
        pf::D3DSettings().available = true;
    }
    void TearDown() override {
        Screen::TearDown();
        pf::ResetDirect3DSettings();
    }
    void Begin(int bits, bool windowed = false) {
        Start(windowed, 32, 640, 480, bits);
        ASSERT_TRUE(IsDirect3DUsable());
        ASSERT_EQ(ChangeDrawScreen(-2), 0);
    }
    void Record() {
        pf::D3DSettings().journal = true;
        pf::DeviceJournal().clear();
    }
    // The untextured draws since the journal was last cleared.
    static std::vector<Sent> Draws() {
        std::vector<Sent> out;
        for (const auto& c : pf::DeviceJournal()) {
            if (c.op != "DrawPrimitive" || c.b != 0x44) continue;
            Sent s{c.a, {}};
            for (size_t i = 0; i + 20 <= c.data.size(); i += 20) {
                ScreenColorVertex v;
                std::memcpy(&v, c.data.data() + i, sizeof v);
                s.v.push_back(Vertex{v.x, v.y, v.diffuse});
            }
            out.push_back(s);
        }
        pf::DeviceJournal().clear();
        return out;
    }
    // Random colours written through the lock over [0, w) x [0, h) of a
    // 32-bit back buffer; returns them row by row.
    static std::vector<uint32_t> Scatter(int w, int h, std::mt19937& rng) {
        std::vector<uint32_t> out(size_t(w) * size_t(h));
        int pitch = 0;
        void* bits = nullptr;
        if (LockGraphPixels(-2, &pitch, &bits) != 0) return out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t v = rng() & 0xFFFFFF;
                std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &v, 4);
                out[size_t(y) * size_t(w) + size_t(x)] = v;
            }
        UnlockGraphPixels(-2);
        return out;
    }
    // A back-buffer pixel as its raw value (16 or 32 bits).
    static uint32_t Pixel(int x, int y) {
        EndCurrentScene();
        const pf::Surface* s = GScreen.BackSurface;
        uint32_t v = 0;
        std::memcpy(&v, s->Pixels() + size_t(y) * size_t(s->Pitch()) + size_t(x) * size_t(s->Bits() / 8),
                    size_t(s->Bits() / 8));
        return s->Bits() == 32 ? v & 0xFFFFFF : v;
    }
};

}  // namespace d3dtest
