// What the frame protocol and the HTTP steps need of a connection: peek,
// receive and send with the results a non-blocking socket gives (bytes
// moved; 0 from a receive when the peer has closed and nothing is left; -1
// when nothing can move now or on an error), and whether the peer is still
// there. Sockets implement it for the library, memory for tests and fuzzers.
#pragma once
#include <cstdint>

namespace movra::net {

class Connection {
public:
    virtual int Peek(char* buffer, int size) = 0;
    virtual int Receive(char* buffer, int size) = 0;
    virtual int Send(const char* data, int size) = 0;
    virtual bool Connected() = 0;

protected:
    ~Connection() = default;
};

}  // namespace movra::net
