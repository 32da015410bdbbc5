// The input half: what the host's polls collect (keys by position, pad
// notices, input-method texts) and what the program sets (pads open, text
// input and its rectangle), injected on the headless host and, in a child
// run on SDL's dummy video driver, fed through SDL's own events.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "movra.h"
#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "platform/host/host_input.h"
#include "support/child_run.h"

namespace {

// Every test reads through the current host's input interface, so the same checks run on the
// headless host here and on the sdl host in the child run.
const platform::HostInput& In() { return platform::CurrentHostInput(); }

// All sixteen GUID bytes are set to the one given byte, so checking any single byte later, such as
// guid[15], shows the whole GUID came through.
platform::HostPad MakePad(const char* name, unsigned char guidByte, int axes, int buttons) {
    platform::HostPad p;
    p.name = name;
    std::memset(p.guid, guidByte, sizeof p.guid);
    p.axes = axes;
    p.buttons = buttons;
    return p;
}

}  // namespace

TEST(HeadlessInput, KeysKeepTheirPositionWhateverTheFocusAndTheBacklogIsBounded) {
    // Taking the queue first empties events left by earlier tests, so the counts below start from
    // zero.
    platform::TakeHostKeyEvents();
    platform::headless::SetFocus(false);
    platform::headless::KeyAt(0xA3, 0x9D, true);  // right Control: extended 0x1D
    platform::headless::KeyAt(0xA3, 0x9D, false);
    platform::headless::Key('Z', true);     // its place follows the virtual key
    platform::headless::KeyAt(0, 0, true);  // neither: not a key
    auto keys = platform::TakeHostKeyEvents();
    // The press with neither a virtual key nor a position is dropped, so only the Control press,
    // its release and the Z press remain, with focus lost throughout.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].virtualKey, 0xA3);
    EXPECT_EQ(keys[0].positionCode, 0x9D);
    EXPECT_TRUE(keys[0].down);
    EXPECT_FALSE(keys[1].down);
    EXPECT_EQ(keys[2].virtualKey, 'Z');
    EXPECT_EQ(keys[2].positionCode, 0x2C);
    EXPECT_TRUE(platform::TakeHostKeyEvents().empty());

    // Pressing and releasing in turn, starting with a press, overflows the backlog by ten; only
    // the newest kHostInputBacklog are kept, so the first kept is event 10, and 10 % 2 == 0 makes
    // it a press.
    const int extra = 10;
    for (int i = 0; i < int(platform::kHostInputBacklog) + extra; ++i)
        platform::headless::KeyAt(0x41, 0x1E, i % 2 == 0);
    keys = platform::TakeHostKeyEvents();
    ASSERT_EQ(keys.size(), platform::kHostInputBacklog);
    EXPECT_EQ(keys.front().down, extra % 2 == 0);  // the oldest ones went
}

TEST(HeadlessInput, PadsAreSeenWhileOpenWithTheirNoticesByInstanceId) {
    // Old notices are taken first so the counts below start from zero.
    platform::TakeHostPadNotices();
    int32_t a = platform::headless::PlugPad(MakePad("Pad A", 0x11, 2, 12));
    EXPECT_TRUE(In().Pads().empty());  // not open yet
    EXPECT_TRUE(platform::TakeHostPadNotices().empty());

    ASSERT_TRUE(In().OpenPads());
    auto notices = platform::TakeHostPadNotices();
    ASSERT_EQ(notices.size(), 1u);  // one for the pad already there
    EXPECT_EQ(notices[0].instanceId, a);
    EXPECT_TRUE(notices[0].added);

    // Plugging while pads are open gives a new instance id, and the pad's description is reported
    // back in full.
    int32_t b = platform::headless::PlugPad(MakePad("Pad B", 0x22, 6, 24));
    EXPECT_NE(b, a);
    auto pads = In().Pads();
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(pads[1].instanceId, b);
    EXPECT_EQ(pads[1].name, "Pad B");
    EXPECT_EQ(pads[1].guid[15], 0x22);
    EXPECT_EQ(pads[1].axes, 6);
    EXPECT_EQ(pads[1].buttons, 24);

    platform::headless::UnplugPad(a);
    int32_t again = platform::headless::PlugPad(MakePad("Pad A", 0x11, 2, 12));
    EXPECT_NE(again, a);  // plugged back: a new instance, the same GUID
    // Notices queue in the order things happened: B added, A removed, then A's new instance added.
    notices = platform::TakeHostPadNotices();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].instanceId, b);
    EXPECT_TRUE(notices[0].added);
    EXPECT_EQ(notices[1].instanceId, a);
    EXPECT_FALSE(notices[1].added);
    EXPECT_EQ(notices[2].instanceId, again);
    EXPECT_TRUE(notices[2].added);

    ASSERT_TRUE(In().OpenPads());  // opens count
    // Each open needs its own close: after the first close both pads are still listed, and only
    // the second close empties the list.
    In().ClosePads();
    EXPECT_EQ(In().Pads().size(), 2u);
    In().ClosePads();
    EXPECT_TRUE(In().Pads().empty());
    // Unplugging while no pads are open queues no notice.
    platform::headless::UnplugPad(b);
    EXPECT_TRUE(platform::TakeHostPadNotices().empty());
    In().ClosePads();  // one too many: nothing to close
    EXPECT_EQ(platform::headless::PadOpenCount(), 0);
    // Pulls the last pad still plugged, so none is left after this test.
    platform::headless::UnplugPad(again);
}

