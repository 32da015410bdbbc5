// What the network and HTTP (network/) let the others call: their shutdown,
// the network window's pump, one HTTP step and the socket event handler.
// Called by the core's shutdown, pump and window procedure.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

int ClearHttpState(void);
int ShutDownHttp(void);
int ShutDownNetWork(void);
int PumpNetWorkWindow(int flag);
int StepAllHttp(void);
intptr_t OnNetWorkSelectEvent(platform::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
