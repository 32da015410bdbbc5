// The HTTP client: up to 100 transfers named by index, each a connection of
// its own (raw, kept after a loss) stepped once a frame by the message pump,
// the proxy setting and its value from the registry.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movra.h"
#include "network/http_steps.h"
#include "network/network_state.h"
#include "network/url.h"
#include "platform/system/file.h"
#include "platform/system/registry.h"
#include "platform/text/text_convert.h"

using namespace movra::net;

namespace {

// Transfer indexes run from 0 to 99: At refuses any other, and AllocHttpTransfer refuses a
// transfer once 100 slots are taken.
constexpr int kTransfers = 100;
constexpr size_t kPartSize = 128;    // host, path and file name of a URL
constexpr size_t kTargetSize = 256;  // the request target

// The table, its live count and the proxy setting shared by every function below. transferCount
// always equals the number of non-null slots, because AllocHttpTransfer and FreeHttpTransfer
// change both together.
struct HttpState {
    HttpTransfer* transfers[kTransfers];
    int transferCount;
    int proxyUse;
    char proxyHost[256];
    int proxyPort;
};

HttpState g_http;

// A transfer's connection through the public data calls of its socket.
class HandleConnection final : public Connection {
public:
    // Made on the stack for one step by StepHttpTransfer; it holds only the socket handle.
    explicit HandleConnection(int h) : h_(h) {}
    int Peek(char* b, int n) override { return Gone(PeekNetWorkData(h_, b, n)); }
    int Receive(char* b, int n) override { return Gone(ReadNetWorkData(h_, b, n)); }
    int Send(const char* d, int n) override { return WriteNetWorkData(h_, d, n); }
    bool Connected() override { return CheckNetWorkConnected(h_) == 1; }

private:
    // A socket that was closed under the transfer will never bring more:
    // it reads as a peer that closed, so the transfer ends.
    int Gone(int result) { return result == -1 && CheckNetWorkConnected(h_) == -1 ? 0 : result; }
    int h_;
};

// Lines whose text ends in a line feed go out as they are; the others get
// theirs from WriteAppLogFormat.
void LogLine(const char* format, const char* text) {
    // A formatted line longer than the buffer is cut by snprintf, not refused.
    char line[1024];
    std::snprintf(line, sizeof line, format, text);
    WriteAppLog(line);
}

// Null both for an index outside the table and for an empty slot, so every query gives -1 for
// either.
HttpTransfer* At(int index) {
    if (index < 0 || index >= kTransfers) return nullptr;
    return g_http.transfers[index];
}

// Encodes a path (mode 0) into out when the result fits in size bytes.
bool EncodePath(const char* path, char* out, size_t size) {
    // The work buffer holds six bytes for each byte of a URL part, plus the terminator. The size
    // from the call with last argument 1 is checked against size first, so out is left untouched
    // when the encoded path does not fit.
    char work[kPartSize * 6 + 1];
    std::snprintf(work, sizeof work, "%s", path);
    if (size_t(PercentEncodeInPlace(work, 0, 1)) >= size) return false;
    size_t n = size_t(PercentEncodeInPlace(work, 0, 0));
    std::memcpy(out, work, n + 1);
    return true;
}

int ResolveHttpRequestTarget(const char* url, int useProxy, char* host, char* target, char* fileName, int* port) {
    host[0] = 0;
    char path[kPartSize];
    if (useProxy == 1) {
        char urlHost[kPartSize];
        int urlPort = -1;
        if (SplitUrlBounded(url, urlHost, path, fileName, &urlPort, kPartSize) != 0) return -1;
        char encoded[kTargetSize];
        if (!EncodePath(path, encoded, sizeof encoded)) return -1;
        char portText[16] = "";
        if (urlPort != -1) std::snprintf(portText, sizeof portText, ":%d", urlPort);
        int n = std::snprintf(target, kTargetSize, "http://%s%s%s", urlHost, portText, encoded);
        if (n < 0 || size_t(n) >= kTargetSize) return -1;
        std::snprintf(host, 256, "%s", g_http.proxyHost);
        // A proxy without a usable port gets HTTP's own.
        *port = g_http.proxyPort < 1 ? 80 : g_http.proxyPort;
    }
    // Also reached with the proxy on when its host is empty: the copy above left host empty, so
    // the server is contacted directly.
    if (host[0] == 0) {
        if (SplitUrlBounded(url, host, path, fileName, port, kPartSize) != 0) return -1;
        // A URL without a port gets HTTP's 80.
        if (*port == -1) *port = 80;
        if (!EncodePath(path, target, kTargetSize)) return -1;
    }
    return 0;
}

int ConnectHttpServer(const char* url, int useProxy, HttpTransfer* t) {
    char host[256], target[kTargetSize], fileName[kPartSize];
    int port = -1;
    if (ResolveHttpRequestTarget(url, useProxy, host, target, fileName, &port) != 0) {
        LogLine("ＵＲＬ %s の解析に失敗しました\n", url);
        return -1;
    }
    uint8_t address[4];
    if (GetHostIPv4(host, address) != 0) {
        WriteAppLogFormat("ダウンロード先ホスト %s が見つかりませんでした", host);
        return -1;
    }
    // The library-wide framing and close-after-loss settings are turned off only while this socket
    // opens, so it carries raw HTTP and stays after a loss. Other sockets keep the caller's
    // settings.
    int framing = QueryNetWorkFraming(), closeAfterLoss = QueryCloseAfterLoss();
    SetNetWorkFraming(0);
    SetCloseAfterLoss(0);
    int addressValue;
    // The four address bytes are copied in memory order into the int the socket call takes.
    std::memcpy(&addressValue, address, 4);
    int socket = OpenSocketRecord(addressValue, port, false);
    SetNetWorkFraming(framing);
    SetCloseAfterLoss(closeAfterLoss);
    if (socket == -1) {
        WriteAppLogFormat("ダウンロード先ホスト %s への接続に失敗しました", host);
        return -1;
    }
    // The transfer's host, target, file name and port are filled only once the socket is open.
    std::memcpy(t->serverIPv4, address, 4);
    std::snprintf(t->host, sizeof t->host, "%s", host);
    std::snprintf(t->requestTarget, sizeof t->requestTarget, "%s", target);
    std::snprintf(t->fileName, sizeof t->fileName, "%s", fileName);
    t->port = port;
    return socket;
}

int AllocHttpTransfer() {
    if (g_http.transferCount >= kTransfers) {
        WriteAppLog("同時にダウンロードしているファイルが限界に達していたためダウンロードを開始できませんでした\n");
        return -1;
    }
    // The count check above ensures a free slot exists, so this finds the lowest free index within
    // the table.
    int index = 0;
    while (g_http.transfers[index]) ++index;
    auto* t = static_cast<HttpTransfer*>(std::calloc(1, sizeof(HttpTransfer)));
    if (!t) {
        WriteAppLog("ダウンロード処理用データ領域の確保に失敗しました\n");
        return -1;
    }
    // calloc leaves 0 here, so -1 is set as the "no socket" mark that CloseTransferSocket checks.
    t->socket = -1;
    g_http.transfers[index] = t;
    ++g_http.transferCount;
    return index;
}

// Frees the body, request and file, but does not close the socket: callers call
// CloseTransferSocket first. An empty slot is left as it is.
void FreeHttpTransfer(int index) {
    HttpTransfer* t = g_http.transfers[index];
    if (!t) return;
    std::free(t->body);
    std::free(t->request);
    if (t->file) std::fclose(t->file);
    std::free(t);
    g_http.transfers[index] = nullptr;
    --g_http.transferCount;
}

// Can be called more than once: the handle is set to -1 after the first close.
void CloseTransferSocket(HttpTransfer* t) {
    if (t->socket != -1) CloseNetWorkSocket(t->socket);
    t->socket = -1;
}

void FinishHttpTransfer(int index, int result, int failure) {
    HttpTransfer* t = g_http.transfers[index];
    if (!t) return;
    CloseTransferSocket(t);
    FinishHttp(*t, result, failure);
}

// The body is saved in the current directory under one name component.
bool SafeFileName(const char* name) {
    if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p; ++p) {
        if (platform::ShiftJisCharWidth(p) == 2) {
            ++p;  // a trail byte may be 0x5C and is no separator
            continue;
        }
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    }
    return true;
}

