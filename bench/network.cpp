// Network throughput on loopback, headless: 100 MB through the library's raw
// and framed sockets (64 KiB writes, a plain blocking socket thread at the
// other end, both directions) against the same copy between two plain
// blocking sockets; and a 100 MB HTTP download into a file and into memory
// from a server thread of the benchmark and from python's http.server,
// against libcurl's easy interface. Each library run is paired with a run of
// what it is compared with, taken right before or after it (the order
// alternates), so a busy machine slows both alike; prints the median of the
// pairs' ratios (library / other).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "movra.h"

namespace {

constexpr size_t kTotal = size_t(100) << 20;
constexpr size_t kWrite = size_t(64) << 10;
constexpr size_t kRead = size_t(1) << 20;  // every reader, plain or library
using Clock = std::chrono::steady_clock;

std::map<std::string, std::vector<double>> g_ratios;  // library / other, one a pair

// Runs the library's side and the other side of one pair, alternating which
// goes first; the benchmark's time is the library's.
template <class Library, class Other>
void Pair(benchmark::State& state, const std::string& name, Library library, Other other) {
    int round = 0;
    for (auto _ : state) {
        double l, o;
        if (round++ % 2 == 0) {
            o = other();
            l = library();
        } else {
            l = library();
            o = other();
        }
        state.SetIterationTime(l);
        if (o > 0) g_ratios[name].push_back(l / o);
    }
}

int ListenLoopback(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(fd, 8);
    *port = ntohs(a.sin_port);
    return fd;
}

int ConnectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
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

void PlainSend(int fd, size_t total, bool framed) {
    std::vector<char> buf(kWrite + 4, 'x');
    for (size_t sent = 0; sent < total;) {
        size_t n = std::min(kWrite, total - sent);
        const char* p = buf.data() + 4;
        size_t len = n;
        if (framed) {
            for (int i = 0; i < 4; ++i) buf[size_t(i)] = char(uint32_t(n) >> (8 * i));
            p = buf.data();
            len = n + 4;
        }
        while (len > 0) {
            ssize_t w = ::send(fd, p, len, MSG_NOSIGNAL);
            if (w <= 0) return;
            p += w;
            len -= size_t(w);
        }
        sent += n;
    }
}

// Splits received bytes into frames: a 4-byte little-endian length, then
// that much payload. The header's bytes are counted on their own, as a
// length's first bytes may be 0 while a later one is not (64 KiB is 00 00 01 00).
struct FrameDecoder {
    size_t frameLeft = 0;  // payload of the current frame still due
    int headerGot = 0;     // header bytes taken; 4 while payload is due
    uint32_t length = 0;

    // Calls payload(offset, n) for each stretch of payload in the n bytes.
    template <class Payload>
    void Take(const char* bytes, size_t n, Payload payload) {
        for (size_t i = 0; i < n;) {
            if (headerGot < 4) {
                length |= uint32_t(uint8_t(bytes[i++])) << (8 * headerGot);
                if (++headerGot == 4) frameLeft = length;
            } else {
                size_t take = std::min(frameLeft, n - i);
                payload(i, take);
                frameLeft -= take;
                i += take;
            }
            if (headerGot == 4 && frameLeft == 0) {
                headerGot = 0;  // the frame is whole: a header is due
                length = 0;
            }
        }
    }
};

// Reads until `total` payload bytes came (frames decoded when framed).
void PlainReceive(int fd, size_t total, bool framed) {
    std::vector<char> buf(kRead);
    size_t payload = 0;
    FrameDecoder frames;
    while (payload < total) {
        ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) return;
        if (!framed) {
            payload += size_t(n);
            continue;
        }
        frames.Take(buf.data(), size_t(n), [&](size_t, size_t take) { payload += take; });
    }
}

// The 100 MB between two plain blocking sockets; seconds.
double PlainCopy() {
    int port = 0;
    int listener = ListenLoopback(&port);
    std::thread writer([&] {
        int fd = ConnectLoopback(port);
        PlainSend(fd, kTotal, false);
        ::close(fd);
    });
    int fd = ::accept(listener, nullptr, nullptr);
    auto t0 = Clock::now();
    PlainReceive(fd, kTotal, false);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    writer.join();
    ::close(fd);
    ::close(listener);
    return s;
}

// What a loop with nothing to move does: give the processor to the other
// end (every library call it makes lets the events in itself).
void Idle() { std::this_thread::yield(); }

