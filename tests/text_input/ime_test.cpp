// The IME handler fed exact context data through the headless host: the
// composition, cursor, clauses, results and candidates it keeps (a table,
// hostile replies among them), the open status and the mode names, and the
// composition and candidate page drawn at the rectangles the measured widths
// give.
#include <climits>
#include <cstring>

#include "platform/ime/ime_context.h"
#include "platform/ime/imm.h"
#include "platform/window/window_constants.h"
#include "text_fixture.h"

namespace {

using namespace texttest;
namespace pf = platform;

// Packs each value as four bytes in host byte order, cut to 32 bits, so negative numbers become
// two's-complement patterns: U32s({-5}) gives the bytes of 0xFFFFFFFB. These strings build the
// clause offset arrays and the patched fields of candidate records below.
std::string U32s(std::initializer_list<int64_t> values) {
    std::string out;
    for (int64_t v : values) {
        const uint32_t u = uint32_t(v);
        out.append(reinterpret_cast<const char*>(&u), 4);
    }
    return out;
}

// Each Ime test starts with a key-string input that is created but not made active, and with the
// IME open on the host and that status passed to the handler, so State().open is 1 from the first
// check.
class Ime : public TextInput {
protected:
    void SetUp() override {
        TextInput::SetUp();
        // Not active: results stay in the ring.
        input_ = CreateKeyStringInput(40, 0, 0, 0);
        // The host status comes first because the handler reads it only when the notification
        // arrives, as OpenStatusAndModeNames shows.
        pf::ime::SetOpenStatus(true);
        Post(pf::WM_IME_NOTIFY, pf::IMN_SETOPENSTATUS, 0, {});
    }
    // Posts and then pumps, so the handler has processed the message before this returns and
    // State() can be read at once.
    static void Post(unsigned message, uintptr_t wParam, intptr_t lParam, const pf::ImeMoment& m) {
        pf::ime::Post(message, wParam, lParam, m);
        PumpMessages();
    }
    static pf::ImeMoment Moment(std::string composition, int cursor, std::string clauses, std::string result = "") {
        pf::ImeMoment m;
        m.composition = std::move(composition);
        m.cursor = cursor;
        m.clauses = std::move(clauses);
        m.result = std::move(result);
        return m;
    }
    // A reference to the live state, so each read sees what the last posted message left.
    static const movra::input::ImeInputState& State() { return movra::input::TextInput().ime; }
    // Only the offsets up to clauseCount, so entries left past it by an earlier, longer reply
    // never reach a comparison.
    static std::vector<int> Clauses() {
        return std::vector<int>(State().clauses, State().clauses + State().clauseCount);
    }
    int input_ = -1;
};

// With these three flags one composition message updates text, cursor and clauses together.
constexpr uint32_t kComposeAll = pf::GCS_COMPSTR | pf::GCS_CURSORPOS | pf::GCS_COMPCLAUSE;

TEST_F(Ime, ContextDataBecomesTheState) {
    EXPECT_EQ(State().open, 1);
    struct Case {
        const char* name;
        unsigned message;
        uint32_t flags;
        pf::ImeMoment moment;
        std::string text;
        int cursor;
        std::vector<int> clauses;
        int composing;
        std::string pushed;
    };
    // "あいう" 82 A0 82 A2 82 A4; "漢字" 8A BF 8E 9A; "か" 82 A9.
    const std::string aiu = "\x82\xA0\x82\xA2\x82\xA4";
    // The rows run in order against the same state, so each row's expectations build on the rows
    // before: the third row sets no cursor or clauses and still expects cursor 2 and {0, 4, 6}
    // from the second; the fifth shows offsets clamped to the text's 4 bytes and never falling
    // (100 becomes 4, then 1, -5 and 3 are raised to 4) and a cursor of -3 becoming 0; the last
    // drops a trailing lead byte that has no trail.
    const Case cases[] = {
        {"start", pf::WM_IME_STARTCOMPOSITION, 0, {}, "", 0, {}, 1, ""},
        {"byte 4 of three characters is cursor 2",
         pf::WM_IME_COMPOSITION,
         kComposeAll,
         Moment(aiu, 4, U32s({0, 4, 6})),
         aiu,
         2,
         {0, 4, 6},
         1,
         ""},
        {"result pushed, the rest composed",
         pf::WM_IME_COMPOSITION,
         pf::GCS_RESULTSTR | pf::GCS_COMPSTR,
         Moment("\x82\xA9", 0, "", "\x8A\xBF\x8E\x9A"),
         "\x82\xA9",
         2,
         {0, 4, 6},
         1,
         "\x8A\xBF\x8E\x9A"},
        {"end keeps cursor and clauses", pf::WM_IME_ENDCOMPOSITION, 0, {}, "", 2, {0, 4, 6}, 0, ""},
        {"clauses past the text or going back",
         pf::WM_IME_COMPOSITION,
         kComposeAll,
         Moment("abcd", -3, U32s({2, 100, 1, -5, 3})),
         "abcd",
         0,
         {2, 4, 4, 4, 4},
         0,
         ""},
        {"an odd clause reply",
         pf::WM_IME_COMPOSITION,
         pf::GCS_COMPCLAUSE,
         Moment("abcd", 0, std::string(7, '\0')),
         "abcd",
         0,
         {0},
         0,
         ""},
        {"a cursor past the text",
         pf::WM_IME_COMPOSITION,
         pf::GCS_CURSORPOS,
         Moment("abcd", 99, ""),
         "abcd",
         4,
         {0},
         0,
         ""},
        {"a final lone lead byte",
         pf::WM_IME_COMPOSITION,
         pf::GCS_RESULTSTR,
         Moment("", 0, "", "ab\x82"),
         "",
         4,
         {0},
         0,
         "ab"},
    };
    for (const Case& c : cases) {
        // The GCS flags travel in lParam, as the composition message carries them.
        Post(c.message, 0, intptr_t(c.flags), c.moment);
        EXPECT_EQ(std::string(State().text), c.text) << c.name;
        EXPECT_EQ(State().cursor, c.cursor) << c.name;
        EXPECT_EQ(Clauses(), c.clauses) << c.name;
        EXPECT_EQ(State().composing, c.composing) << c.name;
        EXPECT_EQ(Drain(), c.pushed) << c.name;
    }
    // A long reply keeps 256 offsets.
    std::string many;
    // 400 zero offsets, 1600 bytes in all; the state keeps only the first 256.
    for (int i = 0; i < 400; ++i) many += U32s({0});
    Post(pf::WM_IME_COMPOSITION, 0, pf::GCS_COMPCLAUSE, Moment("abcd", 0, many));
    EXPECT_EQ(State().clauseCount, 256);
    // The flag records that IME messages arrived since it was last taken, and taking it clears it,
    // so the second read is 0.
    EXPECT_EQ(TakeImeMessageFlag(), 1);
    EXPECT_EQ(TakeImeMessageFlag(), 0);
}

TEST_F(Ime, ResultsReachTheActiveInput) {
    // With the input active, the committed text goes into its string instead of the ring, single
    // and double bytes kept in order.
    ActivateKeyStringInput(input_);
    Post(pf::WM_IME_STARTCOMPOSITION, 0, 0, {});
    Post(pf::WM_IME_COMPOSITION, 0, pf::GCS_RESULTSTR | pf::GCS_COMPSTR,
         Moment("", 0, "",
                "a\x8A\xBF"
                "b"));
    Post(pf::WM_IME_ENDCOMPOSITION, 0, 0, {});
    char text[48];
    GetKeyStringInputString(text, input_);
    EXPECT_EQ(std::string(text),
              "a\x8A\xBF"
              "b");
}

TEST_F(Ime, MessagesWhileDisabledChangeNothing) {
    RemoveKeyStringInput(input_);
    // Clears the flag the SetUp notification raised, so the check at the end sees only what the
    // two posts below did.
    TakeImeMessageFlag();
    Post(pf::WM_IME_STARTCOMPOSITION, 0, 0, {});
    Post(pf::WM_IME_COMPOSITION, 0, kComposeAll, Moment("abc", 1, U32s({0, 3}), "x"));
    EXPECT_EQ(State().composing, 0);
    EXPECT_EQ(State().text[0], 0);
    EXPECT_EQ(Drain(), "");
    EXPECT_EQ(TakeImeMessageFlag(), 0);
    // -1 here, unlike the 0 DrawImeInput returns with the IME enabled and nothing to draw.
    EXPECT_EQ(DrawImeInput(0, 0, 5), -1);
}

TEST_F(Ime, CandidateListsAreBoundedByTheirCopy) {
    auto open = [](const std::string& list) {
        pf::ImeMoment m;
        m.candidates = list;
        Post(pf::WM_IME_NOTIFY, pf::IMN_OPENCANDIDATE, 0, m);
    };
    open(pf::ImeCandidateListBytes({"a", "b", "c"}, 1, 0, 9));
    ASSERT_NE(State().candidates, nullptr);
    EXPECT_EQ(State().candidates->count, 3);
    EXPECT_EQ(State().candidates->selection, 1);
    // A count and selection past what the record holds.
    std::string lying = pf::ImeCandidateListBytes({"a", "b"}, 1, 0, 9);
    // The count at byte 8 and the selection at byte 12 are set past the two entries the record
    // holds, and the first entry's offset at byte 24 past the record's end.
    std::memcpy(&lying[8], U32s({1000000}).data(), 4);
    std::memcpy(&lying[12], U32s({-1}).data(), 4);
    std::memcpy(&lying[24], U32s({70000}).data(), 4);  // an offset past the record
    open(lying);
    ASSERT_NE(State().candidates, nullptr);
    // Each kept entry needs a four-byte offset after the 24-byte header, so the count cannot
    // exceed what the record's own bytes could hold.
    EXPECT_LE(State().candidates->count, int(lying.size() - 24) / 4);
    // The selection of 0xFFFFFFFF must land inside the kept count.
    EXPECT_LT(State().candidates->selection, State().candidates->count);
    EXPECT_EQ(DrawImeInput(0, 0, 5), 0);  // no composition: nothing drawn
    Post(pf::WM_IME_COMPOSITION, 0, pf::GCS_COMPSTR, Moment("ab", 0, ""));
    // A page size of zero, a negative one or INT_MIN must still draw and return 0, with the field
    // near the lower right corner so the box has to move.
    for (int perPage : {5, 1, 0, -3, INT_MIN}) EXPECT_EQ(DrawImeInput(600, 470, perPage), 0) << perPage;
    // No list at all.
    open("");
    // An empty candidate record drops the held list.
    EXPECT_EQ(State().candidates, nullptr);
    open(pf::ImeCandidateListBytes({"a"}, 0, 0, 1));
    Post(pf::WM_IME_NOTIFY, pf::IMN_CLOSECANDIDATE, 0, {});
    // Closing the candidate window drops the list as well.
    EXPECT_EQ(State().candidates, nullptr);
}

TEST_F(Ime, OpenStatusAndModeNames) {
    char name[16];
    const struct {
        uint32_t conversion;
        const char* name;
    } modes[] = {{0x1 | 0x2 | 0x8, "全角カタカナ"},
                 {0x1 | 0x2, "半角カタカナ"},
                 {0x1 | 0x8, "全角ひらがな"},
                 {0x8, "全角英数"},
                 {0, "半角英数"},
                 {0x2, "半角英数"}};
    // The table shows 0x2 alone naming the same mode as 0, so that bit changes the name only
    // together with 0x1.
    for (const auto& m : modes) {
        pf::ime::SetConversionStatus(m.conversion, 0);
        ASSERT_EQ(GetImeConversionModeName(name), 0);
        EXPECT_EQ(std::string(name), m.name) << m.conversion;
    }
    pf::ime::SetOpenStatus(false);
    // The handler's open flag changes only through the notification, not when the host status
    // changes.
    EXPECT_EQ(State().open, 1);  // read only on the notification
    Post(pf::WM_IME_NOTIFY, pf::IMN_SETOPENSTATUS, 0, {});
    EXPECT_EQ(State().open, 0);
    // With the IME closed there is no mode name (-1), the mode drawing still returns 0, and
    // composition drawing returns -1.
    EXPECT_EQ(GetImeConversionModeName(name), -1);
    EXPECT_EQ(DrawImeConversionMode(0, 0), 0);
    Post(pf::WM_IME_COMPOSITION, 0, pf::GCS_COMPSTR, Moment("ab", 0, ""));
    EXPECT_EQ(DrawImeInput(0, 0, 5), -1);
}

constexpr uint32_t kGround = 0x000080, kYellow = 0xFFFF00, kRed = 0xFF3232, kCyan = 0x00FFFF, kWhite = 0xFFFFFF;

// The default-font pixel width of the bytes [from, to) of s.
int W(const std::string& s, int from, int to) { return MeasureStringDefaultFont(s.c_str() + from, to - from, 0); }

// Background, current clause, cursor and underlines at (x, y) of a
// composition "あいうえ" with clauses {0, 2, 6, 8}, fs 16 (d 1, line step 19).
TEST_F(Ime, CompositionDrawnAtItsMeasuredRectangles) {
    const std::string text = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6";
    const int fs = QueryDefaultFontSize();
    // The underline rows y + 17 and y + 18 below hold only for a font size of 16, so the test
    // stops otherwise.
    ASSERT_EQ(fs, 16);
    Post(pf::WM_IME_STARTCOMPOSITION, 0, 0, {});
    const int x = 100, y = 200;
    auto underlines = [&](std::vector<int> clauses) {
        std::vector<Rect> r;
        // Each clause's underline starts 2 pixels in from its left edge and ends 2 before its
        // right edge; a clause under 5 pixels wide gets none: a 32-pixel clause at x 100 is
        // underlined from 102 to 130.
        int px = x, previous = 0;
        for (int end : clauses) {
            const int sw = W(text, previous, end);
            if (sw - 4 > 0) r.push_back({px + 2, y + 17, px + sw - 2, y + 18, kWhite});
            px += sw;
            previous = end;
        }
        return r;
    };
    // The cursor (character 1, byte 2) opens clause 1: it is highlighted.
    // With a candidate list held the cursor is not drawn.
    pf::ImeMoment m = Moment(text, 2, U32s({0, 2, 6, 8}));
    m.candidates = pf::ImeCandidateListBytes({"a"}, 0, 0, 1);
    Post(pf::WM_IME_COMPOSITION, 0, kComposeAll, m);
    // The composition message alone leaves the list unheld; the candidate-open notification makes
    // the handler take it from the same moment.
    Post(pf::WM_IME_NOTIFY, pf::IMN_OPENCANDIDATE, 0, m);
    ClearBack(kGround);
    ASSERT_EQ(DrawImeInput(x, y, 5), 0);
    std::vector<Rect> want = {{x, y, x + W(text, 0, 8), y + fs, kYellow},
                              {x + W(text, 0, 2), y, x + W(text, 0, 6), y + fs, kRed}};
    for (const Rect& r : underlines({0, 2, 6, 8})) want.push_back(r);
    // The candidate box lies below; its outline is yellow too.
    const int cx = x + W(text, 0, 2), boxTop = y + fs + 8;
    want.push_back({cx, boxTop, cx + W("a", 0, 1) + 10, boxTop + fs + 10, kYellow});
    want.push_back({cx, boxTop, cx + W("a", 0, 1) + 10, boxTop + fs + 10, kRed, false});
    ExpectRects(want, kGround, {0});
    // Without the list: the cursor; one clause (count 2) is not highlighted.
    Post(pf::WM_IME_NOTIFY, pf::IMN_CLOSECANDIDATE, 0, {});
    // The offsets {0, 8} make one clause over the whole text, so nothing is red and the cursor at
    // byte 2 is a cyan bar 2 pixels wide.
    Post(pf::WM_IME_COMPOSITION, 0, kComposeAll, Moment(text, 2, U32s({0, 8})));
    ClearBack(kGround);
    ASSERT_EQ(DrawImeInput(x, y, 5), 0);
    want = {{x, y, x + W(text, 0, 8), y + fs, kYellow}, {cx, y, cx + 2, y + fs, kCyan}};
    for (const Rect& r : underlines({0, 8})) want.push_back(r);
    ExpectRects(want, kGround, {0});
}

// Twelve candidates, five a page: the page of the selection, in a box that
// moves above the composition line at the bottom and left at the right edge.
TEST_F(Ime, CandidatePagesFollowTheSelection) {
    std::vector<std::string> cands;
    // Candidates of one to four letters ("A", "BB", "CCC", "DDDD", "E", ...), so the box width
    // depends on which page is shown.
    for (int i = 0; i < 12; ++i) cands.push_back(std::string(size_t(i % 4 + 1), char('A' + i)));
    // t is the box's inner margin on each side and h the gap between the text line and the box.
    const int fs = 16, t = 5, h = 8;
    Post(pf::WM_IME_STARTCOMPOSITION, 0, 0, {});
    Post(pf::WM_IME_COMPOSITION, 0, kComposeAll, Moment("ab", 0, U32s({0, 2})));
    const struct {
        int selection, x, y, first, n;
    } cases[] = {{7, 100, 100, 5, 5}, {11, 100, 100, 10, 2}, {7, 100, 440, 5, 5}, {0, 600, 100, 0, 5}};
    for (const auto& c : cases) {
        pf::ImeMoment m;
        m.candidates = pf::ImeCandidateListBytes(cands, uint32_t(c.selection), 0, 9);
        Post(pf::WM_IME_NOTIFY, pf::IMN_CHANGECANDIDATE, 0, m);
        ClearBack(kGround);
        ASSERT_EQ(DrawImeInput(c.x, c.y, 5), 0);
        int maxw = 0;
        for (int k = c.first; k < c.first + c.n; ++k)
            maxw = std::max(maxw, W(cands[size_t(k)], 0, int(cands[size_t(k)].size())));
        const int boxH = c.n * fs + 2 * t;
        int left = c.x, top = c.y + fs + h, right = left + maxw + 2 * t;
        // At y 440 the box would run from 464 to 554, past 480, so it moves to 440 - 8 - 90 = 342,
        // ending 8 above the text line.
        if (top + boxH > 480) top = c.y - h - boxH;
        // The box is shifted left by its overhang, so its right edge lands on 640.
        if (right > 640) left -= right - 640, right = 640;
        SCOPED_TRACE(c.selection * 1000 + c.y);
        std::vector<Rect> want = {{left, top, right, top + boxH, kYellow},
                                  {c.x, c.y, c.x + W("ab", 0, 2), c.y + fs, kYellow},
                                  {c.x + 2, c.y + 17, c.x + W("ab", 0, 2) - 2, c.y + 18, kWhite}};
        // Each candidate's line; the selected one red.
        for (int k = c.first; k < c.first + c.n; ++k) {
            // Line k of the page is fs pixels high, starting t below the box top.
            const int ly = top + t + (k - c.first) * fs;
            want.push_back({left + t, ly, right, ly + fs, k == c.selection ? kRed : kWhite, false});
        }
        ExpectRects(want, kGround, {0});
    }
}

}  // namespace

namespace {

using namespace texttest;

// The mode name keeps inside the draw area: asked at its lower right corner
// it ends at the right edge and stands 2 pixels above the bottom.
TEST_F(Ime, ModeNameKeepsInsideTheArea) {
    // The 0x1 | 0x8 row of the mode table, named "全角ひらがな".
    pf::ime::SetConversionStatus(0x1 | 0x8, 0);
    const char* name = "全角ひらがな";
    const int w = MeasureStringDefaultFont(name, int(std::strlen(name)), 0), fs = QueryDefaultFontSize();
    ClearBack(0x000080);
    ChangeDrawArea(100, 50, 400, 300);
    // Asked at the area's lower right corner (400, 300), the name is pulled up and left to fit.
    ASSERT_EQ(DrawImeConversionMode(400, 300), 0);
    // Asked above and left of the area, the name is drawn from the area's top-left corner (100,
    // 50).
    ASSERT_EQ(DrawImeConversionMode(-50, -50), 0);
    ExpectRects({{400 - w, 300 - fs - 2, 400, 300, 0xFFFF14, false}, {100, 50, 100 + w, 50 + fs + 4, 0xFFFF14, false}},
                0x000080, {0});
}

}  // namespace
