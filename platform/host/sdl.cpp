// The sdl host: a real SDL2 window showing the library's top-level window,
// captioned in UTF-8, full screen as a letter-boxed desktop full
// screen; its close box, focus, keys, text, mouse and dropped files become
// window messages. Frames go through SDL's accelerated renderer where GL is
// hardware; where it is a software rasteriser (GlCountsAsHardware), straight
// into the window's own surface, converted there in one pass (scaled from a
// kept copy only when letter-boxed), so that showing a frame costs no GL.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_backends.h"
#include "platform/host/host_events.h"
#include "platform/host/host_gl.h"
#include "platform/host/key_codes.h"
#include "platform/window/window_constants.h"

namespace platform {

namespace {

struct SdlState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    // Frames into the window's own surface (no renderer): the last frame's
    // size and where it lies on the surface, whether the surface holds it at
    // its own size, and a copy at its own size where it does not.
    bool direct = false;
    int frameW = 0, frameH = 0;
    SDL_Rect shown{0, 0, 0, 0};
    int surfaceW = 0, surfaceH = 0;
    bool lastOnSurface = false;
    SDL_Surface* last = nullptr;
    HostWindowPlacement placement;
    bool focusSeen = false;  // without a window manager focus never arrives
    std::vector<std::string> drops;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> icon;
    int iconW = 0, iconH = 0;
} g;

uint32_t Ms() { return real_clock::Milliseconds(); }

// The surface of the last frame at its own size, made or remade to fit.
SDL_Surface* LastOfSize(int w, int h) {
    if (g.last && (g.last->w != w || g.last->h != h)) {
        SDL_FreeSurface(g.last);
        g.last = nullptr;
    }
    if (!g.last) g.last = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    return g.last;
}

// Where a frame of the last size lies, letter-boxed, on a surface of w x h.
SDL_Rect FrameOn(int w, int h) {
    int x = 0, y = 0, fw = g.frameW, fh = g.frameH;
    LetterBoxRect(g.frameW, g.frameH, w, h, &x, &y, &fw, &fh);
    return SDL_Rect{x, y, fw, fh};
}

// Window coordinates of a letter-boxed frame back to the frame's own, as
// SDL's renderer does for its logical size.
void WindowToFrame(int* x, int* y) {
    if (!g.direct || g.shown.w <= 0 || g.shown.h <= 0 || (g.shown.w == g.frameW && g.shown.h == g.frameH)) return;
    *x = int((int64_t(*x) - g.shown.x) * g.frameW / g.shown.w);
    *y = int((int64_t(*y) - g.shown.y) * g.frameH / g.shown.h);
}

// Black around `inner` on the surface.
void FillBorders(SDL_Surface* ws, const SDL_Rect& inner) {
    const uint32_t black = SDL_MapRGB(ws->format, 0, 0, 0);
    SDL_Rect bands[4] = {{0, 0, ws->w, inner.y},
                         {0, inner.y + inner.h, ws->w, ws->h - inner.y - inner.h},
                         {0, inner.y, inner.x, inner.h},
                         {inner.x + inner.w, inner.y, ws->w - inner.x - inner.w, inner.h}};
    for (SDL_Rect& r : bands)
        if (r.w > 0 && r.h > 0) SDL_FillRect(ws, &r, black);
}

// Before the window's surface changes size: the frame it shows is kept.
void KeepShownFrame() {
    if (!g.direct || !g.lastOnSurface || !g.window) return;
    SDL_Surface* ws = SDL_GetWindowSurface(g.window);
    if (ws && ws->w == g.surfaceW && ws->h == g.surfaceH && g.shown.w == g.frameW && g.shown.h == g.frameH)
        if (SDL_Surface* keep = LastOfSize(g.frameW, g.frameH)) {
            SDL_Rect from = g.shown;
            SDL_BlitSurface(ws, &from, keep, nullptr);
        }
    g.lastOnSurface = false;
}

// Shows the kept frame letter-boxed on the window's surface, or black.
void ShowLastDirect() {
    SDL_Surface* ws = SDL_GetWindowSurface(g.window);
    if (!ws) return;
    if (g.lastOnSurface && ws->w == g.surfaceW && ws->h == g.surfaceH) {
        SDL_UpdateWindowSurface(g.window);
        return;
    }
    g.lastOnSurface = false;
    if (g.last && g.frameW > 0) {
        g.shown = FrameOn(ws->w, ws->h);
        FillBorders(ws, g.shown);
        if (ws->format->format == g.last->format->format && (g.shown.w != g.frameW || g.shown.h != g.frameH))
            SDL_SoftStretchLinear(g.last, nullptr, ws, &g.shown);
        else
            SDL_BlitScaled(g.last, nullptr, ws, &g.shown);
    } else {
        SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
    }
    g.surfaceW = ws->w, g.surfaceH = ws->h;
    SDL_UpdateWindowSurface(g.window);
}

void RenderBlackOrLast() {
    if (g.direct && g.window) {
        ShowLastDirect();
        return;
    }
    if (!g.renderer) return;
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    if (g.texture) SDL_RenderCopy(g.renderer, g.texture, nullptr, nullptr);
    SDL_RenderPresent(g.renderer);
}

void ApplyPlacement(const HostWindowPlacement& p) {
    if (!g.window) return;
    KeepShownFrame();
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
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(g.icon.data(), g.iconW, g.iconH, 32, g.iconW * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(g.window, s);
    SDL_FreeSurface(s);
}

bool CreateWin(const HostWindowPlacement& p, const char* caption) {
    if (g.window) return true;
    int w = p.clientWidth > 0 ? p.clientWidth : 1, h = p.clientHeight > 0 ? p.clientHeight : 1;
    uint32_t flags = SDL_WINDOW_HIDDEN;
    g.window = SDL_CreateWindow(caption, p.clientX, p.clientY, w, h, flags);
    if (!g.window) {
        std::fprintf(stderr, "movra: SDL window: %s\n", SDL_GetError());
        return false;
    }
    // Where GL draws in software, SDL's GL renderer would too: frames go
    // into the window's surface, which SDL must not make a GL texture of.
    g.direct = !GlCountsAsHardware();
    if (g.direct) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_ACCELERATED);
        if (!g.renderer) g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
    }
    g.frameW = w, g.frameH = h;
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
    if (g.last) SDL_FreeSurface(g.last);
    g.texture = nullptr, g.renderer = nullptr, g.window = nullptr, g.last = nullptr;
    g.texW = g.texH = 0;
    g.lastOnSurface = false;
    g.surfaceW = g.surfaceH = 0;
    g.placement = HostWindowPlacement{};
}

