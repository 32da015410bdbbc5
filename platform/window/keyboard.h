// Keyboard state of the window system: which virtual keys are down (fed by
// the host) and the character a key gives (US layout, CP932 bytes).
#pragma once
#include <cstdint>

namespace platform {

void SetKeyDown(int virtualKey, bool down);
bool IsKeyDown(int virtualKey);
// Called as a key message leaves the queue: GetKeyState and the character
// translation then see the keys as they were when that message was made.
void TakeKeyMessage(unsigned message, uintptr_t virtualKey);
// The character TranslateMessage makes of a key press with the current
// modifier state, or -1 when the key gives none.
int CharacterOfKey(int virtualKey);
bool IsImeEnabled();

}  // namespace platform
