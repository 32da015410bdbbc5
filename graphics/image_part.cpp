// Image parts (kind 5): the software storage of graphs, each a rectangle of a
// shared surface-data surface; the copy of decoded images and bitmaps into
// them with their alpha; the locks of parts and of the screen surfaces.
#include "graphics/image_part.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/color_format.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/graph_table.h"
#include "graphics/graphics_hooks.h"
#include "graphics/pixel_convert.h"
#include "graphics/screen_state.h"
#include "graphics/table_record.h"
#include "media/media_hooks.h"

using namespace platform;
using movra::BitmapPixels;
using movra::ImagePixels;
using movra::SourcePixels;

// Keeps image parts in GImageParts. Each part is a record naming a rectangle of a
// reference-counted surface data, either on its own surface or sharing a parent's; deleting a part
// deletes the surface only with its last part. Decoded GraphImages and bitmaps are copied into a
// part in four steps: clip to both sides, lock the surface, convert to the screen's format (or to
// the nearest palette index on an 8-bit screen), then fill the surface's alpha plane when it has
// one. Movie frames take the same route. The lock functions cover both parts and the three screen
// surfaces, whose locks are counted so that drawing stays disabled while any is held.
ImagePartTable GImageParts;

ImagePart* GetImagePartRecord(int part) { return GImageParts.Lookup(part); }

// nullopt for a handle that names no part.
std::optional<int> ImagePartSurface(int part) {
    const ImagePart* r = GetImagePartRecord(part);
    if (!r) return std::nullopt;
    return r->Surface;
}

int AddBmpData(int width, int height, int xInGraph, int yInGraph, int owner, ImagePart* parent, int xInSurface,
               int yInSurface, const SurfaceCreateFormat* format) {
    // Needs DirectDraw set up; otherwise only the log call's result is returned.
    if (!GScreen.DirectDrawObject) return WriteAppLog("ＭＯＶＲＡが初期化されていません\n");
    ImagePartTable& t = GImageParts;
    int slot = t.FreeSlotInRange();
    ImagePart* r = NewTableRecord(t, slot, "２Ｄグラフィックの量が許容量を越えました\n",
                                  "メモリの確保に失敗しました in AddBmpData \n");
    if (!r) return -1;
    int surface;
    if (parent) {
        // A derived part shares its parent's surface, holding one more reference on it; its place
        // inside that surface is given by x/yInSurface.
        surface = AddSurfaceDataRef(parent->Surface) == -1 ? -1 : parent->Surface;
    } else {
        // Otherwise the part gets a surface of exactly its size, with the current transparent
        // colour.
        surface = AddSurfaceData(1, width, height, GGraphics.Draw.TransColor, format);
    }
    if (surface == -1) {
        // The record is freed before Place, so the slot stays free.
        std::free(r);
        return WriteAppLog("メモリの確保に失敗しました in AddBmpData \n");
    }
    r->Surface = surface;
    r->XInGraph = uint16_t(xInGraph);
    r->YInGraph = uint16_t(yInGraph);
    r->XInSurface = uint16_t(xInSurface);
    r->YInSurface = uint16_t(yInSurface);
    r->Width = uint16_t(width);
    r->Height = uint16_t(height);
    r->Owner = owner;
    r->CheckId = t.TakeCheckId();
    return t.Place(slot, r);
}

int DeleteImagePart(int part) {
    ImagePart* r = GetImagePartRecord(part);
    // An unknown handle counts as already deleted.
    if (!r) return 0;
    // The surface is deleted only when this was its last reference, so a parent's surface outlives
    // its derived parts.
    if (ReleaseSurfaceDataRef(r->Surface) == 0) DeleteSurfaceData(r->Surface);
    GImageParts.Vacate(movra::HandleSlot(part));
    std::free(r);
    return 0;
}

int DeleteAllImageParts(void) {
    if (!GScreen.DirectDrawObject) return -1;
    if (!GScreen.DrawStateBlock) return 0;
    // The used range is read once; each deletion vacates only its own slot.
    int range = GImageParts.usedRange;
    for (int i = 0; i < range; ++i)
        if (GImageParts.slots[i]) DeleteImagePart(GImageParts.HandleOf(i));
    return 0;
}

int SetImagePartDeletedFlag(int part, int* flag) {
    GImageParts.AttachDeletedFlag(part, flag);
    return 0;
}