TEST(HeadlessInput, InputMethodTextsArriveWhileTextInputIsOn) {
    // Texts left over from earlier tests are taken and thrown away.
    platform::TakeHostTextEvents();
    EXPECT_TRUE(In().TextInputOn());  // as SDL starts it with its video
    // The rectangle set through the interface reads back unchanged from the headless host.
    In().SetTextInputRect(40, 300, 200, 24);
    int x = 0, y = 0, w = 0, h = 0;
    platform::headless::TextInputRect(&x, &y, &w, &h);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 24);

    platform::headless::EditText("\xE3\x81\x8B", 1, -1);  // "か", cursor after it
    platform::headless::EditText("\xE8\x9A\x8A", 0, 1);   // "蚊", highlighted
    platform::headless::CommitText("\xE8\x9A\x8A");
    // Stopping shows on both sides, the interface and the headless host.
    In().StopTextInput();
    EXPECT_FALSE(In().TextInputOn());
    EXPECT_FALSE(platform::headless::TextInputOn());
    // A commit while text input is off is not queued: only the three earlier texts are taken
    // below.
    platform::headless::CommitText("lost");
    // Text input is switched back on, as the test found it.
    In().StartTextInput();

    auto texts = platform::TakeHostTextEvents();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].kind, platform::HostTextEvent::Edit);
    EXPECT_EQ(texts[0].utf8, "\xE3\x81\x8B");
    EXPECT_EQ(texts[0].start, 1);
    EXPECT_EQ(texts[0].length, -1);
    EXPECT_EQ(texts[1].start, 0);
    EXPECT_EQ(texts[1].length, 1);
    EXPECT_EQ(texts[2].kind, platform::HostTextEvent::Commit);
    EXPECT_EQ(texts[2].utf8, "\xE8\x9A\x8A");
}

// Run by SdlInput.ThroughSdlEvents on the sdl host with SDL's dummy video
// driver: SDL's own events, as its poll turns them over.
TEST(SdlInputChild, DISABLED_EventsOfTheSdlPoll) {
    ASSERT_STREQ(platform::HostName(), "sdl");
    const platform::HostInput& in = In();
    ASSERT_STREQ(in.name, "sdl");
    // With this hint set to "1", SDL sends edits longer than its fixed buffer as
    // SDL_TEXTEDITING_EXT events instead of cutting them.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT), "1");

    ASSERT_TRUE(in.OpenPads());
    // The poll and the take throw away notices from before the virtual pad exists.
    platform::CurrentHost().PollEvents();
    platform::TakeHostPadNotices();
    // A virtual game controller with 3 axes, 10 buttons and no hats; the pad seen after the next
    // poll must report those counts.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 10, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    platform::CurrentHost().PollEvents();
    auto pads = in.Pads();
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0].axes, 3);
    EXPECT_EQ(pads[0].buttons, 10);
    // The GUID SDL reports for the device index must match the pad's 16 bytes exactly.
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
    EXPECT_EQ(std::memcmp(pads[0].guid, guid.data, 16), 0);
    auto notices = platform::TakeHostPadNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].added);
    EXPECT_EQ(notices[0].instanceId, pads[0].instanceId);
    // Detaching gives one removal notice, after a poll, with the same instance id.
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    platform::CurrentHost().PollEvents();
    notices = platform::TakeHostPadNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].added);
    EXPECT_EQ(notices[0].instanceId, pads[0].instanceId);
    in.ClosePads();

    in.StartTextInput();
    EXPECT_TRUE(in.TextInputOn());
    platform::TakeHostTextEvents();
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strcpy(e.edit.text, "\xE3\x81\x8B");
    e.edit.start = 1;
    e.edit.length = 0;
    SDL_PushEvent(&e);
    std::string longText(40, 'x');  // past an event's 32 bytes
    e = SDL_Event{};
    e.type = SDL_TEXTEDITING_EXT;
    // The extended event carries its text through a pointer, so all 40 bytes reach the host rather
    // than a cut copy.
    e.editExt.text = SDL_strdup(longText.c_str());
    e.editExt.start = 2;
    e.editExt.length = 3;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "\xE8\x9A\x8A");
    SDL_PushEvent(&e);
    // One poll turns all three pushed events into text events, kept in the order they were pushed.
    platform::CurrentHost().PollEvents();
    auto texts = platform::TakeHostTextEvents();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].kind, platform::HostTextEvent::Edit);
    EXPECT_EQ(texts[0].utf8, "\xE3\x81\x8B");
    EXPECT_EQ(texts[0].start, 1);
    EXPECT_EQ(texts[1].utf8, longText);
    EXPECT_EQ(texts[1].start, 2);
    EXPECT_EQ(texts[1].length, 3);
    EXPECT_EQ(texts[2].kind, platform::HostTextEvent::Commit);
    EXPECT_EQ(texts[2].utf8, "\xE8\x9A\x8A");
    in.StopTextInput();
    EXPECT_FALSE(in.TextInputOn());
}

TEST(SdlInput, ThroughSdlEvents) {
    // Runs the child tests in a new process with the sdl host and SDL's dummy video and audio
    // drivers. The output must show "rc=0" and gtest reporting exactly one passed test.
    std::string text = RunSelfInChild("SdlInputChild.*", "MOVRA_HOST=sdl SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
    EXPECT_NE(text.find("rc=0"), std::string::npos) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}
