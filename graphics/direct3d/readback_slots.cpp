// The Direct3D half's screen read-back (slot 26): five ways of copying what
// the draw target shows into a graph's texture pieces, tried in a fixed order
// until one works; the one that worked is remembered apart for plain
// textures and for textures with alpha.
#include <algorithm>
#include <cstdio>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"
#include "graphics/graphics_hooks.h"
#include "graphics/pixel_convert.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"
#include "platform/non_copyable.h"
#include "platform/window/window_constants.h"

using namespace platform;

namespace {

// Where a read-back reads: the limit (LW, LH), the offset (ox, oy) added to
// target coordinates, the surface read, and whether they are desktop
// coordinates.
struct Area {
    // The rectangle as the caller gave it. Each piece is placed from (x1, y1); x2 and y2 only
    // enter Measure's checks.
    int x1, y1, x2, y2;
    // The limit is in target coordinates, before ox and oy are added. Both offsets stay zero in
    // the desktop case and are TargetPlace's corner otherwise.
    int LW, LH, ox, oy;
    // True only when the caller did not ask for client coordinates, the mode is windowed and the
    // front screen is the draw screen.
    bool desktop;
    // The draw target surface; Measure refuses the call when it is null.
    Surface* source;
};

// Takes the size of the current draw screen's graph as the limit and the draw state's TargetPlace
// corner as the offset. It returns false when the size query returns nonzero, and leaves the limit
// and offset unset in that case.
bool TargetLimit(Area* a) {
    int w = 0, h = 0;
    if (QueryGraphSize(GetDrawScreenHandle(), &w, &h) != 0) return false;
    a->LW = w, a->LH = h;
    a->ox = Direct3DDrawState().TargetPlace.left, a->oy = Direct3DDrawState().TargetPlace.top;
    return true;
}

// The limits and the checks every method makes; false refuses the call.
bool Measure(int x1, int y1, int x2, int y2, const GraphRecord* graph, int clientCoords, bool ownLimit, Area* a) {
    *a = Area{x1, y1, x2, y2, 0, 0, 0, 0, false, GetDrawTargetSurface()};
    // The desktop case needs all three conditions at once; any other combination uses the target's
    // own limit.
    a->desktop = clientCoords == 0 && IsWindowedMode() == 1 && GetDrawScreenHandle() == kScreenFront;
    // Desktop coordinates take the whole display size as the limit, with zero offset. ownLimit,
    // which only method 5 passes, forces the target's limit here.
    if (a->desktop && !ownLimit) {
        a->LW = GetSystemMetrics(SM_CXSCREEN), a->LH = GetSystemMetrics(SM_CYSCREEN);
    } else if (!TargetLimit(a)) {
        return false;
    }
    // The graph and the source are checked only after the limit is found, so a failed size query
    // refuses the call before them.
    if (!graph || !a->source) return false;
    // The rectangle must be non-empty, must start inside the limit and must fit the graph. The
    // widths are taken in 64 bits so that x2 - x1 cannot overflow. x2 may pass the limit; Cut
    // trims each piece. Example: x1 = 10, x2 = 110 needs a graph Width of at least 100.
    return x1 >= 0 && x1 < x2 && y1 >= 0 && y1 < y2 && x1 <= a->LW && y1 <= a->LH &&
           int64_t(graph->Width) >= int64_t(x2) - x1 && int64_t(graph->Height) >= int64_t(y2) - y1;
}

// A piece's copied size, cut at the limit; false when it is skipped.
bool Cut(const Area& a, const TexData& p, int* w, int* h) {
    // The piece's first target column or row already lies past the limit.
    if (a.x1 + p.XInGraph > a.LW || a.y1 + p.YInGraph > a.LH) return false;
    *w = std::min<int>(p.Width, a.LW - p.XInGraph - a.x1);
    *h = std::min<int>(p.Height, a.LH - p.YInGraph - a.y1);
    // Example: LW = 640, x1 = 600, XInGraph = 32, Width = 64 gives w = min(64, 640 - 32 - 600) =
    // 8. A piece starting exactly at the limit gets w = 0 and is skipped.
    return *w > 0 && *h > 0;
}

RECT SourceRect(const Area& a, const TexData& p, int w, int h) {
    // Target corner plus piece offset plus ox/oy gives surface coordinates. Example: x1 = 10,
    // XInGraph = 64, ox = 100 gives left = 174.
    const int left = a.x1 + p.XInGraph + a.ox, top = a.y1 + p.YInGraph + a.oy;
    return RECT{left, top, left + w, top + h};
}

// A piece's record and its texture's surface data; both are null when any lookup fails.
struct Piece {
    TexData* data;
    SurfaceData* texture;
};

// Follows storage handle i to the piece record, then to its texture's surface data. A missing
// record, surface data or surface yields the null Piece.
Piece PieceAt(const GraphRecord* g, int i) {
    TexData* p = GetTexDataRecord(g->StorageHandles[i]);
    SurfaceData* sd = p ? GetSurfaceData(p->Texture) : nullptr;
    if (!sd || !sd->Surface) return Piece{nullptr, nullptr};
    return Piece{p, sd};
}

// Logs one value and returns -1, so a caller can write `return Fail(...)`. Method 3's lambda
// compares the result with 0 to turn it into false.
int Fail(const char* format, long value) {
    WriteAppLogFormat(format, value);
    return -1;
}

// A source device context held for the length of a method.
class SourceDC : platform::NonCopyable {
public:
    // The context is taken at construction. The result is kept so that the destructor releases
    // only a context that was actually obtained. Callers check Result() before using Get().
    explicit SourceDC(Surface* s) : surface_(s), result_(s->GetDC(&dc_)) {}
    ~SourceDC() {
        if (result_ == DD_OK) surface_->ReleaseDC(dc_);
    }
    HRESULT Result() const { return result_; }
    HDC Get() const { return dc_; }

private:
    Surface* surface_;
    HDC dc_ = nullptr;
    HRESULT result_;
};

// A system-memory work surface in the texture's format.
class WorkTexture : platform::NonCopyable {
public:
    // The surface is as large as the whole texture and uses its format, so a piece can be blitted
    // to its XInTexture/YInTexture place. Without a DirectDraw object or a format, the result is
    // DDERR_INVALIDOBJECT and no surface exists for the destructor to release.
    explicit WorkTexture(const SurfaceData& sd) {
        DirectDraw* dd = static_cast<DirectDraw*>(GetDirectDrawObject());
        const PixelFormat* pf = GetTexturePixelFormatByIndex(sd.TextureFormatIndex);
        SurfaceDesc desc{};
        desc.size = sizeof desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.caps.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        desc.width = sd.Width, desc.height = sd.Height;
        if (pf) desc.pixelFormat = *pf;
        result_ = dd && pf ? dd->CreateSurface(&desc, &surface_) : DDERR_INVALIDOBJECT;
    }
    ~WorkTexture() {
        if (surface_) surface_->Release();
    }
    HRESULT Result() const { return result_; }
    Surface* Get() const { return surface_; }

private:
    Surface* surface_ = nullptr;
    HRESULT result_;
};

// Methods 3 and 4 up to the release of the work surface's context: the
// piece's rectangle copied from the source context into the work surface at
// the piece's place. `name` is the method's for the messages.
bool FillWork(const char* name, HDC source, const Area& a, const Piece& p, int w, int h, const WorkTexture& work) {
    // A work surface that failed to be created is reported before anything tries to use it.
    if (work.Result() != DD_OK) {
        WriteAppLogFormat("Error  %s 　作業用テクスチャサーフェスの作成に失敗しました  CreateSurface  ReturnValue:%d",
                          name, int(work.Result()));
        return false;
    }
    HDC dc = nullptr;
    HRESULT hr = work.Get()->GetDC(&dc);
    if (hr != DD_OK) {
        WriteAppLogFormat("Error  %s 　作業用テクスチャサーフェスのＤＣ取得に失敗しました  GetDC  ReturnValue:%d", name,
                          int(hr));
        return false;
    }
    const RECT src = SourceRect(a, *p.data, w, h);
    // Reads the piece's target rectangle from the source context and writes it at the piece's
    // place inside the work surface.
    if (!BitBlt(dc, p.data->XInTexture, p.data->YInTexture, w, h, source, src.left, src.top, SRCCOPY)) {
        WriteAppLogFormat("Error  %s 　作業用テクスチャサーフェスへのイメージ転送に失敗しました  BitBlt  ErrorCode:%x",
                          name, unsigned(GetLastError()));
        // The work surface's context is released on this path too, before returning false.
        work.Get()->ReleaseDC(dc);
        return false;
    }
    // The context must be released before methods 3 and 4 lock the work surface or hand it to the
    // device.
    hr = work.Get()->ReleaseDC(dc);
    if (hr != DD_OK) {
        WriteAppLogFormat("Error  %s 　作業用テクスチャサーフェスのＤＣ解放に失敗しました  ReleaseDC  ReturnValue:%d",
                          name, int(hr));
        return false;
    }
    return true;
}

// The piece's rectangle in its texture: what methods 3 and 4 copy back, so
// that the rest of a texture other graphs share keeps its pixels.
RECT PieceRect(const TexData& p, int w, int h) {
    // Method 3 uses the same rectangle as the source and destination place; method 4 uses it as
    // the Load rectangle, with its corner as the destination point.
    return RECT{p.XInTexture, p.YInTexture, p.XInTexture + w, p.YInTexture + h};
}

}  // namespace