namespace {

// Cuts the source rectangle to the source and the destination to the part,
// moving the other side along, so that no copy reads or writes past either.
bool ClipCopy(RECT* r, int* dx, int* dy, int srcW, int srcH, int partW, int partH) {
    // Example: a source left of -5 with dx 10 gives left 0 and dx 15; a dx of -3 gives left 3 and
    // dx 0. A part 100 wide at dx 90 then caps right at left + 10. Returns false when nothing is
    // left to copy.
    if (r->left < 0) {
        *dx -= r->left;
        r->left = 0;
    }
    if (r->top < 0) {
        *dy -= r->top;
        r->top = 0;
    }
    if (*dx < 0) {
        r->left -= *dx;
        *dx = 0;
    }
    if (*dy < 0) {
        r->top -= *dy;
        *dy = 0;
    }
    r->right = std::min({r->right, srcW, r->left + (partW - *dx)});
    r->bottom = std::min({r->bottom, srcH, r->top + (partH - *dy)});
    return r->right > r->left && r->bottom > r->top;
}

uint32_t ReadValue(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    // Fills the low bytes of the value; callers keep `bytes` from 1 to 4.
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

// The 8-bit screen receives the nearest palette entry of each pixel, as a
// device-context copy onto a palettised surface gives it. Colours already
// looked up in this copy come from a small table (a movie frame repeats
// its colours; the search runs through all 256 entries).
void CopyToPalettised(uint8_t* dest, int destPitch, int sx, int sy, const SourcePixels& src, const RECT& r) {
    int bytes = src.format.BytesPerPixel ? src.format.BytesPerPixel : src.format.BitsPerPixel / 8;
    // Pixels wider than 4 bytes are not copied at all.
    if (bytes < 1 || bytes > 4) return;
    constexpr int kTableBits = 12;
    struct Seen {
        uint32_t rgb;
        uint8_t index;
    };
    // 4096 entries marked with 0xFFFFFFFF, which no 24-bit colour equals, so empty entries always
    // miss.
    std::vector<Seen> table(size_t(1) << kTableBits, Seen{0xFFFFFFFFu, 0});
    for (int j = 0; j < r.bottom - r.top; ++j) {
        const uint8_t* s = src.pixels + ptrdiff_t(r.top + j) * src.pitch + ptrdiff_t(r.left) * bytes;
        uint8_t* d = dest + ptrdiff_t(sy + j) * destPitch + sx;
        for (int i = 0; i < r.right - r.left; ++i) {
            int red, green, blue, alpha;
            FormatColorToRgba(&src.format, ReadValue(s + i * bytes, bytes), &red, &green, &blue, &alpha);
            // Components outside 0..255 do not fit the 24-bit key, so they are looked up every
            // time.
            if ((red | green | blue) & ~0xFF) {
                d[i] = uint8_t(NearestPaletteIndex(red, green, blue));
                continue;
            }
            const uint32_t rgb = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
            // Multiplicative hash with the top 12 bits as the index; a colour that collides
            // replaces the older entry.
            Seen& e = table[(rgb * 2654435761u) >> (32 - kTableBits)];
            if (e.rgb != rgb) e = Seen{rgb, uint8_t(NearestPaletteIndex(red, green, blue))};
            d[i] = e.index;
        }
    }
}

}  // namespace

int BltImageRectToImagePart(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const RECT* srcRect,
                            int destX, int destY, int part, int bitmapFlag, const GraphImage* src,
                            const GraphImage* alpha) {
    if (!GScreen.DirectDrawObject) return -1;
    // Drawing disabled: nothing is copied, and success is returned.
    if (GGraphics.Draw.DrawDisabled) return 0;
    ImagePart* p = GetImagePartRecord(part);
    if (!p || !srcRect) return -1;
    SurfaceData* sd = GetSurfaceData(p->Surface);
    if (!sd || !sd->Surface) return -1;

    SourcePixels sp{};
    if (bitmapFlag == 1) {
        // A bitmap's format comes from the caller; BitmapPixels supplies only the pixels.
        if (!srcFormat || !BitmapPixels(srcBitmap, &sp)) return -1;
        sp.format = *srcFormat;
    } else if (!ImagePixels(src, &sp)) {
        return -1;
    }
    RECT r = *srcRect;
    int dx = destX, dy = destY;
    // Entirely clipped away: success with nothing copied.
    if (!ClipCopy(&r, &dx, &dy, sp.width, sp.height, p->Width, p->Height)) return 0;
    // The part's own place in its surface: a derived graph's part lies inside
    // its parent's surface, not at its corner.
    int sx = p->XInSurface + dx, sy = p->YInSurface + dy;
    int w = r.right - r.left, h = r.bottom - r.top;

    SurfaceDesc d{};
    d.size = sizeof d;
    if (sd->Surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK)
        FatalErrorExit("ＢＭＰサーフェスのロックに失敗しました");
    // Palette indices carry no alpha, so the alpha plane is not touched and the function returns
    // here.
    if (GScreen.ScreenBits == 8) {
        CopyToPalettised(static_cast<uint8_t*>(d.surface), d.pitch, sx, sy, sp, r);
        sd->Surface->Unlock(nullptr);
        ApplySurfaceDataColorKey(p->Surface);
        return 0;
    }
    // Dithering applies only to bitmaps.
    int dither = bitmapFlag == 1 && GGraphics.Draw.DitherFlag ? 1 : 0;
    ConvertPixelFormatBlt(d.surface, d.pitch, &GScreen.ScreenColorFormat, sp.pixels, sp.pitch, &sp.format, nullptr, 0,
                          nullptr, sx, sy, &r, 0, 0, 0, dither, 0);
    sd->Surface->Unlock(nullptr);

    // The plane takes the first source available: the image's own alpha channel, the separate
    // alpha image, the first byte of each alpha-bitmap pixel, or 255 over the whole part.
    if (sd->Format.AlphaChFlag == 1 && sd->AlphaPlane) {
        ColorFormat plane{};
        SetColorFormat8Bit(&plane);
        uint8_t* a = sd->AlphaPlane;
        int ap = sd->AlphaPitch;
        SourcePixels as{};
        if (bitmapFlag != 1 && sp.format.AlphaWidth > 0) {
            ConvertPixelFormatBlt(a, ap, &plane, sp.pixels, sp.pitch, &sp.format, nullptr, 0, nullptr, sx, sy, &r, 0, 0,
                                  0, 0, 1);
        } else if (bitmapFlag != 1 && ImagePixels(alpha, &as)) {
            // The alpha image's red channel is read as its alpha.
            as.format.AlphaWidth = as.format.RedWidth;
            as.format.AlphaShift = as.format.RedShift;
            as.format.AlphaMask = as.format.RedMask;
            RECT ar = r;
            // Clipped again to the alpha image, which may be smaller than the colour one.
            ar.right = std::min(ar.right, as.width);
            ar.bottom = std::min(ar.bottom, as.height);
            ConvertPixelFormatBlt(a, ap, &plane, as.pixels, as.pitch, &as.format, nullptr, 0, nullptr, sx, sy, &ar, 0,
                                  0, 0, 0, 1);
        } else if (bitmapFlag == 1 && BitmapPixels(alphaBitmap, &as)) {
            // The alpha bitmap is read as 3 bytes a pixel, using the first byte of each; rows and
            // columns stop at its own size.
            int rows = std::min(h, as.height - r.top), cols = std::min(w, as.width - r.left);
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < cols; ++i)
                    a[(sy + j) * ap + sx + i] = as.pixels[ptrdiff_t(r.top + j) * as.pitch + ptrdiff_t(r.left + i) * 3];
        } else {
            // No alpha source: the whole part, not only the copied rectangle, becomes opaque.
            for (int j = 0; j < p->Height; ++j)
                std::memset(a + (p->YInSurface + j) * ap + p->XInSurface, 255, p->Width);
        }
    }
    ApplySurfaceDataColorKey(p->Surface);
    return 0;
}

