// JPEG reader on libjpeg: our own error exit (a jump back to the reader)
// and a source manager over the ImageSource. Grey files give 8-bit
// pictures, everything else 24-bit B, G, R rows; CMYK and YCCK files are
// turned into colour here because the library does not do it. Given a
// straight target, the library writes the target's rows itself.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "graphics/color_format.h"
#include "graphics/image_load.h"

namespace {

constexpr size_t kInputBufferBytes = 4096;
constexpr JDIMENSION kRowsPerRead = 16;

struct JpegStreamSource {
    jpeg_source_mgr pub;
    JOCTET* buffer;
    boolean startOfFile;
    ImageSource* source;
    long start, length;
};

struct JpegErrorState {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JpegErrorState*>(cinfo->err)->jump, 1);
}

// Library messages go nowhere: a damaged file is reported by the result.
void QuietOutputMessage(j_common_ptr) {}

void InitJpegSource(j_decompress_ptr cinfo) { reinterpret_cast<JpegStreamSource*>(cinfo->src)->startOfFile = TRUE; }

boolean FillJpegInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    ImageSource* is = src->source;
    long remaining = src->start + src->length - is->ops.Tell(is->stream);
    size_t got = 0;
    if (remaining > 0) {
        size_t want = remaining < long(kInputBufferBytes) ? size_t(remaining) : kInputBufferBytes;
        got = is->ops.Read(src->buffer, 1, want, is->stream);
    }
    if (got == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // An end-of-image marker lets the library finish what it has.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    src->startOfFile = FALSE;
    return TRUE;
}

void SkipJpegInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* src = &cinfo->src[0];
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        FillJpegInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void TermJpegSource(j_decompress_ptr) {}

void SetJpegStreamSource(j_decompress_ptr cinfo, ImageSource* source) {
    if (!cinfo->src) {
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamSource)));
        reinterpret_cast<JpegStreamSource*>(cinfo->src)->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kInputBufferBytes));
    }
    auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    src->pub.init_source = InitJpegSource;
    src->pub.fill_input_buffer = FillJpegInputBuffer;
    src->pub.skip_input_data = SkipJpegInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermJpegSource;
    src->source = source;
    src->start = source->ops.Tell(source->stream);
    long length = image_io::Remaining(source);
    src->length = length < 0 ? 0 : length;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
}

inline uint8_t MulDiv255(int a, int b) {
    int t = a * b + 128;
    return uint8_t(((t >> 8) + t) >> 8);
}

// One CMYK row as B, G, R: each colour is the ink's complement darkened by
// black. Files with the Adobe marker store their inks inverted.
void CmykRowToBgr(const JSAMPLE* in, uint8_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        int nk = 255 - k;
        out[2] = uint8_t(nk - MulDiv255(c, nk));
        out[1] = uint8_t(nk - MulDiv255(m, nk));
        out[0] = uint8_t(nk - MulDiv255(y, nk));
    }
}

// The output the header leads to.
struct JpegLayout {
    bool cmyk, grey;
    // 3 or 4 when the target's rows are asked for, otherwise 0.
    int straightBytes;
    int width, height, components;
    int64_t rowSize;
};

// Chooses the output colour space after the header is read: straight into
// the target's rows, grey widened to B, G, R (the fourth byte of 4-byte
// rows is left undefined by the library and cleared later); otherwise grey
// as it is, CMYK for turning into colour here, the rest as B, G, R. Called
// under the caller's error jump.
JpegLayout ChooseJpegOutput(jpeg_decompress_struct* cinfo, StraightTarget* target) {
    JpegLayout l{};
    l.cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    l.grey = cinfo->num_components == 1;
    l.straightBytes = target && !l.cmyk ? target->BytesPerPixel() : 0;
    if (l.straightBytes == 3 || l.straightBytes == 4)
        cinfo->out_color_space = l.straightBytes == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    else if (l.grey)
        cinfo->out_color_space = JCS_GRAYSCALE;
    else
        cinfo->out_color_space = l.cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(cinfo);
    l.width = int(cinfo->output_width), l.height = int(cinfo->output_height);
    l.components = l.grey ? 1 : 3;
    l.rowSize = int64_t(l.width) * l.components;
    return l;
}

