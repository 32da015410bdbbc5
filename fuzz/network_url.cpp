// Fuzz target: the URL routines on any text. Splitting into fixed 128-byte
// parts never writes past them and agrees with the unbounded split when the
// parts fit; encoding counts exactly what it writes, in both modes; form
// bodies are as long as they say.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "movra.h"
#include "network/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // up to the first NUL

    std::vector<char> host(text.size() + 16), path(text.size() + 16), file(text.size() + 16);
    int port = 0;
    int whole = SplitUrl(text.c_str(), host.data(), path.data(), file.data(), &port);
    char h[128], p[128], f[128];
    int bp = 0;
    int bounded = movra::net::SplitUrlBounded(text.c_str(), h, p, f, &bp, 128);
    if (whole == -1 && bounded != -1) std::abort();
    if (bounded == 0 && (whole != 0 || std::strcmp(h, host.data()) || std::strcmp(p, path.data()) ||
                         std::strcmp(f, file.data()) || bp != port))
        std::abort();

    for (int mode = 0; mode < 2; ++mode) {
        std::vector<char> buffer(text.size() * 6 + 1);
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        int counted = PercentEncodeInPlace(buffer.data(), mode, 1);
        if (std::strcmp(buffer.data(), text.c_str()) != 0) std::abort();
        int written = PercentEncodeInPlace(buffer.data(), mode, 0);
        if (written != counted || int(std::strlen(buffer.data())) != written) std::abort();
    }

    std::vector<std::string> entries;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            entries.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    std::vector<const char*> list;
    for (const std::string& e : entries) list.push_back(e.c_str());
    list.push_back(nullptr);
    char* body = nullptr;
    int length = BuildFormBody(list.data(), &body);
    if (length > 0 && (!body || int(std::strlen(body)) != length)) std::abort();
    std::free(body);
    return 0;
}
