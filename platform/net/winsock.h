// The socket layer of the platform: version-1.1 style TCP sockets over BSD
// sockets, with the error numbers, the asynchronous selection of events as
// window messages and the host-name lookups the network subsystem calls.
// Every socket is non-blocking and close-on-exec, sends never raise SIGPIPE,
// and SOCKET values are never handed out twice in one process.
#pragma once
#include <cstdint>

#include "platform/non_copyable.h"
#include "platform/window/window.h"

namespace platform {

using SOCKET = uintptr_t;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
inline constexpr int SOCKET_ERROR = -1;

enum : int { AF_INET_ = 2 };
enum : int { SOCK_STREAM_ = 1 };
enum : int { IPPROTO_TCP_ = 6 };
enum : int { MSG_PEEK_ = 2 };
enum : int { SD_RECEIVE = 0, SD_SEND = 1, SD_BOTH = 2 };
enum : long { FD_READ = 1, FD_WRITE = 2, FD_OOB = 4, FD_ACCEPT = 8, FD_CONNECT = 16, FD_CLOSE = 32 };
inline constexpr uint32_t INADDR_ANY_ = 0;
inline constexpr uint32_t INADDR_NONE_ = 0xFFFFFFFFu;

// Error numbers as WSAGetLastError gives them.
enum : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
    WSAHOST_NOT_FOUND = 11001,
    WSANO_DATA = 11004,
};

struct WSADATA {
    uint16_t wVersion;
    uint16_t wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    uint16_t iMaxSockets;
    uint16_t iMaxUdpDg;
};

// The 16-byte IPv4 socket address; port and address in network order.
struct SOCKADDR_IN {
    int16_t sin_family;
    uint16_t sin_port;
    uint32_t sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(SOCKADDR_IN) == 16, "the IPv4 socket address is 16 bytes");

struct HOSTENT {
    char* h_name;
    char** h_aliases;
    int16_t h_addrtype;
    int16_t h_length;
    char** h_addr_list;
};

int WSAStartup(uint16_t version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int family, int type, int protocol);
int connect(SOCKET s, const SOCKADDR_IN* address, int length);
int bind(SOCKET s, const SOCKADDR_IN* address, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, SOCKADDR_IN* address, int* length);
int recv(SOCKET s, char* buffer, int length, int flags);
int send(SOCKET s, const char* buffer, int length, int flags);
// Gathered send: the buffers go out in order in one call; *sent is what went.
struct WSABUF {
    unsigned long len;
    char* buf;
};
int WSASend(SOCKET s, WSABUF* buffers, uint32_t count, uint32_t* sent, uint32_t flags, void* overlapped,
            void* completion);
// Scattered receive: the bytes fill the buffers in order in one call;
// *received is what came (0: the peer has closed and nothing is left). At
// most 256 buffers.
int WSARecv(SOCKET s, WSABUF* buffers, uint32_t count, uint32_t* received, uint32_t* flags, void* overlapped,
            void* completion);
// True while the last receive left nothing in the socket (it found none, or
// took less than it asked for) and no look since has seen it readable: a
// receive now would find nothing, so the caller may spare the call.
bool SocketDrained(SOCKET s);
// The most payload a connected socket of this layer can hold waiting (the
// system's ceiling for a receive buffer): a receive loop that takes this
// much has taken everything that waited when it began.
int64_t SocketReceiveCeiling();
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
// Events of the socket become (message, socket, MAKELPARAM(event, error))
// posted to the window; events 0 stops them and drops those still queued.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);

// Blocking lookup of an IPv4 address for a name (null when none); the entry
// lives until the next lookup.
HOSTENT* gethostbyname(const char* name);
uint32_t inet_addr(const char* text);  // network order, INADDR_NONE_ when not dotted
uint16_t htons(uint16_t v);
uint16_t ntohs(uint16_t v);
// The address of this machine without asking a name server: the first IPv4
// address of an interface that is up and not loopback, else 127.0.0.1, else
// 0.0.0.0. Bytes in network order.
void OwnInterfaceIPv4(uint8_t out[4]);

// The message queue calls this on every look (zero time-out, nothing to do
// while no socket is selected). While a hold is in force it does nothing: a
// loop draining the event window, with the work its events do, looks once.
void PollSelectedSockets();
struct SocketPollHold : NonCopyable {
    SocketPollHold();
    ~SocketPollHold();
};
// The message queue tells the layer when a socket message is removed and
// when its dispatch ends, so that no second one is posted meanwhile.
void SocketMessageDispatching(const MSG& message, bool begin);

}  // namespace platform
