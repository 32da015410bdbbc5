// The work done on FD_READ and FD_WRITE and the application's data calls:
// framed sockets move payload between the socket and their rings, raw
// sockets pass the socket's own results through.
#include <algorithm>
#include <cstdint>

#include "movra.h"
#include "network/network_state.h"
#include "platform/net/winsock.h"

namespace pf = platform;
using namespace movra::net;

namespace {

class SocketConnection final : public Connection {
public:
    explicit SocketConnection(pf::SOCKET s) : s_(s) {}
    int Peek(char* b, int n) override { return pf::recv(s_, b, n, pf::MSG_PEEK_); }
    int Receive(char* b, int n) override { return pf::recv(s_, b, n, 0); }
    // A socket that the last look or receive found empty is not asked
    // again: what comes later is taken after the next look.
    int ReceivePieces(const Piece* pieces, int count) override {
        if (pf::SocketDrained(s_)) return -1;
        pf::WSABUF parts[128];
        count = std::min(count, 128);
        for (int i = 0; i < count; ++i) parts[i] = {static_cast<unsigned long>(pieces[i].size), pieces[i].data};
        uint32_t got = 0, flags = 0;
        if (pf::WSARecv(s_, parts, uint32_t(count), &got, &flags, nullptr, nullptr) != 0) return -1;
        return int(got);
    }
    int Send(const char* d, int n) override { return pf::send(s_, d, n, 0); }
    int SendPair(const char* a, int na, const char* b, int nb) override {
        pf::WSABUF parts[2] = {{static_cast<unsigned long>(na), const_cast<char*>(a)},
                               {static_cast<unsigned long>(nb), const_cast<char*>(b)}};
        uint32_t sent = 0;
        if (pf::WSASend(s_, parts, 2, &sent, 0, nullptr, nullptr) != 0) return -1;
        return int(sent);
    }
    bool Connected() override { return true; }

private:
    pf::SOCKET s_;
};

NetWorkSocket* CheckedForData(int handle, int size) {
    NetWorkSocket* r = UsableSocketOfHandle(handle);
    if (!r || IndexOf(r) == kListenIndex || !r->Has(kUsed) || size < 0) return nullptr;
    return r;
}

// Between frames the events already queued are let in (without a new look
// at the sockets, which the call's own pump made).
FrameBetween StillUsable(NetWorkSocket* r, pf::SOCKET s) {
    return [r, s] {
        pf::SocketPollHold queuedOnly;
        PumpNetWorkWindow(0);
        return r->Has(kUsed) && !r->Has(kFailed) && r->socket == s;
    };
}

// Takes what a framed record's socket holds into its receive ring (the
// checks and the pump already done).
int ReceiveInto(NetWorkSocket* r) {
    if (!r->Has(kFramed) || IndexOf(r) == kListenIndex) return 0;
    SocketConnection c(r->socket);
    // A pass takes at most what a socket can hold waiting: all that waited
    // when it began, while a peer that never pauses cannot hold the pump.
    int result = ReceiveFrames(c, r->receiveRing, r->receiver, StillUsable(r, r->socket), pf::SocketReceiveCeiling());
    if (result == kFramesOk) return 0;
    r->Set(kFailed, true);
    if (result == kFramesBadLength) WriteNetWorkErrorLog("受信したフレームの長さが不正です");
    return -1;
}

int ReadOrPeek(int handle, void* buffer, int size, bool peek) {
    NetWorkSocket* r = CheckedForData(handle, size);
    if (!r) return -1;
    // A raw socket keeps its bytes in the socket: nothing to receive first.
    if (!r->Has(kFramed)) return pf::recv(r->socket, static_cast<char*>(buffer), size, peek ? pf::MSG_PEEK_ : 0);
    // The receives before and after the copy take what the call's own pump
    // saw; they look at the sockets no further.
    if (ReceiveInto(r) == -1) return -1;
    if (!r->Has(kUsed)) return -1;
    if (r->receiveRing.count < size) return -1;
    PopByteRing(&r->receiveRing, buffer, size, peek ? 1 : 0);
    if (!peek) ReceiveInto(r);
    return 0;
}

}  // namespace

int ReceiveNetWorkFrames(int handle) {
    NetWorkSocket* r = UsableSocketOfHandle(handle);
    if (!r) return -1;
    return ReceiveInto(r);
}

int SendNetWorkFrames(int handle) {
    NetWorkSocket* r = UsableSocketOfHandle(handle);
    if (!r) return -1;
    if (r->sendRing.count == 0 || !r->Has(kFramed)) return 0;
    SocketConnection c(r->socket);
    SendFrames(c, r->sendRing, r->sender, StillUsable(r, r->socket));
    return 0;
}

int ReadNetWorkData(int handle, void* buffer, int size) { return ReadOrPeek(handle, buffer, size, false); }
int PeekNetWorkData(int handle, void* buffer, int size) { return ReadOrPeek(handle, buffer, size, true); }

int WriteNetWorkData(int handle, const void* data, int size) {
    NetWorkSocket* r = CheckedForData(handle, size);
    if (!r || !r->Has(kConnected)) return -1;
    if (!r->Has(kFramed)) return pf::send(r->socket, static_cast<const char*>(data), size, 0);
    SendNetWorkFrames(handle);  // earlier bytes go first
    if (!r->Has(kUsed) || !r->Has(kConnected)) return -1;
    if (PushByteRing(&r->sendRing, data, size) != 0) {
        r->Set(kFailed, true);
        return -1;
    }
    SendNetWorkFrames(handle);
    return 0;
}
