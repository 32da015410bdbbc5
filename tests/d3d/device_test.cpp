// The 3D device over GL, driven as the library drives it: textured quads of
// screen vertices into memory surfaces, checked against a model of the
// device's arithmetic rounded at each stage, and the hand-over between the
// GL picture and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/display/display.h"
#include "platform/host/host_gl.h"

namespace pf = platform;

namespace {

// One screen vertex as DrawPrimitive reads it: position, rhw, packed diffuse colour and one
// texture coordinate pair; the journal test reads recorded draw data back in this same layout, so
// field order and size matter.
struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// The alpha-pixels flag is set only when the alpha mask is non-zero, so kXrgb32 and kRgb565 carry
// DDPF_RGB alone while kArgb32 also carries DDPF_ALPHAPIXELS.
pf::PixelFormat Format(uint32_t bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return pf::PixelFormat{
        sizeof(pf::PixelFormat), pf::DDPF_RGB | (a ? pf::DDPF_ALPHAPIXELS : 0u), 0, bits, r, g, b, a};
}
const pf::PixelFormat kArgb32 = Format(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF);
const pf::PixelFormat kXrgb32 = Format(32, 0, 0xFF0000, 0xFF00, 0xFF);
const pf::PixelFormat kRgb565 = Format(16, 0, 0xF800, 0x07E0, 0x1F);

// Each test gets a fresh DirectDraw and Direct3D object; the device is made lazily by the first
// Target call and bound to that surface.
class Device : public ::testing::Test {
protected:
    // The global display and Direct3D settings are reset before anything is created, and
    // availability is forced on because QueryDirect3D fails while it is off, as the last test
    // shows.
    void SetUp() override {
        pf::ResetDisplayDevice();
        pf::ResetDirect3DSettings();
        pf::D3DSettings().available = true;
        ASSERT_EQ(pf::DirectDrawCreate(&dd_), pf::DD_OK);
        ASSERT_EQ(dd_->Initialize(nullptr), pf::DD_OK);
        ASSERT_EQ(pf::QueryDirect3D(dd_, &d3d_), pf::DD_OK);
    }
    // Objects are released in the reverse order of creation, device first, and the globals are
    // reset again so settings a test changed (journal, failCall, tnlHal, bit depths) do not reach
    // the next test.
    void TearDown() override {
        if (device_) device_->Release();
        for (pf::Surface* s : surfaces_) s->Release();
        if (d3d_) d3d_->Release();
        if (dd_) dd_->Release();
        pf::ResetDirect3DSettings();
        pf::ResetDisplayDevice();
    }
    // Every surface made here is pushed onto surfaces_ and released in TearDown, so tests never
    // release their own surfaces.
    pf::Surface* Make(int w, int h, const pf::PixelFormat& format, uint32_t caps) {
        pf::SurfaceDesc d{};
        d.size = sizeof d;
        d.flags = pf::DDSD_CAPS | pf::DDSD_WIDTH | pf::DDSD_HEIGHT | pf::DDSD_PIXELFORMAT;
        d.width = uint32_t(w), d.height = uint32_t(h);
        d.pixelFormat = format;
        d.caps.caps = caps;
        pf::Surface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s), pf::DD_OK);
        surfaces_.push_back(s);
        return s;
    }
    // Only the first target while device_ is null gets the device; later calls make plain
    // 3D-capable surfaces that the device does not draw into.
    pf::Surface* Target(int w, int h, const pf::PixelFormat& format) {
        pf::Surface* t = Make(w, h, format, pf::DDSCAPS_OFFSCREENPLAIN | pf::DDSCAPS_3DDEVICE);
        if (!device_) {
            EXPECT_EQ(d3d_->CreateDevice(pf::IID_Direct3DHALDevice, t, &device_), pf::DD_OK);
        }
        return t;
    }
    pf::Surface* Texture(int w, int h, const pf::PixelFormat& format) {
        return Make(w, h, format, pf::DDSCAPS_TEXTURE);
    }
    // A quad covering [x, x + w) x [y, y + h) of the target with the whole
    // texture, placed as the library places graph quads.
    void Quad(int x, int y, int w, int h, uint32_t diffuse) {
        // Corners sit half a pixel up and left so pixel centres on whole positions fall inside:
        // Quad(5, 3, 16, 16) gives l = 4.5, r = 20.5, covering pixels 5..20 and rows 3..18.
        float l = float(x) - 0.5f, t = float(y) - 0.5f, r = l + float(w), b = t + float(h);
        // Strip order top-left, top-right, bottom-left, bottom-right, with u and v running 0 to 1
        // so the whole texture spans the quad.
        Vertex v[4] = {{l, t, 0, 1, diffuse, 0, 0},
                       {r, t, 0, 1, diffuse, 1, 0},
                       {l, b, 0, 1, diffuse, 0, 1},
                       {r, b, 0, 1, diffuse, 1, 1}};
        ASSERT_EQ(device_->DrawPrimitive(pf::D3DPT_TRIANGLESTRIP, 0x144, v, 4, 0), pf::DD_OK);
    }
    // ASSERT inside a void helper ends only the helper on failure, so the calling test carries on
    // after a refused state.
    void Set(uint32_t state, uint32_t value) { ASSERT_EQ(device_->SetRenderState(state, value), pf::DD_OK); }
    // Stage always addresses texture stage 0, the only stage these tests use.
    void Stage(uint32_t type, uint32_t value) { ASSERT_EQ(device_->SetTextureStageState(0, type, value), pf::DD_OK); }

    // Owned references released in TearDown; device_ stays null until a Target call creates it.
    pf::DirectDraw* dd_ = nullptr;
    pf::Direct3D7* d3d_ = nullptr;
    pf::Direct3DDevice7* device_ = nullptr;
    std::vector<pf::Surface*> surfaces_;
};

