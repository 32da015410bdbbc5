// The input-method layer: the text bridge's composition arithmetic against
// hand-worked Shift-JIS bytes, the messages a host's edits and commits
// become with what the Imm* reads see while each is dispatched, and the
// reads' bounds on data injected as it is.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "movra.h"
#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_input.h"
#include "platform/ime/ime_context.h"
#include "platform/ime/imm.h"
#include "platform/ime/text_bridge.h"
#include "platform/window/window.h"
#include "support/child_run.h"

namespace pf = platform;
namespace headless = platform::headless;
namespace bridge = platform::text_bridge;

namespace {

// UTF-8 and Shift-JIS of the characters the cases use.
#define KA_U "\xE3\x81\x8B"  // か
#define KA_S "\x82\xA9"
#define NA_U "\xE3\x81\xAA"  // な
#define NA_S "\x82\xC8"
#define KAN_U "\xE6\xBC\xA2"  // 漢
#define KAN_S "\x8A\xBF"
#define JI_U "\xE5\xAD\x97"  // 字
#define JI_S "\x8E\x9A"
#define HKA_U "\xEF\xBD\xB1"  // half-width ｱ
#define HKA_S "\xB1"
#define EMOJI_U "\xF0\x9F\x98\x80"  // no Shift-JIS
#define HIBI_U "\xE7\x81\xAB"       // 火
#define HIBI_S "\x89\xCE"

TEST(TextBridge, EditsBecomeShiftJisWithCursorAndClausesInBytes) {
    struct Case {
        std::string utf8;
        int start, length;
        std::string text;
        int cursor;
        std::vector<int32_t> clauses;
    } cases[] = {
        {KA_U NA_U KAN_U JI_U, 1, 2, KA_S NA_S KAN_S JI_S, 2, {0, 2, 6, 8}},
        {KA_U NA_U KAN_U JI_U, 0, 2, KA_S NA_S KAN_S JI_S, 0, {0, 4, 8}},  // segment at the start
        {KA_U NA_U KAN_U JI_U, 2, 2, KA_S NA_S KAN_S JI_S, 4, {0, 4, 8}},  // ... and at the end
        {KA_U NA_U KAN_U JI_U, 0, 4, KA_S NA_S KAN_S JI_S, 0, {0, 8}},     // the whole text
        {KA_U NA_U, 1, -1, KA_S NA_S, 2, {0, 4}},                          // a cursor, no segment
        {KA_U NA_U, 9, 5, KA_S NA_S, 4, {0, 4}},                           // clamped into the text
        {KA_U NA_U, -3, 1, KA_S NA_S, 0, {0, 2, 4}},
        {KA_U NA_U, 1, 99, KA_S NA_S, 2, {0, 2, 4}},
        {KA_U NA_U, 1, -7, KA_S NA_S, 2, {0, 4}},
        {"a" EMOJI_U HKA_U "b", 2, 1, "a" HKA_S "b", 1, {0, 1, 2, 3}},  // dropped whole, never '?'
        {EMOJI_U, 0, 1, "", 0, {0}},
        {"\x80\x80" KA_U "\xE3\x81", 1, 1, KA_S, 2, {0, 2}},       // broken UTF-8 keeps nothing of itself
        {std::string(KA_U "\0" NA_U, 7), 0, -1, KA_S, 0, {0, 2}},  // a C string ends at its zero
    };
    for (const Case& c : cases) {
        bridge::Composition got = bridge::ComposeEdit(c.utf8, c.start, c.length);
        EXPECT_EQ(got.text, c.text) << c.utf8 << " " << c.start << " " << c.length;
        EXPECT_EQ(got.cursor, c.cursor) << c.utf8 << " " << c.start << " " << c.length;
        EXPECT_EQ(got.clauses, c.clauses) << c.utf8 << " " << c.start << " " << c.length;
    }

    // 600 two-byte characters: the text keeps the 511 that fit in 1023 bytes;
    // positions past them count what was kept.
    std::string many;
    for (int i = 0; i < 600; ++i) many += KA_U;
    bridge::Composition got = bridge::ComposeEdit(many, 550, 10);
    EXPECT_EQ(got.text.size(), 1022u);
    EXPECT_EQ(got.cursor, 1022);
    EXPECT_EQ(got.clauses, (std::vector<int32_t>{0, 1022}));
    got = bridge::ComposeEdit(many, 10, 3);
    EXPECT_EQ(got.clauses, (std::vector<int32_t>{0, 20, 26, 1022}));
}

// What the window saw of one IME message, read during its dispatch.
struct Seen {
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    std::string composition, result;
    int32_t cursor = 0;
    std::vector<int32_t> clauses;
    bool open = false;
    uint32_t conversion = 0;
};
std::vector<Seen> g_seen;
std::string g_chars;

std::string ReadString(pf::HIMC c, uint32_t index) {
    int32_t n = pf::ImmGetCompositionStringA(c, index, nullptr, 0);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) {
        EXPECT_EQ(pf::ImmGetCompositionStringA(c, index, &s[0], uint32_t(n)), n);
    }
    return s;
}

