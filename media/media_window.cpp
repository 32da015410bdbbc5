// The media players' message target.
#include "media/media_window.h"

namespace movra::media {

uintptr_t NotifyWindow() { return 0; }

}  // namespace movra::media
