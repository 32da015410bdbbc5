// The tracked allocator: a 64-byte header in front of every block (source
// file, line, number, size, links, integrity copy), running totals, tracing
// to the log, a dump of the live blocks and a check for damaged headers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/window_state.h"
#include "movra.h"

using movra::core::MemoryTrack;
using movra::core::MemoryTrackState;

static_assert(sizeof(MemoryBlockHeader) == 64, "the block header is 64 bytes");
// The copy seals the 24 bytes of name, numbers and size with the 16 bytes of
// links that follow them: 40 bytes in front of it.
static_assert(offsetof(MemoryBlockHeader, copy) == 40, "the copy follows the 40 bytes it seals");

namespace {

constexpr size_t kHeader = sizeof(MemoryBlockHeader);

// Each of the 24 bytes of name, numbers and size is XORed with one of the 16 link bytes that
// follow: byte 5 with byte 29, and byte 20 with byte 24 + 4 = 28. A change to either part
// therefore makes the stored copy differ.
void ExpectedCopy(const MemoryBlockHeader* h, unsigned char out[24]) {
    auto* b = reinterpret_cast<const unsigned char*>(h);
    for (size_t i = 0; i < 24; ++i) out[i] = b[i] ^ b[24 + i % 16];
}

MemoryBlockHeader* HeaderOf(void* user) {
    return reinterpret_cast<MemoryBlockHeader*>(static_cast<unsigned char*>(user) - kHeader);
}

// The first call points newest at the sentinel, so the list is never empty: the sentinel is its
// oldest end, and every walk stops there.
MemoryTrackState& Track() {
    MemoryTrackState& t = MemoryTrack();
    if (!t.newest) t.newest = &t.sentinel;
    return t;
}

// The field is always zero-filled first, and it keeps only the last 15 characters, so the 16 bytes
// end with a zero. For example, "graphics/screen_mode.cpp" is kept as "screen_mode.cpp".
void SetFile(MemoryBlockHeader* h, const char* file) {
    std::memset(h->file, 0, sizeof h->file);
    if (!file) return;
    size_t n = std::strlen(file);
    const char* tail = n > 15 ? file + (n - 15) : file;
    std::memcpy(h->file, tail, std::strlen(tail));
}

// A negative traceSize traces every size. Otherwise only blocks of exactly that size are traced,
// unless traceAll is 1.
bool Traced(const MemoryTrackState& t, int size) { return t.traceSize < 0 || t.traceSize == size || t.traceAll == 1; }

void AfterCall(const char* word, MemoryBlockHeader* h, bool allocation) {
    MemoryTrackState& t = Track();
    if (Traced(t, h->size)) {
        WriteAppLog(word);
        PrintTrackedBlock(h);
        if (t.printTotals == 1) PrintTrackedAllocTotals();
    }
    // The full check runs only after allocations. Frees run it themselves before the block is
    // unlinked.
    if (allocation && t.checkAll == 1) CheckTrackedAllocs();
}

}  // namespace

// Must be called again whenever any of the 40 sealed bytes change, including when a neighbour's
// link is rewritten.
int SealTrackedBlockHeader(MemoryBlockHeader* h) {
    if (!h) return -1;
    unsigned char c[24];
    ExpectedCopy(h, c);
    std::memcpy(h->copy, c, sizeof c);
    return 0;
}

int CheckTrackedBlock(const MemoryBlockHeader* h) {
    if (!h) return -1;
    unsigned char c[24];
    ExpectedCopy(h, c);
    if (std::memcmp(h->copy, c, sizeof c) == 0) return 0;
    WriteAppLog("以下のメモリ確保情報が破損しました");
    PrintTrackedBlock(h);
    return -1;
}

int PrintTrackedBlock(const MemoryBlockHeader* h) {
    if (!h) return -1;
    char file[17] = {};
    std::memcpy(file, h->file, 16);
    char head[256];
    std::snprintf(head, sizeof head, "\tsize:%d(%.3fkb)  file:%s  line:%d  ID:%d  data:<", h->size,
                  double(h->size) / 1024.0, file, int(h->line), int(h->number));
    std::string text = head;
    // At most 16 bytes of user data are shown, and none when the size is negative.
    int n = h->size < 16 ? (h->size < 0 ? 0 : h->size) : 16;
    auto* data = reinterpret_cast<const unsigned char*>(h) + kHeader;
    for (int i = 0; i < n; ++i) text += (data[i] >= 0x20 && data[i] <= 0x7F) ? char(data[i]) : '.';
    text += "> [";
    for (int i = 0; i < n; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", data[i]);
        text += hex;
    }
    // This turns the space after the last hex pair into the closing bracket.
    text.back() = ']';
    text += "\n";
    WriteAppLog(text.c_str());
    return 0;
}

int PrintTrackedAllocTotals(void) {
    MemoryTrackState& t = Track();
    WriteAppLogFormat("\tTotal size:%d(%.3fkb)  Alloc num:%d", t.totalSize, double(t.totalSize) / 1024.0, t.count);
    return 0;
}

int DumpTrackedAllocs(void) {
    MemoryTrackState& t = Track();
    WriteAppLog("\n");
    WriteAppLog("Alloc memory dump\n");
    // Walks from newest to oldest through the previous links and stops at the sentinel.
    for (MemoryBlockHeader* h = t.newest; h && h != &t.sentinel; h = h->previous) PrintTrackedBlock(h);
    PrintTrackedAllocTotals();
    WriteAppLog("\n");
    return 0;
}

