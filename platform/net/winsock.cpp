// Sockets over BSD sockets and their asynchronous event selection. A SOCKET
// is a number of our own mapped to a descriptor, never reused, so an event
// still queued for a closed socket cannot reach a later connection that got
// the same descriptor. Events follow the version-1.1 re-enabling rules:
// FD_CONNECT once; FD_WRITE after connecting or accepting and after a send
// that did not take everything; FD_READ while bytes wait, re-armed by recv,
// posted again only when bytes were taken or more arrived; FD_ACCEPT while a
// connection is pending, re-armed by accept; FD_CLOSE once. No event of a
// kind is posted while one of that kind is queued or being dispatched.
#include "platform/net/winsock.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/net/socket_faults.h"
#include "platform/non_copyable.h"
#include "platform/window/posted_messages.h"

namespace platform {

namespace {

struct Entry {
    int fd = -1;
    bool listening = false;
    bool connecting = false;
    bool connected = false;
    bool closeNoticed = false;
    HWND window = nullptr;
    UINT message = 0;
    long events = 0;
    bool readArmed = true;
    bool readTaken = false;
    bool drained = false;  // see SocketDrained
    long postedAvail = 0;
    bool writeArmed = false;
    bool acceptArmed = true;
    unsigned queued = 0;       // event bits posted and not yet done with
    unsigned dispatching = 0;  // event bits whose dispatch runs now
};

struct SocketLayer {
    std::map<SOCKET, Entry> sockets;
    SOCKET next = 0x100;
    int started = 0;
    int selected = 0;  // sockets with events selected
    int hold = 0;
    SocketFaults faults;
    int socketCalls = 0, bindCalls = 0, listenCalls = 0, acceptCalls = 0, selectCalls = 0, ringGrowths = 0;
    HOSTENT host{};
    char hostName[256] = {};
    uint32_t hostAddress = 0;
    char* hostAddressList[2] = {};
    char* noAliases[1] = {};
};

SocketLayer& NetState() {
    static SocketLayer s;
    return s;
}

thread_local int t_lastError = 0;

constexpr int kUncounted = -1;
constexpr uint32_t kMostRecvBuffers = 256;  // bytes wait, how many was not asked

int ErrorOf(int e) {
    switch (e) {
        case EAGAIN:
        case EINPROGRESS: return WSAEWOULDBLOCK;
        case EINTR: return WSAEINTR;
        case EADDRINUSE: return WSAEADDRINUSE;
        case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
        case ECONNRESET:
        case EPIPE: return WSAECONNRESET;
        case ECONNREFUSED: return WSAECONNREFUSED;
        case ECONNABORTED: return WSAECONNABORTED;
        case ENOTCONN: return WSAENOTCONN;
        case EISCONN: return WSAEISCONN;
        case EALREADY: return WSAEALREADY;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ENETUNREACH: return WSAENETUNREACH;
        case ENETDOWN: return WSAENETDOWN;
        case EHOSTUNREACH: return WSAEHOSTUNREACH;
        case EMFILE:
        case ENFILE: return WSAEMFILE;
        case ENOBUFS:
        case ENOMEM: return WSAENOBUFS;
        case EBADF:
        case ENOTSOCK: return WSAENOTSOCK;
        case EACCES:
        case EPERM: return WSAEACCES;
        case EFAULT: return WSAEFAULT;
        case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
        case EMSGSIZE: return WSAEMSGSIZE;
        case ESHUTDOWN: return WSAESHUTDOWN;
        default: return WSAEINVAL;
    }
}

int Fail(int error) {
    t_lastError = error;
    return SOCKET_ERROR;
}

int FailErrno() { return Fail(ErrorOf(errno)); }

Entry* Find(SOCKET s) {
    auto it = NetState().sockets.find(s);
    return it == NetState().sockets.end() ? nullptr : &it->second;
}

bool Counted(int& calls, int failAt) {
    ++calls;
    return failAt > 0 && calls == failAt;
}

// Removes the queued events of a socket (its selection changed or it closed).
void DropQueued(SOCKET s, Entry& e) {
    if (!e.window || !e.message) return;
    RemovePostedMessages([&](const MSG& m) { return m.hwnd == e.window && m.message == e.message && m.wParam == s; });
    e.queued &= e.dispatching;
}

bool InQueue(SOCKET s, const Entry& e, unsigned event) {
    return IsMessagePosted([&](const MSG& m) {
        return m.hwnd == e.window && m.message == e.message && m.wParam == s && LOWORD(uintptr_t(m.lParam)) == event;
    });
}

void Post(SOCKET s, Entry& e, unsigned event, int error) {
    if (!(e.events & long(event)) || !e.window) return;
    if (PostMessageA(e.window, e.message, s, MAKELPARAM(int(event), error))) e.queued |= event;
}

int SocketError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

void PollOne(SOCKET s, Entry& e, short revents) {
    // An event the queue lost without dispatching it may come again.
    for (unsigned bit : {unsigned(FD_READ), unsigned(FD_WRITE), unsigned(FD_ACCEPT)})
        if ((e.queued & bit) && !(e.dispatching & bit) && !InQueue(s, e, bit)) e.queued &= ~bit;

    if (e.connecting) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        int err = SocketError(e.fd);
        e.connecting = false;
        if (err != 0) {
            Post(s, e, FD_CONNECT, ErrorOf(err));
            return;
        }
        e.connected = true;
        e.writeArmed = true;
        Post(s, e, FD_CONNECT, 0);
    }
    if (e.listening) {
        if ((revents & POLLIN) && e.acceptArmed && !(e.queued & FD_ACCEPT) && (e.events & FD_ACCEPT)) {
            e.acceptArmed = false;
            Post(s, e, FD_ACCEPT, 0);
        }
        return;
    }
    if (!e.connected) return;
    e.drained = !(revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR));
    int avail = 0;
    bool readWanted = (e.events & FD_READ) && e.readArmed && !(e.queued & FD_READ) && (revents & POLLIN);
    // After a receive took bytes, readable without a hang-up means bytes
    // wait: posting needs no count then, which saves a system call on every
    // read of a busy socket. The count is asked only when peeks alone re-armed
    // the event (so it can tell whether more arrived); after a post without a
    // count, the first such look posts once more.
    if (readWanted && e.readTaken && !(revents & (POLLRDHUP | POLLHUP | POLLERR)))
        avail = kUncounted;
    else if (readWanted && ioctl(e.fd, FIONREAD, &avail) != 0)
        avail = 0;
    if (readWanted && avail != 0 && (e.readTaken || avail > e.postedAvail)) {
        e.readArmed = false;
        e.readTaken = false;
        e.postedAvail = avail;
        Post(s, e, FD_READ, 0);
    }
    if ((e.events & FD_WRITE) && e.writeArmed && (revents & POLLOUT) && !(revents & (POLLERR | POLLHUP)) &&
        !(e.queued & FD_WRITE)) {
        e.writeArmed = false;
        Post(s, e, FD_WRITE, 0);
    }
    if (!e.closeNoticed && (revents & (POLLRDHUP | POLLHUP | POLLERR))) {
        e.closeNoticed = true;
        int err = SocketError(e.fd);
        Post(s, e, FD_CLOSE, err == ECONNRESET || err == EPIPE ? WSAECONNRESET : err ? ErrorOf(err) : 0);
    }
}

}  // namespace