pf::LRESULT Proc(pf::HWND w, pf::UINT message, pf::WPARAM wp, pf::LPARAM lp) {
    if (message == pf::WM_CHAR) g_chars.push_back(char(wp));
    if (message != pf::WM_IME_STARTCOMPOSITION && message != pf::WM_IME_COMPOSITION &&
        message != pf::WM_IME_ENDCOMPOSITION && message != pf::WM_IME_NOTIFY)
        return pf::DefWindowProcA(w, message, wp, lp);
    Seen s;
    s.message = message, s.wParam = wp, s.lParam = lp;
    pf::HIMC c = pf::ImmGetContext(pf::ImmGetDefaultIMEWnd(w));
    EXPECT_NE(c, nullptr);
    s.composition = ReadString(c, pf::GCS_COMPSTR);
    s.result = ReadString(c, pf::GCS_RESULTSTR);
    s.cursor = pf::ImmGetCompositionStringA(c, pf::GCS_CURSORPOS, nullptr, 0);
    int32_t clauseBytes[64] = {};
    int32_t n = pf::ImmGetCompositionStringA(c, pf::GCS_COMPCLAUSE, clauseBytes, sizeof clauseBytes);
    s.clauses.assign(clauseBytes, clauseBytes + (n > 0 ? n / 4 : 0));
    s.open = pf::ImmGetOpenStatus(c);
    uint32_t sentence = 0;
    EXPECT_TRUE(pf::ImmGetConversionStatus(c, &s.conversion, &sentence));
    EXPECT_TRUE(pf::ImmReleaseContext(w, c));
    g_seen.push_back(s);
    return 0;
}

class ImeTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "ImeWindow";
        ASSERT_NE(pf::RegisterClassA(&wc), 0);
        window_ = pf::CreateWindowExA(0, "ImeWindow", "ime", pf::WS_POPUP | pf::WS_CAPTION | pf::WS_VISIBLE, 10, 10,
                                      320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        pf::SetActiveWindow(window_);
        pf::WINNLSEnableIME(window_, false);
        bridge::Reset();
        pf::ime::Reset();
        Drain();
        g_seen.clear();
        g_chars.clear();
    }
    void TearDown() override {
        pf::WINNLSEnableIME(window_, true);
        pf::DestroyWindow(window_);
        pf::UnregisterClassA("ImeWindow", nullptr);
        Drain();
    }
    static void Drain() {
        pf::MSG m;
        while (pf::PeekMessageA(&m, nullptr, 0, 0, pf::PM_REMOVE)) {
            pf::TranslateMessage(&m);
            pf::DispatchMessageA(&m);
        }
    }
    // The messages seen since the last call, as "START", "COMP:flags comp|cursor|clauses|result", "END",
    // "NOTIFY:n".
    static std::vector<std::string> Taken() {
        std::vector<std::string> out;
        for (const Seen& s : g_seen) {
            char buf[64];
            switch (s.message) {
                case pf::WM_IME_STARTCOMPOSITION: out.push_back("START"); break;
                case pf::WM_IME_ENDCOMPOSITION: out.push_back("END"); break;
                case pf::WM_IME_NOTIFY:
                    std::snprintf(buf, sizeof buf, "NOTIFY:%u", unsigned(s.wParam));
                    out.push_back(buf);
                    break;
                default: {
                    std::snprintf(buf, sizeof buf, "COMP:%x ", unsigned(s.lParam));
                    std::string line = buf + s.composition + "|" + std::to_string(s.cursor) + "|";
                    for (int32_t o : s.clauses) line += std::to_string(o) + ",";
                    out.push_back(line + "|" + s.result);
                }
            }
        }
        g_seen.clear();
        return out;
    }
    pf::HWND window_ = nullptr;
};

