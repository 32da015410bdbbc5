// What the fonts (font/) let the other subsystems call beyond movra.h.
// Graphics start-up resets the default font's settings before it starts the
// fonts; the debug console (core/shell/) makes its font with the default
// face; the blocking download (network/) puts the texture permission back
// after it.
#pragma once

// Puts the default font's type, size, thickness and charset back to their
// start values (the face stays).
int ResetDefaultFontSettings(void);
// The face name new default fonts are made with.
const char* GetDefaultFontFace(void);
// 1 while glyph caches in textures are allowed for fonts made later, else 0.
int QueryFontTextureCacheUse(void);
