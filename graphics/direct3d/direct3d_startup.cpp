// Direct3D start-up on the screen's display object: the device, the Z-buffer
// format and the six texture formats, the texture side limits; shutdown,
// release and re-acquisition around surface loss; the screen's Z buffer.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "graphics/color_format.h"
#include "graphics/direct3d/direct3d_state.h"
#include "graphics/graphics_hooks.h"
#include "graphics/screen.h"
#include "graphics/surface_data.h"

using namespace platform;

// The one Direct3D state record the back end's files share; StartUpDirect3D zeroes all of it
// except ZBufferRequest.
Direct3DState GD3D;

namespace {

// Context for the enumeration callbacks. Each callback sets found to 1 when it stores something.
// StartUpDirect3D resets it to 0 before each enumeration and fails when it stays 0.
struct Found {
    int found;
};

// Accepts only a device whose render bit depths include the screen's 16 or 32 bits and whose GUID
// is the T&L HAL or HAL device. Each accepted device overwrites GD3D.DeviceDesc. A T&L HAL device
// stops the enumeration, so it beats a HAL device listed before it, while a HAL device lets later
// ones replace it. For any other screen depth, need is 0 and no device is taken.
HRESULT EnumDevice(const char*, const char*, DeviceDesc7* desc, void* context) {
    const int bits = GetScreenColorBits();
    const uint32_t need = bits == 16 ? DDBD_16 : bits == 32 ? DDBD_32 : 0;
    const bool tnl = SameGuid(desc->deviceGuid, IID_Direct3DTnLHalDevice);
    if (!need || !(desc->renderBitDepths & need)) return DDENUMRET_OK;
    if (!tnl && !SameGuid(desc->deviceGuid, IID_Direct3DHALDevice)) return DDENUMRET_OK;
    static_cast<Found*>(context)->found = 1;
    GD3D.DeviceDesc = *desc;
    return tnl ? DDENUMRET_CANCEL : DDENUMRET_OK;
}

// Takes the first format whose flags are exactly DDPF_ZBUFFER, with no FourCC and 16 bits, and
// stops the enumeration there.
HRESULT EnumZFormat(PixelFormat* f, void* context) {
    if (f->flags != DDPF_ZBUFFER || f->fourCC != 0 || f->rgbBitCount != 16) return DDENUMRET_OK;
    GD3D.ZFormat = *f;
    static_cast<Found*>(context)->found = 1;
    return DDENUMRET_CANCEL;
}

// Formats carrying luminance, bump, FourCC or DDPF_ALPHA flags are skipped. A format with an alpha
// mask is placed by that mask: 0xF000 fills entry 2, 0xFF000000 entries 3 and 5, 0x8000 entry 4,
// and a later match overwrites an earlier one. Other alpha masks are ignored. Only entry 0 sets
// found, so start-up needs a 16-bit format without alpha.
HRESULT EnumTextureFormat(PixelFormat* f, void* context) {
    if (f->flags & (DDPF_LUMINANCE | DDPF_BUMPDUDV | DDPF_FOURCC | DDPF_ALPHA)) return DDENUMRET_OK;
    ColorFormat c{};
    ColorFormatFromPixelFormat(f, &c);
    auto take = [&](int i) {
        GD3D.TextureFormats[i].Pixel = *f;
        GD3D.TextureFormats[i].Color = c;
    };
    if (c.AlphaMask) {
        if (c.AlphaMask == 0xF000)
            take(2);
        else if (c.AlphaMask == 0xFF000000u)
            take(3), take(5);
        else if (c.AlphaMask == 0x8000)
            take(4);
        return DDENUMRET_OK;
    }
    // A format without alpha goes to entry 0 if it is 16-bit or to entry 1 if it is 32-bit. The
    // first one fills the empty entry; a later one replaces it only when it matches the screen's
    // colour format.
    const int entry = c.BitsPerPixel == 16 ? 0 : c.BitsPerPixel == 32 ? 1 : -1;
    if (entry < 0) return DDENUMRET_OK;
    if (GD3D.TextureFormats[entry].Color.BitsPerPixel == 0 || IsSameColorFormat(&c, GetScreenColorFormat())) {
        take(entry);
        if (entry == 0) static_cast<Found*>(context)->found = 1;
    }
    return DDENUMRET_OK;
}

// Releases and clears the object and answers -1, so each failing step of StartUpDirect3D can
// simply return it.
int Abandon() {
    if (GD3D.Object) GD3D.Object->Release();
    GD3D.Object = nullptr;
    return -1;
}

// An entry counts as empty when its bits per pixel are 0.
void FillMissing(int to, int from) {
    if (GD3D.TextureFormats[to].Color.BitsPerPixel == 0) GD3D.TextureFormats[to] = GD3D.TextureFormats[from];
}

// Logs the side limits, the POW2 and SQUAREONLY texture caps, and the layouts of entries 0 to 3;
// entries 4 and 5 are not logged.
void LogFormats() {
    IndentAppLog();
    WriteAppLogFormat("テクスチャ最大幅:%u 最小幅:%u ", unsigned(GD3D.MaxTextureSide), unsigned(GD3D.MinTextureSide));
    WriteAppLogFormat("描画制限: D3DPTEXTURECAPS_POW2 = %d  D3DPTEXTURECAPS_SQUAREONLY = %d ",
                      (GD3D.DeviceDesc.triTextureCaps & D3DPTEXTURECAPS_POW2) ? 1 : 0,
                      (GD3D.DeviceDesc.triTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0);
    WriteAppLog("テクスチャピクセルフォーマット\n");
    WriteAppLog("\t通常グラフィック用\n");
    for (int i = 0; i < 2; ++i) {
        const ColorFormat& c = GD3D.TextureFormats[i].Color;
        WriteAppLogFormat("\t\t BIT:%u  RED:%u  GREEN:%u  BLUE:%u ", c.BitsPerPixel, c.RedWidth, c.GreenWidth,
                          c.BlueWidth);
        WriteAppLogFormat("\t\t RED:%06x GREEN:%06x BLUE:%06x \n", c.RedMask, c.GreenMask, c.BlueMask);
    }
    WriteAppLog("\tアルファチャンネル付きグラフィック用\n");
    for (int i = 2; i < 4; ++i) {
        const ColorFormat& c = GD3D.TextureFormats[i].Color;
        WriteAppLogFormat("\t\t BIT:%u  ALPHA:%u  RED:%u  GREEN:%u  BLUE:%u ", c.BitsPerPixel, c.AlphaWidth, c.RedWidth,
                          c.GreenWidth, c.BlueWidth);
        WriteAppLogFormat("\t\t ALPHA:%08x RED:%08x GREEN:%08x BLUE:%08x \n", c.AlphaMask, c.RedMask, c.GreenMask,
                          c.BlueMask);
    }
    OutdentAppLog();
}

}  // namespace

// Answers -1 when already started, and -1 from each failure after the object exists. A failed
// object query answers whatever WriteAppLog returns. The device must be found first because the Z
// format, the side limits and the logged caps all read the DeviceDesc that EnumDevice stored.
int StartUpDirect3D(void) {
    if (GD3D.Object) return -1;
    WriteAppLog("Direct3D 関連の初期化を行います\n");
    const int zRequest = GD3D.ZBufferRequest;
    std::memset(&GD3D, 0, sizeof GD3D);
    GD3D.ZBufferRequest = zRequest;
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得します\n");
    auto* dd = static_cast<DirectDraw*>(GetDirectDrawObject());
    if (QueryDirect3D(dd, &GD3D.Object) != DD_OK || !GD3D.Object) {
        GD3D.Object = nullptr;
        return WriteAppLog("Direct3Dオブジェクトの作成に失敗しました\n");
    }
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得しました\n");
    Found found{0};
    if (GD3D.Object->EnumDevices(EnumDevice, &found) != DD_OK || !found.found) {
        WriteAppLog("現在の画面モードで使用できる描画デバイスが見つかりませんでした\n");
        return Abandon();
    }
    // The same Found record serves every enumeration, so it is cleared before each one.
    found.found = 0;
    if (GD3D.Object->EnumZBufferFormats(IID_Direct3DHALDevice, EnumZFormat, &found) != DD_OK || !found.found) {
        WriteAppLog("使用可能なＺバッファが見つかりませんでした\n");
        DeleteAllD3DDevices();
        return Abandon();
    }
    if (GD3D.ZBufferRequest) CreateD3DZBuffer();
    int device = CreateD3DDevice(GetPrimarySurface());
    if (device == -1) {
        GD3D.ZSurface = nullptr;
        return Abandon();
    }
    GD3D.ScreenDevice = GD3D.CurrentDevice = device;
    SetDeviceBatching(device, 1);
    if (GD3DDevices[device].Device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP) != DD_OK) {
        DeleteAllD3DDevices();
        return Abandon();
    }
    // Every entry starts with zero bits per pixel, which is what EnumTextureFormat's empty test
    // and FillMissing rely on.
    std::memset(GD3D.TextureFormats, 0, sizeof GD3D.TextureFormats);
    found.found = 0;
    if (GD3DDevices[device].Device->EnumTextureFormats(EnumTextureFormat, &found) != DD_OK || !found.found) {
        WriteAppLog("使用可能なテクスチャフォーマットが見つかりませんでした\n");
        DeleteAllD3DDevices();
        return Abandon();
    }
    // Fallbacks for entries nothing matched. Entry 5 is filled after entry 3, so when both are
    // missing it inherits entry 2 through entry 3.
    FillMissing(1, 0);
    FillMissing(3, 2);
    FillMissing(4, 2);
    FillMissing(5, 3);
    GD3D.EndSceneAfterDraw = 1;
    const DeviceDesc7& d = GD3D.DeviceDesc;
    // The smaller of the minimum width and height, raised to at least 32; a device minimum of 8 x
    // 16 gives 32.
    GD3D.MinTextureSide = std::max(int(std::min(d.minTextureWidth, d.minTextureHeight)), 32);
    // The smaller of the maximum width and height, with 0 taken as 256; 2048 x 1024 gives 1024.
    int largest = int(std::min(d.maxTextureWidth, d.maxTextureHeight));
    GD3D.MaxTextureSide = largest == 0 ? 256 : largest;
    GD3D.ReadBackMethods[0] = GD3D.ReadBackMethods[1] = -1;
    GD3D.SoftwareFallback = 0;
    GD3D.ModiTriangleMode = 0;
    LogFormats();
    WriteAppLog("Direct3D 関連の初期化は正常に終了しました\n");
    // Started stays 1 while the object is released for surface loss, unlike Object;
    // ReleaseDirect3DObject and AcquireDirect3DObject test this flag.
    GD3D.Started = 1;
    return 0;
}

