// The display platform layer and the screen's device side: devices and
// their log, the overlay probe, start-up faults, surface operations against
// a per-pixel model (plain, keyed, stretched and filled blits, flip chains,
// device-context copies), and the copy-method choice.
#include <random>
#include <vector>

#include "graphics/graphics_hooks.h"
#include "platform/window/keyboard.h"
#include "platform/window/window_constants.h"
#include "support/screen_fixture.h"

using namespace screentest;
namespace pf = platform;

namespace {

// A standalone display object for surface tests.
struct Display {
    // Display object created in the constructor and released in the destructor; every surface made
    // through Make belongs to it.
    pf::DirectDraw* dd = nullptr;
    // Creates the object, initializes it with no device GUID and sets normal cooperation with no
    // window, in that order; none of the three results is checked.
    Display() {
        pf::DirectDrawCreate(&dd);
        dd->Initialize(nullptr);
        dd->SetCooperativeLevel(nullptr, pf::DDSCL_NORMAL);
    }
    ~Display() { dd->Release(); }
    // Fills only the caps, width, height and pixel-format fields, with the format taken from the
    // depth; the default caps give an offscreen surface in system memory. A failed creation is
    // reported through EXPECT_EQ but the test goes on with a null pointer, and the caller releases
    // the surface.
    pf::Surface* Make(int w, int h, int bits, uint32_t caps = pf::DDSCAPS_OFFSCREENPLAIN | pf::DDSCAPS_SYSTEMMEMORY) {
        pf::SurfaceDesc d{};
        d.size = sizeof d;
        d.flags = pf::DDSD_CAPS | pf::DDSD_WIDTH | pf::DDSD_HEIGHT | pf::DDSD_PIXELFORMAT;
        d.width = uint32_t(w), d.height = uint32_t(h);
        d.caps.caps = caps;
        d.pixelFormat = pf::PixelFormatOfMode(bits, false);
        pf::Surface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s), pf::DD_OK);
        return s;
    }
};

// Copies Bits()/8 bytes at offset y * Pitch + x * bytes-per-pixel into the start of a zeroed word,
// so narrower pixels leave the upper bytes zero; at 16 bits with pitch 16, pixel (3, 2) is read
// from bytes 38 and 39.
uint32_t At(pf::Surface* s, int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, s->Pixels() + size_t(y) * s->Pitch() + size_t(x) * (s->Bits() / 8), size_t(s->Bits() / 8));
    return v;
}
// Mirror of At: only the first Bits()/8 bytes of v are written, so higher bits are dropped and
// callers mask values to the depth first.
void Set(pf::Surface* s, int x, int y, uint32_t v) {
    std::memcpy(s->MutablePixels() + size_t(y) * s->Pitch() + size_t(x) * (s->Bits() / 8), &v, size_t(s->Bits() / 8));
}

}  // namespace

