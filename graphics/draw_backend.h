// The drawing back-end table: two halves of the same 55 operations in the
// same slot order, the software (DirectDraw) half first and the Direct3D half
// second. A graph's back-end byte picks the half for every operation on it;
// primitives and strings pick it per call. Every member of both halves is
// declared here with the signature its slot takes.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/rect.h"

struct DrawState;
struct GraphRecord;

// Slots 27 and 28 take a graph or one of the screen values -4, -3, -2; the
// screen values travel as these reserved record addresses.
inline GraphRecord* ScreenTargetRecord(int screen) {
    return reinterpret_cast<GraphRecord*>(static_cast<intptr_t>(screen));
}
inline int ScreenTargetOf(const GraphRecord* graph) {
    intptr_t v = reinterpret_cast<intptr_t>(graph);
    return (v == -4 || v == -3 || v == -2) ? int(v) : 0;
}

struct DrawBackend {
    int (*Initialize)(DrawState* drawState);                                              // 0
    int (*CreateGraphStorage)(GraphRecord* graph);                                        // 1
    int (*CreateDivGraphStorage)(GraphRecord** graphs, int count);                        // 2
    int (*DeriveGraphStorage)(GraphRecord* graph, int x, int y, int width, int height,
                              GraphRecord* parent);                                       // 3
    int (*ReleaseGraphStorage)(GraphRecord* graph);                                       // 4
    int (*BltImageToGraph)(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                           int x, int y, GraphRecord* graph, int bitmapFlag,
                           const GraphImage* src, const GraphImage* alpha);               // 5
    int (*BltImageRectToGraph)(const ColorFormat* srcFormat, void* srcBitmap,
                               void* alphaBitmap, const platform::RECT* srcRect, int destX,
                               int destY, GraphRecord* graph, int bitmapFlag,
                               const GraphImage* src, const GraphImage* alpha);           // 6
    int (*BltImageToDivGraph)(const ColorFormat* srcFormat, void* srcBitmap,
                              void* alphaBitmap, GraphRecord** graphs, int count,
                              int bitmapFlag, const GraphImage* src,
                              const GraphImage* alpha);                                   // 7
    int (*RestoreGraphStorage)(GraphRecord* graph);                                       // 8
    int (*RestoreAllGraphStorage)(void);                                                  // 9
    int (*ApplyDrawMode)(int mode);                                                       // 10
    int (*ApplyBlendMode)(int mode, int param);                                           // 11
    int (*ApplyDrawBright)(int red, int green, int blue);                                 // 12
    int (*ApplyDrawArea)(int x1, int y1, int x2, int y2);                                 // 13
    int (*DrawGraph)(int x, int y, GraphRecord* graph, int trans);                        // 14
    int (*DrawExtendGraph)(int x1, int y1, int x2, int y2, GraphRecord* graph,
                           int trans);                                                    // 15
    int (*DrawRotaGraph)(int x, int y, double scale, double angle, GraphRecord* graph,
                         int trans, int turn);                                            // 16
    int (*DrawModiGraph)(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                         GraphRecord* graph, int trans);                                  // 17
    int (*DrawModiGraphFloat)(float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4, GraphRecord* graph, int trans);         // 18
    int (*DrawChipMap)(int x, int y, int columns, int rows, const int* map, int pitch,
                       int graphCount, GraphRecord** graphs, int trans);                  // 19
    int (*DrawTiledGraph)(int x1, int y1, int x2, int y2, int offsetX, int offsetY,
                          double scale, double angle, GraphRecord* graph, int trans);     // 20
    int (*DrawPrimitive)(const ScreenVertex* vertices, int count, int type,
                         GraphRecord* graph, int trans);                                  // 21
    int (*DrawPrimitiveIndexed)(const ScreenVertex* vertices, int count, int type,
                                const uint16_t* indices, int indexCount, GraphRecord* graph,
                                int trans);                                               // 22
    int (*DrawWorldPrimitive)(const WorldVertex* vertices, int count, int type,
                              GraphRecord* graph, int trans);                             // 23
    int (*DrawWorldPrimitiveIndexed)(const WorldVertex* vertices, int count, int type,
                                     const uint16_t* indices, int indexCount,
                                     GraphRecord* graph, int trans);                      // 24
    int (*PaintGraph)(GraphRecord* graph, int red, int green, int blue, int alpha);       // 25
    int (*GetDrawScreenGraph)(int x1, int y1, int x2, int y2, GraphRecord* graph,
                              int whole);                                                 // 26
    int (*LockGraph)(GraphRecord* graphOrScreen, int* pitch, void** pointer);             // 27
    int (*UnlockGraph)(GraphRecord* graphOrScreen);                                       // 28
    int (*SelectDrawTarget)(int screen);                                                  // 29
    int (*SetGraphColorKey)(GraphRecord* graph, int red, int green, int blue);            // 30
    int (*AttachZBuffer)(GraphRecord* graph, int flag);                                   // 31
    int (*GetGraphColorFormat)(ColorFormat* out);                                         // 32
    int (*ClearDrawTarget)(void);                                                         // 33
    int (*DrawFillBox)(int x1, int y1, int x2, int y2, int color);                        // 34
    int (*DrawLine)(int x1, int y1, int x2, int y2, int color);                           // 35
    int (*DrawBoxOutline)(int x1, int y1, int x2, int y2, int color);                     // 36
    int (*DrawCircle)(int x, int y, int radius, int color, int fill);                     // 37
    int (*DrawOval)(int x, int y, int radiusX, int radiusY, int color, int fill);         // 38
    int (*DrawTri)(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill);  // 39
    int (*DestPixel)(int x, int y, int color);                                            // 40
    int (*DrawPixelArray)(const PointRecord* points, int count);                          // 41
    int (*DrawLineArray)(const LineRecord* lines, int count);                             // 42
    int (*DrawFontText)(int x, int y, const char* text, int color, int font, int edgeColor,
                        int vertical);                                                    // 43
    int (*SetMaskDraw)(int flag);                                                         // 44
    int (*BeginMaskedDraw)(int x1, int y1, int x2, int y2);                               // 45
    int (*EndMaskedDraw)(int x1, int y1, int x2, int y2);                                 // 46
    int (*SetWorldMatrix)(const Matrix4* matrix);                                         // 47
    int (*SetViewMatrix)(const Matrix4* matrix);                                          // 48
    int (*SetProjectionMatrix)(const Matrix4* matrix);                                    // 49
    int (*SetLight)(int index, const LightParams* light);                                 // 50
    int (*EnableLight)(int index, int on);                                                // 51
    int (*SetMaterial)(const MaterialParams* material);                                   // 52
    int (*SetCullMode)(int flag);                                                         // 53
    int (*SetAmbientColor)(int color);                                                    // 54
};
constexpr int kBackendSlots = 55;
static_assert(sizeof(DrawBackend) == kBackendSlots * sizeof(void*), "55 slots per half");

