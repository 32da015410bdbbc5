// Sockets on loopback through the public calls: start-up and shutdown, a
// listener connecting to itself framed and raw, a plain socket of the test
// as frame peer (split headers, empty frames, a close mid-frame, capped
// calls, a burst of small frames), the record table full, lost connections,
// handles of closed records, lookups and the faults of each failure path.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "network_fixture.h"
#include "platform/window/window.h"

namespace pf = platform;

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

// Reads everything a framed or raw socket has until `want` bytes came.
std::string ReadAll(int handle, size_t want) {
    std::string got;
    char buf[65536];
    PumpUntil([&] {
        int n = QueryNetWorkReceivable(handle);
        if (QueryFramedProtocolUse() == 1 || n > 1) {
            if (n > 0) {
                int take = std::min(n, int(sizeof buf));
                if (ReadNetWorkData(handle, buf, take) == 0) got.append(buf, size_t(take));
            }
        }
        return got.size() >= want;
    });
    return got;
}

std::string ReadRaw(int handle, size_t want) {
    std::string got;
    char buf[65536];
    PumpUntil([&] {
        int n = ReadNetWorkData(handle, buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
        return got.size() >= want || n == 0;
    });
    return got;
}

// Writes all of data (raw sends may take part of it).
bool WriteAll(int handle, const std::string& data, bool framed) {
    if (framed) return WriteNetWorkData(handle, data.data(), int(data.size())) == 0;
    size_t at = 0;
    return PumpUntil([&] {
        int n = WriteNetWorkData(handle, data.data() + at, int(data.size() - at));
        if (n > 0) at += size_t(n);
        return at == data.size();
    });
}

int AcceptOne() {
    int h = -1;
    PumpUntil([&] { return (h = TakeNewAcceptedSocket()) != -1; });
    return h;
}

}  // namespace

TEST_F(NetworkTest, StartsLazilyOnceAndShutsDownToDefaultsAndStartsAgain) {
    EXPECT_EQ(CheckNetWorkConnected(9 << 27), -1);
    EXPECT_EQ(TakeLostSocket(), -1);
    EXPECT_EQ(TakeNewAcceptedSocket(), -1);
    EXPECT_EQ(CountOf(Log(), "ネットワーク関連を初期化します"), 0) << "queries must not start the network";

    SetNetWorkFraming(0);
    SetCloseAfterLoss(0);
    unsigned char a[4] = {};
    ASSERT_EQ(GetHostIPv4("127.0.0.1", a), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a), 4), std::string("\x7f\0\0\x01", 4));
    EXPECT_EQ(StartUpNetWork(nullptr), 0);
    int own = 0;
    EXPECT_EQ(QueryOwnIPv4(&own), 0);
    EXPECT_EQ(StartUpNetWork(nullptr), 0) << "already started";
    ShutDownNetWork();
    EXPECT_EQ(QueryNetWorkFraming(), 1);
    EXPECT_EQ(QueryCloseAfterLoss(), 1);
    ASSERT_EQ(StartUpNetWork(nullptr), 0) << "a second start in one process";
    ShutDownNetWork();
    std::string once =
        "ネットワーク関連を初期化します\n初期化を完了しました \n"
        "ネットワーク関連の終了処理を行います \nネットワーク関連の終了処理は完了しました\n";
    EXPECT_EQ(CountOf(CleanLog(), once), 2) << CleanLog();
}

TEST_F(NetworkTest, FailedStartUndoesItselfAndTheNextStartWorks) {
    pf::WNDCLASSA wc{};
    wc.lpfnWndProc = pf::DefWindowProcA;
    wc.lpszClassName = "WinSockProc";
    ASSERT_NE(pf::RegisterClassA(&wc), 0);
    EXPECT_EQ(StartUpNetWork(nullptr), -1);
    EXPECT_EQ(StartNetWorkListen(FreePort()), -1);
    EXPECT_NE(CleanLog().find("\tネットワーク処理用の子ウインドウクラスの登録に失敗しました\n"), std::string::npos)
        << CleanLog();
    ASSERT_TRUE(pf::UnregisterClassA("WinSockProc", nullptr));
    EXPECT_EQ(StartUpNetWork(nullptr), 0);
    // The indentation came back after each try.
    EXPECT_NE(CleanLog().find("\n初期化を完了しました \n"), std::string::npos);
}

