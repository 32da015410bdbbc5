// The graph side of movies: which graphs hold one, and the copy of a movie's
// frame into a graph's storage.
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/graph_table.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_part.h"
#include "graphics/surface_data.h"
#include "media/media_hooks.h"

int GetGraphMovieHandle(int graph) {
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -2;
    return g->MovieHandle < 0 ? -1 : g->MovieHandle;
}

int SetGraphMovieHandle(int graph, int movie) {
    GraphRecord* g = GetGraphRecord(graph);
    if (!g) return -1;
    g->MovieHandle = movie;
    return 0;
}

int ListMovieGraphs(int* graphs, int capacity) {
    GraphTable& t = GGraphics.Graphs;
    int n = 0;
    for (int i = 0; i < t.usedRange; ++i) {
        GraphRecord* g = t.slots[i];
        if (!g || g->MovieHandle < 0) continue;
        if (n < capacity) graphs[n] = t.HandleOf(i);
        ++n;
    }
    return n;
}

int CopyMovieFrameToGraph(MovieFrameSource* movie, int graph) {
    GraphRecord* g = GetGraphRecord(graph);
    if (!g || !movie) return -1;
    // Surfaces get lost in normal use: a lost graph takes no frame until it
    // is restored, and a lost sample surface is restored before it is read.
    if (g->BackEnd == 0 && g->StorageCount > 0) {
        ImagePart* p = GetImagePartRecord(g->StorageHandles[0]);
        SurfaceData* sd = p ? GetSurfaceData(p->Surface) : nullptr;
        if (sd && sd->Surface && sd->Surface->IsLost() != platform::DD_OK) return -1;
    }
    // The same for each texture of a Direct3D graph.
    if (g->BackEnd != 0 && GraphTextureLost(g)) return -1;
    if (movie->SampleSurface && movie->SampleSurface->IsLost() != platform::DD_OK) movie->SampleSurface->Restore();
    if (g->BackEnd != 0) return UploadMovieFrameToTextures(movie, g);
    return CopyMovieFrameToImagePart(movie, g);
}