void Place(const HostWindowPlacement& p) { ApplyPlacement(p); }

void Caption(const char* c) {
    if (g.window) SDL_SetWindowTitle(g.window, c);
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
            case SDL_KEYUP: {
                // By scancode, never the keysym: where the key sits, not
                // what the layout prints on it.
                HostKeyEvent key;
                key.virtualKey = VirtualKeyOfScancode(e.key.keysym.scancode);
                key.positionCode = KeyCodeOfScancode(e.key.keysym.scancode);
                key.down = e.type == SDL_KEYDOWN;
                if (key.virtualKey || key.positionCode) host_events::Key(key);
                break;
            }
            case SDL_TEXTEDITING: host_events::TextEdit(e.edit.text, e.edit.start, e.edit.length); break;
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
            case SDL_MOUSEMOTION: {
                int x = e.motion.x, y = e.motion.y;
                WindowToFrame(&x, &y);
                host_events::MouseMove(x, y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                        : e.button.button == SDL_BUTTON_RIGHT  ? 1
                        : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                               : -1;
                if (b >= 0) host_events::MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL: host_events::MouseWheel(e.wheel.y > 0 ? 1 : e.wheel.y < 0 ? -1 : 0); break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    g.drops.push_back(e.drop.file);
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

// A frame into the window's surface: converted in place when it shows at
// its own size, else converted into the kept copy and scaled from there.
void PresentDirect(const HostFrame& f) {
    int sx = 0, sy = 0, w = 0, h = 0;
    if (!FrameSourceRect(f, &sx, &sy, &w, &h)) return;
    SDL_Surface* ws = SDL_GetWindowSurface(g.window);
    if (!ws) return;
    const bool resized = ws->w != g.surfaceW || ws->h != g.surfaceH || w != g.frameW || h != g.frameH;
    g.frameW = w, g.frameH = h;
    const SDL_Rect to = FrameOn(ws->w, ws->h);
    if (resized || to.x != g.shown.x || to.y != g.shown.y || to.w != g.shown.w || to.h != g.shown.h)
        FillBorders(ws, to);
    g.shown = to;
    g.surfaceW = ws->w, g.surfaceH = ws->h;
    const bool xrgb = ws->format->format == SDL_PIXELFORMAT_RGB888 || ws->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (xrgb && to.w == w && to.h == h) {
        if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
        uint32_t* at = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ws->pixels) + size_t(to.y) * ws->pitch) + to.x;
        FrameRowsToXrgb(f, sx, sy, w, h, at, size_t(ws->pitch) / 4);
        if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
        g.lastOnSurface = true;
    } else {
        SDL_Surface* keep = LastOfSize(w, h);
        if (!keep) return;
        FrameRowsToXrgb(f, sx, sy, w, h, static_cast<uint32_t*>(keep->pixels), size_t(keep->pitch) / 4);
        SDL_Rect dst = to;
        if (ws->format->format == keep->format->format && (to.w != w || to.h != h))
            SDL_SoftStretchLinear(keep, nullptr, ws, &dst);
        else
            SDL_BlitScaled(keep, nullptr, ws, &dst);
        g.lastOnSurface = false;
    }
    SDL_UpdateWindowSurface(g.window);
}

void Present(const HostFrame& f) {
    if (g.direct) {
        if (g.window) PresentDirect(f);
        return;
    }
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
    if (!g.window || (!g.renderer && !g.direct)) return;
    int lw = g.frameW, lh = g.frameH, ww = 0, wh = 0;
    if (g.renderer) SDL_RenderGetLogicalSize(g.renderer, &lw, &lh);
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
    real_clock::SleepUntil((now / period + 1) * period);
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
    std::fprintf(stderr, "%s: %s\n", caption, text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, g.window);
}
void Debug(const char* text) {
    static const bool toStderr = std::getenv("MOVRA_DEBUG_OUTPUT") != nullptr;
    if (toStderr && text) std::fputs(text, stderr);
}

const Host kSdl = {"sdl",
                   false,
                   Ms,
                   real_clock::Frequency,
                   real_clock::Counter,
                   real_clock::Sleep,
                   WaitVBlank,
                   Desktop,
                   CreateWin,
                   DestroyWin,
                   Place,
                   Caption,
                   Icon,
                   Poll,
                   Present,
                   GetCursor,
                   SetCursor,
                   ShowCur,
                   Box,
                   Debug,
                   SdlAudio,
                   SdlInput,
                   SdlGl,
                   nullptr,
                   nullptr};

// Without a display: no window can be shown, and nothing comes from one.
bool NoWindow(const HostWindowPlacement&, const char*) { return false; }
void Nothing() {}
void NoPlacement(const HostWindowPlacement&) {}
void NoCaption(const char*) {}
void NoFrame(const HostFrame&) {}
void NoCursor(int* x, int* y) {
    if (x) *x = 0;
    if (y) *y = 0;
}
void NoCursorMove(int, int) {}
void NoCursorShow(bool) {}
void BoxOnStderr(const char* text, const char* caption) { std::fprintf(stderr, "%s: %s\n", caption, text); }

void NoIcon(int, int, const uint32_t*) {}

// The sdl host's clocks, sound, input and GL, with the window members that
// need a display replaced.
const Host kSdlWithoutDisplay = [] {
    Host h = kSdl;
    h.CreateWindow = NoWindow;
    h.DestroyWindow = Nothing;
    h.PlaceWindow = NoPlacement;
    h.SetCaption = NoCaption;
    h.SetIcon = NoIcon;
    h.PollEvents = Nothing;
    h.Present = NoFrame;
    h.GetCursorPos = NoCursor;
    h.SetCursorPos = NoCursorMove;
    h.ShowCursor = NoCursorShow;
    h.MessageBox = BoxOnStderr;
    return h;
}();

}  // namespace

const Host* SdlHostWithoutDisplay() { return &kSdlWithoutDisplay; }

const Host* SdlHost(std::string* error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Input-method edits longer than an event's 32 bytes come whole
    // (SDL_TEXTEDITING_EXT) instead of cut short; read before video starts.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // Pads are read in the background as well: without this hint a window
    // without focus reads every pad as at rest. Read when joysticks start.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Only the kind of display the environment names is tried, unless
    // SDL_VIDEODRIVER says otherwise: a Wayland client looking for a display
    // nobody named prints its own complaint beside ours.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX = x && *x, hasWayland = wayland && *wayland;
    if (!SDL_GetHint(SDL_HINT_VIDEODRIVER) && hasX != hasWayland)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX ? "x11" : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // Where no display answers SDL falls back to drivers that show nothing;
    // they count only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strstr(asked, driver))) {
        if (error) *error = std::string("only its ") + driver + " driver, which shows nothing, starts";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return &kSdl;
}

}  // namespace platform