int BltImageToImagePart(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, int x, int y, int part,
                        int bitmapFlag, const GraphImage* src, const GraphImage* alpha) {
    ImagePart* p = GetImagePartRecord(part);
    if (!p) return -1;
    RECT r{x, y, x + p->Width, y + p->Height};
    // The part-sized rectangle at (x, y) in the source lands at the part's corner; ClipCopy
    // handles a source smaller than the part.
    return BltImageRectToImagePart(srcFormat, srcBitmap, alphaBitmap, &r, 0, 0, part, bitmapFlag, src, alpha);
}

namespace {

// Lock records and surfaces of the screen values -4, -2, -3, in that order.
int ScreenIndex(int target) { return target == -4 ? 0 : target == -2 ? 1 : target == -3 ? 2 : -1; }
// Any value other than -4 and -2 gives the work surface; it is only called after ScreenIndex
// accepted the target.
Surface* ScreenSurface(int target) {
    return target == -4 ? GScreen.PrimarySurface : target == -2 ? GScreen.BackSurface : GScreen.WorkSurface1;
}

}  // namespace

int LockImagePart(int target, int* pitch, void** pointer, bool readOnly) {
    if (!GScreen.DirectDrawObject) return -1;
    int index = ScreenIndex(target);
    if (index < 0) {
        ImagePart* p = GetImagePartRecord(target);
        if (!p) return -1;
        // Parts lock their surface data; readOnly applies only to the screen surfaces.
        return LockSurfaceData(p->Surface, pitch, pointer);
    }
    ScreenLockRecord& rec = GScreen.ScreenLocks[index];
    // Quads still waiting in the 3D batch belong on the screen before a
    // program reads or writes its pixels.
    if (!rec.Locked && GScreen.EndSceneBeforeLock) EndCurrentScene();
    // A second lock fails with -1 but still hands out the first lock's pointer and pitch.
    if (rec.Locked) {
        if (pitch && pointer) {
            *pitch = rec.Pitch;
            *pointer = rec.Bits;
        }
        return -1;
    }
    Surface* s = ScreenSurface(target);
    if (!s) return -1;
    SurfaceDesc d{};
    d.size = sizeof d;
    if (s->Lock(nullptr, &d, DDLOCK_WAIT | (readOnly ? DDLOCK_READONLY : 0u), nullptr) != DD_OK)
        FatalErrorExit("グラフィックのロックに失敗しました");
    rec.Bits = d.surface;
    rec.Pitch = d.pitch;
    rec.Locked = 1;
    if (pitch && pointer) {
        *pitch = rec.Pitch;
        *pointer = rec.Bits;
    }
    // Every screen lock is counted; drawing stays disabled until UnlockImagePart releases the last
    // one.
    ++GScreen.ScreenLockCount;
    ChangeDrawDisabledFlag(1);
    return 0;
}

