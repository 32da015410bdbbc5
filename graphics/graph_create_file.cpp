// Graphs from image files: single and divided loads (a file no reader
// takes becomes a movie graph), reloads into existing graphs, and bitmap
// resources of the executable.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/shell/shell_hooks.h"
#include "graphics/direct3d/direct3d_hooks.h"
#include "graphics/graph_create.h"
#include "graphics/graph_table.h"
#include "graphics/image_load.h"
#include "graphics/screen_state.h"
#include "media/media_hooks.h"
#include "platform/non_copyable.h"
#include "platform/resource/resource.h"
#include "platform/window/window.h"

namespace {

// A picture and its optional alpha picture, freed with the holder.
struct LoadedPictures : platform::NonCopyable {
    // Both pictures start zeroed and the destructor frees both, whether the holder loaded nothing,
    // the main picture only, or both.
    GraphImage image{}, alpha{};
    // Starting at -1 makes a default-built holder report not loaded and hand out no alpha picture
    // until Load or TakeMain runs.
    int result = -1;  // LoadImageWithAlphaFile's: -1 failed, 0 both, 1 main only

    LoadedPictures() = default;
    LoadedPictures(const char* fileName, int mirror) { Load(fileName, mirror); }
    void Load(const char* fileName, int mirror) {
        // Only the file-name form of the loader is used here; the memory-block arguments are null
        // and zero. The mirror flag is passed through, so the pictures arrive already reversed
        // when it is 1.
        result = LoadImageWithAlphaFile(fileName, nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, mirror);
    }
    // The main picture loaded already; its alpha picture as above.
    void TakeMain(const GraphImage& main, const char* fileName, int mirror) {
        // From here the holder owns the main picture and frees it in its destructor, so the caller
        // must not free it too.
        image = main;
        // The main picture is already present, so result becomes only 0 (alpha file loaded too) or
        // 1 (main only), never -1.
        result = LoadAlphaFileOf(fileName, &alpha, mirror) == 0 ? 0 : 1;
    }
    ~LoadedPictures() {
        FreeGraphImage(&image);
        FreeGraphImage(&alpha);
    }
    bool Loaded() const { return result != -1; }
    // Null for result 1, so callers pass "no alpha" even though the alpha member exists.
    const GraphImage* Alpha() const { return result == 0 ? &alpha : nullptr; }
};

// Fallback for files no image reader takes. The file is opened as a movie, a graph of the movie's
// size is made with forced settings, and the two are linked. The new-graph settings and the 3D
// flag are saved first and put back before the creation result is checked. Returns the graph
// handle or -1.
int LoadFileAsMovieGraph(const char* fileName, int allow3D, int movieSurfaceType) {
    const int savedAlpha = GGraphics.Draw.NewGraphAlphaCh, savedDepth = GGraphics.Draw.NewGraphColorBitDepth;
    const int savedSystemMem = GGraphics.Draw.NewGraphSystemMem, saved3D = CanUseDirect3D();
    // Existence is checked first, so a missing file is logged apart from one that exists but
    // cannot be opened as a movie.
    void* file = OpenDataFile(fileName);
    if (!file) {
        WriteAppLogFormat("グラフィックファイル %s がありません", fileName);
        return -1;
    }
    CloseDataFile(file);
    int width = 0, height = 0;
    const int movie = OpenMovieToGraph(fileName, &width, &height, movieSurfaceType);
    if (movie < 0) {
        WriteAppLogFormat("右記のグラフィックファイルのロードに失敗しました：%s \n", fileName);
        return -1;
    }
    // The type the movie settled on decides, not the one asked for.
    MovieFrameSource* record = GetMovieFrameSource(movie);
    // A nonzero surface type from the movie turns the 3D flag off for this one creation; saved3D
    // restores it below.
    if (record && record->SurfaceType != 0) ChangeUse3DFlag(0);
    // These three overrides (screen depth or default, no alpha channel, system memory) apply only
    // to the CreateGraphHandle call that follows.
    GGraphics.Draw.NewGraphColorBitDepth = ScreenBitsOrDefault();
    GGraphics.Draw.NewGraphAlphaCh = 0;
    GGraphics.Draw.NewGraphSystemMem = 1;
    const int graph = CreateGraphHandle(width, height, allow3D, 0);
    if (graph == -1)
        WriteAppLogFormat("右記のグラフィックファイルの格納用グラフィック領域の作成に失敗しました：%s", fileName);
    // Restored before the failure check, so both paths leave the settings as they found them.
    GGraphics.Draw.NewGraphColorBitDepth = savedDepth;
    GGraphics.Draw.NewGraphAlphaCh = savedAlpha;
    GGraphics.Draw.NewGraphSystemMem = savedSystemMem;
    ChangeUse3DFlag(saved3D);
    if (graph == -1) {
        // The movie opened above is closed, so no movie stays open without an owner graph.
        CloseMovieHandle(movie);
        return -1;
    }
    // The link goes both ways, and DeleteGraphHandle closes the graph's movie through
    // CloseMovieOfGraph.
    GetGraphRecord(graph)->MovieHandle = movie;
    SetMovieOwnerGraph(movie, graph);
    return graph;
}

}  // namespace

