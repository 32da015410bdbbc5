// The SoundFont loader's thread and the file functions synths read through.
// The state lives as long as the process (the thread may be reading when a
// program ends without shutting sound down); a child made by fork() has no
// thread and takes nothing of it.
#include "platform/music/soundfont_loader.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/music/midi_synth.h"
#include "platform/music/music_mix.h"

namespace platform {

namespace {

// ---- reading SoundFont files -------------------------------------------------------

// Where a SoundFont keeps its sample data: the "smpl" chunk (16-bit words)
// and, in 24-bit fonts, "sm24" (their low bytes).
struct SampleChunks {
    int64_t smpl = -1, smplSize = 0;
    int64_t sm24 = -1, sm24Size = 0;
};

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

SampleChunks FindSampleChunks(FILE* f) {
    SampleChunks c;
    uint8_t h[12];
    if (fseeko(f, 0, SEEK_SET) != 0 || std::fread(h, 1, 12, f) != 12 || std::memcmp(h, "RIFF", 4) ||
        std::memcmp(h + 8, "sfbk", 4))
        return c;
    const int64_t end = 8 + int64_t(Le32(h + 4));
    for (int64_t at = 12; at + 12 <= end && fseeko(f, at, SEEK_SET) == 0 && std::fread(h, 1, 12, f) == 12;) {
        const int64_t size = Le32(h + 4);
        if (!std::memcmp(h, "LIST", 4) && !std::memcmp(h + 8, "sdta", 4)) {
            uint8_t s[8];
            for (int64_t sub = at + 12; sub + 8 <= at + 8 + size && fseeko(f, sub, SEEK_SET) == 0 &&
                                        std::fread(s, 1, 8, f) == 8;) {
                const int64_t n = Le32(s + 4);
                if (!std::memcmp(s, "smpl", 4)) c.smpl = sub + 8, c.smplSize = n;
                if (!std::memcmp(s, "sm24", 4)) c.sm24 = sub + 8, c.sm24Size = n;
                sub += 8 + n + (n & 1);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return c;
}

std::atomic<uint64_t> g_sampleBytesRead{0};

struct FontFile {
    FILE* file;
    SampleChunks chunks;
};

int64_t Overlap(int64_t a, int64_t b, int64_t c, int64_t d) { return std::max<int64_t>(0, std::min(b, d) - std::max(a, c)); }

void* OpenFont(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    SampleChunks chunks = FindSampleChunks(file);
    if (fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return new FontFile{file, chunks};
}

int ReadFont(void* buffer, fluid_long_long_t count, void* handle) {
    auto* font = static_cast<FontFile*>(handle);
    if (count < 0) return FLUID_FAILED;
    const int64_t at = int64_t(ftello(font->file));
    if (std::fread(buffer, 1, size_t(count), font->file) != size_t(count)) return FLUID_FAILED;
    const SampleChunks& c = font->chunks;
    g_sampleBytesRead += uint64_t(Overlap(at, at + count, c.smpl, c.smpl + c.smplSize) +
                                  Overlap(at, at + count, c.sm24, c.sm24 + c.sm24Size));
    return FLUID_OK;
}

int SeekFont(void* handle, fluid_long_long_t offset, int origin) {
    return fseeko(static_cast<FontFile*>(handle)->file, off_t(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t TellFont(void* handle) { return fluid_long_long_t(ftello(static_cast<FontFile*>(handle)->file)); }

int CloseFont(void* handle) {
    auto* font = static_cast<FontFile*>(handle);
    int result = std::fclose(font->file) == 0 ? FLUID_OK : FLUID_FAILED;
    delete font;
    return result;
}

// ---- the thread ---------------------------------------------------------------------

struct Loader {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    pid_t owner = 0;  // the process whose thread runs; 0 none
    bool stopping = false;
    bool making = false;              // a synth is on its way
    std::unique_ptr<MidiSynth> made;  // made ahead, not yet taken
};

Loader& L() {
    static Loader* loader = new Loader;  // never destroyed, see above
    return *loader;
}

bool ThreadHere(const Loader& l) { return l.owner != 0 && l.owner == getpid(); }

void ThreadMain(int rate) {
    Loader& l = L();
    std::unique_lock<std::mutex> hold(l.lock);
    const bool wanted = !l.stopping && !(l.made && l.made->SoundFontPath() == FindSoundFont());
    hold.unlock();
    std::unique_ptr<MidiSynth> synth;
    if (wanted) synth = MidiSynth::Make(rate);
    hold.lock();
    if (synth) l.made = std::move(synth);
    l.making = false;
    l.changed.notify_all();
}

}  // namespace

void StartSoundFontLoad() {
    Loader& l = L();
    if (l.owner != 0) return;  // running, or left by the parent of this child
    l.stopping = false;
    l.making = true;  // an open from now on waits for what the thread makes
    l.owner = getpid();
    l.thread = std::thread(ThreadMain, MusicMixRate());
}

void StopSoundFontLoad() {
    Loader& l = L();
    if (!ThreadHere(l)) return;
    {
        std::lock_guard<std::mutex> hold(l.lock);
        l.stopping = true;
    }
    l.thread.join();
    l.owner = 0;
}

std::unique_ptr<MidiSynth> TakeLoadedSynth() {
    Loader& l = L();
    if (l.owner != 0 && !ThreadHere(l)) return nullptr;
    std::unique_lock<std::mutex> hold(l.lock);
    l.changed.wait(hold, [&] { return !l.making; });
    if (!l.made || l.made->SoundFontPath() != FindSoundFont()) return nullptr;
    return std::move(l.made);
}

void AddSoundFontFileFunctions(fluid_synth_t* synth, fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (!loader) return;
    fluid_sfloader_set_callbacks(loader, OpenFont, ReadFont, SeekFont, TellFont, CloseFont);
    fluid_synth_add_sfloader(synth, loader);  // tried before the default one; the synth frees it
}

uint64_t SoundFontSampleBytesRead() { return g_sampleBytesRead.load(); }

}  // namespace platform
