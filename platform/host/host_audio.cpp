// Picks the audio half that matches the host.
#include "platform/host/host_audio.h"

#include "platform/host/host.h"

namespace platform {

const HostAudio& CurrentHostAudio() {
    static const HostAudio* audio = IsHeadlessHost() ? HeadlessAudio() : SdlAudio();
    return *audio;
}

}  // namespace platform
