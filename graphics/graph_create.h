// Graphs made from pictures: the copy of a picture into graphs, divided
// sets, derived graphs, and what every load does around the copy. Public
// entry points are in movra.h.
#pragma once
#include <cstdint>
#include <string>

#include "movra.h"
#include "platform/rect.h"

struct GraphRecord;
struct SurfaceCreateFormat;

// Copies a picture (bitmapFlag 0: GraphImage; 1: a DIB section with its
// format) into a graph, after storing where the graph's pixels come from.
int BltImageToGraphHandle(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                          int bitmapFlag, const GraphImage* image, const GraphImage* alpha, int srcX, int srcY,
                          int graph, int mirror);
int BltBitmapToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                     int srcX, int srcY, int graph, int mirror);
int BltImageRectToGraphHandle(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap,
                              const char* fileName, int bitmapFlag, const GraphImage* image,
                              const GraphImage* alpha, const platform::RECT* srcRect, int x, int y, int graph,
                              int mirror);
int BltBmpToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                     int bitmapFlag, const GraphImage* image, const GraphImage* alpha, int count, int xCount,
                     int yCount, int width, int height, const int* handles, int mirror);
int BltBitmapToDivGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                        int count, int xCount, int yCount, int width, int height, const int* handles, int mirror);

int CreateGraphForGraphImage(const GraphImage* image, const GraphImage* alpha, int allow3D);
int GetColorFormatForCreationFormat(ColorFormat* out, const SurfaceCreateFormat* format);

// A division of a picture of the given size into count cells: the counts
// and sides are positive, count fits the grid, and the grid fits the picture.
bool DivisionFits(int pictureWidth, int pictureHeight, int count, int xCount, int yCount, int width, int height);
bool DivisionValid(int count, int xCount, int yCount, int width, int height);

// The file and directory a graph was loaded from, whole (the record's own
// fields hold only their first 59 and 255 characters). False for graphs
// that were not loaded from a file.
bool GetGraphLoadOrigin(int graph, std::string* fileName, std::string* directory);

// The transparent colour of the graphs a load creates: while the scope
// lives, the picture's top-left pixel when the from-corner flag is set.
class TransColorScope {
public:
    explicit TransColorScope(const GraphImage* image);
    ~TransColorScope();
    TransColorScope(const TransColorScope&) = delete;
    TransColorScope& operator=(const TransColorScope&) = delete;
    bool FromCorner() const { return fromCorner_; }
    uint32_t Color() const;  // 0x00RRGGBB now in force

private:
    uint32_t saved_;
    bool fromCorner_;
};
// SetGraphTransColor on every graph with the colour now in force.
void ApplyTransColor(const int* handles, int count);

void RestoreGraphsFromFiles(void);
