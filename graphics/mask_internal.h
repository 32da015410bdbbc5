// What the mask files share: the mask screen's bounds.
#pragma once
#include "graphics/mask.h"
#include "platform/rect.h"

// (0, 0, width, height) of the mask screen: the screen's size.
platform::RECT MaskScreenBounds();
