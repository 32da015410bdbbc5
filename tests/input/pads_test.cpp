// Joypads and the keyboard overlay through ReadPadBitMask and ReadPadStickXY:
// axis values against the range and dead zone, buttons, pad arguments, the
// overlay keys and the stick overrides, unplugging and plugging back.
#include <cmath>

#include "input_fixture.h"

namespace {

using namespace inputtest;
namespace hl = platform::headless;

// The stick model: r = raw / 32767 (raw / 32768 below 0); |r| <= 0.25 reads
// 0; beyond, sign x ceil(1000 x (|r| - 0.25) / 0.75), at most 1000.
int ModelAxis(int raw) {
    long double r = raw < 0 ? raw / 32768.0L : raw / 32767.0L;
    long double m = std::fabs(r);
    if (m <= 0.25L) return 0;
    long double v = std::ceil(1000.0L * (m - 0.25L) / 0.75L - 1e-9L);
    if (v > 1000) v = 1000;
    return int(r < 0 ? -v : v);
}

TEST_F(Input, AxisValuesAndDirectionBitsFollowTheRangeAndDeadZone) {
    // The model's own anchors, from the stated arithmetic.
    EXPECT_EQ(ModelAxis(20479), 500);
    EXPECT_EQ(ModelAxis(8192), 1);
    EXPECT_EQ(ModelAxis(-8192), 0);
    int32_t pad = Plug(Pad("Stick"));
    Start();
    for (int raw : {0, 8191, -8191, 8192, -8192, 8193, -8193, 20479, -20479, 32767, -32768}) {
        hl::SetPadAxis(pad, 0, raw);
        hl::SetPadAxis(pad, 1, -raw < 32767 ? -raw : 32767);
        int yRaw = -raw < 32767 ? -raw : 32767;
        int x = 99, y = 99;
        EXPECT_EQ(ReadPadStickXY(&x, &y, 1), 0);
        EXPECT_EQ(x, ModelAxis(raw)) << raw;
        EXPECT_EQ(y, ModelAxis(yRaw)) << raw;
        int bits = (x < 0 ? 0x2 : 0) | (x > 0 ? 0x4 : 0) | (y < 0 ? 0x8 : 0) | (y > 0 ? 0x1 : 0);
        EXPECT_EQ(ReadPadBitMask(1), bits) << raw;
    }
}

TEST_F(Input, ButtonsUpTo23SetTheirBitsAndLaterOnesNone) {
    int32_t pad = Plug(Pad("Buttons"));
    Start();
    const struct {
        int button, bits;
    } cases[] = {{0, 0x10}, {8, 0x1000}, {9, 0x2000}, {23, 0x8000000}, {24, 0}, {31, 0}};
    for (const auto& c : cases) {
        hl::SetPadButton(pad, c.button, true);
        EXPECT_EQ(ReadPadBitMask(1), c.bits) << c.button;
        hl::SetPadButton(pad, c.button, false);
    }
}

TEST_F(Input, OverlayKeysSetTheirBitsAndStickOverrides) {
    Start();
    const struct {
        int code, bits, x, y;
    } cases[] = {
        {0xD0, 0x1, 0, 1000}, {0x50, 0x1, 0, 1000},  {0xCB, 0x2, -1000, 0}, {0x4B, 0x2, -1000, 0}, {0xCD, 0x4, 1000, 0},
        {0x4D, 0x4, 1000, 0}, {0xC8, 0x8, 0, -1000}, {0x48, 0x8, 0, -1000}, {0x2C, 0x10, 0, 0},    {0x2D, 0x20, 0, 0},
        {0x2E, 0x40, 0, 0},   {0x1E, 0x80, 0, 0},    {0x1F, 0x100, 0, 0},   {0x20, 0x200, 0, 0},   {0x10, 0x400, 0, 0},
        {0x11, 0x800, 0, 0},  {0x01, 0x1000, 0, 0},  {0x39, 0x2000, 0, 0},  {0x1C, 0, 0, 0},       {0x9C, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Key(c.code, true);
        EXPECT_EQ(ReadPadBitMask(0x1000), c.bits) << c.code;
        EXPECT_EQ(ReadPadBitMask(0), 0) << c.code;
        int x = 7, y = 7;
        EXPECT_EQ(ReadPadStickXY(&x, &y, 0x1000), 0);
        EXPECT_EQ(x, c.x) << c.code;
        EXPECT_EQ(y, c.y) << c.code;
        Key(c.code, false);
    }
    // Both ways at once: both bits, and Right and Up win the stick.
    Key(0xCB, true);
    Key(0xCD, true);
    Key(0xC8, true);
    Key(0x50, true);
    EXPECT_EQ(ReadPadBitMask(0x1000), 0xF);
    int x = 0, y = 0;
    ReadPadStickXY(&x, &y, 0x1000);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, -1000);
    ReadPadStickXY(nullptr, &y, 0x1000);  // either output may be missing
    ReadPadStickXY(&x, nullptr, 0x1000);
    EXPECT_EQ(x, 1000);
}

TEST_F(Input, PadArgumentsOfAnyValue) {
    int32_t pad = Plug(Pad("One"));
    Start();
    hl::SetPadButton(pad, 8, true);
    hl::SetPadAxis(pad, 0, 32767);
    Key(0x01, true);  // Esc: the same bit as button 8
    const struct {
        int arg, bits, x;
    } cases[] = {{0x1000, 0x1000, 0},
                 {0, 0, 0},
                 {1, 0x1004, 1000},
                 {0x1001, 0x1004, 1000},
                 {2, 0, 0},
                 {0x1002, 0x1000, 0},
                 {9, 0, 0},
                 {0x1009, 0, 0},
                 {-1, 0, 0},
                 {0x7FFFFFFF, 0, 0},
                 {int(0x80001001u), 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReadPadBitMask(c.arg), c.bits) << c.arg;
        int x = 5, y = 5;
        EXPECT_EQ(ReadPadStickXY(&x, &y, c.arg), 0) << c.arg;
        EXPECT_EQ(x, c.x) << c.arg;
        EXPECT_EQ(y, 0) << c.arg;
    }
    EXPECT_EQ(CountPadDevices(), 1);
    for (int slot : {-1, 1, 7, 8, 1000}) EXPECT_EQ(PollPadDevice(slot), -1) << slot;
    EXPECT_EQ(PollPadDevice(0), 0);
}

TEST_F(Input, OneReadPerTickUnlessThePadSignalledAChange) {
    int32_t pad = Plug(Pad("Ticks"));
    Start();
    hl::SetClockTick(0);
    hl::AdvanceClock(1);
    int before = hl::InputStepCount(InputStep::PadPoll);
    EXPECT_EQ(ReadPadBitMask(1), 0);
    EXPECT_EQ(ReadPadBitMask(1), 0);
    EXPECT_EQ(hl::InputStepCount(InputStep::PadPoll), before + 1);
    hl::SetPadButton(pad, 2, true);
    EXPECT_EQ(ReadPadBitMask(1), 0x40);
    EXPECT_EQ(hl::InputStepCount(InputStep::PadPoll), before + 2);
}

TEST_F(Input, NinePadsFillEightSlotsAndAPadPluggedBackIsTakenAgain) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(Plug(Pad("Twin")));
    Start();
    EXPECT_EQ(CountPadDevices(), 8);
    for (int i = 0; i < 9; ++i) hl::SetPadButton(ids[i], i, true);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(ReadPadBitMask(n), 0x10 << (n - 1)) << n;
    EXPECT_EQ(ReadPadBitMask(9), 0);

