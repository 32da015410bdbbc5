// Fuzz target: the HTTP response steps for each method (GET, POST, HEAD)
// and mode (memory, file) on a server's bytes. Whole or cut into random
// pieces, with the close at the end, a transfer must end with the same
// result, failure, length and body, within a bounded number of steps.
// A memory transfer makes its whole block when it reads the length, so
// inputs that claim more than kMemoryClaimMax run in file mode: a claim of
// gigabytes costs seconds to make and free under the sanitizers.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "movra.h"
#include "network/http_steps.h"
#include "network/memory_connection.h"

using namespace movra::net;

namespace {

constexpr long long kMemoryClaimMax = 1 << 20;  // past any body an input can hold

// The largest number after any "Content-Length:" in the bytes, read as
// loosely as any line could be (more than a transfer would take).
long long LargestClaim(const std::string& response) {
    static const std::string kName = "Content-Length:";
    long long largest = 0;
    for (size_t at = response.find(kName); at != std::string::npos; at = response.find(kName, at + 1)) {
        size_t p = at + kName.size();
        while (p < response.size() && std::isspace(static_cast<unsigned char>(response[p]))) ++p;
        long long value = 0;
        for (; p < response.size() && std::isdigit(static_cast<unsigned char>(response[p])); ++p)
            value = std::min(value * 10 + (response[p] - '0'), kMemoryClaimMax + 1);
        largest = std::max(largest, value);
    }
    return largest;
}

struct Outcome {
    int result, failure, length;
    int64_t received;
    std::string body;
};

Outcome Run(const std::string& response, int method, bool toMemory, std::mt19937* cuts) {
    MemoryConnection c;
    HttpTransfer t{};
    t.method = method;
    t.socket = 0;
    t.contentLength = -1;
    t.result = kHttpRunning;
    t.failure = kFailNone;
    std::strcpy(t.host, "h");
    std::strcpy(t.requestTarget, "/t");
    t.port = 80;
    if (method == kHttpPost) {
        t.body = static_cast<char*>(std::malloc(3));
        std::memcpy(t.body, "a=b", 3);
        t.bodyLength = 3;
    }
    void* block = nullptr;
    char* fileBytes = nullptr;
    size_t fileSize = 0;
    if (toMemory && method != kHttpHead) {
        t.toMemory = 1;
        t.memoryOut = &block;
    } else if (method != kHttpHead) {
        t.file = open_memstream(&fileBytes, &fileSize);
    }
    if (!ComposeHttpRequest(t)) std::abort();
    size_t at = 0;
    int steps = 0;
    void* firstBlock = nullptr;
    while (t.result == kHttpRunning) {
        if (at < response.size()) {
            size_t n = cuts ? 1 + (*cuts)() % 7 : response.size();
            n = std::min(n, response.size() - at);
            c.Arrive(response.data() + at, n);
            at += n;
        } else {
            c.CloseFromPeer();
        }
        StepHttp(t, c);
        // The block a memory transfer hands out is the one it fills.
        if (block && !firstBlock) firstBlock = block;
        if (block && block != firstBlock) std::abort();
        // Each step takes a line or more once the bytes are all there.
        if (++steps > int(response.size()) * 2 + 64) std::abort();
    }
    Outcome o{t.result, t.failure, t.contentLength, t.received, ""};
    if (block) {
        if (t.result != kHttpDone) std::abort();  // a failed transfer keeps no block
        o.body.assign(static_cast<char*>(block), size_t(t.received));
        std::free(block);
    }
    if (t.file) std::abort();  // finishing closed it
    if (fileBytes) o.body.assign(fileBytes, fileSize);
    std::free(fileBytes);
    if (t.contentLength >= 0 && int64_t(o.body.size()) > t.contentLength) std::abort();
    if (!response.empty() && c.Sent().size() < 16) std::abort();  // the request went out
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (EnableAppLog(0), true);
    (void)quiet;
    if (size < 2 || size > 200000) return 0;
    int method = data[0] % 3;
    std::string response(reinterpret_cast<const char*>(data) + 2, size - 2);
    bool toMemory = (data[0] / 3) % 2 == 0 && LargestClaim(response) <= kMemoryClaimMax;
    Outcome whole = Run(response, method, toMemory, nullptr);
    std::mt19937 cuts(data[1]);
    Outcome pieces = Run(response, method, toMemory, &cuts);
    if (whole.result != pieces.result || whole.failure != pieces.failure || whole.length != pieces.length ||
        whole.received != pieces.received || whole.body != pieces.body)
        std::abort();
    return 0;
}
