// The loading dispatcher: a file or memory block is offered to the built-in
// readers, then to the program's loader lists; the picture is mirrored when
// asked and handed back as a GraphImage or a DIB. Also the alpha picture's
// name and the GraphImage helpers.
#include <cstdlib>
#include <cstring>

#include "graphics/color_format.h"
#include "graphics/image_load.h"
#include "graphics/pixel_convert.h"

// Turns a file or memory block into a picture. LoadImage first offers the stream to the built-in
// readers of ImageReaderTable, which stops at its null entry. Only when every reader declines does
// it hand the raw data or the open file to the program's full, stream and file loader lists, in
// that order. Whatever arrives, a GraphImage or a DIB, is held in a HeldPicture, turned into a
// GraphImage for mirroring, then into the form the caller asked for, and released on any failure.
// The Add and Remove functions fill the three lists; the alpha-name helpers and the pixel reader
// stand apart.
const ImageReader ImageReaderTable[] = {ReadBmpImage, ReadJpegImage, ReadPngImage, ReadBgraImage,
                                        ReadTgaImage, ReadDdsImage,  nullptr};

namespace {

// Each list holds at most this many loaders; one more Add fails with -1.
constexpr int kLoaderSlots = 10;

template <typename Loader>
struct LoaderList {
    // Empty slots are null. Remove leaves a hole that the next Add fills first, so slot order, not
    // the order of Add calls, decides which loader Try calls first.
    Loader slots[kLoaderSlots] = {};
    // Number of non-null slots; lets Try stop once every listed loader was called instead of
    // scanning the rest of the slots.
    int count = 0;

    // 0 when added; -1 for null, for a loader already listed (it would otherwise run twice) or for
    // a full list.
    int Add(Loader loader) {
        if (!loader) return -1;
        for (Loader s : slots)
            if (s == loader) return -1;
        for (Loader& s : slots)
            if (!s) {
                s = loader;
                ++count;
                return 0;
            }
        return -1;
    }
    // 0 when removed; -1 for null or for a loader not listed.
    int Remove(Loader loader) {
        if (!loader) return -1;
        for (Loader& s : slots)
            if (s == loader) {
                s = nullptr;
                --count;
                return 0;
            }
        return -1;
    }
    // Calls the listed loaders in slot order until one produces the picture.
    template <typename Call, typename Declined>
    bool Try(Call call, Declined declined) const {
        int called = 0;
        // A loader returning 0 wins; any other value runs `declined` (the rewind) before the next
        // loader. Example: slots {A, null, B} with count 2: A declines, the rewind runs, B is
        // called, and the loop ends after B without scanning the remaining slots.
        for (int i = 0; i < kLoaderSlots && called < count; ++i) {
            if (!slots[i]) continue;
            ++called;
            if (call(slots[i]) == 0) return true;
            declined();
        }
        return false;
    }
};

LoaderList<UserFullImageLoader> g_fullLoaders;
LoaderList<UserStreamImageLoader> g_streamLoaders;
LoaderList<UserFileImageLoader> g_fileLoaders;

// A picture held in either form while it travels through the dispatcher.
struct HeldPicture {
    int kind = 0;  // 0 GraphImage, 1 DIB
    GraphImage image{};
    // Header and bits are malloc'd blocks owned here while kind is 1; Release frees both and the
    // image pixels whatever kind says.
    BITMAPINFO* header = nullptr;
    void* bits = nullptr;

