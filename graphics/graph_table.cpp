// The graph table (kind 1, 3000 slots) and the graphics manager: creation,
// deletion and restore of graph handles, and the manager's start and end.
#include "graphics/graph_table.h"

#include <cstdlib>
#include <cstring>

#include "font/font_hooks.h"
#include "graphics/draw_backend.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_part.h"
#include "graphics/screen.h"
#include "graphics/screen_state.h"
#include "media/media_hooks.h"

// StartUpGraphics zeroes this whole block, keeping only RestoreHandler.
GraphicsManagerState GGraphics;

namespace {

GraphTable& Graphs() { return GGraphics.Graphs; }
// Any nonzero BackEnd selects entry 1, and zero selects entry 0.
DrawBackend& HalfOf(const GraphRecord* r) { return DrawBackendTable[r->BackEnd ? 1 : 0]; }

// Graphs larger than the display makes surfaces, or whose pixels would not
// fit in memory, are refused before anything is made.
constexpr int kMaxGraphSide = 16384;
// 1 << 26 is 67,108,864 pixels: 16384x4096 passes, and 16384x4097 is refused.
constexpr long long kMaxGraphPixels = 1LL << 26;
bool GraphSizeOk(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxGraphSide && height <= kMaxGraphSide &&
           (long long)width * height <= kMaxGraphPixels;
}

}  // namespace

int IsGraphicsStarted(void) { return GGraphics.Ready; }

GraphRecord* GetGraphRecordBySlot(int graph) { return Graphs().AtSlotOf(graph); }
// The low 16 bits of a handle are its slot index.
int GetHandleSlotIndex(int handle) { return handle & 0xFFFF; }

// A linear scan over the used range; a null record always gives -1.
int GetGraphHandleFromRecord(const GraphRecord* record) {
    GraphTable& t = Graphs();
    for (int i = 0; i < t.usedRange; ++i)
        if (record && t.slots[i] == record) return t.HandleOf(i);
    return -1;
}

// When drawing is disabled it returns 0 and leaves *out untouched, so CreateGraphHandle sees a
// null record and returns -1. Running out of slots ends the program. calloc zeroes every field not
// set below. The 16-bit sizes hold any side GraphSizeOk lets through.
int AllocGraphHandle(int width, int height, int allow3D, GraphRecord** out, int alphaChannel) {
    DrawState& ds = GGraphics.Draw;
    if (ds.DrawDisabled) return 0;
    GraphTable& t = Graphs();
    if (t.liveCount >= kGraphCapacity) FatalErrorExit("グラフィックの数が許容量を越えました終了します");
    int slot = t.FreeSlotInRange();
    auto* r = static_cast<GraphRecord*>(std::calloc(1, sizeof(GraphRecord)));
    if (!r) FatalErrorExit("メモリの確保に失敗しました");
    r->CheckId = t.TakeCheckId();
    r->Width = uint16_t(width);
    r->Height = uint16_t(height);
    r->MovieHandle = -1;
    int handle = t.Place(slot, r);
    r->BackEnd = uint8_t(NewGraphBackEnd(allow3D));
    r->AlphaChFlag = uint8_t(alphaChannel);
    r->DrawValid = uint8_t(ds.NewGraphDrawValid);
    r->SystemMemFlag = uint8_t(ds.NewGraphSystemMem);
    r->AlphaTestFlag = uint8_t(ds.NewGraphAlphaTest);
    // A depth setting of 0 falls back to the screen's depth or the default.
    r->ColorBitDepth = uint8_t(ds.NewGraphColorBitDepth ? ds.NewGraphColorBitDepth : ScreenBitsOrDefault());
    if (out) *out = r;
    return handle;
}

// Gives 1 only when 3D is allowed by the caller, switched on, usable, and the back buffer is not
// in system memory.
int NewGraphBackEnd(int allow3D) {
    return allow3D && GGraphics.Draw.Use3DFlag && GGraphics.Direct3DUsable && !GScreen.BackBufferInSystemMemory ? 1 : 0;
}

int CreateGraphHandle(int width, int height, int allow3D, int alphaChannel) {
    if (GGraphics.Draw.DrawDisabled) return -1;
    if (!GraphSizeOk(width, height)) {
        WriteAppLogFormat("グラフィックのサイズが不正です %d x %d", width, height);
        return -1;
    }
    GraphRecord* r = nullptr;
    int handle = AllocGraphHandle(width, height, allow3D, &r, alphaChannel);
    if (!r) return -1;
    // A failure to make the storage ends the program rather than returning -1.
    if (HalfOf(r).CreateGraphStorage(r) == -1) FatalErrorExit("グラフィックの作成に失敗しました終了します");
    return handle;
}

int CreateBlankGraph(int width, int height) {
    return CreateGraphHandle(width, height, 1, GGraphics.Draw.NewGraphAlphaCh);
}

int CreateBlankGraphNo3DFlag(int width, int height, int no3D) {
    return CreateGraphHandle(width, height, no3D == 0 ? 1 : 0, GGraphics.Draw.NewGraphAlphaCh);
}

