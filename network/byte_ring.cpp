// Growable byte rings: the send and receive queues of framed sockets. Sizes
// are 64-bit; growth at least doubles, so a stream of small frames does not
// reallocate each time and a large one is not copied over and over.
#include <cstdlib>
#include <cstring>

#include "movra.h"
#include "platform/net/socket_faults.h"

namespace {

void ResetEnds(ByteRing* r) {
    if (r->readPos == r->capacity) r->readPos = 0;
    if (r->writePos == r->capacity) r->writePos = 0;
}

}  // namespace

int InitByteRing(ByteRing* ring) {
    std::memset(ring, 0, sizeof *ring);
    return 0;
}

int FreeByteRing(ByteRing* ring) {
    std::free(ring->data);
    std::memset(ring, 0, sizeof *ring);
    return 0;
}

int ReserveByteRing(ByteRing* r, int64_t n) {
    ResetEnds(r);
    if (n < 0) return -1;
    if (r->capacity - r->count >= n) return 0;
    int64_t want = r->count + n + 1000;
    if (want < r->capacity * 2) want = r->capacity * 2;
    if (platform::TakeRingGrowthFault()) {
        FreeByteRing(r);
        return -1;
    }
    int64_t first = r->capacity - r->readPos;
    unsigned char* grown;
    if (first >= r->count) {
        // Held bytes in one piece: the storage grows in place where it can
        // (large blocks are remapped, not copied), then they move to the start.
        grown = static_cast<unsigned char*>(std::realloc(r->data, size_t(want)));
        if (!grown) {
            FreeByteRing(r);
            return -1;
        }
        if (r->readPos > 0 && r->count > 0) std::memmove(grown, grown + r->readPos, size_t(r->count));
    } else {
        grown = static_cast<unsigned char*>(std::malloc(size_t(want)));
        if (!grown) {
            FreeByteRing(r);
            return -1;
        }
        std::memcpy(grown, r->data + r->readPos, size_t(first));
        std::memcpy(grown + first, r->data, size_t(r->count - first));
        std::free(r->data);
    }
    r->data = grown;
    r->capacity = want;
    r->readPos = 0;
    r->writePos = r->count;
    return 0;
}

int PushByteRing(ByteRing* r, const void* bytes, int64_t n) {
    ResetEnds(r);
    if (n < 0 || ReserveByteRing(r, n) != 0) return -1;
    if (n == 0) return 0;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    if (r->writePos + n <= r->capacity) {
        std::memcpy(r->data + r->writePos, b, size_t(n));
        r->writePos += n;
    } else {
        int64_t first = r->capacity - r->writePos;
        std::memcpy(r->data + r->writePos, b, size_t(first));
        std::memcpy(r->data, b + first, size_t(n - first));
        r->writePos = n - first;
    }
    r->count += n;
    return 0;
}

int PopByteRing(ByteRing* r, void* out, int64_t n, int peek) {
    if (n < 0 || r->count < n) return -1;
    ResetEnds(r);
    if (n == 0) return 0;
    unsigned char* o = static_cast<unsigned char*>(out);
    if (r->readPos + n <= r->capacity) {
        std::memcpy(o, r->data + r->readPos, size_t(n));
    } else {
        int64_t first = r->capacity - r->readPos;
        std::memcpy(o, r->data + r->readPos, size_t(first));
        std::memcpy(o + first, r->data, size_t(n - first));
    }
    if (!peek) {
        r->readPos += n;
        if (r->readPos >= r->capacity) r->readPos -= r->capacity;
        r->count -= n;
    }
    return 0;
}

int64_t ByteRingCount(const ByteRing* ring) { return ring->count; }
