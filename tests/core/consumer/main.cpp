// A program of an outside project: the library up, pump until it ends, down.
#include <movra.h>

int main() {
    if (StartUpLibrary() == -1) return 1;
    while (PumpMessages() != -1) {
    }
    return ShutDownLibrary();
}
