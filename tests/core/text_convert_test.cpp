// The code page 932 converter in its three uses: strict (file names: all or
// nothing), a '?' per byte that does not convert (captions, dropped names)
// and characters dropped whole (typed text). Expected bytes come from
// Python's cp932 and UTF-8 codecs with error handlers written from those
// rules. Inputs are hex escapes, which the compiler's CP932 literals keep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/text_convert.h"

namespace {

enum Mode { kStrict, kPerByte, kDrop };
const char* const kModeNames[] = {"strict", "perbyte", "drop"};

struct Case {
    const char* to;
    const char* from;
    const char* text;
    std::vector<Mode> modes;
};

const Case kCases[] = {
    {"UTF-8", "CP932", "\x82\xa0\x82\xa2", {kStrict, kPerByte}},          // hiragana
    {"UTF-8", "CP932", "\x87\x40\xfa\x40\xb1\x5c", {kStrict, kPerByte}},  // NEC, IBM, half-width, backslash
    {"UTF-8", "CP932", "a\x81 b", {kStrict, kPerByte}},                   // bad trail byte
    {"UTF-8", "CP932", "ab\x82", {kStrict, kPerByte}},                    // lead byte at the end
    {"UTF-8", "CP932", "\x85\x40", {kStrict, kPerByte}},                  // unused code
    {"CP932", "UTF-8", "\xe3\x81\x82\xe2\x91\xa0\xef\xbd\xb1\xef\xbd\x9e", {kStrict, kPerByte, kDrop}},
    {"CP932",
     "UTF-8",
     "a\xf0\x9f\x98\x80"
     "b",
     {kStrict, kPerByte, kDrop}},                                            // outside code page 932
    {"CP932", "UTF-8", "\xc3\xa9\xed\x95\x9c", {kStrict, kPerByte, kDrop}},  // two more, 2 and 3 bytes
    {"CP932",
     "UTF-8",
     "a\xff"
     "b",
     {kStrict, kPerByte, kDrop}},                                 // no UTF-8 at all
    {"CP932", "UTF-8", "a\xe3\x81", {kStrict, kPerByte, kDrop}},  // cut-off character
    {"CP932", "UTF-8", "x\xe3\x41", {kStrict, kPerByte, kDrop}},  // broken sequence
};

std::string Hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// One line of hex per (case, mode), in table order, from /usr/bin/python3.
std::vector<std::string> Reference() {
    std::string script =
        "import codecs, sys\n"
        "codecs.register_error('perbyte_d', lambda e: ('?', e.start + 1))\n"
        "codecs.register_error('perbyte_e', lambda e: ('?' * len(e.object[e.start:e.end].encode('utf-8')), e.end))\n"
        "codecs.register_error('drop_d', lambda e: ('', e.end))\n"
        "codecs.register_error('drop_e', lambda e: ('', e.end))\n"
        "for line in sys.stdin:\n"
        "    to, frm, data, mode = line.split()\n"
        "    data = bytes.fromhex(data)\n"
        "    try:\n"
        "        if mode == 'strict': out = data.decode(frm).encode(to)\n"
        "        else: out = data.decode(frm, mode + '_d').encode(to, mode + '_e')\n"
        "    except UnicodeError:\n"
        "        out = b''\n"
        "    print(out.hex() or '-')\n";
    std::string input;
    for (const Case& c : kCases)
        for (Mode m : c.modes)
            input += std::string(c.to) + " " + c.from + " " + Hex(c.text) + " " + kModeNames[m] + "\n";
    std::string base = "/tmp/movra-cp932-ref-" + std::to_string(getpid());
    FILE* f = std::fopen((base + ".py").c_str(), "w");
    FILE* g = std::fopen((base + ".in").c_str(), "w");
    if (!f || !g) return {};
    std::fputs(script.c_str(), f);
    std::fputs(input.c_str(), g);
    std::fclose(f);
    std::fclose(g);
    std::vector<std::string> lines;
    FILE* p = popen(("/usr/bin/python3 " + base + ".py < " + base + ".in").c_str(), "r");
    char buf[256];
    while (p && std::fscanf(p, "%255s", buf) == 1) lines.push_back(buf[0] == '-' ? "" : buf);
    if (p) pclose(p);
    std::remove((base + ".py").c_str());
    std::remove((base + ".in").c_str());
    return lines;
}

std::string Convert(const Case& c, Mode m) {
    switch (m) {
        case kStrict: return platform::ConvertText(c.to, c.from, c.text);
        case kPerByte: return platform::ConvertText(c.to, c.from, c.text, platform::kQuestionMarkPerByte);
        default: return platform::ConvertText(c.to, c.from, c.text, platform::kDropWholeCharacters);
    }
}

TEST(TextConvert, EachModeGivesThePythonCodecsBytes) {
    std::vector<std::string> expected = Reference();
    size_t rows = 0;
    for (const Case& c : kCases) rows += c.modes.size();
    ASSERT_EQ(expected.size(), rows) << "the Python reference did not run";
    size_t i = 0;
    for (const Case& c : kCases)
        for (Mode m : c.modes)
            EXPECT_EQ(Hex(Convert(c, m)), expected[i++]) << c.from << " " << Hex(c.text) << " " << kModeNames[m];
}

TEST(TextConvert, EmptyMissingAndUnknownEncodings) {
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(platform::ConvertText("UTF-8", "CP932", text), "");
        EXPECT_EQ(platform::ConvertText("UTF-8", "CP932", text, platform::kQuestionMarkPerByte), "");
    }
    // Without a converter a file name fails; a caption still shows its bytes.
    EXPECT_EQ(platform::ConvertText("UTF-8", "NO-SUCH-CODE", "abc"), "");
    EXPECT_EQ(platform::ConvertText("UTF-8", "NO-SUCH-CODE", "abc", platform::kQuestionMarkPerByte), "abc");
}

// A character's width in bytes: a lead byte (0x81-0x9F, 0xE0-0xFC in code
// page 932) takes its trail along unless the text ends first.
TEST(TextConvert, CharacterWidthStopsAtTheEndOfTheText) {
    struct Width {
        const char* text;
        size_t left;  // 0: zero-terminated
        int width;
    };
    const Width kWidths[] = {
        {"\x82\xa0", 0, 2}, {"\xfc\x40", 0, 2},  {"\x81\x5c", 0, 2},  // trails may look like '\\'
        {"\x82", 0, 1},     {"a\x82\xa0", 0, 1}, {"\xb1\x5c", 0, 1},  // half-width kana are single
        {"\xa0", 0, 1},     {"\xfd\x40", 0, 1},  {"\x80\x40", 0, 1},
        {"\x82\xa0", 2, 2}, {"\x82\xa0", 1, 1},  {"\x82\0", 2, 2},  // bounded: a zero is a byte
        {"a\x82", 1, 1},
    };
    for (const Width& w : kWidths) {
        int got = w.left ? platform::ShiftJisCharWidth(w.text, w.left) : platform::ShiftJisCharWidth(w.text);
        EXPECT_EQ(got, w.width) << Hex(std::string(w.text, w.left ? w.left : std::strlen(w.text))) << " in " << w.left;
    }
}

}  // namespace