// Answers -1 without the object. The scene is ended and the texture unbound before the pieces, the
// Z buffer and the devices are deleted. Started returns to 0, so a later AcquireDirect3DObject
// does nothing.
int ShutDownDirect3D(void) {
    if (!GD3D.Object) return -1;
    WriteAppLog("Direct3D 関連の終了処理を行います\n");
    EndDeviceScene(GD3D.CurrentDevice);
    GD3D.EndSceneAfterDraw = 0;
    SetDeviceTexture(GD3D.CurrentDevice, nullptr);
    DeleteAllTexData();
    ReleaseD3DZBuffer();
    DeleteAllD3DDevices();
    GD3D.Object->Release();
    GD3D.Object = nullptr;
    WriteAppLog("Direct3D 関連の終了処理は正常に終了しました\n");
    GD3D.Started = 0;
    return 0;
}

// Answers -1 for an index DeviceRecord rejects and 0 when the record holds no device. The record
// itself is kept. Each texture piece's surface up to Pieces.usedRange is released, and the screen
// Z buffer is detached from the back buffer and released, whichever device the index names.
int ReleaseD3DDevice(int index) {
    D3DDeviceData* r = DeviceRecord(index);
    if (!r) return -1;
    if (!r->Device) return 0;
    EndDeviceScene(index);
    for (int i = 0; i < GD3D.Pieces.usedRange; ++i)
        if (TexData* p = GD3D.Pieces.slots[i]) ReleaseSurfaceDataSurface(p->Texture);
    r->Device->Release();
    r->Device = nullptr;
    r->Texture = nullptr;
    if (GD3D.ZSurface) {
        if (Surface* back = GetBackSurface()) back->DeleteAttachedSurface(0, GD3D.ZSurface);
        GD3D.ZSurface->Release();
        GD3D.ZSurface = nullptr;
    }
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄデバイスを削除しました\n");
    return 0;
}

