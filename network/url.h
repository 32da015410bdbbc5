// URL splitting with bounded outputs, for callers whose buffers are fixed.
#pragma once
#include <cstddef>

namespace movra::net {

// As SplitUrl, each output holding at most cap - 1 bytes (cap 0: no bound);
// -1 without "//", -2 when a part does not fit (nothing written past).
int SplitUrlBounded(const char* url, char* host, char* path, char* fileName, int* port, size_t cap);

}  // namespace movra::net
