// The SoundFont loader's thread and the file functions synths read through.
// The state lives as long as the process (the thread may be reading when a
// program ends without shutting sound down); a child made by fork() has no
// thread and takes nothing of it.
#include "platform/music/soundfont_loader.h"

#include <fluidsynth.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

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
            for (int64_t sub = at + 12;
                 sub + 8 <= at + 8 + size && fseeko(f, sub, SEEK_SET) == 0 && std::fread(s, 1, 8, f) == 8;) {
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

int64_t Overlap(int64_t a, int64_t b, int64_t c, int64_t d) {
    return std::max<int64_t>(0, std::min(b, d) - std::max(a, c));
}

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

// Reads at this size and above are the sample data read whole (a General
// MIDI SoundFont's is 6 to 150 MB, in one read into memory just allocated);
// the preset tables come in reads of a few bytes to some kilobytes.
constexpr int64_t kBigRead = int64_t(1) << 20;
constexpr int kReadThreads = 4;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// A big read into fresh memory costs mostly its page faults, one for every
// 4 KB page: the buffer is asked for huge pages (a hint only, on the pages
// that lie wholly inside it) and read in parts by several threads at once,
// so that the faults and the copies run side by side.
bool ReadBig(int fd, int64_t at, uint8_t* buffer, int64_t count) {
    const uintptr_t first = (uintptr_t(buffer) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (uintptr_t(buffer) + uintptr_t(count)) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    const int64_t part = (count / kReadThreads + int64_t(kHugePage) - 1) & ~int64_t(kHugePage - 1);
    std::atomic<bool> ok{true};
    auto readPart = [&](int64_t from) {
        const int64_t to = std::min(count, from + part);
        while (from < to) {
            const ssize_t got = pread(fd, buffer + from, size_t(to - from), off_t(at + from));
            if (got <= 0) {
                ok = false;
                return;
            }
            from += got;
        }
    };
    std::vector<std::thread> helpers;
    for (int64_t from = part; from < count; from += part) {
        try {
            helpers.emplace_back(readPart, from);
        } catch (const std::system_error&) {
            readPart(from);  // no thread to be had: read here
        }
    }
    readPart(0);
    for (std::thread& t : helpers) t.join();
    return ok;
}

int ReadFont(void* buffer, fluid_long_long_t count, void* handle) {
    auto* font = static_cast<FontFile*>(handle);
    if (count < 0) return FLUID_FAILED;
    const int64_t at = int64_t(ftello(font->file));
    if (count >= kBigRead) {
        if (at < 0 || !ReadBig(fileno(font->file), at, static_cast<uint8_t*>(buffer), count) ||
            fseeko(font->file, off_t(at + count), SEEK_SET) != 0)
            return FLUID_FAILED;
    } else if (std::fread(buffer, 1, size_t(count), font->file) != size_t(count)) {
        return FLUID_FAILED;
    }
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

Loader& SoundFontLoaderState() {
    static Loader* loader = new Loader;  // never destroyed, see above
    return *loader;
}

bool ThreadHere(const Loader& l) { return l.owner != 0 && l.owner == getpid(); }

void ThreadMain(int rate) {
    Loader& l = SoundFontLoaderState();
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
    Loader& l = SoundFontLoaderState();
    if (l.owner != 0) return;  // running, or left by the parent of this child
    l.stopping = false;
    l.making = true;  // an open from now on waits for what the thread makes
    l.owner = getpid();
    l.thread = std::thread(ThreadMain, MusicMixRate());
}

void StopSoundFontLoad() {
    Loader& l = SoundFontLoaderState();
    if (!ThreadHere(l)) return;
    {
        std::lock_guard<std::mutex> hold(l.lock);
        l.stopping = true;
    }
    l.thread.join();
    l.owner = 0;
}

std::unique_ptr<MidiSynth> TakeLoadedSynth() {
    Loader& l = SoundFontLoaderState();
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