// Reads through Pitch as the row stride and memcpy to avoid unaligned access: with pitch 128,
// pixel (3, 2) starts at byte 2*128 + 3*4 = 268.
uint32_t Get32(const pf::Surface* s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s->Pixels() + size_t(y) * size_t(s->Pitch()) + size_t(x) * 4, 4);
    return v;
}
uint16_t Get16(const pf::Surface* s, int x, int y) {
    uint16_t v;
    std::memcpy(&v, s->Pixels() + size_t(y) * size_t(s->Pitch()) + size_t(x) * 2, 2);
    return v;
}
// The values depend on the generator's state, so the order of Fill32 calls on one generator
// decides each surface's contents.
void Fill32(pf::Surface* s, std::mt19937& rng, uint32_t orMask = 0) {
    uint8_t* p = s->MutablePixels();
    for (int y = 0; y < s->Height(); ++y)
        for (int x = 0; x < s->Width(); ++x) {
            uint32_t v = rng() | orMask;
            std::memcpy(p + size_t(y) * size_t(s->Pitch()) + size_t(x) * 4, &v, 4);
        }
}
// Shift 0, 8 and 16 pick blue, green and red of an XRGB or ARGB value, 24 picks alpha:
// Ch(0x80FF4020, 16) is 0xFF.
int Ch(uint32_t v, int shift) { return int((v >> shift) & 0xFF); }
// Halves round up: Round(2.5) is 3 and Round(-0.5) is 0, matching the model's rounding at each
// stage.
int Round(double v) { return int(std::floor(v + 0.5)); }

// Needs a GL context to be creatable and expects the software renderer's name in the renderer
// string.
TEST(DeviceRenderer, HeadlessRunsOnLlvmpipe) {
    ASSERT_TRUE(pf::CurrentHostGl().CreateContext());
    EXPECT_NE(std::string(pf::CurrentHostGl().Renderer()).find("llvmpipe"), std::string::npos)
        << pf::CurrentHostGl().Renderer();
}

