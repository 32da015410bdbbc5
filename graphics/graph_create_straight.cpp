// Graphs that a JPEG or PNG reader decodes straight into: the surface rows
// of a new software-half graph stand in for the decoded picture that would
// otherwise be made and then converted into them.
#include <cstring>

#include "graphics/color_format.h"
#include "graphics/graph_create.h"
#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/pixel_convert.h"
#include "graphics/screen_state.h"

using namespace platform;

namespace {

// 3 or 4 when the screen's pixels are B, G, R bytes (and a fourth byte);
// otherwise 0.
int WholeByteScreen() {
    const ColorFormat& f = GScreen.ScreenColorFormat;
    if (GScreen.ScreenBits != 24 && GScreen.ScreenBits != 32) return 0;
    if (f.BytesPerPixel * 8 != GScreen.ScreenBits || f.RedMask != 0xFF0000 || f.GreenMask != 0xFF00 ||
        f.BlueMask != 0xFF || f.AlphaMask != 0)
        return 0;
    return f.BytesPerPixel;
}

}  // namespace

bool StraightGraph::Applies(int allow3D, int mirror) {
    return GScreen.DirectDrawObject && mirror == 0 && !GGraphics.TransColorFromCorner && WholeByteScreen() != 0 &&
           NewGraphBackEnd(allow3D) == 0;
}

StraightGraph::~StraightGraph() {
    if (!finished_) Abandon();
    FreeGraphImage(&alpha_);
}

int StraightGraph::BytesPerPixel() const { return WholeByteScreen(); }

bool StraightGraph::Open(int width, int height, bool alpha, StraightRows* rows) {
    FreeGraphImage(&alpha_);
    alphaLoaded_ = LoadAlphaFileOf(fileName_, &alpha_, 0) == 0;
    GraphImage shape{};
    shape.width = width;
    shape.height = height;
    shape.format.AlphaWidth = alpha ? 8 : 0;
    {
        // Every pixel is decoded into the surface before anything reads it.
        SurfacesFilledByMaker filled;
        graph_ = CreateGraphForGraphImage(&shape, alphaLoaded_ ? &alpha_ : nullptr, allow3D_);
    }
    if (graph_ == -1) {
        failed_ = true;
        return false;
    }
    GraphRecord* r = NoteGraphSource(graph_, fileName_, 0, 0, 0);
    ImagePart* p = r && r->BackEnd == 0 && r->StorageCount == 1 ? GetImagePartRecord(r->StorageHandles[0]) : nullptr;
    SurfaceData* sd = p ? GetSurfaceData(p->Surface) : nullptr;
    if (!sd || !sd->Surface || p->Width != width || p->Height != height) {
        // Not storage this path knows: the usual copy makes the graph.
        DeleteGraphHandle(graph_, 0);
        graph_ = -1;
        return false;
    }
    SurfaceDesc d{};
    d.size = sizeof d;
    if (sd->Surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK)
        FatalErrorExit("ＢＭＰサーフェスのロックに失敗しました");
    locked_ = true;
    part_ = r->StorageHandles[0];
    rows->pixels = static_cast<uint8_t*>(d.surface) + size_t(p->YInSurface) * d.pitch +
                   size_t(p->XInSurface) * size_t(WholeByteScreen());
    rows->pitch = d.pitch;
    alphaFromPicture_ = alpha && sd->Format.AlphaChFlag == 1 && sd->AlphaPlane;
    if (alphaFromPicture_) {
        rows->alpha = sd->AlphaPlane + size_t(p->YInSurface) * sd->AlphaPitch + p->XInSurface;
        rows->alphaPitch = sd->AlphaPitch;
    }
    return true;
}

void StraightGraph::Unlock() {
    if (!locked_) return;
    locked_ = false;
    ImagePart* p = GetImagePartRecord(part_);
    SurfaceData* sd = p ? GetSurfaceData(p->Surface) : nullptr;
    if (sd && sd->Surface) sd->Surface->Unlock(nullptr);
}

void StraightGraph::Finish() {
    Unlock();
    ImagePart* p = GetImagePartRecord(part_);
    SurfaceData* sd = p ? GetSurfaceData(p->Surface) : nullptr;
    if (!sd) return;
    // The rest of the alpha plane as the usual copy fills it: from the
    // alpha picture, else opaque.
    if (sd->Format.AlphaChFlag == 1 && sd->AlphaPlane && !alphaFromPicture_) {
        if (alphaLoaded_) {
            ColorFormat plane{};
            SetColorFormat8Bit(&plane);
            ColorFormat from = alpha_.format;
            from.AlphaWidth = from.RedWidth;
            from.AlphaShift = from.RedShift;
            from.AlphaMask = from.RedMask;
            RECT all{0, 0, p->Width, p->Height};
            ConvertPixelFormatBlt(sd->AlphaPlane, sd->AlphaPitch, &plane, alpha_.pixels, alpha_.pitch, &from, nullptr,
                                  0, nullptr, p->XInSurface, p->YInSurface, &all, 0, 0, 0, 0, 1);
        } else {
            for (int j = 0; j < p->Height; ++j)
                std::memset(sd->AlphaPlane + size_t(p->YInSurface + j) * sd->AlphaPitch + p->XInSurface, 255, p->Width);
        }
    }
    ApplySurfaceDataColorKey(p->Surface);
    finished_ = true;
}

void StraightGraph::Abandon() {
    Unlock();
    if (graph_ != -1) DeleteGraphHandle(graph_, 0);
    graph_ = -1;
}
