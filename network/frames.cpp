// The frame receiver and sender over a connection (see frames.h).
#include "network/frames.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace movra::net {

namespace {

constexpr int64_t kPassLimit = int64_t(1) << 20;
constexpr int64_t kGrowStep = int64_t(64) << 10;
constexpr int64_t kLargestCall = INT_MAX / 2;

void ResetEnds(ByteRing& r) {
    if (r.readPos == r.capacity) r.readPos = 0;
    if (r.writePos == r.capacity) r.writePos = 0;
    if (r.count == 0) r.readPos = r.writePos = 0;
}

}  // namespace

int ReceiveFrames(Connection& c, ByteRing& r, FrameReceiver& st, const FrameBetween& between, int64_t ahead) {
    int64_t moved = 0;
    while (moved < kPassLimit && r.count < ahead) {
        if (st.frameRemaining == 0) {
            if (st.headerGot < 4) {
                int n = c.Receive(reinterpret_cast<char*>(st.header) + st.headerGot, 4 - st.headerGot);
                if (n <= 0) return kFramesOk;
                st.headerGot += n;
                moved += n;
                if (st.headerGot < 4) continue;
            }
            st.headerGot = 0;
            uint32_t length = uint32_t(st.header[0]) | uint32_t(st.header[1]) << 8 | uint32_t(st.header[2]) << 16 |
                              uint32_t(st.header[3]) << 24;
            if (length & 0x80000000u) return kFramesBadLength;
            st.frameRemaining = length;
            continue;
        }
        if (r.count == r.capacity && ReserveByteRing(&r, std::min(st.frameRemaining, kGrowStep)) != 0)
            return kFramesRingFailed;
        ResetEnds(r);
        int64_t space = r.writePos >= r.readPos ? r.capacity - r.writePos : r.readPos - r.writePos;
        // The next frame's header may come in the same call: it lands past
        // the payload, inside the free space, and is taken out at once.
        int64_t ask = std::min({space, st.frameRemaining + 4, kLargestCall});
        int n = c.Receive(reinterpret_cast<char*>(r.data + r.writePos), int(ask));
        if (n <= 0) return kFramesOk;
        int64_t payload = std::min<int64_t>(n, st.frameRemaining);
        int extra = int(n - payload);
        if (extra > 0) std::memcpy(st.header, r.data + r.writePos + payload, size_t(extra));
        st.headerGot = extra;
        r.writePos += payload;
        if (r.writePos == r.capacity) r.writePos = 0;
        r.count += payload;
        st.frameRemaining -= payload;
        moved += n;
        if (st.frameRemaining == 0 && between && !between()) return kFramesOk;
    }
    return kFramesOk;
}

int SendFrames(Connection& c, ByteRing& r, FrameSender& st, const FrameBetween& between) {
    for (;;) {
        if (st.headerUnsent > 0) {
            int n = c.Send(reinterpret_cast<const char*>(st.header) + 4 - st.headerUnsent, st.headerUnsent);
            if (n <= 0) return kFramesOk;
            st.headerUnsent -= n;
            continue;
        }
        if (st.frameRemaining == 0) {
            if (r.count == 0) return kFramesOk;
            int64_t length = std::min<int64_t>(r.count, 0x7FFFFFFF);
            st.frameRemaining = length;
            for (int i = 0; i < 4; ++i) st.header[i] = uint8_t(uint64_t(length) >> (8 * i));
            // The header and the first stretch of payload in one call.
            ResetEnds(r);
            int64_t first = std::min({st.frameRemaining, r.capacity - r.readPos, kLargestCall});
            int n = c.SendPair(reinterpret_cast<const char*>(st.header), 4,
                               reinterpret_cast<const char*>(r.data + r.readPos), int(first));
            if (n <= 0) {
                st.frameRemaining = 0;  // the frame starts again later
                return kFramesOk;
            }
            if (n < 4) {
                st.headerUnsent = 4 - n;
                continue;
            }
            int payload = n - 4;
            r.readPos += payload;
            if (r.readPos == r.capacity) r.readPos = 0;
            r.count -= payload;
            st.frameRemaining -= payload;
            if (st.frameRemaining == 0 && between && !between()) return kFramesOk;
            if (payload < first) return kFramesOk;  // the connection took no more
            continue;
        }
        ResetEnds(r);
        int64_t ask = std::min({st.frameRemaining, r.capacity - r.readPos, kLargestCall});
        int n = c.Send(reinterpret_cast<const char*>(r.data + r.readPos), int(ask));
        if (n <= 0) return kFramesOk;
        r.readPos += n;
        if (r.readPos == r.capacity) r.readPos = 0;
        r.count -= n;
        st.frameRemaining -= n;
        if (st.frameRemaining == 0 && between && !between()) return kFramesOk;
    }
}

}  // namespace movra::net
