// An allocator whose blocks start on a cache line, for pixel buffers: rows
// start on lines where the pitch allows, so wide copies and vector loads do
// not straddle two lines.
#pragma once
#include <cstddef>
#include <new>

namespace platform {

template <class T>
struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    template <class U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64})); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t{64}); }
    bool operator==(const LineAligned&) const { return true; }
    bool operator!=(const LineAligned&) const { return false; }
};

}  // namespace platform
