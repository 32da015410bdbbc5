// The frame receiver and sender over a connection (see frames.h).
#include "network/frames.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace movra::net {

namespace {

constexpr int64_t kGrowStep = int64_t(64) << 10;
constexpr int64_t kLargestCall = INT_MAX / 2;
constexpr int kMostPieces = 128;

void ResetEnds(ByteRing& r) {
    if (r.readPos == r.capacity) r.readPos = 0;
    if (r.writePos == r.capacity) r.writePos = 0;
    if (r.count == 0) r.readPos = r.writePos = 0;
}

// The pieces of one receive: payload pieces in the ring's free space, in
// ring order from writePos, and 4-byte header pieces beside them.
struct Plan {
    Piece pieces[kMostPieces];
    bool isHeader[kMostPieces];
    unsigned char headers[kMostPieces][4];
    int count = 0;
};

// Lays out the next receive: the payload still due, the header after it,
// then frames of the last length seen, as far as the ring's free space goes.
void MakePlan(ByteRing& r, const FrameReceiver& st, Plan& p) {
    int64_t segStart[2] = {r.writePos, 0}, segLength[2] = {0, 0};
    int segments = 0;
    if (r.count < r.capacity) {
        if (r.writePos >= r.readPos) {
            segLength[0] = r.capacity - r.writePos;
            segLength[1] = r.readPos;
            segments = r.readPos > 0 ? 2 : 1;
        } else {
            segLength[0] = r.readPos - r.writePos;
            segments = 1;
        }
    }
    int seg = 0;
    int64_t segUsed = 0, budget = kLargestCall;
    // Adds payload pieces of up to `want` bytes; gives how many.
    auto payload = [&](int64_t want) {
        int64_t added = 0;
        while (want > 0 && seg < segments && p.count < kMostPieces && budget > 0) {
            int64_t avail = segLength[seg] - segUsed;
            if (avail == 0) {
                ++seg;
                segUsed = 0;
                continue;
            }
            int64_t take = std::min({want, avail, budget});
            p.pieces[p.count] = Piece{reinterpret_cast<char*>(r.data + segStart[seg] + segUsed), int(take)};
            p.isHeader[p.count++] = false;
            segUsed += take;
            want -= take;
            added += take;
            budget -= take;
        }
        return added;
    };
    int64_t due = st.frameRemaining;
    bool first = true;
    for (;;) {
        if (due > 0 && payload(due) < due) return;
        if (p.count == kMostPieces || budget < 4) return;
        // The header still due goes straight to the receiver's own; later
        // ones to the plan's, to be checked against the guess.
        if (first) {
            p.pieces[p.count] =
                Piece{reinterpret_cast<char*>(const_cast<unsigned char*>(st.header)) + st.headerGot, 4 - st.headerGot};
        } else {
            p.pieces[p.count] = Piece{reinterpret_cast<char*>(p.headers[p.count]), 4};
        }
        budget -= p.pieces[p.count].size;
        p.isHeader[p.count++] = true;
        first = false;
        if (st.lastLength < 0) return;  // no length to expect yet
        due = st.lastLength;
    }
}

int TakeHeader(FrameReceiver& st) {
    st.headerGot = 0;
    uint32_t length = uint32_t(st.header[0]) | uint32_t(st.header[1]) << 8 | uint32_t(st.header[2]) << 16 |
                      uint32_t(st.header[3]) << 24;
    if (length & 0x80000000u) return kFramesBadLength;
    st.frameRemaining = length;
    st.lastLength = length;
    return kFramesOk;
}

// Bytes taken one after another: headers to the receiver, payload pushed
// to the ring.
int Feed(ByteRing& r, FrameReceiver& st, const char* data, int64_t n) {
    while (n > 0) {
        int64_t take;
        if (st.frameRemaining == 0) {
            take = std::min<int64_t>(4 - st.headerGot, n);
            std::memcpy(st.header + st.headerGot, data, size_t(take));
            st.headerGot += int(take);
            if (st.headerGot == 4 && TakeHeader(st) != kFramesOk) return kFramesBadLength;
        } else {
            take = std::min(st.frameRemaining, n);
            if (PushByteRing(&r, data, take) != 0) return kFramesRingFailed;
            st.frameRemaining -= take;
        }
        data += take;
        n -= take;
    }
    return kFramesOk;
}

// Takes the n bytes a receive by the plan brought. While each frame had the
// length the plan expected they lie where they belong; from the first that
// had not, the rest is copied out and fed again in order.
int Settle(ByteRing& r, FrameReceiver& st, const Plan& p, int64_t n) {
    for (int i = 0; i < p.count && n > 0; ++i) {
        const Piece& piece = p.pieces[i];
        int64_t got = std::min<int64_t>(n, piece.size);
        int64_t fits = got;
        if (!p.isHeader[i]) {
            fits = std::min(got, st.frameRemaining);
        } else if (st.frameRemaining != 0) {
            fits = 0;  // the frame was longer than expected
        }
        if (fits < got) {
            r.writePos += fits;
            r.count += fits;
            st.frameRemaining -= fits;
            std::string rest;
            rest.reserve(size_t(n - fits));
            rest.append(piece.data + fits, size_t(got - fits));
            int64_t left = n - got;
            for (int j = i + 1; j < p.count && left > 0; ++j) {
                int64_t m = std::min<int64_t>(left, p.pieces[j].size);
                rest.append(p.pieces[j].data, size_t(m));
                left -= m;
            }
            if (r.writePos == r.capacity) r.writePos = 0;
            return Feed(r, st, rest.data(), int64_t(rest.size()));
        }
        if (p.isHeader[i]) {
            if (piece.data != reinterpret_cast<char*>(st.header) + st.headerGot)
                std::memcpy(st.header + st.headerGot, piece.data, size_t(got));
            st.headerGot += int(got);
            if (st.headerGot == 4 && TakeHeader(st) != kFramesOk) return kFramesBadLength;
        } else {
            r.writePos += got;
            if (r.writePos == r.capacity) r.writePos = 0;
            r.count += got;
            st.frameRemaining -= got;
        }
        n -= got;
    }
    return kFramesOk;
}

}  // namespace

int ReceiveFrames(Connection& c, ByteRing& r, FrameReceiver& st, const FrameBetween& between, int64_t passLimit) {
    int64_t moved = 0;
    while (moved < passLimit) {
        ResetEnds(r);
        // A full ring grows by what is due (at most a step more; growth at
        // least doubles), so storage follows the bytes that came.
        int64_t due = st.frameRemaining > 0 ? st.frameRemaining : std::max<int64_t>(st.lastLength, 0);
        if (r.count == r.capacity && due > 0 && ReserveByteRing(&r, std::min(due, kGrowStep)) != 0)
            return kFramesRingFailed;
        Plan plan;
        MakePlan(r, st, plan);
        int n = c.ReceivePieces(plan.pieces, plan.count);
        if (n <= 0) return kFramesOk;
        int result = Settle(r, st, plan, n);
        if (result != kFramesOk) return result;
        moved += n;
        if (between && !between()) return kFramesOk;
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
