// The drawing back-end slots, written once. Every other form of a slot (the
// DrawBackend member, the G_DDraw_ and G_D3D_ declarations, both table rows
// and the order check) is expanded from this list.
//
// One line a slot:
//   X(slot, result, operation, software member, Direct3D member, (arguments))
// The operation names the DrawBackend member; the members are G_DDraw_ and
// G_D3D_ followed by their own names. See README.md beside this file.
#pragma once

// clang-format off
#define MOVRA_DRAW_BACKEND_SLOTS(X) \
    X( 0, int, Initialize,                Initialize,                Initialize,                (DrawState* drawState)) \
    X( 1, int, CreateGraphStorage,        CreateGraphStorage,        CreateGraphStorage,        (GraphRecord* graph)) \
    X( 2, int, CreateDivGraphStorage,     CreateDivGraphStorage,     CreateDivGraphStorage,     (GraphRecord** graphs, int count, int across, int down, int cellWidth, int cellHeight)) \
    X( 3, int, DeriveGraphStorage,        DeriveGraphStorage,        DeriveGraphStorage,        (GraphRecord* graph, int x, int y, int width, int height, GraphRecord* parent)) \
    X( 4, int, ReleaseGraphStorage,       ReleaseGraphStorage,       ReleaseGraphStorage,       (GraphRecord* graph)) \
    X( 5, int, BltImageToGraph,           BltImageToGraph,           BltImageToGraph,           (const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, int x, int y, GraphRecord* graph, int bitmapFlag, const GraphImage* src, const GraphImage* alpha)) \
    X( 6, int, BltImageRectToGraph,       BltImageRectToGraph,       BltImageRectToGraph,       (const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const platform::RECT* srcRect, int destX, int destY, GraphRecord* graph, int bitmapFlag, const GraphImage* src, const GraphImage* alpha)) \
    X( 7, int, BltImageToDivGraph,        BltImageToDivGraph,        BltImageToDivGraph,        (const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, GraphRecord** graphs, int count, int bitmapFlag, const GraphImage* src, const GraphImage* alpha)) \
    X( 8, int, RestoreGraphStorage,       RestoreGraphStorage,       RestoreGraphStorage,       (GraphRecord* graph)) \
    X( 9, int, RestoreAllGraphStorage,    RestoreAllGraphStorage,    RestoreAllGraphStorage,    (void)) \
    X(10, int, ApplyDrawMode,             ApplyDrawMode,             ApplyDrawMode,             (int mode)) \
    X(11, int, ApplyBlendMode,            ApplyBlendMode,            ApplyBlendMode,            (int mode, int param)) \
    X(12, int, ApplyDrawBright,           ApplyDrawBright,           ApplyDrawBright,           (int red, int green, int blue)) \
    X(13, int, ApplyDrawArea,             ApplyDrawArea,             ApplyDrawArea,             (int x1, int y1, int x2, int y2)) \
    X(14, int, DrawGraph,                 DrawGraphRecord,           DrawGraph,                 (int x, int y, GraphRecord* graph, int trans)) \
    X(15, int, DrawExtendGraph,           DrawExtendGraph,           DrawExtendGraph,           (int x1, int y1, int x2, int y2, GraphRecord* graph, int trans)) \
    X(16, int, DrawRotaGraph,             DrawRotaGraph,             DrawRotaGraph,             (int x, int y, double scale, double angle, GraphRecord* graph, int trans, int turn)) \
    X(17, int, DrawModiGraph,             DrawModiGraph,             DrawModiGraph,             (int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph, int trans)) \
    X(18, int, DrawModiGraphFloat,        DrawModiGraphFloat,        DrawModiGraphFloat,        (float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, GraphRecord* graph, int trans)) \
    X(19, int, DrawChipMap,               DrawChipMap,               DrawChipMap,               (int x, int y, int columns, int rows, const int* map, int pitch, int graphCount, GraphRecord** graphs, int trans)) \
    X(20, int, DrawTiledGraph,            DrawTiledGraph,            DrawTiledGraph,            (int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, GraphRecord* graph, int trans)) \
    X(21, int, DrawPrimitive,             DrawPrimitive,             DrawPrimitive,             (const ScreenVertex* vertices, int count, int type, GraphRecord* graph, int trans)) \
    X(22, int, DrawPrimitiveIndexed,      DrawPrimitiveIndexed,      DrawPrimitiveIndexed,      (const ScreenVertex* vertices, int count, int type, const uint16_t* indices, int indexCount, GraphRecord* graph, int trans)) \
    X(23, int, DrawWorldPrimitive,        DrawWorldPrimitive,        DrawWorldPrimitive,        (const WorldVertex* vertices, int count, int type, GraphRecord* graph, int trans)) \
    X(24, int, DrawWorldPrimitiveIndexed, DrawWorldPrimitiveIndexed, DrawWorldPrimitiveIndexed, (const WorldVertex* vertices, int count, int type, const uint16_t* indices, int indexCount, GraphRecord* graph, int trans)) \
    X(25, int, PaintGraph,                PaintGraph,                PaintGraph,                (GraphRecord* graph, int red, int green, int blue, int alpha)) \
    X(26, int, GetDrawScreenGraph,        GetDrawScreenGraph,        GetDrawScreenGraph,        (int x1, int y1, int x2, int y2, GraphRecord* graph, int whole)) \
    X(27, int, LockGraph,                 LockGraph,                 LockGraph,                 (GraphRecord* graphOrScreen, int* pitch, void** pointer)) \
    X(28, int, UnlockGraph,               UnlockGraph,               UnlockGraph,               (GraphRecord* graphOrScreen)) \
    X(29, int, SelectDrawTarget,          SelectDrawTarget,          SelectDrawTarget,          (int screen)) \
    X(30, int, SetGraphColorKey,          SetGraphColorKey,          SetGraphColorKey,          (GraphRecord* graph, int red, int green, int blue)) \
    X(31, int, AttachZBuffer,             AttachZBuffer,             AttachZBuffer,             (GraphRecord* graph, int flag)) \
    X(32, int, GetGraphColorFormat,       GetGraphColorFormat,       GetGraphColorFormat,       (ColorFormat* out, const SurfaceCreateFormat* format)) \
    X(33, int, ClearDrawTarget,           ClearDrawTarget,           ClearDrawTarget,           (void)) \
    X(34, int, DrawFillBox,               DrawFillBox,               DrawFillBox,               (int x1, int y1, int x2, int y2, int color)) \
    X(35, int, DrawLine,                  DrawLine,                  DrawLine,                  (int x1, int y1, int x2, int y2, int color)) \
    X(36, int, DrawBoxOutline,            DrawBoxOutline,            DrawBoxOutline,            (int x1, int y1, int x2, int y2, int color)) \
    X(37, int, DrawCircle,                DrawCircle,                DrawCircle,                (int x, int y, int radius, int color, int fill)) \
    X(38, int, DrawOval,                  DrawOval,                  DrawOval,                  (int x, int y, int radiusX, int radiusY, int color, int fill)) \
    X(39, int, DrawTri,                   DrawTri,                   DrawTri,                   (int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill)) \
    X(40, int, DestPixel,                 DestPixel,                 DestPixel,                 (int x, int y, int color)) \
    X(41, int, DrawPixelArray,            DrawPixel,                 DrawPixelArray,            (const PointRecord* points, int count)) \
    X(42, int, DrawLineArray,             DrawLineArray,             DrawLineArray,             (const LineRecord* lines, int count)) \
    X(43, int, DrawFontText,              DrawFontText,              DrawFontText,              (int x, int y, const char* text, int color, int font, int edgeColor, int vertical)) \
    X(44, int, SetMaskDraw,               SetMaskDraw,               SetMaskDraw,               (int flag)) \
    X(45, int, BeginMaskedDraw,           BeginMaskedDraw,           BeginMaskedDraw,           (int x1, int y1, int x2, int y2)) \
    X(46, int, EndMaskedDraw,             EndMaskedDraw,             EndMaskedDraw,             (int x1, int y1, int x2, int y2)) \
    X(47, int, SetWorldMatrix,            SetWorldMatrix,            SetWorldMatrix,            (const Matrix4* matrix)) \
    X(48, int, SetViewMatrix,             SetViewMatrix,             SetViewMatrix,             (const Matrix4* matrix)) \
    X(49, int, SetProjectionMatrix,       SetProjectionMatrix,       SetProjectionMatrix,       (const Matrix4* matrix)) \
    X(50, int, SetLight,                  SetLight,                  SetLight,                  (int index, const LightParams* light)) \
    X(51, int, EnableLight,               EnableLight,               EnableLight,               (int index, int on)) \
    X(52, int, SetMaterial,               SetMaterial,               SetMaterial,               (const MaterialParams* material)) \
    X(53, int, SetCullMode,               SetCullMode,               SetCullMode,               (int flag)) \
    X(54, int, SetAmbientColor,           SetAmbientColor,           SetAmbientColor,           (int color))
// clang-format on
