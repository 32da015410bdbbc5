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

// Rows a reader may decode into straight, in place of a GraphImage that
// would only be converted into them: B, G, R (3 bytes a pixel) or B, G, R
// and a fourth byte that must end as 0 (4 bytes), with an 8-bit plane for
// the picture's alpha (or grey level, which a grey picture's format calls
// its alpha) when the destination keeps one.
struct StraightRows {
    uint8_t* pixels = nullptr;
    int pitch = 0;
    uint8_t* alpha = nullptr;  // null: the alpha goes nowhere
    int alphaPitch = 0;
};

// A destination for a reader's straight decode.
class StraightTarget {
public:
    virtual ~StraightTarget() = default;
    // 3 or 4: the destination's bytes a pixel, known before the decode.
    virtual int BytesPerPixel() const = 0;
    // The picture is width x height and has an alpha channel (or is grey):
    // makes the destination. False: decode into a GraphImage instead.
    virtual bool Open(int width, int height, bool alpha, StraightRows* rows) = 0;
    // Every row is written.
    virtual void Finish() = 0;
    // The decode failed after Open: the destination is dropped.
    virtual void Abandon() = 0;
};

// The JPEG and PNG readers with a straight target: 1 decoded into the
// target, 0 decoded into `out` (a picture the target does not take), -1 as
// the plain readers (declined, damaged, out of memory; a target opened is
// abandoned first).
int ReadJpegImageStraight(ImageSource* source, GraphImage* out, StraightTarget* target);
int ReadPngImageStraight(ImageSource* source, GraphImage* out, StraightTarget* target);

// LoadImageWithConversion of a file into a GraphImage without mirroring,
// whose JPEG and PNG readers may decode straight into `target`: 1 when one
// did (nothing in `out`), 0 with the picture in `out`, -1 failure.
int LoadImageFileStraight(const char* fileName, StraightTarget* target, GraphImage* out);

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
// Copies a row decoded for a straight target into the target's row `to`:
// with 4 bytes a pixel, byte `alphaByte` of each pixel goes to `alpha`
// (when given) and the fourth byte becomes 0; with 3, byte `alphaByte` goes
// to `alpha` when given. With `pastCache`, aligned 4-byte rows are stored
// past the cache (for pictures larger than it, whose rows nothing reads
// again soon); EndStraightRows then orders those stores once, after the last
// row (a fence a row would wait for every row to reach memory).
void CopyStraightRow(uint8_t* to, const uint8_t* from, int width, int bytesPerPixel, int alphaByte, uint8_t* alpha,
                     bool pastCache);
void EndStraightRows(bool pastCache);
// Whether a straight target of these rows is large enough for that.
inline bool StraightRowsPastCache(int pitch, int height) { return int64_t(pitch) * height >= (int64_t(1) << 20); }
}  // namespace image_io

// The alpha picture of a file as LoadImageWithAlphaFile finds it ("_a"
// before the last '.'): 0 loaded, -1 none.
int LoadAlphaFileOf(const char* fileName, GraphImage* alpha, int mirror);

// The alpha picture's name: "_a" before the last '.' (or appended), or,
// for the DIB pair, before the first '.'. -1 when it does not fit.
int AlphaFileNameLastDot(const char* name, char* out, size_t outSize);
int AlphaFileNameFirstDot(const char* name, char* out, size_t outSize);

// Any DIB drawn into a 24-bit top-down section and copied out (pitch
// rounded up to 4 bytes); null with a log line when that fails.
void* DrawDibTo24Bit(const BITMAPINFO* info, const void* bits, int width, int height, int* pitch);
