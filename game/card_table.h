// The card table: the constant names every card answers to, with the head and
// tail kana the word-chain rules compare byte for byte (Shift-JIS throughout).
#pragma once

enum {
    kCardCount = 100,
    kEntriesPerCard = 20,
    kMainEntries = 10,  // entries 0-9 are main names, 10-19 aliases
};

// One name of a card. An unused entry is all zero bytes, so its empty head
// never equals a required kana.
struct CardEntry {
    char head[4];  // one double-byte hiragana, then two zero bytes
    char tail[4];
    char name[128];  // zero-terminated, zero-padded
};
static_assert(sizeof(CardEntry) == 136, "CardEntry is stored as 136 bytes");

extern const CardEntry CardTable[kCardCount][kEntriesPerCard];