// Modes none, alpha and add at 32 bits against the model: S = round(s*b/255),
// A = round(a*p/255), out = round((S*A + d*(255-A))/255),
// add = min(255, round(d + S*A/255)); none writes S.
TEST_F(Device, BlendModesMatchTheModelAt32Bits) {
    // A fixed seed keeps the texture and every case's background the same from run to run.
    std::mt19937 rng(7);
    struct Case {
        const char* name;
        bool blend;
        uint32_t src, dest;
        int bright, param;
    };
    // param becomes the diffuse alpha and bright the diffuse grey; the none cases leave blending
    // off, so their source and destination factors are never used.
    const Case cases[] = {{"none", false, 0, 0, 255, 255},
                          {"none, bright", false, 0, 0, 128, 255},
                          {"alpha", true, pf::D3DBLEND_SRCALPHA, pf::D3DBLEND_INVSRCALPHA, 255, 200},
                          {"alpha, bright", true, pf::D3DBLEND_SRCALPHA, pf::D3DBLEND_INVSRCALPHA, 77, 128},
                          {"add", true, pf::D3DBLEND_SRCALPHA, pf::D3DBLEND_ONE, 200, 160}};
    // A 32 x 24 target leaves a border on every side of the 16 x 16 quad at (5, 3), so pixels
    // outside it can be checked as untouched.
    pf::Surface* target = Target(32, 24, kXrgb32);
    pf::Surface* tex = Texture(16, 16, kArgb32);
    Fill32(tex, rng);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is refilled for each case, so each case blends over a fresh random
        // background.
        Fill32(target, rng);
        std::vector<uint32_t> before(size_t(32 * 24));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) before[size_t(y * 32 + x)] = Get32(target, x, y);
        // All state is set again for each case because the previous case changed it.
        ASSERT_EQ(device_->SetTexture(0, tex), pf::DD_OK);
        Set(pf::D3DRENDERSTATE_ALPHABLENDENABLE, c.blend);
        Set(pf::D3DRENDERSTATE_SRCBLEND, c.src);
        Set(pf::D3DRENDERSTATE_DESTBLEND, c.dest);
        // Texture times diffuse for colour and alpha is what the model's S = round(s*b/255) and A
        // = round(a*p/255) stand for.
        Stage(pf::D3DTSS_COLOROP, pf::D3DTOP_MODULATE);
        Stage(pf::D3DTSS_COLORARG1, pf::D3DTA_TEXTURE);
        Stage(pf::D3DTSS_COLORARG2, pf::D3DTA_DIFFUSE);
        Stage(pf::D3DTSS_ALPHAOP, pf::D3DTOP_MODULATE);
        Stage(pf::D3DTSS_ALPHAARG1, pf::D3DTA_TEXTURE);
        Stage(pf::D3DTSS_ALPHAARG2, pf::D3DTA_DIFFUSE);
        const uint32_t b = uint32_t(c.bright);
        // Packs param into alpha and bright into red, green and blue: the "alpha, bright" case
        // gives 0x804D4D4D.
        Quad(5, 3, 16, 16, uint32_t(c.param) << 24 | b << 16 | b << 8 | b);
        int worst = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                uint32_t d = before[size_t(y * 32 + x)], got = Get32(target, x, y);
                // Same pixel range the quad covers, 5..20 by 3..18.
                bool inside = x >= 5 && x < 21 && y >= 3 && y < 19;
                if (!inside) {
                    // Only red, green and blue are compared because the top byte of an XRGB target
                    // carries no colour.
                    ASSERT_EQ(got & 0xFFFFFF, d & 0xFFFFFF) << x << "," << y;
                    continue;
                }
                // The quad is the texture's size, so pixel (x, y) takes texel (x - 5, y - 3) with
                // no scaling.
                uint32_t s = Get32(tex, x - 5, y - 3);
                // Worked example: texel alpha 200 with param 200 gives round(156.86) = 157.
                int A = Round(Ch(s, 24) * c.param / 255.0);
                for (int shift : {0, 8, 16}) {
                    int S = Round(Ch(s, shift) * c.bright / 255.0), D = Ch(d, shift), want;
                    if (!c.blend)
                        want = S;
                    else if (c.dest == pf::D3DBLEND_ONE)
                        want = std::min(255, Round(D + S * A / 255.0));
                    else
                        want = Round((S * A + D * (255 - A)) / 255.0);
                    // The largest channel deviation over the quad, allowed up to 1 for differences
                    // in rounding.
                    worst = std::max(worst, std::abs(Ch(got, shift) - want));
                }
            }
        EXPECT_LE(worst, 1);
    }
}

