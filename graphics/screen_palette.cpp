// The eight-bit palette: the kept copy of its 256 entries beside the display
// palette, the built-in starting colours, entry access, and palettes read
// from BMP or PNG files.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "graphics/screen.h"

namespace pf = platform;

namespace {

// 256 distinct colours from dark to light; the only greys are entries 0, 46,
// 62, 85, 160, 191 and 255.
const uint8_t kBuiltInPalette[256 * 3] = {
    0,   0,   0,   14,  0,   0,   0,   7,   28,  0,   0,   85,  36,  0,   0,   0,   0,   170, 36,  0,   85,  0,   36,
    0,   73,  0,   0,   0,   0,   255, 36,  0,   170, 0,   36,  85,  73,  0,   85,  36,  36,  0,   109, 0,   0,   0,
    36,  170, 0,   0,   139, 73,  0,   170, 36,  36,  85,  109, 0,   85,  0,   73,  0,   73,  36,  0,   146, 0,   0,
    0,   36,  255, 73,  0,   255, 36,  36,  170, 109, 0,   170, 0,   73,  85,  73,  36,  85,  146, 0,   85,  36,  73,
    0,   109, 36,  0,   182, 0,   0,   36,  36,  255, 109, 0,   255, 0,   73,  170, 73,  36,  170, 146, 0,   170, 36,
    73,  85,  109, 36,  85,  0,   109, 0,   73,  73,  0,   146, 36,  0,   219, 0,   0,   0,   0,   237, 0,   73,  255,
    48,  48,  48,  73,  36,  255, 146, 0,   255, 36,  73,  170, 109, 36,  170, 0,   109, 85,  182, 0,   170, 73,  73,
    85,  146, 36,  85,  36,  109, 0,   219, 0,   85,  109, 73,  0,   182, 36,  0,   255, 0,   0,   36,  73,  255, 109,
    36,  255, 63,  63,  63,  0,   109, 170, 182, 0,   255, 73,  73,  170, 146, 36,  170, 36,  109, 85,  109, 73,  85,
    182, 36,  85,  0,   146, 0,   73,  109, 0,   255, 0,   85,  146, 73,  0,   219, 36,  0,   0,   109, 255, 73,  73,
    255, 146, 36,  255, 36,  109, 170, 219, 0,   255, 109, 73,  170, 182, 36,  170, 0,   146, 85,  73,  109, 85,  255,
    0,   170, 79,  79,  79,  146, 73,  85,  219, 36,  85,  36,  146, 0,   109, 109, 0,   182, 73,  0,   255, 36,  0,
    36,  109, 255, 182, 36,  255, 0,   146, 170, 73,  109, 170, 255, 0,   255, 146, 73,  170, 219, 36,  170, 36,  146,
    85,  109, 109, 85,  0,   182, 0,   182, 73,  85,  255, 36,  85,  73,  146, 0,   146, 109, 0,   219, 73,  0,   0,
    146, 255, 73,  109, 255, 146, 73,  255, 219, 36,  255, 36,  146, 170, 109, 109, 170, 0,   182, 85,  182, 73,  170,
    255, 36,  170, 73,  146, 85,  146, 109, 85,  219, 73,  85,  109, 146, 0,   182, 109, 0,   255, 73,  0,   36,  146,
    255, 109, 109, 255, 0,   182, 170, 182, 73,  255, 255, 36,  255, 73,  146, 170, 146, 109, 170, 36,  182, 85,  219,
    73,  170, 109, 146, 85,  182, 109, 85,  0,   219, 0,   73,  182, 0,   255, 73,  85,  146, 146, 0,   219, 109, 0,
    0,   182, 255, 73,  146, 255, 146, 109, 255, 36,  182, 170, 109, 146, 170, 182, 109, 170, 0,   219, 85,  73,  182,
    85,  255, 73,  170, 146, 146, 85,  219, 109, 85,  36,  219, 0,   109, 182, 0,   182, 146, 0,   255, 109, 0,   36,
    182, 255, 109, 146, 255, 182, 109, 255, 0,   219, 170, 73,  182, 170, 255, 73,  255, 146, 146, 170, 128, 128, 128,
    219, 109, 170, 36,  219, 85,  109, 182, 85,  0,   255, 0,   182, 146, 85,  255, 109, 85,  73,  219, 0,   219, 146,
    0,   0,   219, 255, 73,  182, 255, 146, 146, 255, 219, 109, 255, 36,  219, 170, 109, 182, 170, 0,   255, 85,  182,
    146, 170, 255, 109, 170, 73,  219, 85,  146, 182, 85,  36,  255, 0,   219, 146, 85,  109, 219, 0,   182, 182, 0,
    255, 146, 0,   36,  219, 255, 109, 182, 255, 0,   255, 170, 182, 146, 255, 255, 109, 255, 73,  219, 170, 159, 159,
    159, 146, 182, 170, 219, 146, 170, 109, 219, 85,  182, 182, 85,  73,  255, 0,   255, 146, 85,  146, 219, 0,   219,
    182, 0,   253, 150, 0,   0,   255, 255, 73,  219, 255, 146, 182, 255, 36,  255, 170, 219, 146, 255, 109, 219, 170,
    182, 182, 170, 73,  255, 85,  255, 146, 170, 146, 219, 85,  219, 182, 85,  109, 255, 0,   182, 219, 0,   255, 182,
    0,   36,  255, 255, 109, 219, 255, 182, 182, 255, 255, 146, 255, 146, 219, 170, 219, 182, 170, 109, 255, 85,  182,
    219, 85,  255, 182, 85,  146, 255, 0,   219, 219, 0,   73,  255, 255, 146, 219, 255, 219, 182, 255, 109, 255, 170,
    182, 219, 170, 255, 182, 170, 146, 255, 85,  219, 219, 85,  182, 255, 0,   255, 219, 0,   109, 255, 255, 182, 219,
    255, 255, 182, 255, 146, 255, 170, 219, 219, 170, 182, 255, 85,  255, 219, 85,  146, 255, 255, 219, 219, 255, 182,
    255, 170, 255, 219, 170, 219, 255, 85,  255, 255, 0,   182, 255, 255, 255, 219, 255, 219, 255, 170, 255, 255, 85,
    219, 255, 255, 255, 255, 170, 255, 255, 255,
};

// One colour table entry in the blue, green, red, reserved byte order that BMP files use;
// ReadPaletteFile treats its 1024-byte output as 256 of these, and the PNG reader writes the same
// layout.
struct FileColor {
    uint8_t blue, green, red, reserved;
};

// Little-endian reads, so header fields decode the same whatever the host byte order.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// True only when every requested byte arrived; a short read counts as failure.
bool ReadExactly(void* file, void* buffer, size_t size) { return ReadDataFile(buffer, 1, size, file) == size; }

// A BMP's colour table follows its information header, whatever that
// header's size; a table shorter than 256 entries leaves the rest black.
bool ReadBmpPalette(void* file, FileColor* out) {
    // The 14-byte file header has already been consumed, so the file sits at the information
    // header's four-byte size field.
    uint8_t size[4];
    if (!ReadExactly(file, size, 4)) return false;
    uint32_t headerSize = U32(size);
    if (headerSize == 12) {  // the old core header: three-byte entries
        uint8_t h[8];
        if (!ReadExactly(file, h, 8)) return false;
        // In the core header the bit count is the fourth 16-bit field after the size; anything but
        // 8 bits returns true with the output left all black.
        if (U16(h + 6) != 8) return true;
        for (int i = 0; i < 256; ++i) {
            uint8_t e[3];
            if (!ReadExactly(file, e, 3)) break;
            // Core entries are three bytes in blue, green, red order, so they map straight onto
            // FileColor with a zero reserved byte.
            out[i] = FileColor{e[0], e[1], e[2], 0};
        }
        return true;
    }
    // Sizes between 12 and 40, or above 4096, are rejected as malformed.
    if (headerSize < 40 || headerSize > 4096) return false;
    uint8_t h[40];
    std::memcpy(h, size, 4);
    if (!ReadExactly(file, h + 4, 36)) return false;
    // The bit count sits at offset 14 of the information header and the used-colour count at
    // offset 32.
    if (U16(h + 14) != 8) return true;
    uint32_t used = U32(h + 32);
    // A used count of 0 means a full table, and anything over 256 is capped: 16 reads 16 entries,
    // while 0 or 300 reads 256.
    int count = used == 0 || used > 256 ? 256 : int(used);
    // Seeking to the end of the information header skips any fields past the 40 bytes read, so a
    // 108-byte header starts its table at offset 122.
    if (SeekDataFile(file, long(14 + headerSize), SEEK_SET) != 0) return false;
    for (int i = 0; i < count; ++i) {
        uint8_t e[4];
        if (!ReadExactly(file, e, 4)) break;
        // The file's reserved byte is dropped and stored as zero.
        out[i] = FileColor{e[0], e[1], e[2], 0};
    }
    return true;
}

// libpng read callback; on a short read, png_error jumps back to the setjmp in ReadPngPalette,
// which destroys the structs and returns false.
void ReadThroughDataFile(png_structp png, png_bytep data, png_size_t length) {
    void* file = png_get_io_ptr(png);
    if (ReadDataFile(data, 1, length, file) != length) png_error(png, "Read Error");
}

bool ReadPngPalette(void* file, FileColor* out) {
    // Rewinds because the BMP check already consumed 14 bytes.
    if (SeekDataFile(file, 0, SEEK_SET) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every libpng error after this point lands here, including read failures raised by
    // ReadThroughDataFile.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Read through the data-file functions, whichever are installed.
    png_set_read_fn(png, file, ReadThroughDataFile);
    // Zero signature bytes were consumed, since the file was rewound to its start.
    png_set_sig_bytes(png, 0);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, &compression, &filter);
    // Only 8-bit images are read; other depths return true with the output still all black.
    if (depth == 8) {
        png_read_update_info(png, info);
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) == PNG_INFO_PLTE && entries) {
            if (count > 256) count = 256;
            // PNG stores entries as red, green, blue; they are swapped into the BMP order so both
            // readers give the same layout.
            for (int i = 0; i < count; ++i) out[i] = FileColor{entries[i].blue, entries[i].green, entries[i].red, 0};
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

// out must hold 1024 bytes; it is zeroed first, so every entry a file does not supply, and every
// entry on failure, is black.
bool ReadPaletteFile(const char* name, uint8_t* out) {
    std::memset(out, 0, 1024);
    if (!name) return false;
    void* file = OpenDataFile(name);
    if (!file) return false;
    uint8_t header[14];
    bool ok;
    auto* colors = reinterpret_cast<FileColor*>(out);
    // Anything shorter than 14 bytes or not starting with "BM" is handed to the PNG reader, where
    // a non-PNG file fails inside libpng.
    if (ReadExactly(file, header, 14) && header[0] == 'B' && header[1] == 'M')
        ok = ReadBmpPalette(file, colors);
    else
        ok = ReadPngPalette(file, colors);
    CloseDataFile(file);
    return ok;
}

int CreateScreenPalette(void) {
    // Creates the palette only once, and only in 8-bit mode with a DirectDraw object; every path
    // returns 0.
    if (GScreen.Palette || GScreen.ScreenBits != 8 || !GScreen.DirectDrawObject) return 0;
    for (int i = 0; i < 256; ++i)
        GScreen.PaletteEntries[i] =
            pf::PaletteEntry{kBuiltInPalette[i * 3], kBuiltInPalette[i * 3 + 1], kBuiltInPalette[i * 3 + 2], 0};
    // The display palette starts from the built-in colours, which also fill the kept copy.
    if (GScreen.DirectDrawObject->CreatePalette(pf::DDPCAPS_8BIT, GScreen.PaletteEntries, &GScreen.Palette) !=
        pf::DD_OK)
        FatalErrorExit("パレットの作成に失敗しました");
    if (GScreen.PrimarySurface) GScreen.PrimarySurface->SetPalette(GScreen.Palette);
    // In a window the back surface gets the palette; in full screen, each surface attached to the
    // primary gets it.
    if (IsWindowedMode()) {
        if (GScreen.BackSurface) GScreen.BackSurface->SetPalette(GScreen.Palette);
    } else if (GScreen.PrimarySurface) {
        GScreen.PrimarySurface->EnumAttachedSurfaces(nullptr, [](pf::Surface* s, pf::SurfaceDesc*, void*) {
            s->SetPalette(GScreen.Palette);
            return pf::DDENUMRET_OK;
        });
    }
    return 0;
}

int ReleaseScreenPalette(void) {
    // Clearing the pointer lets CreateScreenPalette build a new palette later.
    if (GScreen.Palette) GScreen.Palette->Release();
    GScreen.Palette = nullptr;
    return 0;
}

int ApplyScreenPalette(void) {
    if (!GScreen.Palette) return 0;
    // After writing all 256 kept entries, reading them back leaves the kept copy equal to what the
    // display actually holds.
    GScreen.Palette->SetEntries(0, 0, 256, GScreen.PaletteEntries);
    GScreen.Palette->GetEntries(0, 0, 256, GScreen.PaletteEntries);
    return 0;
}

// Changes only the kept copy; the display sees it after ApplyScreenPalette. Components are
// clamped, so 300 becomes 255 and -5 becomes 0.
int SetPaletteEntry(int index, int red, int green, int blue) {
    if (!GScreen.Palette) return 0;
    if (index < 0 || index > 255) return -1;
    auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    GScreen.PaletteEntries[index] = pf::PaletteEntry{clamp(red), clamp(green), clamp(blue), 0};
    return 0;
}

int GetPaletteEntry(int index, int* red, int* green, int* blue) {
    // A bad index gives -1 even without a palette; a good index without a palette returns 0 with
    // the outputs untouched.
    if (index < 0 || index > 255) return -1;
    if (!GScreen.Palette) return 0;
    const pf::PaletteEntry& e = GScreen.PaletteEntries[index];
    if (red) *red = e.red;
    if (green) *green = e.green;
    if (blue) *blue = e.blue;
    return 0;
}

// The whole file replaces entries 0 to 255.
int LoadPaletteFromFile(const char* fileName) { return LoadPaletteFromFileRange(fileName, 0, 256, 0); }

// Copies count entries starting at file index first into the kept copy at dest, then sends only
// that range to the display: first 16, count 8, dest 32 puts file entries 16 to 23 into entries 32
// to 39.
int LoadPaletteFromFileRange(const char* fileName, int first, int count, int dest) {
    if (!GScreen.DirectDrawObject || !GScreen.Palette) return -1;
    // Negative values would reach outside both tables.
    if (first < 0 || count < 0 || dest < 0 || first > 256 || dest > 256 || count > 256 - first || count > 256 - dest)
        return -1;
    FileColor file[256];
    // A failed read returns -1 before the kept copy is touched.
    if (!ReadPaletteFile(fileName, reinterpret_cast<uint8_t*>(file))) return -1;
    for (int i = 0; i < count; ++i) {
        const FileColor& c = file[first + i];
        // Converts from the file's blue, green, red order to the entry's red, green, blue fields.
        GScreen.PaletteEntries[dest + i] = pf::PaletteEntry{c.red, c.green, c.blue, 0};
    }
    GScreen.Palette->SetEntries(0, dest, count, GScreen.PaletteEntries + dest);
    return 0;
}
