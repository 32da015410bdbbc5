// What the Direct3D back end's files share: its one state record, the
// device records with their cached states and vertex batch, and the texture
// pieces of Direct3D graphs.
#pragma once
#include <cstdint>
#include <optional>

#include "core/handle_table.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/draw_state.h"
#include "graphics/graph_table.h"
#include "movra.h"
#include "platform/d3d/d3d.h"

// A texture piece of a Direct3D graph.
struct TexData {
    int CheckId;
    int* DeletedFlag;
    uint16_t XInGraph, YInGraph;
    uint16_t XInTexture, YInTexture;
    uint16_t SourceX, SourceY;
    uint16_t Width, Height;
    ScreenVertex Corners[4];  // top-left, top-right, bottom-left, bottom-right
    uint8_t CornerFlags[4];
    int Owner;
    int Texture;  // SurfaceData handle
};
constexpr int kTexDataKind = 6;
constexpr int kTexDataCapacity = 12000;
using TexDataTable = movra::HandleTable<TexData, kTexDataKind, kTexDataCapacity>;

constexpr int kBatchVertices = 3000;

// The 3D states of slots 47 to 54 as last accepted by a device, sent again
// when a lost device is re-created. `Has` holds one bit a state (kHas*).
struct Device3DStates {
    uint32_t Has;
    Matrix4 World, View, Projection;
    LightParams Lights[platform::kDeviceLights];
    uint8_t LightSet[platform::kDeviceLights], LightOn[platform::kDeviceLights];
    MaterialParams Material;
    int Cull;
    uint32_t Ambient;
};

struct D3DDeviceData {
    int InUse;
    platform::Direct3DDevice7* Device;
    platform::Surface* DefaultTarget;
    platform::Surface* CurrentTarget;
    int BlendMode;
    int BlendParam;
    int InScene;
    int FilterMode;
    platform::Surface* Texture;
    int TextureAlpha;
    int ZEnable;
    int ShadeMode;
    int TextureAddress;
    int TexturePerspective;
    int Lighting;
    int ForceReapply;
    int Batching;
    ScreenVertex Batch[kBatchVertices];
    int BatchCount;
    platform::Viewport7 Viewport;
    int ColorKeyEnable;
    Device3DStates States3D;
};
constexpr int kDeviceRecords = 10;

struct TextureFormatEntry {
    platform::PixelFormat Pixel;
    ColorFormat Color;
};

struct Direct3DState {
    platform::Direct3D7* Object;
    int CurrentDevice;
    int ScreenDevice;
    platform::DeviceDesc7 DeviceDesc;
    int MinTextureSide;
    int MaxTextureSide;
    TextureFormatEntry TextureFormats[6];
    int LastColorKeySwitch;
    int ViewportApplied;
    platform::RECT PendingDrawArea;
    TexDataTable Pieces;
    int EndSceneAfterDraw;
    int SoftwareFallback;
    DrawState* Draw;
    platform::Surface* ZSurface;
    platform::PixelFormat ZFormat;
    int ZBufferRequest;
    int OneTexture;
    int ReadBackMethods[2];
    int ModiTriangleMode;
    int Started;
};

extern Direct3DState GD3D;
extern D3DDeviceData GD3DDevices[kDeviceRecords];

// The draw state the half draws by: the one the table gave it at Initialize,
// else the graphics core's.
inline const DrawState& Direct3DDrawState() { return GD3D.Draw ? *GD3D.Draw : *GetDrawState(); }

