// Helpers of the sound tests: a fresh working directory per test with the
// library started on the headless host (its log lands there), the captured
// output as samples, and files made by other programs.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "movra.h"
#include "platform/host/headless.h"
#include "platform/host/headless_audio.h"
#include "support/core_fixture.h"

namespace sound_test {

namespace headless = platform::headless;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

// Log text without the time stamps in front of the lines.
inline std::string WithoutStamps(const std::string& log) {
    std::string out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        size_t i = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        if (i > 0 && i < line.size() && line[i] == ':') line = line.substr(i + 1);
        out += line + "\n";
    }
    return out;
}

// Captured output as signed 16-bit-scale samples, interleaved.
inline std::vector<int> Samples(const headless::SoundCapture& c) {
    std::vector<int> out;
    if (c.bits == 8) {
        for (uint8_t b : c.bytes) out.push_back((int(b) - 128) * 256);
    } else {
        for (size_t i = 0; i + 1 < c.bytes.size(); i += 2) out.push_back(int16_t(c.bytes[i] | (c.bytes[i + 1] << 8)));
    }
    return out;
}

// A working directory of its own; the library runs between SetUp and
// TearDown with the device mode and capabilities each test chooses first.
class SoundTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (HasFatalFailure()) return;
        headless::ResetSoundFaults();
        headless::SetSoundCaps({});
        ChangeWindowMode(1);
    }
    void TearDown() override {
        ShutDownLibrary();
        SelectSoundDeviceMode(0);
        headless::ResetSoundFaults();
        headless::SetSoundCaps({});
        TempDirTest::TearDown();
    }
    void Start() { ASSERT_EQ(StartUpLibrary(), 0); }
    std::string Log() const { return WithoutStamps(ReadFile(dir_ + "/AppLog.txt")); }
    // Lets `ms` of virtual time pass and returns what the output played.
    headless::SoundCapture Play(uint32_t ms) {
        headless::TakeSoundCapture();
        headless::AdvanceClock(ms);
        return headless::TakeSoundCapture();
    }
};

}  // namespace sound_test

namespace sound_test {

// Runs the reference script and returns what it printed.
inline std::string Reference(const std::string& arguments) {
    std::string cmd = "/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/sound/sound_reference.py " + arguments;
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

inline void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    WriteFile(path, bytes.data(), bytes.size());
}

// Offset, SNR in dB and frames compared of our 16-bit PCM against a
// reference file of the same shape.
struct Agreement {
    int offset = 0;
    double snr = 0;
    int frames = 0;
};
inline Agreement Compare(const std::string& ours, const std::string& reference, int channels) {
    Agreement a;
    std::istringstream in(Reference("snr " + ours + " " + reference + " " + std::to_string(channels)));
    in >> a.offset >> a.snr >> a.frames;
    return a;
}

// Little-endian pieces for hand-made files.
inline std::string Le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string Le32(uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}
inline std::string Chunk(const std::string& id, const std::string& body) {
    std::string c = id + Le32(uint32_t(body.size())) + body;
    if (body.size() & 1) c += '\0';
    return c;
}
inline std::string FmtPcm(int channels, int rate, int bits, bool eighteen = false) {
    int align = channels * bits / 8;
    std::string f = Le16(1) + Le16(channels) + Le32(rate) + Le32(uint32_t(rate * align)) + Le16(align) + Le16(bits);
    if (eighteen) f += Le16(0);
    return f;
}
inline std::string Riff(const std::string& chunks, const char* form = "WAVE") {
    return "RIFF" + Le32(uint32_t(chunks.size() + 4)) + form + chunks;
}

}  // namespace sound_test