// Answers -1 before start-up. It releases the screen device and then the object; a second call
// only logs that the object is already gone. Started is left set so AcquireDirect3DObject can
// restore.
int ReleaseDirect3DObject(void) {
    if (!GD3D.Started) return -1;
    ReleaseD3DDevice(GD3D.ScreenDevice);
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを解放します\n");
    if (!GD3D.Object) {
        WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは既に解放されています\n");
    } else {
        GD3D.Object->Release();
        GD3D.Object = nullptr;
        WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを解放しました\n");
    }
    return 0;
}

// Answers 0 and does nothing before start-up or while the object is still held. Otherwise it
// re-queries the object, refreshes the draw state pointer and the screen device's default and
// current targets from the current surfaces, then restores the screen device.
int AcquireDirect3DObject(void) {
    if (!GD3D.Started) return 0;
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得します\n");
    if (GD3D.Object) {
        WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは既に取得されています\n");
        return 0;
    }
    if (QueryDirect3D(static_cast<DirectDraw*>(GetDirectDrawObject()), &GD3D.Object) != DD_OK || !GD3D.Object) {
        GD3D.Object = nullptr;
        return WriteAppLog("Direct3Dオブジェクトの作成に失敗しました\n");
    }
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは正常に取得されました\n");
    GD3D.Draw = GetDrawState();
    D3DDeviceData& r = GD3DDevices[GD3D.ScreenDevice];
    r.DefaultTarget = GetPrimarySurface();
    r.CurrentTarget = GetDrawTargetSurface();
    RestoreD3DDevice(GD3D.ScreenDevice);
    return 0;
}