using Lines = std::vector<std::string>;
constexpr unsigned kEditFlags = pf::GCS_COMPSTR | pf::GCS_CURSORPOS | pf::GCS_COMPCLAUSE;

TEST_F(ImeTest, SwitchingOnOpensAndComposingSetsTheConversionStatus) {
    pf::ImmSetCompositionCursor(30, 40, 16);  // known before the switch: set first
    pf::WINNLSEnableIME(window_, true);
    EXPECT_TRUE(headless::TextInputOn());
    int x = 0, y = 0, w = 0, h = 0;
    headless::TextInputRect(&x, &y, &w, &h);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(h, 16);
    Drain();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, unsigned(pf::WM_IME_NOTIFY));
    EXPECT_EQ(g_seen[0].wParam, pf::IMN_SETOPENSTATUS);
    EXPECT_TRUE(g_seen[0].open);
    EXPECT_EQ(g_seen[0].conversion, 0u);  // nothing composed yet: half-width alphanumerics
    g_seen.clear();
    headless::EditText(KA_U, 1, -1);
    Drain();
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().conversion, unsigned(pf::IME_CMODE_NATIVE | pf::IME_CMODE_FULLSHAPE));
    pf::ImmSetCompositionCursor(50, 60, 16);  // followed while text input runs
    headless::TextInputRect(&x, &y, &w, &h);
    EXPECT_EQ(x, 50);

    // Stopped mid-composition: emptied and ended; closed.
    g_seen.clear();
    pf::WINNLSEnableIME(window_, false);
    Drain();
    EXPECT_EQ(Taken(), (Lines{"COMP:8 |0||", "END"}));
    EXPECT_FALSE(pf::ImmGetOpenStatus(pf::ImmGetContext(window_)));
    EXPECT_FALSE(headless::TextInputOn());

    // Focus coming back with text input on tells the open status again;
    // losing it mid-composition ends the composition.
    pf::WINNLSEnableIME(window_, true);
    headless::EditText(KA_U, 1, -1);
    Drain();
    Taken();
    headless::SetFocus(false);
    headless::SetFocus(true);
    Drain();
    EXPECT_EQ(Taken(), (Lines{"COMP:8 |0||", "END", "NOTIFY:8"}));
}

TEST_F(ImeTest, EditsAndCommitsBecomeMessagesCarryingTheirMoment) {
    pf::WINNLSEnableIME(window_, true);
    Drain();
    Taken();
    auto poll = [] { pf::CurrentHost().PollEvents(); };
    // Composed, converted, committed (an empty edit then the text in one poll).
    headless::EditText(KA_U, 1, -1);
    poll();
    headless::EditText(KA_U NA_U, 2, -1);
    poll();
    headless::EditText(KAN_U JI_U, 0, 1);
    poll();
    headless::EditText("", 0, 0);
    headless::CommitText(KAN_U JI_U);
    poll();
    // Emptied with no commit.
    headless::EditText(HIBI_U, 0, 1);
    poll();
    headless::EditText("", 0, 0);
    poll();
    // Two commits polled before the first is dispatched.
    headless::EditText(KA_U, 1, -1);
    headless::EditText("", 0, 0);
    headless::CommitText(KA_U);
    poll();
    headless::EditText(HIBI_U, 1, -1);
    headless::EditText("", 0, 0);
    headless::CommitText(HIBI_U);
    poll();
    // Outside a composition a commit is typed text, plain ASCII too.
    headless::CommitText("a");
    headless::CommitText(KA_U EMOJI_U);
    poll();
    Drain();
    const std::string r = "COMP:808 |0||";
    EXPECT_EQ(Taken(), (Lines{"START", "COMP:a8 " KA_S "|2|0,2,|", "COMP:a8 " KA_S NA_S "|4|0,4,|",
                              "COMP:a8 " KAN_S JI_S "|0|0,2,4,|", r + KAN_S JI_S, "END", "START",
                              "COMP:a8 " HIBI_S "|0|0,2,|", "COMP:8 |0||", "END", "START", "COMP:a8 " KA_S "|2|0,2,|",
                              r + KA_S, "END", "START", "COMP:a8 " HIBI_S "|2|0,2,|", r + HIBI_S, "END"}));
    EXPECT_EQ(g_chars, "a" KA_S);
    EXPECT_EQ(kEditFlags, 0xA8u);

    // A commit while composing, and a key between an emptying edit and the
    // next commit: the key ends the batch, the commit is typed text.
    headless::EditText(KA_U, 1, -1);
    headless::CommitText(KA_U);
    headless::EditText(NA_U, 1, -1);
    headless::EditText("", 0, 0);
    headless::Key(pf::VK_SHIFT, true);
    headless::Key(pf::VK_SHIFT, false);
    headless::CommitText("b");
    poll();
    Drain();
    EXPECT_EQ(Taken(), (Lines{"START", "COMP:a8 " KA_S "|2|0,2,|", r + KA_S, "END", "START", "COMP:a8 " NA_S "|2|0,2,|",
                              "COMP:8 |0||", "END"}));
    EXPECT_EQ(g_chars, "a" KA_S "b");
}

