// The card game's entry point.
#include "movra.h"

int main() {
    if (StartUpLibrary() == -1) return -1;
    while (PumpMessages() == 0) break;
    ShutDownLibrary();
    return 0;
}
