// The texture-format look-ups of the Direct3D half: which of the device's
// formats a texture of given flags is made in, their null answers while
// Direct3D is down (when fonts keep their glyphs in a DIB), and the copying
// of a rectangle's edges one pixel outward.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/surface_data.h"
#include "platform/window/window.h"
#include "tests/d3d/d3d_screen.h"

namespace {

using namespace d3dtest;

class Formats : public D3DScreen {};

pf::PixelFormat Rgb(uint32_t bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return pf::PixelFormat{
        sizeof(pf::PixelFormat), pf::DDPF_RGB | (a ? pf::DDPF_ALPHAPIXELS : 0u), 0, bits, r, g, b, a};
}

// What the device lists, and the format a texture of each kind and depth
// must be made in: the device's plain, alpha-channel (4 or 8 bits) and
// alpha-test (1 or 8 bits) formats, the 16-bit ones where it has no 32-bit.
struct Want {
    uint32_t bits, alphaMask, redMask;
};
struct Device {
    const char* name;
    std::vector<pf::PixelFormat> formats;  // empty: the standard list
    Want plain[2], alpha[2], test[2];      // [16-bit, 32-bit]
};

TEST_F(Formats, FlagsSelectTheDevicesFormat) {
    const Device devices[] = {
        {"standard",
         {},
         {{16, 0, 0xF800}, {32, 0, 0xFF0000}},
         {{16, 0xF000, 0x0F00}, {32, 0xFF000000u, 0xFF0000}},
         {{16, 0x8000, 0x7C00}, {32, 0xFF000000u, 0xFF0000}}},
        {"16-bit only",
         {Rgb(16, 0, 0xF800, 0x07E0, 0x001F), Rgb(16, 0xF000, 0x0F00, 0x00F0, 0x000F),
          Rgb(16, 0x8000, 0x7C00, 0x03E0, 0x001F)},
         {{16, 0, 0xF800}, {16, 0, 0xF800}},
         {{16, 0xF000, 0x0F00}, {16, 0xF000, 0x0F00}},
         {{16, 0x8000, 0x7C00}, {16, 0xF000, 0x0F00}}},
    };
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        pf::D3DSettings().textureFormats = d.formats;
        Begin(32);
        for (int flags = 0; flags < 16; ++flags) {
            const int alphaCh = flags & 1, alphaTest = flags >> 1 & 1, bits32 = flags >> 2 & 1,
                      drawValid = flags >> 3 & 1;
            SCOPED_TRACE(testing::Message() << "alpha " << alphaCh << " test " << alphaTest << " 32-bit " << bits32
                                            << " draw " << drawValid);
            // A texture that is drawn to is plain; else alpha channel wins
            // over alpha test.
            const Want& want = (drawValid || (!alphaCh && !alphaTest)) ? d.plain[bits32]
                               : alphaCh                               ? d.alpha[bits32]
                                                                       : d.test[bits32];
            const ColorFormat* c = GetTextureColorFormat(alphaCh, alphaTest, bits32, drawValid);
            const pf::PixelFormat* p = GetTexturePixelFormat(alphaCh, alphaTest, bits32, drawValid);
            ASSERT_NE(c, nullptr);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(c->BitsPerPixel, want.bits);
            EXPECT_EQ(c->AlphaMask, want.alphaMask);
            EXPECT_EQ(c->RedMask, want.redMask);
            EXPECT_EQ(p->rgbBitCount, want.bits);
            EXPECT_EQ(p->alphaMask, want.alphaMask);
            EXPECT_EQ(p->redMask, want.redMask);
            // A creation format of any depth but 16 takes the 32-bit entry.
            for (const uint8_t depth : {uint8_t(bits32 ? 32 : 16), uint8_t(bits32 ? 24 : 16)}) {
                const SurfaceCreateFormat f{1, uint8_t(alphaCh), uint8_t(drawValid), 0, uint8_t(alphaTest), depth};
                EXPECT_EQ(SelectTextureColorFormat(&f), c);
                EXPECT_EQ(SelectTexturePixelFormat(&f), p);
            }
        }
        ShutDownLibrary();
        started_ = false;
        pf::ResetDirect3DSettings();
        pf::D3DSettings().available = true;
    }
}

