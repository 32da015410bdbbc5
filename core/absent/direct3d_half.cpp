// The Direct3D half while Direct3D is not built: a complete half of a back
// end that is not running. Start-up finds it unusable (slot 0 answers -1),
// so nothing but the front end's own probes ever reaches it; every drawing,
// storage and state member answers -1, and the members that do nothing in
// a running Direct3D half (12, 45, 46) answer 0.
#include "graphics/draw_backend.h"

int G_D3D_Initialize(DrawState*) { return -1; }
int G_D3D_CreateGraphStorage(GraphRecord*) { return -1; }
int G_D3D_CreateDivGraphStorage(GraphRecord**, int) { return -1; }
int G_D3D_DeriveGraphStorage(GraphRecord*, int, int, int, int, GraphRecord*) { return -1; }
int G_D3D_ReleaseGraphStorage(GraphRecord*) { return -1; }
int G_D3D_BltImageToGraph(const ColorFormat*, void*, void*, int, int, GraphRecord*, int, const GraphImage*, const GraphImage*) { return -1; }
int G_D3D_BltImageRectToGraph(const ColorFormat*, void*, void*, const platform::RECT*, int, int, GraphRecord*, int, const GraphImage*, const GraphImage*) { return -1; }
int G_D3D_BltImageToDivGraph(const ColorFormat*, void*, void*, GraphRecord**, int, int, const GraphImage*, const GraphImage*) { return -1; }
int G_D3D_RestoreGraphStorage(GraphRecord*) { return -1; }
int G_D3D_RestoreAllGraphStorage(void) { return -1; }
int G_D3D_ApplyDrawMode(int) { return -1; }
int G_D3D_ApplyBlendMode(int, int) { return -1; }
int G_D3D_ApplyDrawBright(int, int, int) { return 0; }
int G_D3D_ApplyDrawArea(int, int, int, int) { return -1; }
int G_D3D_DrawGraph(int, int, GraphRecord*, int) { return -1; }
int G_D3D_DrawExtendGraph(int, int, int, int, GraphRecord*, int) { return -1; }
int G_D3D_DrawRotaGraph(int, int, double, double, GraphRecord*, int, int) { return -1; }
int G_D3D_DrawModiGraph(int, int, int, int, int, int, int, int, GraphRecord*, int) { return -1; }
int G_D3D_DrawModiGraphFloat(float, float, float, float, float, float, float, float, GraphRecord*, int) { return -1; }
int G_D3D_DrawChipMap(int, int, int, int, const int*, int, int, GraphRecord**, int) { return -1; }
int G_D3D_DrawTiledGraph(int, int, int, int, int, int, double, double, GraphRecord*, int) { return -1; }
int G_D3D_DrawPrimitive(const ScreenVertex*, int, int, GraphRecord*, int) { return -1; }
int G_D3D_DrawPrimitiveIndexed(const ScreenVertex*, int, int, const uint16_t*, int, GraphRecord*, int) { return -1; }
int G_D3D_DrawWorldPrimitive(const WorldVertex*, int, int, GraphRecord*, int) { return -1; }
int G_D3D_DrawWorldPrimitiveIndexed(const WorldVertex*, int, int, const uint16_t*, int, GraphRecord*, int) { return -1; }
int G_D3D_PaintGraph(GraphRecord*, int, int, int, int) { return -1; }
int G_D3D_GetDrawScreenGraph(int, int, int, int, GraphRecord*, int) { return -1; }
int G_D3D_LockGraph(GraphRecord*, int*, void**) { return -1; }
int G_D3D_UnlockGraph(GraphRecord*) { return -1; }
int G_D3D_SelectDrawTarget(int) { return -1; }
int G_D3D_SetGraphColorKey(GraphRecord*, int, int, int) { return -1; }
int G_D3D_AttachZBuffer(GraphRecord*, int) { return -1; }
int G_D3D_GetGraphColorFormat(ColorFormat*) { return -1; }
int G_D3D_ClearDrawTarget(void) { return -1; }
int G_D3D_DrawFillBox(int, int, int, int, int) { return -1; }
int G_D3D_DrawLine(int, int, int, int, int) { return -1; }
int G_D3D_DrawBoxOutline(int, int, int, int, int) { return -1; }
int G_D3D_DrawCircle(int, int, int, int, int) { return -1; }
int G_D3D_DrawOval(int, int, int, int, int, int) { return -1; }
int G_D3D_DrawTri(int, int, int, int, int, int, int, int) { return -1; }
int G_D3D_DestPixel(int, int, int) { return -1; }
int G_D3D_DrawPixelArray(const PointRecord*, int) { return -1; }
int G_D3D_DrawLineArray(const LineRecord*, int) { return -1; }
int G_D3D_DrawFontText(int, int, const char*, int, int, int, int) { return -1; }
int G_D3D_SetMaskDraw(int) { return -1; }
int G_D3D_BeginMaskedDraw(int, int, int, int) { return 0; }
int G_D3D_EndMaskedDraw(int, int, int, int) { return 0; }
int G_D3D_SetWorldMatrix(const Matrix4*) { return -1; }
int G_D3D_SetViewMatrix(const Matrix4*) { return -1; }
int G_D3D_SetProjectionMatrix(const Matrix4*) { return -1; }
int G_D3D_SetLight(int, const LightParams*) { return -1; }
int G_D3D_EnableLight(int, int) { return -1; }
int G_D3D_SetMaterial(const MaterialParams*) { return -1; }
int G_D3D_SetCullMode(int) { return -1; }
int G_D3D_SetAmbientColor(int) { return -1; }
