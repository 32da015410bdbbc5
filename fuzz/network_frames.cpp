// Fuzz target: the frame receiver and sender over memory. The receiver must
// give the same payload and state whether the stream comes whole or in
// random pieces of 1 to 7 bytes, and its ring may grow only for bytes that
// came; the sender's output, read back as frames, must carry every written
// byte in order whatever the connection took a call, with no empty frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "movra.h"
#include "network/frames.h"
#include "network/memory_connection.h"

using namespace movra::net;

namespace {

struct Received {
    std::string payload;
    int result = 0;
    int64_t frameRemaining = 0;
    int headerGot = 0;
};

Received Receive(const std::string& stream, std::mt19937* cuts) {
    MemoryConnection c;
    ByteRing ring;
    InitByteRing(&ring);
    FrameReceiver st;
    Received out;
    size_t at = 0;
    while (at < stream.size() && out.result == 0) {
        size_t n = cuts ? 1 + (*cuts)() % 7 : stream.size();
        n = std::min(n, stream.size() - at);
        c.Arrive(stream.data() + at, n);
        at += n;
        // A call takes at most about a megabyte: call until nothing moves.
        for (;;) {
            size_t before = c.Unread();
            out.result = ReceiveFrames(c, ring, st);
            if (ring.capacity > 2 * int64_t(at) + (int64_t(64) << 10) + 1000) std::abort();
            std::string got(size_t(ring.count), '\0');
            if (!got.empty()) PopByteRing(&ring, &got[0], ring.count, 0);
            out.payload += got;
            if (out.result != 0 || c.Unread() == before || c.Unread() == 0) break;
        }
    }
    out.frameRemaining = st.frameRemaining;
    out.headerGot = st.headerGot;
    FreeByteRing(&ring);
    return out;
}

void CheckSender(const uint8_t* data, size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    MemoryConnection c;
    ByteRing ring;
    InitByteRing(&ring);
    FrameSender st;
    std::string written;
    size_t at = 0;
    while (at < size) {
        size_t n = std::min<size_t>(size - at, data[at] % 64);
        ++at;
        std::string piece(reinterpret_cast<const char*>(data) + std::min(at, size),
                          std::min(n, size - std::min(at, size)));
        at += piece.size();
        if (PushByteRing(&ring, piece.data(), int64_t(piece.size())) != 0) std::abort();
        written += piece;
        c.SetSendBlocked(rng() % 4 == 0);
        c.SetSendCap(int(rng() % 8));
        SendFrames(c, ring, st);
    }
    c.SetSendBlocked(false);
    c.SetSendCap(0);
    SendFrames(c, ring, st);
    if (ring.count != 0 || st.frameRemaining != 0 || st.headerUnsent != 0) std::abort();
    // Read the frames back.
    const std::string& out = c.Sent();
    std::string payload;
    size_t p = 0;
    while (p < out.size()) {
        if (out.size() - p < 4) std::abort();
        uint32_t length = uint8_t(out[p]) | uint8_t(out[p + 1]) << 8 | uint8_t(out[p + 2]) << 16 |
                          uint32_t(uint8_t(out[p + 3])) << 24;
        p += 4;
        if (length == 0 || out.size() - p < length) std::abort();
        payload.append(out, p, length);
        p += length;
    }
    if (payload != written) std::abort();
    FreeByteRing(&ring);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 100000) return 0;
    uint32_t seed = data[0];
    std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    Received whole = Receive(stream, nullptr);
    std::mt19937 cuts(seed);
    Received pieces = Receive(stream, &cuts);
    if (whole.payload != pieces.payload || whole.result != pieces.result ||
        whole.frameRemaining != pieces.frameRemaining || whole.headerGot != pieces.headerGot)
        std::abort();
    CheckSender(data + 1, size - 1, seed);
    return 0;
}
