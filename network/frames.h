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

// Payload the ring may hold unread before the receiver leaves further bytes
// in the connection, while the program is reading: a reader slower than its
// peer then slows the peer (the socket's own flow control) instead of
// growing the ring without end and copying it over and over.
constexpr int64_t kReadAhead = int64_t(1) << 20;

// Takes what the connection has, at most about a megabyte a call so that a
// peer that never pauses cannot hold the caller, and nothing more once the
// ring holds `ahead` bytes. The ring grows only for bytes that arrived.
// kFramesBadLength: a length with bit 31 set.
int ReceiveFrames(Connection& c, ByteRing& ring, FrameReceiver& st, const FrameBetween& between = {},
                  int64_t ahead = kReadAhead);
// Sends what the ring holds until the connection takes no more.
int SendFrames(Connection& c, ByteRing& ring, FrameSender& st, const FrameBetween& between = {});

}  // namespace movra::net
