// One image reader over the fuzzer's bytes as a memory stream; an accepted
// picture is checked to be whole (its last byte is read) and freed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/image_load.h"

inline int FuzzImageReader(int (*reader)(ImageSource*, GraphImage*), const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    MemoryStream* stream = OpenMemoryStream(data, int(size));
    ImageSource source{*GetMemoryStreamOps(), stream};
    GraphImage image{};
    if (reader(&source, &image) == 0) {
        const size_t last =
            size_t(image.pitch) * (image.height - 1) + size_t(image.width) * image.format.BytesPerPixel - 1;
        volatile uint8_t byte = static_cast<const uint8_t*>(image.pixels)[last];
        (void)byte;
        FreeGraphImage(&image);
    }
    CloseMemoryStream(stream);
    return 0;
}
