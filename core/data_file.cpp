// The eight replaceable data-file functions and the two stream tables
// (file streams over them, memory streams over a caller's block).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movra.h"
#include "platform/system/file.h"

namespace {

// The defaults run on stdio. Each answers a null handle with a failure value instead of touching
// it, and Eof answers 1, as if at the end.
void* DefaultOpen(const char* path) { return platform::OpenFile(path, "rb"); }
int DefaultClose(void* h) { return h ? std::fclose(static_cast<FILE*>(h)) : -1; }
long DefaultTell(void* h) { return h ? std::ftell(static_cast<FILE*>(h)) : -1L; }
int DefaultSeek(void* h, long offset, int origin) {
    if (!h) return -1;
    // Origin 1 means current and 2 means end. Any other value seeks from the start.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return std::fseek(static_cast<FILE*>(h), offset, whence);
}
size_t DefaultRead(void* buffer, size_t size, size_t count, void* h) {
    if (!h || !buffer) return 0;
    return std::fread(buffer, size, count, static_cast<FILE*>(h));
}
int DefaultEof(void* h) { return h ? std::feof(static_cast<FILE*>(h)) : 1; }
int DefaultSetDirectory(const char* path) { return platform::SetCurrentDirectoryA(path) ? 1 : 0; }
int DefaultGetDirectory(char* buffer) { return buffer ? platform::GetCurrentDirectoryA(260, buffer) : 0; }

const DataFileFuncs kDefaults = {DefaultOpen, DefaultClose, DefaultTell,         DefaultSeek,
                                 DefaultRead, DefaultEof,   DefaultSetDirectory, DefaultGetDirectory};
// The table in force. It starts as the defaults and changes only through SetDataFileFuncs.
DataFileFuncs g_funcs = kDefaults;

// File streams go through the public data-file calls, so each call uses whatever table is
// installed at that moment.
long FileTell(void* s) { return TellDataFile(s); }
int FileSeek(void* s, long o, int w) { return SeekDataFile(s, o, w); }
size_t FileRead(void* b, size_t sz, size_t n, void* s) { return ReadDataFile(b, sz, n, s); }
int FileEof(void* s) { return IsDataFileEof(s); }
int FileClose(void* s) { return CloseDataFile(s); }

const StreamOps kFileStreamOps = {FileTell, FileSeek, FileRead, FileEof, FileClose};
const StreamOps kMemoryStreamOps = {TellMemoryStream, SeekMemoryStream, ReadMemoryStream, EofMemoryStream,
                                    CloseMemoryStream};

}  // namespace

// A null table brings back all eight defaults.
int SetDataFileFuncs(const DataFileFuncs* table) {
    g_funcs = table ? *table : kDefaults;
    // A slot left empty keeps its default rather than crashing a later call.
    if (!g_funcs.Open) g_funcs.Open = kDefaults.Open;
    if (!g_funcs.Close) g_funcs.Close = kDefaults.Close;
    if (!g_funcs.Tell) g_funcs.Tell = kDefaults.Tell;
    if (!g_funcs.Seek) g_funcs.Seek = kDefaults.Seek;
    if (!g_funcs.Read) g_funcs.Read = kDefaults.Read;
    if (!g_funcs.Eof) g_funcs.Eof = kDefaults.Eof;
    if (!g_funcs.SetDirectory) g_funcs.SetDirectory = kDefaults.SetDirectory;
    if (!g_funcs.GetDirectory) g_funcs.GetDirectory = kDefaults.GetDirectory;
    return 0;
}

// Compares the function pointers byte for byte, so a table whose empty slots were filled back with
// defaults also counts as default.
int IsDataFileFuncsDefault(void) { return std::memcmp(&g_funcs, &kDefaults, sizeof g_funcs) == 0 ? 1 : 0; }

