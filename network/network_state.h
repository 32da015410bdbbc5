// The network module's state: 64 connection records and the listen record
// (index 64) behind kind-9 handles, the settings for sockets made later and
// the hidden event window. Private to network/.
#pragma once
#include <cstdint>

#include "core/handle_table.h"
#include "movra.h"
#include "network/frames.h"
#include "platform/net/winsock.h"

namespace movra::net {

constexpr int kSocketRecords = 64;
constexpr int kListenIndex = 64;
constexpr int kSocketHandleKind = 9;
constexpr unsigned kSocketMessage = 0x505;
constexpr int kDefaultPort = 10001;
constexpr int kDefaultConnectTimeOut = 20000;

enum : uint8_t {
    kUsed = 1,
    kFailed = 2,
    kConnected = 4,
    kLossReported = 8,
    kReportedNew = 16,
    kAccepted = 32,
    kFramed = 64,
    kCloseAfterLoss = 128,
};

struct NetWorkSocket {
    uint8_t flags;
    int CheckId;
    platform::SOCKET socket;
    FrameReceiver receiver;
    ByteRing receiveRing;
    ByteRing sendRing;
    FrameSender sender;
    uint8_t peerIPv4[4];
    int port;  // network order

    bool Has(uint8_t f) const { return (flags & f) != 0; }
    void Set(uint8_t f, bool on) { flags = on ? uint8_t(flags | f) : uint8_t(flags & ~f); }
};

struct NetWorkState {
    NetWorkSocket sockets[kSocketRecords + 1];
    // Slot i points at sockets[i] while that record is used; the table's
    // counter is the check id the next connection receives.
    HandleTable<NetWorkSocket, kSocketHandleKind, kSocketRecords + 1> table;
    int started;
    int socketCount;
    uint8_t ownIPv4[4];
    int connectTimeOut;
    platform::HWND parentWindow;
    platform::HWND eventWindow;
    int framingOff;     // cleared block: framing on
    int keepAfterLoss;  // cleared block: close-after-loss on
    int windowDestroyed;
    int classRegistered;
};

NetWorkState& Net();
void ClearNetWorkState();

// The record a socket handle names (index 64 included), or null.
NetWorkSocket* SocketOfHandle(int handle);
// The record the data calls and queries work on: null while the network is
// not started, or when the handle names no record or one that failed, once
// the events waiting for the event window are let in.
NetWorkSocket* UsableSocketOfHandle(int handle);
int HandleOfIndex(int index);
int IndexOf(const NetWorkSocket* s);
// Marks a record used (its slot points at it) or free again.
void TakeRecord(int index);
void ReleaseRecord(int index);

// Lazy start: 0 started, -1 not started, -2 the main window is closing and
// nothing was tried.
int LazyStartNetWork();

// Opens a connection; reuse lets an application's connect return a
// connected record to the same address and port (the HTTP client's never).
int OpenSocketRecord(int address, int port, bool reuse);

}  // namespace movra::net
