// A program of an outside project: its own icon, the library up, its own
// bitmap as a graph, pump until it ends, down.
#include <movra.h>

int main() {
    SetWindowIconResource(1);
    if (StartUpLibrary() == -1) return 1;
    if (LoadGraphFromBitmapResource(1) == -1) {
        ShutDownLibrary();
        return 2;
    }
    while (PumpMessages() != -1) {}
    return ShutDownLibrary();
}
