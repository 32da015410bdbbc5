// Start-up and shutdown of the keyboard and joypads, and the set-up of each
// joypad found. The one pump inside start-up may run a restore path that
// shuts input down again; start-up then stops there with input down.
#include <cstring>

#include "input/input_devices.h"
#include "movra.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "platform/window/window_constants.h"

namespace pf = platform;

namespace movra::input {

// One device state for the whole program, made on first call as a function-local static; start-up,
// shutdown, the enumeration callback and the reads in device_reads all work on this single object.
InputDeviceState& Devices() {
    static InputDeviceState s;
    return s;
}

namespace {

// Both the keyboard and every pad use these flags, so they are shared with other programs and read
// even when the window is not in front.
constexpr uint32_t kBackgroundShared = pf::DISCL_NONEXCLUSIVE | pf::DISCL_BACKGROUND;

pf::HWND MainWindow() { return static_cast<pf::HWND>(GetLibraryWindow()); }

bool EventAccepted(pf::HRESULT hr) { return hr == pf::DI_OK || hr == pf::DI_POLLEDDEVICE; }

// Walks at most padCount slots, capped at 8, and detaches the notification before releasing each
// device. Pointers and events are nulled afterwards, so a second call releases nothing twice.
void ReleasePads() {
    InputDeviceState& s = Devices();
    for (int i = 0; i < s.padCount && i < 8; ++i) {
        PadDeviceRecord& r = s.pads[i];
        if (r.device) {
            r.device->Unacquire();
            r.device->SetEventNotification(nullptr);
            r.device->Release();
            r.device = nullptr;
        }
        if (r.event) pf::CloseHandle(r.event);
        r.event = nullptr;
    }
}

// Keyboard set-up failed: nothing of input may stay behind the fatal exit.
[[noreturn]] void KeyboardFatal(pf::InputDevice* keyboard, pf::EventHandle event, const char* message) {
    // The keyboard and event passed in are not yet stored in the state, so they are released here
    // by hand. Pads were enumerated before keyboard set-up, so they go too, and the object goes
    // last.
    InputDeviceState& s = Devices();
    if (keyboard) keyboard->Release();
    if (event) pf::CloseHandle(event);
    ReleasePads();
    if (s.object) s.object->Release();
    s.object = nullptr;
    s.keyboard = nullptr;
    s.keyboardEvent = nullptr;
    FatalErrorExit(message);
}

// The table is marked as read at start-up: read it then, or a key held
// through a restart would read as up until the clock moves on.
void ReadKeysNow(pf::InputDevice* keyboard) {
    InputDeviceState& s = Devices();
    uint8_t keys[256];
    if (pf::Succeeded(keyboard->GetDeviceState(sizeof keys, keys))) std::memcpy(s.keys, keys, sizeof keys);
    // The time is stamped even when the read fails, so PollKeyboardDevice skips this tick unless
    // the change event is signalled.
    s.lastKeyboardRead = pf::timeGetTime();
}

// Two tries, as the keyboard is sometimes not ready at the first.
bool AcquireKeyboard(pf::InputDevice* keyboard) {
    // The second Acquire runs only if the first one fails, because the || stops at the first
    // success.
    return pf::Succeeded(keyboard->Acquire()) || pf::Succeeded(keyboard->Acquire());
}

// Adapts the enumeration callback's typed instance to AddPadDeviceCallback, which takes a const
// void*.
int EnumeratePad(const pf::DeviceInstance* instance, void* context) { return AddPadDeviceCallback(instance, context); }

}  // namespace

}  // namespace movra::input

using movra::input::Devices;
using movra::input::InputDeviceState;
using movra::input::PadDeviceRecord;

