// The sdl host: a real SDL2 window showing the library's top-level window,
// captioned from Shift-JIS, full screen as a letter-boxed desktop full
// screen; its close box, focus, keys, text, mouse and dropped files become
// window messages.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_backends.h"
#include "platform/host/host_events.h"
#include "platform/input/key_codes.h"
#include "platform/text/text_convert.h"
#include "platform/window/window_constants.h"

namespace platform {

namespace {

struct SdlState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    HostWindowPlacement placement;
    bool focusSeen = false;  // without a window manager focus never arrives
    std::vector<std::string> drops;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> icon;
    int iconW = 0, iconH = 0;
} g;

std::string Utf8(const char* sjis) { return ConvertText("UTF-8", "CP932", sjis, kQuestionMarkPerByte); }
std::string Sjis(const char* utf8) { return ConvertText("CP932", "UTF-8", utf8, kQuestionMarkPerByte); }

uint32_t Ms() { return real_clock::Milliseconds(); }

void RenderBlackOrLast() {
    if (!g.renderer) return;
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    if (g.texture) SDL_RenderCopy(g.renderer, g.texture, nullptr, nullptr);
    SDL_RenderPresent(g.renderer);
}

void ApplyPlacement(const HostWindowPlacement& p) {
    if (!g.window) return;
    int w = p.clientWidth > 0 ? p.clientWidth : 1, h = p.clientHeight > 0 ? p.clientHeight : 1;
    bool wasFull = g.placement.fullscreen;
    if (p.fullscreen && (!wasFull || !g.placement.visible)) {
        // Without a window manager a desktop full screen keeps the window's
        // own size: cover the desktop first, then ask for full screen.
        SDL_DisplayMode m{};
        if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
            SDL_SetWindowPosition(g.window, 0, 0);
            SDL_SetWindowSize(g.window, m.w, m.h);
        }
    }
    if (p.fullscreen != wasFull || !g.placement.visible)
        SDL_SetWindowFullscreen(g.window, p.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!p.fullscreen) {
        SDL_SetWindowSize(g.window, w, h);
        SDL_SetWindowPosition(g.window, p.clientX, p.clientY);
    }
    if (g.renderer) SDL_RenderSetLogicalSize(g.renderer, w, h);
    if (p.visible)
        SDL_ShowWindow(g.window);
    else
        SDL_HideWindow(g.window);
    g.placement = p;
    RenderBlackOrLast();
}

void ApplyIcon() {
    if (!g.window || g.icon.empty()) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(g.icon.data(), g.iconW, g.iconH, 32, g.iconW * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(g.window, s);
    SDL_FreeSurface(s);
}

bool CreateWin(const HostWindowPlacement& p, const char* caption) {
    if (g.window) return true;
    int w = p.clientWidth > 0 ? p.clientWidth : 1, h = p.clientHeight > 0 ? p.clientHeight : 1;
    uint32_t flags = SDL_WINDOW_HIDDEN;
    g.window = SDL_CreateWindow(Utf8(caption).c_str(), p.clientX, p.clientY, w, h, flags);
    if (!g.window) {
        std::fprintf(stderr, "movra: SDL window: %s\n", SDL_GetError());
        return false;
    }
    g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_ACCELERATED);
    if (!g.renderer) g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
    g.placement = HostWindowPlacement{};
    ApplyIcon();
    ApplyPlacement(p);
    SDL_RaiseWindow(g.window);
    return true;
}

void DestroyWin() {
    if (g.texture) SDL_DestroyTexture(g.texture);
    if (g.renderer) SDL_DestroyRenderer(g.renderer);
    if (g.window) SDL_DestroyWindow(g.window);
    g.texture = nullptr, g.renderer = nullptr, g.window = nullptr;
    g.texW = g.texH = 0;
    g.placement = HostWindowPlacement{};
}

void Place(const HostWindowPlacement& p) { ApplyPlacement(p); }

void Caption(const char* c) {
    if (g.window) SDL_SetWindowTitle(g.window, Utf8(c).c_str());
}

// Kept for a window made later. SDL cannot take an icon back: "none"
// leaves the last one shown.
void Icon(int w, int h, const uint32_t* argb) {
    bool some = argb && w > 0 && h > 0;
    g.iconW = some ? w : 0, g.iconH = some ? h : 0;
    g.icon.assign(argb, argb + (some ? size_t(w) * h : 0));
    ApplyIcon();
}

