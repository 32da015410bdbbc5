// The input object and its devices over the host's input half. The keyboard
// reads the host's keys by position; a joystick holds one host pad by its
// instance id and scales its raw axes into the range and dead zone set on
// it. The joystick subsystem of the host is open while an initialised object
// lives. Devices signal their event on every change the host reports while
// they are acquired.
#include "platform/input/direct_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/headless.h"
#include "platform/host/host_input.h"
#include "platform/text/text_convert.h"

namespace platform {

const DeviceGuid GUID_SysKeyboard = {
    {0x6F, 0x1D, 0x2B, 0x61, 0xD5, 0xA0, 0x11, 0xCF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const DataFormat c_dfDIKeyboard = {1};
const DataFormat c_dfDIJoystick = {2};

bool operator==(const DeviceGuid& a, const DeviceGuid& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }

namespace {

using headless::InputStep;

struct Faults {
    int failing[int(InputStep::Count)] = {};
    int count[int(InputStep::Count)] = {};
} g_faults;

// Counts the attempt; true when this attempt is to fail.
bool Fails(InputStep step) {
    int i = int(step);
    ++g_faults.count[i];
    int& f = g_faults.failing[i];
    if (f == 0) return false;
    if (f > 0) --f;
    return true;
}

const HostInput& Host() { return CurrentHostInput(); }

// A joystick's instance GUID carries the host's instance id.
DeviceGuid PadGuid(int32_t instanceId) {
    DeviceGuid g{{'P', 'A', 'D', 0}};
    std::memcpy(g.bytes + 4, &instanceId, 4);
    return g;
}

bool PadIdOf(const DeviceGuid& g, int32_t* id) {
    if (g.bytes[0] != 'P' || g.bytes[1] != 'A' || g.bytes[2] != 'D' || g.bytes[3] != 0) return false;
    std::memcpy(id, g.bytes + 4, 4);
    return true;
}

class Keyboard;
class Joystick;
std::vector<Keyboard*> g_keyboards;
std::vector<Joystick*> g_joysticks;

void OnHostChange(int32_t padInstanceId);
void OnPadNotice(const HostPadNotice& notice);

// The newest pad instance the host has shown: a pad plugged back in is one
// newer than every pad there was when the old one went away.
int32_t g_newestPad = -1;

void SeeNewPad(int32_t id) { g_newestPad = std::max(g_newestPad, id); }

void Listen() {
    static bool listening = false;
    if (listening) return;
    SetHostInputListener(OnHostChange);
    SetHostPadNoticeListener(OnPadNotice);
    listening = true;
}

// What the keyboard and the pads share: the one data format each takes, the
// acquired state, and the event signalled when the device's input changes;
// each step can be made to fail by the headless input controls.
struct DeviceSteps {
    InputStep format, event, acquire;
};

class HeldDevice : public InputDevice {
public:
    HeldDevice(const DataFormat* wanted, DeviceSteps steps) : wanted_(wanted), steps_(steps) {}

    HRESULT SetDataFormat(const DataFormat* format) override {
        if (Fails(steps_.format)) return DIERR_GENERIC;
        if (format != wanted_) return DIERR_INVALIDPARAM;
        formatSet_ = true;
        return DI_OK;
    }
    HRESULT SetEventNotification(EventHandle event) override {
        if (Fails(steps_.event)) return DIERR_GENERIC;
        event_ = event;
        return DI_OK;
    }
    HRESULT Acquire() override {
        if (Fails(steps_.acquire)) return DIERR_GENERIC;
        if (!formatSet_) return DIERR_INVALIDPARAM;
        if (HRESULT refused = Reachable(); refused != DI_OK) return refused;
        if (acquired_) return DI_NOEFFECT;
        acquired_ = true;
        return DI_OK;
    }
    HRESULT Unacquire() override {
        if (!acquired_) return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }
    uint32_t Release() override {
        delete this;
        return 0;
    }

protected:
    // DI_OK when the device is there to be acquired.
    virtual HRESULT Reachable() { return DI_OK; }
    void Signal() {
        if (acquired_ && event_) SetEvent(event_);
    }

    bool acquired_ = false;

private:
    const DataFormat* wanted_;
    DeviceSteps steps_;
    bool formatSet_ = false;
    EventHandle event_ = nullptr;
};

class Keyboard final : public HeldDevice {
public:
    Keyboard()
        : HeldDevice(&c_dfDIKeyboard,
                     {InputStep::KeyboardFormat, InputStep::KeyboardEvent, InputStep::KeyboardAcquire}) {
        g_keyboards.push_back(this);
    }
    ~Keyboard() override { g_keyboards.erase(std::find(g_keyboards.begin(), g_keyboards.end(), this)); }

    HRESULT SetCooperativeLevel(HWND, uint32_t flags) override {
        if (Fails(InputStep::KeyboardCooperation)) return DIERR_GENERIC;
        // Exclusive use of the keyboard is refused, as the platform does.
        if (flags & DISCL_EXCLUSIVE) return DIERR_INVALIDPARAM;
        return DI_OK;
    }
    HRESULT SetProperty(int, const PropHeader*) override { return DIERR_INVALIDPARAM; }
    HRESULT GetDeviceInfo(DeviceInstance* info) override {
        if (!info) return DIERR_INVALIDPARAM;
        *info = DeviceInstance{};
        info->guidInstance = info->guidProduct = GUID_SysKeyboard;
        info->devType = DIDEVTYPE_KEYBOARD;
        std::strcpy(info->instanceName, "Keyboard");
        std::strcpy(info->productName, "Keyboard");
        return DI_OK;
    }
    HRESULT Poll() override { return acquired_ ? DI_NOEFFECT : DIERR_NOTACQUIRED; }
    HRESULT GetDeviceState(uint32_t size, void* data) override {
        Fails(InputStep::KeyboardRead);
        if (Fails(InputStep::KeyboardReadLost)) {
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        if (Fails(InputStep::KeyboardReadNotAcquired)) {
            acquired_ = false;
            return DIERR_NOTACQUIRED;
        }
        if (Fails(InputStep::KeyboardReadOther)) return DIERR_GENERIC;
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (size != 256 || !data) return DIERR_INVALIDPARAM;
        uint8_t keys[256];
        CopyHostKeysDown(keys);
        uint8_t* out = static_cast<uint8_t*>(data);
        for (int i = 0; i < 256; ++i) out[i] = keys[i] ? 0x80 : 0;
        return DI_OK;
    }

    void Changed() { Signal(); }
};

struct Axis {
    int32_t min = 0, max = 65535;
    uint32_t deadZone = 0;  // 1/10000 of the range
};

// A raw axis (-32768..32767) in an axis's range: inside the dead zone the
// centre, beyond it the rest of the travel spread over the half range,
// rounded away from the centre so the slightest push past the zone counts.
int32_t Scale(int32_t raw, const Axis& a) {
    int64_t half = (int64_t(a.max) - a.min) / 2, centre = a.min + half;
    int64_t d = raw < 0 ? 32768 : 32767, mag = raw < 0 ? -int64_t(raw) : raw;
    int64_t dz = std::min<uint32_t>(a.deadZone, 10000);
    if (mag * 10000 <= dz * d) return int32_t(centre);
    int64_t num = half * (mag * 10000 - dz * d), den = (10000 - dz) * d;
    int64_t v = std::min(half, (num + den - 1) / den);
    return int32_t(raw < 0 ? centre - v : centre + v);
}

class Joystick final : public HeldDevice {
public:
    Joystick(int32_t id, const HostPad& pad)
        : HeldDevice(&c_dfDIJoystick, {InputStep::PadFormat, InputStep::PadEvent, InputStep::PadAcquire}),
          id_(id),
          pad_(pad) {
        g_joysticks.push_back(this);
    }
    ~Joystick() override {
        Host().ClosePad(id_);
        g_joysticks.erase(std::find(g_joysticks.begin(), g_joysticks.end(), this));
    }

    HRESULT SetCooperativeLevel(HWND, uint32_t) override {
        return Fails(InputStep::PadCooperation) ? DIERR_GENERIC : DI_OK;
    }
    HRESULT SetProperty(int property, const PropHeader* h) override {
        int axis = !h || h->how != DIPH_BYOFFSET ? -1 : h->object == DIJOFS_X ? 0 : h->object == DIJOFS_Y ? 1 : -1;
        bool range = property == DIPROP_RANGE, dead = property == DIPROP_DEADZONE;
        if (range && Fails(axis == 1 ? InputStep::PadRangeY : InputStep::PadRangeX)) return DIERR_GENERIC;
        if (dead && Fails(axis == 1 ? InputStep::PadDeadZoneY : InputStep::PadDeadZoneX)) return DIERR_GENERIC;
        if ((!range && !dead) || axis < 0) return DIERR_INVALIDPARAM;
        // An axis the pad does not have is not there to set.
        if (axis >= pad_.axes) return DIERR_OBJECTNOTFOUND;
        if (range) {
            auto* r = reinterpret_cast<const PropRange*>(h);
            if (h->size < sizeof(PropRange) || r->min >= r->max) return DIERR_INVALIDPARAM;
            axes_[axis].min = r->min;
            axes_[axis].max = r->max;
        } else {
            auto* d = reinterpret_cast<const PropDword*>(h);
            if (h->size < sizeof(PropDword) || d->data > 10000) return DIERR_INVALIDPARAM;
            axes_[axis].deadZone = d->data;
        }
        return DI_OK;
    }
    HRESULT GetDeviceInfo(DeviceInstance* info) override {
        if (!info) return DIERR_INVALIDPARAM;
        Describe(pad_, info);
        return DI_OK;
    }
    HRESULT Poll() override {
        Fails(InputStep::PadPoll);
        if (!acquired_) return DIERR_NOTACQUIRED;
        Host().UpdatePads();
        return DI_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override {
        if (Fails(InputStep::PadRead)) return DIERR_INPUTLOST;
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (size != sizeof(JoyState) || !data) return DIERR_INVALIDPARAM;
        HostPadState s;
        if (!Host().ReadPad(id_, &s)) {
            Gone();
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        JoyState js{};
        js.lX = Scale(s.axes[0], axes_[0]);
        js.lY = Scale(s.axes[1], axes_[1]);
        for (uint32_t& pov : js.rgdwPOV) pov = 0xFFFFFFFFu;  // centred: hats are not read
        for (int b = 0; b < 32; ++b) js.rgbButtons[b] = s.buttons[b] ? 0x80 : 0;
        std::memcpy(data, &js, sizeof js);
        return DI_OK;
    }

    int32_t Id() const { return id_; }
    void Changed(int32_t id) {
        if (id == id_) Signal();
    }
    // The pad went away: only a pad newer than every pad seen until now can
    // be this one plugged back in.
    void Gone() {
        if (gone_) return;
        gone_ = true;
        newestWhenGone_ = std::max(g_newestPad, id_);
    }

    static void Describe(const HostPad& pad, DeviceInstance* info) {
        *info = DeviceInstance{};
        info->guidInstance = PadGuid(pad.instanceId);
        std::memcpy(info->guidProduct.bytes, pad.guid, 16);
        info->devType = DIDEVTYPE_JOYSTICK;
        std::string name = ConvertText("CP932", "UTF-8", pad.name.c_str(), kQuestionMarkPerByte);
        std::snprintf(info->instanceName, sizeof info->instanceName, "%s", name.c_str());
        std::snprintf(info->productName, sizeof info->productName, "%s", name.c_str());
    }

private:
    // A pad the host no longer reads may have been plugged back in under a
    // new instance.
    HRESULT Reachable() override {
        HostPadState probe;
        if (Host().ReadPad(id_, &probe)) return DI_OK;
        Gone();
        return TakeReplugged() ? DI_OK : DIERR_UNPLUGGED;
    }

    // The same pad plugged back in: a pad the host added after this one (a
    // newer instance id) with the same GUID, that no other device holds. A
    // pad attached all along is never taken, since identical pads share one
    // GUID.
    bool TakeReplugged() {
        for (const HostPad& p : Host().Pads()) {
            if (p.instanceId <= newestWhenGone_ || std::memcmp(p.guid, pad_.guid, 16) != 0) continue;
            bool held = std::any_of(g_joysticks.begin(), g_joysticks.end(),
                                    [&](const Joystick* j) { return j->id_ == p.instanceId; });
            if (held || !Host().OpenPad(p.instanceId)) continue;
            Host().ClosePad(id_);
            id_ = p.instanceId;
            pad_ = p;
            gone_ = false;
            return true;
        }
        return false;
    }

    int32_t id_;
    HostPad pad_;
    bool gone_ = false;
    int32_t newestWhenGone_ = -1;
    Axis axes_[2];
};

void OnHostChange(int32_t id) {
    if (id < 0) {
        for (Keyboard* k : g_keyboards) k->Changed();
    } else {
        for (Joystick* j : g_joysticks) j->Changed(id);
    }
}

void OnPadNotice(const HostPadNotice& notice) {
    if (notice.added) {
        SeeNewPad(notice.instanceId);
        return;
    }
    for (Joystick* j : g_joysticks)
        if (j->Id() == notice.instanceId) j->Gone();
}

class Object final : public InputObject {
public:
    ~Object() override {
        if (padsOpen_) Host().ClosePads();
    }
    HRESULT Initialize(void*, uint32_t version) override {
        if (Fails(InputStep::InitializeObject)) return DIERR_NOTINITIALIZED;
        if (version < 0x0700) return DIERR_NOTINITIALIZED;
        if (!initialised_) {
            initialised_ = true;
            padsOpen_ = Host().OpenPads();
            Listen();
        }
        return DI_OK;
    }
    HRESULT EnumDevices(uint32_t devType, EnumDevicesCallback callback, void* context, uint32_t) override {
        if (!initialised_) return DIERR_NOTINITIALIZED;
        if (!callback) return DIERR_INVALIDPARAM;
        if (devType != DIDEVTYPE_JOYSTICK) return DI_OK;
        std::vector<HostPad> pads = Host().Pads();
        for (const HostPad& p : pads) SeeNewPad(p.instanceId);
        for (const HostPad& p : pads) {
            DeviceInstance info;
            Joystick::Describe(p, &info);
            if (callback(&info, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
    HRESULT CreateDeviceEx(const DeviceGuid& guid, InputDevice** device) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (!initialised_) return DIERR_NOTINITIALIZED;
        if (guid == GUID_SysKeyboard) {
            if (Fails(InputStep::CreateKeyboard)) return DIERR_GENERIC;
            *device = new Keyboard;
            return DI_OK;
        }
        int32_t id = -1;
        if (Fails(InputStep::PadCreate)) return DIERR_GENERIC;
        if (!PadIdOf(guid, &id)) return DIERR_DEVICENOTREG;
        for (const HostPad& p : Host().Pads()) {
            if (p.instanceId != id) continue;
            if (!Host().OpenPad(id)) return DIERR_DEVICENOTREG;
            *device = new Joystick(id, p);
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }
    uint32_t Release() override {
        delete this;
        return 0;
    }

private:
    bool initialised_ = false;
    bool padsOpen_ = false;
};

}  // namespace

HRESULT CreateInputObject(InputObject** object) {
    if (!object) return DIERR_INVALIDPARAM;
    *object = nullptr;
    if (Fails(InputStep::CreateObject)) return DIERR_DEVICENOTREG;
    *object = new Object;
    return DI_OK;
}

namespace headless {

void FailInputStep(InputStep step, int times) {
    if (step >= InputStep::Count) return;
    g_faults.failing[int(step)] = times;
}

void ClearInputFaults() {
    for (int& f : g_faults.failing) f = 0;
}

int InputStepCount(InputStep step) { return step < InputStep::Count ? g_faults.count[int(step)] : 0; }

}  // namespace headless

}  // namespace platform