int StartUpDirectInput(void) {
    using namespace movra::input;
    InputDeviceState& s = Devices();
    // Once started, a second call returns 0 and changes nothing.
    if (s.object) return 0;
    // Every field is zeroed before anything is created, so the pad slots, handles and timestamps
    // all start empty.
    std::memset(&s, 0, sizeof s);
    WriteAppLog("DirectInput関係初期化処理\n");
    IndentAppLog();
    WriteAppLog("DirectInputオブジェクトの取得中... ");
    pf::InputObject* object = nullptr;
    if (!pf::Succeeded(pf::CreateInputObject(&object))) {
        WriteAppLog("取得に失敗\n");
        OutdentAppLog();
        return -1;
    }
    s.object = object;
    WriteAppLog("成功\n");
    IndentAppLog();
    WriteAppLog("引き続き初期化処理... ");
    if (!pf::Succeeded(object->Initialize(pf::GetModuleHandleA(nullptr), 0x0700))) {
        WriteAppLog("初期化に失敗\n");
        object->Release();
        s.object = nullptr;
        OutdentAppLog();
        // Two outdents balance the two indents opened so far; the failure branch above needs only
        // one.
        OutdentAppLog();
        return -1;
    }
    WriteAppLog("初期化成功\n");
    OutdentAppLog();

    // Raises the main window to the top without moving or resizing it, then pumps once. That pump
    // is the only point where a restore path can run during start-up.
    pf::SetWindowPos(MainWindow(), pf::HWND_TOP, 0, 0, 0, 0, pf::SWP_NOMOVE | pf::SWP_NOSIZE);
    PumpMessages();
    // A restore path run by that pump shut input down (and released the
    // object): leave it down; the next query starts it again.
    if (s.object != object) {
        OutdentAppLog();
        return 0;
    }

    WriteAppLog("ジョイパッドの初期化... \n");
    s.padCount = 0;
    // Only attached devices are listed; each one goes through AddPadDeviceCallback, which fills
    // slots from 0 upward.
    object->EnumDevices(pf::DIDEVTYPE_JOYSTICK, EnumeratePad, nullptr, pf::DIEDFL_ATTACHEDONLY);
    WriteAppLog("ジョイパッドの初期化は正常に終了しました\n");

    WriteAppLog("キーボードデバイスの初期化... ");
    pf::InputDevice* keyboard = nullptr;
    // Any failed keyboard step ends the program through KeyboardFatal, which never returns.
    if (!pf::Succeeded(object->CreateDeviceEx(pf::GUID_SysKeyboard, &keyboard)) || !keyboard)
        KeyboardFatal(nullptr, nullptr, "キーボードデバイスの取得に失敗しました");
    if (!pf::Succeeded(keyboard->SetDataFormat(&pf::c_dfDIKeyboard)))
        KeyboardFatal(keyboard, nullptr, "キーボードデバイスのデータ形式の設定に失敗しました");
    if (!pf::Succeeded(keyboard->SetCooperativeLevel(MainWindow(), kBackgroundShared)))
        KeyboardFatal(keyboard, nullptr, "キーボードデバイスの協調レベルの設定に失敗しました");
    pf::EventHandle event = pf::CreateEventA(true, false);
    if (!event || !EventAccepted(keyboard->SetEventNotification(event))) {
        // Without change notices the keyboard is still read, once a tick.
        WriteAppLog("キーボードイベントのセットアップが失敗しました\n");
        if (event) pf::CloseHandle(event);
        if (!AcquireKeyboard(keyboard)) KeyboardFatal(keyboard, nullptr, "キーボードデバイスの取得に失敗しました");
        s.keyboard = keyboard;
        ReadKeysNow(keyboard);
        OutdentAppLog();
        // Returns 1 instead of 0 to say the keyboard works without change notices. The final
        // success line is not logged on this path.
        return 1;
    }
    if (!AcquireKeyboard(keyboard)) KeyboardFatal(keyboard, event, "キーボードデバイスの取得に失敗しました");
    s.keyboard = keyboard;
    s.keyboardEvent = event;
    WriteAppLog("初期化成功\n");
    ReadKeysNow(keyboard);
    OutdentAppLog();
    WriteAppLog("DirectInput 関連の初期化は正常に終了しました\n");
    return 0;
}

// Returns 0 whether or not input was running. Pads go first, then the keyboard and its event, and
// the object last.
int ShutDownDirectInput(void) {
    InputDeviceState& s = Devices();
    if (!s.object) return 0;
    WriteAppLog("DirectInput 関連の終了処理... 完了\n");
    movra::input::ReleasePads();
    if (s.keyboard) {
        s.keyboard->Unacquire();
        s.keyboard->Release();
        s.keyboard = nullptr;
        if (s.keyboardEvent) pf::CloseHandle(s.keyboardEvent);
        s.keyboardEvent = nullptr;
    }
    s.object->Release();
    s.object = nullptr;
    return 0;
}

