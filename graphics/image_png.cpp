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
    if (left < 0 || size_t(left) < count || !image_io::ReadExact(is, data, count))
        png_error(png, "Read Error");
}

void SetPngStreamReader(png_structp png, PngStreamState* state, ImageSource* source) {
    state->source = source;
    state->start = source->ops.Tell(source->stream);
    long length = image_io::Remaining(source);
    state->length = length < 0 ? 0 : length;
    png_set_read_fn(png, state, ReadPngStreamData);
}

// Errors come back through the jump; nothing is printed.
void PngErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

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
    SetPngStreamReader(png, &state, source);
    png_set_sig_bytes(png, 0);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool grey = (colorType & PNG_COLOR_MASK_COLOR) == 0;
    const bool greyAlpha = grey && (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || transparency);
    const bool alphaChannel = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    // Straight: every kind as B, G, R (, A or a zero filler); a 3-byte
    // destination takes no alpha channel.
    int straightBytes = target && interlace == PNG_INTERLACE_NONE ? target->BytesPerPixel() : 0;
    if (straightBytes != 4 && (straightBytes != 3 || alphaChannel)) straightBytes = 0;
    // What the plain decode would refuse as too large is never opened.
    const int plainChannels = grey && !greyAlpha ? 1 : alphaChannel ? 4 : 3;
    if (int64_t(width) * plainChannels * height > kMaxImageBytes) straightBytes = 0;
    // A grey file's level is its alpha, as its 8-bit picture would say.
    const bool alphaOut = alphaChannel || grey;
    StraightRows dest;
    if (straightBytes) {
        if (target->Open(int(width), int(height), alphaOut, &dest))
            opened = target;
        else
            straightBytes = 0;
    }

    png_set_strip_16(png);
    png_set_packing(png);
    png_set_packswap(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth <= 8) png_set_expand(png);
    if (transparency) png_set_expand(png);
    if (greyAlpha || (grey && straightBytes)) png_set_gray_to_rgb(png);
    if (straightBytes == 4 && !alphaChannel) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const size_t rowBytes = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    if (int64_t(rowBytes) * height > kMaxImageBytes ||
        rowBytes < size_t(width) * (channels == 1 ? 1 : channels == 4 ? 4 : 3))
        png_error(png, "Image too large");
    if (straightBytes) {
        if (channels != straightBytes || rowBytes != size_t(width) * channels) png_error(png, "Unexpected rows");
        // Each row through one buffer that stays in cache, then copied into
        // the target finished: the target's memory is written once and
        // never read back.
        pixels = static_cast<uint8_t*>(std::malloc(rowBytes));
        if (!pixels) png_error(png, "Out of memory");
        const bool pastCache = image_io::StraightRowsPastCache(dest.pitch, int(height));
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, pixels, nullptr);
            image_io::CopyStraightRow(dest.pixels + size_t(dest.pitch) * y, pixels, int(width), straightBytes,
                                      alphaChannel ? 3 : 0,
                                      alphaOut && dest.alpha ? dest.alpha + size_t(dest.alphaPitch) * y : nullptr,
                                      pastCache);
        }
        image_io::EndStraightRows(pastCache);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(pixels);
        opened = nullptr;
        target->Finish();
        return 1;
    }
    pixels = static_cast<uint8_t*>(image_io::AllocPixels(int(width), int(height), int64_t(rowBytes)));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + y * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    if (colorType == PNG_COLOR_TYPE_GRAY && !greyAlpha) {
        SetColorFormat8Bit(&out->format);
    } else if (channels == 4) {
        SetColorFormat24Bit(&out->format);
        out->format.BitsPerPixel = 32;
        out->format.BytesPerPixel = 4;
        out->format.AlphaWidth = 8;
        out->format.AlphaShift = 24;
        out->format.AlphaMask = 0xFF000000;
    } else {
        SetColorFormat24Bit(&out->format);
    }
    out->width = int(width);
    out->height = int(height);
    out->pitch = int(rowBytes);
    out->pixels = pixels;
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

int ReadPngImage(ImageSource* source, GraphImage* out) {
    return ReadPngImageStraight(source, out, nullptr) == 0 ? 0 : -1;
}
