// What the input subsystem (input/) lets the others call beyond movra.h:
// the window procedure's test of a full character-code ring. DirectInput's
// start-up and shutdown, the F10 and F12 flags, the ring, the IME handler
// and key-string editing are public (movra.h).
#pragma once

int IsCharCodeBufferFull(void);
