// Event objects for change notification. Only live handles are honoured, so
// a device left holding a closed event signals nothing.
#include <set>

#include "platform/input/direct_input.h"

namespace platform {

struct EventObject {
    bool manualReset;
    bool signalled;
};

namespace {

std::set<EventObject*>& Live() {
    static std::set<EventObject*> live;
    return live;
}

bool IsLive(EventHandle e) { return e && Live().count(e) != 0; }

}  // namespace

EventHandle CreateEventA(bool manualReset, bool initiallySignalled) {
    EventObject* e = new EventObject{manualReset, initiallySignalled};
    Live().insert(e);
    return e;
}

bool SetEvent(EventHandle e) {
    if (!IsLive(e)) return false;
    e->signalled = true;
    return true;
}

bool ResetEvent(EventHandle e) {
    if (!IsLive(e)) return false;
    e->signalled = false;
    return true;
}

uint32_t WaitForSingleObject(EventHandle e, uint32_t) {
    if (!IsLive(e)) return WAIT_FAILED;
    if (!e->signalled) return WAIT_TIMEOUT;
    if (!e->manualReset) e->signalled = false;
    return WAIT_OBJECT_0;
}

bool CloseHandle(EventHandle e) {
    if (!IsLive(e)) return false;
    Live().erase(e);
    delete e;
    return true;
}

}  // namespace platform
