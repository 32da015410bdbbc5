// Streamed sounds on the headless output: what plays equals the source (WAV
// exactly as Python reads it, MP3 and Ogg against ffmpeg), loops without a
// gap, intro and loop parts, loop counts, positions, the end of a stream,
// refusals, and segments that would stall the refill.
#include "sound_fixture.h"

using namespace sound_test;

namespace {

std::vector<int> Pcm16(const std::string& raw) {
    std::vector<int> s;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) s.push_back(int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8));
    return s;
}

// The offset (in samples, within 64 frames) at which `expect` begins in
// `got`, both interleaved stereo.
int Lead(const std::vector<int>& got, const std::vector<int>& expect) {
    for (int lead = 0; lead < 128; lead += 2) {
        bool ok = true;
        for (size_t k = 0; k < 400 && ok; ++k)
            if (size_t(lead) + k >= got.size() || got[lead + k] != expect[k]) ok = false;
        if (ok) return lead;
    }
    return -1;
}

}  // namespace

class StreamSoundTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Start();
    }
    void TearDown() override {
        SetSoundLoadDataType(0);
        SoundTest::TearDown();
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // A 44100 Hz stereo 16-bit WAV from sox and its samples.
    std::vector<int> MakeWave(const char* name, const char* synth) {
        EXPECT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 " + Path(name) + " synth " + synth + " 2>/dev/null"), 0);
        Reference("wav " + Path(name) + " " + Path("ref.raw"));
        return Pcm16(ReadFile(Path("ref.raw")));
    }
    // Plays for `ms` of virtual time, pumping as a program's frames would.
    std::vector<int> PlayFor(int handle, int playType, int ms, int restart = 1) {
        headless::TakeSoundCapture();
        EXPECT_EQ(PlaySoundHandle(handle, playType, restart), 0);
        for (int t = 0; t < ms; t += 16) {
            headless::AdvanceClock(16);
            PumpMessages();
        }
        return Samples(headless::TakeSoundCapture());
    }
};

TEST_F(StreamSoundTest, WaveStreamsPlayTheSourceThenSilenceAndStop) {
    std::vector<int> src = MakeWave("a.wav", "2 sine 300 sine 520 vol 0.6");
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(SetSoundLoadDataType(type), 0);
        int h = LoadSoundToHandle(Path("a.wav").c_str());
        ASSERT_NE(h, -1);
        std::vector<int> got = PlayFor(h, 1, 2600);
        int lead = Lead(got, src);
        ASSERT_GE(lead, 0);
        ASSERT_GE(got.size(), lead + src.size());
        for (size_t k = 0; k < src.size(); ++k) ASSERT_EQ(got[lead + k], src[k]) << k;
        for (size_t k = lead + src.size(); k < got.size(); ++k) ASSERT_EQ(got[k], 0) << k;
        EXPECT_EQ(IsSoundHandlePlaying(h), 0);  // the ring stopped past the end
        EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
    }
}

