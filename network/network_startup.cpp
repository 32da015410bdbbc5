// Network start-up and shutdown, the hidden event window that receives the
// sockets' events as message 0x505, its once-a-frame pump, the event
// dispatch, host lookups and the network's log lines.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "movra.h"
#include "network/network_hooks.h"
#include "network/network_state.h"
#include "platform/net/winsock.h"

namespace pf = platform;

namespace movra::net {

namespace {

NetWorkState g_state;
const char kEventClass[] = "WinSockProc";

pf::LRESULT NetWorkWindowProc(pf::HWND window, pf::UINT message, pf::WPARAM wParam, pf::LPARAM lParam) {
    switch (message) {
        case pf::WM_DESTROY:
            g_state.windowDestroyed = 1;
            if (g_state.eventWindow == window) g_state.eventWindow = nullptr;
            return pf::DefWindowProcA(window, message, wParam, lParam);
        case pf::WM_CLOSE: pf::DestroyWindow(window); return pf::DefWindowProcA(window, message, wParam, lParam);
        case kSocketMessage: return OnNetWorkSelectEvent(window, message, wParam, lParam);
        default: return pf::DefWindowProcA(window, message, wParam, lParam);
    }
}

// Start-up failed after WinSock and the records were set up: back to a
// network that is not started, so the next operation tries again.
int UndoStart() {
    if (g_state.classRegistered) pf::UnregisterClassA(kEventClass, pf::GetModuleHandleA(nullptr));
    g_state = NetWorkState{};
    pf::WSACleanup();
    OutdentNetWorkLog();
    return -1;
}

}  // namespace

NetWorkState& Net() { return g_state; }
void ClearNetWorkState() { g_state = NetWorkState{}; }

NetWorkSocket* SocketOfHandle(int handle) { return g_state.table.Lookup(handle); }

NetWorkSocket* UsableSocketOfHandle(int handle) {
    if (!g_state.started) return nullptr;
    PumpNetWorkWindow(0);
    NetWorkSocket* r = SocketOfHandle(handle);
    if (!r || r->Has(kFailed)) return nullptr;
    return r;
}
int HandleOfIndex(int index) { return MakeHandle(kSocketHandleKind, g_state.sockets[index].CheckId, index); }
int IndexOf(const NetWorkSocket* s) { return int(s - g_state.sockets); }

void TakeRecord(int index) {
    NetWorkSocket& r = g_state.sockets[index];
    r.flags |= kUsed;
    if (!g_state.table.slots[index]) g_state.table.Place(index, &r);
}

void ReleaseRecord(int index) {
    g_state.sockets[index].flags &= uint8_t(~kUsed);
    if (g_state.table.slots[index]) g_state.table.Vacate(index);
}

int LazyStartNetWork() {
    if (g_state.started) return 0;
    if (IsCloseRequested()) return -2;
    StartUpNetWork(nullptr);
    return g_state.started ? 0 : -1;
}

}  // namespace movra::net

using namespace movra::net;

int WriteNetWorkLog(const char* text) { return WriteAppLog(text); }
int IndentNetWorkLog(void) { return IndentAppLog(); }
int OutdentNetWorkLog(void) { return OutdentAppLog(); }

int WriteNetWorkErrorLog(const char* format, ...) {
    int error = pf::WSAGetLastError();
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return WriteAppLogFormat("ネットワークログ。%s[%d]", text, error);
}

int StartUpNetWork(WindowHandle parent) {
    NetWorkState& st = Net();
    if (st.started) return 0;
    WriteNetWorkLog("ネットワーク関連を初期化します\n");
    IndentNetWorkLog();
    pf::WSADATA data;
    if (pf::WSAStartup(0x0101, &data) != 0) {
        WriteNetWorkLog("WinSock.DLLが導入されていません\n");
        OutdentNetWorkLog();
        return -1;
    }
    if ((data.wVersion & 0xFF) != 1 || (data.wVersion >> 8) != (data.wVersion & 0xFF)) {
        pf::WSACleanup();
        WriteNetWorkLog("Winsock.DLLのバージョンが違います\n");
        OutdentNetWorkLog();
        return -1;
    }
    // The interfaces give the own address at once; asking a name server for
    // this machine's name could keep start-up waiting.
    pf::OwnInterfaceIPv4(st.ownIPv4);
    for (int i = 0; i < kSocketRecords; ++i) st.sockets[i] = NetWorkSocket{};
    for (int i = 0; i < kSocketRecords; ++i)
        if (st.table.slots[i]) st.table.Vacate(i);
    st.socketCount = kSocketRecords;
    st.started = 1;
    st.parentWindow = static_cast<pf::HWND>(parent);

    pf::WNDCLASSA wc{};
    wc.style = 0;
    wc.lpfnWndProc = NetWorkWindowProc;
    wc.hInstance = pf::GetModuleHandleA(nullptr);
    wc.hCursor = pf::LoadCursorA(nullptr, pf::IDC_ARROW);
    wc.hbrBackground = nullptr;  // the hollow brush
    wc.lpszClassName = kEventClass;
    if (!pf::RegisterClassA(&wc)) {
        WriteNetWorkLog("ネットワーク処理用の子ウインドウクラスの登録に失敗しました\n");
        return UndoStart();
    }
    st.classRegistered = 1;
    pf::HWND owner = st.parentWindow ? st.parentWindow : static_cast<pf::HWND>(GetLibraryWindow());
    st.eventWindow =
        pf::CreateWindowExA(pf::WS_EX_TRANSPARENT, kEventClass, kEventClass, pf::WS_CHILD | pf::WS_MINIMIZE, 0, 0, 0, 0,
                            owner, nullptr, wc.hInstance, nullptr);
    if (!st.eventWindow) {
        WriteNetWorkLog("ネットワーク処理用の子ウインドウの作成に失敗しました\n");
        return UndoStart();
    }
    st.windowDestroyed = 0;
    OutdentNetWorkLog();
    WriteNetWorkLog("初期化を完了しました \n");
    return 0;
}