void Poll() {
    SDL_Event e;
    int budget = 256;
    while (budget-- > 0 && SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_WINDOWEVENT:
                // The GL half's hidden window has events of its own.
                if (!g.window || e.window.windowID != SDL_GetWindowID(g.window)) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: host_events::CloseButton(); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        g.focusSeen = true;
                        host_events::Focus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (g.focusSeen) host_events::Focus(false);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED: RenderBlackOrLast(); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            {
                // By scancode, never the keysym: where the key sits, not
                // what the layout prints on it.
                HostKeyEvent key;
                key.virtualKey = VirtualKeyOfScancode(e.key.keysym.scancode);
                key.positionCode = KeyCodeOfScancode(e.key.keysym.scancode);
                key.down = e.type == SDL_KEYDOWN;
                if (key.virtualKey || key.positionCode) host_events::Key(key);
                break;
            }
            case SDL_TEXTEDITING:
                host_events::TextEdit(e.edit.text, e.edit.start, e.edit.length);
                break;
            case SDL_TEXTEDITING_EXT:
                if (e.editExt.text) {
                    host_events::TextEdit(e.editExt.text, e.editExt.start, e.editExt.length);
                    SDL_free(e.editExt.text);
                }
                break;
            case SDL_JOYDEVICEADDED:
                host_events::PadNotice(SDL_JoystickGetDeviceInstanceID(e.jdevice.which), true);
                break;
            case SDL_JOYDEVICEREMOVED: host_events::PadNotice(e.jdevice.which, false); break;
            case SDL_JOYAXISMOTION: host_events::PadChanged(e.jaxis.which); break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP: host_events::PadChanged(e.jbutton.which); break;
            case SDL_JOYHATMOTION: host_events::PadChanged(e.jhat.which); break;
            case SDL_TEXTINPUT:
                // Every printable character, plain ASCII too: while text
                // input runs the keys give control characters only.
                host_events::TextCommit(e.text.text);
                break;
            case SDL_MOUSEMOTION: host_events::MouseMove(e.motion.x, e.motion.y); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (b >= 0) host_events::MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL: host_events::MouseWheel(e.wheel.y > 0 ? 1 : e.wheel.y < 0 ? -1 : 0); break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    g.drops.push_back(Sjis(e.drop.file));
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_DROPCOMPLETE:
                host_events::DropFiles(g.drops, 0, 0);
                g.drops.clear();
                break;
            default: break;
        }
    }
    host_events::TextBatchEnd();
}

void Present(const HostFrame& f) {
    if (!g.renderer) return;
    int w = 0, h = 0;
    FrameToXrgb(f, g.pixels, &w, &h);
    if (!w || !h) return;
    if (!g.texture || g.texW != w || g.texH != h) {
        if (g.texture) SDL_DestroyTexture(g.texture);
        g.texture = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        g.texW = w, g.texH = h;
        SDL_RenderSetLogicalSize(g.renderer, w, h);
    }
    if (!g.texture) return;
    SDL_UpdateTexture(g.texture, nullptr, g.pixels.data(), w * 4);
    RenderBlackOrLast();
}

}  // namespace

void SdlFrameRectToWindow(int* x, int* y, int* w, int* h) {
    if (!g.window || !g.renderer) return;
    int lw = 0, lh = 0, ww = 0, wh = 0;
    SDL_RenderGetLogicalSize(g.renderer, &lw, &lh);
    SDL_GetWindowSize(g.window, &ww, &wh);
    LetterBoxRect(lw, lh, ww, wh, x, y, w, h);
}

namespace {

void Desktop(int* w, int* h, int* bpp, int* hz) {
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) m = SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1024, 768, 60, nullptr};
    if (w) *w = m.w;
    if (h) *h = m.h;
    if (bpp) *bpp = SDL_BYTESPERPIXEL(m.format) * 8;
    if (hz) *hz = m.refresh_rate > 0 ? m.refresh_rate : 60;
}

int WaitVBlank() {
    int hz = 60;
    Desktop(nullptr, nullptr, nullptr, &hz);
    int64_t f = real_clock::Frequency(), now = real_clock::Counter();
    int64_t period = f / hz;
    int64_t next = (now / period + 1) * period;
    while (real_clock::Counter() < next) {
        int64_t left = (next - real_clock::Counter()) * 1000 / f;
        if (left > 1) real_clock::Sleep(uint32_t(left - 1));
    }
    return hz;
}

void GetCursor(int* x, int* y) {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (x) *x = gx;
    if (y) *y = gy;
}
void SetCursor(int x, int y) { SDL_WarpMouseGlobal(x, y); }
void ShowCur(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
void Box(const char* text, const char* caption) {
    std::string t = Utf8(text), c = Utf8(caption);
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), g.window);
}
void Debug(const char* text) {
    static const bool toStderr = std::getenv("MOVRA_DEBUG_OUTPUT") != nullptr;
    if (toStderr && text) std::fputs(text, stderr);
}

const Host kSdl = {"sdl",    Ms,      real_clock::Frequency, real_clock::Counter, real_clock::Sleep, WaitVBlank,
                   Desktop,  CreateWin, DestroyWin,          Place,               Caption,           Icon,
                   Poll,     Present, GetCursor,             SetCursor,           ShowCur,           Box,
                   Debug,    SdlAudio, SdlInput,             SdlGl};

}  // namespace

const Host* SdlHost() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Input-method edits longer than an event's 32 bytes come whole
    // (SDL_TEXTEDITING_EXT) instead of cut short; read before video starts.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // Pads are read in the background as well: without this hint a window
    // without focus reads every pad as at rest. Read when joysticks start.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "movra: SDL video: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return &kSdl;
}

}  // namespace platform
