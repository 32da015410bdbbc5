// The two host tables and the helpers they share (private to platform/).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace platform {

const Host* HeadlessHost();
const Host* SdlHost(std::string* error);  // null, with SDL's words, when SDL's video cannot start
// The sdl host where SDL's video could not start: real clocks, no window
// (CreateWindow fails), message boxes on stderr.
const Host* SdlHostWithoutDisplay();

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
// Sleeps (never spins) until Counter() reaches `counter`.
void SleepUntil(int64_t counter);
}  // namespace real_clock

// The frame's source rectangle as 0x00RRGGBB pixels, row after row.
void FrameToXrgb(const HostFrame& frame, std::vector<uint32_t>& out, int* width, int* height);
// The frame's source rectangle clipped to the frame; false when empty.
bool FrameSourceRect(const HostFrame& frame, int* x, int* y, int* width, int* height);
// The w x h pixels at (x, y) of the frame as 0x00RRGGBB into rows `outPitch`
// pixels apart (a window's own surface, say): one pass.
void FrameRowsToXrgb(const HostFrame& frame, int x, int y, int w, int h, uint32_t* out, size_t outPitch);
// Where a rectangle of a frame of frameW x frameH lands in a window of
// windowW x windowH showing the frame letter-boxed (scaled to fit, its shape
// kept, centred). Unchanged when either size is empty.
void LetterBoxRect(int frameW, int frameH, int windowW, int windowH, int* x, int* y, int* w, int* h);
// The sdl host's window showing the frame: a rectangle of the frame in the
// window's own coordinates.
void SdlFrameRectToWindow(int* x, int* y, int* w, int* h);

}  // namespace platform