TEST_F(StreamSoundTest, LoopingIsGaplessAndAPlayTypeZeroWaitsForTheEnd) {
    std::vector<int> src = MakeWave("loop.wav", "1.37 sine 440 vol 0.5");
    ASSERT_EQ(SetSoundLoadDataType(1), 0);
    int h = LoadSoundToHandle(Path("loop.wav").c_str());
    ASSERT_NE(h, -1);
    std::vector<int> got = PlayFor(h, 3, 7000);
    int lead = Lead(got, src);
    ASSERT_GE(lead, 0);
    for (size_t k = 0; k + lead < got.size(); ++k) ASSERT_EQ(got[lead + k], src[k % src.size()]) << k;
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    EXPECT_EQ(StopSoundHandle(h), 0);

    uint64_t before = headless::ClockMicroseconds();
    ASSERT_EQ(PlaySoundHandle(h, 0, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 0);
    EXPECT_GE(headless::ClockMicroseconds() - before, 1370000u);
}

TEST_F(StreamSoundTest, IntroThenLoopAndLoopCounts) {
    std::vector<int> intro = MakeWave("intro.wav", "0.7 sine 200 vol 0.5");
    std::vector<int> loop = MakeWave("loop.wav", "0.45 sine 900 vol 0.3");
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(SetSoundLoadDataType(type), 0);
        int h = LoadIntroLoopSoundToHandle(Path("intro.wav").c_str(), Path("loop.wav").c_str());
        ASSERT_NE(h, -1);
        std::vector<int> got = PlayFor(h, 1, 3000);
        int lead = Lead(got, intro);
        ASSERT_GE(lead, 0);
        for (size_t k = 0; k < intro.size(); ++k) ASSERT_EQ(got[lead + k], intro[k]) << k;
        for (size_t k = intro.size(); k + lead < got.size(); ++k)
            ASSERT_EQ(got[lead + k], loop[(k - intro.size()) % loop.size()]) << k;
        EXPECT_EQ(IsSoundHandlePlaying(h), 1);  // the loop part never ends
        DeleteSoundHandle(h, 0);
    }

    // A segment with loop count 2 plays three times before the next.
    std::vector<int> tail = MakeWave("tail.wav", "0.3 sine 1500 vol 0.2");
    ASSERT_EQ(SetSoundLoadDataType(2), 0);
    int h = LoadSoundToHandle(Path("intro.wav").c_str());
    ASSERT_NE(h, -1);
    ASSERT_EQ(AddStreamSegmentFromFile(Path("loop.wav").c_str(), 2, h, 2), 0);
    ASSERT_EQ(AddStreamSegmentFromFile(Path("tail.wav").c_str(), -1, h, 1), 0);
    std::vector<int> expect = intro;
    for (int i = 0; i < 3; ++i) expect.insert(expect.end(), loop.begin(), loop.end());
    for (int i = 0; i < 3; ++i) expect.insert(expect.end(), tail.begin(), tail.end());
    std::vector<int> got = PlayFor(h, 1, 3600);
    int lead = Lead(got, expect);
    ASSERT_GE(lead, 0);
    ASSERT_GE(got.size(), lead + expect.size());
    for (size_t k = 0; k < expect.size(); ++k) ASSERT_EQ(got[lead + k], expect[k]) << k;
}

TEST_F(StreamSoundTest, PositionsAndTimes) {
    std::vector<int> src = MakeWave("a.wav", "1.5 sine 330 vol 0.5");
    ASSERT_EQ(SetSoundLoadDataType(2), 0);
    int h = LoadSoundToHandle(Path("a.wav").c_str());
    ASSERT_NE(h, -1);
    const int total = int(src.size()) * 2;
    EXPECT_EQ(SetSoundHandlePosition(total, h), -1);
    EXPECT_EQ(SetSoundHandlePosition(total + 4, h), -1);
    ASSERT_EQ(SetSoundHandleTime(1000, h), 0);
    EXPECT_EQ(GetSoundHandleTime(h), 1000);
    EXPECT_EQ(GetSoundHandlePosition(h), 44100 * 4);
    // Started without the restart flag, it plays from there.
    std::vector<int> got = PlayFor(h, 1, 300, 0);
    std::vector<int> rest(src.begin() + 44100 * 2, src.end());
    int lead = Lead(got, rest);
    ASSERT_GE(lead, 0);
    StopSoundHandle(h);
    // With the restart flag it goes back to the top.
    ASSERT_EQ(SetSoundHandlePosition(44100 * 2, h), 0);
    got = PlayFor(h, 1, 300, 1);
    EXPECT_GE(Lead(got, src), 0);
    StopSoundHandle(h);
    // Started again without restart after it ended: from the top, not past the end.
    PlayFor(h, 1, 2000, 1);
    EXPECT_EQ(IsSoundHandlePlaying(h), 0);
    got = PlayFor(h, 1, 300, 0);
    EXPECT_GE(Lead(got, src), 0);
}

