// Texture pieces: a Direct3D graph is a grid of power-of-two textures, each
// piece a record that points to a shared, reference-counted texture surface
// and carries its four prepared corners. Image pixels go into the pieces
// through the texture's own format.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/graphics_hooks.h"
#include "graphics/pixel_convert.h"
#include "graphics/surface_data.h"
#include "media/media_hooks.h"

using namespace platform;
using movra::BitmapPixels;
using movra::ImagePixels;
using movra::SourcePixels;

namespace {

TexDataTable& Pieces() { return GD3D.Pieces; }

// Fills a corner with depth 0, fourth component 1, colour 0xFFFFFFFF and the given texture
// coordinates.
void SetCorner(ScreenVertex* v, float x, float y, float u, float vv) {
    *v = ScreenVertex{x, y, 0.0f, 1.0f, 0xFFFFFFFFu, u, vv};
}

}  // namespace

// Flag 1 marks corners on or above the line from (0,h) to (w,0). Example: with w = h = 100, corner
// (0,0) gets 1, (100,0) gets 1 and (100,100) gets 0. A width of 0 or less gives 0 everywhere.
void SetCornerFlags(TexData* p, int w, int h) {
    for (int i = 0; i < 4; ++i) {
        float x = p->Corners[i].x, y = p->Corners[i].y;
        p->CornerFlags[i] = w > 0 && y <= float(h) - x * float(h) / float(w) ? 1 : 0;
    }
}

// Splits a length into power-of-two sides between MinTextureSide and MaxTextureSide (32 and 256
// when unset), returning the count and, if out is given, the sides. Example: 200 gives 128, 64,
// 32, or a single 256 when one texture is wanted.
int SplitTextureSize(int a, int* out, int drawValid) {
    const int s = GD3D.MinTextureSide > 0 ? GD3D.MinTextureSide : 32;
    const int L = GD3D.MaxTextureSide > 0 ? GD3D.MaxTextureSide : 256;
    int e = L;
    while (e > s && e >= a) e /= 2;
    if ((GD3D.OneTexture || drawValid == 1) && 2 * e <= L) {
        if (out) out[0] = e < a ? 2 * e : e;
        return 1;
    }
    int n = 0;
    for (;;) {
        if (out) out[n] = e;
        ++n;
        a -= e;
        if (a <= 0) return n;
        // A remainder over three quarters of the current side ends the split by doubling the last
        // piece. Example: 250 gives 128 with 122 left, and 122 > 96, so the result is one side of
        // 256.
        if (a > (3 * e) / 4 && e < L) {
            if (out) out[n - 1] = 2 * e;
            return n;
        }
        while (a < e && e > s) e /= 2;
    }
}

int SetTextureDivision(int flag) {
    // Flag 0 selects one texture per axis; any other value allows splitting.
    GD3D.OneTexture = flag == 0 ? 1 : 0;
    return 0;
}

TexData* GetTexDataRecord(int handle) { return Pieces().Lookup(handle); }

std::optional<int> TexDataSurface(int handle) {
    const TexData* p = GetTexDataRecord(handle);
    if (!p) return std::nullopt;
    return p->Texture;
}

int AddTexData(int texWidth, int texHeight, int x, int y, int width, int height, int srcX, int srcY, int owner,
               const TexData* share, int u, int v, const SurfaceCreateFormat* format) {
    if (!GD3D.Object) return WriteAppLog("３Ｄグラフィックエンジンが初期化されていません\n");
    int slot = Pieces().FreeSlotInRange();
    // Fails when the table is full or has no free slot in its range.
    if (Pieces().Full() || slot < 0) return WriteAppLog("３Ｄグラフィックの数が許容量を越えました。\n");
    auto* p = static_cast<TexData*>(std::calloc(1, sizeof(TexData)));
    if (!p) return WriteAppLog("メモリの確保に失敗しました in AddTexData \n");
    int texture;
    if (share) {
        texture = share->Texture;
        // A shared piece takes a reference on the existing surface. If that fails, the record is
        // freed and nothing is placed.
        if (AddSurfaceDataRef(texture) == -1) {
            std::free(p);
            return -1;
        }
    } else {
        const DrawState* ds = GD3D.Draw ? GD3D.Draw : GetDrawState();
        texture = AddSurfaceData(1, texWidth, texHeight, ds->TransColor, format);
        if (texture == -1) {
            std::free(p);
            return -1;
        }
    }
    p->XInGraph = uint16_t(x), p->YInGraph = uint16_t(y);
    p->SourceX = uint16_t(srcX), p->SourceY = uint16_t(srcY);
    p->Width = uint16_t(width), p->Height = uint16_t(height);
    p->Owner = owner;
    p->Texture = texture;
    p->CheckId = Pieces().TakeCheckId();
    const SurfaceData* sd = GetSurfaceData(texture);
    // Texture coordinates divide by the surface's real size, falling back to the requested size.
    // Example: u = 64, width 32, TW = 128 gives 0.5 to 0.75.
    const float TW = float(sd ? sd->Width : texWidth), TH = float(sd ? sd->Height : texHeight);
    const float fx = float(x), fy = float(y), fw = float(width), fh = float(height);
    SetCorner(&p->Corners[0], fx, fy, float(u) / TW, float(v) / TH);
    SetCorner(&p->Corners[1], fx + fw, fy, float(u + width) / TW, float(v) / TH);
    SetCorner(&p->Corners[2], fx, fy + fh, float(u) / TW, float(v + height) / TH);
    SetCorner(&p->Corners[3], fx + fw, fy + fh, float(u + width) / TW, float(v + height) / TH);
    // Place returns the handle for the slot.
    return Pieces().Place(slot, p);
}