// Returns a graph handle or -1. It decodes straight into a new graph's surface when
// StraightGraph::Applies allows. Otherwise it decodes into GraphImages and copies them into a new
// graph. When nothing decodes, it opens the file as a movie graph.
int LoadFileIntoGraphEx(const char* fileName, int allow3D, int mirror, int movieSurfaceType) {
    // A disabled draw state gives -1 here, while the divided and reload forms return 0 for it.
    if (GGraphics.Draw.DrawDisabled || !fileName) return -1;
    EndCurrentScene();
    WaitWhileInactive();
    LoadedPictures pictures;
    // Applies needs mirror 0, so reversed loads always take the GraphImage route.
    if (StraightGraph::Applies(allow3D, mirror)) {
        StraightGraph target(fileName, allow3D);
        GraphImage main{};
        // With read 1 the graph in target is complete. With read 0 the reader decoded into main
        // instead, or target failed. Any other value leaves the holder unloaded, so the movie
        // fallback runs.
        const int read = LoadImageFileStraight(fileName, &target, &main);
        if (read == 1) return target.Graph();
        // A failed straight graph is final: main is freed here because no holder took it, and no
        // movie is tried.
        if (read == 0 && target.Failed()) {
            FreeGraphImage(&main);
            return -1;
        }
        // The holder takes main and looks for the alpha file itself.
        if (read == 0) pictures.TakeMain(main, fileName, mirror);
    } else {
        pictures.Load(fileName, mirror);
    }
    // Any decode failure, including a file no reader accepts, turns into an attempt to open the
    // file as a movie.
    if (!pictures.Loaded()) return LoadFileAsMovieGraph(fileName, allow3D, movieSurfaceType);
    TransColorScope trans(&pictures.image);
    // The alpha picture goes in only when it loaded. Pixels are copied only if creation succeeded;
    // otherwise -1 is returned.
    const int graph = CreateGraphForGraphImage(&pictures.image, pictures.Alpha(), allow3D);
    if (graph != -1)
        BltImageToGraphHandle(nullptr, nullptr, nullptr, fileName, 0, &pictures.image, pictures.Alpha(), 0, 0, graph,
                              mirror);
    return graph;
}

int LoadFileIntoGraph(const char* fileName) { return LoadFileIntoGraphEx(fileName, 1, 0, 0); }
int LoadFileIntoGraphNo3DFlag(const char* fileName, int no3D) {
    // no3D is inverted: 0 allows 3D, and any other value forbids it.
    return LoadFileIntoGraphEx(fileName, no3D == 0 ? 1 : 0, 0, 0);
}
int LoadFileIntoReverseGraph(const char* fileName) { return LoadFileIntoGraphEx(fileName, 1, 1, 0); }
int LoadFileIntoReverseGraphNo3DFlag(const char* fileName, int no3D) {
    return LoadFileIntoGraphEx(fileName, no3D == 0 ? 1 : 0, 1, 0);
}
// Forbids 3D and passes movie surface type 1, which matters only if the file ends up on the movie
// path.
int LoadFileIntoGraphForMovie(const char* fileName) { return LoadFileIntoGraphEx(fileName, 0, 0, 1); }