class SelfConnection : public NetworkTest, public ::testing::WithParamInterface<int> {};

TEST_P(SelfConnection, ListenerConnectsToItselfAndBytesCrossBothWays) {
    bool framed = GetParam() == 1;
    SetNetWorkFraming(framed ? 1 : 0);
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    EXPECT_EQ(StartNetWorkListen(port), -1) << "already listening";
    int h = OpenNetWorkSocket(Loopback(), port);
    ASSERT_NE(h, -1);
    EXPECT_EQ(OpenNetWorkSocket(Loopback(), port), h) << "a connected record to the same place is reused";
    int a = AcceptOne();
    ASSERT_NE(a, -1);
    EXPECT_EQ(TakeNewAcceptedSocket(), -1) << "the opened end is never new";
    // The accept runs inside the connect's wait, so it takes its id first.
    EXPECT_EQ(((h >> 16) & 0x7FF) - ((a >> 16) & 0x7FF), 1) << "connect and accept share one id sequence";
    int peer = 0;
    ASSERT_EQ(QuerySocketPeerIPv4(a, &peer), 0);
    EXPECT_EQ(peer, Loopback());

    std::string there = RandomBytes(300000, 1), back = RandomBytes(70000, 2);
    ASSERT_TRUE(WriteAll(h, there, framed));
    EXPECT_EQ(framed ? ReadAll(a, there.size()) : ReadRaw(a, there.size()), there);
    ASSERT_TRUE(WriteAll(a, back, framed));
    EXPECT_EQ(framed ? ReadAll(h, back.size()) : ReadRaw(h, back.size()), back);

    EXPECT_EQ(CloseNetWorkSocket(h), 0);
    EXPECT_EQ(CheckNetWorkConnected(h), -1) << "a closed handle is refused";
    EXPECT_TRUE(PumpUntil([&] { return CheckNetWorkConnected(a) != 1; }));
    EXPECT_EQ(EndNetWorkListen(), 0);
    EXPECT_EQ(EndNetWorkListen(), -1);
}

INSTANTIATE_TEST_SUITE_P(FramedAndRaw, SelfConnection, ::testing::Values(1, 0));

TEST_F(NetworkTest, PlainSocketIsAFramePeerInEveryCut) {
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    int fd = PlainConnect(port);
    ASSERT_GE(fd, 0);
    int h = AcceptOne();
    ASSERT_NE(h, -1);

    // A header and payload one byte at a time, with an empty frame between.
    std::string stream = Frame("hello") + Frame("") + Frame("world!");
    for (char c : stream) {
        ASSERT_TRUE(SendAll(fd, std::string(1, c)));
        PumpMessages();
    }
    EXPECT_EQ(ReadAll(h, 11), "helloworld!");

    // 20 000 frames of 10 bytes in one burst.
    std::string burst, payload;
    for (int i = 0; i < 20000; ++i) {
        std::string p = std::to_string(1000000000 + i);
        burst += Frame(p);
        payload += p;
    }
    ASSERT_TRUE(SendAll(fd, burst));
    EXPECT_EQ(ReadAll(h, payload.size()), payload);

    // Sends and receives capped at 3 bytes a call, in both directions.
    pf::SocketFaults caps;
    caps.sendCap = 3;
    caps.recvCap = 3;
    pf::SetSocketFaults(caps);
    std::string capped = RandomBytes(5000, 3);
    ASSERT_TRUE(SendAll(fd, Frame(capped)));
    EXPECT_EQ(ReadAll(h, capped.size()), capped);
    ASSERT_EQ(WriteNetWorkData(h, "abc", 3), 0);
    ASSERT_EQ(WriteNetWorkData(h, "defg", 4), 0);
    ASSERT_TRUE(PumpUntil([&] { return QueryNetWorkUnsent(h) == 0; }));
    pf::ClearSocketFaults();
    std::string out = RecvExactly(fd, 4);
    ASSERT_EQ(out.size(), 4u);
    uint32_t n = uint8_t(out[0]) | uint8_t(out[1]) << 8 | uint8_t(out[2]) << 16 | uint32_t(uint8_t(out[3])) << 24;
    std::string rest = RecvExactly(fd, n);
    // Whatever frames the writes became, the payload is the same.
    while (rest.size() < 7) {
        std::string h2 = RecvExactly(fd, 4);
        ASSERT_EQ(h2.size(), 4u);
        rest += RecvExactly(fd, uint8_t(h2[0]));
    }
    EXPECT_EQ(rest, "abcdefg");

    // A close in the middle of a frame: what arrived is readable, the
    // loss is seen, and the record goes at the next pump.
    ASSERT_TRUE(SendAll(fd, Frame("0123456789").substr(0, 4 + 6)));
    ::close(fd);
    EXPECT_TRUE(PumpUntil([&] { return QueryNetWorkReceivable(h) == 6; }));
    char six[6];
    EXPECT_EQ(ReadNetWorkData(h, six, 6), 0);
    EXPECT_EQ(std::string(six, 6), "012345");
    EXPECT_TRUE(PumpUntil([&] { return CheckNetWorkConnected(h) == 0; }));
    PumpMessages();
    EXPECT_EQ(CheckNetWorkConnected(h), -1);
}

