// The 3D device of the platform layer: a Direct3D 7 style object and device
// obtained from the display object and drawn with OpenGL 3.3 core through the
// host's GL half. Surfaces stay in memory (platform/display); a surface that
// the device samples or renders into gets a GL copy, and whichever side is
// newer is brought across before the other is used (surface_gl.cpp).
//
// The fixed-function stages the library uses are generated as small shaders,
// one per state combination. Render targets are kept with screen row 0 as GL
// row 0, and pixel centres move by half a pixel in the vertex stage, so that
// integer boxes cover [x1,x2)x[y1,y2) as on the library's screen.
//
// Device calls are not GL calls: consecutive draws of one state join into
// one GL draw (joined_draws.cpp), which reaches GL when a state changes or a
// surface it touches is read, written or filled. Nothing comes down from GL
// inside a frame unless memory is asked for (a lock, a read-back, GDI text,
// a saved picture, showing the frame).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "movra.h"
#include "platform/display/display.h"
#include "platform/ref_counted.h"
#include "platform/results.h"

namespace platform {

// Render-target depths of a device (DDBD_*).
constexpr uint32_t DDBD_8 = 0x800;
constexpr uint32_t DDBD_16 = 0x400;
constexpr uint32_t DDBD_24 = 0x200;
constexpr uint32_t DDBD_32 = 0x100;

// Extra pixel-format flags of texture enumeration.
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;
constexpr uint32_t DDPF_STENCILBUFFER = 0x4000;

// Triangle texture caps.
constexpr uint32_t D3DPTEXTURECAPS_POW2 = 0x2;
constexpr uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x20;

// Render states.
enum : uint32_t {
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_LIGHTING = 137,
    D3DRENDERSTATE_AMBIENT = 139,
    D3DRENDERSTATE_NORMALIZENORMALS = 143,
    kRenderStateCount = 160,
};
enum : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};
enum : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// Texture stage states and their values.
enum : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESS = 12,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    kStageStateCount = 32,
};
enum : uint32_t { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4 };
enum : uint32_t { D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2 };
enum : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
enum : uint32_t { D3DTFG_POINT = 1, D3DTFG_LINEAR = 2 };
enum : uint32_t { D3DTFN_POINT = 1, D3DTFN_LINEAR = 2 };

// Primitive types and vertex formats.
enum : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};
constexpr uint32_t D3DFVF_XYZ = 0x2;
constexpr uint32_t D3DFVF_XYZRHW = 0x4;
constexpr uint32_t D3DFVF_NORMAL = 0x10;
constexpr uint32_t D3DFVF_DIFFUSE = 0x40;
constexpr uint32_t D3DFVF_TEX1 = 0x100;

// Transforms of world vertices; lights the device holds at once.
enum : uint32_t { D3DTRANSFORMSTATE_WORLD = 1, D3DTRANSFORMSTATE_VIEW = 2, D3DTRANSFORMSTATE_PROJECTION = 3 };
constexpr uint32_t kDeviceLights = 8;

// Clear flags.
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;

constexpr HRESULT D3DERR_INVALIDCALL = -0x7FFE0001;
constexpr HRESULT D3DERR_NOTINSCENE = -0x7FFE0002;
constexpr HRESULT D3DERR_INSCENE = -0x7FFE0003;

// The two devices offered: the hardware rasteriser and the one that also
// transforms and lights.
extern const GUID IID_Direct3DHALDevice;
extern const GUID IID_Direct3DTnLHalDevice;
bool SameGuid(const GUID& a, const GUID& b);

