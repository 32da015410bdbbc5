/*
 * Helpers for the image tests: they find committed fixtures and the installed gdk-pixbuf test
 * pictures, read and write whole files, and count text matches. ReferenceDecode runs one Python
 * script over a batch of files. The script leaves one temporary file per input: a "width height"
 * line, then RGBA bytes. Compare checks a graph image against such a decoding, pixel by pixel,
 * keeping only the high bits the image's format holds in each channel.
 */
#include "image_test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/system_files.h"

namespace imgtest {

std::string Fixture(const std::string& name) { return std::string(MOVRA_SOURCE_DIR) + "/tests/images/files/" + name; }

namespace {
const char kPixbufTests[] = "/usr/libexec/installed-tests/gdk-pixbuf/";
const char kPixbufPackage[] = "gdk-pixbuf-tests";
}  // namespace

std::string PixbufTestImage(const std::string& name) { return kPixbufTests + name; }

::testing::AssertionResult PictureThere(const std::string& path, bool mayBeEmpty) {
    // Paths outside the pixbuf test folder are fixtures and pass unchecked; the others must belong
    // to the installed package.
    if (path.rfind(kPixbufTests, 0) != 0) return ::testing::AssertionSuccess();
    return systemfiles::Installed(path, kPixbufPackage, mayBeEmpty);
}

::testing::AssertionResult PixbufTestFolder(const std::string& name, std::vector<std::string>* files) {
    return systemfiles::Matching(PixbufTestImage(name) + "/*", kPixbufPackage, files);
}

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    // The process id keeps runs in different processes from sharing temporary names.
    return std::string(dir ? dir : "/tmp") + "/movra_img_" + std::to_string(getpid()) + "_" + name;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        // Entries starting with '.' are skipped, which covers ".", ".." and hidden files.
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<Rgba> ReferenceDecode(const std::vector<std::string>& files) {
    std::string command = "/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/images/reference_decode.py";
    std::vector<std::string> outs;
    for (size_t i = 0; i < files.size(); ++i) {
        outs.push_back(TempPath("ref" + std::to_string(i) + ".rgba"));
        // Each input and output path is single-quoted for the shell, and all files go to one run
        // of the script.
        command += " '" + files[i] + "' '" + outs.back() + "'";
    }
    std::vector<Rgba> result(files.size());
    // If the script exits non-zero, every result keeps ok false.
    if (std::system(command.c_str()) != 0) return result;
    for (size_t i = 0; i < files.size(); ++i) {
        std::vector<uint8_t> data = ReadFileBytes(outs[i]);
        std::remove(outs[i].c_str());
        std::string text(data.begin(), data.end());
        size_t eol = text.find('\n');
        // A missing output file is read as empty data, so it has no header line and stays not ok,
        // like output starting with "fail".
        if (eol == std::string::npos || text.compare(0, 4, "fail") == 0) continue;
        std::istringstream head(text.substr(0, eol));
        Rgba& r = result[i];
        head >> r.width >> r.height;
        r.bytes.assign(data.begin() + long(eol) + 1, data.end());
        // A result is good only when the bytes after the header are exactly width * height * 4.
        r.ok = r.bytes.size() == size_t(r.width) * r.height * 4;
    }
    return result;
}

Rgba ReferenceDecode(const std::string& file) { return ReferenceDecode(std::vector<std::string>{file})[0]; }

std::string Compare(const GraphImage& image, const Rgba& ref, bool alpha, int tolerance) {
    std::ostringstream why;
    if (!ref.ok) return "no reference picture";
    if (image.width != ref.width || image.height != ref.height) {
        why << "size " << image.width << "x" << image.height << " against " << ref.width << "x" << ref.height;
        return why.str();
    }
    const ColorFormat& f = image.format;
    // Alpha is checked only when asked for, when the format has alpha bits, and when it is not 8
    // bits per pixel.
    const bool realAlpha = alpha && f.AlphaWidth > 0 && f.BitsPerPixel != 8;
    // This keeps a channel's top bits: width 5 gives 0xF8, so 0x87 and 0x80 match, while width 0
    // gives 0, so that channel always matches.
    auto top = [](int width) { return width >= 8 ? 0xFF : (0xFF << (8 - width)) & 0xFF; };
    const int masks[4] = {top(f.RedWidth), top(f.GreenWidth), top(f.BlueWidth), top(f.AlphaWidth)};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t v = GetGraphImagePixel(&image, x, y);
            // Splits the 0xAARRGGBB value into red, green, blue, alpha, the reference's byte
            // order.
            int ours[4] = {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF), int(v >> 24)};
            const uint8_t* r = &ref.bytes[(size_t(y) * ref.width + x) * 4];
            for (int c = 0; c < (realAlpha ? 4 : 3); ++c) {
                int a = ours[c] & masks[c], b = r[c] & masks[c];
                if (std::abs(a - b) > tolerance) {
                    why << "pixel " << x << "," << y << " channel " << c << ": " << ours[c] << " against " << int(r[c]);
                    return why.str();
                }
            }
        }
    return "";
}

}  // namespace imgtest
