// Where the media players send their window messages: the library's main
// window, or nothing before it exists.
#pragma once
#include <cstdint>

namespace movra::media {

uintptr_t NotifyWindow();

}  // namespace movra::media