// Method 1 copies each piece straight from the draw target into its texture, with no format
// conversion. A failed piece lookup or blit fails the call, and pieces written before the failure
// keep their new pixels. A piece cut away entirely is skipped.
int G_D3D_GetDrawScreenGraphFunction1(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords) {
    Area a;
    if (!Measure(x1, y1, x2, y2, graph, clientCoords, false, &a)) return -1;
    for (int i = 0; i < graph->StorageCount; ++i) {
        const Piece p = PieceAt(graph, i);
        if (!p.data) return -1;
        int w, h;
        if (!Cut(a, *p.data, &w, &h)) continue;
        const RECT src = SourceRect(a, *p.data, w, h);
        const HRESULT hr = p.texture->Surface->BltFast(p.data->XInTexture, p.data->YInTexture, a.source, &src, 0);
        if (hr != DD_OK) return Fail("Error G_D3D_GetDrawScreenGraphFunction1  BltFast ReturnValue:%d", hr);
        // The colour key is applied again after each piece's pixels change.
        ApplySurfaceDataColorKey(p.data->Texture);
    }
    return 0;
}

// Method 2 uses GDI: a BitBlt from the target's context straight into each texture's own context.
int G_D3D_GetDrawScreenGraphFunction2(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords) {
    Area a;
    if (!Measure(x1, y1, x2, y2, graph, clientCoords, false, &a)) return -1;
    // One source context serves every piece, and the destructor releases it on every return.
    SourceDC source(a.source);
    if (source.Result() != DD_OK)
        return Fail("Error  G_D3D_GetDrawScreenGraphFunction2  ＤＣ取得に失敗しました  GetDC ReturnValue:%d",
                    source.Result());
    for (int i = 0; i < graph->StorageCount; ++i) {
        const Piece p = PieceAt(graph, i);
        if (!p.data) return -1;
        int w, h;
        if (!Cut(a, *p.data, &w, &h)) continue;
        Surface* texture = p.texture->Surface;
        HDC dc = nullptr;
        HRESULT hr = texture->GetDC(&dc);
        if (hr != DD_OK)
            return Fail(
                "Error  G_D3D_GetDrawScreenGraphFunction2 　作業用テクスチャサーフェスのＤＣ取得に失敗しました  "
                "GetDC ReturnValue:%d",
                hr);
        const RECT src = SourceRect(a, *p.data, w, h);
        if (!BitBlt(dc, p.data->XInTexture, p.data->YInTexture, w, h, source.Get(), src.left, src.top, SRCCOPY)) {
            // The error code is read before ReleaseDC, so that the logged code is BitBlt's.
            const unsigned error = GetLastError();
            texture->ReleaseDC(dc);
            return Fail(
                "Error  G_D3D_GetDrawScreenGraphFunction2 　作業用テクスチャサーフェスへのイメージ転送に失敗しま"
                "した  BitBlt  ErrorCode:%x",
                long(error));
        }
        hr = texture->ReleaseDC(dc);
        if (hr != DD_OK)
            return Fail(
                "Error  G_D3D_GetDrawScreenGraphFunction2 　作業用テクスチャサーフェスのＤＣ解放に失敗しました  "
                "ReleaseDC ReturnValue:%d",
                hr);
        ApplySurfaceDataColorKey(p.data->Texture);
    }
    return 0;
}

