// The graph table (handle kind 1, 3000 slots), the graph record, and the
// graphics manager's block that holds every graphics table and the draw state.
#pragma once
#include <cstdint>
#include <optional>

#include "core/handle_table.h"
#include "graphics/draw_state.h"
#include "graphics/mask.h"
#include "graphics/surface_data.h"

constexpr int kGraphKind = 1;
constexpr int kGraphCapacity = 3000;
constexpr int kMaxStorage = 64;

struct GraphRecord {
    int CheckId;
    int* DeletedFlag;
    // The six bytes from BackEnd to ColorBitDepth are the graph's SurfaceCreateFormat.
    uint8_t BackEnd;  // 0 software storage, 1 Direct3D storage
    uint8_t AlphaChFlag;
    uint8_t DrawValid;
    uint8_t SystemMemFlag;
    uint8_t AlphaTestFlag;
    uint8_t ColorBitDepth;
    uint8_t ReverseFlag;
    int StorageHandles[kMaxStorage];
    uint8_t StorageCount;
    char FileName[60];
    char LoadDirectory[256];
    uint16_t SourceX, SourceY;
    uint16_t Width, Height;
    int MovieHandle;
    uint8_t LostFlag;

    const SurfaceCreateFormat* CreateFormat() const { return reinterpret_cast<const SurfaceCreateFormat*>(&BackEnd); }
};
static_assert(sizeof(SurfaceCreateFormat) == 6, "six format bytes");

using GraphTable = movra::HandleTable<GraphRecord, kGraphKind, kGraphCapacity>;

struct GraphicsManagerState {
    int Ready;
    GraphTable Graphs;
    SurfaceDataTable SurfaceDatas;
    int Direct3DUsable;
    DrawState Draw;
    MaskTable Masks;
    MaskScreen Mask;
    void (*RestoreHandler)(void);
    int DIB24BitFlag;
    int TransColorFromCorner;
};
extern GraphicsManagerState GGraphics;

int AllocGraphHandle(int width, int height, int allow3D, GraphRecord** out, int alphaChannel);
// The half (0 software, 1 Direct3D) a graph made now would get.
int NewGraphBackEnd(int allow3D);
// Every draw looks its graph up, so the lookup is inline.
inline GraphRecord* GetGraphRecord(int graph) { return GGraphics.Graphs.Lookup(graph); }
int GetGraphHandleFromRecord(const GraphRecord* record);

// The surface data a storage piece draws from, as the half that owns the
// piece finds it; nothing where the piece is gone.
using PieceSurfaceLookup = std::optional<int> (*)(int piece);

// Runs `step` on the surface data of each of a graph's storage pieces in
// order and ORs what it returns; -1 at the first piece that is gone.
template <class Step>
int ForEachPieceSurface(const GraphRecord& graph, PieceSurfaceLookup surfaceOf, Step step) {
    int result = 0;
    for (int i = 0; i < graph.StorageCount; ++i) {
        const std::optional<int> surface = surfaceOf(graph.StorageHandles[i]);
        if (!surface) return -1;
        result |= step(*surface);
    }
    return result;
}
// The graph in the slot a handle names, without the kind or check-id test.
GraphRecord* GetGraphRecordBySlot(int graph);
