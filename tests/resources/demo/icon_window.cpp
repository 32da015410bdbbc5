// A window showing the program's own icon, linked in by movra_add_resources:
// tools/check-sdl-window.sh starts it under Xvfb, reads the icon the window
// carries for the window manager and closes it.
#include <movra.h>

int main() {
    ChangeWindowMode(1);
    SetWindowCaption("Movra icon window");
    SetWindowIconResource(7);
    if (StartUpLibrary() == -1) return 1;
    while (PumpMessages() != -1) {}
    return ShutDownLibrary();
}
