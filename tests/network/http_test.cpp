// HTTP transfers over loopback: python's http.server for GET, HEAD and 404;
// a small server thread that records each request byte for byte and plays
// scripted responses (each fault a server can commit); a proxy; the proxy
// setting from http_proxy; and the blocking download with its window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network_fixture.h"
#include "platform/host/headless.h"
#include "platform/window/window.h"

namespace {

// Accepts one connection per response, reads the request (headers and a
// Content-Length body), keeps it, sends the response in pieces and closes.
class ScriptedServer {
public:
    // Binds a loopback listener through PlainListener, which writes its port into the public
    // `port`. It then starts Serve on its own thread at once, so a client can connect as soon as
    // construction returns. A `piece` of 0 sends each response in one piece.
    explicit ScriptedServer(std::vector<std::string> responses, size_t piece = 0)
        : responses_(std::move(responses)), piece_(piece) {
        listener_ = PlainListener(&port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Joining comes first because Serve returns only once every scripted response has been played,
    // or once a 10-second wait for a connection finds none. A test that connects fewer times than
    // there are responses therefore waits here up to 10 s before the listener is closed.
    ~ScriptedServer() {
        thread_.join();
        ::close(listener_);
    }
    // Returns a copy taken under the lock, because the Serve thread may still be appending to
    // requests_.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> l(m_);
        return requests_;
    }
    // Set by PlainListener in the constructor and read by tests to build URLs with Url().
    int port = 0;

private:
    // Plays responses_ in order, one connection for each. For each one it accepts, records the
    // whole request, sends the response (in piece_-sized chunks when piece_ is set), half-closes
    // and drains before closing.
    void Serve() {
        for (const std::string& response : responses_) {
            pollfd p{listener_, POLLIN, 0};
            // A timeout (0) or an error (-1) ends the whole script; any responses not yet reached
            // are never sent.
            if (::poll(&p, 1, 10000) <= 0) return;
            int fd = ::accept(listener_, nullptr, nullptr);
            // With a 5-second SO_RCVTIMEO, recv returns -1 after five silent seconds, so neither
            // ReadRequest nor the drain below can block forever on a client that stops talking.
            timeval tv{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            // The request is stored before any response byte goes out, so once a client has seen
            // its response, Requests() already holds that request.
            std::string request = ReadRequest(fd);
            {
                std::lock_guard<std::mutex> l(m_);
                requests_.push_back(request);
            }
            // With piece_ 0 the step exceeds the size, so the loop runs once; for a 10-byte
            // response, step 11 gives substr(0, 11), the whole text. With piece_ 1, "hello" goes
            // out as five one-byte sends 200 µs apart. An empty response sends nothing, and the
            // client sees only the close.
            size_t step = piece_ ? piece_ : response.size() + 1;
            for (size_t at = 0; at < response.size(); at += step) {
                // If the client has gone, sending stops for this response, but the socket is still
                // shut down and closed below.
                if (!SendAll(fd, response.substr(at, step))) break;
                if (piece_) std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ::shutdown(fd, SHUT_WR);
            // After SHUT_WR has sent the end of stream, whatever the client still sends is read
            // until it closes or the 5-second timeout passes. Closing with unread data waiting
            // could reset the connection before the client has read the response.
            char sink[4096];
            while (::recv(fd, sink, sizeof sink, 0) > 0) {}
            ::close(fd);
        }
    }
    // Gathers bytes until the header block is complete and as many body bytes as its
    // Content-Length names have arrived. It accepts a blank line of CRLF CRLF or of bare LF LF,
    // since the library's POST and HEAD requests use bare LF, as RequestsGoOutByteForByte expects.
    static std::string ReadRequest(int fd) {
        std::string r;
        char buf[65536];
        for (;;) {
            size_t end = r.find("\r\n\r\n");
            size_t endLf = r.find("\n\n");
            // A headEnd of 0 means no header end has been found yet; a real end is always at least
            // 2. For "GET / HTTP/1.0\r\n\r\n", the CRLF pair is found at 14, so headEnd is 18.
            size_t headEnd = end != std::string::npos ? end + 4 : endLf != std::string::npos ? endLf + 2 : 0;
            if (headEnd) {
                size_t cl = r.find("Content-Length: ");
                // Only an occurrence before headEnd counts, so body text cannot set the length.
                // stoul reads the digits after the 16-character prefix: "Content-Length: 13" gives
                // want 13, and the request is returned once r holds headEnd + 13 bytes. The match
                // is case-sensitive and takes the first occurrence.
                size_t want = cl != std::string::npos && cl < headEnd ? std::stoul(r.substr(cl + 16)) : 0;
                if (r.size() >= headEnd + want) return r;
            }
            // A peer close (0) or an error, including the receive timeout (-1), returns whatever
            // has been collected, even if partial.
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return r;
            r.append(buf, size_t(n));
        }
    }
    // One response per expected connection, played in order.
    std::vector<std::string> responses_;
    // Chunk size for sending; 0 sends each response whole.
    size_t piece_;
    int listener_ = -1;
    std::thread thread_;
    // Guards requests_, which the Serve thread writes and Requests reads.
    std::mutex m_;
    std::vector<std::string> requests_;
};

// `path` must begin with '/'; the host is always the IPv4 loopback.
std::string Url(int port, const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

// QueryHttpResult gives -1 while a transfer runs. PumpUntil keeps pumping until it changes, and
// the final value is returned (0 or 2 in these tests).
int WaitResult(int index) {
    PumpUntil([&] { return QueryHttpResult(index) != -1; });
    return QueryHttpResult(index);
}

// Reads the file as raw bytes; a missing file gives an empty string, because the iterator starts
// at end.
std::string FileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One scripted response and the state it must leave. toMemory picks a memory block over the file
// got.bin; result, failure and length are the expected QueryHttpResult, QueryHttpFailure and
// QueryHttpLength; piece goes to ScriptedServer.
struct ResponseCase {
    const char* name;
    std::string response;
    bool toMemory;
    int result;
    int failure;
    int length;
    // Expected memory block or file contents.
    std::string body;  // memory block or file (null block for a failed memory transfer)
    size_t piece;
};

// Each header must already end in CRLF; the added "\r\n" closes the header block.
// Ok("Content-Length: 5\r\n", "hello") gives "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello".
std::string Ok(const std::string& headers, const std::string& body) {
    return "HTTP/1.0 200 OK\r\n" + headers + "\r\n" + body;
}

// Each line is 10 + 25 + 2 = 37 bytes, so 2000 lines make 74000 bytes of headers, more than 64
// KiB; the headersPast64KiB case relies on this.
std::string ManyHeaders(int n) {
    std::string h;
    for (int i = 0; i < n; ++i) h += "X-Filler: 0123456789012345678901234\r\n";
    return h;
}

// Serves one request on `listener`: sends `first`, holds until `go` is set
// (at most `holdMs`), then sends `rest` and closes, so a test can look at a
// transfer half-way.
std::thread HoldingServer(int listener, std::string first, std::string rest, const std::atomic<bool>& go, int holdMs) {
    // `go` is captured by reference, so the caller's atomic must outlive the thread; every caller
    // joins before it leaves scope.
    return std::thread([listener, first, rest, &go, holdMs] {
        pollfd p{listener, POLLIN, 0};
        // Without a connection within ten seconds the thread ends and sends nothing.
        if (::poll(&p, 1, 10000) <= 0) return;
        int fd = ::accept(listener, nullptr, nullptr);
        char buf[4096];
        ::recv(fd, buf, sizeof buf, 0);
        // The request is taken with a single recv of up to 4096 bytes and not parsed; `first`
        // follows at once.
        SendAll(fd, first);
        // Waits in 10 ms steps until `go` is set; a holdMs of 20000 allows up to 2000 steps, about
        // 20 s.
        for (int i = 0; i < holdMs / 10 && !go; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // An empty `rest` sends nothing, so the close alone ends the body.
        SendAll(fd, rest);
        ::close(fd);
    });
}

}  // namespace

class HttpResponse : public NetworkTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(HttpResponse, EndsWithTheResultItsBytesCallFor) {
    const ResponseCase& c = GetParam();
    // The server plays only this case's response, split into c.piece chunks when that is set.
    ScriptedServer server({c.response}, c.piece);
    // A non-null starting value shows that a failed memory transfer writes null into the block
    // itself, rather than leaving it untouched.
    void* block = reinterpret_cast<void*>(1);
    // The file is checked under got.bin, the URL's last path part, not under the second argument.
    int index =
        BeginHttpTransfer(Url(server.port, "/dir/got.bin").c_str(), "ignored", c.toMemory ? &block : nullptr, nullptr);
    ASSERT_GE(index, 0);
    EXPECT_EQ(WaitResult(index), c.result);
    EXPECT_EQ(QueryHttpFailure(index), c.failure);
    EXPECT_EQ(QueryHttpLength(index), c.length);
    if (c.toMemory) {
        if (c.result == 0) {
            ASSERT_NE(block, nullptr);
            // Exactly c.length bytes are compared, because the block holds no terminator.
            EXPECT_EQ(std::string(static_cast<char*>(block), size_t(c.length)), c.body);
        } else {
            EXPECT_EQ(block, nullptr);
        }
        // On failure the block is null, and free(nullptr) does nothing.
        std::free(block);
    } else {
        // In lyingLengthFile the file keeps the five bytes that came, although the transfer
        // failed.
        EXPECT_EQ(FileText("got.bin"), c.body);
    }
    // After closing, the index reports -1, as an unused slot does.
    EXPECT_EQ(CloseHttpTransfer(index), 0);
    EXPECT_EQ(QueryHttpResult(index), -1);
}

// In these cases, failure 1 appears only with the 404; 3 goes with a response ending early; 2 with
// a memory transfer lacking a length; 0 with malformed status, headers or lengths, and also with
// the 500. "Content-Length:5" without its space is not read as a length, so the file takes bytes
// to the close. In the last case "odd line" ends the headers, so the body is the remaining "\r\n"
// plus "body", six bytes, matching the length 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpResponse,
    ::testing::Values(
        ResponseCase{"memory", Ok("Content-Length: 5\r\n", "hello"), true, 0, -1, 5, "hello", 0},
        ResponseCase{"oneByteAtATime", "HTTP/1.1 200 OK\nServer: x\nContent-Length: 5\n\nhello", true, 0, -1, 5,
                     "hello", 1},
        ResponseCase{"file", Ok("Content-Length: 5\r\n", "hello"), false, 0, -1, 5, "hello", 0},
        ResponseCase{"fileStopsAtLength", Ok("Content-Length: 3\r\n", "hello"), false, 0, -1, 3, "hel", 0},
        ResponseCase{"fileToTheClose", Ok("Date: now\r\n", "no length"), false, 0, -1, -1, "no length", 0},
        ResponseCase{"fileToTheCloseSlowly", Ok("", "no length"), false, 0, -1, -1, "no length", 2},
        ResponseCase{"memoryWithoutLength", Ok("", "no length"), true, 2, 2, -1, "", 0},
        ResponseCase{"memoryLengthZero", Ok("Content-Length: 0\r\n", ""), true, 0, -1, 0, "", 0},
        ResponseCase{"notFound", "HTTP/1.0 404 Not Found\r\n\r\n", true, 2, 1, -1, "", 0},
        ResponseCase{"serverError", "HTTP/1.0 500 Oops\r\n\r\n", false, 2, 0, -1, "", 0},
        ResponseCase{"lyingLength", Ok("Content-Length: 100\r\n", "short"), true, 2, 3, 100, "", 0},
        ResponseCase{"lyingLengthFile", Ok("Content-Length: 100\r\n", "short"), false, 2, 3, 100, "short", 0},
        ResponseCase{"hugeClaim", Ok("Content-Length: 2147483647\r\n", "tiny"), true, 2, 3, 2147483647, "", 0},
        ResponseCase{"cutInHeaders", "HTTP/1.0 200 OK\r\nContent-Le", true, 2, 3, -1, "", 0},
        ResponseCase{"cutInStatus", "HTTP/1.0 2", false, 2, 3, -1, "", 0},
        ResponseCase{"nothing", "", true, 2, 3, -1, "", 0},
        ResponseCase{"junkLine", std::string(300, 'j'), true, 2, 0, -1, "", 0},
        ResponseCase{"statusWordTooLong", std::string(130, 'H') + " 200\r\n\r\n", true, 2, 0, -1, "", 0},
        ResponseCase{"longHeaderPassedOver", Ok("X: " + std::string(600, 'x') + "\r\nContent-Length: 2\r\n", "ok"),
                     true, 0, -1, 2, "ok", 0},
        ResponseCase{"headersPast64KiB", Ok(ManyHeaders(2000), "x"), true, 2, 0, -1, "", 0},
        ResponseCase{"negativeLength", Ok("Content-Length: -5\r\n", "x"), true, 2, 0, -1, "", 0},
        ResponseCase{"overlongLength", Ok("Content-Length: 99999999999\r\n", "x"), true, 2, 0, -1, "", 0},
        ResponseCase{"lengthWithJunk", Ok("Content-Length: 5x\r\n", "hello"), true, 2, 0, -1, "", 0},
        ResponseCase{"twoLengthsAgree", Ok("Content-Length: 2\r\nContent-Length: 2\r\n", "ok"), true, 0, -1, 2, "ok",
                     0},
        ResponseCase{"twoLengthsDiffer", Ok("Content-Length: 2\r\nContent-Length: 3\r\n", "ok!"), true, 2, 0, 2, "", 0},
        ResponseCase{"lengthWithoutBlank", Ok("Content-Length:5\r\n", "hello"), false, 0, -1, -1, "hello", 0},
        ResponseCase{"lineWithoutColonEndsHeaders", Ok("Content-Length: 6\r\nodd line\r\n", "body"), true, 0, -1, 6,
                     "\r\nbody", 0}),
    [](const ::testing::TestParamInfo<ResponseCase>& i) { return std::string(i.param.name); });

// A memory transfer makes its block whole when it reads the length: the
// pointer the caller sees once bytes come is the one it ends with, and a
// transfer closed half-way leaves a block of the whole length holding what
// came. The server sends a third of the body and holds the rest until the
// test has looked.
TEST_F(NetworkTest, MemoryBlockHasTheWholeLengthFromItsFirstByte) {
    // Mixing i*7 with i>>9 makes each byte depend on its position, so a chunk stored at the wrong
    // offset fails the memcmp.
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7 + (i >> 9));
    // Bytes sent before the server holds.
    const int first = 100000;
    for (bool closeHalfway : {false, true}) {
        SCOPED_TRACE(closeHalfway ? "closed half-way" : "to the end");
        int port = 0;
        int listener = PlainListener(&port, 1);
        std::atomic<bool> go{false};
        // When closing half-way, `rest` is empty: the server closes after the first third once it
        // is released. Otherwise it sends the other 200000 bytes. It holds for at most 20 s.
        std::thread server = HoldingServer(listener, Ok("Content-Length: 300000\r\n", body.substr(0, first)),
                                           closeHalfway ? "" : body.substr(first), go, 20000);
        void* block = nullptr;
        int index = BeginHttpTransfer(Url(port, "/b").c_str(), nullptr, &block, nullptr);
        void* seen = nullptr;
        int received = -1, result = -1;
        if (index >= 0) {
            // Half-way, it waits for all 100000 bytes the server sends before holding. Otherwise
            // one byte suffices, so `seen` is the pointer as it stands right after the first bytes
            // arrive.
            PumpUntil([&] { return QueryHttpReceived(index) >= (closeHalfway ? first : 1); });
            seen = block;
            received = QueryHttpReceived(index);
            if (closeHalfway) {
                EXPECT_EQ(received, first);
                // The transfer is closed while the server still holds, so the block must already
                // have its full size with only a third of it filled.
                CloseHttpTransfer(index);
                go = true;
            } else {
                go = true;
                result = WaitResult(index);
                received = QueryHttpReceived(index);
                CloseHttpTransfer(index);
            }
        }
        // Set again so that the server thread is released on every path, including when
        // BeginHttpTransfer failed; otherwise the join would wait out the 20-second hold.
        go = true;
        server.join();
        ::close(listener);
        ASSERT_GE(index, 0);
        ASSERT_NE(seen, nullptr);
        // The pointer first seen is the final one, so the block was never reallocated as bytes
        // came.
        EXPECT_EQ(block, seen) << "the block did not move";
        // At least 300000 usable bytes even when closed after 100000 shows the whole length was
        // allocated up front.
        EXPECT_GE(malloc_usable_size(block), body.size());
        if (!closeHalfway) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(received, int(body.size()));
        }
        // Guards the memcmp length; received is -1 if the transfer never started.
        ASSERT_GT(received, 0);
        EXPECT_TRUE(std::memcmp(block, body.data(), size_t(received)) == 0);
        std::free(block);
    }
}

// A file that cannot take the body (here the full device under the saved
// name) fails the transfer with failure 2, whether the body is small enough
// for the stream to keep back or not, with a length or to the close.
TEST_F(NetworkTest, FileThatCannotTakeTheBodyFailsWithTwo) {
    // Four runs: 5 and 300000 bytes, each with and without a Content-Length.
    for (size_t size : {size_t(5), size_t(300000)})
        for (bool length : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (length ? " with a length" : " to the close"));
            std::string body(size, 'f');
            ScriptedServer server({Ok(length ? "Content-Length: " + std::to_string(size) + "\r\n" : "", body)});
            // Writes to /dev/full fail with ENOSPC. The link must not exist yet; each run removes
            // it at its end.
            ASSERT_EQ(::symlink("/dev/full", "full.bin"), 0);
            // The file is named full.bin from the URL, so the body's writes go to the symlink.
            int index = BeginHttpTransfer(Url(server.port, "/full.bin").c_str(), "x", nullptr, nullptr);
            ASSERT_GE(index, 0);
            EXPECT_EQ(WaitResult(index), 2);
            EXPECT_EQ(QueryHttpFailure(index), 2);
            CloseHttpTransfer(index);
            ::unlink("full.bin");
        }
}

TEST_F(NetworkTest, RequestsGoOutByteForByte) {
    // 3 << 20 is 3145728 bytes, so bigEntry is 3145732 bytes.
    std::string big(3 << 20, 'v');
    std::string bigEntry = "big=" + big;
    // One response per request below. The third answers the HEAD with bare LF, a length of 1234
    // and no body.
    ScriptedServer server({Ok("Content-Length: 2\r\n", "ok"), Ok("Content-Length: 2\r\n", "ok"),
                           "HTTP/1.0 200 OK\nContent-Length: 1234\n\n", Ok("Content-Length: 2\r\n", "ok")});
    void* block = nullptr;
    // The space in the path shows up as '+' in the request line below.
    int get = BeginHttpTransfer(Url(server.port, "/d/a b.txt").c_str(), nullptr, &block, nullptr);
    ASSERT_GE(get, 0);
    EXPECT_EQ(WaitResult(get), 0);
    CloseHttpTransfer(get);
    std::free(block);
    // Encodes to "a=1+2" (5 bytes), "&" (1) and "b=x%2Fy" (7): 13 bytes, the Content-Length
    // expected below.
    const char* form[] = {"a=1 2", "b=x/y", nullptr};
    int post = BeginHttpTransfer(Url(server.port, "/form").c_str(), nullptr, &block, form);
    ASSERT_GE(post, 0);
    EXPECT_EQ(WaitResult(post), 0);
    CloseHttpTransfer(post);
    std::free(block);
    // Only the header's Content-Length is reported; no body is needed.
    EXPECT_EQ(QueryHttpContentSize(Url(server.port, "/size").c_str()), 1234);
    // A body far bigger than the socket's buffer arrives whole.
    const char* bigForm[] = {bigEntry.c_str(), nullptr};
    int large = BeginHttpTransfer(Url(server.port, "/big").c_str(), nullptr, &block, bigForm);
    ASSERT_GE(large, 0);
    EXPECT_EQ(WaitResult(large), 0);
    CloseHttpTransfer(large);
    std::free(block);

    std::string host = "127.0.0.1:" + std::to_string(server.port);
    std::vector<std::string> r = server.Requests();
    ASSERT_EQ(r.size(), 4u);
    // A GET uses CRLF and adds Connection: close.
    EXPECT_EQ(r[0], "GET /d/a+b.txt HTTP/1.0\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    // A POST uses bare LF and sends no Connection line.
    EXPECT_EQ(r[1], "POST /form HTTP/1.0\nHost: " + host + "\nContent-Length: 13\n\na=1+2&b=x%2Fy");
    // A HEAD has neither Host nor Connection.
    EXPECT_EQ(r[2], "HEAD /size HTTP/1.0\n\n");
    EXPECT_EQ(r[3], "POST /big HTTP/1.0\nHost: " + host + "\nContent-Length: " + std::to_string(bigEntry.size()) +
                        "\n\n" + bigEntry);
}

TEST_F(NetworkTest, ProxyGetsTheWholeTargetAndItsOwnHostLine) {
    ScriptedServer proxy({Ok("Content-Length: 2\r\n", "ok"), Ok("Content-Length: 2\r\n", "ok")});
    // These settings are changed before the transfers and checked unchanged at the end.
    SetNetWorkFraming(1);
    SetCloseAfterLoss(0);
    // The first argument is the use flag; the name and port are where requests go.
    ASSERT_EQ(SetHttpProxy(1, "127.0.0.1", proxy.port), 0);
    void* block = nullptr;
    // The server's name is never looked up: the proxy is asked.
    int a = BeginHttpTransfer("http://far.example.invalid:8080/x y/f.txt", nullptr, &block, nullptr);
    ASSERT_GE(a, 0);
    EXPECT_EQ(WaitResult(a), 0);
    CloseHttpTransfer(a);
    std::free(block);
    int b = BeginHttpTransfer("http://far.example.invalid/", nullptr, &block, nullptr);
    ASSERT_GE(b, 0);
    EXPECT_EQ(WaitResult(b), 0);
    CloseHttpTransfer(b);
    std::free(block);
    std::string host = "Host: 127.0.0.1:" + std::to_string(proxy.port) + "\r\n";
    std::vector<std::string> r = proxy.Requests();
    ASSERT_EQ(r.size(), 2u);
    // Through the proxy, the request line carries the whole target URL, still '+'-encoded. The
    // Host line names the proxy's own address and port, not the target.
    EXPECT_EQ(r[0], "GET http://far.example.invalid:8080/x+y/f.txt HTTP/1.0\r\n" + host + "Connection: close\r\n\r\n");
    EXPECT_EQ(r[1], "GET http://far.example.invalid/ HTTP/1.0\r\n" + host + "Connection: close\r\n\r\n");
    EXPECT_EQ(QueryNetWorkFraming(), 1) << "settings are the same after a transfer";
    EXPECT_EQ(QueryCloseAfterLoss(), 0);

    int use = 0, port = 0;
    char name[256];
    // A null name and port -1 leave an empty name and port 80.
    EXPECT_EQ(SetHttpProxy(1, nullptr, -1), 0);
    QueryHttpProxy(&use, name, &port);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(port, 80);
    // 256 characters are refused and 255 accepted, so a name fits the 256-byte buffer with its
    // terminator.
    EXPECT_EQ(SetHttpProxy(0, std::string(256, 'h').c_str(), 1), -1);
    EXPECT_EQ(SetHttpProxy(0, std::string(255, 'h').c_str(), 1), 0);
    // Restores the defaults for later tests.
    SetHttpProxy(0, "", 80);
}

TEST_F(NetworkTest, ProxyServerValueComesFromHttpProxy) {
    struct Case {
        const char* value;  // null: unset
        int result;
        const char* host;
        int port;
    } cases[] = {
        {"http://user:pw@proxy.example:3128/", 0, "proxy.example", 3128},
        {"proxy2.example:8080", 0, "proxy2.example", 8080},
        {"proxy3.example", 0, "proxy3.example", 80},
        {"proxy4.example:abc", 0, "proxy4.example", -1},
        {"", -1, "", 0},
        {nullptr, -1, "", 0},
    };
    std::string longValue(300, 'p');
    const char* saved = std::getenv("http_proxy");
    std::string keep = saved ? saved : "";
    // Use flag 7 is set beforehand; loading from the environment must keep it.
    SetHttpProxy(7, "before", 1);
    for (const Case& c : cases) {
        if (c.value) {
            setenv("http_proxy", c.value, 1);
        } else {
            unsetenv("http_proxy");
        }
        EXPECT_EQ(LoadHttpProxyFromRegistry(), c.result) << (c.value ? c.value : "unset");
        // On a refused value nothing more is checked.
        if (c.result != 0) continue;
        int use = 0, port = 0;
        char host[256];
        QueryHttpProxy(&use, host, &port);
        EXPECT_EQ(use, 7) << "the use flag stays";
        EXPECT_STREQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
    // A 300-character host is longer than the 255 that SetHttpProxy accepts, and loading refuses
    // it.
    setenv("http_proxy", longValue.c_str(), 1);
    EXPECT_EQ(LoadHttpProxyFromRegistry(), -1);
    // Puts back the caller's http_proxy, or its absence.
    if (saved) {
        setenv("http_proxy", keep.c_str(), 1);
    } else {
        unsetenv("http_proxy");
    }
    SetHttpProxy(0, "", 80);
}

TEST_F(NetworkTest, StartFailuresLogTheirLinesAndLeaveNoTransfer) {
    platform::SocketFaults f;
    // Makes name lookups fail, so the first start fails at the lookup of nowhere.invalid.
    f.failLookups = true;
    platform::SetSocketFaults(f);
    void* block = nullptr;
    EXPECT_EQ(BeginHttpTransfer("http://nowhere.invalid/f", nullptr, &block, nullptr), -1);
    platform::ClearSocketFaults();
    EXPECT_EQ(BeginHttpTransfer("no-slashes/f", nullptr, &block, nullptr), -1);
    // A 200-character path is refused before any connection.
    EXPECT_EQ(BeginHttpTransfer(("http://h/" + std::string(200, 'p')).c_str(), nullptr, &block, nullptr), -1);
    // A path that fits but whose encoding (300 bytes) does not fit the target.
    SetNetWorkConnectTimeOut(100);
    // The 100 tildes are short enough as typed, but the 300 bytes they encode to, three for each,
    // are not.
    const std::string tildes = "http://127.0.0.1/" + std::string(100, '~');
    EXPECT_EQ(BeginHttpTransfer(tildes.c_str(), nullptr, &block, nullptr), -1);
    SetNetWorkConnectTimeOut(0);
    // With neither a file name nor a block there is nowhere to put the body.
    EXPECT_EQ(BeginHttpTransfer("http://127.0.0.1/f", nullptr, nullptr, nullptr), -1);
    // The server only gives these names a reachable port; its empty responses close each
    // connection that arrives.
    ScriptedServer server({"", "", ""});
    for (const char* name : {"/..", "/a\\b", "/c:d"})
        EXPECT_EQ(BeginHttpTransfer(Url(server.port, name).c_str(), "x", nullptr, nullptr), -1) << name;
    std::string log = CleanLog();
    // Built separately because the line contains the URL.
    const std::string tildesLine = "ＵＲＬ " + tildes + " の解析に失敗しました\n";
    for (const char* line :
         {"ダウンロード先ホスト nowhere.invalid が見つかりませんでした\n", "ＵＲＬ no-slashes/f の解析に失敗しました\n",
          "HTTP ホストへの接続に失敗しました\n", "保存先の指定が不正なためダウンロード出来ません\n",
          "ダウンロードしたファイルを保存するファイル .. を開けませんでした\n",
          "ダウンロードしたファイルを保存するファイル a\\b を開けませんでした\n", tildesLine.c_str()})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // No failed start left a slot behind: index 0 is still unused.
    EXPECT_EQ(QueryHttpResult(0), -1);
}

TEST_F(NetworkTest, HundredAndFirstTransferIsRefusedUntilOneCloses) {
    // 101 responses: 100 transfers fill the slots, and one more reuses slot 37.
    std::vector<std::string> responses(101, Ok("Content-Length: 1\r\n", "x"));
    ScriptedServer server(responses);
    std::vector<void*> blocks(101, nullptr);
    // Finished transfers keep their slots (their sockets are closed).
    for (int i = 0; i < 100; ++i) {
        // Indices come out 0 to 99 in order.
        ASSERT_EQ(BeginHttpTransfer(Url(server.port, "/f").c_str(), nullptr, &blocks[size_t(i)], nullptr), i);
        ASSERT_EQ(WaitResult(i), 0);
    }
    // All 100 slots are held even though every transfer has finished, so the 101st start is
    // refused and logged.
    EXPECT_EQ(BeginHttpTransfer(Url(server.port, "/f").c_str(), nullptr, &blocks[100], nullptr), -1);
    EXPECT_NE(
        CleanLog().find("同時にダウンロードしているファイルが限界に達していたためダウンロードを開始できませんでした\n"),
        std::string::npos);
    CloseHttpTransfer(37);
    // The slot freed by closing 37 is handed out again.
    EXPECT_EQ(BeginHttpTransfer(Url(server.port, "/f").c_str(), nullptr, &blocks[100], nullptr), 37);
    EXPECT_EQ(WaitResult(37), 0);
    // Closes every transfer, after which index 0 reports -1.
    CloseAllHttp();
    EXPECT_EQ(QueryHttpResult(0), -1);
    for (void* b : blocks) std::free(b);
}

// python's own server on a folder of the test.
class PythonServerTest : public NetworkTest {
protected:
    // Makes served/data.bin from 300000 random bytes, then runs python's http.server on a free
    // port in a child with its output sent to /dev/null.
    void SetUp() override {
        NetworkTest::SetUp();
        ASSERT_EQ(system("mkdir -p served && head -c 300000 /dev/urandom > served/data.bin"), 0);
        port_ = FreePort();
        pid_ = fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/bin/python3", "python3", "-m", "http.server", std::to_string(port_).c_str(), "--bind",
                  "127.0.0.1", "--directory", "served", static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit keeps the child from running the parent's exit
            // handlers.
            _exit(127);
        }
        bool up = false;
        // Up to 200 tries, 25 ms apart (about 5 s), until a connection is accepted.
        for (int i = 0; i < 200 && !up; ++i) {
            int fd = PlainConnect(port_);
            up = fd >= 0;
            if (up)
                ::close(fd);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_TRUE(up) << "python's http.server did not start";
        // The expected bytes for every test of this fixture.
        data_ = FileText("served/data.bin");
    }
    // SIGTERM stops the server, and waitpid reaps it before the base teardown.
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        NetworkTest::TearDown();
    }
    int port_ = 0;
    pid_t pid_ = -1;
    std::string data_;
};

TEST_F(PythonServerTest, GetsIntoMemoryAndFileLearnsSizesAndSeesNotFound) {
    void* block = nullptr;
    int m = BeginHttpTransfer(Url(port_, "/data.bin").c_str(), nullptr, &block, nullptr);
    ASSERT_GE(m, 0);
    ASSERT_EQ(WaitResult(m), 0);
    ASSERT_EQ(QueryHttpLength(m), int(data_.size()));
    EXPECT_TRUE(std::string(static_cast<char*>(block), data_.size()) == data_);
    CloseHttpTransfer(m);
    std::free(block);

    // Saved as data.bin from the URL, whatever the second argument says.
    int f = BeginHttpTransfer(Url(port_, "/data.bin").c_str(), "any name", nullptr, nullptr);
    ASSERT_GE(f, 0);
    ASSERT_EQ(WaitResult(f), 0);
    CloseHttpTransfer(f);
    EXPECT_TRUE(FileText("data.bin") == data_);

    EXPECT_EQ(QueryHttpContentSize(Url(port_, "/data.bin").c_str()), int(data_.size()));
    EXPECT_EQ(QueryHttpContentSize(Url(port_, "/missing").c_str()), -1);
    int n = BeginHttpTransfer(Url(port_, "/missing").c_str(), nullptr, &block, nullptr);
    EXPECT_EQ(WaitResult(n), 2);
    // A 404 gives failure 1, as in the notFound case.
    EXPECT_EQ(QueryHttpFailure(n), 1);
    EXPECT_EQ(block, nullptr);
    EXPECT_NE(CleanLog().find("接続に失敗しました (戻り値:404)\n"), std::string::npos);
}

namespace {

// The window's rectangle of the front buffer (32-bit pixels).
std::vector<uint32_t> FrontArea(int left, int top) {
    // Copies the 320×120 pixels at (left, top) from graph -4, row by row, through the locked
    // pointer. If the lock fails, the result is empty.
    std::vector<uint32_t> out;
    int pitch = 0;
    void* bits = nullptr;
    if (LockGraphPixels(-4, &pitch, &bits) != 0) return out;
    for (int y = top; y < top + 120; ++y) {
        // pitch is in bytes, so each row's offset is taken on a char pointer.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<char*>(bits) + y * pitch);
        out.insert(out.end(), row + left, row + left + 320);
    }
    UnlockGraphPixels(-4);
    return out;
}

// The timer callback takes no user data, so the rectangle's corner and the captured pixels pass
// through these globals.
int g_left, g_top;
std::vector<uint32_t> g_midArea;
// Kills its own timer so that it fires once, then captures the window's area while the download
// still runs.
void TakeAreaLater(platform::HWND window, unsigned, uintptr_t id, uint32_t) {
    platform::KillTimer(window, id);
    g_midArea = FrontArea(g_left, g_top);
}

}  // namespace

TEST_F(PythonServerTest, ProgressDownloadShowsItsWindowAndPutsTheScreenBack) {
    // FrontArea reads 32-bit pixels.
    ASSERT_EQ(GetScreenBitsPerPixel(), 32);
    int w = 0, h = 0;
    GetScreenResolution(&w, &h);
    // The front buffer is the desktop's; the window's client area lies in it.
    int client[4] = {};
    GetClientScreenRect(client);
    // The window is 320×120 and centred in the client area: half the width less 160, half the
    // height less 60.
    g_left = client[0] + w / 2 - 160;
    g_top = client[1] + h / 2 - 60;
    // A dark pattern under the window.
    int pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(LockGraphPixels(-4, &pitch, &bits), 0);
    // Masking with 0x3F3F3F keeps every channel at 63 or below, so half the pattern stays dark
    // beside the title's brighter text.
    for (int y = client[1]; y < client[1] + h; ++y)
        for (int x = client[0]; x < client[0] + w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<char*>(bits) + y * pitch)[x] =
                uint32_t((x * 7 + y * 13) & 0x3F3F3F);
    UnlockGraphPixels(-4);
    std::vector<uint32_t> before = FrontArea(g_left, g_top);
    ChangeDrawScreen(-2);
    // These draw settings are set before the download and checked after it, to show that the
    // window puts them back.
    ChangeBlendMode(1, 128);  // alpha blend at half: the window is drawn so
    SetNewGraphVideoMemFlag(1);
    UseFontTextureCache(0);
    SetFontCacheCellCount(12);
    g_midArea.clear();
    // Timer 77 with interval 1 fires from the download's message loop, while the window is
    // showing.
    platform::SetTimer(static_cast<platform::HWND>(GetLibraryWindow()), 77, 1, TakeAreaLater);

    void* block = nullptr;
    int size = 0;
    ASSERT_EQ(DownloadHttpWithProgress(Url(port_, "/data.bin").c_str(), nullptr, &block, &size, nullptr), 0);
    EXPECT_EQ(size, int(data_.size()));
    EXPECT_TRUE(std::string(static_cast<char*>(block), data_.size()) == data_);
    std::free(block);

    int mode = 0, param = 0;
    GetBlendMode(&mode, &param);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(param, 128);
    EXPECT_EQ(GetDrawScreenHandle(), -2);
    EXPECT_EQ(GetNewGraphVideoMemFlag(), 1);
    EXPECT_EQ(QueryFontCacheCellCount(), 12);
    EXPECT_TRUE(FrontArea(g_left, g_top) == before) << "the screen under the window is back";
    // While it ran, the window showed at half opacity: its black background
    // let the pattern through at half its value (d x (255 - 128) / 255), and
    // the title's text stood brighter than that in the top half only.
    ASSERT_EQ(g_midArea.size(), before.size());
    int lit = 0, litBelow = 0, offBackground = 0;
    for (size_t i = 0; i < g_midArea.size(); ++i) {
        int y = int(i / 320);
        // over is the smallest excess over the expected value across the three channels; off is
        // the largest absolute miss.
        int over = 255, off = 0;  // least excess over half the pattern, largest miss
        for (int shift : {0, 8, 16}) {
            // The expected value is the pattern scaled by 127/255. For a channel of 60, 60 × 127 /
            // 255 is 29 in integer division, so a background pixel showing 29 gives d = 0.
            int d = int((g_midArea[i] >> shift) & 0xFF) - int((before[i] >> shift) & 0xFF) * 127 / 255;
            over = std::min(over, d);
            off = std::max(off, std::abs(d));
        }
        // Lit means every channel stands more than 24 above the expected value; it is counted only
        // in rows 28 to 47, where the title is.
        if (over > 24 && y >= 28 && y < 48) ++lit;
        if (over > 24 && y >= 100) ++litBelow;
        // Rows above 20 and from 104 down must be bare background, within 2 of the expected value.
        if ((y < 20 || y >= 104) && off > 2) ++offBackground;
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(litBelow, 0);
    EXPECT_EQ(offBackground, 0);

    // Both outputs null: the body goes to the URL's file name.
    ASSERT_EQ(DownloadHttpWithProgress(Url(port_, "/data.bin").c_str(), nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(FileText("data.bin") == data_);
    // A 404 makes the blocking call return -1, with its log line.
    EXPECT_EQ(DownloadHttpWithProgress(Url(port_, "/missing").c_str(), nullptr, &block, nullptr, nullptr), -1);
    EXPECT_NE(CleanLog().find("ファイル missing のダウンロードでエラーが発生しました\n"), std::string::npos);
    // Puts the font and video-memory settings back for later tests.
    UseFontTextureCache(1);
    SetFontCacheCellCount(0);
    SetNewGraphVideoMemFlag(1);
}

namespace {

// Runs a blocking download (into a file) whose server sends `head` and 500
// body bytes, then holds until the window has been looked at well after its
// first second, then sends 500 more; gives the window's area as it was then.
std::vector<uint32_t> AreaHalfwayThrough(const std::string& head) {
    int port = 0;
    int listener = PlainListener(&port, 1);
    std::atomic<bool> looked{false};
    // The second half is held for at most 10 s, until the capture below sets `looked`.
    std::thread server = HoldingServer(listener, head + std::string(500, 'a'), std::string(500, 'b'), looked, 10000);
    int w = 0, h = 0;
    GetScreenResolution(&w, &h);
    int client[4] = {};
    GetClientScreenRect(client);
    g_left = client[0] + w / 2 - 160;
    g_top = client[1] + h / 2 - 60;
    g_midArea.clear();
    // After 2500 ms the window's area is captured and the server released, so the picture shows
    // 500 of the 1000 bytes.
    platform::headless::ScheduleAfter(2500, [&] {
        g_midArea = FrontArea(g_left, g_top);
        looked = true;
    });
    // Saved as f from the URL, not as "x".
    EXPECT_EQ(DownloadHttpWithProgress(Url(port, "/f").c_str(), "x", nullptr, nullptr, nullptr), 0);
    server.join();
    ::close(listener);
    // Both halves arrive, so the hold did not cut the body.
    EXPECT_EQ(FileText("f"), std::string(500, 'a') + std::string(500, 'b'));
    return g_midArea;
}

}  // namespace

// Halfway, the bar stands at 90 + 500 x 110 / 1000; without a length there
// is no bar and no percentage.
TEST_F(NetworkTest, ProgressWindowDrawsItsBarWhereItsRectanglesSay) {
    for (bool length : {true, false}) {
        SCOPED_TRACE(length ? "with a length" : "without a length");
        std::vector<uint32_t> area =
            AreaHalfwayThrough(length ? "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" : "HTTP/1.0 200 OK\r\n\r\n");
        ASSERT_EQ(area.size(), size_t(320 * 120));
        // The bar's rows: black, red to 145, grey to 200, black (up to the
        // percentage, or to the edge without one).
        for (int y = 88; y < 104; ++y)
            for (int x = 60; x < (length ? 212 : 320); ++x) {
                uint32_t want = 0;
                // The bar spans x 90 to 200, 110 pixels across rows 92 to 99. Halfway it fills to
                // 90 + 500 × 110 / 1000 = 145: red before that, grey after.
                if (length && y >= 92 && y < 100 && x >= 90 && x < 200) want = x < 145 ? 0xFF0000u : 0x505050u;
                // Alpha is masked off; only the colour is compared.
                ASSERT_EQ(area[size_t(y * 320 + x)] & 0xFFFFFFu, want) << "at " << x << "," << y;
            }
        // Black everywhere above the title and below the bar.
        for (int y : {0, 10, 20, 119})
            for (int x = 0; x < 320; ++x) ASSERT_EQ(area[size_t(y * 320 + x)] & 0xFFFFFFu, 0u) << x << "," << y;
    }
}

// The blocking calls end on a lying, cut or junk response too: the download
// returns -1 with its line and no block; the size query gives -1 (a lying
// length is all a HEAD asks for).
TEST_F(NetworkTest, BlockingCallsFailOnLyingCutAndJunkResponses) {
    // Each bad response comes with what the HEAD size query should give. The lying length reads as
    // 100, since HEAD asks only for headers; the other responses give -1.
    const std::pair<std::string, int> bad[] = {{Ok("Content-Length: 100\r\n", "short"), 100},
                                               {"HTTP/1.0 200 OK\r\nContent-Le", -1},
                                               {std::string(300, 'j'), -1},
                                               {"\x01\x02 junk\r\n\r\n", -1}};
    for (const auto& [response, headSize] : bad) {
        SCOPED_TRACE(response.substr(0, 40));
        // Two responses: one for the download and one for the size query.
        ScriptedServer server({response, response});
        // Both sentinels show the outcome of failure: the block becomes null, and the size is left
        // as it was.
        void* block = reinterpret_cast<void*>(1);
        int size = 12345;
        EXPECT_EQ(DownloadHttpWithProgress(Url(server.port, "/f.bin").c_str(), nullptr, &block, &size, nullptr), -1);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(size, 12345);
        EXPECT_EQ(QueryHttpContentSize(Url(server.port, "/f.bin").c_str()), headSize);
    }
    // One log line for each of the four failed downloads.
    EXPECT_EQ(CountOf(CleanLog(), "ファイル f.bin のダウンロードでエラーが発生しました\n"), 4);
}

TEST_F(NetworkTest, TransferWhoseNetworkWentDownEnds) {
    int port = 0;
    int listener = PlainListener(&port, 1);  // connections wait in the backlog, never answered
    void* block = nullptr;
    int index = BeginHttpTransfer(Url(port, "/f").c_str(), nullptr, &block, nullptr);
    ASSERT_GE(index, 0);
    // Five pumps with no answer leave the transfer running.
    for (int i = 0; i < 5; ++i) PumpMessages();
    EXPECT_EQ(QueryHttpResult(index), -1);
    // Shutting the network down ends the hanging transfer with result 2 and failure 3, and leaves
    // no block.
    ShutDownNetWork();
    EXPECT_EQ(WaitResult(index), 2);
    EXPECT_EQ(QueryHttpFailure(index), 3);
    EXPECT_EQ(block, nullptr);
    ::close(listener);
}
