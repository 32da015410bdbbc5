// PNG reader on libpng 1.6: palette, grey and low depths expanded to 8-bit
// channels, 16-bit channels stripped, bytes in B, G, R (, A) order. Plain
// grey stays an 8-bit picture; grey with alpha or a transparent grey
// becomes B, G, R, A so that its alpha survives. Given a straight target,
// rows of a non-interlaced file are read into the target's own.
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "graphics/color_format.h"
#include "graphics/image_load.h"

namespace {

struct PngStreamState {
    ImageSource* source;
    long start, length;
};

void ReadPngStreamData(png_structp png, png_bytep data, png_size_t count) {
    auto* st = static_cast<PngStreamState*>(png_get_io_ptr(png));
    ImageSource* is = st->source;
    long left = st->start + st->length - is->ops.Tell(is->stream);
    if (left < 0 || size_t(left) < count || !image_io::ReadExact(is, data, count)) png_error(png, "Read Error");
}

void SetPngStreamReader(png_structp png, PngStreamState* state, ImageSource* source) {
    state->source = source;
    state->start = source->ops.Tell(source->stream);
    long length = image_io::Remaining(source);
    state->length = length < 0 ? 0 : length;
    png_set_read_fn(png, state, ReadPngStreamData);
}

// Chunks whose bodies the reader never uses are passed over unread:
// libpng takes a buffer of the length such a chunk claims before reading
// it, so a damaged length would ask for gigabytes.
void PassOverUnusedChunks(png_structp png) {
    static const png_byte kUnused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0pCAL\0sCAL\0eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, int(sizeof kUnused / 5));
}

// Errors come back through the jump; nothing is printed.
void PngErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// What the header says and how the picture is delivered.
struct PngLayout {
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    bool transparency, grey, greyAlpha, alphaChannel;
    // A grey file's level is its alpha, as its 8-bit picture would say.
    bool alphaOut;
    // 3 or 4 when the rows go straight into the target's, otherwise 0.
    int straightBytes;
};

// Reads the header. Called under the caller's error jump.
PngLayout ReadPngLayout(png_structp png, png_infop info, StraightTarget* target) {
    png_read_info(png, info);
    PngLayout l{};
    png_get_IHDR(png, info, &l.width, &l.height, &l.bitDepth, &l.colorType, &l.interlace, nullptr, nullptr);
    l.transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    l.grey = (l.colorType & PNG_COLOR_MASK_COLOR) == 0;
    l.greyAlpha = l.grey && (l.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || l.transparency);
    l.alphaChannel = (l.colorType & PNG_COLOR_MASK_ALPHA) != 0 || l.transparency;
    // Straight: every kind as B, G, R (, A or a zero filler); a 3-byte
    // destination takes no alpha channel.
    l.straightBytes = target && l.interlace == PNG_INTERLACE_NONE ? target->BytesPerPixel() : 0;
    if (l.straightBytes != 4 && (l.straightBytes != 3 || l.alphaChannel)) l.straightBytes = 0;
    // What the plain decode would refuse as too large is never opened.
    const int plainChannels = l.grey && !l.greyAlpha ? 1 : l.alphaChannel ? 4 : 3;
    if (int64_t(l.width) * plainChannels * l.height > kMaxImageBytes) l.straightBytes = 0;
    l.alphaOut = l.alphaChannel || l.grey;
    return l;
}