// [0] the software half, [1] the Direct3D half. Nothing in the library writes
// to it after start; tests may put recording members in and take them out.
extern DrawBackend DrawBackendTable[2];
constexpr int kBackendSoftware = 0;
constexpr int kBackendDirect3D = 1;

// ---- software half -----------------------------------------------------------
int G_DDraw_Initialize(DrawState* drawState);
int G_DDraw_CreateGraphStorage(GraphRecord* graph);
int G_DDraw_CreateDivGraphStorage(GraphRecord** graphs, int count);
int G_DDraw_DeriveGraphStorage(GraphRecord* graph, int x, int y, int width, int height,
                               GraphRecord* parent);
int G_DDraw_ReleaseGraphStorage(GraphRecord* graph);
int G_DDraw_BltImageToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                            int x, int y, GraphRecord* graph, int bitmapFlag,
                            const GraphImage* src, const GraphImage* alpha);
int G_DDraw_BltImageRectToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                                const platform::RECT* srcRect, int destX, int destY,
                                GraphRecord* graph, int bitmapFlag, const GraphImage* src,
                                const GraphImage* alpha);
int G_DDraw_BltImageToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                               GraphRecord** graphs, int count, int bitmapFlag,
                               const GraphImage* src, const GraphImage* alpha);
int G_DDraw_RestoreGraphStorage(GraphRecord* graph);
int G_DDraw_RestoreAllGraphStorage(void);
int G_DDraw_ApplyDrawMode(int mode);
int G_DDraw_ApplyBlendMode(int mode, int param);
int G_DDraw_ApplyDrawBright(int red, int green, int blue);
int G_DDraw_ApplyDrawArea(int x1, int y1, int x2, int y2);
int G_DDraw_DrawGraphRecord(int x, int y, GraphRecord* graph, int trans);
int G_DDraw_DrawExtendGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int trans);
int G_DDraw_DrawRotaGraph(int x, int y, double scale, double angle, GraphRecord* graph, int trans,
                          int turn);