// The Z surface is the screen resolution in GD3D.ZFormat, in video memory. It is attached only
// when a back buffer exists. Failure ends the program.
void MakeScreenZBuffer(void) {
    int w = 0, h = 0;
    GetScreenResolution(&w, &h);
    SurfaceDesc d{};
    d.size = sizeof d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.width = uint32_t(w), d.height = uint32_t(h);
    d.caps.caps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    d.pixelFormat = GD3D.ZFormat;
    Surface* z = nullptr;
    auto* dd = static_cast<DirectDraw*>(GetDirectDrawObject());
    if (!dd || dd->CreateSurface(&d, &z) != DD_OK || !z) FatalErrorExit("Ｚバッファの作成に失敗しました");
    GD3D.ZSurface = z;
    if (Surface* back = GetBackSurface()) back->AddAttachedSurface(z);
}

// Without the object, it only records the request for StartUpDirect3D. With a Z surface already
// present it does nothing, so repeated calls make one buffer. Always 0.
int CreateD3DZBuffer(void) {
    if (!GD3D.Object) {
        GD3D.ZBufferRequest = 1;
        return 0;
    }
    if (GD3D.ZSurface) return 0;
    MakeScreenZBuffer();
    SetZBufferEnable(1);
    return 0;
}

// Z is disabled on the current device, then the surface is detached and released, in that order.
// Always 0.
int ReleaseD3DZBuffer(void) {
    if (!GD3D.Object || !GD3D.ZSurface) return 0;
    SetZBufferEnable(0);
    if (Surface* back = GetBackSurface()) back->DeleteAttachedSurface(0, GD3D.ZSurface);
    GD3D.ZSurface->Release();
    GD3D.ZSurface = nullptr;
    return 0;
}

int SetZBufferEnable(int flag) {
    if (GD3D.Object) SetDeviceZEnable(flag, GD3D.CurrentDevice);
    return 0;
}

// Kind 0 covers drawable or plain graphs, 1 alpha channel, 2 alpha test; any depth but 16 adds 1.
// An alpha-channel, non-drawable 32-bit format gives 2*1+1 = 3. A drawable alpha-test 16-bit
// format gives 0, because DrawValid takes precedence.
int GetTextureFormatIndex(const SurfaceCreateFormat* f) {
    int kind = f->DrawValid ? 0 : f->AlphaChFlag ? 1 : f->AlphaTestFlag ? 2 : 0;
    return 2 * kind + (f->ColorBitDepth != 16 ? 1 : 0);
}

// Answers null for an index outside 0 to 5, or while there is no object, including while it is
// released for surface loss.
const PixelFormat* GetTexturePixelFormatByIndex(int index) {
    if (index < 0 || index > 5 || !GD3D.Object) return nullptr;
    return &GD3D.TextureFormats[index].Pixel;
}