// Every pump takes what waits in the socket: a program that only pumps
// until the peer has closed, and reads afterwards, gets a message bigger
// than the socket buffers can hold, and the peer never stalls on it.
TEST_F(NetworkTest, ProgramThatReadsOnlyAfterThePeerClosedGetsTheWholeMessage) {
    SetCloseAfterLoss(0);
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    int fd = PlainConnect(port);
    ASSERT_GE(fd, 0);
    int h = AcceptOne();
    ASSERT_NE(h, -1);
    // A pattern whose period (65537) is no frame's length, so a byte out
    // of place shows.
    const size_t size = size_t(12) << 20;  // well past what the socket buffers hold
    const std::string period = RandomBytes(65537, 9);
    std::string data;
    data.reserve(size + period.size());
    while (data.size() < size) data += period;
    data.resize(size);
    // Frames of 64 KiB, then one of 3 bytes and one of 0.
    std::string stream;
    stream.reserve(size + size / 8192 + 16);
    auto frame = [&](size_t at, size_t n) {
        for (int i = 0; i < 4; ++i) stream += char(uint32_t(n) >> (8 * i));
        stream.append(data, at, n);
    };
    for (size_t at = 0; at + 3 < size; at += 65536) frame(at, std::min<size_t>(65536, size - 3 - at));
    frame(size - 3, 3);
    frame(size, 0);
    std::atomic<bool> sentAll{false};
    std::thread peer([&] {
        sentAll = SendAll(fd, stream);
        ::close(fd);  // a blocked send times out after 5 s
    });
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (CheckNetWorkConnected(h) == 1 && std::chrono::steady_clock::now() < end) PumpMessages();
    peer.join();
    EXPECT_TRUE(sentAll) << "the peer stalled";
    ASSERT_EQ(QueryNetWorkReceivable(h), int(data.size()));
    std::string got(data.size(), '\0');
    EXPECT_EQ(ReadNetWorkData(h, &got[0], int(got.size())), 0);
    EXPECT_TRUE(got == data);
    EXPECT_EQ(QueryNetWorkReceivable(h), 0);
}

TEST_F(NetworkTest, LengthWithTopBitFailsTheRecordAndIsLogged) {
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    int fd = PlainConnect(port);
    int h = AcceptOne();
    ASSERT_NE(h, -1);
    ASSERT_TRUE(SendAll(fd, std::string("\x05\0\0\x80", 4) + "xxxxx"));
    EXPECT_TRUE(PumpUntil([&] { return CheckNetWorkConnected(h) == -1; }));
    EXPECT_NE(CleanLog().find("ネットワークログ。受信したフレームの長さが不正です["), std::string::npos);
    ::close(fd);
}

