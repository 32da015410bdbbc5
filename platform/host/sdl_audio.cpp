// SDL2 audio at the device's primary format. SDL's callback mixes each block
// under the mixer's lock; where no output opens, SDL's dummy driver stands in
// so that buffers still play (and end) in real time.
#include <SDL.h>

#include <cstdio>

#include "platform/host/host_audio.h"
#include "platform/host/host_backends.h"

namespace platform {

namespace {

SDL_AudioDeviceID g_device = 0;
HostAudioFormat g_format;
HostAudioFeed g_feed;

void Callback(void*, Uint8* stream, int len) {
    int frames = len / g_format.BlockAlign();
    std::lock_guard<std::mutex> hold(g_feed.Lock());
    g_feed.Pull(stream, frames);
}

SDL_AudioDeviceID OpenDevice(const HostAudioFormat& format) {
    SDL_AudioSpec want{}, have{};
    want.freq = format.rate;
    want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = Uint8(format.channels);
    want.samples = 1024;
    want.callback = Callback;
    // No changes allowed: SDL converts to what the card takes.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

bool Open(const HostAudioFormat& format, const HostAudioFeed& feed) {
    if (g_device) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
    }
    g_format = format;
    g_feed = feed;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "movra: SDL audio: %s; using the dummy driver\n", SDL_GetError());
        if (SDL_AudioInit("dummy") != 0) return false;
    }
    g_device = OpenDevice(format);
    if (!g_device) {
        std::fprintf(stderr, "movra: no audio output (%s); using the dummy driver\n", SDL_GetError());
        SDL_AudioQuit();
        if (SDL_AudioInit("dummy") != 0) return false;
        g_device = OpenDevice(format);
    }
    if (!g_device) return false;
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void Close() {
    if (!g_device) return;
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
}

void CatchUp() {}
void Poll() {}

std::vector<std::string> Outputs() {
    std::vector<std::string> names;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) return names;
    int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
    if (names.empty())
        if (const char* driver = SDL_GetCurrentAudioDriver()) names.emplace_back(driver);
    return names;
}

const HostAudio kSdlAudio = {"sdl", Open, Close, CatchUp, Poll, Outputs};

}  // namespace

const HostAudio* SdlAudio() { return &kSdlAudio; }

}  // namespace platform
