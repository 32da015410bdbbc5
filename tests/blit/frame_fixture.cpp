// The memory display behind the frame tests.
#include "frame_fixture.h"

#include <cstring>
#include <sstream>

using movra::blit::Box;
using movra::blit::LockedBits;
using movra::blit::Surf;

namespace fixture {
namespace {

// Points at the most recently built Display and is cleared by its destructor. Every op and resolve
// reach state through it, so one Display serves at a time.
Display* gCurrent = nullptr;

Surface* S(Surf s) { return static_cast<Surface*>(s); }

// Appends to the current Display's call list, which Joined later returns as text.
void Log(const std::string& s) { Display::Current().calls.push_back(s); }

std::string RectText(const Box& r) {
    std::ostringstream o;
    o << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return o.str();
}

// Copies box r of src to dst with r's corner at x,y. When keyed, pixels equal to src's key are
// skipped, so dst keeps its value there.
void CopyRect(Surface* dst, Surface* src, int x, int y, const Box& r, bool keyed) {
    for (int j = r.top; j < r.bottom; ++j)
        for (int i = r.left; i < r.right; ++i) {
            uint32_t v = src->img.Get(i, j);
            if (keyed && v == src->key) continue;
            dst->img.Set(x + i - r.left, y + j - r.top, v);
        }
}

// The entries for endScene, flush, lock, unlock, copy, blt, fill and fatal log a line before
// acting, so tests can check the order of calls.
const movra::blit::FrameOps kOps = {
    [] { Log("endScene"); },
    [] { Log("flush"); },
    []() -> Surf { return Display::Current().mask; },
    [](Surf s, uint32_t flags, LockedBits* out) {
        Log("lock " + S(s)->name + " " + std::to_string(flags));
        // A test can set lockResult to make locking fail. Then neither lockCount nor out changes.
        if (S(s)->lockResult != movra::blit::kSurfaceOk) return S(s)->lockResult;
        ++S(s)->lockCount;
        out->bits = S(s)->img.px.data();
        // Rows are packed without padding, so the pitch is w*bpp.
        out->pitch = S(s)->img.w * S(s)->img.bpp;
        return movra::blit::kSurfaceOk;
    },
    [](Surf s) {
        Log("unlock " + S(s)->name);
        --S(s)->lockCount;
    },
    [](Surf dst, Surf src, int x, int y, const Box& r) {
        Log("copy " + S(dst)->name + " " + std::to_string(x) + "," + std::to_string(y) + " <- " + S(src)->name + " " +
            RectText(r));
        CopyRect(S(dst), S(src), x, y, r, false);
    },
    [](Surf dst, int x, int y, Surf src, const Box& r, uint32_t flags) {
        Log("blt " + S(dst)->name + " " + std::to_string(x) + "," + std::to_string(y) + " <- " + S(src)->name + " " +
            RectText(r) + (flags ? " keyed" : ""));
        // Any non-zero flags value counts as keyed.
        CopyRect(S(dst), S(src), x, y, r, flags != 0);
    },
    [](Surf s) { return S(s)->key; },
    [](Surf s, uint32_t k) { S(s)->key = k; },
    [](uint32_t rgb) {
        const auto& sc = Display::Current().env.screen;
        return ScreenValue(sc.bits, sc.format, rgb);
    },
    [](const char* message) {
        Log(std::string("fatal ") + message);
        // Throws after logging, so the message is still in calls when a test catches Fatal.
        throw Fatal(message);
    },
    [](uint32_t v, int* r, int* g, int* b) {
        const auto& sc = Display::Current().env.screen;
        // At 8 bits only values 0..255 are valid palette indices; anything larger returns -1.
        if (sc.bits == 8) {
            if (v > 255) return -1;
            *r = 0, *g = 0, *b = (int)v;  // the fixture's palette: index i is blue i
            return 0;
        }
        const ColorFormat& f = sc.format;
        // Scales a channel of width w to 0..255. A 5-bit 31 gives 31*255/31 = 255, and 16 gives
        // 16*255/31 = 131.
        auto ch = [&](uint32_t m, int sh, int w) { return (int)(((v & m) >> sh) * 255 / ((1u << w) - 1)); };
        *r = ch(f.RedMask, f.RedShift, f.RedWidth);
        *g = ch(f.GreenMask, f.GreenShift, f.GreenWidth);
        *b = ch(f.BlueMask, f.BlueShift, f.BlueWidth);
        return 0;
    },
    [](Surf s, const Box& r, uint32_t value) {
        Log("fill " + S(s)->name + " " + RectText(r));
        for (int j = r.top; j < r.bottom; ++j)
            for (int i = r.left; i < r.right; ++i) S(s)->img.Set(i, j, value);
    },
};

}  // namespace

void MakeSurface(Surface& s, const std::string& name, int w, int h, int bpp) {
    s.name = name;
    s.img.w = w;
    s.img.h = h;
    s.img.bpp = bpp;
    // New surfaces start as all-zero pixels.
    s.img.px.assign((size_t)w * h * bpp, 0);
}

uint32_t ScreenValue(int bits, const ColorFormat& f, uint32_t rgb) {
    // At 24 and 32 bits the low 24 bits are kept, and at 8 bits the low byte. Neither is
    // converted.
    if (bits == 32 || bits == 24) return rgb & 0xFFFFFF;
    if (bits == 8) return rgb & 0xFF;
    const uint32_t c[3] = {(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255};
    const int w[3] = {f.RedWidth, f.GreenWidth, f.BlueWidth}, sh[3] = {f.RedShift, f.GreenShift, f.BlueShift};
    uint32_t v = 0;
    // Keeps the top w bits of each channel and shifts them into place. With red width 5 and shift
    // 11, red 0xFF gives 0x1F<<11 = 0xF800.
    for (int i = 0; i < 3; ++i) v |= (c[i] >> (8 - w[i])) << sh[i];
    return v;
}

Display::Display() {
    gCurrent = this;
    env.ops = &kOps;
    // Looks up the part by handle and returns false for an unknown handle.
    env.resolve = [](int handle, movra::blit::FramePart* out) {
        auto& parts = Current().parts;
        auto it = parts.find(handle);
        if (it == parts.end()) return false;
        const Part& p = it->second;
        *out = {p.surface, p.x, p.y, p.w, p.h, p.alpha, p.systemMem, p.alphaPlane, p.alphaPitch, p.colorKey};
        return true;
    };
    // Records the eight coordinates for tests to read back and returns 7.
    env.drawModi = [](const int xy[8], const movra::blit::FrameGraph&, int) {
        Current().modiArgs.assign(xy, xy + 8);
        Log("modi");
        return 7;
    };
}

Display::~Display() { gCurrent = nullptr; }

// Valid only while a Display exists, since it dereferences the pointer set by the constructor.
Display& Display::Current() { return *gCurrent; }

std::string Display::Joined() const {
    std::string s;
    for (const auto& c : calls) s += c + "\n";
    return s;
}

}  // namespace fixture
