// Loop choice per drawer: maps the draw settings onto one pixel form and the
// flags that pick its specialised loop, keeping each drawer's own rules for
// special parameters, ignored settings and the meaning of the trans flag.
#include "graphics/software/blit_select.h"

namespace movra::blit {

Layout LayoutOf16(const ColorFormat& f) {
    if (f.RedMask == 0xF800 && f.GreenMask == 0x07E0 && f.BlueMask == 0x001F) return Layout::R5G6B5;
    if (f.RedMask == 0x7C00 && f.GreenMask == 0x03E0 && f.BlueMask == 0x001F) return Layout::R5G5B5;
    return Layout::Other16;
}

PixelLayout MakeOtherLayout(const ColorFormat& f, uint32_t fill) {
    PixelLayout l{};
    l.rm = f.RedMask & 0xFFFF;
    l.gm = f.GreenMask & 0xFFFF;
    l.bm = f.BlueMask & 0xFFFF;
    l.rs = f.RedShift & 15;
    l.gs = f.GreenShift & 15;
    l.rw = f.RedWidth;
    l.gw = f.GreenWidth;
    l.bw = f.BlueWidth;
    auto bit = [](uint32_t n) { return n < 32 ? 1u << n : 0u; };
    l.K = bit(f.RedShift + f.RedWidth) | bit(f.GreenShift + f.GreenWidth) | bit(f.BlueShift + f.BlueWidth);
    l.L = bit(f.RedShift) | bit(f.GreenShift) | bit(f.BlueShift);
    l.Q = (l.rm | l.gm | l.bm) & ~l.K;
    l.F = fill & 31;
    // A channel the format lacks would divide by zero in the multiply; it
    // holds 0 anyway, so any divisor gives 0.
    auto div = [](uint32_t w) { return w == 0 ? 1u : w >= 16 ? 0xFFFFu : (1u << w) - 1; };
    l.mr = div(l.rw);
    l.mg = div(l.gw);
    l.mb = div(l.bw);
    l.pixmask = 0xFFFF;
    return l;
}

Choice Choose(Member m, const DrawSetup& s) {
    Choice c;
    const bool white = s.bright == 0xFFFFFFFFu;
    const uint32_t mode = (uint32_t)s.blendMode;
    const uint32_t p = (uint32_t)s.blendParam & 0xFF;

    if (m == Member::Graph && ((mode == 0 && white && !s.alpha) || s.bits == 8)) {
        c.pick = Pick::FastPath;
        return c;
    }
    if (s.bits == 8) {
        // Palette indices are copied; only index 0 can be left out.
        c.pick = Pick::Loop;
        c.layout = Layout::Index8;
        c.form = Form::Copy;
        c.key = m == Member::Rota ? s.trans != 0 : (s.trans & 1) != 0;
        c.ctx.key = 0;
        return c;
    }
    if (s.bits != 16 && s.bits != 32) return c;

    c.layout = s.bits == 32 ? Layout::Bits32 : LayoutOf16(s.format);
    const bool other = c.layout == Layout::Other16;
    bool alpha = s.alpha, bright = !white;

    switch (mode) {
        case 0: c.form = Form::Copy; break;
        case 1: c.form = p == 255 ? Form::Copy : Form::Blend; break;
        case 2: c.form = Form::Add; break;
        case 3: c.form = Form::Sub; break;
        case 4: c.form = Form::Mul; break;
        case 8:
            if (m != Member::Graph || s.bits != 16) return c;
            c.form = Form::Xor;
            break;
        default: return c;
    }
    if (mode >= 1 && mode <= 3 && p == 0) return c;

    if (c.form == Form::Mul || c.form == Form::Xor) alpha = false;
    if (c.form == Form::Xor) bright = false;

    if (m == Member::Graph) {
        if (other) alpha = bright = false;
        // Unblended copies go to the surface copy instead of a loop.
        if (c.form == Form::Copy && !alpha && !bright) {
            c.pick = Pick::FastPath;
            return c;
        }
        c.key = c.form != Form::Mul && s.trans != 0;
    } else {
        // The other layouts honour the bright colour only with an alpha channel.
        if (other && (!alpha || c.form == Form::Mul)) bright = false;
        const bool plainCopy = c.form == Form::Copy && !alpha && !bright;
        if (c.form == Form::Mul)
            c.key = false;
        else if (m == Member::Rota)
            c.key = s.trans == 1;
        else
            c.key = plainCopy ? (s.trans & 1) != 0 : s.trans != 0;
    }
    c.alpha = alpha;
    c.bright = bright;

    if (other) {
        uint32_t fill = m == Member::Extend ? 5 : s.format.RedWidth;
        c.ctx.lay = MakeOtherLayout(s.format, fill);
    }
    c.ctx.p = p;
    c.ctx.q = (m == Member::Graph && s.bits == 32) ? 256 - p : 255 - p;
    c.ctx.br = (s.bright >> 16) & 0xFF;
    c.ctx.bg = (s.bright >> 8) & 0xFF;
    c.ctx.bb = s.bright & 0xFF;
    c.ctx.key = s.key;
    c.pick = Pick::Loop;
    return c;
}

}  // namespace movra::blit
