// The MIDI file check: timings against python3-mido, and damaged files that
// must end as a refusal or a shorter song.
#include <gtest/gtest.h>

#include "midi_fixtures.h"
#include "platform/music/midi_file.h"
#include "support/system_files.h"

using namespace midi_test;

// Checks the MIDI reader against python3-mido and against damaged input. The first test reads real
// and generated files, compares the total length and the first note's time with the library's
// within 2 ms, then reads the reader's rewritten bytes back and expects the same bytes and length.
// The second test builds broken files and expects either refusal or acceptance, with a fixed
// length where one is set.
TEST(MidiFile, TimingsAgreeWithMido) {
    std::string dir = TempDir();
    std::vector<std::string> files;
    // Two system MIDI files matched by the pattern join the generated ones; the test stops here if
    // they cannot be found.
    ASSERT_TRUE(
        systemfiles::Matching("/usr/share/planetblupi/music/music00[34].mid", "planetblupi-music-midi", &files, 2));
    files.push_back(WriteFile(dir, "tune.mid", Tune(96, 6)));
    files.push_back(WriteFile(dir, "late.mid", Tune(300, 3)));
    // Format 0 whose running status carries across a tempo event.
    Track t0;
    // At 48 ticks per beat and 600000 µs per beat, the first note on, 48 ticks in, falls at 0.6 s;
    // the later bare pairs rely on running status 0x90, and velocity 0 acts as a note off.
    t0.Tempo(0, 600000)
        .Raw(48, {0x90, 60, 100})
        .Raw(48, {62, 100})
        .Raw(48, {60, 0})
        .Tempo(0, 300000)
        .Raw(96, {62, 0})
        .End(10);
    files.push_back(WriteFile(dir, "format0.mid", Smf(0, 48, {t0})));
    for (auto& f : files) {
        SCOPED_TRACE(f);
        MidoTiming ref = MidoTimingOf(f);
        ASSERT_GT(ref.length, 0) << "python3-mido could not read it";
        platform::MidiFileInfo info;
        std::string why;
        ASSERT_TRUE(platform::ReadMidiFilePath(f, &info, &why)) << why;
        EXPECT_NEAR(info.lengthSeconds, ref.length, 0.002);
        EXPECT_NEAR(info.firstNoteSeconds, ref.firstNote, 0.002);
        // The rewritten file must read back the same.
        platform::MidiFileInfo again;
        ASSERT_TRUE(platform::ReadMidiFile(info.smf.data(), info.smf.size(), &again));
        EXPECT_EQ(again.smf, info.smf);
        EXPECT_DOUBLE_EQ(again.lengthSeconds, info.lengthSeconds);
    }
}

TEST(MidiFile, DamagedInputs) {
    std::vector<uint8_t> tune = Tune();
    // Keeps only the first n bytes, so cut(14) leaves the header with no track at all.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(tune.begin(), tune.begin() + n); };
    Track tempo0;
    // A tempo of 0 is skipped, so 96 ticks at 96 per beat and the default 500000 µs per beat give
    // the expected 0.5 s.
    tempo0.Tempo(0, 0).On(0, 0, 60, 100).Off(96, 0, 60).End(0);
    Track huge;
    // 0x0FFFFFFF is the largest four-byte delta: about 2.8 million beats, roughly 1.4 million
    // seconds at the default tempo.
    huge.On(0, 0, 60, 100).Off(0x0FFFFFFF, 0, 60).End(0);
    Track noStatus;
    noStatus.Raw(0, {60, 100}).End(0);
    Track oneNote;
    oneNote.On(0, 0, 60, 100).Off(96, 0, 60).End(0);
    std::vector<uint8_t> smpte = Smf(0, 96, {oneNote});
    smpte[12] = 0xE7;  // -25 frames per second
    std::vector<uint8_t> badLen = Smf(0, 96, {oneNote});
    // Byte 21 is the low byte of the first track's big-endian length; the reader still keeps the
    // events that are present, hence 0.5 s.
    badLen[21] = 0xFF;  // the track claims more bytes than the file has

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
        double length;  // when accepted
    } cases[] = {
        {"empty", {}, false, 0},
        {"not MIDI", {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E', 0, 0, 0, 0}, false, 0},
        {"header only", cut(14), false, 0},
        {"truncated header", cut(10), false, 0},
        {"tempo 0 is ignored", Smf(0, 96, {tempo0}), true, 0.5},
        {"delta beyond an hour", Smf(0, 96, {huge}), false, 0},
        {"data without a status", Smf(0, 96, {noStatus}), true, 0},
        {"SMPTE division", smpte, false, 0},
        {"track longer than the file", badLen, true, 0.5},
        {"cut inside the second track", cut(tune.size() - 8), true, -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MidiFileInfo info;
        bool ok = platform::ReadMidiFile(c.bytes.data(), c.bytes.size(), &info);
        EXPECT_EQ(ok, c.accepted);
        // A length of -1 marks a case that must be accepted but whose length is not checked.
        if (ok && c.length >= 0) {
            EXPECT_NEAR(info.lengthSeconds, c.length, 1e-9);
        }
        // Every accepted input, damaged or not, must give rewritten bytes that the reader accepts
        // again.
        if (ok) {
            platform::MidiFileInfo again;
            EXPECT_TRUE(platform::ReadMidiFile(info.smf.data(), info.smf.size(), &again));
        }
    }
}