TEST_F(ImeTest, AResultLongerThanOneMessageHoldsComesInPiecesOfWholeCharacters) {
    pf::WINNLSEnableIME(window_, true);
    Drain();
    Taken();
    std::string utf8 = "x", sjis = "x";  // odd, so a cut at 1023 bytes would split a character
    for (int i = 0; i < 700; ++i) utf8 += KA_U, sjis += KA_S;
    headless::EditText(KA_U, 1, -1);
    headless::EditText("", 0, 0);
    headless::CommitText(utf8);
    pf::CurrentHost().PollEvents();
    Drain();
    std::string joined;
    std::vector<unsigned> ends;
    for (const Seen& s : g_seen) {
        if (s.message == pf::WM_IME_COMPOSITION && (s.lParam & pf::GCS_RESULTSTR)) {
            EXPECT_LE(s.result.size(), 1023u);
            joined += s.result;
        }
        ends.push_back(s.message);
    }
    EXPECT_EQ(joined, sjis);
    ASSERT_GE(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[2].result.size(), 1023u);  // after START and the edit
    EXPECT_EQ(ends.back(), unsigned(pf::WM_IME_ENDCOMPOSITION));
    EXPECT_EQ(std::count(ends.begin(), ends.end(), unsigned(pf::WM_IME_ENDCOMPOSITION)), 1);
}

TEST_F(ImeTest, KeysGiveOnlyControlCharactersWhileTextInputRuns) {
    struct Case {
        bool textOn;
        std::vector<int> keys;
        std::string chars;
    } cases[] = {
        {true, {'A'}, ""},
        {true, {'1'}, ""},
        {true, {pf::VK_SPACE}, ""},
        {true, {pf::VK_RETURN}, "\r"},
        {true, {pf::VK_BACK}, "\b"},
        {true, {pf::VK_TAB}, "\t"},
        {true, {pf::VK_ESCAPE}, "\x1B"},
        {true, {pf::VK_LCONTROL, 'C'}, "\x03"},
        {false, {'A'}, "a"},
        {false, {pf::VK_RETURN}, "\r"},
    };
    for (const Case& c : cases) {
        pf::WINNLSEnableIME(window_, c.textOn);
        Drain();
        g_chars.clear();
        for (int k : c.keys) headless::Key(k, true);
        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) headless::Key(*it, false);
        Drain();
        EXPECT_EQ(g_chars, c.chars) << c.textOn << " " << c.keys.back();
    }
    // The one-character commit that comes with the key is not lost.
    pf::WINNLSEnableIME(window_, true);
    g_chars.clear();
    headless::Key('A', true);
    headless::CommitText("a");
    headless::Key('A', false);
    Drain();
    EXPECT_EQ(g_chars, "a");
}