// Several rows a call into a strip that stays in cache, each batch then
// copied into the target with its fourth byte cleared. The strip's rows
// start off the 16-byte grid on purpose: into aligned rows the library's
// vector code stores past the cache, and the rows would come back from
// memory to be finished. Called under the caller's error jump.
void ReadJpegRowsStraight(jpeg_decompress_struct* cinfo, const JpegLayout& l, const StraightRows& dest) {
    const size_t stripPitch = (size_t(l.width) * l.straightBytes + 63) / 64 * 64;
    auto* strip = static_cast<uint8_t*>((*cinfo->mem->alloc_large)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                                   stripPitch * kRowsPerRead + 128));
    uint8_t* stripRows = strip + (64 - reinterpret_cast<uintptr_t>(strip) % 64) + 4;
    const bool pastCache = image_io::StraightRowsPastCache(dest.pitch, l.height);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION first = cinfo->output_scanline;
        JSAMPROW rows[kRowsPerRead];
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, cinfo->output_height - first);
        for (JDIMENSION k = 0; k < count; ++k) rows[k] = stripRows + stripPitch * k;
        const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, count);
        for (JDIMENSION k = 0; k < got; ++k)
            image_io::CopyStraightRow(
                dest.pixels + size_t(dest.pitch) * (first + k), rows[k], l.width, l.straightBytes, 0,
                l.grey && dest.alpha ? dest.alpha + size_t(dest.alphaPitch) * (first + k) : nullptr, pastCache);
    }
    image_io::EndStraightRows(pastCache);
}

// Decodes every row into `pixels`, CMYK rows through a row of their own
// turned into B, G, R. Called under the caller's error jump.
void ReadJpegRows(jpeg_decompress_struct* cinfo, const JpegLayout& l, uint8_t* pixels) {
    JSAMPARRAY cmykRow = nullptr;
    if (l.cmyk)
        cmykRow =
            (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, JDIMENSION(l.width) * 4, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        uint8_t* row = pixels + size_t(l.rowSize) * cinfo->output_scanline;
        if (l.cmyk) {
            if (jpeg_read_scanlines(cinfo, cmykRow, 1) == 1)
                CmykRowToBgr(cmykRow[0], row, l.width, cinfo->saw_Adobe_marker);
        } else {
            // Several rows a call let the library upsample straight into
            // them instead of through a row of its own.
            JSAMPROW rows[kRowsPerRead];
            const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, cinfo->output_height - cinfo->output_scanline);
            for (JDIMENSION k = 0; k < count; ++k) rows[k] = row + size_t(l.rowSize) * k;
            jpeg_read_scanlines(cinfo, rows, count);
        }
    }
}

}  // namespace

int ReadJpegImageStraight(ImageSource* source, GraphImage* out, StraightTarget* target) {
    jpeg_decompress_struct cinfo;
    JpegErrorState err;
    // Kept outside the jump's reach so that an error frees them.
    uint8_t* volatile pixels = nullptr;
    StraightTarget* volatile opened = nullptr;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.output_message = QuietOutputMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(pixels);
        if (opened) {
            image_io::EndStraightRows(true);
            opened->Abandon();
        }
        return -1;
    }
    jpeg_create_decompress(&cinfo);
    // Coefficient buffers of progressive files count against this too.
    cinfo.mem->max_memory_to_use = long(kMaxImageBytes);
    SetJpegStreamSource(&cinfo, source);
    jpeg_read_header(&cinfo, TRUE);
    const JpegLayout l = ChooseJpegOutput(&cinfo, target);
    if (l.width <= 0 || l.height <= 0 || l.width > kMaxImageSide || l.height > kMaxImageSide ||
        l.rowSize * l.height > kMaxImageBytes) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    StraightRows dest;
    if (cinfo.out_color_space == JCS_EXT_BGRX || (cinfo.out_color_space == JCS_EXT_BGR && l.straightBytes == 3)) {
        if (target->Open(l.width, l.height, l.grey, &dest)) {
            opened = target;
        } else {
            cinfo.out_color_space = l.grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
            jpeg_calc_output_dimensions(&cinfo);
        }
    }
    jpeg_start_decompress(&cinfo);
    if (opened) {
        ReadJpegRowsStraight(&cinfo, l, dest);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        opened = nullptr;
        target->Finish();
        return 1;
    }
    pixels = static_cast<uint8_t*>(image_io::AllocPixels(l.width, l.height, l.rowSize));
    if (!pixels) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    ReadJpegRows(&cinfo, l, pixels);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (l.components == 1)
        SetColorFormat8Bit(&out->format);
    else
        SetColorFormat24Bit(&out->format);
    out->width = l.width;
    out->height = l.height;
    out->pitch = int(l.rowSize);
    out->pixels = pixels;
    return 0;
}

int ReadJpegImage(ImageSource* source, GraphImage* out) {
    return ReadJpegImageStraight(source, out, nullptr) == 0 ? 0 : -1;
}
