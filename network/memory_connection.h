// A connection over memory: the peer's bytes arrive when the test hands them
// over (in any pieces), the peer may close after them, and what the library
// sends is kept, each send taking at most a chosen number of bytes.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>

#include "network/connection.h"

namespace movra::net {

class MemoryConnection final : public Connection {
public:
    void Arrive(const void* data, size_t size) { incoming_.append(static_cast<const char*>(data), size); }
    void Arrive(const std::string& s) { incoming_ += s; }
    void CloseFromPeer() { closed_ = true; }
    void SetSendCap(int cap) { sendCap_ = cap; }  // 0: no cap
    void SetSendBlocked(bool blocked) { sendBlocked_ = blocked; }
    const std::string& Sent() const { return sent_; }
    size_t Unread() const { return incoming_.size() - readPos_; }

    int Peek(char* buffer, int size) override { return Take(buffer, size, true); }
    int Receive(char* buffer, int size) override { return Take(buffer, size, false); }
    int Send(const char* data, int size) override {
        if (size < 0 || closed_ || sendBlocked_) return -1;
        int n = sendCap_ > 0 ? std::min(size, sendCap_) : size;
        if (n == 0 && size > 0) return -1;
        sent_.append(data, size_t(n));
        return n;
    }
    bool Connected() override { return !closed_; }

private:
    int Take(char* buffer, int size, bool peek) {
        if (size < 0) return -1;
        size_t left = incoming_.size() - readPos_;
        if (left == 0) return closed_ ? 0 : -1;
        size_t n = std::min(left, size_t(size));
        if (n) std::memcpy(buffer, incoming_.data() + readPos_, n);
        if (!peek) readPos_ += n;
        return int(n);
    }

    std::string incoming_;
    size_t readPos_ = 0;
    bool closed_ = false;
    bool sendBlocked_ = false;
    int sendCap_ = 0;
    std::string sent_;
};

}  // namespace movra::net