    void Release() {
        FreeGraphImage(&image);
        std::free(header);
        std::free(bits);
        // Nulled so a second Release frees nothing twice; FreeGraphImage clears the image the same
        // way.
        header = nullptr, bits = nullptr;
    }
    // DIB to GraphImage; the DIB is gone afterwards.
    bool ToImage() {
        if (kind == 0) return true;
        GraphImage converted{};
        // With copy 0, a top-down 16/24-bit or bit-field DIB becomes the image's pixels in place
        // (0); any other DIB is redrawn into a new 24-bit buffer (1).
        int r = BitmapInfoToGraphImage(header, bits, &converted, 0);
        if (r == -1) return false;
        // With 1 the old bits are no longer used and are freed. With 0 they now belong to the
        // image, so only the pointer is dropped. On -1 the DIB stays held for Release.
        if (r == 1) std::free(bits);
        bits = nullptr;
        std::free(header);
        header = nullptr;
        image = converted;
        kind = 0;
        return true;
    }
};

// Builds the mirrored copy in a new buffer of the same pitch and format through
// ConvertPixelFormatBlt, then frees the old pixels. False on allocation failure, with the picture
// unchanged.
bool MirrorImage(GraphImage* image) {
    const size_t bytes = size_t(image->pitch) * image->height;
    // A zero-sized picture still gets a 1-byte block, so a null from malloc always means failure.
    void* mirrored = std::malloc(bytes ? bytes : 1);
    if (!mirrored) return false;
    platform::RECT all{0, 0, image->width, image->height};
    ConvertPixelFormatBlt(mirrored, image->pitch, &image->format, image->pixels, image->pitch, &image->format, nullptr,
                          0, nullptr, 0, 0, &all, 1, 0, 0, 0, 0);
    std::free(image->pixels);
    image->pixels = mirrored;
    return true;
}

// Writes `name` with "_a" inserted at `at`, or appended when `at` is null. Needs length + 2 +
// terminator: "bg.png" (6 characters) needs 9 bytes and gives "bg_a.png"; "bg" gives "bg_a".
// Returns -1, with `out` untouched, when it does not fit.
int InsertAlphaSuffix(const char* name, const char* at, char* out, size_t outSize) {
    const size_t length = std::strlen(name);
    const size_t head = at ? size_t(at - name) : length;
    if (length + 3 > outSize) return -1;
    std::memcpy(out, name, head);
    std::memcpy(out + head, "_a", 2);
    // The tail from `at` onward, its terminator included.
    std::memcpy(out + head + 2, name + head, length - head + 1);
    return 0;
}

// The readers in order; with a target, the JPEG and PNG readers may decode
// straight into it (1).
int RunReaders(ImageSource* source, GraphImage* out, StraightTarget* target) {
    for (const ImageReader* reader = ImageReaderTable; *reader; ++reader) {
        // Every reader starts at offset 0, whatever the one before it consumed.
        source->ops.Seek(source->stream, 0, SEEK_SET);
        GraphImage image{};
        int r;
        if (target && *reader == ReadJpegImage)
            r = ReadJpegImageStraight(source, &image, target);
        else if (target && *reader == ReadPngImage)
            r = ReadPngImageStraight(source, &image, target);
        else
            r = (*reader)(source, &image);
        // 1: the picture went into the target, and `out` is left as it was.
        if (r == 1) return 1;
        if (r == 0) {
            *out = image;
            return 0;
        }
    }
    // Every reader declined.
    return -1;
}

int LoadImage(const char* fileName, const void* data, int size, int fromMemory, int kind, int mirror,
              GraphImage* imageOut, BITMAPINFO** headerOut, void** bitsOut, StraightTarget* target);

}  // namespace

int RunImageReaders(ImageSource* source, GraphImage* out) { return RunReaders(source, out, nullptr); }

// Each returns the list's Add or Remove result.
int AddUserFullImageLoader(UserFullImageLoader loader) { return g_fullLoaders.Add(loader); }
int RemoveUserFullImageLoader(UserFullImageLoader loader) { return g_fullLoaders.Remove(loader); }
int AddUserStreamImageLoader(UserStreamImageLoader loader) { return g_streamLoaders.Add(loader); }
int RemoveUserStreamImageLoader(UserStreamImageLoader loader) { return g_streamLoaders.Remove(loader); }
int AddUserFileImageLoader(UserFileImageLoader loader) { return g_fileLoaders.Add(loader); }
int RemoveUserFileImageLoader(UserFileImageLoader loader) { return g_fileLoaders.Remove(loader); }

int LoadImageWithConversion(const char* fileName, const void* data, int size, int fromMemory, int kind, int mirror,
                            GraphImage* imageOut, BITMAPINFO** headerOut, void** bitsOut) {
    return LoadImage(fileName, data, size, fromMemory, kind, mirror, imageOut, headerOut, bitsOut, nullptr);
}

int LoadImageFileStraight(const char* fileName, StraightTarget* target, GraphImage* out) {
    return LoadImage(fileName, nullptr, 0, 0, 0, 0, out, nullptr, nullptr, target);
}

