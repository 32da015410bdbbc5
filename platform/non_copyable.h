// The base of objects that hold something while they live (a setting they
// put back, a hold they release): a copy would put back or release it a
// second time, so they cannot be copied.
#pragma once

namespace platform {

class NonCopyable {
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};

}  // namespace platform