// On success one step runs at once. A request that cannot be composed closes the socket and frees
// the slot, giving -1.
int StartTransfer(int index) {
    HttpTransfer* t = g_http.transfers[index];
    t->step = kStepSend;
    t->received = 0;
    t->contentLength = -1;
    t->result = kHttpRunning;
    t->failure = kFailNone;
    if (!ComposeHttpRequest(*t)) {
        CloseTransferSocket(t);
        FreeHttpTransfer(index);
        return -1;
    }
    StepHttpTransfer(index);
    return index;
}

// Calls `call` with the index of every transfer there was when the walk began
// (the count is taken first, so a call may free its transfer).
void ForEachTransfer(int (*call)(int)) {
    // left stops the walk once every transfer counted at the start has been seen, without scanning
    // the rest of the table.
    int left = g_http.transferCount;
    for (int i = 0; i < kTransfers && left > 0; ++i)
        if (g_http.transfers[i]) {
            --left;
            call(i);
        }
}

}  // namespace

int ClearHttpState(void) {
    // Only zeroes the table; transfers still held are not freed.
    std::memset(&g_http, 0, sizeof g_http);
    return 0;
}

int ShutDownHttp(void) { return CloseAllHttp(); }

// Either memoryOut or saveName must be given. With memoryOut the body goes to memory; otherwise it
// goes to a file named by the URL's file name part.
int BeginHttpTransfer(const char* url, const char* saveName, void** memoryOut, const char* const* formList) {
    if (!saveName && !memoryOut) {
        WriteAppLog("保存先の指定が不正なためダウンロード出来ません\n");
        return -1;
    }
    int index = AllocHttpTransfer();
    if (index < 0) return -1;
    HttpTransfer* t = g_http.transfers[index];
    t->socket = ConnectHttpServer(url, g_http.proxyUse, t);
    if (t->socket == -1) {
        WriteAppLog("HTTP ホストへの接続に失敗しました\n");
        FreeHttpTransfer(index);
        return -1;
    }
    // Closes the socket and frees the slot; used by every failure after the connect.
    auto cleanUp = [&] {
        CloseTransferSocket(t);
        FreeHttpTransfer(index);
        return -1;
    };
    if (formList) {
        t->bodyLength = BuildFormBody(formList, &t->body);
        if (t->bodyLength == -1) {
            // The pointer is cleared before cleanUp frees the transfer's body.
            t->body = nullptr;
            WriteAppLog("HTTP のパラメータ解析に失敗しました\n");
            return cleanUp();
        }
    }
    // A form body makes the request a POST; without one it is a GET.
    t->method = t->body ? kHttpPost : kHttpGet;
    if (memoryOut) {
        t->toMemory = 1;
        t->memoryOut = memoryOut;
        *memoryOut = nullptr;
    } else {
        // A name that fails SafeFileName is refused just like a file that cannot be opened.
        t->file = SafeFileName(t->fileName) ? platform::OpenFile(t->fileName, "wb") : nullptr;
        if (!t->file) {
            LogLine("ダウンロードしたファイルを保存するファイル %s を開けませんでした\n", t->fileName);
            return cleanUp();
        }
    }
    return StartTransfer(index);
}