// The library at one end: sends (toPlain) or receives the 100 MB; seconds.
double LibraryCopy(bool framed, bool toPlain) {
    static std::vector<char> buf(kRead, 'y');
    SetNetWorkFraming(framed ? 1 : 0);
    int port = 0;
    int listener = ListenLoopback(&port);
    int h = OpenNetWorkSocket(inet_addr("127.0.0.1"), port);
    int fd = ::accept(listener, nullptr, nullptr);
    auto t0 = Clock::now();
    std::thread peer([&] {
        if (toPlain)
            PlainReceive(fd, kTotal, framed);
        else
            PlainSend(fd, kTotal, framed);
    });
    size_t moved = 0;
    if (toPlain) {
        while (moved < kTotal) {
            int n = int(std::min(kWrite, kTotal - moved));
            if (framed) {
                // Keep a few writes queued at most, as a sender that waits would.
                while (QueryNetWorkUnsent(h) > int(4 * kWrite)) Idle();
                if (WriteNetWorkData(h, buf.data(), n) == 0) moved += size_t(n);
            } else {
                int w = WriteNetWorkData(h, buf.data(), n);
                if (w > 0)
                    moved += size_t(w);
                else
                    Idle();
            }
        }
        while (framed && QueryNetWorkUnsent(h) > 0) Idle();
    } else {
        while (moved < kTotal) {
            if (framed) {
                int n = std::min(QueryNetWorkReceivable(h), int(kRead));
                if (n > 0 && ReadNetWorkData(h, buf.data(), n) == 0)
                    moved += size_t(n);
                else
                    Idle();
            } else {
                int n = ReadNetWorkData(h, buf.data(), int(kRead));
                if (n > 0)
                    moved += size_t(n);
                else
                    Idle();
            }
        }
    }
    peer.join();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    CloseNetWorkSocket(h);
    ::close(fd);
    ::close(listener);
    SetNetWorkFraming(1);
    return s;
}

// ---- The cost of taking bytes that wait ------------------------------------------
// The copies above are timed by the clock on the wall, which a busy machine
// makes noisy: a receiver that cannot wait in the kernel (the library's calls
// never block) loses more to other programs than one that sleeps in recv.
// Here the peer puts 1 MB in the socket and stops; then the receiver takes
// it, and only the processor time of the receiving thread while it takes is
// counted, 100 rounds: what the receive path itself costs against a plain
// non-blocking recv loop taking the same bytes (frames decoded when framed;
// both ask again while bytes are still on their way). A framed receive
// copies twice by design (socket to ring, ring to the reader): the plain
// loop that also copies each payload it takes once more (memcpy to a
// second buffer) shows what that copy costs.

constexpr size_t kRound = size_t(1) << 20;
constexpr int kRounds = 100;

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum class Reader { kLibrary, kPlain, kPlainCopy };

// Processor seconds the receiver spent taking the 100 rounds.
double ReceiveCost(Reader reader, bool framed) {
    static std::vector<char> buf(kRound), copy(kRound);
    bool library = reader == Reader::kLibrary;
    SetNetWorkFraming(framed ? 1 : 0);
    int port = 0;
    int listener = ListenLoopback(&port);
    int h = -1, mine = -1;
    if (library)
        h = OpenNetWorkSocket(inet_addr("127.0.0.1"), port);
    else
        mine = ConnectLoopback(port);
    int fd = ::accept(listener, nullptr, nullptr);
    std::atomic<int> sent{0}, taken{0};
    std::thread peer([&] {
        for (int i = 0; i < kRounds; ++i) {
            while (taken.load() < i) std::this_thread::yield();
            PlainSend(fd, kRound, framed);
            sent.store(i + 1);
        }
    });
    double cpu = 0;
    FrameDecoder frames;
    for (int i = 0; i < kRounds; ++i) {
        while (sent.load() <= i) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // loopback delivers
        double t0 = ThreadSeconds();
        size_t got = 0;
        while (got < kRound) {
            if (!library) {
                ssize_t n = ::recv(mine, buf.data(), buf.size(), MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) break;
                if (n < 0) continue;
                if (!framed) {
                    got += size_t(n);
                    continue;
                }
                frames.Take(buf.data(), size_t(n), [&](size_t at, size_t take) {
                    if (reader == Reader::kPlainCopy) std::memcpy(copy.data() + got, buf.data() + at, take);
                    got += take;
                });
            } else if (framed) {
                int n = std::min(QueryNetWorkReceivable(h), int(kRound - got));
                if (n > 0 && ReadNetWorkData(h, buf.data(), n) == 0) got += size_t(n);
            } else {
                int n = ReadNetWorkData(h, buf.data(), int(kRound - got));
                if (n > 0) got += size_t(n);
            }
        }
        cpu += ThreadSeconds() - t0;
        taken.store(i + 1);
    }
    peer.join();
    if (h >= 0) CloseNetWorkSocket(h);
    if (mine >= 0) ::close(mine);
    ::close(fd);
    ::close(listener);
    SetNetWorkFraming(1);
    return cpu;
}

