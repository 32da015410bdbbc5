// Drawing of text input on the software path: strings and boxes that wrap
// at the draw area's right edge, the IME composition with its clauses,
// cursor and candidate page, and the conversion mode's name.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "input/input_hooks.h"
#include "input/text_input.h"
#include "movra.h"
#include "platform/ime/imm.h"

namespace movra::input {

namespace {

struct Area {
    int64_t left, top, right, bottom;
};

Area DrawArea() {
    int r[4];
    GetDrawAreaRect(r);
    return Area{r[0], r[1], r[2], r[3]};
}

int ToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Lays a piece of width w out from (x, y): what crosses the area's right
// edge goes on at its left edge one line step lower. The wrap of a start
// far right is found by division, and lines that can show nothing more
// (below the area, or repeating a full line) end the walk, so no argument
// makes it loop long or overflow.
template <class DrawPiece>
void Wrap(int64_t x, int64_t y, int lineStep, int64_t w, int64_t height, DrawPiece draw) {
    SoftwarePathScope software;
    const Area a = DrawArea();
    const int64_t aw = a.right - a.left;
    if (aw <= 0) return;
    int64_t px = std::max<int64_t>(x, a.left), py = std::max<int64_t>(y, a.top);
    if (px > a.right) {
        const int64_t lines = (px - a.right + aw - 1) / aw;
        px -= lines * aw;
        py += std::min<int64_t>(lines, INT_MAX) * lineStep;
    }
    int64_t rest = w;
    for (;;) {
        if (lineStep > 0 && py >= a.bottom) break;
        if (lineStep < 0 && py + std::max<int64_t>(height, 1) <= a.top) break;
        draw(px, py);
        const int64_t shown = std::max<int64_t>(0, std::min(px + w, a.right) - std::max(px, a.left));
        rest -= shown;
        if (rest <= 0 || (lineStep == 0 && shown == aw)) break;
        px = a.left + rest - w;
        py += lineStep;
    }
}

void WrappedString(int64_t x, int64_t y, int lineStep, const char* text, int color) {
    const int64_t w = MeasureStringDefaultFont(text, int(std::strlen(text)), 0);
    Wrap(x, y, lineStep, w, QueryDefaultFontSize(),
         [&](int64_t px, int64_t py) { DrawStringAt(ToInt(px), ToInt(py), text, color, 0); });
}

// An inverted box is not turned round: it draws nothing, as a clause
// underline of no bytes must not.
void WrappedBox(int64_t x, int64_t y, int64_t w, int64_t height, int lineStep, int color, int fill) {
    Wrap(x, y, lineStep, w, height, [&](int64_t px, int64_t py) {
        if (w <= 0 || height <= 0) return;
        DrawBoxShape(ToInt(px), ToInt(py), ToInt(px + w), ToInt(py + height), color, fill);
    });
}

int Width(const char* text, int from, int to) {
    return to > from ? MeasureStringDefaultFont(text + from, to - from, 0) : 0;
}

// The clause offsets as drawn: inside the text of this moment.
int ClauseAt(const ImeInputState& ime, int j, int length) { return std::clamp(ime.clauses[j], 0, length); }

void DrawCandidates(const ImeInputState& ime, int64_t cx, int64_t y, int perPage, int fs, const Area& a) {
    const CandidateCopy& c = *ime.candidates;
    if (c.count <= 0) return;
    perPage = std::max(perPage, 1);
    const int first = c.selection / perPage * perPage;
    const int n = std::min(perPage, c.count - first);
    if (n <= 0) return;
    auto text = [&](int k) {
        uint32_t offset;
        std::memcpy(&offset, c.bytes + 24 + 4 * k, 4);
        return reinterpret_cast<const char*>(c.bytes + (offset < c.size ? offset : c.size));
    };
    int64_t maxw = 0;
    for (int k = first; k < first + n; ++k) {
        const char* s = text(k);
        maxw = std::max<int64_t>(maxw, MeasureStringDefaultFont(s, int(std::strlen(s)), 0));
    }
    const int64_t t = fs / 3, h = fs / 2;
    int64_t left = cx, top = y + fs + h;
    int64_t right = left + maxw + 2 * t, bottom = top + int64_t(n) * fs + 2 * t;
    const int64_t height = bottom - top;
    if (bottom > a.bottom) {
        bottom = y - h;
        if (bottom - height < a.top) bottom = a.bottom;
        top = bottom - height;
    }
    if (right > a.right) {
        left -= right - a.right;
        right = a.right;
    }
    DrawBoxShape(ToInt(left), ToInt(top), ToInt(right), ToInt(bottom), 0, 1);
    DrawBoxShape(ToInt(left), ToInt(top), ToInt(right), ToInt(bottom), TextInput().colors[kImeBack], 0);
    for (int k = first; k < first + n; ++k) {
        const int color = TextInput().colors[k == c.selection ? kImeClause : kKeyCursor];
        DrawStringAt(ToInt(left + t), ToInt(top + t + int64_t(k - first) * fs), text(k), color, 0);
    }
}

}  // namespace

}  // namespace movra::input

