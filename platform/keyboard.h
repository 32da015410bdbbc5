// Keyboard state of the window system: which virtual keys are down (fed by
// the host) and the character a key gives (US layout, CP932 bytes).
#pragma once

namespace platform {

void SetKeyDown(int virtualKey, bool down);
bool IsKeyDown(int virtualKey);
// The character TranslateMessage makes of a key press with the current
// modifier state, or -1 when the key gives none.
int CharacterOfKey(int virtualKey);
bool IsImeEnabled();

}  // namespace platform