// Device records and cached setters.
int CreateD3DDevice(platform::Surface* target);
int DeleteD3DDevice(int index);
int DeleteAllD3DDevices(void);
int BeginDeviceScene(int index);
int EndDeviceScene(int index);
void ReapplyDeviceStates(int index);
int RestoreD3DDevice(int index);
// Sends a re-created device the 3D states its record kept.
void ResendDevice3DStates(int index);
int FlushDeviceBatch(int index);
int SetDeviceTexture(int index, platform::Surface* texture);
int SetDeviceFilterMode(int index, int mode);
int SetDeviceBlendMode(int index, int mode, int param);
int SetDeviceRenderTarget(int index, platform::Surface* target);
int SetDeviceZEnable(int flag, int index);
int SetDeviceColorKeyEnable(int index, int flag);
int SetDeviceViewport(int index, const platform::Viewport7* viewport);
int SetDeviceTextureAddress(int index, int mode);
int SetDeviceBatching(int index, int flag);
// Render states of world drawing: perspective and lighting are cached and
// sent without drawing the batch; the shade mode is always stored and sent;
// normal normalisation is sent and not kept. -1 when the device refuses.
int SetDeviceTexturePerspective(int index, int flag);
int SetDeviceLighting(int index, int flag);
int SetDeviceShadeMode(int index, int mode);
int SetDeviceNormalizeNormals(int index, int flag);
// Stage 0's colour and alpha operations, its address mode and the
// perspective, shade and lighting states sent again from the record (the
// texture is not). 0.
int ReapplyDeviceTextureStages(int index);
// The 3D states of slots 47 to 54, sent to a record's device; each also
// kept in the record for a re-created device. The transforms answer 0
// whatever the device says, the others -1 when it refuses.
int SetDeviceWorldTransform(const Matrix4* matrix, int device);
int SetDeviceViewTransform(const Matrix4* matrix, int device);
int SetDeviceProjectionTransform(const Matrix4* matrix, int device);
int SetDeviceLight(int index, const LightParams* light, int device);
int SetDeviceLightEnable(int index, int flag, int device);
int SetDeviceMaterial(const MaterialParams* material, int device);
int SetDeviceCullMode(int flag, int device);
int SetDeviceAmbientColor(uint32_t color, int device);
D3DDeviceData* DeviceRecord(int index);

// The batch.
ScreenVertex* GetBatchQuadSlot(void);
void CommitBatchQuad(void);
int BeginCurrentScene(void);
// Sets a vertex's diffuse colour from the draw state: alpha the blend
// parameter (255 while the blend mode is 0), colour the bright colour.
void MakeBrightDiffuse(ScreenVertex* vertex);
void MakeBrightDiffuse(ScreenColorVertex* vertex);

// Formats.
int GetTextureFormatIndex(const SurfaceCreateFormat* format);

// Texture pieces.
int SplitTextureSize(int length, int* out, int drawValid);
int AddTexData(int texWidth, int texHeight, int x, int y, int width, int height, int srcX, int srcY, int owner,
               const TexData* share, int u, int v, const SurfaceCreateFormat* format);
int DeleteTexData(int handle);
int DeleteAllTexData(void);
TexData* GetTexDataRecord(int handle);
// The surface data a texture piece lies in (a PieceSurfaceLookup).
std::optional<int> TexDataSurface(int handle);
int LockTexData(int handle, int* pitch, void** pixels);
int UnlockTexData(int handle);
int TransferImageToTexture(const ColorFormat* bitmapFormat, void* colourBitmap, void* alphaBitmap,
                           const platform::RECT* srcRect, int destX, int destY, int handle, int useBitmaps,
                           const GraphImage* image, const GraphImage* alphaImage);
void SetCornerFlags(TexData* piece, int graphWidth, int graphHeight);

// The viewport of the pending draw area.
void ApplyDrawAreaViewport(void);
// The graph-draw prologue P1 to P7: 0 to draw, 1 to draw nothing and
// return 0, -1 to return -1. `first` receives the first piece.
int GraphDrawPrologue(GraphRecord* graph, int trans, TexData** first);

// Free quads: one piece on four corners (top-left, top-right, bottom-left,
// bottom-right), and a rows x columns vertex grid as joined triangle strips.
void DrawModiGraphMesh(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle);
int SendIndexedStrips(ScreenVertex* grid, int columns, int rows, int device);

// Makes the screen's Z buffer and attaches it to the back buffer; a failure
// ends the program.
void MakeScreenZBuffer(void);

// The five read-back methods of slot 26, tried in the order 5, 1, 3, 2, 4.
int G_D3D_GetDrawScreenGraphFunction1(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords);
int G_D3D_GetDrawScreenGraphFunction2(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords);
int G_D3D_GetDrawScreenGraphFunction3(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords);
int G_D3D_GetDrawScreenGraphFunction4(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords);
int G_D3D_GetDrawScreenGraphFunction5(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientCoords);