// Plain and keyed copies of whole rows, as graph draws make them: every row
// length around the vector sizes, no key, keys of one value and of a range,
// at every depth (keys at 16 and 32 bits).
TEST_F(Screen, PlainAndKeyedCopiesOfLongRowsMatchAPixelModel) {
    Display d;
    std::mt19937 rng(5);
    // With low 1 above high 0, the model's test s < low || s > high holds for every value, because
    // each value is either below 1 or above 0.
    const pf::ColorKey kNoKey{1, 0};  // an empty range: nothing is skipped
    for (int bits : {8, 16, 24, 32})
        for (int w : {1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 67, 85, 255, 256, 257, 300})
            for (pf::ColorKey key : {kNoKey, pf::ColorKey{0x1234, 0x1234}, pf::ColorKey{0x1000, 0x3FFF}}) {
                const bool keyed = key.low <= key.high;
                // Keyed copies are exercised only at 16 and 32 bits; the keyless case runs at all
                // four depths.
                if (keyed && bits != 16 && bits != 32) continue;
                pf::Surface* src = d.Make(w, 2, bits);
                pf::Surface* dst = d.Make(w + 5, 3, bits);
                // 32 bits is special-cased because shifting 1u by 32 is undefined; 24 bits gives
                // 0xFFFFFF.
                const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < w; ++x) {
                        // Often the key, often inside the range, sometimes just outside it.
                        const uint32_t pick[] = {0x1234, 0x1000, 0x3FFF, 0x0FFF, 0x4000, uint32_t(rng()) & mask};
                        // 0x0FFF and 0x4000 sit just outside the range 0x1000..0x3FFF, and 0x1234
                        // is both the single key and inside the range.
                        Set(src, x, y, pick[rng() % 6]);
                    }
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < w + 5; ++x) Set(dst, x, y, uint32_t(rng()) & mask);
                // The expected image is the old destination with the 2-row source placed at (3,
                // 1), filling rows 1..2 and columns 3..w+2 of the w+5 by 3 surface; a source pixel
                // replaces the old one only when it falls outside the key range.
                std::vector<uint32_t> want;
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < w + 5; ++x) {
                        uint32_t v = At(dst, x, y);
                        if (y >= 1 && x >= 3 && x < w + 3) {
                            const uint32_t s = At(src, x - 3, y - 1);
                            if (s < key.low || s > key.high) v = s;
                        }
                        want.push_back(v);
                    }
                // The key is attached only for keyed cases, matching the flag passed to BltFast
                // below.
                if (keyed) src->SetColorKey(pf::DDCKEY_SRCBLT, &key);
                // A null source rectangle copies the whole w by 2 source.
                ASSERT_EQ(dst->BltFast(3, 1, src, nullptr, keyed ? pf::DDBLTFAST_SRCCOLORKEY : 0), pf::DD_OK);
                for (int y = 0, i = 0; y < 3; ++y)
                    for (int x = 0; x < w + 5; ++x, ++i)
                        ASSERT_EQ(At(dst, x, y), want[size_t(i)]) << bits << " bits, " << w << " wide, key " << key.low
                                                                  << ".." << key.high << " at " << x << "," << y;
                src->Release();
                dst->Release();
            }
}

TEST_F(Screen, OneDisplayDeviceWithAZeroGuid) {
    EXPECT_EQ(GetDisplayDeviceCount(), 1);
    const DirectDrawDeviceInfo* d = GetDisplayDeviceInfo(0);
    ASSERT_NE(d, nullptr);
    static const pf::GUID zero{};
    EXPECT_EQ(std::memcmp(&d->DeviceGuid, &zero, sizeof zero), 0);
    EXPECT_EQ(d->Has3D, 1u);
    // 64 << 20 is 67108864 bytes, which the log below reports as 64.00MB.
    EXPECT_EQ(d->VideoMemory, 64u << 20);
    // Indices on both sides of the single device are refused with -1.
    EXPECT_EQ(SelectDisplayDevice(1), -1);
    EXPECT_EQ(SelectDisplayDevice(-1), -1);
    EXPECT_EQ(GetDisplayDeviceInfo(1), nullptr);
    // The sentinel shows that an out-of-range index leaves the buffer untouched even though the
    // call still returns 0.
    char text[512] = "unchanged";
    EXPECT_EQ(GetDisplayDeviceDescription(3, text), 0);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(GetDisplayDeviceDescription(0, text), 0);
    EXPECT_STREQ(text, d->Description);
    EXPECT_EQ(SelectDisplayDevice(0), 0);
    int w = 0, h = 0;
    // With the stored mode zeroed, the defaults are reported; w * 10000 + h packs 640 and 480 into
    // 6400480.
    GScreen.ScreenWidth = GScreen.ScreenHeight = GScreen.ScreenBits = 0;
    GetScreenResolution(&w, &h);
    EXPECT_EQ(w * 10000 + h, 6400480);
    EXPECT_EQ(GetScreenColorBits(), 16);
    EXPECT_EQ(GetScreenResolution(nullptr, nullptr), 0);
    Start(false, 32);  // the chosen device's object starts
    // Once the screen has started, a second StartUpDirectDraw call returns -1.
    EXPECT_EQ(StartUpDirectDraw(), -1);
    std::string log = Log();
    EXPECT_NE(log.find("ビデオカードドライバ:"), std::string::npos);
    EXPECT_NE(log.find("ビデオメモリ総量:64.00MB"), std::string::npos);
}