    // Unplugged with a direction held: the retry's Acquire fails and the
    // slot lets go; the ninth pad, there all along, is not taken.
    hl::SetPadAxis(ids[0], 0, -32768);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(1), 0x12);
    hl::UnplugPad(ids[0]);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(1), 0);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(1), 0);
    // A read that merely failed keeps the last state.
    hl::SetPadButton(ids[1], 1, false);
    hl::SetPadButton(ids[1], 5, true);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(2), 0x200);
    hl::FailInputStep(InputStep::PadRead, 2);
    hl::SetPadButton(ids[1], 5, false);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(2), 0x200);

    // The same pad plugged back: a newer instance with the same GUID.
    int32_t again = Plug(Pad("Twin"));
    hl::SetPadButton(again, 11, true);
    hl::AdvanceClock(1);
    EXPECT_EQ(ReadPadBitMask(1), 0x10 << 11);
    EXPECT_EQ(ReadPadBitMask(2), 0);
}

TEST_F(Input, PadsWithoutAnXOrYAxisAreSkippedWithTheirStepsLine) {
    Plug(Pad("No axes", 0, 4));
    Plug(Pad("X only", 1, 4));
    int32_t good = Plug(Pad("Both", 2, 4));
    Start();
    EXPECT_EQ(CountPadDevices(), 1);
    EXPECT_TRUE(LogHas("ジョイパッドデバイスのＸ軸関係の設定に失敗しました"));
    EXPECT_TRUE(LogHas("ジョイパッドデバイスのＹ軸関係の設定に失敗しました"));
    EXPECT_TRUE(LogHas("デバイスの登録名:No axes"));
    EXPECT_TRUE(LogHas("デバイスの製品登録名:Both"));
    hl::SetPadButton(good, 0, true);
    EXPECT_EQ(ReadPadBitMask(1), 0x10);
}

}  // namespace
