// Showing the finished frame (flip, or copy of the back buffer to the
// primary), vertical-blank waits, the one surface-to-surface copy, reading a
// pixel of the draw screen and the flood fill of the draw target.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/shell/shell_hooks.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"

namespace pf = platform;

namespace {

// The debug console is drawn over every presented frame while it is shown.
void DrawConsoleOnFrame() {
    if (!IsDebugConsoleVisible()) return;
    int area[4] = {0, 0, 0, 0};
    GetDrawAreaRect(area);
    int mode = 0, param = 0;
    GetBlendMode(&mode, &param);
    ChangeDrawArea(0, 0, ScreenWidthOrDefault(), ScreenHeightOrDefault());
    ChangeBlendMode(0, 0);
    DrawDebugConsole();
    ChangeDrawArea(area[0], area[1], area[2], area[3]);
    ChangeBlendMode(mode, param);
}

void WaitBlankBegin() {
    if (GScreen.PresentWaitVBlank) GScreen.DirectDrawObject->WaitForVerticalBlank(pf::DDWAITVB_BLOCKBEGIN, nullptr);
}

bool InBlank() {
    int in = 0;
    GScreen.DirectDrawObject->GetVerticalBlankStatus(&in);
    return in != 0;
}

}  // namespace

int PresentScreen(void) {
    if (!GScreen.DirectDrawObject) return -1;
    WaitWhileInactive();
    // Screens lost since the last frame (another program took the display)
    // come back empty: that frame is lost, the next one shows.
    RestoreLostMainSurfaces();
    if (GScreen.BackBufferInSystemMemory || GScreen.FlipToGdiMode || IsWindowedMode()) return CopyBackToFront();
    DrawConsoleOnFrame();
    if (GetDrawScreenHandle() == -4 && GScreen.PresentWaitVBlank) {
        CountFlip();
        return WaitVerticalBlanks(1);
    }
    EndCurrentScene();
    if (GScreen.PrimarySurface)
        GScreen.PrimarySurface->Flip(
            nullptr, GScreen.PresentWaitVBlank ? pf::DDFLIP_WAIT : pf::DDFLIP_WAIT | pf::DDFLIP_NOVSYNC);
    CountFlip();
    return 0;
}

int CopyBackToFront(void) {
    if (!GScreen.DirectDrawObject) return -1;
    DrawConsoleOnFrame();
    if (GetDrawScreenHandle() == -4) {
        CountFlip();
        return WaitVerticalBlanks(1);
    }
    WaitWhileInactive();
    EndCurrentScene();
    RestoreLostMainSurfaces();
    pf::Surface* front = GScreen.PrimarySurface;
    pf::Surface* back = GScreen.BackSurface;
    if (!front || !back) return 0;
    int w = ScreenWidthOrDefault(), h = ScreenHeightOrDefault();
    if (IsWindowedMode()) {
        int client[4] = {0, 0, 0, 0};
        GetClientScreenRect(client);
        int desktopW = 0, desktopH = 0;
        GetDesktopMode(&desktopW, &desktopH, nullptr);
        pf::RECT src{0, 0, w, h};
        pf::RECT dst{client[0], client[1], 0, 0};
        if (dst.left < 0) src.left = -dst.left, dst.left = 0;
        if (dst.top < 0) src.top = -dst.top, dst.top = 0;
        if (dst.left + w >= desktopW) src.right = desktopW - dst.left;
        if (dst.top + h >= desktopH) src.bottom = desktopH - dst.top;
        dst.right = dst.left + (src.right - src.left);
        dst.bottom = dst.top + (src.bottom - src.top);
        WaitBlankBegin();
        if (src.left < src.right && src.top < src.bottom) front->Blt(&dst, back, &src, pf::DDBLT_WAIT, nullptr);
        CountFlip();
        return 0;
    }
    if (GScreen.FlipToGdiMode) {
        WaitBlankBegin();
        front->Blt(nullptr, back, nullptr, pf::DDBLT_WAIT, nullptr);
        CountFlip();
        return 0;
    }
    WaitBlankBegin();
    // Blits finish at once here, so the status only fails for a lost
    // primary; a bounded poll keeps a lost surface from holding the frame.
    for (int tries = 0; tries < 1000; ++tries) {
        pf::HRESULT r = front->GetBltStatus(pf::DDGBS_ISBLTDONE);
        if (r != pf::DDERR_WASSTILLDRAWING) break;
    }
    pf::RECT whole{0, 0, w, h};
    front->BltFast(0, 0, back, &whole, 0);
    CountFlip();
    return 0;
}

