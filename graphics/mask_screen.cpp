// The mask screen: one byte per screen pixel and an off-screen surface of the
// screen's size. While mask use is on, the hooks around every draw copy the
// target rectangle into the mask surface, let the drawers draw there, key out
// the blocked pixels and copy the rest back.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/shell/shell_hooks.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/graphics_hooks.h"
#include "graphics/mask_internal.h"
#include "graphics/screen_state.h"

using namespace platform;

namespace {

// Creates only the parts asked for that are missing, so calling again after a partial failure
// makes just what is still absent. A buffer row of w bytes is padded to a multiple of four, so 801
// becomes 804.
int AllocMaskScreen(bool buffer, bool surface) {
    int w = 0, h = 0;
    GetScreenResolution(&w, &h);
    MaskScreen& m = GGraphics.Mask;
    if (buffer && !m.Buffer) {
        int pitch = (w + 3) & ~3;
        m.Buffer = static_cast<uint8_t*>(std::calloc(size_t(pitch) * h, 1));
        if (!m.Buffer) return -1;
        m.Pitch = pitch;
    }
    if (surface && !m.Surface) {
        DirectDraw* dd = GScreen.DirectDrawObject;
        SurfaceDesc d{};
        d.size = sizeof d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.width = uint32_t(w);
        d.height = uint32_t(h);
        // With the back buffer in system memory the mask surface goes there too; otherwise it is
        // asked for as a 3D-device surface.
        d.caps.caps =
            DDSCAPS_OFFSCREENPLAIN | (GScreen.BackBufferInSystemMemory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_3DDEVICE);
        Surface* s = nullptr;
        // A missing surface ends the program, while a missing buffer only returns -1 to the
        // caller.
        if (!dd || dd->CreateSurface(&d, &s) != DD_OK || !s) FatalErrorExit("マスク用サーフェスの作成に失敗しました");
        // The stored key is applied to every new surface, because SetMaskSurfaceColorKey skips
        // unchanged keys and would never set it again.
        ColorKey key{m.ColorKey, m.ColorKey};
        s->SetColorKey(DDCKEY_SRCBLT, &key);
        SurfaceCaps caps{};
        s->GetCaps(&caps);
        // Records where the driver actually placed the surface; the drawers read this from the
        // draw state.
        GGraphics.Draw.MaskSurfaceInVideoMemory = (caps.caps & DDSCAPS_VIDEOMEMORY) ? 1 : 0;
        m.Surface = s;
    }
    return 0;
}

// Open and MaskUse are left as they are, which is what lets RebuildMaskScreen restore both the
// screen and mask use afterwards.
void FreeMaskScreen() {
    MaskScreen& m = GGraphics.Mask;
    if (m.Surface) m.Surface->Release();
    m.Surface = nullptr;
    std::free(m.Buffer);
    m.Buffer = nullptr;
}

// The hooks' rectangle: ordered, inside the draw area and inside the mask
// screen, which is only as large as the screen whatever the target.
bool HookRect(int x1, int y1, int x2, int y2, RECT* out) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    RECT r{x1, y1, x2, y2};
    ClipRectTo(&r, GGraphics.Draw.DrawArea);
    ClipRectTo(&r, MaskScreenBounds());
    *out = r;
    return r.right > r.left && r.bottom > r.top;
}

}  // namespace

// The smaller of the screen resolution and the surface's own size, so a surface made at another
// resolution still bounds every index into it.
RECT MaskScreenBounds() {
    int w = 0, h = 0;
    GetScreenResolution(&w, &h);
    if (GGraphics.Mask.Surface) {
        w = std::min(w, GGraphics.Mask.Surface->Width());
        h = std::min(h, GGraphics.Mask.Surface->Height());
    }
    return RECT{0, 0, w, h};
}

Surface* GetMaskSurface(void) { return GGraphics.Mask.Surface; }

// Allocates both parts, then re-applies mask use if it was already on, so the hooks take up the
// new surface.
int OpenMaskScreen(void) {
    WaitWhileInactive();
    if (AllocMaskScreen(true, true) == -1) return -1;
    GGraphics.Mask.Open = 1;
    if (GGraphics.Draw.MaskUse) ChangeMaskScreenUse(1);
    return 0;
}

// Use is turned off before freeing because ChangeMaskScreenUse refuses to act once the buffer is
// gone.
int CloseMaskScreen(void) {
    WaitWhileInactive();
    if (GGraphics.Draw.MaskUse) ChangeMaskScreenUse(0);
    FreeMaskScreen();
    GGraphics.Mask.Open = 0;
    return 0;
}