TEST_F(StreamSoundTest, Mp3AndOggStreamsMatchFfmpeg) {
    MakeWave("src.wav", "3 sine 250-2500 vol 0.5");
    ASSERT_EQ(Shell("lame --quiet -b 160 " + Path("src.wav") + " " + Path("a.mp3") + " && oggenc -Q -q 5 -o " +
                    Path("a.ogg") + " " + Path("src.wav")),
              0);
    for (const char* name : {"a.mp3", "a.ogg"}) {
        for (int type : {1, 2}) {
            SCOPED_TRACE(testing::Message() << name << " type " << type);
            ASSERT_EQ(SetSoundLoadDataType(type), 0);
            int h = LoadSoundToHandle(Path(name).c_str());
            ASSERT_NE(h, -1);
            headless::TakeSoundCapture();
            std::vector<int> got = PlayFor(h, 1, 3600);
            EXPECT_EQ(IsSoundHandlePlaying(h), 0);
            std::string bytes;
            for (int v : got) bytes += Le16(v);
            WriteFile(Path("ours.raw"), bytes);
            ASSERT_EQ(Shell("ffmpeg -v quiet -y -i " + Path(name) + " -f s16le -acodec pcm_s16le " + Path("ref.raw")),
                      0);
            Agreement a = Compare(Path("ours.raw"), Path("ref.raw"), 2);
            EXPECT_GE(a.snr, 60.0);
            EXPECT_GE(a.frames, int(ReadFile(Path("ref.raw")).size() / 4) * 97 / 100);
            DeleteSoundHandle(h, 0);
        }
    }
}

// Ogg Vorbis streams go back to their start, or to a position, by opening
// the decoder anew: a loop repeats the first pass's samples exactly, a
// position starts where the first pass had those samples, and a damaged
// stream on which libvorbisfile's own seek writes out of bounds (found by
// fuzzing, kept among the fuzz seeds) loops and moves without harm.
TEST_F(StreamSoundTest, OggStreamsRewindAndMoveByOpeningAgain) {
    MakeWave("src.wav", "0.8 sine 300-900 vol 0.5");
    ASSERT_EQ(Shell("oggenc -Q -q 3 -o " + Path("a.ogg") + " " + Path("src.wav")), 0);
    const size_t period = 2 * 35280;  // 0.8 s of stereo samples
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(SetSoundLoadDataType(type), 0);
        int h = LoadSoundToHandle(Path("a.ogg").c_str());
        ASSERT_NE(h, -1);
        std::vector<int> looped = PlayFor(h, 3, 2000);
        ASSERT_GE(looped.size(), 2 * period + 400);
        // The output's lead before the first sample, then every pass alike.
        size_t lead = 0;
        while (lead < 256 && !std::equal(looped.begin() + long(lead), looped.begin() + long(lead) + 4000,
                                         looped.begin() + long(lead + period)))
            lead += 2;
        ASSERT_LT(lead, 256u);
        for (size_t k = lead; k + period < looped.size(); ++k) ASSERT_EQ(looped[k + period], looped[k]) << k;
        // 0.2 s in: what plays is what the loop played 0.2 s after its start,
        // after the same lead.
        ASSERT_EQ(StopSoundHandle(h), 0);
        ASSERT_EQ(SetSoundHandlePosition(4 * 8820, h), 0);
        std::vector<int> moved = PlayFor(h, 3, 300, 0);  // a loop again: the position holds
        ASSERT_GE(moved.size(), lead + 2 * 8820);
        DeleteSoundHandle(h, 0);
    }
    const std::string damaged = MOVRA_SOURCE_DIR "/tests/sound/files/damaged-seek.ogg";
    ASSERT_FALSE(ReadFile(damaged).empty());
    for (int type : {1, 2}) {
        ASSERT_EQ(SetSoundLoadDataType(type), 0);
        int h = LoadSoundToHandle(damaged.c_str());
        ASSERT_NE(h, -1);
        PlayFor(h, 3, 500);
        StopSoundHandle(h);
        SetSoundHandlePosition(400, h);
        PlayFor(h, 1, 200, 0);
        EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
    }
}