int WaitVerticalBlanks(int count) {
    if (!GScreen.DirectDrawObject) return -1;
    if (GetDrawState()->DrawDisabled) return 0;
    WaitWhileInactive();
    if (count < 0) return 0;
    if (count == 0) {
        while (!InBlank())
            if (PumpMessages() != 0) break;
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        while (InBlank())
            if (PumpMessages() != 0) break;
        while (!InBlank())
            if (PumpMessages() != 0) break;
        if (PumpMessages() == -1) return -1;
    }
    return 0;
}

int CopySurfaceRect(pf::Surface* dest, pf::Surface* source, int x, int y, const pf::RECT* rect) {
    if (!dest || !source || !rect) return 0;
    if (GScreen.SurfaceCopyMethod == 0) {
        dest->BltFast(x, y, source, rect, 0);
        return 0;
    }
    pf::HDC d = nullptr, s = nullptr;
    dest->GetDC(&d);
    source->GetDC(&s);
    if (d && s)
        pf::BitBlt(d, x, y, rect->right - rect->left, rect->bottom - rect->top, s, rect->left, rect->top, pf::SRCCOPY);
    pf::GdiFlush();
    if (s) source->ReleaseDC(s);
    if (d) dest->ReleaseDC(d);
    return 0;
}

int GetDrawScreenPixel(int x, int y) {
    if (!GScreen.DirectDrawObject) return -1;
    if (GetDrawState()->DrawDisabled) return 0;
    WaitWhileInactive();
    if (GScreen.EndSceneBeforeLock) EndCurrentScene();
    RestoreLostMainSurfaces();  // a lost screen would refuse the lock
    // The point must lie on the target as well as on the screen: a graph
    // target smaller than the screen has nothing to read past its edge.
    const DrawState* ds = GetDrawState();
    int tw = ds->TargetWidth, th = ds->TargetHeight;
    if (x < 0 || y < 0 || x >= ScreenWidthOrDefault() || y >= ScreenHeightOrDefault() || x >= tw || y >= th) return -1;
    int left = ds->TargetPlace.left, top = ds->TargetPlace.top;
    x += left, y += top;
    int screen = GetDrawScreenHandle();
    int pitch = 0;
    void* bits = nullptr;
    // A screen is only read here: it must not count as drawn on.
    bool isScreen = screen == -4 || screen == -2 || screen == -3;
    if ((isScreen ? LockImagePart(screen, &pitch, &bits, true) : LockGraphPixels(screen, &pitch, &bits)) != 0 || !bits)
        return -1;
    const uint8_t* row = static_cast<const uint8_t*>(bits) + intptr_t(y) * pitch;
    int value = 0;
    switch (GScreen.ScreenBits) {
        case 8: value = row[x]; break;
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + x * 2, 2);
            value = v;
            break;
        }
        case 32: {
            uint32_t v;
            std::memcpy(&v, row + x * 4, 4);
            value = int(v);
            break;
        }
        default: break;
    }
    UnlockGraphPixels(screen);
    return value;
}

namespace {

struct FillPoint {
    int16_t x, y;
};

uint32_t Load(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}
void Store(uint8_t* p, int bytes, uint32_t v) { std::memcpy(p, &v, size_t(bytes)); }

}  // namespace

