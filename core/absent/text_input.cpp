// Stand-ins for text input while it is not built: the character-code buffer
// is the plain 1025-byte ring the window procedure fills, the IME is left
// to itself, and no key-string input exists to read the ring.
#include "core/log.h"
#include "input/input_hooks.h"
#include "movra.h"

namespace {

struct CharCodeRing {
    unsigned char data[1025];
    int read, write;
} g_ring;

}  // namespace

int StartUpCharCodeBuffer(void) {
    WriteAppLog("文字コードバッファの初期化を行います... ");
    g_ring = CharCodeRing{};
    WriteAppLog("完了しました\n");
    return 0;
}

int IsCharCodeBufferFull(void) {
    return (g_ring.write + 1 == g_ring.read) || (g_ring.read == 0 && g_ring.write == 1024) ? 1 : 0;
}

int PushCharCode(int code) {
    if (IsCharCodeBufferFull()) return -1;
    g_ring.data[g_ring.write] = static_cast<unsigned char>(code);
    g_ring.write = g_ring.write == 1024 ? 0 : g_ring.write + 1;
    return 0;
}

int HandleImeMessage(platform::HWND, unsigned, uintptr_t, intptr_t) { return 0; }
int RemoveAllKeyStringInputs(void) { return 0; }
int UpdateActiveKeyStringInput(void) { return 0; }