// The forwarders call the table without null checks, relying on SetDataFileFuncs keeping every
// slot filled.
void* OpenDataFile(const char* path) { return g_funcs.Open(path); }
int CloseDataFile(void* handle) { return g_funcs.Close(handle); }
long TellDataFile(void* handle) { return g_funcs.Tell(handle); }
int SeekDataFile(void* handle, long offset, int origin) { return g_funcs.Seek(handle, offset, origin); }
size_t ReadDataFile(void* buffer, size_t size, size_t count, void* handle) {
    return g_funcs.Read(buffer, size, count, handle);
}
int IsDataFileEof(void* handle) { return g_funcs.Eof(handle); }
int SetDataDirectory(const char* path) { return g_funcs.SetDirectory(path); }
int GetDataDirectory(char* buffer) { return g_funcs.GetDirectory(buffer); }

const StreamOps* GetFileStreamOps(void) { return &kFileStreamOps; }
const StreamOps* GetMemoryStreamOps(void) { return &kMemoryStreamOps; }

// calloc zeroes position and eof. A negative size or null data gives an empty stream. The stream
// points into the caller's block without copying it, so the block must outlive the stream.
MemoryStream* OpenMemoryStream(const void* data, int size) {
    auto* s = static_cast<MemoryStream*>(std::calloc(1, sizeof(MemoryStream)));
    if (!s) return nullptr;
    s->data = static_cast<const unsigned char*>(data);
    s->size = (size < 0 || !data) ? 0 : size;
    return s;
}

// Frees only the stream record, never the caller's data.
int CloseMemoryStream(void* stream) {
    std::free(stream);
    return 0;
}

long TellMemoryStream(void* stream) { return stream ? static_cast<MemoryStream*>(stream)->position : -1L; }

// Clamps to [0, size] instead of failing, and always clears eof. With size 100 and position 40,
// seeking +80 from current lands at 100 and -50 lands at 0.
int SeekMemoryStream(void* stream, long offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    if (!s) return -1;
    long base = origin == 1 ? s->position : origin == 2 ? s->size : 0;
    // base is never negative, so only a huge positive offset can overflow.
    long pos = offset > LONG_MAX - base ? long(s->size) : base + offset;
    if (pos > s->size) pos = s->size;
    if (pos < 0) pos = 0;
    s->position = int(pos);
    s->eof = 0;
    return 0;
}

// Reads whole elements while at least one fits. With 10 bytes left and size 4, a count of 5 copies
// 8 bytes and returns 2. The next call copies the last 2 bytes, zeroes the other 2 and returns 1.
// The call after that sets eof and returns 0.
size_t ReadMemoryStream(void* buffer, size_t size, size_t count, void* stream) {
    auto* s = static_cast<MemoryStream*>(stream);
    if (!s || !buffer) return 0;
    if (s->position >= s->size) {
        s->eof = 1;
        return 0;
    }
    if (count == 0 || size == 0) return 0;
    size_t remaining = size_t(s->size - s->position);
    auto* out = static_cast<unsigned char*>(buffer);
    size_t whole = remaining / size;
    if (whole >= count) whole = count;
    if (whole >= 1) {
        std::memcpy(out, s->data + s->position, whole * size);
        s->position += int(whole * size);
        s->eof = 0;
        return whole;
    }
    // Less than one element left: copy it, zero the rest of the element so
    // the caller never sees stale bytes, and report the one element.
    std::memcpy(out, s->data + s->position, remaining);
    std::memset(out + remaining, 0, size - remaining);
    s->position = s->size;
    s->eof = 0;
    return 1;
}

int EofMemoryStream(void* stream) { return stream ? static_cast<MemoryStream*>(stream)->eof : 1; }

// Writes in place into the caller's block the stream was opened on. Only whole elements are
// written, never past size, so with 10 bytes left and size 4 it writes 2 elements, and a partial
// element is not written at all.
size_t WriteMemoryStream(const void* buffer, size_t size, size_t count, void* stream) {
    auto* s = static_cast<MemoryStream*>(stream);
    if (!s || !buffer) return 0;
    if (s->position >= s->size) {
        s->eof = 1;
        return 0;
    }
    if (size == 0) return 0;
    size_t fit = size_t(s->size - s->position) / size;
    if (fit > count) fit = count;
    if (fit == 0) return 0;
    std::memcpy(const_cast<unsigned char*>(s->data) + s->position, buffer, fit * size);
    s->position += int(fit * size);
    s->eof = 0;
    return fit;
}
