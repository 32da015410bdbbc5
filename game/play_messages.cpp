// The play screen's four-line message log: text is cut into 50-byte pieces
// that scroll in at the bottom.
#include "game/play_scene.h"

#include <string.h>

void PlayScene::AddMessage(const char* text) {
    if (!text) return;
    size_t length = strnlen(text, 200); // what lies past four pieces is dropped
    for (size_t start = 0; start < length; start += 50) {
        size_t piece = length - start < 50 ? length - start : 50;
        memmove(messageLines[0], messageLines[1], sizeof messageLines[0] * (kMessageLines - 1));
        memcpy(messageLines[kMessageLines - 1], text + start, piece);
        messageLines[kMessageLines - 1][piece] = '\0';
    }
}
