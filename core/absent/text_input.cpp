// Stand-ins for the IME while its input context is not built: messages are
// taken and ignored, and the input method never reports itself open.
#include "movra.h"

int HandleImeMessage(WindowHandle, unsigned, uintptr_t, intptr_t) { return 0; }
int GetImeConversionModeName(char*) { return -1; }