int DeleteTexData(int handle) {
    TexData* p = GetTexDataRecord(handle);
    if (!p) return -1;
    // The surface is deleted only when this piece held its last reference.
    if (ReleaseSurfaceDataRef(p->Texture) == 0) DeleteSurfaceData(p->Texture);
    Pieces().Vacate(movra::HandleSlot(handle));
    std::free(p);
    return 0;
}

int DeleteAllTexData(void) {
    if (!GD3D.Object) return -1;
    for (int i = 0; i < Pieces().usedRange; ++i)
        if (Pieces().slots[i]) DeleteTexData(Pieces().HandleOf(i));
    return 0;
}

int LockTexData(int handle, int* pitch, void** pixels) {
    TexData* p = GetTexDataRecord(handle);
    if (!p) return -1;
    return LockSurfaceData(p->Texture, pitch, pixels);
}

int UnlockTexData(int handle) {
    TexData* p = GetTexDataRecord(handle);
    if (!p) return -1;
    return UnlockSurfaceData(p->Texture);
}

int TransferImageToTexture(const ColorFormat* bitmapFormat, void* colourBitmap, void* alphaBitmap, const RECT* srcRect,
                           int destX, int destY, int handle, int useBitmaps, const GraphImage* image,
                           const GraphImage* alphaImage) {
    if (!GD3D.Object) return -1;
    // Queued device work is flushed before the texture's pixels change.
    FlushDeviceBatch(GD3D.CurrentDevice);
    TexData* p = GetTexDataRecord(handle);
    SurfaceData* sd = p ? GetSurfaceData(p->Texture) : nullptr;
    if (!p || !sd || !srcRect) return -1;
    const ColorFormat* texFormat = GetTextureColorFormatByIndex(sd->TextureFormatIndex);
    const PixelFormat* texPixel = GetTexturePixelFormatByIndex(sd->TextureFormatIndex);
    if (!texFormat || !texPixel) return -1;
    SourcePixels src, alpha;
    bool haveAlpha;
    int transToAlpha;
    if (useBitmaps == 1) {
        if (!bitmapFormat || !BitmapPixels(colourBitmap, &src)) return -1;
        src.format = *bitmapFormat;
        haveAlpha = BitmapPixels(alphaBitmap, &alpha);
        if (haveAlpha) alpha.format = *bitmapFormat;
        // With bitmaps, the transparent colour becomes alpha only when the bitmap format has alpha
        // bits and no alpha bitmap is given. With images, the texture must have alpha and neither
        // source must have it.
        transToAlpha = bitmapFormat->AlphaWidth > 0 && !haveAlpha;
    } else {
        if (!ImagePixels(image, &src)) return -1;
        haveAlpha = ImagePixels(alphaImage, &alpha);
        transToAlpha = texFormat->AlphaWidth > 0 && !haveAlpha && src.format.AlphaWidth == 0;
    }
    // The copy reads only inside the source and writes only inside the
    // texture.
    RECT r = *srcRect;
    int dx = destX, dy = destY;
    // Negative source or destination starts shift the other side. Example: left = -5 with destX =
    // 10 becomes left 0, dx 15. The right edge is then capped by the source width and the room
    // left in the texture.
    if (r.left < 0) dx -= r.left, r.left = 0;
    if (r.top < 0) dy -= r.top, r.top = 0;
    if (dx < 0) r.left -= dx, dx = 0;
    if (dy < 0) r.top -= dy, dy = 0;
    r.right = std::min({int(r.right), src.width, int(r.left) + int(sd->Width) - dx});
    r.bottom = std::min({int(r.bottom), src.height, int(r.top) + int(sd->Height) - dy});
    if (haveAlpha) {
        r.right = std::min(int(r.right), alpha.width);
        r.bottom = std::min(int(r.bottom), alpha.height);
    }
    // An empty area copies nothing and returns success without locking.
    if (r.right <= r.left || r.bottom <= r.top) return 0;
    const int dither = GD3D.Draw ? GD3D.Draw->DitherFlag : 0;
    int pitch = 0;
    void* pixels = nullptr;
    if (LockTexData(handle, &pitch, &pixels) == 0) {
        ConvertPixelFormatBlt(pixels, pitch, texFormat, src.pixels, src.pitch, &src.format,
                              haveAlpha ? alpha.pixels : nullptr, alpha.pitch, haveAlpha ? &alpha.format : nullptr, dx,
                              dy, &r, 0, transToAlpha, sd->ColorKey, dither, 0);
        UnlockTexData(handle);
    } else {
        // The texture is locked already: the pixels go through a temporary
        // texture and are loaded across.
        SurfaceDesc d{};
        d.size = sizeof d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.width = sd->Width, d.height = sd->Height;
        d.pixelFormat = *texPixel;
        d.caps.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        Surface* temp = nullptr;
        auto* dd = static_cast<DirectDraw*>(GetDirectDrawObject());
        if (!dd || dd->CreateSurface(&d, &temp) != DD_OK || !temp)
            FatalErrorExit("テンポラリテクスチャサーフェスの作成に失敗しました");
        SurfaceDesc locked{};
        locked.size = sizeof locked;
        temp->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
        ConvertPixelFormatBlt(locked.surface, locked.pitch, texFormat, src.pixels, src.pitch, &src.format,
                              haveAlpha ? alpha.pixels : nullptr, alpha.pitch, haveAlpha ? &alpha.format : nullptr, dx,
                              dy, &r, 0, transToAlpha, sd->ColorKey, dither, 0);
        temp->Unlock(nullptr);
        // The target surface is restored if lost before the load writes to it.
        RestoreSurfaceDataIfLost(p->Texture);
        POINT at{dx, dy};
        RECT area{dx, dy, dx + (r.right - r.left), dy + (r.bottom - r.top)};
        D3DDeviceData* rec = DeviceRecord(GD3D.CurrentDevice);
        if (!rec || !rec->Device || rec->Device->Load(sd->Surface, &at, temp, &area, 0) != DD_OK)
            FatalErrorExit("作業用テクスチャサーフェスから描画用テクスチャサーフェスへの画像転送に失敗しました");
        temp->Release();
        UnlockTexData(handle);
    }
    // The colour key is applied again after the pixels change.
    ApplySurfaceDataColorKey(p->Texture);
    return 0;
}

