// Fuzz target: the loading dispatcher on arbitrary bytes, asking for a
// GraphImage or a DIB, mirrored or not (chosen by the length's low bits).
#include <cstdlib>

#include "image_fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    const int kind = size & 1, mirror = (size >> 1) & 1;
    GraphImage image{};
    BITMAPINFO* header = nullptr;
    void* bits = nullptr;
    if (LoadImageWithConversion(nullptr, data, int(size), 1, kind, mirror, &image, &header, &bits) != 0) return 0;
    if (kind == 1) {
        // The DIB goes back into a picture and out again as a section.
        void* section = CreateDIBGraphFromBitmapInfo(header, bits, mirror, nullptr);
        DeleteDIBGraph(section);
        std::free(header);
        std::free(bits);
    } else {
        (void)GetGraphImagePixel(&image, image.width - 1, image.height - 1);
        FreeGraphImage(&image);
    }
    return 0;
}
