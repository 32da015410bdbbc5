// What other subsystems may ask of the fonts beyond the public calls: the
// glyph-cache texture permission for fonts made later, so that a caller
// that changes it for a while can put it back.
#pragma once

int QueryFontTextureCacheUse(void);  // 1 allowed, 0 forbidden