// ---- HTTP ----------------------------------------------------------------------

std::vector<char>& Content() {
    static std::vector<char> c = [] {
        std::vector<char> v(kTotal);
        for (size_t i = 0; i < v.size(); ++i) v[i] = char(i * 131 + (i >> 12));
        return v;
    }();
    return c;
}

// Serves `count` requests with the 100 MB, each on its own connection.
struct ThreadServer {
    int listener = -1, port = 0;
    std::thread thread;
    explicit ThreadServer(int count) {
        listener = ListenLoopback(&port);
        thread = std::thread([this, count] {
            for (int i = 0; i < count; ++i) {
                int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0) return;
                char req[4096];
                std::string r;
                while (r.find("\r\n\r\n") == std::string::npos) {
                    ssize_t n = ::recv(fd, req, sizeof req, 0);
                    if (n <= 0) break;
                    r.append(req, size_t(n));
                }
                std::string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kTotal) + "\r\n\r\n";
                ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
                const char* p = Content().data();
                size_t left = kTotal;
                while (left > 0) {
                    ssize_t w = ::send(fd, p, std::min(left, size_t(1) << 20), MSG_NOSIGNAL);
                    if (w <= 0) break;
                    p += w;
                    left -= size_t(w);
                }
                ::shutdown(fd, SHUT_WR);
                while (::recv(fd, req, sizeof req, 0) > 0) {}
                ::close(fd);
            }
        });
    }
    ~ThreadServer() {
        thread.join();
        ::close(listener);
    }
};

int g_pythonPort = 0;
pid_t g_python = -1;

void StartPython() {
    if (g_python > 0) return;
    FILE* f = std::fopen("served/data.bin", "wb");
    std::fwrite(Content().data(), 1, kTotal, f);
    std::fclose(f);
    int l = ListenLoopback(&g_pythonPort);
    ::close(l);
    g_python = fork();
    if (g_python == 0) {
        freopen("/dev/null", "w", stderr);
        freopen("/dev/null", "w", stdout);
        execl("/usr/bin/python3", "python3", "-m", "http.server", std::to_string(g_pythonPort).c_str(), "--bind",
              "127.0.0.1", "--directory", "served", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 400; ++i) {
        int fd = ConnectLoopback(g_pythonPort);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
        usleep(25000);
    }
}

double LibraryDownload(const std::string& url, bool toMemory) {
    void* block = nullptr;
    auto t0 = Clock::now();
    int i = BeginHttpTransfer(url.c_str(), toMemory ? nullptr : "x", toMemory ? &block : nullptr, nullptr);
    while (i >= 0 && QueryHttpResult(i) == -1) PumpMessages();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (i < 0 || QueryHttpResult(i) != 0 || QueryHttpReceived(i) != int(kTotal))
        std::fprintf(stderr, "download failed\n");
    CloseHttpTransfer(i);
    std::free(block);
    return s;
}

size_t ToString(char* p, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(p, size * n);
    return size * n;
}

double CurlDownload(const std::string& url, bool toMemory) {
    CURL* c = curl_easy_init();
    std::string memory;
    FILE* file = toMemory ? nullptr : std::fopen("data.bin", "wb");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    if (toMemory) {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ToString);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &memory);
    } else {
        curl_easy_setopt(c, CURLOPT_WRITEDATA, file);
    }
    auto t0 = Clock::now();
    CURLcode r = curl_easy_perform(c);
    if (file) std::fclose(file);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (r != CURLE_OK) std::fprintf(stderr, "curl failed: %s\n", curl_easy_strerror(r));
    curl_easy_cleanup(c);
    return s;
}

double Download(bool python, bool curl, bool toMemory) {
    if (python) {
        StartPython();
        std::string url = "http://127.0.0.1:" + std::to_string(g_pythonPort) + "/data.bin";
        return curl ? CurlDownload(url, toMemory) : LibraryDownload(url, toMemory);
    }
    ThreadServer server(1);
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/data.bin";
    return curl ? CurlDownload(url, toMemory) : LibraryDownload(url, toMemory);
}

