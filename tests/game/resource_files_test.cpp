// The game's committed pictures, sounds and tune, read back with parsers
// written here: the sizes the game divides each picture by, the key colour
// rules, 16-bit PCM sound effects and a well-formed, loop-ready MIDI file.
#include <gtest/gtest.h>

#include <stdint.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The path is taken relative to MOVRA_SOURCE_DIR; a file that cannot be opened yields an empty
// vector, which the callers' size checks then report.
std::vector<uint8_t> ReadFile(const std::string& relative) {
    std::ifstream f(std::string(MOVRA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Little-endian; the top byte is cast first so that shifting it by 24 cannot reach int's sign bit,
// e.g. bytes 36 00 00 00 give 54.
uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
    return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | (uint32_t)b[o + 3] << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }
// Big-endian, for the MIDI header and chunk lengths.
uint32_t B32(const std::vector<uint8_t>& b, size_t o) {
    return (uint32_t)b[o] << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3];
}

// rgb holds width * height * 3 bytes in R, G, B order, with row 0 at the top.
struct Bmp {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top-down
};

Bmp ReadBmp(const std::vector<uint8_t>& b) {
    Bmp bmp;
    // 54 bytes cover the 14-byte file header and the 40-byte info header, which hold the fields
    // read at offsets 10, 18, 22, 28 and 30.
    EXPECT_GE(b.size(), 54u);
    if (b.size() < 54) return bmp;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    uint32_t offset = U32(b, 10);
    EXPECT_EQ(U16(b, 28), 24) << "24 bits per pixel";
    EXPECT_EQ(U32(b, 30), 0u) << "uncompressed";
    bmp.width = (int32_t)U32(b, 18);
    int32_t h = (int32_t)U32(b, 22);
    // A negative height marks rows stored top-down; the size uses its absolute value.
    bmp.height = h < 0 ? -h : h;
    // Rows are padded to a multiple of 4 bytes: width 150 gives 450 bytes, padded to 452.
    size_t pitch = (size_t(bmp.width) * 3 + 3) & ~size_t(3);
    EXPECT_GE(b.size(), offset + pitch * bmp.height);
    if (b.size() < offset + pitch * bmp.height) return bmp;
    bmp.rgb.resize(size_t(bmp.width) * bmp.height * 3);
    for (int y = 0; y < bmp.height; ++y) {
        // In a bottom-up file, output row y comes from file row height-1-y.
        size_t row = offset + pitch * (h < 0 ? y : bmp.height - 1 - y);
        for (int x = 0; x < bmp.width; ++x) {
            uint8_t* p = &bmp.rgb[(size_t(y) * bmp.width + x) * 3];
            // The file stores each pixel as B, G, R; it is reordered to R, G, B here.
            p[0] = b[row + x * 3 + 2];
            p[1] = b[row + x * 3 + 1];
            p[2] = b[row + x * 3 + 0];
        }
    }
    return bmp;
}

// Exact R 255, G 0, B 255 only.
bool IsKey(const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }
// What a 5-6-5 screen would turn into the key colour.
bool RoundsToKey(const uint8_t* p) { return (p[0] >> 3) == 31 && (p[1] >> 2) == 0 && (p[2] >> 3) == 31; }

// For example, card has 10 by 10 cells of 64 pixels, so the file must be exactly 640 by 640.
TEST(ResourceFiles, PicturesHaveTheSizesTheGameDividesThemBy) {
    struct Picture {
        const char* name;
        int columns, rows, w, h;
        bool opaque;
    } pictures[] = {
        {"logo", 1, 1, 300, 70, true},  {"title", 1, 1, 640, 480, true},       {"card", 10, 10, 64, 64, false},
        {"wall", 1, 1, 640, 480, true}, {"cursol", 2, 1, 64, 64, false},       {"cardback", 1, 1, 64, 64, false},
        {"black", 1, 1, 640, 90, true}, {"message", 1, 6, 640, 120, false},    {"status", 3, 1, 150, 200, false},
        {"font", 12, 4, 10, 20, false}, {"font_ascii2", 16, 6, 21, 21, false}, {"ok", 1, 1, 80, 40, false},
        {"light", 9, 1, 64, 64, true},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        Bmp bmp = ReadBmp(ReadFile(std::string("Resource/image/") + p.name + ".bmp"));
        // A failed ASSERT returns from the whole test, so the pictures after this one go
        // unchecked.
        ASSERT_EQ(bmp.width, p.columns * p.w);
        ASSERT_EQ(bmp.height, p.rows * p.h);
        size_t keys = 0, nearKeys = 0;
        // A near-key is a different colour that truncates to the key, e.g. (250, 2, 252) gives 31,
        // 0, 31.
        for (size_t i = 0; i < bmp.rgb.size(); i += 3) {
            if (IsKey(&bmp.rgb[i])) {
                ++keys;
            } else if (RoundsToKey(&bmp.rgb[i])) {
                ++nearKeys;
            }
        }
        EXPECT_EQ(nearKeys, 0u) << "colours that turn transparent on a 16-bit screen";
        if (p.opaque) {
            EXPECT_EQ(keys, 0u);
        }
        // Every cell of a keyed picture shows something.
        if (!p.opaque && std::string(p.name) != "font_ascii2") {
            for (int cy = 0; cy < p.rows; ++cy)
                for (int cx = 0; cx < p.columns; ++cx) {
                    int shown = 0;
                    for (int y = 0; y < p.h; ++y)
                        for (int x = 0; x < p.w; ++x)
                            shown += !IsKey(&bmp.rgb[((size_t(cy * p.h + y) * bmp.width) + cx * p.w + x) * 3]);
                    EXPECT_GT(shown, 8) << "cell " << cx << "," << cy;
                }
        }
    }
}

// Each file must be format 1 at 16 bits, last between 0.02 and 1 second, and differ byte for byte
// from the files read before it.
TEST(ResourceFiles, SoundEffectsAreShortDistinct16BitPcm) {
    std::vector<std::vector<uint8_t>> seen;
    for (const char* name : {"click", "drop", "coin"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> b = ReadFile(std::string("Resource/sound/") + name + ".wav");
        ASSERT_GE(b.size(), 44u);
        ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        ASSERT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
        size_t o = 12, dataSize = 0;
        uint32_t rate = 0;
        uint16_t format = 0, channels = 0, bits = 0;
        // Chunks from offset 12 each have a 4-byte id and a little-endian size; bodies of odd size
        // carry one pad byte, which size & 1 skips.
        while (o + 8 <= b.size()) {
            std::string id(b.begin() + o, b.begin() + o + 4);
            uint32_t size = U32(b, o + 4);
            if (id == "fmt ") {
                // The fmt body starts at o + 8: format at +0, channels at +2, rate at +4 and bits
                // per sample at +14.
                format = U16(b, o + 8);
                channels = U16(b, o + 10);
                rate = U32(b, o + 12);
                bits = U16(b, o + 22);
            } else if (id == "data") {
                dataSize = size;
            }
            o += 8 + size + (size & 1);
        }
        EXPECT_EQ(format, 1);
        EXPECT_EQ(bits, 16);
        ASSERT_GT(channels, 0);
        ASSERT_GT(rate, 0u);
        // Two bytes per sample at 16 bits, so 8820 bytes of mono at 44100 Hz last 0.1 second.
        double seconds = double(dataSize) / (channels * 2) / rate;
        EXPECT_GT(seconds, 0.02);
        EXPECT_LT(seconds, 1.0);
        for (const auto& other : seen) EXPECT_NE(other, b);
        seen.push_back(b);
    }
}

TEST(ResourceFiles, TuneIsAStandardMidiFileThatEndsOnOneBarLine) {
    std::vector<uint8_t> b = ReadFile("Resource/sound/PSML067.mid");
    ASSERT_GE(b.size(), 14u);
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "MThd");
    ASSERT_EQ(B32(b, 4), 6u);
    // Both fields are big-endian; a set top bit in division would mean SMPTE timing, which the
    // check below rules out.
    int tracks = b[10] << 8 | b[11];
    int division = b[12] << 8 | b[13];
    ASSERT_GT(division, 0);
    ASSERT_LT(division, 0x8000);
    size_t o = 14;
    // 500000 microseconds per quarter note is the MIDI default when no tempo event appears;
    // otherwise the last one read is used.
    uint32_t tempo = 500000, end = 0;
    int notesOn = 0;
    std::vector<uint32_t> ends;
    for (int t = 0; t < tracks; ++t) {
        ASSERT_LE(o + 8, b.size());
        ASSERT_EQ(std::string(b.begin() + o, b.begin() + o + 4), "MTrk");
        size_t p = o + 8, stop = p + B32(b, o + 4);
        ASSERT_LE(stop, b.size());
        uint32_t tick = 0;
        uint8_t status = 0;
        bool sawEnd = false;
        while (p < stop && !sawEnd) {
            uint32_t delta = 0;
            // Variable-length quantity: 7 bits per byte, with the high bit marking that more bytes
            // follow, so 81 00 gives 128.
            do delta = delta << 7 | (b[p] & 0x7F);
            while (b[p++] & 0x80);
            tick += delta;
            // Running status: a data byte with its top bit clear reuses the previous status byte.
            if (b[p] & 0x80) status = b[p++];
            if (status == 0xFF) {
                uint8_t kind = b[p++];
                uint32_t len = 0;
                do len = len << 7 | (b[p] & 0x7F);
                while (b[p++] & 0x80);
                // The tempo event's three data bytes are microseconds per quarter note.
                if (kind == 0x51) tempo = b[p] << 16 | b[p + 1] << 8 | b[p + 2];
                if (kind == 0x2F) sawEnd = true;
                p += len;
            } else {
                int type = status & 0xF0;
                // b[p+1] is the velocity; a note-on with velocity 0 acts as a note-off and is not
                // counted.
                if (type == 0x90 && b[p + 1] > 0) ++notesOn;
                // Program change and channel pressure carry one data byte; the other channel
                // messages carry two.
                p += (type == 0xC0 || type == 0xD0) ? 1 : 2;
            }
        }
        EXPECT_TRUE(sawEnd);
        // The end-of-track event must close the chunk exactly.
        EXPECT_EQ(p, stop);
        ends.push_back(tick);
        end = std::max(end, tick);
        o = stop;
    }
    EXPECT_GE(tracks, 2);
    EXPECT_GT(notesOn, 500);
    for (uint32_t e : ends) EXPECT_EQ(e, end) << "every track ends together, on the loop point";
    // 4 * division ticks is one bar of four quarter notes.
    EXPECT_EQ(end % (4 * division), 0u) << "the loop point is a bar line";
    // Ticks over division give quarter notes, times microseconds per quarter: 7680 ticks at
    // division 480 and tempo 500000 last 8 seconds.
    double seconds = double(end) / division * tempo / 1e6;
    EXPECT_GT(seconds, 45.0);
    EXPECT_LT(seconds, 90.0);
}

}  // namespace