TEST_F(ImeTest, InjectedDataIsReadAsGivenAndNeverCopiedPastABuffer) {
    pf::HIMC c = pf::ImmGetContext(window_);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pf::ImmGetContext(nullptr), nullptr);
    EXPECT_EQ(pf::ImmGetCompositionStringA(nullptr, pf::GCS_COMPSTR, nullptr, 0), pf::IMM_ERROR_GENERAL);

    pf::ImeMoment m;
    m.composition = "a" KA_S "b" NA_S;  // 6 bytes
    m.cursor = 99;                      // past the text: as said
    m.clauses = std::string("\x01\x00\x00\x00\xFF", 5);
    m.result = KAN_S "\x82";  // ends in a lone lead byte
    m.candidates = pf::ImeCandidateListBytes({KAN_S, JI_S "x", HIBI_S}, 1, 0, 9);
    pf::ime::SetOpenStatus(true);
    pf::ime::SetConversionStatus(pf::IME_CMODE_NATIVE | pf::IME_CMODE_KATAKANA, 3);
    ASSERT_TRUE(pf::ime::Post(pf::WM_IME_COMPOSITION, 0, 0x8A8, m));
    pf::ImeMoment later;
    later.composition = "later";
    ASSERT_TRUE(pf::ime::Post(pf::WM_IME_COMPOSITION, 0, 8, later));
    // Outside a dispatch: the newest.
    EXPECT_EQ(pf::ImmGetCompositionStringA(c, pf::GCS_COMPSTR, nullptr, 0), 5);

    static pf::ImeMoment expect;
    expect = m;
    static int checked = 0;
    checked = 0;
    struct Reads {
        static pf::LRESULT Proc(pf::HWND w, pf::UINT message, pf::WPARAM wp, pf::LPARAM lp) {
            if (message != pf::WM_IME_COMPOSITION || lp != 0x8A8) return pf::DefWindowProcA(w, message, wp, lp);
            pf::HIMC c = pf::ImmGetContext(w);
            char buf[16];
            std::memset(buf, '#', sizeof buf);
            EXPECT_EQ(pf::ImmGetCompositionStringA(c, pf::GCS_COMPSTR, buf, 2), 1);  // "a", not half of か
            EXPECT_EQ(buf[1], '#');
            EXPECT_EQ(pf::ImmGetCompositionStringA(c, pf::GCS_COMPSTR, buf, 3), 3);
            EXPECT_EQ(pf::ImmGetCompositionStringA(c, pf::GCS_COMPSTR, buf, 16), 6);
            EXPECT_EQ(std::string(buf, 6), expect.composition);
            EXPECT_EQ(pf::ImmGetCompositionStringA(c, pf::GCS_CURSORPOS, nullptr, 0), 99);
            EXPECT_EQ(pf::ImmGetCompositionStringA(c, pf::GCS_COMPCLAUSE, nullptr, 0), 5);
            EXPECT_EQ(pf::ImmGetCompositionStringA(c, pf::GCS_COMPCLAUSE, buf, 4), 4);
            EXPECT_EQ(pf::ImmGetCompositionStringA(c, pf::GCS_RESULTSTR, buf, 16), 3);
            EXPECT_EQ(pf::ImmGetCompositionStringA(c, 0x10, buf, 16), 0);
            uint32_t size = pf::ImmGetCandidateListA(c, 0, nullptr, 0);
            EXPECT_EQ(size, expect.candidates.size());
            std::vector<uint8_t> list(size + 8, 0xEE);
            auto* cl = reinterpret_cast<pf::CANDIDATELIST*>(list.data());
            EXPECT_EQ(pf::ImmGetCandidateListA(c, 0, cl, size - 1), 0u);  // does not fit: nothing copied
            EXPECT_EQ(list[0], 0xEE);
            EXPECT_EQ(pf::ImmGetCandidateListA(c, 1, cl, size), 0u);
            EXPECT_EQ(pf::ImmGetCandidateListA(c, 0, cl, size + 8), size);
            EXPECT_EQ(list[size], 0xEE);
            EXPECT_EQ(cl->dwSize, size);
            EXPECT_EQ(cl->dwCount, 3u);
            EXPECT_EQ(cl->dwSelection, 1u);
            EXPECT_EQ(cl->dwPageSize, 9u);
            EXPECT_STREQ(reinterpret_cast<const char*>(list.data() + cl->dwOffset[1]), JI_S "x");
            EXPECT_STREQ(reinterpret_cast<const char*>(list.data() + cl->dwOffset[2]), HIBI_S);
            EXPECT_EQ(cl->dwOffset[0], 24u + 12u);
            uint32_t conversion = 0, sentence = 0;
            EXPECT_TRUE(pf::ImmGetConversionStatus(c, &conversion, &sentence));
            EXPECT_EQ(conversion, 3u);
            EXPECT_EQ(sentence, 3u);
            EXPECT_TRUE(pf::ImmGetOpenStatus(c));
            ++checked;
            return 0;
        }
    };
    pf::SetWindowLongA(window_, pf::GWLP_WNDPROC, reinterpret_cast<intptr_t>(&Reads::Proc));
    Drain();
    EXPECT_EQ(checked, 1);
}

