// The two host tables and the helpers they share (private to platform/).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host/host.h"

namespace platform {

const Host* HeadlessHost();
const Host* SdlHost();  // null when SDL's video cannot start

// The halves of each host.
const HostAudio* HeadlessAudio();
const HostAudio* SdlAudio();
const HostInput* HeadlessInput();
const HostInput* SdlInput();
const HostGl* HeadlessGl();
const HostGl* SdlGl();

namespace real_clock {
uint32_t Milliseconds();
int64_t Frequency();
int64_t Counter();
void Sleep(uint32_t milliseconds);
}  // namespace real_clock

// The frame's source rectangle as 0x00RRGGBB pixels, row after row.
void FrameToXrgb(const HostFrame& frame, std::vector<uint32_t>& out, int* width, int* height);
// Where a rectangle of a frame of frameW x frameH lands in a window of
// windowW x windowH showing the frame letter-boxed (scaled to fit, its shape
// kept, centred). Unchanged when either size is empty.
void LetterBoxRect(int frameW, int frameH, int windowW, int windowH, int* x, int* y, int* w, int* h);
// The sdl host's window showing the frame: a rectangle of the frame in the
// window's own coordinates.
void SdlFrameRectToWindow(int* x, int* y, int* w, int* h);

}  // namespace platform