struct Viewport7 {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct DeviceDesc7 {
    uint32_t devCaps;
    uint32_t triTextureCaps;   // D3DPTEXTURECAPS_*
    uint32_t renderBitDepths;  // DDBD_*
    uint32_t zBufferBitDepths;
    uint32_t minTextureWidth, minTextureHeight;
    uint32_t maxTextureWidth, maxTextureHeight;
    GUID deviceGuid;
};

using EnumDevices7Callback = HRESULT (*)(const char* description, const char* name, DeviceDesc7* desc, void* context);
using EnumPixelFormatsCallback = HRESULT (*)(PixelFormat* format, void* context);

class Direct3DDevice7;

class Direct3D7 : public RefCounted<Direct3D7> {
public:
    HRESULT EnumDevices(EnumDevices7Callback callback, void* context);
    HRESULT EnumZBufferFormats(const GUID& device, EnumPixelFormatsCallback callback, void* context);
    HRESULT CreateDevice(const GUID& device, Surface* target, Direct3DDevice7** out);

private:
    friend HRESULT QueryDirect3D(DirectDraw* directDraw, Direct3D7** out);
    Direct3D7() = default;
};

// The display object's 3D interface: fails (E_NOINTERFACE) where no GL
// context can be made, or where the settings refuse it. Over a software
// rasteriser (HostGlOffer) it enumerates no device.
HRESULT QueryDirect3D(DirectDraw* directDraw, Direct3D7** out);

class Direct3DDevice7 : public RefCounted<Direct3DDevice7> {
public:
    HRESULT GetCaps(DeviceDesc7* out);
    HRESULT EnumTextureFormats(EnumPixelFormatsCallback callback, void* context);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT SetRenderState(uint32_t state, uint32_t value);
    HRESULT GetRenderState(uint32_t state, uint32_t* value);
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value);
    HRESULT SetTexture(uint32_t stage, Surface* texture);
    HRESULT SetRenderTarget(Surface* target, uint32_t flags);
    HRESULT GetRenderTarget(Surface** out);
    HRESULT SetViewport(const Viewport7* viewport);
    HRESULT GetViewport(Viewport7* out);
    HRESULT DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags);
    HRESULT DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, uint32_t flags);
    // World, view and projection matrices: row vectors, translation in
    // elements 12 to 14, as Matrix4 holds them.
    HRESULT SetTransform(uint32_t state, const Matrix4* matrix);
    // Lights 0 to kDeviceLights - 1 (type 1 point, 2 spot, 3 directional)
    // and the material of lit world vertices; the vertex colour is the
    // diffuse colour.
    HRESULT SetLight(uint32_t index, const LightParams* light);
    HRESULT LightEnable(uint32_t index, int enable);
    HRESULT SetMaterial(const MaterialParams* material);
    HRESULT Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);
    // Copies a rectangle of one texture into another at a point.
    HRESULT Load(Surface* dest, const POINT* destPoint, Surface* source, const RECT* srcRect, uint32_t flags);

    struct Impl;

private:
    friend class Direct3D7;
    friend class RefCounted<Direct3DDevice7>;
    Direct3DDevice7() = default;
    ~Direct3DDevice7();
    Impl* impl_ = nullptr;
};

// ---- What the device offers, for tests ----

struct Direct3DSettings {
    // Whether the display object offers the 3D device at all; while it is
    // off, every program draws through the software path.
    bool available = true;
    bool hal = true, tnlHal = true;
    uint32_t renderBitDepths = DDBD_16 | DDBD_32;  // further limited by what GL completes
    bool zBuffer16 = true;
    std::vector<PixelFormat> textureFormats;  // empty: the standard seven
    uint32_t minTextureSide = 1;              // 0: as GL reports
    uint32_t maxTextureSide = 0;              // 0: as GL reports
    uint32_t triTextureCaps = D3DPTEXTURECAPS_POW2;
    std::string failCall;  // the next call of this name fails once
    int loadBusy = 0;      // the next n Loads answer DDERR_SURFACEBUSY
    bool journal = false;
};
Direct3DSettings& D3DSettings();
void ResetDirect3DSettings();
// The standard texture formats, in the order they are enumerated.
std::vector<PixelFormat> StandardTextureFormats();

// One device call as recorded by the journal.
struct DeviceCall {
    std::string op;                // "SetRenderState", "DrawPrimitive", ...
    uint32_t a = 0, b = 0, c = 0;  // state and value; type, fvf and count; ...
    std::vector<uint8_t> data;     // vertices (and indices after them)
};
std::vector<DeviceCall>& DeviceJournal();

// Counts of GL transfers between memory and GL, and of GL draws, for tests.
struct SurfaceGlCounts {
    int uploads = 0, downloads = 0;
    int64_t uploadedPixels = 0;    // of all uploads
    int64_t downloadedPixels = 0;  // of all downloads
    int fills = 0;                 // colour and depth fills done in GL
    int draws = 0;                 // GL draws (device draws of one state are joined)
};
SurfaceGlCounts& GlTransferCounts();

}  // namespace platform
