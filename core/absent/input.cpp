// Stand-ins for the input subsystem while it is not built: DirectInput
// reports itself up with no devices, nothing is ever down, and the
// character-code buffer is the plain 1025-byte ring the window procedure
// fills (the key-string inputs that would read it do not exist yet).
#include "core/log.h"
#include "core/subsystem_hooks.h"

namespace {

struct CharCodeRing {
    unsigned char data[1025];
    int read, write;
} g_ring;

}  // namespace

int StartUpDirectInput(void) { return 0; }
int ShutDownDirectInput(void) { return 0; }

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
int SetF10DownFlag(void) { return 0; }
int ClearF10DownFlag(void) { return 0; }
int SetF12DownFlag(void) { return 0; }
int ClearF12DownFlag(void) { return 0; }
int TestAnyInputDown(void) { return 0; }
int RemoveAllKeyStringInputs(void) { return 0; }
int UpdateActiveKeyStringInput(void) { return 0; }