// Asks the library for 8-bit B, G, R (, A) rows, grey widened where the
// picture or the target needs colour. Called under the caller's error jump.
void SetPngTransforms(png_structp png, png_infop info, const PngLayout& l) {
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_packswap(png);
    if (l.colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (l.colorType == PNG_COLOR_TYPE_GRAY && l.bitDepth <= 8) png_set_expand(png);
    if (l.transparency) png_set_expand(png);
    if (l.greyAlpha || (l.grey && l.straightBytes)) png_set_gray_to_rgb(png);
    if (l.straightBytes == 4 && !l.alphaChannel) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Each row through one buffer that stays in cache, then copied into the
// target finished: the target's memory is written once and never read
// back. Called under the caller's error jump.
void ReadPngRowsStraight(png_structp png, const PngLayout& l, const StraightRows& dest, uint8_t* rowBuffer) {
    const bool pastCache = image_io::StraightRowsPastCache(dest.pitch, int(l.height));
    for (png_uint_32 y = 0; y < l.height; ++y) {
        png_read_row(png, rowBuffer, nullptr);
        image_io::CopyStraightRow(
            dest.pixels + size_t(dest.pitch) * y, rowBuffer, int(l.width), l.straightBytes, l.alphaChannel ? 3 : 0,
            l.alphaOut && dest.alpha ? dest.alpha + size_t(dest.alphaPitch) * y : nullptr, pastCache);
    }
    image_io::EndStraightRows(pastCache);
}

// Plain grey as 8 bits, four channels as 32-bit B, G, R, A, the rest as
// 24-bit B, G, R.
void SetPngPictureFormat(ColorFormat* format, const PngLayout& l, int channels) {
    if (l.colorType == PNG_COLOR_TYPE_GRAY && !l.greyAlpha) {
        SetColorFormat8Bit(format);
    } else if (channels == 4) {
        SetColorFormat24Bit(format);
        format->BitsPerPixel = 32;
        format->BytesPerPixel = 4;
        format->AlphaWidth = 8;
        format->AlphaShift = 24;
        format->AlphaMask = 0xFF000000;
    } else {
        SetColorFormat24Bit(format);
    }
}

}  // namespace

int ReadPngImageStraight(ImageSource* source, GraphImage* out, StraightTarget* target) {
    uint8_t signature[8];
    if (!image_io::ReadExact(source, signature, 8) || png_sig_cmp(signature, 0, 8) != 0) return -1;
    if (!image_io::SeekTo(source, 0)) return -1;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorExit, QuietWarning);
    if (!png) return -1;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return -1;
    }
    PngStreamState state;
    // Kept outside the jump's reach so that an error frees them.
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    StraightTarget* volatile opened = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        std::free(pixels);
        if (opened) {
            image_io::EndStraightRows(true);
            opened->Abandon();
        }
        return -1;
    }
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    PassOverUnusedChunks(png);
    SetPngStreamReader(png, &state, source);
    png_set_sig_bytes(png, 0);
    PngLayout l = ReadPngLayout(png, info, target);
    StraightRows dest;
    if (l.straightBytes) {
        if (target->Open(int(l.width), int(l.height), l.alphaOut, &dest))
            opened = target;
        else
            l.straightBytes = 0;
    }
    SetPngTransforms(png, info, l);

    const size_t rowBytes = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    if (int64_t(rowBytes) * l.height > kMaxImageBytes || rowBytes < size_t(l.width) * (channels == 1   ? 1
                                                                                       : channels == 4 ? 4
                                                                                                       : 3))
        png_error(png, "Image too large");
    if (l.straightBytes) {
        if (channels != l.straightBytes || rowBytes != size_t(l.width) * channels) png_error(png, "Unexpected rows");
        pixels = static_cast<uint8_t*>(std::malloc(rowBytes));
        if (!pixels) png_error(png, "Out of memory");
        ReadPngRowsStraight(png, l, dest, pixels);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(pixels);
        opened = nullptr;
        target->Finish();
        return 1;
    }
    pixels = static_cast<uint8_t*>(image_io::AllocPixels(int(l.width), int(l.height), int64_t(rowBytes)));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * l.height));
    if (!pixels || !rows) png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < l.height; ++y) rows[y] = pixels + y * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    SetPngPictureFormat(&out->format, l, channels);
    out->width = int(l.width);
    out->height = int(l.height);
    out->pitch = int(rowBytes);
    out->pixels = pixels;
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

int ReadPngImage(ImageSource* source, GraphImage* out) {
    return ReadPngImageStraight(source, out, nullptr) == 0 ? 0 : -1;
}
