// The socket layer's events as window messages, seen by a window of the
// test: FD_CONNECT once (with the refusal's error), FD_WRITE after connecting
// and again only after a send that did not take everything, FD_READ once per
// take or arrival and never a second one while one is queued or dispatched,
// FD_CLOSE once after that look's FD_READ, FD_ACCEPT while a connection is
// pending and again after each accept; queued events dropped by a close or a
// new selection; SOCKET values never handed out twice; no SIGPIPE.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "network_fixture.h"
#include "platform/net/winsock.h"
#include "platform/window/window.h"

namespace pf = platform;

namespace {

constexpr unsigned kMessage = 0x505;

struct Event {
    pf::SOCKET socket;
    int event;
    int error;
};

std::vector<Event> g_events;
// Runs inside the dispatch of an FD_READ when set.
std::function<void(pf::SOCKET)> g_onRead;

pf::LRESULT ProbeProc(pf::HWND w, pf::UINT message, pf::WPARAM wParam, pf::LPARAM lParam) {
    if (message != kMessage) return pf::DefWindowProcA(w, message, wParam, lParam);
    g_events.push_back({wParam, pf::LOWORD(uintptr_t(lParam)), pf::HIWORD(uintptr_t(lParam))});
    if (pf::LOWORD(uintptr_t(lParam)) == pf::FD_READ && g_onRead) g_onRead(wParam);
    return 0;
}

class SocketEvents : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        g_events.clear();
        g_onRead = nullptr;
        pf::WSADATA data;
        ASSERT_EQ(pf::WSAStartup(0x0101, &data), 0);
        pf::WNDCLASSA wc{};
        wc.lpfnWndProc = ProbeProc;
        wc.lpszClassName = "SocketEventProbe";
        ASSERT_NE(pf::RegisterClassA(&wc), 0);
        window_ = pf::CreateWindowExA(0, "SocketEventProbe", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        listener_ = PlainListener(&port_);
    }
    void TearDown() override {
        g_onRead = nullptr;
        ::close(listener_);
        pf::DestroyWindow(window_);
        pf::UnregisterClassA("SocketEventProbe", nullptr);
        pf::WSACleanup();
        NetworkTest::TearDown();
    }
    // Every look at the queue polls the selected sockets; n looks, each
    // dispatching what is there.
    void Look(int n = 1) {
        for (int i = 0; i < n; ++i) {
            pf::MSG m;
            while (pf::PeekMessageA(&m, window_, 0, 0, pf::PM_REMOVE)) pf::DispatchMessageA(&m);
        }
    }
    int Count(pf::SOCKET s, int event) const {
        int n = 0;
        for (const Event& e : g_events) n += e.socket == s && e.event == event;
        return n;
    }
    // Messages for s waiting in the queue now (looked at without removing).
    int Queued(pf::SOCKET s) {
        int n = 0;
        std::vector<pf::MSG> taken;
        pf::MSG m;
        while (pf::PeekMessageA(&m, window_, 0, 0, pf::PM_REMOVE)) {
            n += m.wParam == s;
            taken.push_back(m);
        }
        for (const pf::MSG& t : taken) pf::PostMessageA(t.hwnd, t.message, t.wParam, t.lParam);
        return n;
    }
    pf::SOCKADDR_IN Address(int port) const {
        pf::SOCKADDR_IN sa{};
        sa.sin_family = pf::AF_INET_;
        sa.sin_port = htons(uint16_t(port));
        sa.sin_addr = htonl(INADDR_LOOPBACK);
        return sa;
    }
    // A selected connection of the layer to the test's listener, connected,
    // its first events taken; *peer: the test's end.
    pf::SOCKET Connected(int* peer) {
        pf::SOCKET s = pf::socket(pf::AF_INET_, pf::SOCK_STREAM_, pf::IPPROTO_TCP_);
        pf::WSAAsyncSelect(s, window_, kMessage, pf::FD_READ | pf::FD_WRITE | pf::FD_CONNECT | pf::FD_CLOSE);
        pf::SOCKADDR_IN sa = Address(port_);
        pf::connect(s, &sa, sizeof sa);
        *peer = ::accept(listener_, nullptr, nullptr);
        timeval tv{5, 0};
        ::setsockopt(*peer, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        PumpUntil([&] {
            Look();
            return Count(s, pf::FD_WRITE) == 1;
        });
        return s;
    }

    pf::HWND window_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
};

}  // namespace

