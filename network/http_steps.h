// One HTTP/1.0 transfer as a state machine over a connection: sending the
// request, reading the status line and headers line by line, receiving the
// body into a file or a memory block, and finishing once with a result.
// The same steps run on sockets for the library and on memory for tests.
#pragma once
#include <cstdint>
#include <cstdio>

#include "network/connection.h"

namespace movra::net {

enum : int { kHttpGet = 0, kHttpPost = 1, kHttpHead = 2 };
enum : int { kStepSend = 0, kStepStatus = 1, kStepHeaders = 2, kStepBody = 3, kStepDone = 4 };
enum : int { kHttpRunning = -1, kHttpDone = 0, kHttpFailed = 2 };
enum : int { kFailNone = -1, kFailStatus = 0, kFailNotFound = 1, kFailStorage = 2, kFailClosed = 3 };

struct HttpTransfer {
    int method;
    int step;
    int result;
    int failure;
    int socket;
    int toMemory;
    FILE* file;
    void** memoryOut;
    int contentLength;
    int64_t received;
    char fileName[128];
    char host[256];
    char requestTarget[256];
    char* body;
    int bodyLength;
    uint8_t serverIPv4[4];
    int port;
    // Beyond the request and response themselves:
    char* request;  // the request and body as they go out
    int64_t requestLength;
    int64_t requestSent;
    int64_t headerBytes;  // status and header bytes read so far
    int skippingLine;     // passing over a header line too long to read
    void* block;          // memory mode: the body's block, the caller's once done
};

// The request's bytes from the record (method, target, host, port, body).
bool ComposeHttpRequest(HttpTransfer& t);
// One step: what StepHttpTransfer does after finding the slot. Returns the
// result (-1 while running).
int StepHttp(HttpTransfer& t, Connection& c);
// Finishes once: the first result and failure stay. Frees the body and the
// request, closes the file, and in memory mode frees the block of a failed
// transfer (the caller's pointer becomes null). The socket is the caller's.
void FinishHttp(HttpTransfer& t, int result, int failure);

}  // namespace movra::net