using movra::input::TextInput;

int DrawWrappedString(int x, int y, int lineStep, const char* text, int color) {
    if (text) movra::input::WrappedString(x, y, lineStep, text, color);
    return 0;
}

int DrawWrappedBox(int x1, int y1, int x2, int y2, int lineStep, int color, int fill) {
    movra::input::WrappedBox(x1, y1, int64_t(x2) - x1, int64_t(y2) - y1, lineStep, color, fill);
    return 0;
}

int DrawImeInput(int x, int y, int perPage) {
    using namespace movra::input;
    const ImeInputState& ime = TextInput().ime;
    if (!ime.enabled || !ime.open) return -1;
    SoftwarePathScope software;
    const Area a = DrawArea();
    const char* text = ime.text;
    if (!text[0]) return 0;
    const int* colors = TextInput().colors;
    const int fs = QueryDefaultFontSize(), d = fs / 10, lineStep = fs + 3 * d;
    const int length = int(std::strlen(text));
    const int64_t w = MeasureStringDefaultFont(text, length, 0);
    const int64_t px0 = std::max<int64_t>(x, a.left), py = std::max<int64_t>(y, a.top);

    WrappedBox(px0, py, w, fs, lineStep, colors[kImeBack], 1);
    const int b = ByteLengthOfChars(text, ime.cursor);
    if (ime.clauseCount != 2) {
        for (int i = 0; i < ime.clauseCount - 1; ++i) {
            if (ClauseAt(ime, i, length) != b) continue;
            WrappedBox(px0 + Width(text, 0, b), py, Width(text, b, ClauseAt(ime, i + 1, length)), fs, lineStep,
                       colors[kImeClause], 1);
            break;
        }
    }
    WrappedString(px0, py, lineStep, text, 0);
    const int64_t cx = px0 + Width(text, 0, b);
    if (!ime.candidates && TextInput().blink.visible == 1) WrappedBox(cx, py, 2, fs, lineStep, colors[kImeCursor], 1);
    // The input method's own windows (its candidates, where it shows them)
    // open at the cursor last drawn.
    platform::ImmSetCompositionCursor(ToInt(cx + TextInput().targetX), ToInt(py + TextInput().targetY), fs);
    int64_t px = px0;
    int previous = 0;
    for (int j = 0; j < ime.clauseCount; ++j) {
        const int end = ClauseAt(ime, j, length);
        const int sw = Width(text, previous, end);
        WrappedBox(px + 2 * d, py + fs + d, int64_t(sw) - 4 * d, d, lineStep, colors[kImeUnderline], 1);
        px += sw;
        previous = end;
    }
    if (ime.candidates) DrawCandidates(ime, cx, py, perPage, fs, a);
    return 0;
}

int DrawImeConversionMode(int x, int y) {
    const int fs = QueryDefaultFontSize();
    char name[16];
    if (GetImeConversionModeName(name) != 0) return 0;
    const movra::input::Area a = movra::input::DrawArea();
    const int w = MeasureStringDefaultFont(name, int(std::strlen(name)), 0);
    int64_t px = x, py = y;
    if (px + w > a.right) px = a.right - w;
    if (py + fs > a.bottom) py = a.bottom - fs - 2;
    px = std::max(px, a.left);
    py = std::max(py, a.top);
    DrawStringAt(movra::input::ToInt(px), movra::input::ToInt(py), name, TextInput().colors[movra::input::kImeMode], 0);
    return 0;
}
