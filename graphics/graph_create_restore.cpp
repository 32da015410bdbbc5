// The default graph-restore handler: after surface loss every lost graph
// that was loaded from a file is filled from it again, decoding a file once
// for each run of graphs that share it.
#include <string>

#include "graphics/graph_create.h"
#include "graphics/graph_table.h"
#include "graphics/image_load.h"

void RestoreGraphsFromFiles(void) {
    WriteAppLog("グラフィックを復帰します\n");
    char savedDirectory[260 + 1] = {};
    GetDataDirectory(savedDirectory);

    GraphImage image{}, alpha{};
    bool held = false, alphaHeld = false;
    std::string heldFile, heldDirectory;
    int heldMirror = -1;
    GraphTable& table = GGraphics.Graphs;
    for (int i = 0; i < table.usedRange; ++i) {
        GraphRecord* r = table.slots[i];
        if (!r || r->LostFlag != 1) continue;
        const int graph = table.HandleOf(i);
        std::string file, directory;
        if (!GetGraphLoadOrigin(graph, &file, &directory)) continue;
        if (!held || file != heldFile || directory != heldDirectory || r->ReverseFlag != heldMirror) {
            FreeGraphImage(&image);
            FreeGraphImage(&alpha);
            held = alphaHeld = false;
            SetDataDirectory(directory.c_str());
            WriteAppLogFormat("パス:%s ファイル:%s をロードします", directory.c_str(), file.c_str());
            int r2 = LoadImageWithAlphaFile(file.c_str(), nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, r->ReverseFlag);
            if (r2 == -1) {
                // The graph keeps its lost flag: its pixels did not come back.
                WriteAppLogFormat("パス:%s ファイル:%s がロードできませんでした", directory.c_str(), file.c_str());
                continue;
            }
            held = true;
            alphaHeld = r2 == 0;
            heldFile = file, heldDirectory = directory, heldMirror = r->ReverseFlag;
        }
        // The copy stores the directory current now: the graph's own.
        const int sourceX = r->SourceX, sourceY = r->SourceY, mirror = r->ReverseFlag;
        if (BltImageToGraphHandle(nullptr, nullptr, nullptr, file.c_str(), 0, &image, alphaHeld ? &alpha : nullptr,
                                  sourceX, sourceY, graph, mirror) == 0)
            r->LostFlag = 0;
    }
    FreeGraphImage(&image);
    FreeGraphImage(&alpha);
    SetDataDirectory(savedDirectory);
}
