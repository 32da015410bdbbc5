// Helpers of the network tests: the library started headless in a fresh
// directory, plain blocking sockets of the test's own on loopback, and waits
// that pump the library a bounded number of times.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "movra.h"
#include "platform/net/socket_faults.h"
#include "support/core_fixture.h"

inline int Loopback() {
    int a;
    uint8_t b[4] = {127, 0, 0, 1};
    std::memcpy(&a, b, 4);
    return a;
}

// A blocking socket of the test listening on 127.0.0.1 at a port the system
// picks (stored in *port), with `backlog` connections let wait.
inline int PlainListener(int* port, int backlog = 8) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    ::listen(fd, backlog);
    return fd;
}

// A port nobody listens on now (taken, read back, closed).
inline int FreePort() {
    int port = 0;
    ::close(PlainListener(&port, 1));
    return port;
}

// A blocking socket of the test connected to 127.0.0.1:port (-1 on failure),
// reads bounded by a time-out so no test can hang on it.
inline int PlainConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool SendAll(int fd, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

// Reads exactly n bytes (fewer when the peer closes or 5 s pass).
inline std::string RecvExactly(int fd, size_t n) {
    std::string out;
    char buf[65536];
    while (out.size() < n) {
        ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.append(buf, size_t(got));
    }
    return out;
}

inline int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

inline std::string Frame(const std::string& payload) {
    uint32_t n = uint32_t(payload.size());
    std::string h(4, '\0');
    for (int i = 0; i < 4; ++i) h[size_t(i)] = char(n >> (8 * i));
    return h + payload;
}

// Pumps until the condition holds; false after 20 s of real time.
inline bool PumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PumpMessages();
    }
    return true;
}

class NetworkTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        platform::ClearSocketFaults();
        ChangeWindowMode(1);
        ASSERT_EQ(StartUpLibrary(), 0);
    }
    void TearDown() override {
        platform::ClearSocketFaults();
        ShutDownLibrary();
        TempDirTest::TearDown();
    }
    std::string CleanLog() const { return WithoutStamps(Log()); }
};
