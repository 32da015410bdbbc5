// Opening, listening for, accepting and closing TCP connections. Connecting
// blocks until the connection is made or the time-out passes, pumping only
// the event window; closing first lets a framed socket finish the frame it
// is receiving and send what it has queued, while the peer can still move.
#include <cstring>

#include "movra.h"
#include "network/network_state.h"
#include "platform/net/winsock.h"

namespace pf = platform;
using namespace movra::net;

namespace {

// The opened socket asks for FD_CONNECT because its connect finishes in the background;
// OpenSocketRecord polls kConnected between pumps of the event window until it is set or the
// time-out passes.
constexpr long kOpenedEvents = pf::FD_READ | pf::FD_WRITE | pf::FD_CONNECT | pf::FD_CLOSE;  // 0x33
// The listener asks for FD_ACCEPT instead of FD_CONNECT, since it never connects itself.
constexpr long kListenEvents = pf::FD_READ | pf::FD_WRITE | pf::FD_ACCEPT | pf::FD_CLOSE;   // 0x2B
// An accepted socket is already connected, so it asks for neither connect nor accept events.
constexpr long kAcceptedEvents = pf::FD_READ | pf::FD_WRITE | pf::FD_CLOSE;                 // 0x23
// Each of the two drain loops in CloseNetWorkSocket gets this many milliseconds of its own.
constexpr int kDrainMs = 1000;

// Takes the first free record and fills it for a socket opened here or
// accepted; -1, writing `fullLog` to the log, when every record is in use.
int FillFreeRecord(bool accepted, const char* fullLog) {
    // Only records 0 to 63 are searched, so the listen record at index 64 is never handed out
    // here.
    int index = 0;
    while (index < kSocketRecords && Net().sockets[index].Has(kUsed)) ++index;
    if (index == kSocketRecords) {
        WriteNetWorkLog(fullLog);
        return -1;
    }
    NetWorkSocket& r = Net().sockets[index];
    // The record is cleared whole before use, so no flags, rings, socket or counters from an
    // earlier connection carry over.
    r = NetWorkSocket{};
    TakeRecord(index);
    // An accepted record starts connected with kReportedNew clear, so TakeNewAcceptedSocket hands
    // it out once. An opened record starts with kReportedNew set, so it never appears there.
    // Framing and close-after-loss are copied from the settings now, so changing them later only
    // affects sockets made afterwards.
    r.Set(kConnected, accepted);
    r.Set(kReportedNew, !accepted);
    r.Set(kAccepted, accepted);
    r.Set(kFramed, !Net().framingOff);
    r.Set(kCloseAfterLoss, !Net().keepAfterLoss);
    return index;
}

// A connection a refused accept left pending is offered again once a record
// is free: selecting the listener anew re-posts FD_ACCEPT while one waits.
void OfferPendingConnections() {
    NetWorkSocket& l = Net().sockets[kListenIndex];
    // Nothing is re-selected while no listener is open or no event window exists.
    if (l.Has(kUsed) && l.socket && Net().eventWindow)
        pf::WSAAsyncSelect(l.socket, Net().eventWindow, kSocketMessage, kListenEvents);
}

// Undoes a partly built record after a failure. The socket is closed only if one was made (0 is
// none yet, INVALID_SOCKET a failed creation); both rings are freed and the slot released.
void UndoRecord(int index) {
    NetWorkSocket& r = Net().sockets[index];
    if (r.socket != 0 && r.socket != pf::INVALID_SOCKET) pf::closesocket(r.socket);
    r.socket = 0;
    FreeByteRing(&r.receiveRing);
    FreeByteRing(&r.sendRing);
    ReleaseRecord(index);
}

void LogAddress(const uint8_t* a) {
    // The peer bytes are in network order, so a[0] is the first number of the dotted address.
    WriteNetWorkErrorLog("%d.%d.%d.%d への接続に失敗しました。\n", a[0], a[1], a[2], a[3]);
}

bool SocketHasBytes(const NetWorkSocket& r) {
    char b;
    // Peeks one byte without taking it; only a positive count is true, so a closed peer (0) or an
    // error counts as empty.
    return r.socket && pf::recv(r.socket, &b, 1, pf::MSG_PEEK_) > 0;
}

}  // namespace