int WSAStartup(uint16_t version, WSADATA* data) {
    if (!data) return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    // This layer is version 1.1; a request below it cannot be served.
    if ((version & 0xFF) < 1 || ((version & 0xFF) == 1 && (version >> 8) < 1)) {
        data->wVersion = 0x0101;
        data->wHighVersion = 0x0101;
        return WSAEINVAL;  // version not supported
    }
    data->wVersion = 0x0101;
    data->wHighVersion = 0x0101;
    std::strcpy(data->szDescription, "BSD sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 1024;
    ++NetState().started;
    return 0;
}

int WSACleanup() {
    if (NetState().started <= 0) return Fail(WSANOTINITIALISED);
    if (--NetState().started == 0) {
        for (auto& [s, e] : NetState().sockets) {
            DropQueued(s, e);
            ::close(e.fd);
        }
        NetState().sockets.clear();
        NetState().selected = 0;
    }
    return 0;
}

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

SOCKET socket(int family, int type, int protocol) {
    if (NetState().started <= 0) return Fail(WSANOTINITIALISED), INVALID_SOCKET;
    if (family != AF_INET_ || type != SOCK_STREAM_ || (protocol != 0 && protocol != IPPROTO_TCP_))
        return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    if (Counted(NetState().socketCalls, NetState().faults.failSocketAt)) return Fail(WSAEMFILE), INVALID_SOCKET;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return FailErrno(), INVALID_SOCKET;
    SOCKET s = NetState().next++;
    NetState().sockets[s].fd = fd;
    return s;
}

static sockaddr_in ToBsd(const SOCKADDR_IN* a) {
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_port = a->sin_port;
    b.sin_addr.s_addr = a->sin_addr;
    return b;
}

int connect(SOCKET s, const SOCKADDR_IN* address, int length) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (!address || length < int(sizeof(SOCKADDR_IN))) return Fail(WSAEFAULT);
    if (address->sin_family != AF_INET_) return Fail(WSAEAFNOSUPPORT);
    if (e->connected || e->connecting) return Fail(e->connected ? WSAEISCONN : WSAEALREADY);
    sockaddr_in b = ToBsd(address);
    if (::connect(e->fd, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0) {
        e->connecting = true;  // the next poll reports it
        return 0;
    }
    if (errno == EINPROGRESS) {
        e->connecting = true;
        return Fail(WSAEWOULDBLOCK);
    }
    return FailErrno();
}

int bind(SOCKET s, const SOCKADDR_IN* address, int length) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (!address || length < int(sizeof(SOCKADDR_IN))) return Fail(WSAEFAULT);
    if (Counted(NetState().bindCalls, NetState().faults.failBindAt)) return Fail(WSAEADDRINUSE);
    // Only listeners bind here: a port left in TIME_WAIT by an earlier run
    // binds again, a live listener on it still refuses.
    int one = 1;
    setsockopt(e->fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in b = ToBsd(address);
    if (::bind(e->fd, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) return FailErrno();
    return 0;
}

int listen(SOCKET s, int backlog) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (Counted(NetState().listenCalls, NetState().faults.failListenAt)) return Fail(WSAENOBUFS);
    if (::listen(e->fd, backlog) != 0) return FailErrno();
    e->listening = true;
    e->acceptArmed = true;
    return 0;
}

SOCKET accept(SOCKET s, SOCKADDR_IN* address, int* length) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK), INVALID_SOCKET;
    e->acceptArmed = true;
    if (!e->listening) return Fail(WSAEINVAL), INVALID_SOCKET;
    if (Counted(NetState().acceptCalls, NetState().faults.failAcceptAt)) return Fail(WSAENOBUFS), INVALID_SOCKET;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = ::accept4(e->fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return FailErrno(), INVALID_SOCKET;
    if (address && length && *length >= int(sizeof(SOCKADDR_IN))) {
        std::memset(address, 0, sizeof *address);
        address->sin_family = AF_INET_;
        address->sin_port = peer.sin_port;
        address->sin_addr = peer.sin_addr.s_addr;
        *length = sizeof(SOCKADDR_IN);
    }
    SOCKET n = NetState().next++;
    Entry& ne = NetState().sockets[n];
    ne.fd = fd;
    ne.connected = true;
    ne.writeArmed = true;
    return n;
}

