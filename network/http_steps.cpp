// The steps of one HTTP/1.0 transfer (see http_steps.h). Whatever a server
// sends, a transfer ends with a result: lines that cannot end fail, and
// lengths are checked before a memory block is made to hold one.
#include "network/http_steps.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movra.h"

namespace movra::net {

namespace {

constexpr int kLinePeek = 255;                       // a line must end within this
constexpr int64_t kHeaderLimit = int64_t(64) << 10;  // status and header bytes
constexpr int kFileChunk = 64 << 10;
constexpr int64_t kBodyPerStep = int64_t(8) << 20;  // so one step cannot hold the pump
constexpr int kWordMax = 127;

enum class Line { kRead, kWait, kClosed, kTooLong };

// Takes n bytes that a peek has shown to be there.
bool Consume(Connection& c, int n) {
    char sink[256];
    while (n > 0) {
        int got = c.Receive(sink, std::min(n, int(sizeof sink)));
        if (got <= 0) return false;
        n -= got;
    }
    return true;
}

// True when the peer has closed and the n bytes seen are all there will
// be. The close is asked first and the bytes counted again after it, as more
// may have come with the close since they were counted.
bool ClosedAt(Connection& c, int n) {
    if (c.Connected()) return false;
    char buf[kLinePeek];
    return c.Peek(buf, kLinePeek) == n;
}

Line ReadLine(HttpTransfer& t, Connection& c, char* line) {
    char buf[kLinePeek];
    int n = c.Peek(buf, kLinePeek);
    if (n == 0) return Line::kClosed;
    if (n < 0) return Line::kWait;
    const char* lf = static_cast<const char*>(std::memchr(buf, '\n', size_t(n)));
    if (lf) {
        int length = int(lf - buf);
        std::memcpy(line, buf, size_t(length));
        line[length] = 0;
        if (!Consume(c, length + 1)) return Line::kClosed;
        t.headerBytes += length + 1;
        return Line::kRead;
    }
    if (n >= kLinePeek) return Line::kTooLong;
    return ClosedAt(c, n) ? Line::kClosed : Line::kWait;
}

// Passes over the rest of a line too long to read; true once its LF is taken.
bool SkipLongLine(HttpTransfer& t, Connection& c, Line* state) {
    char buf[kLinePeek];
    int n = c.Peek(buf, kLinePeek);
    *state = Line::kWait;
    if (n == 0) *state = Line::kClosed;
    if (n <= 0) return false;
    const char* lf = static_cast<const char*>(std::memchr(buf, '\n', size_t(n)));
    int take = lf ? int(lf - buf) + 1 : n;
    if (!Consume(c, take)) {
        *state = Line::kClosed;
        return false;
    }
    t.headerBytes += take;
    if (!lf && n < kLinePeek && ClosedAt(c, 0)) *state = Line::kClosed;
    return lf != nullptr;
}

bool IsBlank(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// A line read as "%s%d" reads it: the first word (longer than 127 bytes
// counts as no word) and the decimal number after it.
struct Words {
    bool word = false;
    char first[kWordMax + 1] = {};
    bool number = false;
    bool negative = false;
    bool signedText = false;
    long long value = 0;
    bool overflow = false;
    bool onlyBlankAfter = false;
};

Words Parse(const char* line) {
    Words w;
    const char* p = line;
    while (*p && IsBlank(*p)) ++p;
    const char* start = p;
    while (*p && !IsBlank(*p)) ++p;
    size_t length = size_t(p - start);
    if (length == 0 || length > size_t(kWordMax)) return w;
    w.word = true;
    std::memcpy(w.first, start, length);
    while (*p && IsBlank(*p)) ++p;
    if (*p == '+' || *p == '-') {
        w.signedText = true;
        w.negative = *p == '-';
        ++p;
    }
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        w.number = true;
        if (w.value > INT_MAX)
            w.overflow = true;
        else
            w.value = w.value * 10 + (*p - '0');
        ++p;
    }
    if (w.value > INT_MAX) w.overflow = true;
    while (*p && IsBlank(*p)) ++p;
    w.onlyBlankAfter = *p == 0;
    return w;
}

// Content-Length: a decimal 0..2^31-1; a second one must say the same.
// False: the header lies or is malformed.
bool TakeLength(HttpTransfer& t, const Words& w) {
    if (!w.number || w.signedText || w.overflow || !w.onlyBlankAfter) return false;
    int length = int(w.value);
    if (t.contentLength >= 0) return t.contentLength == length;
    t.contentLength = length;
    return true;
}

bool IsLengthHeader(const Words& w) { return w.word && std::strcmp(w.first, "Content-Length:") == 0; }

// Memory mode: the whole block at once, so the caller's pointer stays
// good for the transfer's life and past a close. The claim is at most
// 2^31-1 (checked); pages the body never reaches are never touched. A length
// of 0 still gets a block.
bool StartBlock(HttpTransfer& t) {
    t.block = std::malloc(size_t(std::max(t.contentLength, 1)));
    *t.memoryOut = t.block;
    return t.block != nullptr;
}

// Step 0: the request goes out whole, over as many steps as it takes.
bool SendRequest(HttpTransfer& t, Connection& c) {
    while (t.requestSent < t.requestLength) {
        int n = c.Send(t.request + t.requestSent, int(std::min<int64_t>(t.requestLength - t.requestSent, INT_MAX / 2)));
        if (n <= 0) return false;
        t.requestSent += n;
    }
    std::free(t.request);
    t.request = nullptr;
    t.step = kStepStatus;
    return true;
}

// Step 1. False: wait or finished.
bool ReadStatus(HttpTransfer& t, Connection& c) {
    char line[kLinePeek + 1];
    switch (ReadLine(t, c, line)) {
        case Line::kWait: return false;
        case Line::kClosed: FinishHttp(t, kHttpFailed, kFailClosed); return false;
        case Line::kTooLong: FinishHttp(t, kHttpFailed, kFailStatus); return false;
        case Line::kRead: break;
    }
    Words w = Parse(line);
    int status = w.word && w.number && !w.overflow ? int(w.negative ? -w.value : w.value) : 0;
    if (!(w.word && w.number) || status != 200) {
        if (t.method == kHttpGet) WriteAppLogFormat("接続に失敗しました (戻り値:%d)", status);
        FinishHttp(t, kHttpFailed, status == 404 ? kFailNotFound : kFailStatus);
        return false;
    }
    t.step = kStepHeaders;
    return true;
}

// Step 2, one line a call. Returns a line that ends the headers (GET and
// POST only) as true.
bool ReadHeader(HttpTransfer& t, Connection& c) {
    char line[kLinePeek + 1];
    Line state;
    if (t.skippingLine) {
        if (SkipLongLine(t, c, &state)) t.skippingLine = 0;
        if (state == Line::kClosed)
            FinishHttp(t, kHttpFailed, kFailClosed);
        else if (t.headerBytes > kHeaderLimit)
            FinishHttp(t, kHttpFailed, kFailStatus);
        return false;
    }
    state = ReadLine(t, c, line);
    if (state == Line::kWait) return false;
    if (state == Line::kClosed) {
        FinishHttp(t, kHttpFailed, kFailClosed);
        return false;
    }
    if (state == Line::kTooLong) {
        // A header line too long to read is passed over.
        t.skippingLine = 1;
        if (Consume(c, kLinePeek)) t.headerBytes += kLinePeek;
        if (t.headerBytes > kHeaderLimit) FinishHttp(t, kHttpFailed, kFailStatus);
        return false;
    }
    if (t.headerBytes > kHeaderLimit) {
        FinishHttp(t, kHttpFailed, kFailStatus);
        return false;
    }
    bool colon = std::strchr(line, ':') != nullptr;
    if (t.method == kHttpHead) {
        Words w = Parse(line);
        if (!IsLengthHeader(w)) return false;
        if (!TakeLength(t, w)) {
            FinishHttp(t, kHttpFailed, kFailStatus);
            return false;
        }
        t.step = kStepBody;
        FinishHttp(t, kHttpDone, kFailNone);
        return false;
    }
    if (!colon) return true;
    Words w = Parse(line);
    if (!IsLengthHeader(w)) return false;
    bool first = t.contentLength < 0;
    if (!TakeLength(t, w)) {
        FinishHttp(t, kHttpFailed, kFailStatus);
        return false;
    }
    if (first && t.toMemory && !StartBlock(t)) FinishHttp(t, kHttpFailed, kFailStorage);
    return false;
}

// The whole body arrived: done, once a file holds it (a write the stream
// kept back that fails now fails the transfer).
void FinishBody(HttpTransfer& t) {
    t.step = kStepDone;
    if (t.file && std::fflush(t.file) != 0) {
        FinishHttp(t, kHttpFailed, kFailStorage);
        return;
    }
    FinishHttp(t, kHttpDone, kFailNone);
}

void ReceiveBody(HttpTransfer& t, Connection& c) {
    static char chunk[kFileChunk];
    int64_t moved = 0;
    for (;;) {
        if (t.contentLength >= 0 && t.received >= t.contentLength) break;
        if (moved >= kBodyPerStep) return;
        int n;
        if (t.toMemory) {
            int64_t ask = std::min<int64_t>(t.contentLength - t.received, INT_MAX / 2);
            n = c.Receive(static_cast<char*>(t.block) + t.received, int(ask));
        } else {
            int64_t ask = kFileChunk;
            if (t.contentLength >= 0) ask = std::min<int64_t>(ask, t.contentLength - t.received);
            n = c.Receive(chunk, int(ask));
            if (n > 0 && std::fwrite(chunk, 1, size_t(n), t.file) != size_t(n)) {
                FinishHttp(t, kHttpFailed, kFailStorage);
                return;
            }
        }
        if (n < 0) return;
        if (n == 0) {
            // The peer closed with nothing left: the end of a body without
            // a length, or a body cut short.
            if (t.contentLength < 0) break;
            FinishHttp(t, kHttpFailed, kFailClosed);
            return;
        }
        t.received += n;
        moved += n;
        if (t.method == kHttpPost && t.contentLength < 0) return;  // one receive a call
    }
    FinishBody(t);
}

bool Append(char*& out, int64_t& length, int64_t& room, const char* format, ...) __attribute__((format(printf, 4, 5)));
bool Append(char*& out, int64_t& length, int64_t& room, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out + length, size_t(room - length), format, args);
    va_end(args);
    if (n < 0 || length + n >= room) return false;
    length += n;
    return true;
}

}  // namespace