int AddPadDeviceCallback(const void* instanceRecord, void*) {
    InputDeviceState& s = Devices();
    auto* instance = static_cast<const pf::DeviceInstance*>(instanceRecord);
    // A missing object or instance skips this entry and goes on with enumeration, while a full
    // table of 8 stops it.
    if (!s.object || !instance) return pf::DIENUM_CONTINUE;
    if (s.padCount >= 8) return pf::DIENUM_STOP;
    WriteAppLog("入力装置を見つけました\n");
    pf::InputDevice* device = nullptr;
    if (!pf::Succeeded(s.object->CreateDeviceEx(instance->guidInstance, &device)) || !device) {
        WriteAppLog("入力装置の取得に失敗しました\n");
        return pf::DIENUM_CONTINUE;
    }
    pf::DeviceInstance info{};
    // If GetDeviceInfo fails, the enumerated record is used instead. The last byte of each name is
    // forced to 0 so the format calls always read a terminated string.
    if (!pf::Succeeded(device->GetDeviceInfo(&info))) info = *instance;
    info.instanceName[sizeof info.instanceName - 1] = 0;
    info.productName[sizeof info.productName - 1] = 0;
    IndentAppLog();
    WriteAppLogFormat("デバイスの登録名:%s", info.instanceName);
    WriteAppLogFormat("デバイスの製品登録名:%s", info.productName);
    OutdentAppLog();

    // Each failure releases the device and lets enumeration go on, so one bad device does not end
    // the search and padCount stays where it was.
    auto fail = [&](const char* message) {
        device->Release();
        WriteAppLog(message);
        return pf::DIENUM_CONTINUE;
    };
    if (!pf::Succeeded(device->SetDataFormat(&pf::c_dfDIJoystick)))
        return fail("ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n");
    if (!pf::Succeeded(device->SetCooperativeLevel(movra::input::MainWindow(), movra::input::kBackgroundShared)))
        return fail("ジョイパッドデバイスの協調レベルの設定に失敗しました\n");
    struct Axis {
        uint32_t offset;
        const char* rangeMessage;
        const char* deadZoneMessage;
    } axes[2] = {{pf::DIJOFS_X, "ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n",
                  "ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n"},
                 {pf::DIJOFS_Y, "ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n",
                  "ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n"}};
    // Both ranges are set before either dead zone. For example, if the Y range fails, the Y range
    // message is logged and the X dead zone is never set.
    for (const Axis& a : axes) {
        pf::PropRange range{{sizeof(pf::PropRange), sizeof(pf::PropHeader), a.offset, pf::DIPH_BYOFFSET}, -1000, 1000};
        if (!pf::Succeeded(device->SetProperty(pf::DIPROP_RANGE, &range.header))) return fail(a.rangeMessage);
    }
    for (const Axis& a : axes) {
        pf::PropDword dead{{sizeof(pf::PropDword), sizeof(pf::PropHeader), a.offset, pf::DIPH_BYOFFSET}, 2500};
        if (!pf::Succeeded(device->SetProperty(pf::DIPROP_DEADZONE, &dead.header))) return fail(a.deadZoneMessage);
    }
    pf::EventHandle event = pf::CreateEventA(true, false);
    // Unlike the keyboard, a pad that cannot take a change event is rejected outright.
    if (!event || !movra::input::EventAccepted(device->SetEventNotification(event))) {
        if (event) pf::CloseHandle(event);
        return fail("ジョイパッドイベントのセットアップが失敗しました\n");
    }
    // The Acquire result is not checked; PollPadDevice acquires again when a read fails.
    device->Acquire();
    PadDeviceRecord& slot = s.pads[s.padCount];
    // The slot is reset first, so lastRead and state left by an earlier pad in that slot do not
    // carry over.
    slot = PadDeviceRecord{};
    slot.device = device;
    slot.event = event;
    ++s.padCount;
    WriteAppLog("ジョイパッドの追加は正常に終了しました\n");
    // Enumeration stops as soon as the eighth pad is added.
    return s.padCount < 8 ? pf::DIENUM_CONTINUE : pf::DIENUM_STOP;
}