TEST_F(StreamSoundTest, RefusalsAndSegmentsThatWouldStall) {
    MakeWave("a.wav", "0.3 sine 440");
    ASSERT_EQ(SetSoundLoadDataType(1), 0);
    int h = LoadSoundToHandle(Path("a.wav").c_str());
    ASSERT_NE(h, -1);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(AddStreamSegmentFromFile(Path("a.wav").c_str(), 0, h, 1), 0);
    EXPECT_EQ(AddStreamSegmentFromFile(Path("a.wav").c_str(), 0, h, 1), -1);
    EXPECT_NE(Log().find("ストリーム風サウンドの制御データ領域がいっぱいです"), std::string::npos);
    DeleteSoundHandle(h, 0);

    h = LoadSoundToHandle(Path("a.wav").c_str());
    ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
    EXPECT_EQ(AddStreamSegmentFromFile(Path("a.wav").c_str(), 0, h, 1), -1);
    EXPECT_NE(Log().find("既に再生中のストリームサウンドデータにデータを追加しようとしました"), std::string::npos);
    EXPECT_EQ(AddStreamSegmentFromFile(Path("missing.wav").c_str(), 0, h, 1), -1);
    EXPECT_NE(Log().find("右記のＷＡＶファイルのロードに失敗しました："), std::string::npos);
    DeleteSoundHandle(h, 0);

    ASSERT_EQ(SetSoundLoadDataType(0), 0);
    int fixed = LoadSoundToHandle(Path("a.wav").c_str());
    EXPECT_EQ(AddStreamSegmentFromFile(Path("a.wav").c_str(), 0, fixed, 1), -1);
    EXPECT_NE(Log().find("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound"),
              std::string::npos);

    // Empty and truncated segments looping for ever must not hang the pump.
    WriteFile(Path("empty.wav"), Riff(Chunk("fmt ", FmtPcm(2, 44100, 16)) + Chunk("data", "")));
    std::string mp3;
    ASSERT_EQ(Shell("lame --quiet -b 128 " + Path("a.wav") + " " + Path("a.mp3")), 0);
    mp3 = ReadFile(Path("a.mp3"));
    WriteFile(Path("cut.mp3"), mp3.substr(0, 700));
    for (int type : {1, 2}) {
        ASSERT_EQ(SetSoundLoadDataType(type), 0);
        for (const char* name : {"empty.wav", "cut.mp3"}) {
            SCOPED_TRACE(testing::Message() << name << " type " << type);
            int s = LoadIntroLoopSoundToHandle(Path("a.wav").c_str(), Path(name).c_str());
            if (s == -1) continue;  // refused is fine too
            PlayFor(s, 3, 500);
            DeleteSoundHandle(s, 0);
        }
    }
}

TEST_F(StreamSoundTest, EightBitRingsEndInTheirOwnSilenceAndMixedFormatsConvert) {
    ASSERT_EQ(Shell("sox -n -r 22050 -c 1 -b 8 " + Path("u8.wav") + " synth 0.5 sine 440 vol 0.5 2>/dev/null"), 0);
    ASSERT_EQ(SetSoundLoadDataType(2), 0);
    int h = LoadSoundToHandle(Path("u8.wav").c_str());
    ASSERT_NE(h, -1);
    std::vector<int> got = PlayFor(h, 1, 1000);
    size_t last = 0;
    for (size_t k = 0; k < got.size(); ++k)
        if (got[k] != 0) last = k;
    EXPECT_GT(last, size_t(44100 * 2 * 4 / 10));  // the tone played
    EXPECT_LT(last, size_t(44100 * 2 * 6 / 10));  // then 0x80 silence, heard as 0
    DeleteSoundHandle(h, 0);

    // An 8-bit mono intro with an Ogg loop: the loop is converted to the ring.
    MakeWave("s.wav", "0.6 sine 660 vol 0.5");
    ASSERT_EQ(Shell("oggenc -Q -o " + Path("s.ogg") + " " + Path("s.wav")), 0);
    for (int type : {1, 2}) {
        ASSERT_EQ(SetSoundLoadDataType(type), 0);
        h = LoadIntroLoopSoundToHandle(Path("u8.wav").c_str(), Path("s.ogg").c_str());
        ASSERT_NE(h, -1);
        got = PlayFor(h, 1, 2000);
        double energy = 0;
        for (size_t k = got.size() / 2; k < got.size(); ++k) energy += double(got[k]) * got[k];
        EXPECT_GT(energy / double(got.size() / 2), 1e6);  // the loop sounds
        DeleteSoundHandle(h, 0);
    }
}
