// Surface data records (kind 7): one display surface each, shared by image
// parts and texture pieces through a reference count, with the Z buffer, the
// alpha plane kept beside a plain surface, the colour key and a nested lock.
#include "graphics/surface_data.h"

#include <cstdlib>

#include "graphics/color_format.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/graph_table.h"
#include "graphics/screen_state.h"
#include "graphics/table_record.h"

using namespace platform;

namespace {

SurfaceDataTable& Table() { return GGraphics.SurfaceDatas; }

// Texture format index: 0/1 plain 16/32-bit, +2 alpha, +4 alpha test.
int TextureFormatIndexOf(const SurfaceCreateFormat& f) {
    // Any depth other than 16 counts as 32-bit. DrawValid wins over both alpha flags, and an alpha
    // channel wins over alpha test. For example, a 32-bit format with AlphaChFlag gives 3, and a
    // 16-bit format with AlphaTestFlag gives 4.
    int base = f.ColorBitDepth == 16 ? 0 : 1;
    if (f.DrawValid) return base;
    if (f.AlphaChFlag) return base + 2;
    if (f.AlphaTestFlag) return base + 4;
    return base;
}

// Frees the alpha plane, detaches the Z surface from the main surface before releasing it, then
// releases the main surface. Every pointer is nulled, so CreateSurfaceDataSurface, which returns
// early while Surface is set, can make them again. The record stays in its table slot.
void DropSurfaces(SurfaceData* r) {
    std::free(r->AlphaPlane);
    r->AlphaPlane = nullptr;
    if (r->ZSurface) {
        if (r->Surface) r->Surface->DeleteAttachedSurface(0, r->ZSurface);
        r->ZSurface->Release();
        r->ZSurface = nullptr;
    }
    if (r->Surface) {
        r->Surface->Release();
        r->Surface = nullptr;
    }
}

}  // namespace

SurfaceData* GetSurfaceData(int handle) { return Table().Lookup(handle); }

int AddSurfaceData(int refCount, int width, int height, uint32_t colorKey, const SurfaceCreateFormat* format) {
    SurfaceDataTable& t = Table();
    int slot = t.FreeSlotFromZero();
    SurfaceData* r = NewTableRecord(t, slot, "サーフェスのデータ数が許容量を越えました。\n",
                                    "サーフェス用データを保存するメモリ領域の確保に失敗しました\n");
    if (!r) return -1;
    r->Format = *format;
    r->Width = uint16_t(width);
    r->Height = uint16_t(height);
    r->RefCount = uint16_t(refCount);
    r->ColorKey = colorKey;
    r->CheckId = t.TakeCheckId();
    // The record is placed before its surface is made, because CreateSurfaceDataSurface finds it
    // by handle. When either step fails, the slot is emptied and the record freed. For example, a
    // width of 70000 is stored cut to 16 bits but rejected before any surface is made.
    int handle = t.Place(slot, r);
    // A size the 16-bit fields cannot hold never reaches the display.
    bool sizeOk = width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF;
    if (!sizeOk || CreateSurfaceDataSurface(handle) == -1) {
        if (!sizeOk) WriteAppLog("標準サーフェスの作成に失敗しました\n");
        t.Vacate(slot);
        std::free(r);
        return -1;
    }
    // The colour key can only be set once the surface exists.
    ApplySurfaceDataColorKey(handle);
    return handle;
}

int DeleteSurfaceData(int handle) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    DropSurfaces(r);
    // Deletes whatever the reference count is. The caller's flag, if registered, is set to 1 so
    // holders can tell the record is gone.
    if (r->DeletedFlag) *r->DeletedFlag = 1;
    Table().Vacate(movra::HandleSlot(handle));
    std::free(r);
    return 0;
}

int SetSurfaceDataDeletedFlag(int handle, int* flag) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    r->DeletedFlag = flag;
    // The flag is cleared when registered and set to 1 by DeleteSurfaceData.
    if (flag) *flag = 0;
    return 0;
}

int AddSurfaceDataRef(int handle) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    // Returns the new count, which is held in 16 bits.
    return ++r->RefCount;
}

int ReleaseSurfaceDataRef(int handle) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    // The count stops at zero. Reaching zero deletes nothing; the returned count is left for the
    // caller to act on.
    if (r->RefCount > 0) --r->RefCount;
    return r->RefCount;
}