int G_DDraw_DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                          GraphRecord* graph, int trans);
int G_DDraw_DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3,
                               float x4, float y4, GraphRecord* graph, int trans);
int G_DDraw_DrawChipMap(int x, int y, int columns, int rows, const int* map, int pitch,
                        int graphCount, GraphRecord** graphs, int trans);
int G_DDraw_DrawTiledGraph(int x1, int y1, int x2, int y2, int offsetX, int offsetY,
                           double scale, double angle, GraphRecord* graph, int trans);
int G_DDraw_DrawPrimitive(const ScreenVertex* vertices, int count, int type, GraphRecord* graph,
                          int trans);
int G_DDraw_DrawPrimitiveIndexed(const ScreenVertex* vertices, int count, int type,
                                 const uint16_t* indices, int indexCount, GraphRecord* graph,
                                 int trans);
int G_DDraw_DrawWorldPrimitive(const WorldVertex* vertices, int count, int type,
                               GraphRecord* graph, int trans);
int G_DDraw_DrawWorldPrimitiveIndexed(const WorldVertex* vertices, int count, int type,
                                      const uint16_t* indices, int indexCount,
                                      GraphRecord* graph, int trans);
int G_DDraw_PaintGraph(GraphRecord* graph, int red, int green, int blue, int alpha);
int G_DDraw_GetDrawScreenGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int whole);
int G_DDraw_LockGraph(GraphRecord* graphOrScreen, int* pitch, void** pointer);
int G_DDraw_UnlockGraph(GraphRecord* graphOrScreen);
int G_DDraw_SelectDrawTarget(int screen);
int G_DDraw_SetGraphColorKey(GraphRecord* graph, int red, int green, int blue);
int G_DDraw_AttachZBuffer(GraphRecord* graph, int flag);
int G_DDraw_GetGraphColorFormat(ColorFormat* out);
int G_DDraw_ClearDrawTarget(void);
int G_DDraw_DrawFillBox(int x1, int y1, int x2, int y2, int color);
int G_DDraw_DrawLine(int x1, int y1, int x2, int y2, int color);
int G_DDraw_DrawBoxOutline(int x1, int y1, int x2, int y2, int color);
int G_DDraw_DrawCircle(int x, int y, int radius, int color, int fill);
int G_DDraw_DrawOval(int x, int y, int radiusX, int radiusY, int color, int fill);
int G_DDraw_DrawTri(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill);
int G_DDraw_DestPixel(int x, int y, int color);
int G_DDraw_DrawPixel(const PointRecord* points, int count);
int G_DDraw_DrawLineArray(const LineRecord* lines, int count);
int G_DDraw_DrawFontText(int x, int y, const char* text, int color, int font, int edgeColor,
                         int vertical);
int G_DDraw_SetMaskDraw(int flag);
int G_DDraw_BeginMaskedDraw(int x1, int y1, int x2, int y2);
int G_DDraw_EndMaskedDraw(int x1, int y1, int x2, int y2);
int G_DDraw_SetWorldMatrix(const Matrix4* matrix);
int G_DDraw_SetViewMatrix(const Matrix4* matrix);
int G_DDraw_SetProjectionMatrix(const Matrix4* matrix);
int G_DDraw_SetLight(int index, const LightParams* light);
int G_DDraw_EnableLight(int index, int on);
int G_DDraw_SetMaterial(const MaterialParams* material);
int G_DDraw_SetCullMode(int flag);
int G_DDraw_SetAmbientColor(int color);

// The software graph drawers behind slots 14 (through G_DDraw_DrawGraphRecord),
// 15 and 16, and the triangle rasteriser behind slots 17, 18 and 21.
int G_DDraw_DrawGraph(int x, int y, int part, int trans);
struct RasterTriangleVertex {
    int x, y, u, v;  // u and v in texels
};
struct RasterTriangle {
    RasterTriangleVertex v[3];
};
int G_DDraw_RasterTriangle(const RasterTriangle* triangle, const GraphRecord* texture, int trans,
                           void* dest, int destPitch, const void* texels, int texelPitch,
                           const void* readBack, int readBackPitch, int color);

// ---- Direct3D half ------------------------------------------------------------
int G_D3D_Initialize(DrawState* drawState);
int G_D3D_CreateGraphStorage(GraphRecord* graph);
int G_D3D_CreateDivGraphStorage(GraphRecord** graphs, int count);
int G_D3D_DeriveGraphStorage(GraphRecord* graph, int x, int y, int width, int height,
                             GraphRecord* parent);
