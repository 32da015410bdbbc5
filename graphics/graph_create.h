// Graphs made from pictures: the copy of a picture into graphs, divided
// sets, derived graphs, and what every load does around the copy. Public
// entry points are in movra.h.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/image_load.h"
#include "movra.h"
#include "platform/non_copyable.h"
#include "platform/rect.h"

struct GraphRecord;
struct SurfaceCreateFormat;

// Copies a picture (bitmapFlag 0: GraphImage; 1: a DIB section with its
// format) into a graph, after storing where the graph's pixels come from.
int BltImageToGraphHandle(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                          int bitmapFlag, const GraphImage* image, const GraphImage* alpha, int srcX, int srcY,
                          int graph, int mirror);
// What a copy into a graph stores first: the file and data directory the
// pixels come from, the place in the picture and the mirror flag. Null for
// an invalid handle.
GraphRecord* NoteGraphSource(int graph, const char* fileName, int srcX, int srcY, int mirror);
int BltBitmapToGraph(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName, int srcX,
                     int srcY, int graph, int mirror);
int BltImageRectToGraphHandle(const ColorFormat* srcFormat, void* srcBitmap, void* alphaBitmap, const char* fileName,
                              int bitmapFlag, const GraphImage* image, const GraphImage* alpha,
                              const platform::RECT* srcRect, int x, int y, int graph, int mirror);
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
class TransColorScope : platform::NonCopyable {
public:
    explicit TransColorScope(const GraphImage* image);
    ~TransColorScope();
    bool FromCorner() const { return fromCorner_; }
    uint32_t Color() const;  // 0x00RRGGBB now in force

private:
    uint32_t saved_;
    bool fromCorner_;
};
// SetGraphTransColor on every graph with the colour now in force.
void ApplyTransColor(const int* handles, int count);

void RestoreGraphsFromFiles(void);

// A new graph that a JPEG or PNG reader decodes straight into, where the
// graph's surface rows are whole bytes: a software-half graph on a 24- or
// 32-bit screen, loaded without mirroring and without taking its
// transparent colour from the corner (the surface takes its key when it is
// made). The alpha picture is loaded when the graph is made, since it
// decides the alpha plane.
class StraightGraph : public StraightTarget {
public:
    StraightGraph(const char* fileName, int allow3D) : fileName_(fileName), allow3D_(allow3D) {}
    ~StraightGraph() override;
    // Whether loading with these flags may take this path now.
    static bool Applies(int allow3D, int mirror);
    int BytesPerPixel() const override;
    bool Open(int width, int height, bool alpha, StraightRows* rows) override;
    void Finish() override;
    void Abandon() override;
    // The finished graph, or -1.
    int Graph() const { return finished_ ? graph_ : -1; }
    // The graph could not be made: the load fails as it would after any
    // reader's picture.
    bool Failed() const { return failed_; }

private:
    void Unlock();
    const char* fileName_;
    int allow3D_;
    int graph_ = -1;
    int part_ = -1;
    bool locked_ = false, finished_ = false, failed_ = false, alphaFromPicture_ = false, alphaLoaded_ = false;
    GraphImage alpha_{};
};
