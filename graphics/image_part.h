// ImagePart: the DirectDraw storage of a graph, a rectangle of a SurfaceData
// surface (handle kind 5). Also the locks of the screen surfaces -4, -3, -2.
#pragma once
#include <cstdint>
#include <optional>

#include "core/handle_table.h"
#include "graphics/surface_data.h"
#include "movra.h"
#include "platform/rect.h"

struct ImagePart {
    int CheckId;
    int* DeletedFlag;
    uint16_t XInGraph, YInGraph;
    uint16_t XInSurface, YInSurface;
    uint16_t Width, Height;
    int Owner;    // graph handle; -1 for a font's work area
    int Surface;  // SurfaceData handle, one reference held
};

constexpr int kImagePartKind = 5;
constexpr int kImagePartCapacity = 3000;
using ImagePartTable = movra::HandleTable<ImagePart, kImagePartKind, kImagePartCapacity>;
extern ImagePartTable GImageParts;

int AddBmpData(int width, int height, int xInGraph, int yInGraph, int owner, ImagePart* parent, int xInSurface,
               int yInSurface, const SurfaceCreateFormat* format);
int DeleteImagePart(int part);
int DeleteAllImageParts(void);
int SetImagePartDeletedFlag(int part, int* flag);
ImagePart* GetImagePartRecord(int part);
// The surface data an image part is a rectangle of (a PieceSurfaceLookup).
std::optional<int> ImagePartSurface(int part);
int BltImageToImagePart(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, int x, int y, int part,
                        int bitmapFlag, const GraphImage* src, const GraphImage* alpha);
int BltImageRectToImagePart(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                            const platform::RECT* srcRect, int destX, int destY, int part, int bitmapFlag,
                            const GraphImage* src, const GraphImage* alpha);
// `readOnly`: the caller only reads (a screen so locked does not count as
// written, so the front buffer is not shown again for it).
int LockImagePart(int target, int* pitch, void** pointer, bool readOnly = false);
int UnlockImagePart(int target);
struct MovieFrameSource;
struct GraphRecord;
// A movie's new frame into the graph's first part (frames arriving on a
// sample surface of the movie's own).
int CopyMovieFrameToImagePart(MovieFrameSource* movie, GraphRecord* graph);
