// Fuzz target: the icon file reader (the window's icon from a linked .ico)
// on arbitrary bytes; a picture it accepts is checked to be whole.
#include <cstddef>
#include <cstdint>

#include "graphics/graphics_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    platform::IconImage image;
    if (ReadIconImage(data, size, &image)) {
        if (image.width < 1 || image.height < 1 || image.width > 256 || image.height > 256 ||
            image.pixels.size() != size_t(image.width) * size_t(image.height))
            __builtin_trap();
        volatile uint32_t last = image.pixels.back();
        (void)last;
    }
    return 0;
}