// Splits one decoded file into count graphs written to handles. There is no straight decoding and
// no movie fallback here. CreateMovraDivGraph's result is returned, and pixels are copied only
// when it is 0.
int LoadFileIntoDivGraphEx(const char* fileName, int count, int xCount, int yCount, int width, int height, int* handles,
                           int allow3D, int mirror) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    if (!fileName || !handles) return -1;
    EndCurrentScene();
    WaitWhileInactive();
    LoadedPictures pictures(fileName, mirror);
    if (!pictures.Loaded()) {
        WriteAppLogFormat("右記のグラフィックファイルのロードに失敗しました：%s", fileName);
        return -1;
    }
    TransColorScope trans(&pictures.image);
    const int result =
        CreateMovraDivGraph(&pictures.image, pictures.Alpha(), count, xCount, yCount, width, height, handles, allow3D);
    if (result == 0)
        BltBmpToDivGraph(nullptr, nullptr, nullptr, fileName, 0, &pictures.image, pictures.Alpha(), count, xCount,
                         yCount, width, height, handles, mirror);
    return result;
}

int LoadFileIntoDivGraph(const char* fileName, int count, int xCount, int yCount, int width, int height, int* handles) {
    return LoadFileIntoDivGraphEx(fileName, count, xCount, yCount, width, height, handles, 1, 0);
}
int LoadFileIntoDivGraphNo3DFlag(const char* fileName, int count, int xCount, int yCount, int width, int height,
                                 int* handles, int no3D) {
    return LoadFileIntoDivGraphEx(fileName, count, xCount, yCount, width, height, handles, no3D == 0 ? 1 : 0, 0);
}
int LoadFileIntoReverseDivGraph(const char* fileName, int count, int xCount, int yCount, int width, int height,
                                int* handles) {
    return LoadFileIntoDivGraphEx(fileName, count, xCount, yCount, width, height, handles, 1, 1);
}
int LoadFileIntoReverseDivGraphNo3DFlag(const char* fileName, int count, int xCount, int yCount, int width, int height,
                                        int* handles, int no3D) {
    return LoadFileIntoDivGraphEx(fileName, count, xCount, yCount, width, height, handles, no3D == 0 ? 1 : 0, 1);
}