int CreateSurfaceDataSurface(int handle) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    DirectDraw* dd = GScreen.DirectDrawObject;
    if (!dd) return -1;
    // An existing surface is kept and 0 returned, so a record is only rebuilt after DropSurfaces
    // has run.
    if (r->Surface) return 0;
    SurfaceDesc d{};
    d.size = sizeof d;
    d.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    d.width = r->Width;
    d.height = r->Height;
    SurfaceCreateFormat& f = r->Format;
    Surface* s = nullptr;
    if (f.TextureFlag == 1) {
        // Normalises the stored flags so the format matches what is made: DrawValid clears both
        // alpha flags, and an alpha channel clears alpha test.
        if (f.DrawValid == 1) f.AlphaChFlag = f.AlphaTestFlag = 0;
        if (f.AlphaChFlag == 1) f.AlphaTestFlag = 0;
        r->TextureFormatIndex = uint8_t(TextureFormatIndexOf(f));
        const PixelFormat* pf = GetTexturePixelFormatByIndex(r->TextureFormatIndex);
        d.flags |= DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
        if (pf) d.pixelFormat = *pf;
        d.textureStage = 0;
        // Textures that can be drawn to get the 3D device capability; the others ask for a managed
        // texture.
        d.caps.caps = DDSCAPS_TEXTURE | (f.DrawValid == 1 ? DDSCAPS_3DDEVICE : 0);
        d.caps.caps2 = f.DrawValid == 0 ? DDSCAPS2_TEXTUREMANAGE : 0;
        if (!pf || dd->CreateSurface(&d, &s) != DD_OK || !s) {
            WriteAppLog("テクスチャサーフェスの作成に失敗しました\n");
            WriteAppLogFormat("DrawValid:%d  AlphaChFlag%d  AlphaTestFlag:%d  ColorBitDepth:%d", f.DrawValid,
                              f.AlphaChFlag, f.AlphaTestFlag, f.ColorBitDepth);
            return -1;
        }
        r->Surface = s;
    } else {
        // A plain surface goes to system memory when asked, when it is wider than the screen, or
        // when the back buffer lives there. If video memory fails, one more try is made in system
        // memory.
        bool system = f.SystemMemFlag == 1 || r->Width > ScreenWidthOrDefault() || GScreen.BackBufferInSystemMemory;
        d.caps.caps = (system ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE) | DDSCAPS_OFFSCREENPLAIN;
        if (dd->CreateSurface(&d, &s) != DD_OK || !s) {
            d.caps.caps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN;
            s = nullptr;
            if (dd->CreateSurface(&d, &s) != DD_OK || !s) return WriteAppLog("標準サーフェスの作成に失敗しました\n");
        }
        r->Surface = s;
        SurfaceCaps caps{};
        s->GetCaps(&caps);
        // SystemMemFlag is rewritten from the capabilities of the surface actually made, since the
        // fallback can change where it lives. Plain surfaces are always marked drawable.
        f.SystemMemFlag = (caps.caps & DDSCAPS_VIDEOMEMORY) ? 0 : 1;
        f.DrawValid = 1;
        if (f.AlphaChFlag == 1) {
            // The alpha plane holds one zeroed byte per pixel with pitch equal to the width, so a
            // 100 x 50 surface takes 5000 bytes.
            r->AlphaPitch = r->Width;
            r->AlphaPlane = static_cast<uint8_t*>(std::calloc(size_t(r->Width) * r->Height, 1));
            if (!r->AlphaPlane) {
                DropSurfaces(r);
                return WriteAppLog("αチャンネル用メモリ領域の確保に失敗しました\n");
            }
        }
    }
    // Reapplies the stored Z buffer wish. A new record has ZBufferFlag 0 from its zeroed memory,
    // while a record rebuilt after DropSurfaces gets its Z buffer back.
    SetSurfaceDataZBuffer(handle, r->ZBufferFlag);
    return 0;
}

int SetSurfaceDataZBuffer(int handle, int flag) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    DirectDraw* dd = GScreen.DirectDrawObject;
    if (!dd || !r->Surface) return -1;
    // Nothing is done when the flag already matches the attached state.
    if (flag == r->ZBufferFlag && ((flag == 1 && r->ZSurface) || (flag == 0 && !r->ZSurface))) return 0;
    // Surfaces in system memory, or not drawable, refuse both turning the Z buffer on and turning
    // it off.
    if (r->Format.SystemMemFlag == 1 || r->Format.DrawValid == 0) return -1;
    if (flag == 0) {
        if (r->ZSurface) {
            r->Surface->DeleteAttachedSurface(0, r->ZSurface);
            r->ZSurface->Release();
            r->ZSurface = nullptr;
        }
        r->ZBufferFlag = 0;
        return 0;
    }
    SurfaceDesc d{};
    d.size = sizeof d;
    d.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    // The Z buffer has the surface's size, lives in video memory and is attached to the main
    // surface.
    d.caps.caps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    d.width = r->Width;
    d.height = r->Height;
    const PixelFormat* zf = GetZBufferPixelFormat();
    if (zf) d.pixelFormat = *zf;
    Surface* z = nullptr;
    if (!zf || dd->CreateSurface(&d, &z) != DD_OK || !z) return WriteAppLog("Ｚバッファの作成に失敗しました");
    r->Surface->AddAttachedSurface(z);
    r->ZSurface = z;
    r->ZBufferFlag = uint8_t(flag);
    return 0;
}