TEST_F(Screen, NoConversionKeyLeavesTheDriverLinesOut) {
    // Holding the non-convert key during start-up drops the driver line but keeps the memory line;
    // the key is released at once so later tests see it up.
    pf::SetKeyDown(pf::VK_NONCONVERT, true);
    Start(false, 32);
    pf::SetKeyDown(pf::VK_NONCONVERT, false);
    std::string log = Log();
    EXPECT_EQ(log.find("ビデオカードドライバ:"), std::string::npos);
    EXPECT_NE(log.find("ビデオメモリ総量:"), std::string::npos);
}

TEST_F(Screen, OverlayProbeFindsTheFirstFormatAndSmallScreensGetNone) {
    // Overlay support is switched on before Start so that the probe runs; it settles on format 0,
    // a FOURCC format logged as UYVY.
    pf::SetOverlaySupport(true);
    Start(false, 32);
    EXPECT_EQ(GScreen.OverlayFormatIndex, 0);
    ASSERT_NE(GetOverlayPixelFormat(), nullptr);
    EXPECT_EQ(GetOverlayPixelFormat()->flags, pf::DDPF_FOURCC);
    EXPECT_NE(Log().find("オーバーレイサーフェスを使用します　　　 UYVY"), std::string::npos);
    // After switching to a 320 by 240 mode, no overlay format is reported.
    ASSERT_EQ(RequestScreenMode(320, 240, 16, -1), 0);
    EXPECT_EQ(GetOverlayPixelFormat(), nullptr);
}

TEST_F(Screen, StartUpFaultsEndTheProgramWithTheirMessages) {
    // A captureless lambda converts to the plain function pointer, so each fault pairs an arming
    // call with the message it must log.
    struct Fault {
        void (*arm)();
        const char* message;
    };
    const Fault faults[] = {
        {[] { pf::FailDirectDrawCreate(true); }, "DirectDrawオブジェクトの作成に失敗しました"},
        {[] { pf::FailNextSurfaceCreations(1); }, "プライマリサーフェスの作成に失敗しました"},
    };
    for (const Fault& f : faults) {
        // Each fault runs in a child because a failed start-up ends the process; _exit(7) is
        // reached only if start-up returns, so status 7 would set it apart from the expected 255.
        int status = RunInChild([&] {
            // The mode is set up before the fault is armed, so the fault hits StartUpLibrary
            // rather than the set-up calls.
            platform::headless::SetDesktop(1024, 768, 32);
            ChangeWindowMode(0);
            RequestScreenMode(640, 480, 16, 0);
            f.arm();
            StartUpLibrary();
            _exit(7);
        });
        EXPECT_EQ(status, 255) << f.message;
        EXPECT_NE(Log().find(f.message), std::string::npos) << f.message;
    }
}

