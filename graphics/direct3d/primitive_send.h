// What the Direct3D primitive members share: the frame every member but the
// filled box runs first, the primitive diffuse colour, and the untextured
// vertices sent straight to the current device.
#pragma once
#include <cstdint>

#include "graphics/direct3d/direct3d_state.h"
#include "graphics/draw_backend.h"

namespace movra::d3dprim {

// -1 while Direct3D is not running; otherwise applies the pending viewport,
// sends the batch and answers 0. The caller then hands the call to the
// software half while the software-fallback flag is set.
int Prologue(void);
// The software half's member of the same slot, called through the table so
// that the fallback follows whatever the table holds.
inline const DrawBackend& Software() { return DrawBackendTable[kBackendSoftware]; }

const DrawState& Draw(void);
// (bright × channel) / 255 per channel, alpha from the blend parameter.
uint32_t PrimitiveDiffuse(int color);
// Begins the scene and unbinds the texture.
void BeginPrimitive(void);
// Sends vertices of the untextured screen format in one call.
void Send(uint32_t type, const ScreenColorVertex* vertices, int count);
// Ends the scene when every draw must end it; returns 0.
int EndPrimitive(void);

// A vertex at target coordinates, and one at drawing coordinates moved by
// the target place.
inline ScreenColorVertex Raw(int64_t x, int64_t y, uint32_t diffuse) {
    return ScreenColorVertex{float(x), float(y), 0.0f, 1.0f, diffuse};
}
inline ScreenColorVertex At(int64_t x, int64_t y, uint32_t diffuse) {
    const DrawState& ds = Draw();
    return Raw(x + ds.TargetPlace.left, y + ds.TargetPlace.top, diffuse);
}

// Steps the circle and oval walks took, for tests that bound the work.
extern uint64_t StepsTaken;

// Collects vertices and sends them `capacity` at a time.
template <int N>
struct VertexRun {
    uint32_t type;
    ScreenColorVertex v[N];
    int count = 0;
    explicit VertexRun(uint32_t t) : type(t) {}
    void Add(const ScreenColorVertex& x) {
        v[count++] = x;
        if (count == N) Send(type, v, count), count = 0;
    }
    void Finish() {
        if (count) Send(type, v, count), count = 0;
    }
};

}  // namespace movra::d3dprim