int movra::net::OpenSocketRecord(int address, int port, bool reuse) {
    if (LazyStartNetWork() != 0) return -1;
    // Events already queued are let in first, so the flags the reuse search reads are current.
    PumpNetWorkWindow(0);
    NetWorkState& st = Net();
    // A port of -1 means 10001. The port is kept in network order to match r.port; htons(80) is
    // 0x5000 on a little-endian host.
    int netPort = pf::htons(uint16_t(port == -1 ? kDefaultPort : port));
    uint8_t addr[4];
    // address already holds the IPv4 bytes in network order (it goes into sin_addr unchanged), so
    // a byte copy compares directly with peerIPv4.
    std::memcpy(addr, &address, 4);
    if (reuse) {
        // Reuse returns the first used, connected record among 0 to 63 with the same address and
        // port, and opens no new socket.
        for (int i = 0; i < kSocketRecords; ++i) {
            const NetWorkSocket& r = st.sockets[i];
            if (r.Has(kUsed) && r.Has(kConnected) && std::memcmp(r.peerIPv4, addr, 4) == 0 && r.port == netPort)
                return HandleOfIndex(i);
        }
    }
    int index = FillFreeRecord(false, "ソケットに空きがありません\n");
    if (index < 0) return -1;
    NetWorkSocket& r = st.sockets[index];
    std::memcpy(r.peerIPv4, addr, 4);
    r.port = netPort;
    r.socket = pf::socket(pf::AF_INET_, pf::SOCK_STREAM_, pf::IPPROTO_TCP_);
    if (r.socket == pf::INVALID_SOCKET) {
        WriteNetWorkErrorLog("WINSOCK.DLLが動作していません、ソケットの作成に失敗しました");
        UndoRecord(index);
        return -1;
    }
    // Selecting events before connect makes the socket non-blocking, as in Winsock, so connect
    // returns at once and its completion arrives as an event.
    if (pf::WSAAsyncSelect(r.socket, st.eventWindow, kSocketMessage, kOpenedEvents) != 0) {
        WriteNetWorkErrorLog("WSAAsyncSelectでエラーが発生しました");
        UndoRecord(index);
        return -1;
    }
    pf::SOCKADDR_IN sa{};
    sa.sin_family = pf::AF_INET_;
    sa.sin_port = uint16_t(netPort);
    sa.sin_addr = uint32_t(address);
    // WSAEWOULDBLOCK means the connect is in progress; any other error fails at once.
    if (pf::connect(r.socket, &sa, sizeof sa) != 0 && pf::WSAGetLastError() != pf::WSAEWOULDBLOCK) {
        LogAddress(addr);
        UndoRecord(index);
        return -1;
    }
    int start = GetMsCounter(0);
    // A time-out of 0 becomes 20000 ms and is written back, so later connects use it too.
    if (st.connectTimeOut == 0) st.connectTimeOut = kDefaultConnectTimeOut;
    PumpNetWorkWindow(0);
    for (;;) {
        if (GetMsCounter(0) - start >= st.connectTimeOut) break;
        if (r.Has(kConnected)) break;
        PumpNetWorkWindow(0);
    }
    // Checked again because the loop can end on the time-out with the record still unconnected.
    if (!r.Has(kConnected)) {
        LogAddress(addr);
        UndoRecord(index);
        return -1;
    }
    // The check id is taken only on success, so failed attempts use none.
    r.CheckId = st.table.TakeCheckId();
    return HandleOfIndex(index);
}

int OpenNetWorkSocket(int address, int port) { return OpenSocketRecord(address, port, true); }

int StartNetWorkListen(int port) {
    if (LazyStartNetWork() != 0) return -1;
    PumpNetWorkWindow(0);
    NetWorkState& st = Net();
    NetWorkSocket& l = st.sockets[kListenIndex];
    // Only one listener can exist: a second start returns -1 while the record is used.
    if (l.Has(kUsed)) return -1;
    l = NetWorkSocket{};
    // The record is taken before the socket is made, so every failure below goes through the one
    // release path.
    TakeRecord(kListenIndex);
    const char* failure = nullptr;
    l.socket = pf::socket(pf::AF_INET_, pf::SOCK_STREAM_, pf::IPPROTO_TCP_);
    if (l.socket == pf::INVALID_SOCKET) {
        failure = "ソケットの作成に失敗しました。WINSOCK.DLLが作動していません";
    } else if (pf::WSAAsyncSelect(l.socket, st.eventWindow, kSocketMessage, kListenEvents) != 0) {
        failure = "WSAsyncSelectでエラーが発生しました";
    } else {
        pf::SOCKADDR_IN sa{};
        sa.sin_family = pf::AF_INET_;
        sa.sin_port = pf::htons(uint16_t(port == -1 ? kDefaultPort : port));
        sa.sin_addr = pf::INADDR_ANY_;
        if (pf::bind(l.socket, &sa, sizeof sa) != 0 && pf::WSAGetLastError() != pf::WSAEWOULDBLOCK)
            failure = "bind出来ません";
        else if (pf::listen(l.socket, 5) != 0)
            failure = "listenを失敗しました";
    }
    if (failure) {
        WriteNetWorkErrorLog("%s", failure);
        // Closes the socket only when creation did not fail.
        if (l.socket != 0 && l.socket != pf::INVALID_SOCKET) pf::closesocket(l.socket);
        l.socket = 0;
        ReleaseRecord(kListenIndex);
        return -1;
    }
    return 0;
}