// The steps run in a fixed order: leave the draw screen, close any movie, release storage, log,
// vacate the slot, free the record. The log reads r->FileName, so it must come before the free.
int DeleteGraphHandle(int graph, int logFlag) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    GraphRecord* r = GetGraphRecord(graph);
    if (!r) return -1;
    // Drawing must not go on into a surface that is about to be released.
    if (GGraphics.Draw.DrawScreen == graph) ChangeDrawScreen(GScreen.BackSurface ? -2 : -4);
    CloseMovieOfGraph(graph);
    HalfOf(r).ReleaseGraphStorage(r);
    if (logFlag) WriteAppLogFormat("グラフィック %s の削除", r->FileName);
    Graphs().Vacate(movra::HandleSlot(graph));
    std::free(r);
    return 0;
}

int DeleteGraphNoLog(int graph) { return DeleteGraphHandle(graph, 0); }

int SetGraphDeletedFlag(int graph, int* flag) { return Graphs().AttachDeletedFlag(graph, flag) ? 0 : -1; }

// Each live slot is deleted in turn, even when it was vacated earlier in the same loop.
int DeleteAllGraphHandles(int logFlag) {
    if (!GGraphics.Ready || GGraphics.Draw.DrawDisabled) return 0;
    GraphTable& t = Graphs();
    for (int i = 0; i < t.usedRange; ++i)
        if (t.slots[i]) DeleteGraphHandle(t.HandleOf(i), logFlag);
    return 0;
}

int RestoreGraphHandle(int graph) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    GraphRecord* r = GetGraphRecord(graph);
    if (!r) return -1;
    HalfOf(r).RestoreGraphStorage(r);
    // Restores only the movie surfaces that report lost, index 1 before index 0.
    if (MovieFrameSource* movie = GetMovieFrameSource(r->MovieHandle))
        for (int i = 1; i >= 0; --i)
            if (platform::Surface* s = movie->Surfaces[i])
                if (s->IsLost() != platform::DD_OK) s->Restore();
    return 0;
}

int RestoreAllGraphHandles(void) {
    if (!GGraphics.Ready || GGraphics.Draw.DrawDisabled) return 0;
    // The main surfaces are restored before any graph's storage.
    RestoreLostMainSurfaces();
    GraphTable& t = Graphs();
    for (int i = 0; i < t.usedRange; ++i)
        if (t.slots[i]) RestoreGraphHandle(t.HandleOf(i));
    return 0;
}

int RestoreGraphSurfaces(void) { return RestoreAllGraphHandles(); }

int StartUpGraphics(void) {
    if (GGraphics.Ready) return 0;
    WriteAppLog("グラフィック管理系の初期化を行います\n");
    IndentAppLog();
    // The handler is saved because the memset below clears everything else.
    void (*handler)(void) = GGraphics.RestoreHandler;
    // Records left from an earlier run are let go before the block is cleared.
    for (int i = 0; i < kSurfaceDataCapacity; ++i)
        if (SurfaceData* s = GGraphics.SurfaceDatas.slots[i]) {
            // Setting the count to 1 makes a single DeleteSurfaceData release the record.
            s->RefCount = 1;
            DeleteSurfaceData(GGraphics.SurfaceDatas.HandleOf(i));
        }
    for (int i = 0; i < kGraphCapacity; ++i) std::free(GGraphics.Graphs.slots[i]);
    ReleaseAllMaskHandles();
    // This also zeroes Ready and DrawDisabled, which are set again below.
    std::memset(&GGraphics, 0, sizeof GGraphics);
    GGraphics.RestoreHandler = handler;

    DrawState& ds = GGraphics.Draw;
    ds.Use3DFlag = 1;
    ds.BrightColor = 0xFFFFFFFFu;
    GGraphics.Ready = 1;
    DrawBackendTable[kBackendSoftware].Initialize(&ds);
    // This result feeds NewGraphBackEnd for every graph made afterwards.
    GGraphics.Direct3DUsable = DrawBackendTable[kBackendDirect3D].Initialize(&ds) != -1;
    WriteAppLog(GGraphics.Direct3DUsable ? "３Ｄグラフィック描画機能を使用します\n"
                                         : "３Ｄグラフィック描画機能は使用しません\n");
    SetNewGraphColorBitDepth(ScreenBitsOrDefault());
    ds.MaskUse = 1;
    ds.DrawScreen = -2;
    ChangeDrawScreen(-4);
    int w = 0, h = 0;
    QueryGraphSize(ds.DrawScreen, &w, &h);
    // The draw area starts as the whole draw screen.
    ChangeDrawArea(0, 0, w, h);
    ds.DrawDisabled = 0;
    ChangeCullingFlag(0);
    ResetDefaultFontSettings();
    StartUpFontSystem();
    OutdentAppLog();
    WriteAppLog("グラフィック管理系の初期化は正常に終了しました\n");
    return 0;
}

int ShutDownGraphics(void) {
    if (!GGraphics.Ready) return 0;
    CloseMaskScreen();
    ReleaseAllMaskHandles();
    DeleteAllGraphHandles(0);
    ShutDownFontSystem();
    // Cleared last, because DeleteAllGraphHandles does nothing once Ready is 0.
    GGraphics.Ready = 0;
    WriteAppLog("グラフィック管理系の終了処理は正常に終了しました\n");
    return 0;
}

int GetGraphBackEnd(int graph) {
    GraphRecord* r = GetGraphRecord(graph);
    return r ? r->BackEnd : -1;
}