TEST_F(SocketEvents, ConnectIsReportedOnceWithItsErrorAndWritingFollowsASuccess) {
    pf::SOCKET s = pf::socket(pf::AF_INET_, pf::SOCK_STREAM_, pf::IPPROTO_TCP_);
    ASSERT_EQ(pf::WSAAsyncSelect(s, window_, kMessage, 0x33), 0);
    pf::SOCKADDR_IN sa = Address(port_);
    int r = pf::connect(s, &sa, sizeof sa);
    EXPECT_TRUE(r == 0 || pf::WSAGetLastError() == pf::WSAEWOULDBLOCK) << "a connect in progress would block";
    int peer = ::accept(listener_, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        Look();
        return Count(s, pf::FD_WRITE) > 0;
    }));
    Look(20);
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].event, pf::FD_CONNECT);
    EXPECT_EQ(g_events[0].error, 0);
    EXPECT_EQ(Count(s, pf::FD_CONNECT), 1);
    EXPECT_EQ(Count(s, pf::FD_WRITE), 1) << "writing is reported once while nothing was sent";
    EXPECT_EQ(Count(s, pf::FD_READ) + Count(s, pf::FD_CLOSE), 0);
    pf::closesocket(s);
    ::close(peer);

    pf::SOCKET refused = pf::socket(pf::AF_INET_, pf::SOCK_STREAM_, pf::IPPROTO_TCP_);
    pf::WSAAsyncSelect(refused, window_, kMessage, 0x33);
    sa = Address(FreePort());
    pf::connect(refused, &sa, sizeof sa);
    ASSERT_TRUE(PumpUntil([&] {
        Look();
        return Count(refused, pf::FD_CONNECT) > 0;
    }));
    Look(20);
    EXPECT_EQ(Count(refused, pf::FD_CONNECT), 1);
    EXPECT_EQ(g_events.back().error, pf::WSAECONNREFUSED);
    EXPECT_EQ(Count(refused, pf::FD_WRITE), 0);
    pf::closesocket(refused);
}

TEST_F(SocketEvents, ReadIsPostedOncePerTakeOrArrivalAndNeverTwiceAtOnce) {
    int peer = -1;
    pf::SOCKET s = Connected(&peer);
    ASSERT_TRUE(SendAll(peer, "abcdefgh"));
    ASSERT_TRUE(PumpUntil([&] { return Queued(s) == 1; }));
    EXPECT_EQ(Queued(s), 1) << "no second FD_READ while one is queued";
    Look(10);
    EXPECT_EQ(Count(s, pf::FD_READ), 1) << "bytes waiting but not taken: one event";

    char buf[16];
    ASSERT_EQ(pf::recv(s, buf, 3, 0), 3);
    Look(10);
    EXPECT_EQ(Count(s, pf::FD_READ), 2) << "a take with bytes left: one more";

    // Peeks alone re-arm the event but bring nothing new: the events stop.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(pf::recv(s, buf, 5, pf::MSG_PEEK_), 5);
        Look();
    }
    int afterPeeks = Count(s, pf::FD_READ);
    EXPECT_LE(afterPeeks, 3);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(pf::recv(s, buf, 5, pf::MSG_PEEK_), 5);
        Look();
    }
    EXPECT_EQ(Count(s, pf::FD_READ), afterPeeks) << "a peek that finds what it found before posts nothing";
    // More arriving after a peek is news.
    ASSERT_TRUE(SendAll(peer, "ij"));
    ASSERT_TRUE(PumpUntil([&] {
        Look();
        return Count(s, pf::FD_READ) == afterPeeks + 1;
    }));

    // A look made inside the event's own work posts no second one for the
    // socket, although the work took bytes and more wait.
    g_onRead = [&](pf::SOCKET which) {
        char one;
        pf::recv(which, &one, 1, 0);
        pf::PeekMessageA(nullptr, window_, 0, 0, pf::PM_NOREMOVE);
        EXPECT_EQ(Queued(which), 0);
    };
    ASSERT_EQ(pf::recv(s, buf, 1, pf::MSG_PEEK_), 1);  // re-arms the event
    ASSERT_TRUE(SendAll(peer, "kl"));
    int before = Count(s, pf::FD_READ);
    ASSERT_TRUE(PumpUntil([&] {
        Look();
        return Count(s, pf::FD_READ) > before;
    }));
    g_onRead = nullptr;
    // Everything taken: no event while nothing waits.
    while (pf::recv(s, buf, sizeof buf, 0) > 0) {}
    Look(3);
    int drained = Count(s, pf::FD_READ);
    Look(10);
    EXPECT_EQ(Count(s, pf::FD_READ), drained);
    pf::closesocket(s);
    ::close(peer);
}

