// The blocking download: one transfer pumped to its end while a 320 x 120
// window in the middle of the front screen shows its progress over a saved
// copy of what was there, which comes back at the end. Every setting the
// call changes is the same on return as on entry.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "font/font_hooks.h"
#include "movra.h"
#include "network/url.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 120;

// Truncates toward zero into [lo, hi]; not-a-number gives lo.
int Clamp(double v, int lo, int hi) {
    // Written as !(v >= lo) rather than v < lo because every comparison with not-a-number is
    // false, so NaN is caught here; e.g. Clamp(0.0/0.0, 0, 110) returns 0.
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return int(std::trunc(v));
}

// The font handle, the off-screen window graph that DrawWindow fills, and the name cut from the
// URL.
struct Progress {
    int font;
    int window;
    const char* fileName;
};

// Draws the window graph: the title and, after the first second, the figures.
void DrawWindow(const Progress& p, const char* title, bool figures, int received, int total, int elapsed) {
    int white = RgbToScreenColor(255, 255, 255);
    // Everything below draws into the window graph; the caller then blits it with DrawGraph after
    // drawing is switched back to -4.
    ChangeDrawScreen(p.window);
    DrawBoxShape(0, 0, kWidth, kHeight, RgbToScreenColor(0, 0, 0), 1);
    int width = MeasureStringWithFont(title, int(std::strlen(title)), p.font, 0);
    DrawStringWithFont(kWidth / 2 - width / 2, 28, title, white, p.font, 0, 0);
    if (figures) {
        // Without a total there is nothing to measure a bar or a time by.
        if (total > 0) {
            // The bar spans x 90 to 200 and is 110 pixels wide; e.g. 50 of 100 bytes gives 90 + 55
            // = 145, red from 90 to 145 and grey from 145 to 200.
            int bar = 90 + Clamp(double(received) * 110.0 / total, 0, 110);
            DrawBoxShape(90, 92, bar, 100, RgbToScreenColor(255, 0, 0), 1);
            DrawBoxShape(bar, 92, 200, 100, RgbToScreenColor(80, 80, 80), 1);
            DrawFormattedStringWithFont(215, 90, white, p.font, "%.1f%%", double(received) * 100.0 / total);
            if (received != 0) {
                char left[64];
                // The time left is estimated at the rate so far; e.g. total 1000, received 250 and
                // elapsed 2000 ms give 750 / 250 * 2000 = 6000 ms, shown as "6秒".
                FormatRemainingTime(Clamp(double(total - received) / received * elapsed, 0, INT_MAX), left);
                int w = MeasureFormatStringWithFont(p.font, "あと %s", left);
                DrawFormattedStringWithFont(kWidth / 2 - w / 2, 50, white, p.font, "あと %s", left);
            }
        }
        char speed[32];
        // Bytes per second is received / seconds elapsed. DownloadHttpWithProgress asks for
        // figures only after 1000 ms, so elapsed is never zero here; e.g. 2048 bytes in 2000 ms
        // gives "1.0" and 'k'.
        char unit = char(FormatByteCount(Clamp(received / (elapsed * 0.001), 0, INT_MAX), speed));
        DrawFormattedStringWithFont(190, 68, white, p.font, "%s %cbyte/sec", speed, unit);
        char got[32], all[32];
        char gotUnit = char(FormatByteCount(received, got));
        char allUnit = char(FormatByteCount(total, all));
        int w = MeasureFormatStringWithFont(p.font, "%s %cbyte/%s %cbyte", got, gotUnit, all, allUnit);
        // The received/total text is right-aligned so that it ends at x 170.
        DrawFormattedStringWithFont(170 - w, 68, white, p.font, "%s %cbyte/%s %cbyte", got, gotUnit, all, allUnit);
    }
    ChangeDrawScreen(-4);
}

}  // namespace

int FormatByteCount(int value, char* out) {
    double v = value;
    // Each unit takes over from 0.8 of its size, 0.8 × 2^30 here and 0.8 × 2^20 below; e.g.
    // 900000000 prints "0.8" with 'G', not "858.3" with 'M'.
    if (v > 858993459.2) {
        std::sprintf(out, "%.1f", v / 1073741824.0);
        return 'G';
    }
    if (v > 838860.8) {
        std::sprintf(out, "%.1f", v / 1048576.0);
        return 'M';
    }
    std::sprintf(out, "%.1f", v / 1024.0);
    // A small negative value rounds to "-0.0", e.g. -10 / 1024; it is shown as "0.0".
    if (std::strcmp(out, "-0.0") == 0) std::strcpy(out, "0.0");
    return 'k';
}

// At most two units appear: days and hours, hours and minutes, or minutes and seconds; e.g.
// 3725000 ms gives "1時間 2分 ". The caller's buffer holds 64 bytes.
int FormatRemainingTime(int ms, char* out) {
    out[0] = 0;
    size_t n = 0;
    bool days = false, hours = false;
    if (ms >= 86400000) {
        n += size_t(std::sprintf(out + n, "%d日 ", ms / 86400000));
        ms %= 86400000;
        days = true;
    }
    if (ms >= 3600000) {
        n += size_t(std::sprintf(out + n, "%d時間 ", ms / 3600000));
        ms %= 3600000;
        hours = true;
    }
    if (days) return 0;
    if (ms >= 60000) {
        n += size_t(std::sprintf(out + n, "%d分 ", ms / 60000));
        ms %= 60000;
    }
    if (!hours) std::sprintf(out + n, "%d秒", ms / 1000);
    return 0;
}