namespace {

// The connected socket a transfer of `length` bytes at `buffer` goes
// through, and in `n` how many of them go at most (a test may cap it); null,
// with the socket error set, when the call is refused.
Entry* TransferEntry(SOCKET s, const void* buffer, int length, int cap, int* n) {
    Entry* e = Find(s);
    int error = !e ? WSAENOTSOCK : length < 0 || (!buffer && length > 0) ? WSAEFAULT : !e->connected ? WSAENOTCONN : 0;
    if (error) {
        Fail(error);
        return nullptr;
    }
    *n = cap > 0 ? std::min(length, cap) : length;
    return e;
}

// The buffers of a scattered receive or a gathered send as one message, cut
// where a test's cap on one transfer ends; `held` is the bytes its parts hold.
// Sized for the most buffers a receive takes (a send takes fewer).
struct BufferMessage : NonCopyable {
    iovec parts[kMostRecvBuffers];
    msghdr header{};
    size_t held = 0;

    BufferMessage(const WSABUF* buffers, uint32_t count, int cap) {
        size_t room = cap > 0 ? size_t(cap) : SIZE_MAX;
        uint32_t used = 0;
        for (uint32_t i = 0; i < count && room > 0; ++i) {
            size_t n = std::min<size_t>(buffers[i].len, room);
            parts[used++] = iovec{buffers[i].buf, n};
            room -= n;
            held += n;
        }
        header.msg_iov = parts;
        header.msg_iovlen = used;
    }
};

}  // namespace

