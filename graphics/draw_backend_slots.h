// The drawing back-end slots, written once. Every other form of a slot (the
// DrawBackend member, the G_DDraw_ and G_D3D_ declarations, both table rows,
// the order check and the stand-ins) is expanded from this list.
//
// One line a slot:
//   X(slot, result, operation, software member, Direct3D member,
//     answer when not running, software mark, Direct3D mark, (arguments))
// The operation names the DrawBackend member; the members are G_DDraw_ and
// G_D3D_ followed by their own names. A half's mark is `absent` while that
// half's member is a stand-in in core/absent/, which answers the "not
// running" value and draws nothing; an empty mark means the member is built.
// See README.md beside this file.
#pragma once

// clang-format off
#define MOVRA_DRAW_BACKEND_SLOTS(X) \
    X( 0, int, Initialize,                Initialize,                Initialize,                -1, ,             , (DrawState* drawState)) \
    X( 1, int, CreateGraphStorage,        CreateGraphStorage,        CreateGraphStorage,        -1, ,             , (GraphRecord* graph)) \
    X( 2, int, CreateDivGraphStorage,     CreateDivGraphStorage,     CreateDivGraphStorage,     -1, ,             , (GraphRecord** graphs, int count, int across, int down, int cellWidth, int cellHeight)) \
    X( 3, int, DeriveGraphStorage,        DeriveGraphStorage,        DeriveGraphStorage,        -1, ,             , (GraphRecord* graph, int x, int y, int width, int height, GraphRecord* parent)) \
    X( 4, int, ReleaseGraphStorage,       ReleaseGraphStorage,       ReleaseGraphStorage,       -1, ,             , (GraphRecord* graph)) \
    X( 5, int, BltImageToGraph,           BltImageToGraph,           BltImageToGraph,           -1, ,             , (const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, int x, int y, GraphRecord* graph, int bitmapFlag, const GraphImage* src, const GraphImage* alpha)) \
    X( 6, int, BltImageRectToGraph,       BltImageRectToGraph,       BltImageRectToGraph,       -1, ,             , (const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const platform::RECT* srcRect, int destX, int destY, GraphRecord* graph, int bitmapFlag, const GraphImage* src, const GraphImage* alpha)) \
    X( 7, int, BltImageToDivGraph,        BltImageToDivGraph,        BltImageToDivGraph,        -1, ,             , (const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, GraphRecord** graphs, int count, int bitmapFlag, const GraphImage* src, const GraphImage* alpha)) \
    X( 8, int, RestoreGraphStorage,       RestoreGraphStorage,       RestoreGraphStorage,       -1, ,             , (GraphRecord* graph)) \
    X( 9, int, RestoreAllGraphStorage,    RestoreAllGraphStorage,    RestoreAllGraphStorage,    -1, ,             , (void)) \
    X(10, int, ApplyDrawMode,             ApplyDrawMode,             ApplyDrawMode,             -1, ,             , (int mode)) \
    X(11, int, ApplyBlendMode,            ApplyBlendMode,            ApplyBlendMode,            -1, ,             , (int mode, int param)) \
    X(12, int, ApplyDrawBright,           ApplyDrawBright,           ApplyDrawBright,           0,  ,             , (int red, int green, int blue)) \
    X(13, int, ApplyDrawArea,             ApplyDrawArea,             ApplyDrawArea,             -1, ,             , (int x1, int y1, int x2, int y2)) \
    X(14, int, DrawGraph,                 DrawGraphRecord,           DrawGraph,                 -1, ,             , (int x, int y, GraphRecord* graph, int trans)) \
    X(15, int, DrawExtendGraph,           DrawExtendGraph,           DrawExtendGraph,           -1, ,             , (int x1, int y1, int x2, int y2, GraphRecord* graph, int trans)) \
    X(16, int, DrawRotaGraph,             DrawRotaGraph,             DrawRotaGraph,             -1, ,             , (int x, int y, double scale, double angle, GraphRecord* graph, int trans, int turn)) \
    X(17, int, DrawModiGraph,             DrawModiGraph,             DrawModiGraph,             -1, ,             , (int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph, int trans)) \
    X(18, int, DrawModiGraphFloat,        DrawModiGraphFloat,        DrawModiGraphFloat,        -1, ,             , (float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, GraphRecord* graph, int trans)) \
    X(19, int, DrawChipMap,               DrawChipMap,               DrawChipMap,               -1, ,             , (int x, int y, int columns, int rows, const int* map, int pitch, int graphCount, GraphRecord** graphs, int trans)) \
    X(20, int, DrawTiledGraph,            DrawTiledGraph,            DrawTiledGraph,            -1, ,             , (int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, GraphRecord* graph, int trans)) \
    X(21, int, DrawPrimitive,             DrawPrimitive,             DrawPrimitive,             -1, ,             , (const ScreenVertex* vertices, int count, int type, GraphRecord* graph, int trans)) \
    X(22, int, DrawPrimitiveIndexed,      DrawPrimitiveIndexed,      DrawPrimitiveIndexed,      -1, ,             , (const ScreenVertex* vertices, int count, int type, const uint16_t* indices, int indexCount, GraphRecord* graph, int trans)) \
    X(23, int, DrawWorldPrimitive,        DrawWorldPrimitive,        DrawWorldPrimitive,        -1, ,             , (const WorldVertex* vertices, int count, int type, GraphRecord* graph, int trans)) \
    X(24, int, DrawWorldPrimitiveIndexed, DrawWorldPrimitiveIndexed, DrawWorldPrimitiveIndexed, -1, ,             , (const WorldVertex* vertices, int count, int type, const uint16_t* indices, int indexCount, GraphRecord* graph, int trans)) \
    X(25, int, PaintGraph,                PaintGraph,                PaintGraph,                -1, ,             , (GraphRecord* graph, int red, int green, int blue, int alpha)) \
    X(26, int, GetDrawScreenGraph,        GetDrawScreenGraph,        GetDrawScreenGraph,        -1, ,             , (int x1, int y1, int x2, int y2, GraphRecord* graph, int whole)) \
    X(27, int, LockGraph,                 LockGraph,                 LockGraph,                 -1, ,             , (GraphRecord* graphOrScreen, int* pitch, void** pointer)) \
    X(28, int, UnlockGraph,               UnlockGraph,               UnlockGraph,               -1, ,             , (GraphRecord* graphOrScreen)) \
    X(29, int, SelectDrawTarget,          SelectDrawTarget,          SelectDrawTarget,          -1, ,             , (int screen)) \
    X(30, int, SetGraphColorKey,          SetGraphColorKey,          SetGraphColorKey,          -1, ,             , (GraphRecord* graph, int red, int green, int blue)) \
    X(31, int, AttachZBuffer,             AttachZBuffer,             AttachZBuffer,             -1, ,             , (GraphRecord* graph, int flag)) \
    X(32, int, GetGraphColorFormat,       GetGraphColorFormat,       GetGraphColorFormat,       -1, ,             , (ColorFormat* out, const SurfaceCreateFormat* format)) \
    X(33, int, ClearDrawTarget,           ClearDrawTarget,           ClearDrawTarget,           -1, ,             , (void)) \
    X(34, int, DrawFillBox,               DrawFillBox,               DrawFillBox,               -1, ,             , (int x1, int y1, int x2, int y2, int color)) \
    X(35, int, DrawLine,                  DrawLine,                  DrawLine,                  -1, ,             , (int x1, int y1, int x2, int y2, int color)) \
    X(36, int, DrawBoxOutline,            DrawBoxOutline,            DrawBoxOutline,            -1, ,             , (int x1, int y1, int x2, int y2, int color)) \
    X(37, int, DrawCircle,                DrawCircle,                DrawCircle,                -1, ,             , (int x, int y, int radius, int color, int fill)) \
    X(38, int, DrawOval,                  DrawOval,                  DrawOval,                  -1, ,             , (int x, int y, int radiusX, int radiusY, int color, int fill)) \
    X(39, int, DrawTri,                   DrawTri,                   DrawTri,                   -1, ,             , (int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill)) \
    X(40, int, DestPixel,                 DestPixel,                 DestPixel,                 -1, ,             , (int x, int y, int color)) \
    X(41, int, DrawPixelArray,            DrawPixel,                 DrawPixelArray,            -1, ,             , (const PointRecord* points, int count)) \
    X(42, int, DrawLineArray,             DrawLineArray,             DrawLineArray,             -1, ,             , (const LineRecord* lines, int count)) \
    X(43, int, DrawFontText,              DrawFontText,              DrawFontText,              -1, ,             , (int x, int y, const char* text, int color, int font, int edgeColor, int vertical)) \
    X(44, int, SetMaskDraw,               SetMaskDraw,               SetMaskDraw,               -1, ,             , (int flag)) \
    X(45, int, BeginMaskedDraw,           BeginMaskedDraw,           BeginMaskedDraw,           0,  ,             , (int x1, int y1, int x2, int y2)) \
    X(46, int, EndMaskedDraw,             EndMaskedDraw,             EndMaskedDraw,             0,  ,             , (int x1, int y1, int x2, int y2)) \
    X(47, int, SetWorldMatrix,            SetWorldMatrix,            SetWorldMatrix,            -1, ,             , (const Matrix4* matrix)) \
    X(48, int, SetViewMatrix,             SetViewMatrix,             SetViewMatrix,             -1, ,             , (const Matrix4* matrix)) \
    X(49, int, SetProjectionMatrix,       SetProjectionMatrix,       SetProjectionMatrix,       -1, ,             , (const Matrix4* matrix)) \
    X(50, int, SetLight,                  SetLight,                  SetLight,                  -1, ,             , (int index, const LightParams* light)) \
    X(51, int, EnableLight,               EnableLight,               EnableLight,               -1, ,             , (int index, int on)) \
    X(52, int, SetMaterial,               SetMaterial,               SetMaterial,               -1, ,             , (const MaterialParams* material)) \
    X(53, int, SetCullMode,               SetCullMode,               SetCullMode,               -1, ,             , (int flag)) \
    X(54, int, SetAmbientColor,           SetAmbientColor,           SetAmbientColor,           -1, ,             , (int color))
// clang-format on

// A stand-in definition for a line whose mark is `absent`, nothing for a
// built one: MOVRA_SLOT_STAND_IN(mark, result, name, (arguments), answer).
#define MOVRA_SLOT_STAND_IN(mark, result, name, arguments, answer) \
    MOVRA_SLOT_STAND_IN_##mark(result, name, arguments, answer)
#define MOVRA_SLOT_STAND_IN_absent(result, name, arguments, answer) \
    result name arguments { return answer; }
#define MOVRA_SLOT_STAND_IN_(result, name, arguments, answer)