int EndNetWorkListen(void) {
    if (LazyStartNetWork() != 0) return -1;
    PumpNetWorkWindow(0);
    NetWorkSocket& l = Net().sockets[kListenIndex];
    if (!l.Has(kUsed)) return -1;
    // Event notification is cancelled first, so no events are posted for a socket being shut down.
    // Connections already accepted stay open.
    pf::WSAAsyncSelect(l.socket, Net().eventWindow, 0, 0);
    pf::shutdown(l.socket, pf::SD_BOTH);
    pf::closesocket(l.socket);
    l.socket = 0;
    ReleaseRecord(kListenIndex);
    return 0;
}

int AcceptNetWork(void) {
    NetWorkState& st = Net();
    if (!st.started) return -1;
    PumpNetWorkWindow(0);
    NetWorkSocket& l = st.sockets[kListenIndex];
    if (!l.Has(kUsed)) return -1;
    // With no free record the pending connection stays queued; OfferPendingConnections offers it
    // again when a record is freed.
    int index = FillFreeRecord(true, "空きソケットデータがなかったので accept を拒否しました \n");
    // On success the call gives 1, not a handle; the new connection is reached through
    // TakeNewAcceptedSocket, since its kReportedNew is clear.
    if (index < 0) return -1;
    NetWorkSocket& r = st.sockets[index];
    pf::SOCKADDR_IN peer{};
    int length = sizeof peer;
    r.socket = pf::accept(l.socket, &peer, &length);
    if (r.socket == pf::INVALID_SOCKET) {
        WriteNetWorkErrorLog("acceptに失敗しました");
        UndoRecord(index);
        return -1;
    }
    std::memcpy(r.peerIPv4, &peer.sin_addr, 4);
    r.port = peer.sin_port;
    if (pf::WSAAsyncSelect(r.socket, st.eventWindow, kSocketMessage, kAcceptedEvents) != 0) {
        WriteNetWorkErrorLog("WSAAsyncSelectのエラー in AcceptNetWork");
        UndoRecord(index);
        return -1;
    }
    r.CheckId = st.table.TakeCheckId();
    return 1;
}

int CloseNetWorkSocket(int handle) {
    NetWorkState& st = Net();
    if (!st.started) return -1;
    PumpNetWorkWindow(0);
    // SocketOfHandle, not UsableSocketOfHandle, so a failed record or the listen handle can still
    // be closed.
    NetWorkSocket* r = SocketOfHandle(handle);
    if (!r) return -1;
    int index = IndexOf(r);
    // Each drain lasts at most a second from its own start, however slowly
    // the peer keeps bytes moving, and ends sooner once nothing can move
    // (the record failed, or the peer is gone and nothing of it is left).
    int start = GetMsCounter(0);
    while (GetMsCounter(0) - start < kDrainMs) {
        PumpNetWorkWindow(0);
        // Stops once no frame is half received: nothing of a header got and nothing of a payload
        // awaited.
        if (!r->Has(kUsed) || (r->receiver.frameRemaining == 0 && r->receiver.headerGot == 0)) break;
        if (r->Has(kFailed)) break;
        // A measure of progress: it changes whenever ring bytes, header bytes or awaited payload
        // change, so equal values before and after mean nothing arrived.
        int64_t before = r->receiveRing.count + r->receiver.headerGot - r->receiver.frameRemaining;
        ReceiveNetWorkFrames(handle);
        int64_t after = r->receiveRing.count + r->receiver.headerGot - r->receiver.frameRemaining;
        // Gives up once nothing moved, the peer is no longer connected and the socket holds no
        // byte.
        if (after == before && !r->Has(kConnected) && !SocketHasBytes(*r)) break;
    }
    // The send drain starts its own second, however long receiving took.
    start = GetMsCounter(0);
    while (GetMsCounter(0) - start < kDrainMs) {
        PumpNetWorkWindow(0);
        if (!r->Has(kUsed) || r->sendRing.count == 0) break;
        if (r->Has(kFailed) || !r->Has(kConnected)) break;
        SendNetWorkFrames(handle);
    }
    // Pumped events may already have released the record during the drains; then there is nothing
    // left to close.
    if (!r->Has(kUsed)) return 0;
    pf::WSAAsyncSelect(r->socket, st.eventWindow, 0, 0);
    pf::closesocket(r->socket);
    r->socket = 0;
    FreeByteRing(&r->receiveRing);
    FreeByteRing(&r->sendRing);
    r->receiver = FrameReceiver{};
    r->sender = FrameSender{};
    ReleaseRecord(index);
    // Leaving it not connected, not new and with its loss reported means neither
    // TakeNewAcceptedSocket nor TakeLostSocket hands out the closed record.
    r->Set(kConnected, false);
    r->Set(kReportedNew, false);
    r->Set(kLossReported, true);
    // Only freeing an ordinary record can make room for a waiting connection.
    if (index != kListenIndex) OfferPendingConnections();
    return 0;
}
