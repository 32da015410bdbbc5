// The card game's entry point: the library up, the frames, the library down.
#include "movra.h"

int main() {
    if (StartUpLibrary() == -1) return -1;
    while (PumpMessages() == 0) {
    }
    ShutDownLibrary();
    return 0;
}