int recv(SOCKET s, char* buffer, int length, int flags) {
    int n = 0;
    Entry* e = TransferEntry(s, buffer, length, NetState().faults.recvCap, &n);
    if (!e) return SOCKET_ERROR;
    bool peek = (flags & MSG_PEEK_) != 0;
    e->readArmed = true;
    ssize_t got = ::recv(e->fd, buffer, size_t(n), peek ? MSG_PEEK : 0);
    if (got < 0) {
        if (errno == EAGAIN && !peek) e->drained = true;
        return FailErrno();
    }
    if (got > 0 && !peek) e->readTaken = true;
    if (!peek && got < n) e->drained = true;  // a stream socket gives less only when it holds no more
    return int(got);
}

int WSARecv(SOCKET s, WSABUF* buffers, uint32_t count, uint32_t* received, uint32_t* flags, void* overlapped, void*) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (!buffers || !received || overlapped || count > kMostRecvBuffers) return Fail(WSAEINVAL);
    if (!e->connected) return Fail(WSAENOTCONN);
    BufferMessage m(buffers, count, NetState().faults.recvCap);
    e->readArmed = true;
    ssize_t got = ::recvmsg(e->fd, &m.header, 0);
    if (got < 0) {
        if (errno == EAGAIN) e->drained = true;
        return FailErrno();
    }
    if (got > 0) e->readTaken = true;
    if (size_t(got) < m.held) e->drained = true;
    *received = uint32_t(got);
    if (flags) *flags = 0;
    return 0;
}

bool SocketDrained(SOCKET s) {
    Entry* e = Find(s);
    return e && e->drained;
}

int64_t SocketReceiveCeiling() {
    static const int64_t ceiling = [] {
        // The third figure of tcp_rmem is what a receive buffer may grow to.
        int64_t most = int64_t(6) << 20;
        if (FILE* f = std::fopen("/proc/sys/net/ipv4/tcp_rmem", "r")) {
            long long low = 0, normal = 0, high = 0;
            if (std::fscanf(f, "%lld %lld %lld", &low, &normal, &high) == 3 && high > 0) most = high;
            std::fclose(f);
        }
        return std::max<int64_t>(most, int64_t(1) << 20);
    }();
    return ceiling;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    int n = 0;
    Entry* e = TransferEntry(s, buffer, length, NetState().faults.sendCap, &n);
    if (!e) return SOCKET_ERROR;
    ssize_t sent = ::send(e->fd, buffer, size_t(n), MSG_NOSIGNAL);
    if (sent < 0) {
        if (errno == EAGAIN) e->writeArmed = true;
        return FailErrno();
    }
    if (sent < length) e->writeArmed = true;
    return int(sent);
}

int WSASend(SOCKET s, WSABUF* buffers, uint32_t count, uint32_t* sent, uint32_t, void* overlapped, void*) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (!buffers || !sent || overlapped || count > 16) return Fail(WSAEINVAL);
    if (!e->connected) return Fail(WSAENOTCONN);
    BufferMessage m(buffers, count, NetState().faults.sendCap);
    size_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += buffers[i].len;
    ssize_t n = ::sendmsg(e->fd, &m.header, MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EAGAIN) e->writeArmed = true;
        return FailErrno();
    }
    if (size_t(n) < total) e->writeArmed = true;
    *sent = uint32_t(n);
    return 0;
}

int shutdown(SOCKET s, int how) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    int h = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
    if (::shutdown(e->fd, h) != 0) return FailErrno();
    return 0;
}

int closesocket(SOCKET s) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    DropQueued(s, *e);
    if (e->events) --NetState().selected;
    ::close(e->fd);
    NetState().sockets.erase(s);
    return 0;
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events) {
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (Counted(NetState().selectCalls, NetState().faults.failSelectAt)) return Fail(WSAEINVAL);
    if (events && (!window || !IsWindow(window))) return Fail(WSAEINVAL);
    DropQueued(s, *e);
    if (e->events) --NetState().selected;
    e->window = events ? window : nullptr;
    e->message = events ? message : 0;
    e->events = events;
    if (events) ++NetState().selected;
    // A new selection reports every condition that holds now.
    e->readArmed = true;
    e->readTaken = false;
    e->postedAvail = 0;
    e->drained = false;
    e->acceptArmed = true;
    e->writeArmed = e->connected;
    return 0;
}