// Makes a graph from a bitmap resource of the running module. The header is checked against the
// resource's recorded size before the header and rows are copied into heap blocks. Returns the
// graph or -1.
int LoadGraphFromBitmapResource(int resourceId) {
    namespace pf = platform;
    pf::HINSTANCE module = pf::GetModuleHandleA(nullptr);
    // Only the low 16 bits of the id are used, passed as an integer resource name.
    pf::HRSRC found = pf::FindResourceA(module, uintptr_t(resourceId & 0xFFFF), pf::RT_BITMAP);
    if (!found) return -1;
    const auto* data = static_cast<const uint8_t*>(pf::LockResource(pf::LoadResource(module, found)));
    if (!data) return -1;
    // The header, then its colour table or masks, then the rows. A resource
    // is read only as far as it reaches: one registered short or with a
    // header of another form is refused rather than read past its end.
    const size_t size = pf::SizeofResource(module, found);
    BITMAPINFOHEADER header;
    if (size < sizeof header) return -1;
    std::memcpy(&header, data, sizeof header);
    const int bits = header.biBitCount;
    // INT32_MIN is refused because negating it below would overflow. Height may be negative,
    // meaning top-down rows.
    if (header.biSize != sizeof header || header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return -1;
    size_t infoSize = sizeof header;
    // A palette adds 4 bytes per entry, so 8 bits gives 40 + 256 * 4 = 1064 bytes. Compression 3
    // at 16 or 32 bits adds three 4-byte masks instead.
    if (bits <= 8)
        infoSize += (size_t(1) << bits) * sizeof(RGBQUAD);
    else if (header.biCompression == 3)
        infoSize += 3 * sizeof(uint32_t);
    // Rows are padded to 4 bytes: 24 bits at width 10 gives (240 + 31) / 32 * 4 = 32. The row size
    // is never zero.
    const size_t rowSize = (size_t(bits) * size_t(header.biWidth) + 31) / 32 * 4;
    const size_t rows = size_t(header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight);
    // Dividing the space left by the row size, rather than multiplying, keeps this check free of
    // overflow.
    if (size < infoSize || (size - infoSize) / rowSize < rows) return -1;

    auto* info = static_cast<BITMAPINFO*>(std::calloc(1, infoSize));
    if (!info) return -1;
    std::memcpy(info, data, infoSize);
    void* pixels = std::malloc(rowSize * rows);
    if (!pixels) {
        std::free(info);
        return -1;
    }
    std::memcpy(pixels, data + infoSize, rowSize * rows);
    // Made with 3D allowed and no alpha picture; both heap copies are freed whatever the result.
    const int graph = CreateGraphFromBitmapInfo(info, pixels, nullptr, nullptr, 1);
    std::free(pixels);
    std::free(info);
    return graph;
}

// Refills an existing graph from a file of exactly its size. Returns the graph handle on success,
// 0 when drawing is disabled, and -1 otherwise.
int ReloadFileIntoGraph(const char* fileName, int graph, int mirror) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    EndCurrentScene();
    GraphRecord* r = GetGraphRecord(graph);
    if (!r || !fileName) return -1;
    LoadedPictures pictures(fileName, mirror);
    if (!pictures.Loaded()) {
        WriteAppLogFormat("右記のグラフィックファイルのリロードに失敗しました：%s", fileName);
        return -1;
    }
    // There is no scaling: a 64x64 graph refuses a 64x32 file.
    if (pictures.image.width != r->Width || pictures.image.height != r->Height) {
        WriteAppLogFormat("右記のグラフィックファイルのリロードでグラフィックのサイズが違いました：%s", fileName);
        return -1;
    }
    TransColorScope trans(&pictures.image);
    // The single reload reapplies the transparent colour only when FromCorner holds; the divided
    // reload always does.
    if (trans.FromCorner()) ApplyTransColor(&graph, 1);
    BltImageToGraphHandle(nullptr, nullptr, nullptr, fileName, 0, &pictures.image, pictures.Alpha(), 0, 0, graph,
                          mirror);
    return graph;
}

int ReloadReverseGraph(const char* fileName, int graph) { return ReloadFileIntoGraph(fileName, graph, 1); }

// Refills count graphs from one file. It returns 0 after the copy whatever the copy reports, and 0
// when drawing is disabled. It returns -1 for a bad division, an unknown first handle, a failed
// decode or a division that does not fit.
int ReloadDivGraph(const char* fileName, int count, int xCount, int yCount, int width, int height, const int* handles,
                   int mirror) {
    if (GGraphics.Draw.DrawDisabled) return 0;
    // Only handles[0] is looked up, and the division is checked before any decoding.
    if (!handles || !fileName || !DivisionValid(count, xCount, yCount, width, height) || !GetGraphRecord(handles[0]))
        return -1;
    EndCurrentScene();
    LoadedPictures pictures(fileName, mirror);
    if (!pictures.Loaded()) {
        WriteAppLogFormat("右記のグラフィックファイルのリロードに失敗しました：%s", fileName);
        return -1;
    }
    if (!DivisionFits(pictures.image.width, pictures.image.height, count, xCount, yCount, width, height)) {
        WriteAppLogFormat("指定のサイズで分割できません %s in ReloadDivGraph\n", fileName);
        return -1;
    }
    TransColorScope trans(&pictures.image);
    ApplyTransColor(handles, count);
    BltBmpToDivGraph(nullptr, nullptr, nullptr, fileName, 0, &pictures.image, pictures.Alpha(), count, xCount, yCount,
                     width, height, handles, mirror);
    return 0;
}

int ReloadReverseDivGraph(const char* fileName, int count, int xCount, int yCount, int width, int height,
                          const int* handles) {
    return ReloadDivGraph(fileName, count, xCount, yCount, width, height, handles, 1);
}