bool GraphTextureLost(const GraphRecord* graph) {
    for (int i = 0; i < graph->StorageCount; ++i) {
        TexData* t = GetTexDataRecord(graph->StorageHandles[i]);
        SurfaceData* sd = t ? GetSurfaceData(t->Texture) : nullptr;
        // A surface that reports anything other than DD_OK from IsLost counts as lost.
        if (sd && sd->Surface && sd->Surface->IsLost() != platform::DD_OK) return true;
    }
    return false;
}

int UploadMovieFrameToTextures(MovieFrameSource* movie, GraphRecord* graph) {
    if (!movie || !graph || !movie->SampleSurface) return -1;
    SurfaceDesc d{};
    d.size = sizeof d;
    if (movie->SampleSurface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return -1;
    // The frame wraps the locked sample surface's pixels with the movie's format and size.
    GraphImage frame{movie->SampleFormat, movie->VideoWidth, movie->VideoHeight, d.pitch, d.surface};
    for (int i = 0; i < graph->StorageCount; ++i) {
        TexData* p = GetTexDataRecord(graph->StorageHandles[i]);
        if (!p) continue;
        // Each piece takes its own source area of the frame. Failed copies are skipped.
        RECT r{p->SourceX, p->SourceY, p->SourceX + p->Width, p->SourceY + p->Height};
        TransferImageToTexture(nullptr, nullptr, nullptr, &r, p->XInTexture, p->YInTexture, graph->StorageHandles[i], 0,
                               &frame, nullptr);
        ApplySurfaceDataColorKey(p->Texture);
    }
    movie->SampleSurface->Unlock(nullptr);
    return 0;
}