namespace {

int LoadImage(const char* fileName, const void* data, int size, int fromMemory, int kind, int mirror,
              GraphImage* imageOut, BITMAPINFO** headerOut, void** bitsOut, StraightTarget* target) {
    ImageSource source{};
    void* file = nullptr;
    if (fromMemory) {
        source.stream = OpenMemoryStream(data, size);
        source.ops = *GetMemoryStreamOps();
    } else {
        if (!fileName) return -1;
        // `file` keeps the handle only while this function must still close it.
        source.stream = file = OpenDataFile(fileName);
        source.ops = *GetFileStreamOps();
    }
    if (!source.stream) return -1;

    HeldPicture held;
    const int found = RunReaders(&source, &held.image, target);
    if (found >= 0) {
        source.ops.Close(source.stream);
        // The stream's Close has already closed the file, so the later CloseDataFile calls must
        // skip it.
        file = nullptr;
        if (found == 1) return 1;
    } else {
        // Memory loaders get the block's pointer directly, so its stream is no longer needed; a
        // file stays open for the loaders.
        if (fromMemory) {
            source.ops.Close(source.stream);
        } else if (!IsDataFileFuncsDefault()) {
            CloseDataFile(file);
            return -1;
        }
        // Loaders receive the data pointer or the open file handle as one integer, with the block
        // size for memory and 0 for a file.
        const intptr_t from = fromMemory ? reinterpret_cast<intptr_t>(data) : reinterpret_cast<intptr_t>(file);
        const int fromSize = fromMemory ? size : 0;
        // A file loader that declines may have moved the file position; memory needs no rewind.
        auto rewind = [&] {
            if (file) SeekDataFile(file, 0, SEEK_SET);
        };
        bool produced = g_fullLoaders.Try(
            [&](UserFullImageLoader loader) {
                // The requested form, which the check below uses to decide which pointers must be
                // filled.
                held.kind = kind == 1 ? 1 : 0;
                return loader(from, fromSize, fromMemory, held.kind, &held.image, &held.header, &held.bits);
            },
            rewind);
        if (!produced)
            produced = g_streamLoaders.Try(
                [&](UserStreamImageLoader loader) {
                    held.kind = 1;
                    return loader(from, fromSize, fromMemory, &held.header, &held.bits);
                },
                rewind);
        // File loaders need a file handle, so memory blocks skip them.
        if (!produced && file)
            produced = g_fileLoaders.Try(
                [&](UserFileImageLoader loader) {
                    held.kind = 1;
                    return loader(from, &held.header, &held.bits);
                },
                rewind);
        // A loader that reports success but leaves its form's pointers null counts as a failure.
        if (!produced || (held.kind == 1 && (!held.header || !held.bits)) || (held.kind == 0 && !held.image.pixels)) {
            if (file) CloseDataFile(file);
            held.Release();
            return -1;
        }
    }

    bool ok = true;
    // Mirroring works on a GraphImage only, so a DIB is converted first; when a DIB was asked for,
    // it is rebuilt from the mirrored image below.
    if (mirror == 1) ok = held.ToImage() && MirrorImage(&held.image);
    if (ok && kind == 1 && held.kind == 0) {
        // 44 bytes: the 40-byte header plus the 4 bytes that GraphImageToBitmapInfo clears after
        // it.
        auto* header = static_cast<BITMAPINFO*>(std::calloc(1, 44));
        void* bits = nullptr;
        int r = header ? GraphImageToBitmapInfo(&held.image, header, &bits, 0) : -1;
        if (r == -1) {
            std::free(header);
            ok = false;
        } else {
            // 1: the DIB has its own bits, so the image is freed. 0: the bits are the image's
            // pixels, now owned by the DIB, so the image is only forgotten.
            if (r == 1) FreeGraphImage(&held.image);
            held.image = GraphImage{};
            held.header = header, held.bits = bits, held.kind = 1;
        }
    } else if (ok && kind != 1) {
        ok = held.ToImage();
    }
    // Closed here only when the readers did not close it.
    if (file) CloseDataFile(file);
    if (!ok) {
        held.Release();
        return -1;
    }
    // A caller that passes no out-pointer gets nothing, and the picture is freed rather than kept.
    if (kind == 1) {
        if (headerOut)
            *headerOut = held.header;
        else
            std::free(held.header);
        if (bitsOut)
            *bitsOut = held.bits;
        else
            std::free(held.bits);
    } else if (imageOut) {
        *imageOut = held.image;
    } else {
        FreeGraphImage(&held.image);
    }
    return 0;
}

}  // namespace

