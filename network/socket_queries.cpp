// What an application asks about its connections (state, waiting bytes, new
// and lost connections) and the settings for sockets made later.
#include <cstring>

#include "movra.h"
#include "network/network_state.h"

using namespace movra::net;

int CheckNetWorkConnected(int handle) {
    NetWorkSocket* r = UsableSocketOfHandle(handle);
    if (!r) return -1;
    // 1 while connected. Otherwise the loss counts as reported, so TakeLostSocket will not hand
    // this record out later.
    if (r->Has(kConnected)) return 1;
    r->Set(kLossReported, true);
    return 0;
}

int QueryNetWorkReceivable(int handle) {
    NetWorkSocket* r = UsableSocketOfHandle(handle);
    if (!r) return -1;
    if (r->Has(kFramed)) {
        int64_t n = r->receiveRing.count;
        // The ring count is 64-bit and is capped at INT_MAX.
        return int(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
    }
    char b;
    // A raw socket peeks one byte; recv's result passes through: 1 when a byte waits, 0 when the
    // peer has closed, -1 on error or when nothing waits.
    int n = PeekNetWorkData(handle, &b, 1);
    return n > 0 ? 1 : n;
}

int QueryNetWorkUnsent(int handle) {
    NetWorkSocket* r = UsableSocketOfHandle(handle);
    if (!r) return -1;
    // A raw socket sends directly and queues nothing.
    if (!r->Has(kFramed)) return 0;
    return int(r->sendRing.count > 0x7FFFFFFF ? 0x7FFFFFFF : r->sendRing.count);
}

int QuerySocketPeerIPv4(int handle, int* out) {
    if (!Net().started) return -1;
    // Failed records and the listen record also answer; out may be null.
    NetWorkSocket* r = SocketOfHandle(handle);
    if (!r) return -1;
    if (out) std::memcpy(out, r->peerIPv4, 4);
    return 0;
}

int TakeNewAcceptedSocket(void) {
    if (!Net().started) return -1;
    PumpNetWorkWindow(0);
    // Lowest index first, one per call; setting the flag means each accepted connection is
    // returned only once.
    for (int i = 0; i < kSocketRecords; ++i) {
        NetWorkSocket& r = Net().sockets[i];
        if (r.Has(kUsed) && r.Has(kConnected) && !r.Has(kReportedNew)) {
            r.Set(kReportedNew, true);
            return HandleOfIndex(i);
        }
    }
    return -1;
}

int TakeLostSocket(void) {
    if (!Net().started) return -1;
    PumpNetWorkWindow(0);
    for (int i = 0; i < kSocketRecords; ++i) {
        NetWorkSocket& r = Net().sockets[i];
        // Each record that lost its peer but is still used is returned once.
        if (r.Has(kUsed) && !r.Has(kConnected) && !r.Has(kLossReported)) {
            r.Set(kLossReported, true);
            return HandleOfIndex(i);
        }
    }
    return -1;
}

int SetNetWorkConnectTimeOut(int milliseconds) {
    // A negative value makes a connect fail unless the one pump before its wait loop already
    // connected it.
    Net().connectTimeOut = milliseconds;
    return 0;
}
int SetNetWorkFraming(int flag) {
    // Stored inverted so the cleared state (0) means framing on.
    Net().framingOff = flag ? 0 : 1;
    return 0;
}
int QueryNetWorkFraming(void) { return Net().framingOff ? 0 : 1; }
int SetFramedProtocolUse(int flag) { return SetNetWorkFraming(flag); }
int QueryFramedProtocolUse(void) { return QueryNetWorkFraming(); }
int SetCloseAfterLoss(int flag) {
    Net().keepAfterLoss = flag ? 0 : 1;
    return 0;
}
int QueryCloseAfterLoss(void) { return Net().keepAfterLoss ? 0 : 1; }