// A keyed texel is left out by its whole value, unfiltered, even where
// bilinear filtering mixes it with its neighbours.
TEST_F(Device, ColourKeyDiscardsTheUnfilteredTexel) {
    // The 8 x 8 quad magnifies the 4 x 4 texture by two, so each texel covers a 2 x 2 block of
    // pixels.
    pf::Surface* target = Target(8, 8, kXrgb32);
    pf::Surface* tex = Texture(4, 4, kXrgb32);
    uint8_t* p = tex->MutablePixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Checkerboard: texels whose x + y is odd hold the key colour.
            uint32_t v = (x + y) % 2 ? 0xFF00FF : 0x204060;
            std::memcpy(p + y * tex->Pitch() + x * 4, &v, 4);
        }
    // Equal low and high values key exactly one colour.
    pf::ColorKey key{0xFF00FF, 0xFF00FF};
    ASSERT_EQ(tex->SetColorKey(pf::DDCKEY_SRCBLT, &key), pf::DD_OK);
    // Every byte 0x11, so a pixel the draw leaves out reads 0x111111 in its colour bits.
    std::memset(target->MutablePixels(), 0x11, size_t(target->Pitch()) * 8);
    ASSERT_EQ(device_->SetTexture(0, tex), pf::DD_OK);
    Set(pf::D3DRENDERSTATE_COLORKEYENABLE, 1);
    Stage(pf::D3DTSS_COLOROP, pf::D3DTOP_MODULATE);
    Stage(pf::D3DTSS_COLORARG1, pf::D3DTA_TEXTURE);
    Stage(pf::D3DTSS_COLORARG2, pf::D3DTA_DIFFUSE);
    // Linear filtering with clamping blends keyed texels into neighbouring samples, which is why
    // the test needs it: keyed blocks must still be dropped whole.
    Stage(pf::D3DTSS_MAGFILTER, pf::D3DTFG_LINEAR);
    Stage(pf::D3DTSS_MINFILTER, pf::D3DTFN_LINEAR);
    Stage(pf::D3DTSS_ADDRESS, pf::D3DTADDRESS_CLAMP);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Pixel (x, y) lies over texel (x/2, y/2), so the block's parity tells whether that
            // texel is keyed.
            bool keyed = (x / 2 + y / 2) % 2;
            uint32_t got = Get32(target, x, y) & 0xFFFFFF;
            if (keyed)
                EXPECT_EQ(got, 0x111111u) << x << "," << y;
            else
                EXPECT_NE(got, 0x111111u) << x << "," << y;
        }
}

// A 16-bit 5:6:5 target keeps an opaque 5:6:5 texture exactly, and the
// GL picture comes down into memory with the layout's own bits.
TEST_F(Device, Opaque565CopiesExactly) {
    std::mt19937 rng(3);
    pf::Surface* target = Target(16, 16, kRgb565);
    pf::Surface* tex = Texture(16, 16, kRgb565);
    uint8_t* p = tex->MutablePixels();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Keeps the low 16 bits of each random value, any 5:6:5 pattern.
            uint16_t v = uint16_t(rng());
            std::memcpy(p + y * tex->Pitch() + x * 2, &v, 2);
        }
    ASSERT_EQ(device_->SetTexture(0, tex), pf::DD_OK);
    Stage(pf::D3DTSS_COLOROP, pf::D3DTOP_MODULATE);
    Stage(pf::D3DTSS_COLORARG1, pf::D3DTA_TEXTURE);
    Stage(pf::D3DTSS_COLORARG2, pf::D3DTA_DIFFUSE);
    // White diffuse leaves each texel unchanged under modulation, so a one-to-one quad must
    // reproduce the texture bit for bit.
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(Get16(target, x, y), Get16(tex, x, y)) << x << "," << y;
}

