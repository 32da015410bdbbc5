// Damaged "fmt " chunks on the headless output: a format whose fields
// disagree is refused by every load form (whole, kept in memory, streamed,
// intro and loop) with -1, a log line naming the field and nothing left
// behind; the same file undamaged plays its samples; a device that refuses
// a buffer for an accepted format still ends the program. The files are
// written by damaged_formats.py (Python's wave module, one field patched).
#include "platform/sound/sound_mix.h"
#include "sound/sound_handle.h"
#include "sound_fixture.h"

using namespace sound_test;

namespace {

struct BadCase {
    std::string name, field, value;
};

std::string g_files;             // where the script wrote the files
std::vector<BadCase> g_cases;    // as the script listed them
std::vector<int> g_goodSamples;  // good.wav as Python's wave module reads it

std::string File(const std::string& name) { return g_files + "/" + name + ".wav"; }

// The load forms, each with the load data type set before it.
enum class Form { File, Memory, IntroBadFile, LoopBadFile, IntroBadMemory, LoopBadMemory };
const Form kForms[] = {Form::File,        Form::Memory,         Form::IntroBadFile,
                       Form::LoopBadFile, Form::IntroBadMemory, Form::LoopBadMemory};
const char* Name(Form f) {
    const char* names[] = {"file", "memory", "intro file", "loop file", "intro memory", "loop memory"};
    return names[int(f)];
}

int Load(Form form, const std::string& bad, const std::string& good) {
    const std::string badBytes = ReadFile(bad), goodBytes = ReadFile(good);
    switch (form) {
        case Form::File: return LoadSoundToHandle(bad.c_str());
        case Form::Memory: return LoadSoundMemToHandle(badBytes.data(), int(badBytes.size()));
        case Form::IntroBadFile: return LoadIntroLoopSoundToHandle(bad.c_str(), good.c_str());
        case Form::LoopBadFile: return LoadIntroLoopSoundToHandle(good.c_str(), bad.c_str());
        case Form::IntroBadMemory:
            return LoadIntroLoopSoundMemToHandle(badBytes.data(), int(badBytes.size()), goodBytes.data(),
                                                 int(goodBytes.size()));
        case Form::LoopBadMemory:
            return LoadIntroLoopSoundMemToHandle(goodBytes.data(), int(goodBytes.size()), badBytes.data(),
                                                 int(badBytes.size()));
    }
    return -1;
}

}  // namespace

class DamagedFormatTest : public SoundTest {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/movra-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        g_files = tmpl;
        std::string cmd = "/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/sound/damaged_formats.py " + g_files;
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        std::istringstream in(out);
        BadCase c;
        while (in >> c.name >> c.field >> c.value) g_cases.push_back(c);
        Reference("wav " + File("good") + " " + g_files + "/good.raw");
        std::string raw = ReadFile(g_files + "/good.raw");
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
            g_goodSamples.push_back(int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8));
    }
    static void TearDownTestSuite() { Shell("rm -rf '" + g_files + "'"); }

    void SetUp() override {
        SoundTest::SetUp();
        // The output at the files' own rate: what plays is the file's samples.
        headless::SetSoundCaps({100, 22050, true, true});
        Start();
        ASSERT_EQ(g_cases.size(), 9u);
        ASSERT_EQ(g_goodSamples.size(), 11025u);
    }
    void TearDown() override {
        SetSoundLoadDataType(0);
        SoundTest::TearDown();
    }
};

TEST_F(DamagedFormatTest, EveryLoadFormRefusesItWithALogLineAndLeavesNothing) {
    const size_t voices = platform::VoiceCount();
    for (const BadCase& c : g_cases) {
        for (int type : {0, 1, 2}) {
            for (Form form : kForms) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << Name(form) << ", load data type " << type);
                ASSERT_EQ(SetSoundLoadDataType(type), 0);
                const std::string before = Log();
                EXPECT_EQ(Load(form, File(c.name), File("good")), -1);
                EXPECT_EQ(SoundState().handles.liveCount, 0);
                EXPECT_EQ(platform::VoiceCount(), voices);
                // One line of its own, naming the field and its value.
                std::string added = Log().substr(before.size());
                const std::string head = "サウンドデータのフォーマットが正しくありません：";
                size_t at = added.find(head);
                ASSERT_NE(at, std::string::npos) << added;
                EXPECT_EQ(added.find(head, at + 1), std::string::npos) << added;
                std::string line = added.substr(at, added.find('\n', at) - at);
                bool named = line.find(c.field + " が " + c.value + " です") != std::string::npos ||
                             line.find(c.field + " " + c.value + " ") != std::string::npos;
                EXPECT_TRUE(named) << line;
            }
        }
    }
    // The program goes on: the good file still loads and plays.
    ASSERT_EQ(SetSoundLoadDataType(1), 0);
    int h = LoadSoundToHandle(File("good").c_str());
    ASSERT_NE(h, -1);
    EXPECT_EQ(PlaySoundHandle(h, 1, 1), 0);
    EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
}

TEST_F(DamagedFormatTest, TheGoodFilePlaysItsSamplesInEveryForm) {
    const std::vector<int>& expect = g_goodSamples;
    for (int type : {0, 1, 2}) {
        for (bool introLoop : {false, true}) {
            SCOPED_TRACE(testing::Message() << "load data type " << type << (introLoop ? ", intro and loop" : ""));
            ASSERT_EQ(SetSoundLoadDataType(type), 0);
            int h = introLoop ? LoadIntroLoopSoundToHandle(File("good").c_str(), File("good").c_str())
                              : LoadSoundToHandle(File("good").c_str());
            ASSERT_NE(h, -1);
            headless::TakeSoundCapture();
            ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
            for (int t = 0; t < 1200; t += 16) {
                headless::AdvanceClock(16);
                PumpMessages();
            }
            headless::SoundCapture capture = headless::TakeSoundCapture();
            ASSERT_EQ(capture.rate, 22050);
            std::vector<int> got = Samples(capture);
            // Both output channels carry the mono file from where it starts.
            size_t lead = 0;
            while (lead < got.size() && got[lead] == 0) ++lead;
            lead -= lead % 2;
            const size_t plays = introLoop ? 2 : 1;
            ASSERT_GE(got.size(), lead + 2 * plays * expect.size());
            for (size_t k = 0; k < plays * expect.size(); ++k) {
                ASSERT_EQ(got[lead + 2 * k], expect[k % expect.size()]) << k;
                ASSERT_EQ(got[lead + 2 * k + 1], expect[k % expect.size()]) << k;
            }
            EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
        }
    }
}

namespace {
// A device that will not make the ring of an accepted format (the next
// buffer made fails).
[[noreturn]] void LoadWithTheDeviceRefusing(int type) {
    headless::SetSoundCaps({100, 22050, true, true});
    ChangeWindowMode(1);
    if (StartUpLibrary() != 0) std::exit(3);
    SetSoundLoadDataType(type);
    headless::FailNthSoundBuffer(1);
    LoadSoundToHandle(File("good").c_str());
    std::exit(4);
}
}  // namespace

TEST_F(DamagedFormatTest, ADeviceRefusingAnAcceptedFormatStillEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ShutDownLibrary();
    EXPECT_EXIT(LoadWithTheDeviceRefusing(1), testing::ExitedWithCode(255), "");
}
