// Stream helpers of the image readers: whole reads, seeks, the length left
// and checked pixel allocations, so that no reader trusts a header's sizes.
#include <cstdlib>

#include "graphics/image_load.h"

namespace image_io {

bool ReadExact(ImageSource* source, void* buffer, size_t bytes) {
    if (bytes == 0) return true;
    return source->ops.Read(buffer, 1, bytes, source->stream) == bytes;
}

bool SeekTo(ImageSource* source, long offset) {
    return offset >= 0 && source->ops.Seek(source->stream, offset, SEEK_SET) == 0;
}

long Remaining(ImageSource* source) {
    long here = source->ops.Tell(source->stream);
    if (here < 0 || source->ops.Seek(source->stream, 0, SEEK_END) != 0) return -1;
    long end = source->ops.Tell(source->stream);
    if (source->ops.Seek(source->stream, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

void* AllocPixels(int width, int height, int64_t pitch) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    if (pitch <= 0 || pitch * height > kMaxImageBytes) return nullptr;
    return std::malloc(size_t(pitch * height));
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace image_io