TEST_F(NetworkTest, HalfAHeaderDoesNotKeepThePumpBusy) {
    SetNetWorkFraming(0);
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    int fd = PlainConnect(port);
    int h = AcceptOne();
    ASSERT_TRUE(SendAll(fd, "ab"));
    char four[4];
    for (int i = 0; i < 50; ++i) {
        PumpMessages();
        PeekNetWorkData(h, four, 4);
    }
    EXPECT_EQ(QueryNetWorkReceivable(h), 1);
    ::close(fd);
}

TEST_F(NetworkTest, FullTableRefusesOnceAndTakesThePendingConnectionWhenARecordFrees) {
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    std::vector<int> plain, accepted;
    for (int i = 0; i < 64; ++i) {
        plain.push_back(PlainConnect(port));
        accepted.push_back(AcceptOne());
        ASSERT_NE(accepted.back(), -1) << i;
    }
    EXPECT_EQ(OpenNetWorkSocket(Loopback(), FreePort()), -1);
    EXPECT_EQ(CountOf(CleanLog(), "ソケットに空きがありません\n"), 1);
    int waiting = PlainConnect(port);
    for (int i = 0; i < 20; ++i) PumpMessages();
    EXPECT_EQ(CountOf(CleanLog(), "空きソケットデータがなかったので accept を拒否しました \n"), 1) << "logged once";
    EXPECT_EQ(CloseNetWorkSocket(accepted[10]), 0);
    int late = AcceptOne();
    ASSERT_NE(late, -1) << "the listener is not deaf after a refusal";
    EXPECT_EQ(late & 0xFFFF, 10);
    EXPECT_EQ(CloseNetWorkSocket(accepted[10]), -1) << "the old handle of a reused record";
    EXPECT_EQ(CheckNetWorkConnected(late), 1);
    for (int fd : plain) ::close(fd);
    ::close(waiting);
}

// Closing a framed socket waits for the frame being received and the bytes
// queued to go only while the peer can still give or take bytes: a silent
// peer mid-frame holds the close a second of the library's clock, a peer
// gone (or a record failed) mid-frame or with bytes unsent lets it close at
// once.
TEST_F(NetworkTest, CloseDrainsWaitOnlyWhileThePeerCanMoveBytes) {
    SetCloseAfterLoss(0);
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    const std::string big(size_t(24) << 20, 'q');
    struct Case {
        const char* name;
        int atLeastMs, belowMs;
    } cases[] = {{"silentMidFrame", 1000, 1500},
                 {"goneMidFrame", 0, 500},
                 {"failedMidFrame", 0, 500},
                 {"goneWithBytesUnsent", 0, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = PlainConnect(port);
        ASSERT_GE(fd, 0);
        int h = AcceptOne();
        ASSERT_NE(h, -1);
        std::string name = c.name;
        if (name == "goneWithBytesUnsent") {
            // More than the sockets hold: the rest stays queued.
            ASSERT_EQ(WriteNetWorkData(h, big.data(), int(big.size())), 0);
            ASSERT_GT(QueryNetWorkUnsent(h), 0);
            ::close(fd);  // unread bytes: the peer resets
        } else {
            if (name == "failedMidFrame") {
                pf::SocketFaults f;
                f.failRingGrowthAt = 1;
                pf::SetSocketFaults(f);
            }
            ASSERT_TRUE(SendAll(fd, Frame("0123456789").substr(0, 4 + 3)));
            if (name == "goneMidFrame") ::close(fd);
        }
        ASSERT_TRUE(PumpUntil([&] {
            if (name == "silentMidFrame") return QueryNetWorkReceivable(h) == 3;
            if (name == "failedMidFrame") return CheckNetWorkConnected(h) == -1;
            return CheckNetWorkConnected(h) == 0;
        }));
        pf::ClearSocketFaults();
        int start = GetMsCounter(0);
        EXPECT_EQ(CloseNetWorkSocket(h), 0);
        PumpMessages();  // the per-frame pump closes a failed record
        int took = GetMsCounter(0) - start;
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, c.belowMs);
        EXPECT_EQ(CheckNetWorkConnected(h), -1);
        if (name != "goneMidFrame" && name != "goneWithBytesUnsent") ::close(fd);
    }
}