// Memory and GL writes alternate on one surface: each side's writes survive
// the other's, and a lost surface's GL picture is dropped with its memory.
TEST_F(Device, MemoryAndGlWritesAlternate) {
    pf::Surface* target = Target(8, 8, kXrgb32);
    // Zeroed memory lets untouched pixels be checked for 0, alpha byte included.
    std::memset(target->MutablePixels(), 0, size_t(target->Pitch()) * 8);
    // One-pixel quad with no texture whose colour comes straight from the diffuse argument, so
    // pixel (x, y) takes the vertex colour exactly.
    auto box = [&](int x, int y, uint32_t colour) {
        ASSERT_EQ(device_->SetTexture(0, nullptr), pf::DD_OK);
        Stage(pf::D3DTSS_COLOROP, pf::D3DTOP_SELECTARG2);
        Stage(pf::D3DTSS_COLORARG2, pf::D3DTA_DIFFUSE);
        float l = float(x) - 0.5f, t = float(y) - 0.5f;
        Vertex v[4] = {{l, t, 0, 1, colour, 0, 0},
                       {l + 1, t, 0, 1, colour, 0, 0},
                       {l, t + 1, 0, 1, colour, 0, 0},
                       {l + 1, t + 1, 0, 1, colour, 0, 0}};
        ASSERT_EQ(device_->DrawPrimitive(pf::D3DPT_TRIANGLESTRIP, 0x144, v, 4, 0), pf::DD_OK);
    };
    // Writes through Lock of the whole surface, stepping rows by the pitch Lock returns.
    auto lockWrite = [&](int x, int y, uint32_t colour) {
        pf::SurfaceDesc d{};
        d.size = sizeof d;
        ASSERT_EQ(target->Lock(nullptr, &d, pf::DDLOCK_WAIT, nullptr), pf::DD_OK);
        std::memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch + x * 4, &colour, 4);
        target->Unlock(nullptr);
    };
    // GL draw, CPU write, GL draw, colour fill, GL draw in turn; the reads below go through
    // memory, so each GL result must have come down without losing the writes made between.
    box(1, 1, 0xFF0000FF);
    lockWrite(2, 2, 0x00FF00);
    // Diffuse is 0xAARRGGBB, so 0xFFFF0000 stores red as 0xFF0000.
    box(3, 3, 0xFFFF0000);
    // The fill value is raw in the surface's layout, here blue 0xAA.
    pf::BltFx fx{0x0000AA};
    pf::RECT r{4, 4, 5, 5};
    ASSERT_EQ(target->Blt(&r, nullptr, nullptr, pf::DDBLT_COLORFILL, &fx), pf::DD_OK);
    box(5, 5, 0xFFFFFFFF);
    EXPECT_EQ(Get32(target, 1, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Get32(target, 2, 2) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Get32(target, 3, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Get32(target, 4, 4) & 0xFFFFFF, 0x0000AAu);
    EXPECT_EQ(Get32(target, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Get32(target, 0, 0), 0u);
    // Another surface copies from the GL picture.
    pf::Surface* copy = Make(8, 8, kXrgb32, pf::DDSCAPS_OFFSCREENPLAIN);
    box(6, 6, 0xFF123456);
    // Copies straight after a GL draw, so the source's GL picture must reach the copy.
    ASSERT_EQ(copy->BltFast(0, 0, target, nullptr, 0), pf::DD_OK);
    EXPECT_EQ(Get32(copy, 6, 6) & 0xFFFFFF, 0x123456u);
    // Loss: the restored surface holds zeros, not the GL picture.
    box(7, 7, 0xFF654321);
    // After loss and restore both the last GL draw and an older one read 0.
    target->MarkLost();
    ASSERT_EQ(target->Restore(), pf::DD_OK);
    EXPECT_EQ(Get32(target, 7, 7), 0u);
    EXPECT_EQ(Get32(target, 1, 1), 0u);
}

// Where the two pictures meet: a colour fill of a surface whose GL picture
// is current is done in GL (nothing comes down or goes up for it), a CPU
// write sends up only the rectangle it wrote at the next GL use, and a fill
// that would cover memory written outside it is done in memory. Each step's
// pixels are checked against a memory model of the surface.
TEST_F(Device, FillsStayInGlAndWritesSendOnlyTheirArea) {
    // fill is raw in the surface's bits, box is the diffuse colour, boxStored is how the surface
    // stores that colour: 0xFF0000FF is blue, 0x001F in 5:6:5.
    struct Layout {
        pf::PixelFormat format;
        uint32_t fill, box;  // a raw fill value; the box colour as 0xAARRGGBB and as stored
        uint32_t boxStored;
    };
    const Layout layouts[] = {{kXrgb32, 0x00A0B0C0u, 0xFF102030u, 0x102030u}, {kRgb565, 0xF81Fu, 0xFF0000FFu, 0x001Fu}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.format.rgbBitCount);
        // Drops the previous layout's device so Target makes a new one bound to this layout's
        // surface.
        if (device_) device_->Release(), device_ = nullptr;
        const int W = 64, H = 32, bytes = int(l.format.rgbBitCount / 8);
        pf::Surface* target = Target(W, H, l.format);
        ASSERT_NE(device_, nullptr);
        std::mt19937 rng(3);
        std::vector<uint32_t> model(size_t(W * H));
        uint8_t* mem = target->MutablePixels();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Masked to 24 bits at 32 bits because check compares only the colour bits of each
                // pixel.
                uint32_t v = rng() & (bytes == 4 ? 0xFFFFFFu : 0xFFFFu);
                std::memcpy(mem + y * target->Pitch() + x * bytes, &v, size_t(bytes));
                model[size_t(y * W + x)] = v;
            }
        // Counts wrong pixels instead of asserting each one, giving one message per step.
        auto check = [&](const char* step) {
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    uint32_t v = bytes == 4 ? Get32(target, x, y) & 0xFFFFFF : Get16(target, x, y);
                    wrong += v != model[size_t(y * W + x)];
                }
            EXPECT_EQ(wrong, 0) << step;
        };
        auto box = [&](int x, int y, int w, int h) {
            ASSERT_EQ(device_->SetTexture(0, nullptr), pf::DD_OK);
            Stage(pf::D3DTSS_COLOROP, pf::D3DTOP_SELECTARG2);
            Stage(pf::D3DTSS_COLORARG2, pf::D3DTA_DIFFUSE);
            float left = float(x) - 0.5f, top = float(y) - 0.5f, r = left + float(w), b = top + float(h);
            Vertex v[4] = {{left, top, 0, 1, l.box, 0, 0},
                           {r, top, 0, 1, l.box, 0, 0},
                           {left, b, 0, 1, l.box, 0, 0},
                           {r, b, 0, 1, l.box, 0, 0}};
            ASSERT_EQ(device_->DrawPrimitive(pf::D3DPT_TRIANGLESTRIP, 0x144, v, 4, 0), pf::DD_OK);
            for (int yy = y; yy < y + h; ++yy)
                for (int xx = x; xx < x + w; ++xx) model[size_t(yy * W + xx)] = l.boxStored;
        };
        // The model clips the rectangle to the surface, so a fill reaching past every edge sets
        // every pixel.
        auto fill = [&](pf::RECT r, uint32_t value) {
            pf::BltFx fx{value};
            ASSERT_EQ(target->Blt(&r, nullptr, nullptr, pf::DDBLT_COLORFILL, &fx), pf::DD_OK);
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, H); ++y)
                for (int x = std::max(r.left, 0); x < std::min(r.right, W); ++x) model[size_t(y * W + x)] = value;
        };
        // The locked pointer starts at the rectangle's top-left, so writes use offsets within it
        // while the model adds r.left and r.top.
        auto lockWrite = [&](pf::RECT r, uint32_t value) {
            pf::SurfaceDesc d{};
            d.size = sizeof d;
            ASSERT_EQ(target->Lock(&r, &d, pf::DDLOCK_WAIT, nullptr), pf::DD_OK);
            for (int y = 0; y < r.bottom - r.top; ++y)
                for (int x = 0; x < r.right - r.left; ++x) {
                    std::memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch + x * bytes, &value, size_t(bytes));
                    model[size_t((r.top + y) * W + r.left + x)] = value;
                }
            ASSERT_EQ(target->Unlock(nullptr), pf::DD_OK);
        };
        // The counts only grow, so each check compares differences from a snapshot.
        const pf::SurfaceGlCounts start = pf::GlTransferCounts();
        // The first GL draw sends the whole surface up.
        box(2, 2, 4, 4);
        // 64 * 32 = 2048 pixels on the first upload.
        EXPECT_EQ(pf::GlTransferCounts().uploadedPixels - start.uploadedPixels, W * H);
        // GL is current: fills of part and of the whole stay there.
        pf::SurfaceGlCounts before = pf::GlTransferCounts();
        fill(pf::RECT{10, 4, 30, 20}, l.fill);
        box(12, 6, 3, 3);
        EXPECT_EQ(pf::GlTransferCounts().fills - before.fills, 1);
        EXPECT_EQ(pf::GlTransferCounts().uploads, before.uploads);
        EXPECT_EQ(pf::GlTransferCounts().downloads, before.downloads);
        check("fill in GL");
        // A locked rectangle comes down with the rest and goes up alone.
        lockWrite(pf::RECT{40, 10, 45, 13}, 0x1234u);
        before = pf::GlTransferCounts();
        box(50, 20, 2, 2);
        EXPECT_EQ(pf::GlTransferCounts().uploadedPixels - before.uploadedPixels, 5 * 3);
        check("locked rectangle");
        // Two written rectangles go up as the box around both; a copy from
        // another surface counts like a lock.
        pf::Surface* other = Make(8, 8, l.format, pf::DDSCAPS_OFFSCREENPLAIN);
        // Every byte 0x5A, giving 0x5A5A5A at 32 bits and 0x5A5A at 16 bits after the copy.
        std::memset(other->MutablePixels(), 0x5A, size_t(other->Pitch()) * 8);
        lockWrite(pf::RECT{0, 0, 2, 1}, 0x4321u);
        pf::RECT from{0, 0, 4, 4};
        ASSERT_EQ(target->BltFast(6, 26, other, &from, 0), pf::DD_OK);
        const uint32_t copied = bytes == 4 ? 0x5A5A5Au : 0x5A5Au;
        for (int y = 26; y < 30; ++y)
            for (int x = 6; x < 10; ++x) model[size_t(y * W + x)] = copied;
        before = pf::GlTransferCounts();
        box(60, 0, 1, 1);
        // The bounding box of (0,0)-(2,1) and (6,26)-(10,30) runs x 0..10 and y 0..30: 10 * 30 =
        // 300 pixels.
        EXPECT_EQ(pf::GlTransferCounts().uploadedPixels - before.uploadedPixels, 10 * 30);
        check("two rectangles");
        // Memory written outside a fill: the fill is done in memory; memory
        // written inside it only: in GL.
        lockWrite(pf::RECT{0, 30, 3, 32}, 0x0F0Fu);
        before = pf::GlTransferCounts();
        fill(pf::RECT{20, 20, 40, 32}, l.fill);
        EXPECT_EQ(pf::GlTransferCounts().fills, before.fills);
        check("fill in memory");
        // A GL draw sends the pending writes up, leaving GL current before the next lock.
        box(0, 0, 1, 1);
        lockWrite(pf::RECT{22, 22, 24, 24}, 0x0F0Fu);
        before = pf::GlTransferCounts();
        // The lock at (22,22)-(24,24) lies inside this fill, so it is done in GL without another
        // upload at the next draw.
        fill(pf::RECT{-5, -5, W + 5, H + 5}, l.fill);
        box(1, 1, 2, 2);
        EXPECT_EQ(pf::GlTransferCounts().fills - before.fills, 1);
        EXPECT_EQ(pf::GlTransferCounts().uploads, before.uploads);
        check("whole fill in GL");
    }
}

