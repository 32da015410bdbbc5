// Fuzz target: the Png reader on arbitrary bytes.
#include "image_fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageReader(ReadPngImage, data, size);
}