bool ComposeHttpRequest(HttpTransfer& t) {
    int64_t room = 1024 + (t.method == kHttpPost ? t.bodyLength : 0);
    char* out = static_cast<char*>(std::malloc(size_t(room)));
    if (!out) return false;
    int64_t length = 0;
    bool ok;
    if (t.method == kHttpGet) {
        ok = Append(out, length, room, "GET %s HTTP/1.0\r\nHost: %s:%d\r\nConnection: close\r\n\r\n", t.requestTarget,
                    t.host, t.port);
    } else if (t.method == kHttpPost) {
        ok = Append(out, length, room, "POST %s HTTP/1.0\nHost: %s:%d\nContent-Length: %d\n\n", t.requestTarget, t.host,
                    t.port, t.bodyLength);
        if (ok && t.bodyLength > 0) {
            std::memcpy(out + length, t.body, size_t(t.bodyLength));
            length += t.bodyLength;
        }
    } else {
        ok = Append(out, length, room, "HEAD %s HTTP/1.0\n\n", t.requestTarget);
    }
    if (!ok) {
        std::free(out);
        return false;
    }
    std::free(t.request);
    t.request = out;
    t.requestLength = length;
    t.requestSent = 0;
    return true;
}

void FinishHttp(HttpTransfer& t, int result, int failure) {
    std::free(t.body);
    t.body = nullptr;
    std::free(t.request);
    t.request = nullptr;
    if (t.file) std::fclose(t.file);
    t.file = nullptr;
    if (t.result != kHttpRunning) return;  // the first finish decided
    t.result = result;
    if (t.failure == kFailNone) t.failure = failure;
    // A block of a failed transfer is freed; a done one is the caller's, and
    // later the caller's variable may be gone.
    if (t.toMemory && t.result != kHttpDone) {
        std::free(t.block);
        if (t.memoryOut) *t.memoryOut = nullptr;
    }
    t.block = nullptr;
    t.memoryOut = nullptr;
}

int StepHttp(HttpTransfer& t, Connection& c) {
    if (t.result != kHttpRunning) return t.result;
    if (!c.Connected()) {
        char b;
        if (c.Peek(&b, 1) == 0) {
            if (t.step == kStepBody && t.contentLength < 0) {
                FinishBody(t);
            } else {
                FinishHttp(t, kHttpFailed, kFailClosed);
            }
            return t.result;
        }
    }
    if (t.step == kStepSend && !SendRequest(t, c)) return t.result;
    if (t.step == kStepStatus && !ReadStatus(t, c)) return t.result;
    if (t.step == kStepHeaders) {
        if (!ReadHeader(t, c)) return t.result;
        // The headers ended: a memory block needs the length.
        if (t.toMemory && t.contentLength < 0) {
            FinishHttp(t, kHttpFailed, kFailStorage);
            return t.result;
        }
        t.step = kStepBody;
    }
    if (t.step == kStepBody) ReceiveBody(t, c);
    return t.result;
}

}  // namespace movra::net
