// The media players' message target.
#include "media/media_window.h"

#include "movra.h"

namespace movra::media {

uintptr_t NotifyWindow() { return reinterpret_cast<uintptr_t>(GetLibraryWindow()); }

}  // namespace movra::media
