// The reference count of the device-style objects (surfaces, palettes,
// clippers, the 3D objects, media objects): each is made with one reference
// and deletes itself when the last one is released.
#pragma once
#include <cstdint>

namespace platform {

// T derives from RefCounted<T>; a T whose destructor is private names
// RefCounted<T> a friend.
template <class T>
class RefCounted {
public:
    uint32_t AddRef() { return ++refs_; }
    uint32_t Release() {
        uint32_t left = --refs_;
        if (left == 0) delete static_cast<T*>(this);
        return left;
    }

protected:
    RefCounted() = default;
    ~RefCounted() = default;

private:
    uint32_t refs_ = 1;
};

// Points `held` (an owned reference, or null) at `next`, taking the new
// reference before the old one goes, so that holding the same object again
// never frees it on the way.
template <class T>
void ReplaceHeld(T*& held, T* next) {
    if (next) next->AddRef();
    if (held) held->Release();
    held = next;
}

}  // namespace platform