const ColorFormat* GetTextureColorFormatByIndex(int index) {
    if (index < 0 || index > 5 || !GD3D.Object) return nullptr;
    return &GD3D.TextureFormats[index].Color;
}

const PixelFormat* SelectTexturePixelFormat(const SurfaceCreateFormat* format) {
    return format ? GetTexturePixelFormatByIndex(GetTextureFormatIndex(format)) : nullptr;
}

const ColorFormat* SelectTextureColorFormat(const SurfaceCreateFormat* format) {
    return format ? GetTextureColorFormatByIndex(GetTextureFormatIndex(format)) : nullptr;
}

namespace {

// Each nonzero flag becomes 1 and bits32 picks depth 32 or 16, which are the only fields
// GetTextureFormatIndex reads.
SurfaceCreateFormat FlagsFormat(int alphaChannel, int alphaTest, int bits32, int drawValid) {
    return SurfaceCreateFormat{1, uint8_t(alphaChannel != 0), uint8_t(drawValid != 0),
                               0, uint8_t(alphaTest != 0),    uint8_t(bits32 ? 32 : 16)};
}

}  // namespace

const PixelFormat* GetTexturePixelFormat(int alphaChannel, int alphaTest, int bits32, int drawValid) {
    const SurfaceCreateFormat f = FlagsFormat(alphaChannel, alphaTest, bits32, drawValid);
    return SelectTexturePixelFormat(&f);
}

const ColorFormat* GetTextureColorFormat(int alphaChannel, int alphaTest, int bits32, int drawValid) {
    const SurfaceCreateFormat f = FlagsFormat(alphaChannel, alphaTest, bits32, drawValid);
    return SelectTextureColorFormat(&f);
}

// Copies the rect's edge pixels one pixel outward on each chosen side, and a corner diagonally
// when both of its sides are chosen. The pixels outside the rect must belong to the buffer. Null
// input, other pixel sizes or an empty rect do nothing. Always 0. For rect (4,4)-(8,8) with left
// and top: column 4 is copied to column 3 for rows 4 to 7, row 4 to row 3 for columns 4 to 7, and
// pixel (4,4) to (3,3).
int ExtendTextureEdges(void* pixels, int pitch, const RECT* rect, int bytesPerPixel, int left, int right, int top,
                       int bottom) {
    if (!pixels || !rect || (bytesPerPixel != 2 && bytesPerPixel != 4)) return 0;
    // x1 and y1 are the last pixels inside the rect, inclusive.
    const int x0 = rect->left, y0 = rect->top, x1 = rect->right - 1, y1 = rect->bottom - 1;
    if (x1 < x0 || y1 < y0) return 0;
    auto* base = static_cast<uint8_t*>(pixels);
    const size_t n = size_t(bytesPerPixel);
    auto at = [&](int x, int y) { return base + ptrdiff_t(y) * pitch + ptrdiff_t(x) * bytesPerPixel; };
    auto copy = [&](int toX, int toY, int fromX, int fromY) { std::memcpy(at(toX, toY), at(fromX, fromY), n); };
    for (int y = y0; y <= y1; ++y) {
        if (left) copy(x0 - 1, y, x0, y);
        if (right) copy(x1 + 1, y, x1, y);
    }
    if (top) std::memcpy(at(x0, y0 - 1), at(x0, y0), size_t(x1 - x0 + 1) * n);
    if (bottom) std::memcpy(at(x0, y1 + 1), at(x0, y1), size_t(x1 - x0 + 1) * n);
    if (left && top) copy(x0 - 1, y0 - 1, x0, y0);
    if (right && top) copy(x1 + 1, y0 - 1, x1, y0);
    if (left && bottom) copy(x0 - 1, y1 + 1, x0, y1);
    if (right && bottom) copy(x1 + 1, y1 + 1, x1, y1);
    return 0;
}

// Without the object it answers a fixed 16-bit Z format instead of the enumerated one.
const PixelFormat* GetZBufferPixelFormat(void) {
    static const PixelFormat z16 = {sizeof(PixelFormat), DDPF_ZBUFFER, 0, 16, 0, 0xFFFF, 0, 0};
    return GD3D.Object ? &GD3D.ZFormat : &z16;
}
