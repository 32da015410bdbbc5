// The image readers and the loading dispatcher: what graphs, image parts,
// textures, fonts and movies use to turn a file or a memory block into a
// GraphImage or a DIB. Public entry points are in movra.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "movra.h"

// Built-in readers, tried in this order: 0 accepted and decoded, -1 not
// this format, damaged or out of memory. The stream stands at offset 0.
int ReadBmpImage(ImageSource* source, GraphImage* out);
int ReadJpegImage(ImageSource* source, GraphImage* out);
int ReadPngImage(ImageSource* source, GraphImage* out);
int ReadBgraImage(ImageSource* source, GraphImage* out);
int ReadTgaImage(ImageSource* source, GraphImage* out);
int ReadDdsImage(ImageSource* source, GraphImage* out);

using ImageReader = int (*)(ImageSource*, GraphImage*);
extern const ImageReader ImageReaderTable[];

// 0 when a built-in reader accepted the data, -1 when none did.
int RunImageReaders(ImageSource* source, GraphImage* out);

// Largest side and largest decoded picture any reader accepts; both are
// checked before anything is allocated.
constexpr int kMaxImageSide = 65535;
constexpr int64_t kMaxImageBytes = int64_t(1) << 28;

// Helpers shared by the readers.
namespace image_io {
// Whole reads only: a short read is a failure.
bool ReadExact(ImageSource* source, void* buffer, size_t bytes);
bool SeekTo(ImageSource* source, long offset);
// Bytes from the current position to the end; the position is kept. -1 when
// the stream cannot seek.
long Remaining(ImageSource* source);
// A pixel buffer of pitch x height bytes after checking the sides and the
// total size; null when refused or out of memory.
void* AllocPixels(int width, int height, int64_t pitch);
uint16_t Le16(const uint8_t* p);
uint32_t Le32(const uint8_t* p);
}  // namespace image_io

// The alpha picture's name: "_a" before the last '.' (or appended), or,
// for the DIB pair, before the first '.'. -1 when it does not fit.
int AlphaFileNameLastDot(const char* name, char* out, size_t outSize);
int AlphaFileNameFirstDot(const char* name, char* out, size_t outSize);

// Any DIB drawn into a 24-bit top-down section and copied out (pitch
// rounded up to 4 bytes); null with a log line when that fails.
void* DrawDibTo24Bit(const BITMAPINFO* info, const void* bits, int width, int height, int* pitch);