// The journal records what is sent, with the vertices of each draw, and a
// named call fails once.
TEST_F(Device, JournalAndRefusedCalls) {
    pf::Surface* target = Target(4, 4, kXrgb32);
    // Turned on after the device exists, so the journal holds only the four calls below.
    pf::D3DSettings().journal = true;
    ASSERT_EQ(device_->BeginScene(), pf::DD_OK);
    Set(pf::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    Quad(0, 0, 2, 2, 0xFF00FF00);
    ASSERT_EQ(device_->EndScene(), pf::DD_OK);
    const auto& j = pf::DeviceJournal();
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[0].op, "BeginScene");
    EXPECT_EQ(j[1].op, "SetRenderState");
    EXPECT_EQ(j[1].a, uint32_t(pf::D3DRENDERSTATE_ALPHABLENDENABLE));
    EXPECT_EQ(j[2].op, "DrawPrimitive");
    // Field c of the draw entry holds the vertex count.
    EXPECT_EQ(j[2].c, 4u);
    ASSERT_EQ(j[2].data.size(), 4 * sizeof(Vertex));
    Vertex v3;
    // The fourth vertex is the bottom-right corner: -0.5 + 2 = 1.5.
    std::memcpy(&v3, j[2].data.data() + 3 * sizeof(Vertex), sizeof v3);
    EXPECT_FLOAT_EQ(v3.x, 1.5f);
    EXPECT_EQ(j[3].op, "EndScene");
    // The named call fails on its next use only; the repeat succeeds.
    pf::D3DSettings().failCall = "SetTexture";
    EXPECT_NE(device_->SetTexture(0, nullptr), pf::DD_OK);
    EXPECT_EQ(device_->SetTexture(0, nullptr), pf::DD_OK);
    // Pixel (0, 0) is inside the drawn quad and holds the diffuse green.
    EXPECT_EQ(Get32(target, 0, 0) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(Device, OffersWhatTheSettingsAllow) {
    struct Found {
        int devices = 0;
        uint32_t depths = 0;
    } found;
    // Counts each offered device and ORs together the render depths they offer.
    auto count = [](const char*, const char*, pf::DeviceDesc7* d, void* c) -> pf::HRESULT {
        auto* f = static_cast<Found*>(c);
        ++f->devices;
        f->depths |= d->renderBitDepths;
        return pf::DDENUMRET_OK;
    };
    ASSERT_EQ(d3d_->EnumDevices(count, &found), pf::DD_OK);
    // Default settings offer two devices covering 16 and 32 bits.
    EXPECT_EQ(found.devices, 2);
    EXPECT_EQ(found.depths, pf::DDBD_16 | pf::DDBD_32);
    // Turning off tnlHal leaves one device, and depths are limited to 32 bits.
    pf::D3DSettings().tnlHal = false;
    pf::D3DSettings().renderBitDepths = pf::DDBD_32;
    found = Found{};
    ASSERT_EQ(d3d_->EnumDevices(count, &found), pf::DD_OK);
    EXPECT_EQ(found.devices, 1);
    EXPECT_EQ(found.depths, pf::DDBD_32);
    pf::Surface* t16 = Make(4, 4, kRgb565, pf::DDSCAPS_OFFSCREENPLAIN | pf::DDSCAPS_3DDEVICE);
    pf::Direct3DDevice7* refused = nullptr;
    // A 16-bit target is refused once only 32-bit rendering is offered.
    EXPECT_NE(d3d_->CreateDevice(pf::IID_Direct3DHALDevice, t16, &refused), pf::DD_OK);
    std::vector<pf::PixelFormat> formats;
    // device_ is still null, so this makes the device on a 32-bit target.
    Target(4, 4, kXrgb32);
    auto collect = [](pf::PixelFormat* f, void* c) -> pf::HRESULT {
        static_cast<std::vector<pf::PixelFormat>*>(c)->push_back(*f);
        return pf::DDENUMRET_OK;
    };
    ASSERT_EQ(device_->EnumTextureFormats(collect, &formats), pf::DD_OK);
    // Seven formats in a fixed order: entry 0 has red 0xF800, entry 4 alpha 0xF000, entry 6 alpha
    // 0xFF000000.
    ASSERT_EQ(formats.size(), 7u);
    EXPECT_EQ(formats[0].redMask, 0xF800u);
    EXPECT_EQ(formats[4].alphaMask, 0xF000u);
    EXPECT_EQ(formats[6].alphaMask, 0xFF000000u);
    // With Direct3D unavailable, the query for the Direct3D object fails.
    pf::D3DSettings().available = false;
    pf::Direct3D7* none = nullptr;
    EXPECT_NE(pf::QueryDirect3D(dd_, &none), pf::DD_OK);
}

}  // namespace