TEST_F(SocketEvents, CloseComesOnceAfterThatLooksReadAndCarriesAReset) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "orderly close");
        g_events.clear();
        int peer = -1;
        pf::SOCKET s = Connected(&peer);
        if (reset) {
            linger l{1, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        } else {
            ASSERT_TRUE(SendAll(peer, "xy"));
        }
        ::close(peer);
        ASSERT_TRUE(PumpUntil([&] {
            Look();
            return Count(s, pf::FD_CLOSE) > 0;
        }));
        Look(20);
        EXPECT_EQ(Count(s, pf::FD_CLOSE), 1);
        EXPECT_EQ(g_events.back().event, pf::FD_CLOSE) << "the close comes after that look's read";
        EXPECT_EQ(g_events.back().error, reset ? pf::WSAECONNRESET : 0);
        if (!reset) {
            EXPECT_EQ(Count(s, pf::FD_READ), 1);
        }
        pf::closesocket(s);
    }
}

TEST_F(SocketEvents, WritingIsReportedAgainOnlyAfterASendThatDidNotTakeAll) {
    int peer = -1;
    pf::SOCKET s = Connected(&peer);
    std::string chunk(1 << 20, 'w');
    // Fill the buffers until a send takes less than it was given.
    int sent = 0;
    for (int i = 0; i < 512; ++i) {
        sent = pf::send(s, chunk.data(), int(chunk.size()), 0);
        if (sent < int(chunk.size())) break;
    }
    ASSERT_LT(sent, int(chunk.size()));
    Look(10);
    EXPECT_EQ(Count(s, pf::FD_WRITE), 1) << "nothing moved yet";
    // The peer takes everything; then there is room again.
    char sink[65536];
    for (;;) {
        pollfd p{peer, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) break;
        if (::recv(peer, sink, sizeof sink, 0) <= 0) break;
    }
    ASSERT_TRUE(PumpUntil([&] {
        Look();
        return Count(s, pf::FD_WRITE) == 2;
    }));
    Look(10);
    EXPECT_EQ(Count(s, pf::FD_WRITE), 2);
    // A peer gone: sends fail with the reset, no signal ends the program.
    ::close(peer);
    int last = 0;
    for (int i = 0; i < 100 && last != pf::SOCKET_ERROR; ++i) {
        last = pf::send(s, chunk.data(), 1000, 0);
        Look();
    }
    EXPECT_EQ(last, pf::SOCKET_ERROR);
    EXPECT_EQ(pf::WSAGetLastError(), pf::WSAECONNRESET);
    pf::closesocket(s);
}

