// The DirectInput-style device layer the input subsystem reads through: one
// input object that enumerates joysticks and creates devices, a keyboard
// device over the host's keys by position and joystick devices over the
// host's pads, manual-reset events that devices signal on every change, and
// the result codes the input code tells apart. On the headless host every
// step can be made to fail (headless.h: FailInputStep).
#pragma once
#include <cstdint>

#include "platform/results.h"
#include "platform/window/window.h"

namespace platform {

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DI_POLLEDDEVICE = 2;
constexpr HRESULT DIERR_GENERIC = E_FAIL;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOTINITIALIZED = int32_t(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = int32_t(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = int32_t(0x8007000Cu);
constexpr HRESULT DIERR_UNPLUGGED = int32_t(0x80040209u);
constexpr HRESULT DIERR_DEVICENOTREG = int32_t(0x80040154u);
constexpr HRESULT DIERR_OBJECTNOTFOUND = int32_t(0x80070002u);
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// ---- events -----------------------------------------------------------------
struct EventObject;
using EventHandle = EventObject*;
// A manual-reset event stays signalled until reset; null on failure.
EventHandle CreateEventA(bool manualReset, bool initiallySignalled);
bool SetEvent(EventHandle event);
bool ResetEvent(EventHandle event);
// Only a zero time-out is offered: nothing else runs while one thread waits.
uint32_t WaitForSingleObject(EventHandle event, uint32_t milliseconds);
bool CloseHandle(EventHandle event);

// ---- devices ------------------------------------------------------------------
struct DeviceGuid {
    uint8_t bytes[16];
};
bool operator==(const DeviceGuid& a, const DeviceGuid& b);
extern const DeviceGuid GUID_SysKeyboard;

constexpr uint32_t DIDEVTYPE_KEYBOARD = 3;
constexpr uint32_t DIDEVTYPE_JOYSTICK = 4;
constexpr uint32_t DIEDFL_ATTACHEDONLY = 1;
constexpr int DIENUM_STOP = 0;
constexpr int DIENUM_CONTINUE = 1;

constexpr uint32_t DISCL_EXCLUSIVE = 1;
constexpr uint32_t DISCL_NONEXCLUSIVE = 2;
constexpr uint32_t DISCL_FOREGROUND = 4;
constexpr uint32_t DISCL_BACKGROUND = 8;

struct DeviceInstance {  // DIDEVICEINSTANCE: what enumeration hands out
    DeviceGuid guidInstance;
    DeviceGuid guidProduct;
    uint32_t devType;
    char instanceName[260];  // CP932
    char productName[260];   // CP932
};

// The two data formats the devices know.
struct DataFormat {
    int kind;
};
extern const DataFormat c_dfDIKeyboard;  // 256 bytes, bit 7 = down
extern const DataFormat c_dfDIJoystick;  // JoyState

struct JoyState {  // DIJOYSTATE
    int32_t lX, lY, lZ;
    int32_t lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4];
    uint8_t rgbButtons[32];  // bit 7 = pressed
};

// Properties: an axis addressed by its offset in JoyState.
constexpr int DIPROP_RANGE = 4;
constexpr int DIPROP_DEADZONE = 5;
constexpr uint32_t DIPH_BYOFFSET = 1;
constexpr uint32_t DIJOFS_X = 0;
constexpr uint32_t DIJOFS_Y = 4;
struct PropHeader {
    uint32_t size, headerSize, object, how;
};
struct PropRange {
    PropHeader header;
    int32_t min, max;
};
struct PropDword {
    PropHeader header;
    uint32_t data;  // dead zone in 1/10000 of the range
};

class InputDevice {
public:
    virtual ~InputDevice() = default;
    virtual HRESULT SetDataFormat(const DataFormat* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, uint32_t flags) = 0;
    virtual HRESULT SetProperty(int property, const PropHeader* header) = 0;
    virtual HRESULT SetEventNotification(EventHandle event) = 0;
    virtual HRESULT GetDeviceInfo(DeviceInstance* info) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT Poll() = 0;
    virtual HRESULT GetDeviceState(uint32_t size, void* data) = 0;
    virtual uint32_t Release() = 0;
};

using EnumDevicesCallback = int (*)(const DeviceInstance* instance, void* context);

class InputObject {
public:
    virtual ~InputObject() = default;
    virtual HRESULT Initialize(void* instance, uint32_t version) = 0;
    virtual HRESULT EnumDevices(uint32_t devType, EnumDevicesCallback callback, void* context, uint32_t flags) = 0;
    virtual HRESULT CreateDeviceEx(const DeviceGuid& guid, InputDevice** device) = 0;
    virtual uint32_t Release() = 0;
};

// The in-process creation of the object (CoCreateInstance of the input
// class): DI_OK and the object, or a failure and null.
HRESULT CreateInputObject(InputObject** object);

}  // namespace platform