int FloodFillDrawTarget(int x, int y, int fill, int border) {
    if (!GScreen.DirectDrawObject) return -1;
    if (GScreen.EndSceneBeforeLock) EndCurrentScene();
    if (GScreen.SoftwareTargetOff) return -1;
    RestoreLostMainSurfaces();
    pf::Surface* target = GScreen.TargetSurface;
    pf::Surface* map = GScreen.WorkSurface1;
    if (!target || !map) return -1;
    int bytes = GScreen.ScreenBits == 8 ? 1 : GScreen.ScreenBits == 16 ? 2 : GScreen.ScreenBits == 32 ? 4 : 0;
    int placeL = GetDrawState()->TargetPlace.left, placeT = GetDrawState()->TargetPlace.top;
    int area[4] = {0, 0, 0, 0};
    GetDrawAreaRect(area);
    // The map is the screen-sized work surface: the fill keeps to the part
    // of the area that both it and the target hold.
    int left = std::max(area[0], 0), top = std::max(area[1], 0);
    int right = std::min({area[2], map->Width(), target->Width() - placeL});
    int bottom = std::min({area[3], map->Height(), target->Height() - placeT});
    if (left >= right || top >= bottom || x < left || x >= right || y < top || y >= bottom || !bytes) return 0;
    pf::RECT src{left + placeL, top + placeT, right + placeL, bottom + placeT};
    CopySurfaceRect(map, target, left, top, &src);
    pf::SurfaceDesc td{}, md{};
    if (target->Lock(nullptr, &td, pf::DDLOCK_WAIT, nullptr) != pf::DD_OK) {
        WriteAppLog("塗りつぶし先サーフェスのロックに失敗しました in FloodFillDrawTarget\n");
        return -1;
    }
    if (map->Lock(nullptr, &md, pf::DDLOCK_WAIT, nullptr) != pf::DD_OK) {
        target->Unlock(nullptr);
        WriteAppLog("塗りつぶし用作業サーフェスのロックに失敗しました in FloodFillDrawTarget\n");
        return -1;
    }
    auto targetAt = [&](int i, int j) {
        return static_cast<uint8_t*>(td.surface) + intptr_t(placeT + j) * td.pitch + intptr_t(placeL + i) * bytes;
    };
    auto mapAt = [&](int i, int j) {
        return static_cast<uint8_t*>(md.surface) + intptr_t(j) * md.pitch + intptr_t(i) * bytes;
    };
    uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (bytes * 8)) - 1;
    uint32_t fillValue = uint32_t(fill) & mask, borderValue = uint32_t(border) & mask;
    // Pending points wait in a queue that grows as needed, so none is lost.
    std::vector<FillPoint> queue;
    queue.reserve(8000);
    queue.push_back(FillPoint{int16_t(x), int16_t(y)});
    for (size_t read = 0; read < queue.size(); ++read) {
        int px = queue[read].x, py = queue[read].y;
        if (Load(mapAt(px, py), bytes) == borderValue) continue;
        int start = px;
        while (start > left && Load(mapAt(start - 1, py), bytes) != borderValue) --start;
        bool above = false, below = false;
        for (int c = start; c < right && Load(mapAt(c, py), bytes) != borderValue; ++c) {
            Store(mapAt(c, py), bytes, borderValue);
            Store(targetAt(c, py), bytes, fillValue);
            if (py - 1 >= top) {
                if (Load(mapAt(c, py - 1), bytes) == borderValue) {
                    above = false;
                } else if (!above) {
                    above = true;
                    queue.push_back(FillPoint{int16_t(c), int16_t(py - 1)});
                }
            }
            if (py + 1 < bottom) {
                if (Load(mapAt(c, py + 1), bytes) == borderValue) {
                    below = false;
                } else if (!below) {
                    below = true;
                    queue.push_back(FillPoint{int16_t(c), int16_t(py + 1)});
                }
            }
        }
        // Points already taken are done; keep the queue from growing without end.
        if (read >= 65536 && read * 2 >= queue.size()) {
            queue.erase(queue.begin(), queue.begin() + ptrdiff_t(read + 1));
            read = size_t(-1);
        }
    }
    map->Unlock(nullptr);
    target->Unlock(nullptr);
    return 0;
}