TEST_F(SocketEvents, AcceptIsPostedWhileAConnectionWaitsAndAgainAfterEachAccept) {
    pf::SOCKET l = pf::socket(pf::AF_INET_, pf::SOCK_STREAM_, pf::IPPROTO_TCP_);
    int port = FreePort();
    pf::SOCKADDR_IN sa = Address(port);
    ASSERT_EQ(pf::bind(l, &sa, sizeof sa), 0);
    ASSERT_EQ(pf::listen(l, 5), 0);
    ASSERT_EQ(pf::WSAAsyncSelect(l, window_, kMessage, 0x2B), 0);
    Look(5);
    EXPECT_EQ(Count(l, pf::FD_ACCEPT), 0);
    int a = PlainConnect(port), b = PlainConnect(port);
    ASSERT_TRUE(PumpUntil([&] {
        Look();
        return Count(l, pf::FD_ACCEPT) == 1;
    }));
    Look(10);
    EXPECT_EQ(Count(l, pf::FD_ACCEPT), 1) << "not re-armed before an accept";
    pf::SOCKET first = pf::accept(l, nullptr, nullptr);
    ASSERT_NE(first, pf::INVALID_SOCKET);
    ASSERT_TRUE(PumpUntil([&] {
        Look();
        return Count(l, pf::FD_ACCEPT) == 2;
    }));
    pf::SOCKET second = pf::accept(l, nullptr, nullptr);
    ASSERT_NE(second, pf::INVALID_SOCKET);
    Look(10);
    EXPECT_EQ(Count(l, pf::FD_ACCEPT), 2) << "nothing pending";
    for (pf::SOCKET s : {first, second, l}) pf::closesocket(s);
    ::close(a);
    ::close(b);
}

TEST_F(SocketEvents, CloseAndNewSelectionDropQueuedEventsAndValuesAreNotReused) {
    int peer = -1;
    pf::SOCKET s = Connected(&peer);
    ASSERT_TRUE(SendAll(peer, "queued"));
    ASSERT_TRUE(PumpUntil([&] { return Queued(s) == 1; }));
    ASSERT_EQ(pf::WSAAsyncSelect(s, window_, 0, 0), 0);
    EXPECT_EQ(Queued(s), 0) << "deselecting drops the queued event";
    Look(5);
    EXPECT_EQ(Count(s, pf::FD_READ), 0);
    ASSERT_EQ(pf::WSAAsyncSelect(s, window_, kMessage, pf::FD_READ), 0);
    ASSERT_TRUE(PumpUntil([&] { return Queued(s) == 1; })) << "a new selection reports what holds";
    std::set<pf::SOCKET> seen{s};
    ASSERT_EQ(pf::closesocket(s), 0);
    EXPECT_EQ(Queued(s), 0) << "closing drops the queued event";
    ::close(peer);
    // Descriptors come back at once; the values do not.
    for (int i = 0; i < 20; ++i) {
        pf::SOCKET n = pf::socket(pf::AF_INET_, pf::SOCK_STREAM_, pf::IPPROTO_TCP_);
        EXPECT_TRUE(seen.insert(n).second) << n;
        pf::closesocket(n);
    }
    char b;
    EXPECT_EQ(pf::recv(s, &b, 1, 0), pf::SOCKET_ERROR);
    EXPECT_EQ(pf::WSAGetLastError(), pf::WSAENOTSOCK);
}

// A listener's port left in TIME_WAIT by a connection this side closed first
// binds again; a live listener on it still refuses.
TEST_F(NetworkTest, ListenPortInTimeWaitBindsAgain) {
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    int fd = PlainConnect(port);
    int h = -1;
    ASSERT_TRUE(PumpUntil([&] { return (h = TakeNewAcceptedSocket()) != -1; }));
    EXPECT_EQ(CloseNetWorkSocket(h), 0);  // this side closes first
    char b;
    EXPECT_EQ(::recv(fd, &b, 1, 0), 0);
    ::close(fd);
    ASSERT_EQ(EndNetWorkListen(), 0);
    EXPECT_EQ(StartNetWorkListen(port), 0);
    int other = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    int one = 1;
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    EXPECT_NE(::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "the live listener keeps its port";
    ::close(other);
}