// Only the header is asked for; QueryHttpLength gives the length once the transfer is done.
int BeginHttpHead(const char* url) {
    int index = AllocHttpTransfer();
    if (index < 0) return -1;
    HttpTransfer* t = g_http.transfers[index];
    t->socket = ConnectHttpServer(url, g_http.proxyUse, t);
    if (t->socket == -1) {
        FreeHttpTransfer(index);
        return -1;
    }
    t->method = kHttpHead;
    return StartTransfer(index);
}

int StepHttpTransfer(int index) {
    HttpTransfer* t = At(index);
    if (!t) return -1;
    // A finished transfer stays in its slot, so its results can still be queried until
    // CloseHttpTransfer frees it.
    if (t->result != kHttpRunning) return 0;
    HandleConnection c(t->socket);
    StepHttp(*t, c);
    // The socket is released as soon as the transfer ends, while the slot stays.
    if (t->result != kHttpRunning) CloseTransferSocket(t);
    return 0;
}

int StepAllHttp(void) {
    ForEachTransfer(StepHttpTransfer);
    return 0;
}

int CloseHttpTransfer(int index) {
    if (!At(index)) return -1;
    // Any transfer, finished or running, is finished as done with no failure, then its slot is
    // freed.
    FinishHttpTransfer(index, kHttpDone, kFailNone);
    FreeHttpTransfer(index);
    return 0;
}

