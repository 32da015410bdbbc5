// What the input subsystem (input/) lets the others call: DirectInput's
// start-up and shutdown, the F10 and F12 flags and TestAnyInputDown (public,
// in movra.h), the character-code ring and the IME, key-string editing.
// Called by the core (start-up, pump, window procedure).
// Stand-ins: core/absent/text_input.cpp.
#pragma once
#include <cstdint>

#include "movra.h"
#include "platform/window/window.h"

int StartUpCharCodeBuffer(void);
int PushCharCode(int code);
int IsCharCodeBufferFull(void);
int HandleImeMessage(platform::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
int RemoveAllKeyStringInputs(void);
int UpdateActiveKeyStringInput(void);