int UnlockImagePart(int target) {
    int index = ScreenIndex(target);
    if (index < 0) {
        ImagePart* p = GetImagePartRecord(target);
        if (!p) return -1;
        return UnlockSurfaceData(p->Surface);
    }
    ScreenLockRecord& rec = GScreen.ScreenLocks[index];
    // Unlocking a surface that is not locked fails and leaves the count alone.
    if (!rec.Locked) return -1;
    if (Surface* s = ScreenSurface(target)) s->Unlock(nullptr);
    rec.Locked = 0;
    // Clamped at 0; drawing is re-enabled only when no screen surface remains locked.
    if (--GScreen.ScreenLockCount <= 0) {
        GScreen.ScreenLockCount = 0;
        ChangeDrawDisabledFlag(0);
    }
    return 0;
}

int IsImagePartInSystemMemory(int part) {
    ImagePart* p = GetImagePartRecord(part);
    SurfaceData* sd = p ? GetSurfaceData(p->Surface) : nullptr;
    if (!sd) return -1;
    // -1 for an unknown part or surface.
    return sd->Format.SystemMemFlag ? 1 : 0;
}

int CopyMovieFrameToImagePart(MovieFrameSource* movie, GraphRecord* graph) {
    if (!movie || !graph || graph->StorageCount == 0) return -1;
    // Only the graph's first storage part receives the frame.
    ImagePart* p = GetImagePartRecord(graph->StorageHandles[0]);
    SurfaceData* sd = p ? GetSurfaceData(p->Surface) : nullptr;
    if (!sd || !sd->Surface || !movie->SampleSurface) return -1;
    SurfaceDesc md{}, pd{};
    md.size = pd.size = sizeof md;
    if (movie->SampleSurface->Lock(nullptr, &md, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        FatalErrorExit("ムービーグラフィックサーフェスのロックに失敗しました");
    if (sd->Surface->Lock(nullptr, &pd, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) {
        // The frame's lock is released before the fatal exit.
        movie->SampleSurface->Unlock(nullptr);
        FatalErrorExit("ムービーグラフィック転送先サーフェスのロックに失敗しました");
    }
    movie->SurfaceType = 2;
    // The frame lands in the part's own place, inside what both surfaces hold.
    RECT r{0, 0, std::min({int(graph->Width), movie->SampleSurface->Width(), int(p->Width)}),
           std::min({int(graph->Height), movie->SampleSurface->Height(), int(p->Height)})};
    if (GScreen.ScreenBits == 8) {
        // An 8-bit graph holds palette indices: the nearest entries, as an
        // image copied into it gets.
        SourcePixels frame{static_cast<const uint8_t*>(md.surface), md.pitch, int(r.right), int(r.bottom),
                           movie->SampleFormat};
        CopyToPalettised(static_cast<uint8_t*>(pd.surface), pd.pitch, p->XInSurface, p->YInSurface, frame, r);
    } else {
        ConvertPixelFormatBlt(pd.surface, pd.pitch, &GScreen.ScreenColorFormat, md.surface, md.pitch,
                              &movie->SampleFormat, nullptr, 0, nullptr, p->XInSurface, p->YInSurface, &r, 0, 0, 0,
                              GGraphics.Draw.DitherFlag ? 1 : 0, 0);
    }
    // Unlocked in the reverse order of the locks.
    sd->Surface->Unlock(nullptr);
    movie->SampleSurface->Unlock(nullptr);
    return 0;
}