int ShutDownNetWork(void) {
    NetWorkState& st = Net();
    if (!st.started) return 0;
    WriteNetWorkLog("ネットワーク関連の終了処理を行います \n");
    for (int i = 0; i <= kListenIndex; ++i) CloseNetWorkSocket(HandleOfIndex(i));
    if (st.eventWindow) {
        pf::PostMessageA(st.eventWindow, pf::WM_CLOSE, 0, 0);
        PumpNetWorkWindow(0);
    }
    // The class goes too, so that a later start in this process registers it again.
    if (st.eventWindow) pf::DestroyWindow(st.eventWindow);
    if (st.classRegistered) pf::UnregisterClassA(kEventClass, pf::GetModuleHandleA(nullptr));
    ClearNetWorkState();
    pf::WSACleanup();
    WriteNetWorkLog("ネットワーク関連の終了処理は完了しました\n");
    return 0;
}

int PumpNetWorkWindow(int closeLost) {
    NetWorkState& st = Net();
    if (!st.eventWindow || !st.started) return 0;
    if (closeLost == 1) {
        for (int i = 0; i < kSocketRecords; ++i) {
            const NetWorkSocket& r = st.sockets[i];
            if (!r.Has(kUsed)) continue;
            if (r.Has(kFailed) || (!r.Has(kConnected) && r.Has(kLossReported) && r.Has(kCloseAfterLoss)))
                CloseNetWorkSocket(HandleOfIndex(i));
        }
    }
    // One look at the sockets a call: a peer that never pauses cannot keep
    // this loop going, its next events wait for the next call. A pump run
    // inside the work of an event takes what the outer one's look queued and
    // looks no further (a look is a system call, and the work of every frame
    // received pumps): what came since waits for the next call.
    pf::PollSelectedSockets();
    pf::SocketPollHold hold;
    pf::MSG m;
    while (st.eventWindow && pf::PeekMessageA(&m, st.eventWindow, 0, 0, pf::PM_REMOVE)) {
        pf::TranslateMessage(&m);
        pf::DispatchMessageA(&m);
    }
    return 0;
}

intptr_t OnNetWorkSelectEvent(pf::HWND, unsigned, uintptr_t wParam, intptr_t lParam) {
    NetWorkState& st = Net();
    int index = kListenIndex;
    for (int i = 0; i < st.socketCount && i < kSocketRecords; ++i)
        if (st.sockets[i].Has(kUsed) && st.sockets[i].socket == wParam) {
            index = i;
            break;
        }
    int handle = HandleOfIndex(index);
    int event = pf::LOWORD(uintptr_t(lParam));
    int error = pf::HIWORD(uintptr_t(lParam));
    switch (event) {
        case pf::FD_READ: ReceiveNetWorkFrames(handle); return 1;
        case pf::FD_WRITE: SendNetWorkFrames(handle); return 1;
        case pf::FD_ACCEPT: return AcceptNetWork();
        case pf::FD_CONNECT:
            if (error == 0) st.sockets[index].Set(kConnected, true);
            return 1;
        case pf::FD_CLOSE:
            st.sockets[index].Set(kConnected, false);
            st.sockets[index].Set(kLossReported, false);
            return 1;
        default: return 1;
    }
}

int GetHostIPv4(const char* name, unsigned char* out) {
    if (LazyStartNetWork() == -2) return -1;
    if (!name || !out) return -1;
    // A dotted address is its own answer: asking for its name could wait on
    // a name server and fails where none knows it.
    uint32_t dotted = pf::inet_addr(name);
    if (dotted != pf::INADDR_NONE_) {
        std::memcpy(out, &dotted, 4);
        return 0;
    }
    pf::HOSTENT* entry = pf::gethostbyname(name);
    if (!entry) return -1;
    if (entry->h_addrtype != pf::AF_INET_ || entry->h_length != 4 || !entry->h_addr_list[0]) return -2;
    std::memcpy(out, entry->h_addr_list[0], 4);
    return 0;
}

int QueryOwnIPv4(int* out) {
    if (LazyStartNetWork() == -2) return -1;
    if (out) std::memcpy(out, Net().ownIPv4, 4);
    return 0;
}
