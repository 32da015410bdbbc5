// The graph-table tests' fixture: the library started headless (full screen
// at 32 bits unless a test asks otherwise), and a recorder that can stand in
// for any member of either half of the back-end table and writes each call
// as "half:slot args".
#pragma once
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/mask.h"
#include "graphics/surface_data.h"
#include "support/screen_fixture.h"

namespace tablestest {

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
inline int& RecordedResult() {
    static int result = 0;
    return result;
}

inline void Put(std::ostream& o, int v) { o << ' ' << v; }
inline void Put(std::ostream& o, double v) { o << ' ' << v; }
inline void Put(std::ostream& o, float v) { o << ' ' << v; }
inline void Put(std::ostream& o, GraphRecord* g) { o << " g" << GetGraphHandleFromRecord(g); }
inline void Put(std::ostream& o, const char* s) { o << " '" << (s ? s : "") << "'"; }
template <class T>
void Put(std::ostream& o, T*) {
    o << " p";
}

template <int Half, int Slot, class... A>
int Record(A... args) {
    std::ostringstream o;
    o << Half << ':' << Slot;
    (Put(o, args), ...);
    Calls().push_back(o.str());
    return RecordedResult();
}
template <int Half, int Slot, class... A>
auto RecorderFor(int (*)(A...)) -> int (*)(A...) {
    return &Record<Half, Slot, A...>;
}

// Puts recorders in the named members of one half and gives the table back
// when it goes out of scope.
class TableSwap {
public:
    TableSwap() { std::memcpy(saved_, DrawBackendTable, sizeof saved_); }
    ~TableSwap() { std::memcpy(DrawBackendTable, saved_, sizeof saved_); }

private:
    DrawBackend saved_[2];
};

#define MOVRA_RECORD(half, slot, member) \
    (DrawBackendTable[half].member = tablestest::RecorderFor<half, slot>(DrawBackendTable[half].member))

// Every drawing member of a half, 14 to 43, and the mask hooks.
inline void RecordDrawing(int half) {
    if (half == 0) {
        MOVRA_RECORD(0, 14, DrawGraph);
        MOVRA_RECORD(0, 15, DrawExtendGraph);
        MOVRA_RECORD(0, 16, DrawRotaGraph);
        MOVRA_RECORD(0, 17, DrawModiGraph);
        MOVRA_RECORD(0, 18, DrawModiGraphFloat);
        MOVRA_RECORD(0, 19, DrawChipMap);
        MOVRA_RECORD(0, 20, DrawTiledGraph);
        MOVRA_RECORD(0, 21, DrawPrimitive);
        MOVRA_RECORD(0, 22, DrawPrimitiveIndexed);
        MOVRA_RECORD(0, 23, DrawWorldPrimitive);
        MOVRA_RECORD(0, 24, DrawWorldPrimitiveIndexed);
        MOVRA_RECORD(0, 25, PaintGraph);
        MOVRA_RECORD(0, 26, GetDrawScreenGraph);
        MOVRA_RECORD(0, 31, AttachZBuffer);
        MOVRA_RECORD(0, 34, DrawFillBox);
        MOVRA_RECORD(0, 35, DrawLine);
        MOVRA_RECORD(0, 36, DrawBoxOutline);
        MOVRA_RECORD(0, 37, DrawCircle);
        MOVRA_RECORD(0, 38, DrawOval);
        MOVRA_RECORD(0, 39, DrawTri);
        MOVRA_RECORD(0, 40, DestPixel);
        MOVRA_RECORD(0, 41, DrawPixelArray);
        MOVRA_RECORD(0, 42, DrawLineArray);
        MOVRA_RECORD(0, 43, DrawFontText);
        MOVRA_RECORD(0, 45, BeginMaskedDraw);
        MOVRA_RECORD(0, 46, EndMaskedDraw);
    } else {
        MOVRA_RECORD(1, 14, DrawGraph);
        MOVRA_RECORD(1, 15, DrawExtendGraph);
        MOVRA_RECORD(1, 16, DrawRotaGraph);
        MOVRA_RECORD(1, 17, DrawModiGraph);
        MOVRA_RECORD(1, 18, DrawModiGraphFloat);
        MOVRA_RECORD(1, 19, DrawChipMap);
        MOVRA_RECORD(1, 20, DrawTiledGraph);
        MOVRA_RECORD(1, 21, DrawPrimitive);
        MOVRA_RECORD(1, 25, PaintGraph);
        MOVRA_RECORD(1, 34, DrawFillBox);
        MOVRA_RECORD(1, 35, DrawLine);
        MOVRA_RECORD(1, 41, DrawPixelArray);
        MOVRA_RECORD(1, 42, DrawLineArray);
        MOVRA_RECORD(1, 43, DrawFontText);
    }
}

// The state setters' members of both halves.
inline void RecordSetters() {
    MOVRA_RECORD(0, 10, ApplyDrawMode);
    MOVRA_RECORD(1, 10, ApplyDrawMode);
    MOVRA_RECORD(0, 11, ApplyBlendMode);
    MOVRA_RECORD(1, 11, ApplyBlendMode);
    MOVRA_RECORD(0, 12, ApplyDrawBright);
    MOVRA_RECORD(1, 12, ApplyDrawBright);
    MOVRA_RECORD(0, 13, ApplyDrawArea);
    MOVRA_RECORD(1, 13, ApplyDrawArea);
}

class Tables : public screentest::SoftwareScreen {
protected:
    void SetUp() override {
        SoftwareScreen::SetUp();
        Calls().clear();
        RecordedResult() = 0;
    }
    void StartFull(int bits = 32) { Start(false, bits, 640, 480, bits); }
    // The draw-screen area and state a fresh start leaves, for comparing.
    static platform::RECT Area() { return GetDrawState()->DrawArea; }
};

// A GraphImage of 32-bit X8R8G8B8 pixels filled with one value.
struct Image32 {
    std::vector<uint32_t> pixels;
    GraphImage image{};
    Image32(int w, int h, uint32_t value) : pixels(size_t(w) * h, value) {
        image.format = ColorFormat{32, 4, 8, 8, 8, 0, 16, 8, 0, 0, 0xFF0000, 0xFF00, 0xFF, 0};
        image.width = w;
        image.height = h;
        image.pitch = w * 4;
        image.pixels = pixels.data();
    }
};

// The 32-bit pixel at (x, y) of a graph's surface, read through its lock.
inline uint32_t GraphPixel(int graph, int x, int y) {
    int pitch = 0;
    void* bits = nullptr;
    if (LockGraphPixels(graph, &pitch, &bits) != 0) return 0xDEADBEEF;
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(bits) + y * pitch + x * 4, 4);
    UnlockGraphPixels(graph);
    return v;
}

}  // namespace tablestest