TEST(TextBridge, TheInputMethodWindowFollowsTheLetterBoxedFrame) {
    struct Case {
        int frameW, frameH, windowW, windowH;
        int in[4], out[4];
    } cases[] = {
        {640, 480, 640, 480, {10, 20, 1, 16}, {10, 20, 1, 16}},
        {640, 480, 1280, 960, {10, 20, 1, 16}, {20, 40, 2, 32}},
        {640, 480, 1920, 1080, {100, 50, 1, 16}, {240 + 225, 112, 2, 36}},  // bars left and right: scale 2.25
        {640, 480, 1024, 1024, {0, 0, 4, 16}, {0, 128, 6, 25}},             // bars above and below: scale 1.6
        {0, 480, 1024, 1024, {7, 8, 9, 10}, {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        int r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        pf::LetterBoxRect(c.frameW, c.frameH, c.windowW, c.windowH, &r[0], &r[1], &r[2], &r[3]);
        EXPECT_EQ(std::vector<int>(r, r + 4), std::vector<int>(c.out, c.out + 4)) << c.windowW << "x" << c.windowH;
    }
}

// Run by SdlIme.BridgeOverSdlEvents on the sdl host with SDL's dummy video
// driver: SDL's own text events, as its poll hands them over.
TEST_F(ImeTest, DISABLED_SdlEventsThroughTheBridge) {
    ASSERT_STREQ(pf::HostName(), "sdl");
    EXPECT_FALSE(SDL_IsTextInputActive());
    pf::WINNLSEnableIME(window_, true);
    EXPECT_TRUE(SDL_IsTextInputActive());
    auto push = [](Uint32 type, const std::string& text, int start, int length) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_TEXTEDITING) {
            std::snprintf(e.edit.text, sizeof e.edit.text, "%s", text.c_str());
            e.edit.start = start, e.edit.length = length;
        } else if (type == SDL_TEXTEDITING_EXT) {
            e.editExt.text = SDL_strdup(text.c_str());
            e.editExt.start = start, e.editExt.length = length;
        } else {
            std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    std::string longUtf8, longSjis;  // 12 kana: 36 bytes, past an event's 32
    for (int i = 0; i < 12; ++i) longUtf8 += KA_U, longSjis += KA_S;
    push(SDL_TEXTEDITING, KA_U NA_U, 1, 1);
    push(SDL_TEXTEDITING_EXT, longUtf8, 3, -1);
    push(SDL_TEXTEDITING, "", 0, 0);
    push(SDL_TEXTINPUT, KAN_U, 0, 0);
    push(SDL_TEXTINPUT, JI_U, 0, 0);
    Drain();
    push(SDL_TEXTINPUT, "a", 0, 0);  // in a later poll: typed text
    Drain();
    EXPECT_EQ(Taken(), (Lines{"NOTIFY:8", "START", "COMP:a8 " KA_S NA_S "|2|0,2,4,|",
                              "COMP:a8 " + longSjis + "|6|0,24,|", "COMP:808 |0||" KAN_S JI_S, "END"}));
    EXPECT_EQ(g_chars, "a");
    // A plain key while text input runs: its character comes from the
    // text event only.
    g_chars.clear();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_B;
    key.key.keysym.sym = SDLK_b;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    push(SDL_TEXTINPUT, "b", 0, 0);
    key.type = SDL_KEYUP;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    Drain();
    EXPECT_EQ(g_chars, "b");
    pf::WINNLSEnableIME(window_, false);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST(SdlIme, BridgeOverSdlEvents) {
    std::string text = RunSelfInChild("ImeTest.DISABLED_SdlEventsThroughTheBridge",
                                      "MOVRA_HOST=sdl SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
    EXPECT_NE(text.find("rc=0"), std::string::npos) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

// Run by tools/check-input-method.sh on an X server with a stand-in input
// method on the session bus: the library's window, text input switched on,
// the composition drawn straight onto the front buffer (a yellow box, the
// text in black) at the cursor handed to the input method. Prints each
// composition and the committed result as Shift-JIS in hex.
pf::WNDPROC g_libraryProc = nullptr;
std::string g_composition, g_result;

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

pf::LRESULT Watch(pf::HWND w, pf::UINT message, pf::WPARAM wp, pf::LPARAM lp) {
    if (message == pf::WM_IME_COMPOSITION) {
        pf::HIMC c = pf::ImmGetContext(w);
        if (lp & pf::GCS_RESULTSTR) g_result += ReadString(c, pf::GCS_RESULTSTR);
        if (lp & pf::GCS_COMPSTR) g_composition = ReadString(c, pf::GCS_COMPSTR);
        pf::ImmReleaseContext(w, c);
    }
    if (message == pf::WM_IME_ENDCOMPOSITION) g_composition.clear();
    return g_libraryProc(w, message, wp, lp);
}

TEST(XvfbImeChild, DISABLED_ComposesThroughTheInputMethod) {
    ASSERT_STREQ(pf::HostName(), "sdl");
    SetWindowCaption("Movra input method");
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    auto window = static_cast<pf::HWND>(GetLibraryWindow());
    g_libraryProc = reinterpret_cast<pf::WNDPROC>(pf::GetWindowLongA(window, pf::GWLP_WNDPROC));
    pf::SetWindowLongA(window, pf::GWLP_WNDPROC, reinterpret_cast<intptr_t>(&Watch));
    ChangeDrawScreen(-4);
    pf::WINNLSEnableIME(window, true);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string shown = "-";
    int after = 0;
    uint32_t start = SDL_GetTicks();
    while (SDL_GetTicks() - start < 40000 && PumpMessages() == 0 && (g_result.empty() || ++after < 20)) {
        if (g_composition != shown) {
            shown = g_composition;
            ClearDrawTargets();
            if (!shown.empty()) {
                int width = MeasureStringDefaultFont(shown.c_str(), int(shown.size()), 0);
                DrawBoxShape(16, 16, 24 + width, 40, RgbToScreenColor(255, 255, 0), 1);
                DrawStringAt(20, 20, shown.c_str(), RgbToScreenColor(0, 0, 0), 0);
                pf::ImmSetCompositionCursor(20 + width, 20, 16);
            }
            PumpMessages();  // shows the front buffer
            std::printf("composing %s\n", Hex(shown).c_str());
            std::fflush(stdout);
        }
        SDL_Delay(5);
    }
    std::printf("result %s\n", Hex(g_result).c_str());
    ShutDownLibrary();
}

// Run by tools/check-input-method.sh after the child above: the blocking
// calls in the library's own window, over a dark blue screen. A number
// between -5 and 100 (typed 200 is asked again), then a text composed
// through the input method; each call's result is printed as it returns.
TEST(XvfbImeChild, DISABLED_BlockingNumberThenText) {
    ASSERT_STREQ(pf::HostName(), "sdl");
    SetWindowCaption("Movra blocking input");
    ChangeWindowMode(1);
    ASSERT_EQ(StartUpLibrary(), 0);
    ChangeDrawScreen(-2);
    DrawBoxShape(0, 0, 640, 480, RgbToScreenColor(0, 0, 96), 1);
    PresentScreen();
    std::printf("ready\n");
    std::fflush(stdout);
    std::printf("number %d\n", ReadNumberBlocking(100, 100, 100, -5, 1));
    std::fflush(stdout);
    char text[32] = {};
    const int r = ReadTextBlocking(100, 200, 20, text, 1);
    std::printf("text %d %s\n", r, Hex(text).c_str());
    std::fflush(stdout);
    ShutDownLibrary();
}

}  // namespace