// Returns -1 without a buffer. The target place is switched over only when use is turned on and
// the surface exists; both drawing back ends are told in either case.
int ChangeMaskScreenUse(int flag) {
    if (!GGraphics.Mask.Buffer) return -1;
    GGraphics.Draw.MaskUse = flag;
    ResetTargetPlace(flag != 0 && GGraphics.Mask.Surface);
    DrawBackendTable[kBackendSoftware].SetMaskDraw(flag);
    DrawBackendTable[kBackendDirect3D].SetMaskDraw(flag);
    return 0;
}

int QueryMaskScreenUse(void) { return GGraphics.Draw.MaskUse; }

int ChangeMaskInvertFlag(int flag) {
    GGraphics.Mask.Invert = flag;
    return 0;
}

// Without a surface, the key is only stored and AllocMaskScreen applies it when the surface is
// made.
int SetMaskSurfaceColorKey(uint32_t pixel) {
    MaskScreen& m = GGraphics.Mask;
    if (pixel == m.ColorKey) return 0;
    m.ColorKey = pixel;
    if (m.Surface) {
        ColorKey key{pixel, pixel};
        m.Surface->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    return 0;
}

// A non-zero flag fills every byte with 0xFF, which blocks every pixel unless invert is on; zero
// clears them all.
int FlatFillMaskScreen(int flag) {
    MaskScreen& m = GGraphics.Mask;
    if (!m.Buffer) return -1;
    WaitWhileInactive();
    int w = 0, h = 0;
    GetScreenResolution(&w, &h);
    std::memset(m.Buffer, flag ? 0xFF : 0, size_t(m.Pitch) * h);
    return 0;
}

// Open stays set, so RebuildMaskScreen makes the screen again.
int FreeMaskScreenBuffers(void) {
    FreeMaskScreen();
    return 0;
}

int RebuildMaskScreen(void) {
    if (GGraphics.Mask.Open && AllocMaskScreen(true, true) == -1) return -1;
    if (GGraphics.Draw.MaskUse) ChangeMaskScreenUse(1);
    return 0;
}

// Runs before a draw. Ending the scene first makes pending drawing reach the target. The target
// area, shifted by the target offset, is then copied without a key into the mask surface at the
// same screen coordinates, and the drawers draw over that copy.
int SaveMaskTargetRect(int x1, int y1, int x2, int y2, Surface* target) {
    MaskScreen& m = GGraphics.Mask;
    if (!m.Surface || !target) return 0;
    EndCurrentScene();
    RECT r;
    if (!HookRect(x1, y1, x2, y2, &r)) return 0;
    int ox = 0, oy = 0;
    TargetSurfaceOffset(&ox, &oy);
    RECT source{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
    m.Surface->BltFast(r.left, r.top, target, &source, DDBLTFAST_NOCOLORKEY);
    return 0;
}

// Runs after a draw. The key colour is written over every blocked pixel of the mask surface, and
// the surface is copied back with source keying, so blocked pixels keep what the target held
// before. Drawn pixels that happen to equal the key are also left out.
int ApplyMaskToTarget(int x1, int y1, int x2, int y2, Surface* target) {
    MaskScreen& m = GGraphics.Mask;
    if (!m.Surface || !target || !m.Buffer) return 0;
    EndCurrentScene();
    RECT r;
    if (!HookRect(x1, y1, x2, y2, &r)) return 0;
    SurfaceDesc d{};
    d.size = sizeof d;
    // If the lock fails, nothing is copied back and the result is still 0.
    if (m.Surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) return 0;
    const int bytes = m.Surface->Bits() / 8;
    const uint32_t key = m.ColorKey;
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* mask = m.Buffer + size_t(y) * m.Pitch;
        uint8_t* row = static_cast<uint8_t*>(d.surface) + ptrdiff_t(y) * d.pitch;
        for (int x = r.left; x < r.right; ++x) {
            // Normally a non-zero mask byte blocks the pixel; with invert on, a zero byte does.
            bool blocked = m.Invert ? mask[x] == 0 : mask[x] != 0;
            if (!blocked) continue;
            if (bytes == 1)
                row[x] = uint8_t(key);
            else if (bytes == 2)
                std::memcpy(row + x * 2, &key, 2);  // little-endian low bits
            else if (bytes == 4)
                std::memcpy(row + x * 4, &key, 4);
        }
    }
    m.Surface->Unlock(nullptr);
    int ox = 0, oy = 0;
    TargetSurfaceOffset(&ox, &oy);
    target->BltFast(r.left + ox, r.top + oy, m.Surface, &r, DDBLTFAST_SRCCOLORKEY);
    return 0;
}
