// The play screen's four-line message log: text is cut into pieces of at
// most 50 bytes that scroll in at the bottom.
#include "game/play_scene.h"

#include <string.h>

#include "movra.h"

void PlayScene::AddMessage(const char* text) {
    if (!text) return;
    size_t length = strnlen(text, 200);  // what lies past four pieces is dropped
    size_t start = 0;
    for (int pieces = 0; pieces < 4 && start < length; ++pieces) {
        // A double-byte character whose first byte would be the piece's last
        // byte goes whole to the next piece.
        size_t end = start;
        while (end < length && end - start < 50) {
            if (IsShiftJisLeadByte(text + end)) {
                if (end - start == 49) break;
                end += 2;
            } else {
                end += 1;
            }
        }
        if (end > length) end = length;
        size_t piece = end - start;
        memmove(messageLines[0], messageLines[1], sizeof messageLines[0] * (kMessageLines - 1));
        memcpy(messageLines[kMessageLines - 1], text + start, piece);
        messageLines[kMessageLines - 1][piece] = '\0';
        start = end;
    }
}
