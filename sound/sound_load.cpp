// Loading sounds from files and memory: whole into static copies (load data
// type 0) or as a one-segment stream (types 1 and 2).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/sound_format.h"
#include "sound/sound_handle.h"
#include "sound/sound_source.h"
#include "sound/stream_sound.h"

namespace pf = platform;

namespace {

// A PCM shape the buffers cannot take (more channels, 24 or 32 bits, an odd
// rate) is converted to one they can, so that creating them cannot fail.
int ToBufferFormat(void** data, int size, WAVEFORMATEX** format) {
    if (IsBufferFormat(*format)) return size;
    WAVEFORMATEX target{};
    target.wFormatTag = pf::WAVE_FORMAT_PCM;
    if (pf::acmFormatSuggest(nullptr, *format, &target, sizeof target, pf::ACM_FORMATSUGGESTF_WFORMATTAG) ||
        !CheckSoundFormat(&target, FormatUse::Buffer))
        return -1;
    void* converted = nullptr;
    WAVEFORMATEX* convertedFormat = nullptr;
    int n = DecodeSoundData(nullptr, &converted, &convertedFormat, 1, &target, *data, size, *format,
                            int(sizeof(WAVEFORMATEX) + (*format)->cbSize), nullptr, nullptr);
    std::free(*data);
    std::free(*format);
    *data = converted;
    *format = convertedFormat;
    return n;
}

// Fills every copy with the PCM data; false when a lock or unlock fails.
bool FillCopies(SoundHandleRecord* r, const uint8_t* data, int size, bool fromFile) {
    for (int i = 0; i < r->bufferCount; ++i) {
        void *r1, *r2;
        uint32_t n1, n2;
        if (r->buffers[i]->Lock(0, uint32_t(size), &r1, &n1, &r2, &n2, 0) != pf::DS_OK) {
            if (fromFile) WriteAppLog("サウンドデータの転送に失敗しました_1");
            return false;
        }
        std::memcpy(r1, data, n1);
        if (r2) std::memcpy(r2, data + n1, n2);
        if (r->buffers[i]->Unlock(r1, n1, r2, n2) != pf::DS_OK) {
            if (fromFile) WriteAppLog("サウンドデータの転送に失敗しました_2");
            return false;
        }
    }
    return true;
}

// Decoded PCM into `copies` static buffers; the data is consumed. -1 when it
// cannot be played (the handle is then deleted by the caller).
int MakeStaticCopies(int handle, void* data, int size, WAVEFORMATEX* format, int copies, bool fromFile) {
    size = ToBufferFormat(&data, size, &format);
    size = size > 0 && format ? AlignToFormatBlock(size, format) : -1;
    if (size < 4 || !format) {
        std::free(data);
        std::free(format);
        return -1;
    }
    SoundHandleRecord* r = SoundRecord(handle);
    if (CreateSoundBuffers(format, size, 0, copies, handle) != 0) {
        std::free(data);
        std::free(format);
        return -1;
    }
    r->bufferFormat = format;
    bool filled = FillCopies(r, static_cast<uint8_t*>(data), size, fromFile);
    std::free(data);
    if (!filled) {
        if (!fromFile) FatalErrorExit("サウンドデータの転送に失敗しました");
        return -1;
    }
    return 0;
}

// Decoded PCM (size < 0: the decoding failed) into the handle's static copies;
// false, with the handle deleted, when they cannot be made.
bool StoreStaticCopies(int handle, void* data, int size, WAVEFORMATEX* format, int copies, bool fromFile) {
    if (size >= 0 && MakeStaticCopies(handle, data, size, format, copies, fromFile) == 0) return true;
    DeleteSoundHandle(handle, 0);
    return false;
}

// The end of a streamed load: a handle whose segment went in (added == 0) is
// made ready to play; one whose segment failed is deleted.
int FinishStreamLoad(int handle, int added) {
    if (added != 0) {
        DeleteSoundHandle(handle, 0);
        return -1;
    }
    PrepareStreamSound(handle);
    return handle;
}

}  // namespace

int LoadSoundFileWithBuffers(const char* fileName, int copies) {
    SoundSystemState& s = SoundState();
    if (IsSoundDown() || copies > kMaxSoundCopies || copies < 1 || !fileName) return -1;
    int handle = AddSoundData();
    if (s.loadDataType == 1 || s.loadDataType == 2)
        return FinishStreamLoad(handle, AddStreamSegmentFromFile(fileName, 0, handle, s.loadDataType));
    void* data = nullptr;
    WAVEFORMATEX* format = nullptr;
    int size = DecodeSoundFile(fileName, &data, &format, 1, nullptr);
    if (!StoreStaticCopies(handle, data, size, format, copies, true)) return -1;
    SoundHandleRecord* r = SoundRecord(handle);
    // Cut long names safely; the record keeps a terminated prefix.
    std::snprintf(r->fileName, sizeof r->fileName, "%s", fileName);
    char directory[260] = {};
    GetDataDirectory(directory);
    directory[sizeof directory - 1] = '\0';  // a replaced directory function may fill the buffer
    size_t n = std::strlen(directory);
    bool slash = n > 0 && directory[n - 1] == '\\';
    std::snprintf(r->loadDirectory, sizeof r->loadDirectory, "%s%s", directory, slash ? "" : "\\");
    return handle;
}

int LoadSoundToHandle(const char* fileName) { return LoadSoundFileWithBuffers(fileName, 1); }
int LoadSoundCopiesToHandle(const char* fileName, int copies) { return LoadSoundFileWithBuffers(fileName, copies); }

int LoadSoundMemWithBuffers(const void* image, int imageSize, int copies, const void* rawData, int rawDataSize,
                            const WAVEFORMATEX* rawFormat, int rawFormatSize) {
    SoundSystemState& s = SoundState();
    if (IsSoundDown() || copies > kMaxSoundCopies || copies < 1) return -1;
    const bool raw = rawData && rawDataSize > 0 && rawFormat && rawFormatSize > 0;
    int handle = AddSoundData();
    // Raw data has no stream to read while playing: it always loads static.
    if ((s.loadDataType == 1 || s.loadDataType == 2) && !raw)
        return FinishStreamLoad(handle, AddStreamSegmentFromMemory(image, imageSize, 0, handle, s.loadDataType));
    void* data = nullptr;
    WAVEFORMATEX* format = nullptr;
    int size = DecodeSoundMemory(image, imageSize, &data, &format, rawData, rawDataSize, rawFormat, rawFormatSize);
    if (!StoreStaticCopies(handle, data, size, format, copies, false)) return -1;
    return handle;
}

int LoadSoundMemToHandle(const void* image, int imageSize) {
    return LoadSoundMemWithBuffers(image, imageSize, 1, nullptr, 0, nullptr, 0);
}
int LoadSoundMemCopiesToHandle(const void* image, int imageSize, int copies) {
    return LoadSoundMemWithBuffers(image, imageSize, copies, nullptr, 0, nullptr, 0);
}
int LoadRawSoundMemToHandle(const void* data, int dataSize, const WAVEFORMATEX* format, int formatSize) {
    return LoadSoundMemWithBuffers(nullptr, 0, 1, data, dataSize, format, formatSize);
}