namespace {

// Methods 3 and 4: each piece through a work surface of its own, which
// `finish` takes into the texture; false from it fails the method.
template <class Finish>
int ThroughWorkTexture(int method, int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords,
                       Finish&& finish) {
    // The fixed 32-character prefix plus one digit fits in 40 bytes.
    char name[40];
    std::snprintf(name, sizeof name, "G_D3D_GetDrawScreenGraphFunction%d", method);
    Area a;
    if (!Measure(x1, y1, x2, y2, graph, clientCoords, false, &a)) return -1;
    SourceDC source(a.source);
    if (source.Result() != DD_OK) {
        WriteAppLogFormat("Error  %s 　ＤＣ取得に失敗しました  GetDC  ReturnValue:%d", name, int(source.Result()));
        return -1;
    }
    for (int i = 0; i < graph->StorageCount; ++i) {
        const Piece p = PieceAt(graph, i);
        int w, h;
        // Unlike methods 1 and 2, a piece whose lookup fails is skipped rather than failing the
        // call.
        if (!p.data || !Cut(a, *p.data, &w, &h)) continue;
        // Each piece gets a fresh work surface, which is released at the end of its iteration.
        WorkTexture work(*p.texture);
        // FillWork must succeed before `finish` runs; either one failing returns -1.
        if (!FillWork(name, source.Get(), a, p, w, h, work) || !finish(a, p, w, h, work.Get())) return -1;
        ApplySurfaceDataColorKey(p.data->Texture);
    }
    return 0;
}

}  // namespace

