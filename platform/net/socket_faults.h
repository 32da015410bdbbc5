// Faults on purpose for the socket layer, so that tests reach every failure
// path of the network: failed name lookups, the n-th socket, bind, listen,
// accept or event selection failing, sends and receives capped at k bytes a
// call, and the n-th growth of a network byte ring failing. Counts start at
// 1 from the moment the faults are set; 0 switches one off.
#pragma once

namespace platform {

struct SocketFaults {
    bool failLookups = false;
    int failSocketAt = 0;
    int failBindAt = 0;
    int failListenAt = 0;
    int failAcceptAt = 0;
    int failSelectAt = 0;
    int sendCap = 0;  // bytes a call, 0 = no cap
    int recvCap = 0;
    int failRingGrowthAt = 0;
};

void SetSocketFaults(const SocketFaults& faults);
void ClearSocketFaults();
// Asked by the network's byte rings before each growth.
bool TakeRingGrowthFault();

}  // namespace platform