// Fonts take a texture cache only where the device has the A4R4G4B4 and
// A1R5G5B5 formats; while Direct3D is down every look-up answers null and
// fonts keep their glyphs in a DIB.
TEST_F(Formats, NullWhileDirect3DIsDownAndFontsKeepTheirDib) {
    struct Case {
        const char* name;
        bool available;
        std::vector<pf::PixelFormat> formats;
        int textureCache;
    };
    const Case cases[] = {
        {"standard", true, {}, 1},
        {"no A4R4G4B4",
         true,
         {Rgb(16, 0, 0xF800, 0x07E0, 0x001F), Rgb(16, 0x8000, 0x7C00, 0x03E0, 0x001F),
          Rgb(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF)},
         0},
        {"down", false, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        pf::D3DSettings().available = k.available;
        pf::D3DSettings().textureFormats = k.formats;
        Start(false, 32, 640, 480, 32);
        ASSERT_EQ(IsDirect3DUsable(), k.available);
        const int font = CreateFontToHandle(nullptr, 16, 1, 0, 0, -1, -1);
        ASSERT_NE(font, -1);
        EXPECT_EQ(QueryFontHandleTextureCache(font), k.textureCache);
        if (!k.available) {
            const SurfaceCreateFormat f{1, 1, 0, 0, 0, 16};
            EXPECT_EQ(SelectTexturePixelFormat(&f), nullptr);
            EXPECT_EQ(SelectTextureColorFormat(&f), nullptr);
            for (int flags = 0; flags < 16; ++flags) {
                EXPECT_EQ(GetTexturePixelFormat(flags & 1, flags >> 1 & 1, flags >> 2 & 1, flags >> 3 & 1), nullptr);
                EXPECT_EQ(GetTextureColorFormat(flags & 1, flags >> 1 & 1, flags >> 2 & 1, flags >> 3 & 1), nullptr);
            }
        }
        ShutDownLibrary();
        started_ = false;
        pf::ResetDirect3DSettings();
    }
}

// Edges copied outward against a model: a pixel just outside the
// rectangle takes the nearest pixel inside it when every edge it lies
// beyond is chosen; nothing else changes.
TEST(TextureEdges, CopyEachChosenEdgeAndCorner) {
    constexpr int W = 9, H = 7;
    const pf::RECT rect{2, 2, 6, 5};  // x 2..5, y 2..4
    for (const int bpp : {2, 4}) {
        std::vector<uint8_t> before(size_t(W * H * bpp));
        for (size_t i = 0; i < before.size(); ++i) before[i] = uint8_t(i * 37 + 11);
        auto pixel = [&](const std::vector<uint8_t>& b, int x, int y) {
            uint32_t v = 0;
            std::memcpy(&v, b.data() + size_t((y * W + x) * bpp), size_t(bpp));
            return v;
        };
        for (int flags = 0; flags < 16; ++flags) {
            const int left = flags & 1, right = flags >> 1 & 1, top = flags >> 2 & 1, bottom = flags >> 3 & 1;
            SCOPED_TRACE(testing::Message() << bpp << " bytes, flags " << flags);
            std::vector<uint8_t> after = before;
            ASSERT_EQ(ExtendTextureEdges(after.data(), W * bpp, &rect, bpp, left, right, top, bottom), 0);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const bool xIn = x >= rect.left && x < rect.right, yIn = y >= rect.top && y < rect.bottom;
                    const bool xOk = xIn || (x == rect.left - 1 && left) || (x == rect.right && right);
                    const bool yOk = yIn || (y == rect.top - 1 && top) || (y == rect.bottom && bottom);
                    int sx = x, sy = y;
                    if (xOk && yOk) {
                        sx = std::min(std::max(x, int(rect.left)), int(rect.right) - 1);
                        sy = std::min(std::max(y, int(rect.top)), int(rect.bottom) - 1);
                    }
                    ASSERT_EQ(pixel(after, x, y), pixel(before, sx, sy)) << x << "," << y;
                }
        }
    }
    // An empty rectangle, or a pixel size other than 2 or 4, changes nothing.
    std::vector<uint8_t> buffer(size_t(W * H * 4));
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 13 + 5);
    const std::vector<uint8_t> kept = buffer;
    const pf::RECT empties[] = {{3, 2, 3, 5}, {2, 4, 6, 4}, {5, 2, 3, 5}};
    for (const pf::RECT& e : empties)
        for (const int bpp : {2, 4}) EXPECT_EQ(ExtendTextureEdges(buffer.data(), W * 4, &e, bpp, 1, 1, 1, 1), 0);
    EXPECT_EQ(ExtendTextureEdges(buffer.data(), W * 4, &rect, 3, 1, 1, 1, 1), 0);
    EXPECT_EQ(buffer, kept);
}

}  // namespace