int ReleaseSurfaceDataSurface(int handle) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    // Drops only the surfaces. The record and its handle remain for CreateSurfaceDataSurface.
    DropSurfaces(r);
    return 0;
}

int ApplySurfaceDataColorKey(int handle) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    bool texture = r->Format.TextureFlag == 1;
    // Turns the 0x00RRGGBB key into the surface's own format. Textures use their format index with
    // alpha 255, and 8-bit plain surfaces use 0. Low and high are the same value, so one colour is
    // keyed.
    int red = int(r->ColorKey >> 16 & 0xFF), green = int(r->ColorKey >> 8 & 0xFF), blue = int(r->ColorKey & 0xFF);
    uint32_t value;
    if (texture) {
        const ColorFormat* cf = GetTextureColorFormatByIndex(r->TextureFormatIndex);
        value = cf ? PackFormatColor(cf, red, green, blue, 255) : 0;
    } else {
        value = r->Format.ColorBitDepth == 8 ? 0u : uint32_t(RgbToScreenColor(red, green, blue));
    }
    ColorKey key{value, value};
    if (!r->Surface || r->Surface->SetColorKey(DDCKEY_SRCBLT, &key) != DD_OK)
        return WriteAppLog(texture ? "テクスチャサーフェスのカラーキーの設定に失敗しました\n"
                                   : "標準サーフェスのカラーキーの設定に失敗しました\n");
    return 0;
}

int RestoreSurfaceDataIfLost(int handle) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r || !r->Surface) return -1;
    // Returns 0 only when the surface is not lost. A lost surface gets Restore called and still
    // returns -1, so callers can tell which surfaces were lost.
    if (r->Surface->IsLost() == DD_OK) return 0;
    r->Surface->Restore();
    return -1;
}

int LockSurfaceData(int handle, int* pitch, void** pointer) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r || !r->Surface) return -1;
    // A nested lock hands back the cached pitch and pointer, counts one more lock and returns -1
    // to say the surface was already locked. Each lock needs its own UnlockSurfaceData.
    if (r->LockCount > 0) {
        if (pitch && pointer) {
            *pitch = r->LockPitch;
            *pointer = r->LockPointer;
        }
        ++r->LockCount;
        return -1;
    }
    SurfaceDesc d{};
    d.size = sizeof d;
    if (r->Surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK)
        FatalErrorExit("グラフィックのロックに失敗しました");
    r->LockPointer = d.surface;
    r->LockPitch = d.pitch;
    r->LockCount = 1;
    if (pitch && pointer) {
        *pitch = r->LockPitch;
        *pointer = r->LockPointer;
    }
    return 0;
}

int UnlockSurfaceData(int handle) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r || r->LockCount == 0) return -1;
    // The real unlock happens only when the count reaches zero.
    if (--r->LockCount == 0 && r->Surface) r->Surface->Unlock(nullptr);
    return 0;
}

int FillSurfaceDataColor(int handle, int red, int green, int blue, int alpha) {
    SurfaceData* r = GetSurfaceData(handle);
    if (!r) return -1;
    if (!GScreen.DirectDrawObject || !r->Surface) return -1;
    const ColorFormat* cf =
        r->Format.TextureFlag == 1 ? GetTextureColorFormatByIndex(r->TextureFormatIndex) : &GScreen.ScreenColorFormat;
    BltFx fx{};
    // The fill colour is built in the texture's format or the screen's format. It fills the whole
    // surface, and the Blt result is not checked.
    fx.fillColor = cf ? RgbaToFormatColor(cf, red, green, blue, alpha) : 0;
    r->Surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return 0;
}

int ReleaseAllSurfaceDataSurfaces(void) {
    SurfaceDataTable& t = Table();
    for (int i = 0; i < kSurfaceDataCapacity; ++i)
        if (t.slots[i]) DropSurfaces(t.slots[i]);
    return 0;
}

int RecreateAllSurfaceDataSurfaces(void) {
    SurfaceDataTable& t = Table();
    int result = 0;
    for (int i = 0; i < kSurfaceDataCapacity; ++i) {
        if (!t.slots[i]) continue;
        int h = t.HandleOf(i);
        // A failure makes the result -1 but the loop goes on. The colour key is applied even when
        // creation failed.
        if (CreateSurfaceDataSurface(h) == -1) result = -1;
        ApplySurfaceDataColorKey(h);
    }
    return result;
}

// Counts records in the table, whether or not their surfaces currently exist.
int CountSurfaceData(void) { return Table().liveCount; }