void Ratio(const std::string& name, double goal) {
    auto it = g_ratios.find(name);
    if (it == g_ratios.end() || it->second.empty()) return;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    std::printf("%-60s median %6.3f  (%zu pairs, %.3f..%.3f", name.c_str(), v[v.size() / 2], v.size(), v.front(),
                v.back());
    if (goal > 0) std::printf("; goal at most %.2f", goal);
    std::printf(")\n");
}

}  // namespace

int main(int argc, char** argv) {
    setenv("MOVRA_HOST", "headless", 0);
    setenv("MOVRA_INSTANCE_SCOPE", "process", 1);
    char dir[] = "/tmp/movra-bench-net-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    if (system("mkdir -p served") != 0) return 1;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ChangeWindowMode(1);
    if (StartUpLibrary() != 0) return 1;

    const int pairs = 15;
    for (int framed = 0; framed < 2; ++framed)
        for (int toPlain = 0; toPlain < 2; ++toPlain) {
            std::string name = std::string(framed ? "framed" : "raw") +
                               (toPlain ? " library->plain" : " plain->library") + " / plain copy";
            benchmark::RegisterBenchmark(
                (std::string(framed ? "framed" : "raw") + (toPlain ? "_library_to_plain" : "_plain_to_library"))
                    .c_str(),
                [=](benchmark::State& s) {
                    Pair(
                        s, name, [=] { return LibraryCopy(framed, toPlain); }, [] { return PlainCopy(); });
                })
                ->UseManualTime()
                ->Iterations(pairs)
                ->Unit(benchmark::kMillisecond);
        }
    for (int framed = 0; framed < 2; ++framed) {
        std::string kind = framed ? "framed" : "raw";
        benchmark::RegisterBenchmark((kind + "_receive_cost").c_str(),
                                     [=](benchmark::State& s) {
                                         Pair(
                                             s, kind + " receive of waiting bytes, processor time / plain",
                                             [=] { return ReceiveCost(Reader::kLibrary, framed); },
                                             [=] { return ReceiveCost(Reader::kPlain, framed); });
                                     })
            ->UseManualTime()
            ->Iterations(pairs)
            ->Unit(benchmark::kMillisecond);
    }
    // The floor of a framed read: the plain loop with the ring's copy added.
    benchmark::RegisterBenchmark("framed_receive_cost_one_memcpy",
                                 [=](benchmark::State& s) {
                                     Pair(
                                         s, "framed plain loop with one memcpy, processor time / plain",
                                         [] { return ReceiveCost(Reader::kPlainCopy, true); },
                                         [] { return ReceiveCost(Reader::kPlain, true); });
                                 })
        ->UseManualTime()
        ->Iterations(pairs)
        ->Unit(benchmark::kMillisecond);
    for (int python = 0; python < 2; ++python)
        for (int toMemory = 0; toMemory < 2; ++toMemory) {
            std::string tail = std::string(python ? "python " : "thread ") + (toMemory ? "memory" : "file");
            benchmark::RegisterBenchmark(
                ("library_" + tail.substr(0, tail.find(' ')) + "_" + tail.substr(tail.find(' ') + 1)).c_str(),
                [=](benchmark::State& s) {
                    Pair(
                        s, "HTTP " + tail + ": library / curl", [=] { return Download(python, false, toMemory); },
                        [=] { return Download(python, true, toMemory); });
                })
                ->UseManualTime()
                ->Iterations(pairs)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nMedian ratios of paired runs (library / other):\n");
    for (const auto& [name, ratios] : g_ratios)
        if (name.find("processor") == std::string::npos) Ratio(name, name.rfind("HTTP", 0) == 0 ? 1.1 : 1.25);
    std::printf("\nThe receive path's own cost, 100 MB waiting in 1 MB rounds (see ReceiveCost):\n");
    for (const auto& [name, ratios] : g_ratios)
        if (name.find("processor") != std::string::npos) Ratio(name, 0);

    if (g_python > 0) {
        kill(g_python, SIGTERM);
        waitpid(g_python, nullptr, 0);
    }
    ShutDownLibrary();
    curl_global_cleanup();
    std::string rm = std::string("rm -rf '") + dir + "'";
    return system(rm.c_str()) == 0 ? 0 : 1;
}
