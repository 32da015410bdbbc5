// Stream helpers of the image readers: whole reads, seeks, the length left
// and checked pixel allocations, so that no reader trusts a header's sizes;
// and the end of a straight-decoded row.
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/image_load.h"

namespace image_io {

// True only when every requested byte arrived. Reading with element size 1 makes Read's return a
// byte count, and a zero-byte request succeeds without touching the stream.
bool ReadExact(ImageSource* source, void* buffer, size_t bytes) {
    if (bytes == 0) return true;
    return source->ops.Read(buffer, 1, bytes, source->stream) == bytes;
}

// A negative offset is refused before the stream sees it.
bool SeekTo(ImageSource* source, long offset) {
    return offset >= 0 && source->ops.Seek(source->stream, offset, SEEK_SET) == 0;
}

// Finds the end by seeking there and telling, then seeks back, so the position is unchanged on
// success. For example, at 100 of 600 bytes it returns 500. Any failed tell or seek, or an end
// before the position, gives -1.
long Remaining(ImageSource* source) {
    long here = source->ops.Tell(source->stream);
    if (here < 0 || source->ops.Seek(source->stream, 0, SEEK_END) != 0) return -1;
    long end = source->ops.Tell(source->stream);
    if (source->ops.Seek(source->stream, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

// Sides and the whole block are checked before allocating, so a header's sizes never reach malloc
// unchecked. The callers release the block with std::free.
void* AllocPixels(int width, int height, int64_t pitch) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    if (pitch <= 0 || pitch * height > kMaxImageBytes) return nullptr;
    return std::malloc(size_t(pitch * height));
}

// `alphaByte` is the offset of alpha within each source pixel, copied into `alpha` when that is
// non-null. Three-byte rows are copied unchanged. Four-byte rows keep three bytes and zero the
// fourth.
void CopyStraightRow(uint8_t* to, const uint8_t* from, int width, int bytesPerPixel, int alphaByte, uint8_t* alpha,
                     bool pastCache) {
    if (bytesPerPixel == 3) {
        if (to != from) std::memcpy(to, from, size_t(width) * 3);
        if (alpha)
            for (int x = 0; x < width; ++x) alpha[x] = from[3 * x + alphaByte];
        return;
    }
    int x = 0;
#if defined(__SSE2__)
    // The fourth byte masked off four pixels at a time; with an alpha plane
    // sixteen at a time, the chosen byte of each shifted down and packed
    // into sixteen alpha bytes.
    const __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
    // Shift in bits, for example 24 for alphaByte 3, bringing the alpha byte down to the low byte.
    const __m128i count = _mm_cvtsi32_si128(8 * alphaByte);
    const __m128i byte = _mm_set1_epi32(0xFF);
    // Streaming stores need a 16-byte-aligned destination and a copy that is not in place.
    const bool stream = pastCache && to != from && (reinterpret_cast<uintptr_t>(to) & 15) == 0;
    if (!alpha) {
        if (stream) {
            for (; x + 4 <= width; x += 4)
                _mm_stream_si128(reinterpret_cast<__m128i*>(to + 4 * x),
                                 _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * x)), low3));
        } else {
            for (; x + 4 <= width; x += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * x),
                                 _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * x)), low3));
        }
    }
    for (; alpha && x + 16 <= width; x += 16) {
        __m128i p[4];
        for (int k = 0; k < 4; ++k) p[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * (x + 4 * k)));
        __m128i a[4];
        for (int k = 0; k < 4; ++k) a[k] = _mm_and_si128(_mm_srl_epi32(p[k], count), byte);
        // Each value is 0 to 255, so both saturating packs keep it and the 16 bytes come out in
        // pixel order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + x),
                         _mm_packus_epi16(_mm_packs_epi32(a[0], a[1]), _mm_packs_epi32(a[2], a[3])));
        for (int k = 0; k < 4; ++k) {
            __m128i* at = reinterpret_cast<__m128i*>(to + 4 * (x + 4 * k));
            if (stream)
                _mm_stream_si128(at, _mm_and_si128(p[k], low3));
            else
                _mm_storeu_si128(at, _mm_and_si128(p[k], low3));
        }
    }
#endif
    // The leftover pixels, or all pixels without SSE2, give the same result.
    for (; x < width; ++x) {
        if (alpha) alpha[x] = from[4 * x + alphaByte];
        std::memcpy(to + 4 * x, from + 4 * x, 3);
        to[4 * x + 3] = 0;
    }
}

void EndStraightRows(bool pastCache) {
#if defined(__SSE2__)
    // Orders the streamed stores before later writes; it is called once after the last row.
    if (pastCache) _mm_sfence();
#else
    (void)pastCache;
#endif
}

// Little-endian fields, assembled byte by byte independent of host order.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace image_io
