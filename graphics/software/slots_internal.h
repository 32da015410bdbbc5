// What the software half's slot files share: the first image part of a graph
// and its surface data, the surface the plain-colour drawers write (the mask
// surface while the mask is in use), and the scene end a lock may ask for.
#pragma once
#include "graphics/draw_backend.h"
#include "graphics/graph_table.h"
#include "graphics/image_part.h"
#include "graphics/screen_state.h"

namespace movra::software {

inline bool HaveDirectDraw() { return GScreen.DirectDrawObject != nullptr; }

inline ImagePart* FirstPart(const GraphRecord* g) {
    return g && g->StorageCount > 0 ? GetImagePartRecord(g->StorageHandles[0]) : nullptr;
}

inline SurfaceData* PartSurface(const ImagePart* p) { return p ? GetSurfaceData(p->Surface) : nullptr; }

inline void EndSceneIfAsked() {
    if (GScreen.EndSceneBeforeLock) EndDirect3DScene();
}

inline platform::Surface* WrittenSurface() {
    if (GGraphics.Draw.MaskUse && GetMaskSurface()) return GetMaskSurface();
    return GScreen.TargetSurface;
}

}  // namespace movra::software