int CloseAllHttp(void) {
    ForEachTransfer(CloseHttpTransfer);
    return 0;
}

int QueryHttpResult(int index) {
    HttpTransfer* t = At(index);
    return t ? t->result : -1;
}
int QueryHttpFailure(int index) {
    HttpTransfer* t = At(index);
    return t ? t->failure : -1;
}
int QueryHttpLength(int index) {
    HttpTransfer* t = At(index);
    return t ? t->contentLength : -1;
}
int QueryHttpReceived(int index) {
    HttpTransfer* t = At(index);
    // The received count is clamped at INT_MAX rather than wrapped.
    return t ? int(t->received > INT_MAX ? INT_MAX : t->received) : -1;
}

// Blocks, pumping messages, until the HEAD transfer ends or a pump gives non-zero. The transfer is
// closed in every case, and the length is given only for a result of done.
int QueryHttpContentSize(const char* url) {
    int index = BeginHttpHead(url);
    if (index < 0) return -1;
    if (PumpMessages() == 0)
        while (QueryHttpResult(index) == kHttpRunning)
            if (PumpMessages() != 0) break;
    int result = QueryHttpResult(index);
    int length = QueryHttpLength(index);
    CloseHttpTransfer(index);
    return result == kHttpDone ? length : -1;
}

int SetHttpProxy(int use, const char* host, int port) {
    if (!host) host = "";
    // The setting holds 255 bytes; a longer host is refused, not cut.
    if (std::strlen(host) >= sizeof g_http.proxyHost) return -1;
    g_http.proxyUse = use;
    std::strcpy(g_http.proxyHost, host);
    // A port of -1 is stored as 80.
    g_http.proxyPort = port == -1 ? 80 : port;
    return 0;
}

int QueryHttpProxy(int* use, char* host, int* port) {
    if (use) *use = g_http.proxyUse;
    // host must hold 256 bytes, the size of the stored setting.
    if (host) std::strcpy(host, g_http.proxyHost);
    if (port) *port = g_http.proxyPort;
    return 0;
}

// Reads the "ProxyServer" value as host or host:port. Example: "proxy:8080" gives host "proxy" and
// port 8080; "proxy:" or "proxy:-5" gives -1, which ResolveHttpRequestTarget turns into 80.
// proxyUse is not changed here.
int LoadHttpProxyFromRegistry(void) {
    namespace pf = platform;
    pf::HKEY key = nullptr;
    if (pf::RegOpenKeyExA(pf::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                          pf::KEY_ALL_ACCESS, &key) != pf::ERROR_SUCCESS)
        return -1;
    // The first query gives only the value's size, so that it can be checked against the buffer
    // before the second query reads the value.
    uint32_t type = 0, size = 0;
    char value[256];
    std::memset(value, 0, sizeof value);
    // A value longer than the buffer is refused rather than read past it.
    if (pf::RegQueryValueExA(key, "ProxyServer", nullptr, &type, nullptr, &size) != pf::ERROR_SUCCESS ||
        size > sizeof value ||
        pf::RegQueryValueExA(key, "ProxyServer", nullptr, &type, reinterpret_cast<uint8_t*>(value), &size) !=
            pf::ERROR_SUCCESS) {
        pf::RegCloseKey(key);
        return -1;
    }
    pf::RegCloseKey(key);
    // Terminates the text even when the stored value filled the buffer with no terminator.
    value[sizeof value - 1] = 0;
    char* colon = std::strchr(value, ':');
    if (colon) {
        *colon = 0;
        long long p = 0;
        const char* d = colon + 1;
        while (*d == ' ' || *d == '\t') ++d;
        bool negative = *d == '-';
        if (*d == '-' || *d == '+') ++d;
        while (*d >= '0' && *d <= '9') {
            // p stops growing once it passes INT_MAX, so it never overflows; it is clamped when
            // stored.
            if (p <= INT_MAX) p = p * 10 + (*d - '0');
            ++d;
        }
        if (negative) p = -p;
        g_http.proxyPort = p < 1 ? -1 : int(p > INT_MAX ? INT_MAX : p);
    } else {
        g_http.proxyPort = 80;
    }
    std::strcpy(g_http.proxyHost, value);
    return 0;
}
