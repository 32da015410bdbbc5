// The fonts' texture-format query while the Direct3D back end is not built:
// no texture format exists, so every font keeps its glyphs in a DIB cache.
#include "graphics/direct3d/direct3d_hooks.h"

int GetFontTextureColorFormat(int, int, ColorFormat*) { return -1; }
