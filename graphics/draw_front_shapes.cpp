// The drawing front end for primitives, strings and numbers: the same frame
// as graphs, with the back end chosen from the draw state at each call.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/shell/shell_hooks.h"
#include "graphics/draw_front.h"
#include "graphics/shape_walks.h"

namespace {

// Returns the back-end index for shapes: Direct3D only while PrimitivesUseDirect3D holds (text may
// use Direct3D and the back buffer is not in system memory), otherwise the software half.
int ShapeHalf() { return PrimitivesUseDirect3D() ? kBackendDirect3D : kBackendSoftware; }
// The text choice asks less than ShapeHalf: Use3DFlag plus a usable Direct3D, whatever memory the
// back buffer sits in.
int TextHalf() { return TextUsesDirect3D() ? kBackendDirect3D : kBackendSoftware; }

// A rectangle from 64-bit edges, held inside the int range (sides past it
// are clipped to the draw area anyway).
FrontRect Clamped(int64_t l, int64_t t, int64_t r, int64_t b) {
    // Each 64-bit edge is clamped before narrowing, so an edge computed as INT32_MAX + 1 becomes
    // INT32_MAX instead of wrapping to a negative value.
    auto c = [](int64_t v) { return (int)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    return FrontRect{c(l), c(t), c(r), c(b)};
}

// The pixels a line or an outline reaches: its start point is drawn wherever
// it lies, so both corners are inside.
FrontRect Spanned(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    // Corners are sorted first, so a line from (5,8) to (2,3) gives {2,3,6,9}; the +1 makes right
    // and bottom exclusive and is done in 64 bits so it cannot overflow.
    return Clamped(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
}

// Shared by the shape calls that need no checks between the wait and the frame; the caller has
// already chosen the back end, since that argument is evaluated before WaitWhileInactive runs.
template <class Call>
int ShapeFrame(int backend, FrontRect r, Call&& call) {
    WaitWhileInactive();
    return RunDrawFrame(backend, r, call);
}

FrontRect TriangleBox(int x1, int y1, int x2, int y2, int x3, int y3) {
    int xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    // Left and top start high and right and bottom start at zero so the loop can fold all three
    // vertices with min and max; for (10,20),(30,5),(15,40) the result is {10,5,31,41}.
    FrontRect r{0xFFFFFF, 0xFFFFFF, 0, 0};
    for (int i = 0; i < 3; ++i) {
        r.left = std::min(r.left, xs[i]), r.top = std::min(r.top, ys[i]);
        r.right = std::max(r.right, xs[i]), r.bottom = std::max(r.bottom, ys[i]);
    }
    // Spans end on the column and row of their vertex, both drawn.
    return Clamped(r.left, r.top, (int64_t)r.right + 1, (int64_t)r.bottom + 1);
}

}  // namespace

// Returns 0 without drawing while the front end is idle; otherwise the back end's call runs inside
// a frame whose rectangle is the line's inclusive span.
int DrawLine(int x1, int y1, int x2, int y2, int color) {
    if (FrontEndIdle()) return 0;
    return ShapeFrame(ShapeHalf(), Spanned(x1, y1, x2, y2),
                      [&](DrawBackend& b) { return b.DrawLine(x1, y1, x2, y2, color); });
}

// Any nonzero fill picks the filled box. The chosen function checks idleness and waits again
// through ShapeFrame.
int DrawBoxShape(int x1, int y1, int x2, int y2, int color, int fill) {
    if (FrontEndIdle()) return 0;
    WaitWhileInactive();
    return fill ? DrawFillBox(x1, y1, x2, y2, color) : DrawOutlineBox(x1, y1, x2, y2, color);
}

int DrawFillBox(int x1, int y1, int x2, int y2, int color) {
    if (FrontEndIdle()) return 0;
    // The corners go to the frame unchanged: no sorting and no +1, unlike the outline, whose edge
    // pixels lie on the right and bottom coordinates.
    return ShapeFrame(ShapeHalf(), FrontRect{x1, y1, x2, y2},
                      [&](DrawBackend& b) { return b.DrawFillBox(x1, y1, x2, y2, color); });
}

int DrawOutlineBox(int x1, int y1, int x2, int y2, int color) {
    if (FrontEndIdle()) return 0;
    // Spanned widens the frame one pixel past the larger corner so the outline's right column and
    // bottom row are inside it.
    return ShapeFrame(ShapeHalf(), Spanned(x1, y1, x2, y2),
                      [&](DrawBackend& b) { return b.DrawBoxOutline(x1, y1, x2, y2, color); });
}

int DrawCircle(int x, int y, int radius, int color, int fill) {
    if (FrontEndIdle()) return 0;
    int half = ShapeHalf();
    WaitWhileInactive();
    // A negative radius returns 0 only after the back end is chosen and the wait has run; radius
    // zero still draws.
    if (radius < 0) return 0;
    const int64_t X = x, Y = y, R = radius;
    // The bounds are summed in 64 bits and padded by one pixel on every side; x=100, y=50, radius
    // 10 gives {89,39,111,61}.
    const FrontRect r = Clamped(X - R - 1, Y - R - 1, X + R + 1, Y + R + 1);
    return RunDrawFrame(half, r, [&](DrawBackend& b) { return b.DrawCircle(x, y, radius, color, fill); });
}

int DrawFilledCircle(int x, int y, int radius, int color) { return DrawCircle(x, y, radius, color, 1); }

int DrawOval(int x, int y, int rx, int ry, int color, int fill) {
    if (FrontEndIdle()) return 0;
    int half = ShapeHalf();
    WaitWhileInactive();
    // Only both half-axes negative is refused; with one negative the call goes on.
    if (rx < 0 && ry < 0) return 0;
    // One negative half-axis draws as its magnitude; a tall oval's walk can
    // pass its vertical half-axis, and the rectangle follows it there.
    const int64_t X = x, Y = y, RX = std::abs((int64_t)rx), RY = std::abs((int64_t)ry);
    // The vertical reach uses OvalReach only when both magnitudes are positive and within
    // kOvalAxisLimit, and never falls below RY; a zero or oversized axis uses RY alone.
    const int64_t reach = RX > 0 && RY > 0 && RX <= movra::prim::kOvalAxisLimit && RY <= movra::prim::kOvalAxisLimit
                              ? std::max(movra::prim::OvalReach(RX, RY), RY)
                              : RY;
    // Horizontally the frame is RX plus one pixel each side; vertically it is the computed reach
    // plus one.
    const FrontRect r = Clamped(X - RX - 1, Y - reach - 1, X + RX + 1, Y + reach + 1);
    // The back end gets the signed rx and ry as passed, not the magnitudes used for the rectangle.
    return RunDrawFrame(half, r, [&](DrawBackend& b) { return b.DrawOval(x, y, rx, ry, color, fill); });
}

int DrawTriangleShape(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill) {
    if (FrontEndIdle()) return 0;
    return ShapeFrame(ShapeHalf(), TriangleBox(x1, y1, x2, y2, x3, y3),
                      [&](DrawBackend& b) { return b.DrawTri(x1, y1, x2, y2, x3, y3, color, fill); });
}

int DrawPixel(int x, int y, int color) {
    if (FrontEndIdle()) return 0;
    // A one-pixel frame; the +1 is done in 64 bits and clamped so x = INT_MAX still yields a valid
    // rectangle.
    return ShapeFrame(ShapeHalf(), Clamped(x, y, (int64_t)x + 1, (int64_t)y + 1),
                      [&](DrawBackend& b) { return b.DestPixel(x, y, color); });
}

// The frame covers the whole target, 0,0 to TargetWidth,TargetHeight, since the points can lie
// anywhere; the back end is picked by TextHalf rather than ShapeHalf.
int DrawPixelArray(const PointRecord* points, int count) {
    if (FrontEndIdle()) return 0;
    const DrawState& ds = GGraphics.Draw;
    return ShapeFrame(TextHalf(), FrontRect{0, 0, ds.TargetWidth, ds.TargetHeight},
                      [&](DrawBackend& b) { return b.DrawPixelArray(points, count); });
}

// Same whole-target frame and TextHalf choice as DrawPixelArray.
int DrawLineArray(const LineRecord* lines, int count) {
    if (FrontEndIdle()) return 0;
    const DrawState& ds = GGraphics.Draw;
    return ShapeFrame(TextHalf(), FrontRect{0, 0, ds.TargetWidth, ds.TargetHeight},
                      [&](DrawBackend& b) { return b.DrawLineArray(lines, count); });
}

int DrawStringWithFont(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
    // Null or empty text returns 0 before the idle check; IntDigits relies on this, since on a bad
    // radix it hands over an empty string.
    if (!text || !*text) return 0;
    if (FrontEndIdle()) return 0;
    // A bad font handle writes a message to the app log and returns WriteAppLog's result without
    // drawing.
    if (!IsFontHandleValid(font)) return WriteAppLog("フォントハンドル値が異常です\n");
    int half = TextHalf();
    WaitWhileInactive();
    // With no mask and no emulation the frame gets an all-zero rectangle.
    FrontRect r{0, 0, 0, 0};
    if (GGraphics.Draw.MaskUse || NeedsEmulation(half))
        r = FrontRect{x, y, int(GGraphics.Draw.DrawArea.right), y + QueryDefaultFontSize() + 3};
    return RunDrawFrame(half, r,
                        [&](DrawBackend& b) { return b.DrawFontText(x, y, text, color, font, edgeColor, vertical); });
}

int DrawVerticalStringWithFont(int x, int y, const char* text, int color, int font, int edgeColor) {
    return DrawStringWithFont(x, y, text, color, font, edgeColor, 1);
}

namespace {
int DefaultFont() {
    // Syncs before querying, so each draw that takes the default font gets the handle as of that
    // call.
    SyncDefaultFont();
    return QueryDefaultFontHandle();
}

// Texts longer than a buffer are cut at its end.
int FormatAndDraw(int x, int y, int color, int font, int edge, int vertical, const char* format, va_list args) {
    // vsnprintf writes at most 1023 characters plus the terminator; a null format returns 0 before
    // the arguments are read.
    char text[1024];
    if (!format) return 0;
    std::vsnprintf(text, sizeof text, format, args);
    return DrawStringWithFont(x, y, text, color, font, edge, vertical);
}

// The digits of an int in a radix as the C library's itoa writes them: a
// minus sign only in radix 10, the 32-bit pattern in the others.
void IntDigits(int value, int radix, char* out, size_t size) {
    // The output is emptied first, so a radix outside 2..36 or a buffer under 2 bytes leaves an
    // empty string, which DrawStringWithFont draws as nothing and returns 0.
    out[0] = '\0';
    if (radix < 2 || radix > 36 || size < 2) return;
    char tmp[40];
    int n = 0;
    bool negative = radix == 10 && value < 0;
    // Negating in unsigned arithmetic lets INT_MIN become 2147483648 without overflow; in other
    // radixes a negative value keeps its bit pattern, so -1 in radix 16 gives "ffffffff".
    uint32_t v = negative ? 0u - uint32_t(value) : uint32_t(value);
    // Digits are collected least significant first; 255 in radix 16 fills tmp with "ff", and 40
    // bytes hold the 32 digits of radix 2.
    do {
        int d = int(v % uint32_t(radix));
        tmp[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        v /= uint32_t(radix);
    } while (v);
    size_t k = 0;
    // Sign and digits stop when only the terminator's byte is left, so -42 in a 3-byte buffer
    // becomes "-4".
    if (negative && k + 1 < size) out[k++] = '-';
    while (n > 0 && k + 1 < size) out[k++] = tmp[--n];
    out[k] = '\0';
}

void RealText(double value, int decimals, char* out, size_t size) {
    char format[52];
    // The doubled percent sign puts a literal percent into the format, and decimals are clamped to
    // 0..300; decimals 2 builds "%.2f", so 3.14159 prints "3.14". snprintf then truncates to size.
    std::snprintf(format, sizeof format, "%%.%df", decimals < 0 ? 0 : decimals > 300 ? 300 : decimals);
    std::snprintf(out, size, format, value);
}

void Labelled(const char* label, const char* number, char* out, size_t size) {
    // A null label prints as empty, so value 42 gives "=42".
    std::snprintf(out, size, "%s=%s", label ? label : "", number);
}
}  // namespace

int DrawStringAt(int x, int y, const char* text, int color, int edgeColor) {
    return DrawStringWithFont(x, y, text, color, DefaultFont(), edgeColor, 0);
}
int DrawVerticalStringAt(int x, int y, const char* text, int color, int edgeColor) {
    return DrawStringWithFont(x, y, text, color, DefaultFont(), edgeColor, 1);
}

int DrawFormattedString(int x, int y, int color, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The unformatted default-font call uses edge color 0 and horizontal text.
    int result = FormatAndDraw(x, y, color, DefaultFont(), 0, 0, format, args);
    va_end(args);
    return result;
}
int DrawFormattedVerticalString(int x, int y, int color, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Unlike DrawFormattedString, this and the font variants pass the text color as the edge
    // color.
    int result = FormatAndDraw(x, y, color, DefaultFont(), color, 1, format, args);
    va_end(args);
    return result;
}
int DrawFormattedStringWithFont(int x, int y, int color, int font, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = FormatAndDraw(x, y, color, font, color, 0, format, args);
    va_end(args);
    return result;
}
int DrawFormattedVerticalStringWithFont(int x, int y, int color, int font, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = FormatAndDraw(x, y, color, font, color, 1, format, args);
    va_end(args);
    return result;
}

// 52 bytes exceed the 32 binary digits plus sign and terminator IntDigits can write.
int DrawIntNumberWithFont(int x, int y, int value, int radix, int color, int font, int edgeColor) {
    char digits[52];
    IntDigits(value, radix, digits, sizeof digits);
    return DrawStringWithFont(x, y, digits, color, font, edgeColor, 0);
}
int DrawRealNumberWithFont(int x, int y, double value, int decimals, int color, int font, int edgeColor) {
    // Very long results, such as large values with many decimals, are cut at 255 characters by
    // snprintf.
    char text[256];
    RealText(value, decimals, text, sizeof text);
    return DrawStringWithFont(x, y, text, color, font, edgeColor, 0);
}
int DrawLabelledIntNumberWithFont(int x, int y, const char* label, int value, int radix, int color, int font,
                                  int edgeColor) {
    char digits[32], text[256];
    IntDigits(value, radix, digits, sizeof digits);
    Labelled(label, digits, text, sizeof text);
    // The draw's result is dropped; both labelled calls return 0 whatever happens.
    DrawStringWithFont(x, y, text, color, font, edgeColor, 0);
    return 0;
}
int DrawLabelledRealNumberWithFont(int x, int y, const char* label, double value, int decimals, int color, int font,
                                   int edgeColor) {
    char number[80], text[256];
    RealText(value, decimals, number, sizeof number);
    Labelled(label, number, text, sizeof text);
    DrawStringWithFont(x, y, text, color, font, edgeColor, 0);
    return 0;
}
// This and the three calls below only add DefaultFont() to their font variants.
int DrawIntNumber(int x, int y, int value, int radix, int color, int edgeColor) {
    return DrawIntNumberWithFont(x, y, value, radix, color, DefaultFont(), edgeColor);
}
int DrawRealNumber(int x, int y, double value, int decimals, int color, int edgeColor) {
    return DrawRealNumberWithFont(x, y, value, decimals, color, DefaultFont(), edgeColor);
}
int DrawLabelledIntNumber(int x, int y, const char* label, int value, int radix, int color, int edgeColor) {
    return DrawLabelledIntNumberWithFont(x, y, label, value, radix, color, DefaultFont(), edgeColor);
}
int DrawLabelledRealNumber(int x, int y, const char* label, double value, int decimals, int color, int edgeColor) {
    return DrawLabelledRealNumberWithFont(x, y, label, value, decimals, color, DefaultFont(), edgeColor);
}