// A peer slow but steady holds each drain of a close a second from the
// drain's own start, not longer: one that sends a byte of the frame being
// received every few milliseconds, and one that besides reads the bytes
// queued for it a byte at a time.
TEST_F(NetworkTest, CloseDrainsLastASecondEachFromTheirOwnStartWhileThePeerTrickles) {
    SetCloseAfterLoss(0);
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    const std::string big(size_t(24) << 20, 'q');
    struct Case {
        const char* name;
        bool queued;  // bytes waiting to go, which the peer reads slowly
        int atLeastMs, belowMs;
    } cases[] = {{"tricklingSender", false, 1000, 1500}, {"tricklingSenderAndSlowReader", true, 2000, 2600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = PlainConnect(port);
        ASSERT_GE(fd, 0);
        int h = AcceptOne();
        ASSERT_NE(h, -1);
        ASSERT_TRUE(SendAll(fd, Frame(std::string(100000, 'p')).substr(0, 4 + 10)));
        ASSERT_TRUE(PumpUntil([&] { return QueryNetWorkReceivable(h) == 10; }));
        if (c.queued) {
            ASSERT_EQ(WriteNetWorkData(h, big.data(), int(big.size())), 0);
            ASSERT_GT(QueryNetWorkUnsent(h), 0);
        }
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            for (int i = 0; i < 2000 && !stop; ++i) {
                if (::send(fd, "p", 1, MSG_NOSIGNAL) != 1) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        std::thread reader([&] {
            char b;
            for (int i = 0; c.queued && i < 3000 && !stop; ++i) {
                if (::recv(fd, &b, 1, 0) != 1) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        int start = GetMsCounter(0);
        EXPECT_EQ(CloseNetWorkSocket(h), 0);
        int took = GetMsCounter(0) - start;
        stop = true;
        ::shutdown(fd, SHUT_RDWR);
        sender.join();
        reader.join();
        ::close(fd);
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, c.belowMs);
        EXPECT_EQ(CheckNetWorkConnected(h), -1);
    }
}

class LossReport : public NetworkTest, public ::testing::WithParamInterface<int> {};

TEST_P(LossReport, LostConnectionIsReportedOnceAndClosedOnlyWithCloseAfterLoss) {
    int closeAfterLoss = GetParam();
    SetCloseAfterLoss(closeAfterLoss);
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    int fd = PlainConnect(port);
    ASSERT_TRUE(SendAll(fd, Frame("left")));
    ::close(fd);
    // Lost before anybody asked for new connections: never new, but lost.
    int lost = -1;
    ASSERT_TRUE(PumpUntil([&] { return (lost = TakeLostSocket()) != -1; }));
    EXPECT_EQ(TakeNewAcceptedSocket(), -1);
    EXPECT_EQ(TakeLostSocket(), -1) << "reported once";
    PumpMessages();
    if (closeAfterLoss) {
        EXPECT_EQ(CheckNetWorkConnected(lost), -1);
    } else {
        EXPECT_EQ(CheckNetWorkConnected(lost), 0);
        char b[4];
        EXPECT_EQ(ReadNetWorkData(lost, b, 4), 0);
        EXPECT_EQ(std::string(b, 4), "left");
        EXPECT_EQ(CloseNetWorkSocket(lost), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, LossReport, ::testing::Values(1, 0));

TEST_F(NetworkTest, LookupsAnswerDottedAddressesThemselvesAndNamesFromTheHostsFile) {
    unsigned char a[4] = {};
    ASSERT_EQ(GetHostIPv4("localhost", a), 0);
    EXPECT_EQ(a[0], 127);
    pf::SocketFaults f;
    f.failLookups = true;
    pf::SetSocketFaults(f);
    EXPECT_EQ(GetHostIPv4("localhost", a), -1);
    ASSERT_EQ(GetHostIPv4("10.1.2.3", a), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a), 4), "\x0a\x01\x02\x03");
}

struct FaultCase {
    const char* name;
    pf::SocketFaults faults;
    bool listen;  // else connect
    const char* line;
};

class SocketFault : public NetworkTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SocketFault, LogsItsLineAndLeavesTheRecordFree) {
    const FaultCase& c = GetParam();
    int port = FreePort();
    int plainListener = -1;
    if (!c.listen) {
        ASSERT_EQ(StartNetWorkListen(port), 0);
    }
    if (std::string(c.name) == "bindBusy") {
        plainListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        ASSERT_EQ(::bind(plainListener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        ASSERT_EQ(::listen(plainListener, 1), 0);
    }
    pf::SetSocketFaults(c.faults);
    if (c.listen) {
        EXPECT_EQ(StartNetWorkListen(port), -1);
        pf::ClearSocketFaults();
        if (plainListener >= 0) ::close(plainListener);
        EXPECT_EQ(StartNetWorkListen(port), 0) << "the listen record is free again";
    } else if (std::string(c.name) == "accept") {
        int fd = PlainConnect(port);
        for (int i = 0; i < 5; ++i) PumpMessages();
        int h = AcceptOne();
        EXPECT_NE(h, -1) << "the pending connection is taken at the next event";
        ::close(fd);
    } else {
        SetNetWorkConnectTimeOut(500);
        int before = GetMsCounter(0);
        int target = std::string(c.name) == "refused" ? FreePort() : port;
        EXPECT_EQ(OpenNetWorkSocket(Loopback(), target), -1);
        if (std::string(c.name) == "refused") {
            EXPECT_GE(GetMsCounter(0) - before, 500) << "waits the time-out";
        }
        pf::ClearSocketFaults();
        EXPECT_NE(OpenNetWorkSocket(Loopback(), port), -1);
    }
    EXPECT_NE(CleanLog().find(c.line), std::string::npos) << CleanLog();
}

namespace {
pf::SocketFaults Fault(int pf::SocketFaults::*field, int at) {
    pf::SocketFaults f;
    f.*field = at;
    return f;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketFault,
    ::testing::Values(FaultCase{"socket", Fault(&pf::SocketFaults::failSocketAt, 1), false,
                                "ネットワークログ。WINSOCK.DLLが動作していません、ソケットの作成に失敗しました[10024]"},
                      FaultCase{"select", Fault(&pf::SocketFaults::failSelectAt, 1), false,
                                "ネットワークログ。WSAAsyncSelectでエラーが発生しました[10022]"},
                      FaultCase{"refused", pf::SocketFaults{}, false,
                                "ネットワークログ。127.0.0.1 への接続に失敗しました。\n["},
                      FaultCase{"accept", Fault(&pf::SocketFaults::failAcceptAt, 1), false,
                                "ネットワークログ。acceptに失敗しました[10055]"},
                      FaultCase{"listenSocket", Fault(&pf::SocketFaults::failSocketAt, 1), true,
                                "ネットワークログ。ソケットの作成に失敗しました。WINSOCK.DLLが作動していません[10024]"},
                      FaultCase{"listenSelect", Fault(&pf::SocketFaults::failSelectAt, 1), true,
                                "ネットワークログ。WSAsyncSelectでエラーが発生しました[10022]"},
                      FaultCase{"bindBusy", pf::SocketFaults{}, true, "ネットワークログ。bind出来ません[10048]"},
                      FaultCase{"listen", Fault(&pf::SocketFaults::failListenAt, 1), true,
                                "ネットワークログ。listenを失敗しました[10055]"}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(NetworkTest, RingThatCannotGrowFailsTheRecordAndTheWriter) {
    int port = FreePort();
    ASSERT_EQ(StartNetWorkListen(port), 0);
    int fd = PlainConnect(port);
    int h = AcceptOne();
    pf::SocketFaults f;
    f.failRingGrowthAt = 1;
    pf::SetSocketFaults(f);
    EXPECT_EQ(WriteNetWorkData(h, "x", 1), -1);
    EXPECT_EQ(CheckNetWorkConnected(h), -1);
    PumpMessages();
    EXPECT_EQ(TakeLostSocket(), -1);
    ::close(fd);
}
