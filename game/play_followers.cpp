// Which table cards can follow the required kana: a card follows when one of
// its names begins with it; main names alone decide whether a deal stands.
#include "game/play_scene.h"

#include <string.h>

int PlayScene::MarkFollowers(const char* requiredKana, const int32_t* order, CardSlot* slots) {
    int any = 0, main = 0;
    // An empty required kana would equal every unused entry's empty head.
    bool nothing = !requiredKana || !requiredKana[0];
    for (int position = 0; position < kTableCells; ++position) {
        int c = order[position];
        if (c < 0 || c >= kCardCount) continue;
        CardSlot& slot = slots[c];
        slot.anyMatch = 0;
        slot.mainMatch = 0;
        if (nothing || !slot.onTable || !slot.entries) continue;
        for (int e = 0; e < kEntriesPerCard; ++e) {
            if (strncmp(slot.entries[e].head, requiredKana, sizeof slot.entries[e].head) != 0) continue;
            slot.anyMatch = 1;
            if (e < kMainEntries) slot.mainMatch = 1;
        }
        any |= slot.anyMatch;
        main |= slot.mainMatch;
    }
    return main ? 2 : any ? 1 : 0;
}
