// Movies that play on a hardware overlay are shown by placing the overlay,
// not by drawing: the front end's graph draws and ShowGraphMovieOverlay.
#pragma once
#include "platform/display/display.h"

struct MovieFrameSource;

// The overlay's source and destination rectangles for the video at (x, y) of
// the client area at an integer scale, clipped to the client area and
// aligned as the driver asks; false when nothing of it would be shown.
bool PlaceMovieOverlay(int x, int y, int scale, int videoWidth, int videoHeight, const platform::RECT& client,
                       const platform::DeviceCaps& caps, platform::RECT* source, platform::RECT* dest);
int ShowMovieOverlay(int x, int y, int scale, MovieFrameSource* movie, int show);