int G_D3D_ReleaseGraphStorage(GraphRecord* graph);
int G_D3D_BltImageToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, int x,
                          int y, GraphRecord* graph, int bitmapFlag, const GraphImage* src,
                          const GraphImage* alpha);
int G_D3D_BltImageRectToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                              const platform::RECT* srcRect, int destX, int destY,
                              GraphRecord* graph, int bitmapFlag, const GraphImage* src,
                              const GraphImage* alpha);
int G_D3D_BltImageToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                             GraphRecord** graphs, int count, int bitmapFlag,
                             const GraphImage* src, const GraphImage* alpha);
int G_D3D_RestoreGraphStorage(GraphRecord* graph);
int G_D3D_RestoreAllGraphStorage(void);
int G_D3D_ApplyDrawMode(int mode);
int G_D3D_ApplyBlendMode(int mode, int param);
int G_D3D_ApplyDrawBright(int red, int green, int blue);
int G_D3D_ApplyDrawArea(int x1, int y1, int x2, int y2);
int G_D3D_DrawGraph(int x, int y, GraphRecord* graph, int trans);
int G_D3D_DrawExtendGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int trans);
int G_D3D_DrawRotaGraph(int x, int y, double scale, double angle, GraphRecord* graph, int trans,
                        int turn);
int G_D3D_DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                        GraphRecord* graph, int trans);
int G_D3D_DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3,
                             float x4, float y4, GraphRecord* graph, int trans);
int G_D3D_DrawChipMap(int x, int y, int columns, int rows, const int* map, int pitch,
                      int graphCount, GraphRecord** graphs, int trans);
int G_D3D_DrawTiledGraph(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale,
                         double angle, GraphRecord* graph, int trans);
int G_D3D_DrawPrimitive(const ScreenVertex* vertices, int count, int type, GraphRecord* graph,
                        int trans);
int G_D3D_DrawPrimitiveIndexed(const ScreenVertex* vertices, int count, int type,
                               const uint16_t* indices, int indexCount, GraphRecord* graph,
                               int trans);
int G_D3D_DrawWorldPrimitive(const WorldVertex* vertices, int count, int type, GraphRecord* graph,
                             int trans);
int G_D3D_DrawWorldPrimitiveIndexed(const WorldVertex* vertices, int count, int type,
                                    const uint16_t* indices, int indexCount, GraphRecord* graph,
                                    int trans);
int G_D3D_PaintGraph(GraphRecord* graph, int red, int green, int blue, int alpha);
int G_D3D_GetDrawScreenGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int whole);
int G_D3D_LockGraph(GraphRecord* graphOrScreen, int* pitch, void** pointer);
int G_D3D_UnlockGraph(GraphRecord* graphOrScreen);
int G_D3D_SelectDrawTarget(int screen);
int G_D3D_SetGraphColorKey(GraphRecord* graph, int red, int green, int blue);
int G_D3D_AttachZBuffer(GraphRecord* graph, int flag);
int G_D3D_GetGraphColorFormat(ColorFormat* out);
int G_D3D_ClearDrawTarget(void);
int G_D3D_DrawFillBox(int x1, int y1, int x2, int y2, int color);
int G_D3D_DrawLine(int x1, int y1, int x2, int y2, int color);
int G_D3D_DrawBoxOutline(int x1, int y1, int x2, int y2, int color);
int G_D3D_DrawCircle(int x, int y, int radius, int color, int fill);
int G_D3D_DrawOval(int x, int y, int radiusX, int radiusY, int color, int fill);
int G_D3D_DrawTri(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill);
int G_D3D_DestPixel(int x, int y, int color);
int G_D3D_DrawPixelArray(const PointRecord* points, int count);
int G_D3D_DrawLineArray(const LineRecord* lines, int count);
int G_D3D_DrawFontText(int x, int y, const char* text, int color, int font, int edgeColor,
                       int vertical);
int G_D3D_SetMaskDraw(int flag);
int G_D3D_BeginMaskedDraw(int x1, int y1, int x2, int y2);
int G_D3D_EndMaskedDraw(int x1, int y1, int x2, int y2);
int G_D3D_SetWorldMatrix(const Matrix4* matrix);
int G_D3D_SetViewMatrix(const Matrix4* matrix);
int G_D3D_SetProjectionMatrix(const Matrix4* matrix);
int G_D3D_SetLight(int index, const LightParams* light);
int G_D3D_EnableLight(int index, int on);
int G_D3D_SetMaterial(const MaterialParams* material);
int G_D3D_SetCullMode(int flag);
int G_D3D_SetAmbientColor(int color);
