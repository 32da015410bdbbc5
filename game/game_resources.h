// The game's loaded pictures and sounds, the loading of the pictures with
// their fall-back file forms, the bitmap-font text and number drawing, and
// the small stepping and string routines every screen uses.
#pragma once

#include <stdint.h>

// One graph handle per cell of each picture; the screens always read the
// handles from here, since a reload after surface loss replaces them all.
struct GameResources {
    GameResources();

    int logo[1];
    int title[1];
    int card[100];  // cell k: card k of the card table
    int wall[1];
    int cursol[2];  // player 1, player 2
    int cardback[1];
    int black[1];
    int message[6];       // popup k in cell k - 1
    int status[3];        // panel shade, player 1, player 2
    int font[48];         // 4 rows of 12: digits 0-9 and the two timer separators
    int font_ascii2[96];  // cell c - 32: character code c
    int ok[1];
    int light[9];

    int click, drop, coin;  // sound handles
    char musicPath[64];
};

extern GameResources Resources;

// The thirteen pictures, in their fixed order; false at the first that
// cannot be loaded in any form (the rest are not tried).
bool LoadGameImages();
// "Resource/image/<name>.bmp", else "<name>.img" read as an image, else
// "<name>.img" read as a BMP whose every byte is inverted (its first two
// bytes stand for "BM"); divided into count cells of width x height,
// columns across, written to handles.
bool LoadGameImage(const char* name, int count, int columns, int rows, int width, int height, int* handles);
// The graph-restore handler: deletes every graph and loads the pictures
// again; when that fails the frame loop ends after the current frame.
void RestoreGameImages();

// Bitmap-font text: one glyph cell per byte (cell c - 32 for c in 33..126,
// cell 95 for every other byte but the blank), moving by (dx, dy) a byte.
void DrawBitmapText(const int* glyphs, int x, int y, int dx, int dy, const char* text);
void DrawBitmapTextFormat(const int* glyphs, int x, int y, int dx, int dy, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
// value right-aligned in n digit cells (1 to 9), clamped to what fits.
void DrawBitmapNumber(const int* digits, int value, int n, int x, int y, int dx, int dy, int showLeadingZeros);

// Moves *value by step toward target without passing it; 1 when it is there.
int StepToward(int* value, int target, int step);
// The same on a ring of n positions, the shorter way round (n <= 0: StepToward).
int StepTowardOnRing(int* value, int target, int step, int n);

// destination := unit repeated count times (whole units, at most 254 bytes
// and the terminator), or the fallback when count is not above 0.
void RepeatString(char* destination, int count, const char* unit, const char* fallback);
