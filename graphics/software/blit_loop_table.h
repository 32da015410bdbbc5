// The generator of the specialised loops: from a traversal template (how one
// drawer walks its pixels) and the pixel rules, builds one loop per layout x
// form x alpha x bright x key test and a table to find it at run time. A file
// that includes this builds one set of loops, with a Tag of its own.
#pragma once
#include <array>
#include <utility>

#include "graphics/software/blit_loops.h"

namespace movra::blit {

// Which combinations a drawer has a loop for. The choice never asks for the
// others (settings a form ignores are cleared before the look-up).
template <Member M, Layout L, Form F>
constexpr bool HasLoop(bool a, bool b, bool k) {
    if (L == Layout::Index8) return M != Member::Graph && F == Form::Copy && !a && !b;
    if (F == Form::Mul) return !a && !k && !(b && L == Layout::Other16);
    if (F == Form::Xor) return M == Member::Graph && L != Layout::Bits32 && !a && !b;
    if (M == Member::Graph) {
        if (L == Layout::Other16 && (a || b)) return false;
        return !(F == Form::Copy && !a && !b);  // the surface copy does these
    }
    return !(L == Layout::Other16 && b && !a);
}

// Walk<L, R>::Run(ctx, run) is a drawer's traversal with rule R inlined.
template <Member M, class RunT, template <Layout, class> class Walk, class Tag>
struct LoopTable {
    using Fn = void (*)(const PixelCtx&, const RunT&);

    template <Layout L, Form F, bool A, bool B, bool K>
    static constexpr Fn Entry() {
        if constexpr (HasLoop<M, L, F>(A, B, K))
            return &Walk<L, Rule<M, L, F, A, B, K, Tag>>::Run;
        else
            return nullptr;
    }
    template <Layout L, Form F, size_t... I>
    static constexpr std::array<Fn, 8> Row(std::index_sequence<I...>) {
        return {{Entry<L, F, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>()...}};
    }
    template <Layout L, Form F>
    static Fn At(int i) {
        static constexpr std::array<Fn, 8> row = Row<L, F>(std::make_index_sequence<8>{});
        return row[i];
    }
    template <Layout L>
    static Fn ByForm(Form f, int i) {
        switch (f) {
            case Form::Copy: return At<L, Form::Copy>(i);
            case Form::Blend: return At<L, Form::Blend>(i);
            case Form::Add: return At<L, Form::Add>(i);
            case Form::Sub: return At<L, Form::Sub>(i);
            case Form::Mul: return At<L, Form::Mul>(i);
            case Form::Xor: return At<L, Form::Xor>(i);
        }
        return nullptr;
    }
    static Fn Find(const Choice& c) {
        switch (c.layout) {
            case Layout::Bits32: return ByForm<Layout::Bits32>(c.form, c.Index());
            case Layout::R5G6B5: return ByForm<Layout::R5G6B5>(c.form, c.Index());
            case Layout::R5G5B5: return ByForm<Layout::R5G5B5>(c.form, c.Index());
            case Layout::Other16: return ByForm<Layout::Other16>(c.form, c.Index());
            case Layout::Index8:
                // Palette indices: only the key test varies.
                return c.form == Form::Copy ? At<Layout::Index8, Form::Copy>(c.key ? 1 : 0) : nullptr;
        }
        return nullptr;
    }
    static bool Run(const Choice& c, const RunT& r) {
        if (c.pick != Pick::Loop) return false;
        Fn f = Find(c);
        if (!f) return false;
        f(c.ctx, r);
        return true;
    }
    // Number of distinct loops in the table.
    static int Count() {
        int n = 0;
        for (Layout l : {Layout::Bits32, Layout::R5G6B5, Layout::R5G5B5, Layout::Other16})
            for (Form f : {Form::Copy, Form::Blend, Form::Add, Form::Sub, Form::Mul, Form::Xor})
                for (int i = 0; i < 8; ++i) {
                    Choice c;
                    c.layout = l;
                    c.form = f;
                    c.alpha = i & 4;
                    c.bright = i & 2;
                    c.key = i & 1;
                    n += Find(c) != nullptr;
                }
        for (bool k : {false, true}) {
            Choice c;
            c.layout = Layout::Index8;
            c.key = k;
            n += Find(c) != nullptr;
        }
        return n;
    }
};

}  // namespace movra::blit