int LoadImageToGraphImage(const char* fileName, const void* data, int size, int fromMemory, GraphImage* image,
                          int mirror) {
    return LoadImageWithConversion(fileName, data, size, fromMemory, 0, mirror, image, nullptr, nullptr);
}

int LoadImageWithAlphaFile(const char* fileName, const void* data, int size, int fromMemory, const void* alphaData,
                           int alphaSize, int alphaFromMemory, GraphImage* image, GraphImage* alpha, int mirror) {
    // -1 when the main picture fails. Otherwise 0 when an alpha picture was loaded, and 1 when
    // none was asked for, found or loaded, with the main picture kept in either case.
    if (LoadImageToGraphImage(fileName, data, size, fromMemory, image, mirror) != 0) return -1;
    if (!alpha) return 1;
    if (alphaFromMemory == 1) {
        if (!alphaData) return 1;
        return LoadImageToGraphImage(nullptr, alphaData, alphaSize, 1, alpha, mirror) == 0 ? 0 : 1;
    }
    // alphaFromMemory 0 looks for the file's "_a" sibling, which needs a file name; other values
    // load no alpha.
    if (alphaFromMemory != 0 || !fileName) return 1;
    return LoadAlphaFileOf(fileName, alpha, mirror) == 0 ? 0 : 1;
}

int LoadAlphaFileOf(const char* fileName, GraphImage* alpha, int mirror) {
    // Names needing more than 256 bytes, terminator included, fail with -1.
    char alphaName[256];
    if (!fileName || AlphaFileNameLastDot(fileName, alphaName, sizeof alphaName) != 0) return -1;
    return LoadImageToGraphImage(alphaName, nullptr, 0, 0, alpha, mirror);
}

int AlphaFileNameLastDot(const char* name, char* out, size_t outSize) {
    if (!name || !out) return -1;
    return InsertAlphaSuffix(name, std::strrchr(name, '.'), out, outSize);
}

int AlphaFileNameFirstDot(const char* name, char* out, size_t outSize) {
    if (!name || !out) return -1;
    return InsertAlphaSuffix(name, std::strchr(name, '.'), out, outSize);
}

int FreeGraphImage(GraphImage* image) {
    if (!image) return -1;
    std::free(image->pixels);
    *image = GraphImage{};
    return 0;
}

uint32_t GetGraphImagePixel(const GraphImage* image, int x, int y) {
    // 0 for a null image, null pixels or a point outside the picture.
    if (!image || !image->pixels || x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
    const ColorFormat& f = image->format;
    const int bytes = f.BytesPerPixel;
    const uint8_t* p = static_cast<const uint8_t*>(image->pixels) + ptrdiff_t(y) * image->pitch + ptrdiff_t(x) * bytes;
    uint32_t v = 0;
    // Pixels are read little-endian, up to 4 bytes.
    for (int k = 0; k < bytes && k < 4; ++k) v |= uint32_t(p[k]) << (8 * k);
    // Each channel left-aligned in its byte; wider channels keep their top 8 bits.
    auto channel = [v](uint32_t mask, int shift, int width, int place) -> uint32_t {
        // Zero-width channels give 0, so a format without alpha reports alpha 0. Example: 5-bit
        // red 0x1F shifts left 3 to 0xF8; a 10-bit 0x3FF shifts right 2 to 0xFF.
        if (!width) return 0;
        uint32_t c = (v & mask) >> shift;
        c = width > 8 ? c >> (width - 8) : c << (8 - width);
        return (c & 0xFF) << place;
    };
    // The result is 0xAARRGGBB.
    return channel(f.BlueMask, f.BlueShift, f.BlueWidth, 0) | channel(f.GreenMask, f.GreenShift, f.GreenWidth, 8) |
           channel(f.RedMask, f.RedShift, f.RedWidth, 16) | channel(f.AlphaMask, f.AlphaShift, f.AlphaWidth, 24);
}