void PollSelectedSockets() {
    SocketLayer& st = NetState();
    if (st.selected == 0 || st.hold > 0) return;
    // Kept between polls: this runs on every look at the queue.
    static std::vector<pollfd> fds;
    static std::vector<SOCKET> ids;
    fds.clear();
    ids.clear();
    for (auto& [s, e] : st.sockets) {
        if (!e.events || !e.window) continue;
        if (!e.listening && !e.connecting && !e.connected) continue;
        short want = POLLIN | POLLRDHUP;
        if (e.connecting || e.writeArmed) want |= POLLOUT;
        fds.push_back(pollfd{e.fd, want, 0});
        ids.push_back(s);
    }
    if (fds.empty()) return;
    if (::poll(fds.data(), fds.size(), 0) < 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
        Entry* e = Find(ids[i]);  // an earlier post cannot close it, but stay safe
        if (e) PollOne(ids[i], *e, fds[i].revents);
    }
}

namespace {

// Socket events become messages at every look at the queue; a dispatched
// socket message marks its event as being handled until the procedure
// returns.
const bool kPolled = RegisterQueuePoller(kSocketPollRank, PollSelectedSockets);
const bool kWatched = RegisterDispatchWatcher(kSocketWatchRank, SocketMessageDispatching);

}  // namespace

SocketPollHold::SocketPollHold() { ++NetState().hold; }
SocketPollHold::~SocketPollHold() { --NetState().hold; }

void SocketMessageDispatching(const MSG& m, bool begin) {
    if (NetState().sockets.empty()) return;
    Entry* e = Find(m.wParam);
    if (!e || e->window != m.hwnd || e->message != m.message || !e->message) return;
    unsigned bit = LOWORD(uintptr_t(m.lParam));
    if (begin) {
        e->dispatching |= bit;
    } else {
        e->dispatching &= ~bit;
        e->queued &= ~bit;
    }
}

HOSTENT* gethostbyname(const char* name) {
    SocketLayer& st = NetState();
    if (!name) return Fail(WSAEFAULT), nullptr;
    if (st.faults.failLookups) return Fail(WSAHOST_NOT_FOUND), nullptr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return Fail(WSAHOST_NOT_FOUND), nullptr;
    st.hostAddress = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    std::snprintf(st.hostName, sizeof st.hostName, "%s", name);
    st.hostAddressList[0] = reinterpret_cast<char*>(&st.hostAddress);
    st.hostAddressList[1] = nullptr;
    st.host.h_name = st.hostName;
    st.host.h_aliases = st.noAliases;
    st.host.h_addrtype = AF_INET_;
    st.host.h_length = 4;
    st.host.h_addr_list = st.hostAddressList;
    return &st.host;
}

uint32_t inet_addr(const char* text) {
    if (!text) return INADDR_NONE_;
    in_addr a{};
    if (::inet_aton(text, &a) == 0) return INADDR_NONE_;
    return a.s_addr;
}

// The C library makes these macros; ours are functions.
#undef htons
#undef ntohs
uint16_t htons(uint16_t v) { return uint16_t(v >> 8 | v << 8); }
uint16_t ntohs(uint16_t v) { return uint16_t(v >> 8 | v << 8); }

void OwnInterfaceIPv4(uint8_t out[4]) {
    uint32_t found = 0;
    bool loopback = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
            if (i->ifa_flags & IFF_LOOPBACK) {
                loopback = true;
                continue;
            }
            found = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
            break;
        }
        freeifaddrs(list);
    }
    if (!found && loopback) found = ::htonl(INADDR_LOOPBACK);
    std::memcpy(out, &found, 4);
}

void SetSocketFaults(const SocketFaults& faults) {
    SocketLayer& st = NetState();
    st.faults = faults;
    st.socketCalls = st.bindCalls = st.listenCalls = st.acceptCalls = st.selectCalls = st.ringGrowths = 0;
}

void ClearSocketFaults() { SetSocketFaults(SocketFaults{}); }

bool TakeRingGrowthFault() { return Counted(NetState().ringGrowths, NetState().faults.failRingGrowthAt); }

}  // namespace platform
