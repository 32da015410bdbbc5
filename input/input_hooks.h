// What the input subsystem (input/) lets the others call: DirectInput's
// start-up and shutdown, the character-code ring and the IME, key-string
// editing. Called by the core (start-up, pump, window procedure).
// Stand-ins: core/absent/input.cpp and core/absent/text_input.cpp.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

int StartUpDirectInput(void);
int ShutDownDirectInput(void);
int SetF10DownFlag(void);
int ClearF10DownFlag(void);
int SetF12DownFlag(void);
int ClearF12DownFlag(void);
int TestAnyInputDown(void);

int StartUpCharCodeBuffer(void);
int PushCharCode(int code);
int IsCharCodeBufferFull(void);
int HandleImeMessage(platform::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
int RemoveAllKeyStringInputs(void);
int UpdateActiveKeyStringInput(void);