int DownloadHttpWithProgress(const char* url, const char* saveName, void** memoryOut, int* sizeOut,
                             const char* const* formList) {
    // With neither a save name nor a memory pointer, BeginHttpTransfer still gets a non-null save
    // name.
    if (!saveName && !memoryOut) saveName = "";
    char fileName[128] = "";
    movra::net::SplitUrlBounded(url, nullptr, nullptr, fileName, nullptr, sizeof fileName);

    int oldScreen = GetDrawScreenHandle();
    ChangeDrawScreen(-4);
    int oldMode = 0, oldParam = 0;
    GetBlendMode(&oldMode, &oldParam);  // the window is drawn in the caller's blend mode
    // The font cache settings are changed only while the font is created, and they are restored
    // right after.
    int oldTextureUse = QueryFontTextureCacheUse();
    int oldCells = QueryFontCacheCellCount();
    UseFontTextureCache(0);
    SetFontCacheCellCount(60);
    Progress p{CreateFontToHandle(nullptr, 10, -1, 2, 1, -1, -1), -1, fileName};
    UseFontTextureCache(oldTextureUse);
    SetFontCacheCellCount(oldCells);
    // Only the screen and the blend mode have been changed so far, so only those are restored.
    if (p.font == -1) {
        ChangeDrawScreen(oldScreen);
        ChangeBlendMode(oldMode, oldParam);
        return -1;
    }

    int w = 0, h = 0;
    GetScreenResolution(&w, &h);
    int left = w / 2 - kWidth / 2, top = h / 2 - kHeight / 2;
    int oldVideo = GetNewGraphVideoMemFlag();
    // Both graphs are made with this flag at 0, and the caller's value comes back straight after.
    SetNewGraphVideoMemFlag(0);
    int backup = CreateBlankGraphNo3DFlag(kWidth, kHeight, 1);
    p.window = CreateBlankGraphNo3DFlag(kWidth, kHeight, 1);
    SetNewGraphVideoMemFlag(oldVideo);

    int index = -1;
    // Each exit after this point goes through here. The saved screen area is drawn back with blend
    // mode 0,0, both graphs are deleted, the caller's screen and blend mode are restored, and the
    // transfer and the font are released.
    auto cleanUp = [&](int result) {
        if (backup != -1) {
            ChangeBlendMode(0, 0);
            ChangeDrawScreen(-4);
            if (PumpMessages() == 0 && IsAppInForeground() == 1) DrawGraph(left, top, backup, 0);
            DeleteGraphHandle(backup, 0);
        }
        if (p.window != -1) DeleteGraphHandle(p.window, 0);
        ChangeDrawScreen(oldScreen);
        ChangeBlendMode(oldMode, oldParam);
        if (index != -1) CloseHttpTransfer(index);
        ReleaseFontHandle(p.font);
        return result;
    };
    // If only one graph was created, cleanUp still deletes it, because it checks each handle for
    // -1.
    if (backup == -1 || p.window == -1) return cleanUp(-1);

    // The area under the window is copied before anything is drawn over it.
    GetDrawScreenGraph(left, top, left + kWidth, top + kHeight, backup, 1);
    if (IsAppInForeground() == 1) {
        DrawWindow(p, "接続中です", false, 0, 0, 0);
        DrawGraph(left, top, p.window, 0);
    }
    index = BeginHttpTransfer(url, saveName, memoryOut, formList);
    if (index == -1) {
        WriteAppLogFormat("ファイル %s のダウンロードに失敗しました", fileName);
        return cleanUp(-1);
    }
    int start = GetMsCounter(0);
    // The loop ends when the transfer has a result or when PumpMessages returns non-zero. A
    // transfer stopped that way still reads -1 below, and the default case returns -1 for it.
    if (PumpMessages() == 0) {
        for (;;) {
            if (QueryHttpResult(index) != -1) break;
            WaitVerticalBlanks(1);
            if (PumpMessages() == 0 && IsAppInForeground() == 1 && QueryHttpReceived(index) != -1) {
                char title[256];
                std::snprintf(title, sizeof title, "%s をダウンロード中です", fileName);
                int elapsed = GetMsCounter(0) - start;
                // The figures appear only after 1000 ms, which keeps the rate and the estimate
                // from dividing by a zero elapsed time.
                DrawWindow(p, title, elapsed > 1000, QueryHttpReceived(index), QueryHttpLength(index), elapsed);
                DrawGraph(left, top, p.window, 0);
            }
            if (PumpMessages() != 0) break;
        }
    }
    switch (QueryHttpResult(index)) {
        case 0:
            // The size reported is the transfer's length as QueryHttpLength gives it.
            if (sizeOut) *sizeOut = QueryHttpLength(index);
            return cleanUp(0);
        case 2: WriteAppLogFormat("ファイル %s のダウンロードでエラーが発生しました", fileName); return cleanUp(-1);
        default: return cleanUp(-1);
    }
}