int CheckTrackedAllocs(void) {
    MemoryTrackState& t = Track();
    for (MemoryBlockHeader* h = t.newest; h && h != &t.sentinel; h = h->previous)
        if (CheckTrackedBlock(h) != 0) return -1;
    return 0;
}

void* TrackedAlloc(size_t size, const char* file, int line) {
    MemoryTrackState& t = Track();
    // The header keeps the size as an int; larger requests cannot be tracked.
    if (size > size_t(INT32_MAX) - kHeader) {
        // On failure the live blocks are dumped, so the log shows what is holding memory.
        DumpTrackedAllocs();
        return nullptr;
    }
    auto* h = static_cast<MemoryBlockHeader*>(std::malloc(size + kHeader));
    if (!h) {
        DumpTrackedAllocs();
        return nullptr;
    }
    // Zeroing the header clears the links and the copy before they are filled.
    std::memset(h, 0, kHeader);
    h->size = int32_t(size);
    SetFile(h, file);
    h->line = uint16_t(line);
    // The counter is a uint16_t, so block numbers wrap after 65535.
    h->number = t.counter++;
    MemoryBlockHeader* prev = t.newest;
    // The new block is linked at the newest end. The previous newest block (or the sentinel) gains
    // a next link, so it is resealed as well.
    prev->next = h;
    h->previous = prev;
    h->next = nullptr;
    t.newest = h;
    SealTrackedBlockHeader(h);
    SealTrackedBlockHeader(prev);
    t.totalSize += int(size);
    t.count += 1;
    AfterCall("mem alloc  ", h, true);
    // The caller gets the address just past the 64-byte header, and HeaderOf steps back by the
    // same amount.
    return reinterpret_cast<unsigned char*>(h) + kHeader;
}

void* TrackedCalloc(size_t size, const char* file, int line) {
    void* p = TrackedAlloc(size, file, line);
    // Only the caller's bytes are zeroed; the header is already filled in.
    if (p) std::memset(p, 0, size);
    return p;
}

void* TrackedRealloc(void* pointer, size_t size, const char* file, int line) {
    // A null pointer behaves as a fresh allocation.
    if (!pointer) return TrackedAlloc(size, file, line);
    MemoryTrackState& t = Track();
    MemoryBlockHeader* old = HeaderOf(pointer);
    if (size > size_t(INT32_MAX) - kHeader) {
        DumpTrackedAllocs();
        return nullptr;
    }
    int oldSize = old->size;
    // Taken before realloc, because the block may move and the old address can no longer be
    // compared afterwards.
    bool wasNewest = t.newest == old;
    auto* h = static_cast<MemoryBlockHeader*>(std::realloc(old, size + kHeader));
    // If realloc fails, the old block and its links stay as they were and null is returned.
    if (!h) {
        DumpTrackedAllocs();
        return nullptr;
    }
    SetFile(h, file);
    h->line = uint16_t(line);
    // The block takes the new call site and a new number, like a fresh allocation, while count
    // stays unchanged.
    h->number = t.counter++;
    h->size = int32_t(size);
    // The neighbours still point at the old address, so both are re-pointed at the moved header
    // and resealed.
    if (h->previous) h->previous->next = h;
    if (h->next) h->next->previous = h;
    if (wasNewest) t.newest = h;
    // Only the difference is added. For example, growing 100 bytes to 250 adds 150 to totalSize.
    t.totalSize += int(size) - oldSize;
    SealTrackedBlockHeader(h);
    if (h->previous) SealTrackedBlockHeader(h->previous);
    if (h->next) SealTrackedBlockHeader(h->next);
    AfterCall("mem realloc  ", h, true);
    return reinterpret_cast<unsigned char*>(h) + kHeader;
}

void TrackedFree(void* pointer) {
    if (!pointer) return;
    MemoryTrackState& t = Track();
    MemoryBlockHeader* h = HeaderOf(pointer);
    t.totalSize -= h->size;
    t.count -= 1;
    // The check runs while the block is still linked, so its own header is checked too.
    if (t.checkAll == 1) CheckTrackedAllocs();
    if (h->previous) h->previous->next = h->next;
    if (h->next) h->next->previous = h->previous;
    // The oldest block's previous link is the sentinel, so freeing the last live block leaves
    // newest at the sentinel.
    if (t.newest == h) t.newest = h->previous;
    if (h->previous) SealTrackedBlockHeader(h->previous);
    if (h->next) SealTrackedBlockHeader(h->next);
    // Logged before free, while the header can still be read.
    AfterCall("mem free  ", h, false);
    std::free(h);
}

// Each setter returns the value it replaced.
int SetTrackedAllocTraceSize(int size) { return std::exchange(Track().traceSize, size); }
int SetTrackedAllocTraceAll(int flag) { return std::exchange(Track().traceAll, flag); }
int SetTrackedAllocPrintTotals(int flag) { return std::exchange(Track().printTotals, flag); }
int SetTrackedAllocCheckAll(int flag) { return std::exchange(Track().checkAll, flag); }
int GetTrackedAllocTotalSize(void) { return Track().totalSize; }
int GetTrackedAllocCount(void) { return Track().count; }