// Method 3 locks the texture and the work surface and converts on the CPU, with the texture's
// colour format on both sides and the draw state's dither flag.
int G_D3D_GetDrawScreenGraphFunction3(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords) {
    return ThroughWorkTexture(
        3, x1, y1, x2, y2, graph, clientCoords, [](const Area&, const Piece& p, int w, int h, Surface* work) {
            Surface* texture = p.texture->Surface;
            SurfaceDesc to{}, from{};
            to.size = from.size = sizeof(SurfaceDesc);
            // The whole texture is locked, so the piece rectangle indexes it directly.
            HRESULT hr = texture->Lock(nullptr, &to, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
            if (hr != DD_OK)
                return Fail(
                           "Error  G_D3D_GetDrawScreenGraphFunction3 "
                           "　転送先テクスチャサーフェスのロックに失敗しました  Lock  "
                           "ReturnValue:%d",
                           hr) == 0;
            // The texture is locked first. If this second lock fails, the texture is unlocked
            // before returning.
            hr = work->Lock(nullptr, &from, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
            if (hr != DD_OK) {
                texture->Unlock(nullptr);
                return Fail(
                           "Error  G_D3D_GetDrawScreenGraphFunction3 "
                           "　作業用テクスチャサーフェスのロックに失敗しました  Lock  "
                           "ReturnValue:%d",
                           hr) == 0;
            }
            const ColorFormat* cf = GetTextureColorFormatByIndex(p.texture->TextureFormatIndex);
            // FillWork put the pixels at the piece's place in the work surface, so the same
            // rectangle is both read and written.
            const RECT r = PieceRect(*p.data, w, h);
            ConvertPixelFormatBlt(to.surface, to.pitch, cf, from.surface, from.pitch, cf, nullptr, 0, nullptr, r.left,
                                  r.top, &r, 0, 0, 0, Direct3DDrawState().DitherFlag, 0);
            // The two surfaces are unlocked in the reverse order of locking.
            work->Unlock(nullptr);
            texture->Unlock(nullptr);
            return true;
        });
}

// Method 4 has the current device Load the work surface into the texture; the closure captures x1
// and y1 only for the log.
int G_D3D_GetDrawScreenGraphFunction4(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords) {
    return ThroughWorkTexture(
        4, x1, y1, x2, y2, graph, clientCoords, [&](const Area& a, const Piece& p, int w, int h, Surface* work) {
            D3DDeviceData* device = DeviceRecord(GD3D.CurrentDevice);
            const RECT r = PieceRect(*p.data, w, h);
            const POINT at{r.left, r.top};
            HRESULT hr = D3DERR_INVALIDCALL;
            // Up to 10 tries. Only DDERR_SURFACEBUSY retries, after restoring the texture's
            // surface and PumpMessagesFor(1); any other result ends the loop. No device means
            // D3DERR_INVALIDCALL at once.
            for (int load = 1; load <= 10; ++load) {
                hr = device && device->Device ? device->Device->Load(p.texture->Surface, &at, work, &r, 0)
                                              : D3DERR_INVALIDCALL;
                if (hr != DDERR_SURFACEBUSY || load == 10) break;
                p.texture->Surface->Restore();
                PumpMessagesFor(1);
            }
            if (hr == DD_OK) return true;
            // On failure, the screen, texture and piece details are logged before returning false.
            int sw = 0, sh = 0;
            GetScreenResolution(&sw, &sh);
            WriteAppLogFormat(
                "hr:%d  W:%d  H:%d  FullMode:%d  Point x:%d y:%d   Rect top:%d bottom:%d left:%d right:%d", int(hr), sw,
                sh, IsWindowedMode() ? 0 : 1, int(at.x), int(at.y), r.top, r.bottom, r.left, r.right);
            WriteAppLogFormat("AlphaCh:%d  AlphaTest:%d  ColorBitDepth:%d", p.texture->Format.AlphaChFlag,
                              p.texture->Format.AlphaTestFlag, p.texture->Format.ColorBitDepth);
            WriteAppLogFormat(
                "ScreenColor:%d  SizeX:%d  SizeY:%d  DrawPointX:%d  DrawPointY:%d  WndRect.left:%d  WndRect.top:%d  "
                "left:%d  top:%d",
                GetScreenBitsPerPixel(), w, h, p.data->XInGraph, p.data->YInGraph, a.ox, a.oy, x1, y1);
            return false;
        });
}

// Method 5 makes one copy of the whole covered region into the shared work surface, then converts
// each piece from the screen's colour format into its texture's format.
int G_D3D_GetDrawScreenGraphFunction5(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords) {
    Area a;
    // Desktop coordinates are refused outright.
    if (!Measure(x1, y1, x2, y2, graph, clientCoords, true, &a) || a.desktop) return -1;
    Surface* work = GetWorkSurface();
    if (!work) return -1;
    // The work surface holds the screen's layout; a target in another one
    // (a texture drawn by the device) is left to the methods that convert.
    const PixelFormat& sf = a.source->Format();
    const PixelFormat& wf = work->Format();
    // Only bit count and RGB masks are compared; alpha masks are not.
    if (sf.rgbBitCount != wf.rgbBitCount || sf.redMask != wf.redMask || sf.greenMask != wf.greenMask ||
        sf.blueMask != wf.blueMask)
        return -1;
    // Everything the pieces read, and no more: from (x1, y1) over the
    // graph's size, cut at the limit and at the work surface.
    const int cw = std::min({int(graph->Width), a.LW - x1, work->Width()});
    // Example: Width 300, LW 640, x1 400, work width 1024 gives cw = min(300, 240, 1024) = 240.
    const int ch = std::min({int(graph->Height), a.LH - y1, work->Height()});
    // Returns 0 with nothing copied; the dispatcher counts this as success and remembers the
    // method.
    if (cw <= 0 || ch <= 0) return 0;
    const RECT copy{x1 + a.ox, y1 + a.oy, x1 + a.ox + cw, y1 + a.oy + ch};
    // The region lands at (0, 0) in the work surface, so graph-relative coordinates index it
    // directly.
    CopySurfaceRect(work, a.source, 0, 0, &copy);
    SurfaceDesc from{};
    from.size = sizeof from;
    const RECT whole{0, 0, cw, ch};
    HRESULT hr = work->Lock(&whole, &from, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (hr != DD_OK)
        return Fail(
            "Error  G_D3D_GetDrawScreenGraphFunction5 　作業用テクスチャサーフェスのロックに失敗しました  Lock  "
            "ReturnValue:%d",
            hr);
    const ColorFormat* screen = GetScreenColorFormat();
    for (int i = 0; i < graph->StorageCount; ++i) {
        const Piece p = PieceAt(graph, i);
        int w, h;
        if (!p.data || !Cut(a, *p.data, &w, &h)) continue;
        // The piece is also trimmed to what the work surface received. Example: cw 240, XInGraph
        // 192, w 64 gives w = 48.
        w = std::min(w, cw - p.data->XInGraph), h = std::min(h, ch - p.data->YInGraph);
        if (w <= 0 || h <= 0) continue;
        const RECT place = PieceRect(*p.data, w, h);
        SurfaceDesc to{};
        to.size = sizeof to;
        // Only the piece's place is locked, so to.surface starts at its corner, and the conversion
        // writes at (0, 0).
        hr = p.texture->Surface->Lock(&place, &to, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
        if (hr != DD_OK) {
            // The work surface stays locked across pieces, so it is unlocked on this early return
            // as well.
            work->Unlock(nullptr);
            return Fail(
                "Error  G_D3D_GetDrawScreenGraphFunction5 　転送先テクスチャサーフェスのロックに失敗しました  "
                "Lock  ReturnValue:%d",
                hr);
        }
        // The piece's graph offset is its place in the work copy, because the copy began at (x1,
        // y1).
        const RECT src{p.data->XInGraph, p.data->YInGraph, p.data->XInGraph + w, p.data->YInGraph + h};
        ConvertPixelFormatBlt(to.surface, to.pitch, GetTextureColorFormatByIndex(p.texture->TextureFormatIndex),
                              from.surface, from.pitch, screen, nullptr, 0, nullptr, 0, 0, &src, 0, 0, 0,
                              Direct3DDrawState().DitherFlag, 0);
        p.texture->Surface->Unlock(nullptr);
        ApplySurfaceDataColorKey(p.data->Texture);
    }
    work->Unlock(nullptr);
    return 0;
}

namespace {

using ReadBackMethod = int (*)(int, int, int, int, GraphRecord*, int);
// The order tried is 5, 1, 3, 2, 4, and nullptr ends the loop. The remembered value is an index
// into this array, not a method number: index 2 is method 3.
const ReadBackMethod kMethods[] = {G_D3D_GetDrawScreenGraphFunction5, G_D3D_GetDrawScreenGraphFunction1,
                                   G_D3D_GetDrawScreenGraphFunction3, G_D3D_GetDrawScreenGraphFunction2,
                                   G_D3D_GetDrawScreenGraphFunction4, nullptr};

}  // namespace

int G_D3D_GetDrawScreenGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords) {
    // With no Direct3D object the call fails; under the software fallback it reports success
    // without reading anything.
    if (!GD3D.Object) return -1;
    if (GD3D.SoftwareFallback) return 0;
    // The viewport, the pending vertex batch and the device scene are brought to an end before any
    // method reads the target.
    ApplyDrawAreaViewport();
    FlushVertexBatch();
    EndDeviceScene(GD3D.CurrentDevice);
    if (!graph || graph->StorageCount <= 0) return -1;
    const Piece first = PieceAt(graph, 0);
    if (!first.data) return -1;
    // Only the first piece's texture decides which of the two remembered slots is used.
    const bool alpha = first.texture->Format.AlphaChFlag || first.texture->Format.AlphaTestFlag;
    int& remembered = GD3D.ReadBackMethods[alpha ? 1 : 0];
    // The remembered method is tried first. If it fails, the loop below starts again from index 0
    // and runs it once more.
    if (remembered >= 0 && remembered < 5) {
        const int result = kMethods[remembered](x1, y1, x2, y2, graph, clientCoords);
        if (result >= 0) return result;
    }
    int result = -1;
    for (int i = 0; kMethods[i]; ++i) {
        result = kMethods[i](x1, y1, x2, y2, graph, clientCoords);
        if (result == 0) {
            // The index that worked is stored for the next call with the same kind of texture.
            remembered = i;
            return 0;
        }
    }
    // When every method fails, -1 is stored so the next call goes straight to the full loop, and
    // the last method's result is returned.
    remembered = -1;
    return result;
}