TEST_F(Screen, BlitsMatchAPixelModel) {
    Display d;
    pf::Surface* src = d.Make(4, 3, 16);
    pf::Surface* dst = d.Make(8, 6, 16);
    // Source pixel (x, y) holds 100 + 4y + x, so (1, 1) is 105 and (2, 2) is 110.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) Set(src, x, y, uint32_t(100 + y * 4 + x));
    // Plain copy of a 2 x 2 part to (5, 4).
    pf::RECT part{1, 1, 3, 3};
    // The rectangle excludes its right and bottom edges, giving 2 by 2; dst(5, 4) takes src(1, 1)
    // = 105 and dst(6, 5) takes src(2, 2) = 110.
    ASSERT_EQ(dst->BltFast(5, 4, src, &part, 0), pf::DD_OK);
    EXPECT_EQ(At(dst, 5, 4), 105u);
    EXPECT_EQ(At(dst, 6, 5), 110u);
    // At (7, 5) the 2 by 2 copy would need column 8 and row 6 of an 8 by 6 surface, so it is
    // refused outright instead of being clipped.
    EXPECT_EQ(dst->BltFast(7, 5, src, &part, 0), pf::DDERR_INVALIDRECT);  // no clipping
    // Colour key: value 105 is transparent.
    pf::ColorKey key{105, 105};
    src->SetColorKey(pf::DDCKEY_SRCBLT, &key);
    Set(dst, 0, 0, 7);
    // src(1, 1) = 105 is the key and is skipped, so dst(0, 0) keeps 7, while src(2, 1) = 106 lands
    // at (1, 0).
    ASSERT_EQ(dst->BltFast(0, 0, src, &part, pf::DDBLTFAST_SRCCOLORKEY), pf::DD_OK);
    EXPECT_EQ(At(dst, 0, 0), 7u);
    EXPECT_EQ(At(dst, 1, 0), 106u);
    // Stretch: the 4 x 3 source doubled onto 8 x 6, nearest pixel.
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, pf::DDBLT_WAIT, nullptr), pf::DD_OK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(At(dst, x, y), uint32_t(100 + (y / 2) * 4 + x / 2)) << x << "," << y;
    // Colour fill of a rectangle that hangs off the surface keeps to it.
    pf::BltFx fx{0xABCD};
    pf::RECT fill{6, 4, 20, 20};
    // The fill is clipped to columns 6..7 and rows 4..5, so dst(5, 5) keeps its stretched value
    // src(2, 2) = 110.
    ASSERT_EQ(dst->Blt(&fill, nullptr, nullptr, pf::DDBLT_COLORFILL, &fx), pf::DD_OK);
    EXPECT_EQ(At(dst, 7, 5), 0xABCDu);
    EXPECT_EQ(At(dst, 5, 5), uint32_t(100 + 2 * 4 + 2));
    // A locked surface refuses blits; a lost one refuses locks until restored.
    pf::SurfaceDesc desc{};
    // Four 16-bit pixels need at least 8 bytes per row, and the pitch in the description matches
    // the surface's own.
    ASSERT_EQ(src->Lock(nullptr, &desc, pf::DDLOCK_WAIT, nullptr), pf::DD_OK);
    EXPECT_EQ(desc.pitch, src->Pitch());
    EXPECT_GE(desc.pitch, 8);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), pf::DDERR_SURFACEBUSY);
    src->Unlock(nullptr);
    // Every surface is marked lost; src is restored here and dst just before it is reused below.
    pf::LoseAllSurfaces();
    EXPECT_EQ(src->Lock(nullptr, &desc, 0, nullptr), pf::DDERR_SURFACELOST);
    EXPECT_EQ(src->Restore(), pf::DD_OK);
    EXPECT_EQ(src->Lock(nullptr, &desc, 0, nullptr), pf::DD_OK);
    src->Unlock(nullptr);
    // A device-context copy gives what a plain blit gives.
    dst->Restore();
    // b receives a plain blit of a and c a device-context copy of a, so the two results can be
    // compared.
    pf::Surface* a = d.Make(4, 3, 16);
    pf::Surface* b = d.Make(4, 3, 16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) Set(a, x, y, uint32_t(x * 31 + y * 977));
    b->BltFast(0, 0, a, nullptr, 0);
    pf::Surface* c = d.Make(4, 3, 16);
    pf::HDC from = nullptr, to = nullptr;
    ASSERT_EQ(a->GetDC(&from), pf::DD_OK);
    ASSERT_EQ(c->GetDC(&to), pf::DD_OK);
    // While a's device context is held, a lock on a reports busy, like a lock held against a blit.
    EXPECT_EQ(a->Lock(nullptr, &desc, 0, nullptr), pf::DDERR_SURFACEBUSY);
    EXPECT_TRUE(pf::BitBlt(to, 0, 0, 4, 3, from, 0, 0, pf::SRCCOPY));
    a->ReleaseDC(from);
    c->ReleaseDC(to);
    // The comparison spans pitch * 3 bytes, row padding included.
    EXPECT_EQ(std::memcmp(b->Pixels(), c->Pixels(), size_t(b->Pitch()) * 3), 0);
    for (pf::Surface* s : {src, dst, a, b, c}) s->Release();
}

