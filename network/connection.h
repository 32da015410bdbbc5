// What the frame protocol and the HTTP steps need of a connection: peek,
// receive and send with the results a non-blocking socket gives (bytes
// moved; 0 from a receive when the peer has closed and nothing is left; -1
// when nothing can move now or on an error), and whether the peer is still
// there. Sockets implement it for the library, memory for tests and fuzzers.
#pragma once
#include <cstdint>

namespace movra::net {

// One stretch of memory a receive may fill.
struct Piece {
    char* data;
    int size;
};

class Connection {
public:
    virtual int Peek(char* buffer, int size) = 0;
    virtual int Receive(char* buffer, int size) = 0;
    // Fills the pieces in order, in one call where the connection can; the
    // bytes that came, with Receive's results for none.
    virtual int ReceivePieces(const Piece* pieces, int count) {
        int total = 0;
        for (int i = 0; i < count; ++i) {
            int n = Receive(pieces[i].data, pieces[i].size);
            if (n <= 0) return total > 0 ? total : n;
            total += n;
            if (n < pieces[i].size) break;
        }
        return total;
    }
    virtual int Send(const char* data, int size) = 0;
    // Two pieces in order in one call where the connection can (a frame's
    // header and payload); the bytes that went, or -1.
    virtual int SendPair(const char* a, int sizeA, const char* b, int sizeB) {
        int n = Send(a, sizeA);
        if (n < sizeA) return n;
        int m = Send(b, sizeB);
        return m > 0 ? n + m : n;
    }
    virtual bool Connected() = 0;

protected:
    ~Connection() = default;
};

}  // namespace movra::net
