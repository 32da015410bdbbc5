// The length-framed protocol over any connection: each frame is a 4-byte
// little-endian payload length and the payload. The receiver puts payload
// bytes into a ring as they arrive, keeping no boundaries; the sender makes
// one frame of everything its ring holds when the frame starts.
#pragma once
#include <cstdint>
#include <functional>

#include "movra.h"
#include "network/connection.h"

namespace movra::net {

struct FrameReceiver {
    int64_t frameRemaining = 0;  // payload still due; 0: a header is due
    int headerGot = 0;           // header bytes taken so far
    unsigned char header[4] = {};
    // The length of the last header read, -1 before the first: the length
    // the receiver expects of the frames that follow.
    int64_t lastLength = -1;
};

struct FrameSender {
    int64_t frameRemaining = 0;  // payload of the outgoing frame not yet sent
    int headerUnsent = 0;
    unsigned char header[4] = {};
};

enum : int { kFramesOk = 0, kFramesRingFailed = -1, kFramesBadLength = -2 };

// Runs between steps that moved bytes (the library lets other events in);
// false stops the work.
using FrameBetween = std::function<bool()>;

// Takes what the connection has into the ring, keeping no boundaries: a
// call ends when the connection has nothing more now, or once it has moved
// `passLimit` bytes (so that a peer that never pauses cannot hold the
// caller). Several frames come in one receive where the connection allows:
// the pieces are laid out as if the next frames had the last frame's length,
// so a stream of like frames lands in place; bytes that came otherwise are
// put right. The ring grows only when it is full.
// kFramesBadLength: a length with bit 31 set.
int ReceiveFrames(Connection& c, ByteRing& ring, FrameReceiver& st, const FrameBetween& between = {},
                  int64_t passLimit = INT64_MAX);
// Sends what the ring holds until the connection takes no more.
int SendFrames(Connection& c, ByteRing& ring, FrameSender& st, const FrameBetween& between = {});

}  // namespace movra::net
