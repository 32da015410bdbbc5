// The posted messages as the concerns that post them see the queue: a post
// that carries the input context's moment, and a look at (or a sweep of)
// what still waits, without polling the host or running the queue's pollers
// as PeekMessageA does.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/window/window.h"

namespace platform {

// PostMessageA with the input context's moment the message carries
// (MSG::imeMoment).
bool PostMessageWithMoment(HWND window, UINT message, WPARAM wParam, LPARAM lParam, uint32_t moment);
// Whether a posted message that `match` accepts still waits in the queue.
bool IsMessagePosted(const std::function<bool(const MSG&)>& match);
// Takes every posted message that `match` accepts out of the queue.
void RemovePostedMessages(const std::function<bool(const MSG&)>& match);

}  // namespace platform
