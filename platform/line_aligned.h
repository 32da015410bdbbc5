// An allocator whose blocks start on a cache line, for pixel buffers: rows
// start on lines where the pitch allows, so wide copies and vector loads do
// not straddle two lines.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

namespace platform {

template <class T>
struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    template <class U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{64})); }
    void deallocate(T* p, size_t) { ::operator delete (p, std::align_val_t{64}); }
    bool operator==(const LineAligned&) const { return true; }
    bool operator!=(const LineAligned&) const { return false; }
};

// The same blocks, but new elements of a resize are left as they are (a
// trivial type stays uninitialised): for buffers whose owner clears or
// fills them itself.
template <class T>
struct LineAlignedUninit : LineAligned<T> {
    template <class U>
    struct rebind {
        using other = LineAlignedUninit<U>;
    };
    LineAlignedUninit() = default;
    template <class U>
    LineAlignedUninit(const LineAlignedUninit<U>&) {}
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace platform