TEST_F(Screen, FlipChainRotatesItsBuffersAndBudgetIsCharged) {
    Display d;
    // The window handle 1 and exclusive full-screen cooperation come before the mode change and
    // the primary chain.
    ASSERT_EQ(d.dd->SetCooperativeLevel(reinterpret_cast<pf::HWND>(1), pf::DDSCL_EXCLUSIVE | pf::DDSCL_FULLSCREEN),
              pf::DD_OK);
    ASSERT_EQ(d.dd->SetDisplayMode(320, 200, 32, 0, 0), pf::DD_OK);
    uint32_t total = 0, before = 0, after = 0;
    d.dd->GetAvailableVidMem(nullptr, &total, &before);
    pf::SurfaceDesc desc{};
    desc.size = sizeof desc;
    desc.flags = pf::DDSD_CAPS | pf::DDSD_BACKBUFFERCOUNT;
    // Two back buffers of 320 x 200 x 4 bytes come to 512000 bytes of budget; the check below
    // shows only the back buffers are charged.
    desc.backBufferCount = 2;
    desc.caps.caps = pf::DDSCAPS_PRIMARYSURFACE | pf::DDSCAPS_FLIP | pf::DDSCAPS_COMPLEX;
    pf::Surface* front = nullptr;
    ASSERT_EQ(d.dd->CreateSurface(&desc, &front), pf::DD_OK);
    d.dd->GetAvailableVidMem(nullptr, &total, &after);
    EXPECT_EQ(before - after, 2u * 320 * 200 * 4);
    pf::SurfaceCaps caps{pf::DDSCAPS_BACKBUFFER, 0, 0, 0};
    pf::Surface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), pf::DD_OK);
    // The surface objects keep their roles while their contents rotate: what is written to back
    // shows on front after each flip, and the third flip brings back the first front buffer, which
    // was never written.
    Set(back, 0, 0, 1);
    ASSERT_EQ(front->Flip(nullptr, pf::DDFLIP_NOVSYNC), pf::DD_OK);
    EXPECT_EQ(At(front, 0, 0), 1u);
    Set(back, 0, 0, 2);
    front->Flip(nullptr, pf::DDFLIP_NOVSYNC);
    EXPECT_EQ(At(front, 0, 0), 2u);
    front->Flip(nullptr, pf::DDFLIP_NOVSYNC);
    EXPECT_EQ(At(front, 0, 0), 0u);  // the first front buffer's pixels come round again
    // Only the front of a chain can flip.
    EXPECT_EQ(back->Flip(nullptr, 0), pf::DDERR_NOTFLIPPABLE);
    back->Release();
    front->Release();
    d.dd->GetAvailableVidMem(nullptr, &total, &after);
    // Releasing the chain returns its whole charge to the budget.
    EXPECT_EQ(after, before);
    d.dd->RestoreDisplayMode();
}

TEST_F(Screen, BothCopyMethodsGiveTheSamePixels) {
    Start(false, 32, 640, 480, 32);
    EXPECT_NE(Log().find("BitBlt:"), std::string::npos);
    ChangeDrawScreen(-2);
    // Point i goes to (7i, 5i) in colour i * 0x050301.
    for (int i = 0; i < 50; ++i) PutPixel(-2, i * 7, i * 5, uint32_t(i * 0x050301));
    pf::RECT r{3, 4, 300, 260};
    std::vector<uint8_t> copies[2];
    for (int method = 0; method < 2; ++method) {
        GScreen.SurfaceCopyMethod = method;
        pf::BltFx fx{0};
        // WorkSurface2 is cleared before each method, so each copy starts from the same state.
        GScreen.WorkSurface2->Blt(nullptr, nullptr, nullptr, pf::DDBLT_COLORFILL, &fx);
        ASSERT_EQ(CopySurfaceRect(GScreen.WorkSurface2, GScreen.BackSurface, 10, 20, &r), 0);
        const pf::Surface* w = GScreen.WorkSurface2;
        copies[method].assign(w->Pixels(), w->Pixels() + size_t(w->Pitch()) * w->Height());
    }
    EXPECT_EQ(copies[0], copies[1]);
    uint32_t v = 0;
    // Point 1 at (7, 5) lies in r at offset (4, 1) and so lands at (14, 21), where its colour
    // 0x050301 must appear.
    std::memcpy(&v, copies[0].data() + size_t(20 + 5 - 4) * GScreen.WorkSurface2->Pitch() + (10 + 7 - 3) * 4, 4);
    EXPECT_EQ(v, 0x050301u);
}
