// Which specialised loops each drawer has: every setting a draw can meet is
// put through the loop choice, and the loops it reaches must exist, and be
// all the loops there are, in the numbers the drawers' rules give per layout.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "graphics/software/blit_loops.h"
#include "model.h"

using namespace movra::blit;

namespace {

struct Screen {
    int bits;
    ColorFormat fmt;
};

const Screen kScreens[] = {
    {8, model::FormatOf(8, 0xFF, 0xFF, 0xFF)},         {16, model::FormatOf(16, 0xF800, 0x07E0, 0x001F)},
    {16, model::FormatOf(16, 0x7C00, 0x03E0, 0x001F)}, {16, model::FormatOf(16, 0x0F00, 0x00F0, 0x000F)},
    {16, model::FormatOf(16, 0xFC00, 0x03E0, 0x001F)}, {16, model::FormatOf(16, 0x00E0, 0x001C, 0x0003)},
    {24, model::FormatOf(24, 0xFF0000, 0xFF00, 0xFF)}, {32, model::FormatOf(32, 0xFF0000, 0xFF00, 0xFF)},
};

bool Runs(Member m, const Choice& c) {
    // Empty runs: the loop is found and entered without touching memory.
    switch (m) {
        case Member::Graph: return RunGraphLoop(c, GraphRun{});
        case Member::Extend: return RunExtendLoop(c, ExtendRun{});
        default: return RunRotaLoop(c, RotaRun{});
    }
}

using LoopKey = std::tuple<Layout, Form, bool, bool, bool>;

}  // namespace

TEST(BlitLoops, EverySettingFindsItsLoopAndEveryLoopIsReached) {
    // Loops per layout, counted from the rules (form x alpha x bright x key
    // test, leaving out what a form ignores):
    //  - unscaled, 32 bits: copy with alpha or bright 6 (the plain copy is the
    //    display's), blend, add, subtract 8 each, multiply 2 (bright only);
    //    5:6:5 and 5:5:5 add exclusive-or 2; other layouts ignore alpha and
    //    bright: blend, add, subtract, exclusive-or 2 each, multiply 1; 8
    //    bits are the display's copy.
    //  - stretched and rotated, 32 bits, 5:6:5, 5:5:5: copy, blend, add,
    //    subtract 8 each, multiply 2; other layouts use bright only with
    //    alpha: 6 each, multiply 1; 8 bits: the index copy with and without
    //    index 0 left out.
    const std::map<Layout, int> want[3] = {
        {{Layout::Bits32, 32}, {Layout::R5G6B5, 34}, {Layout::R5G5B5, 34}, {Layout::Other16, 9}},
        {{Layout::Bits32, 34}, {Layout::R5G6B5, 34}, {Layout::R5G5B5, 34}, {Layout::Other16, 25}, {Layout::Index8, 2}},
        {{Layout::Bits32, 34}, {Layout::R5G6B5, 34}, {Layout::R5G5B5, 34}, {Layout::Other16, 25}, {Layout::Index8, 2}},
    };
    int (*const counts[3])() = {&GraphLoopCount, &ExtendLoopCount, &RotaLoopCount};
    const int modes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255};
    const int params[] = {0, 1, 128, 254, 255};
    const uint32_t brights[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFF000000u, 0xFF80C040u};
    int total = 0;
    for (Member m : {Member::Graph, Member::Extend, Member::Rota}) {
        SCOPED_TRACE((int)m);
        std::set<LoopKey> reached;
        for (const Screen& sc : kScreens)
            for (int mode : modes)
                for (int p : params)
                    for (uint32_t bright : brights)
                        for (int trans : {0, 1, 2, 3})
                            for (bool alpha : {false, true}) {
                                DrawSetup s;
                                s.bits = sc.bits;
                                s.format = sc.fmt;
                                s.blendMode = mode;
                                s.blendParam = p;
                                s.bright = bright;
                                s.trans = trans;
                                s.alpha = alpha;
                                const Choice c = Choose(m, s);
                                if (c.pick != Pick::Loop) continue;
                                EXPECT_TRUE(Runs(m, c))
                                    << "bits " << sc.bits << " red mask " << sc.fmt.RedMask << " mode " << mode << " p "
                                    << p << " bright " << bright << " trans " << trans << " alpha " << alpha;
                                reached.insert(LoopKey{c.layout, c.form, c.alpha, c.bright, c.key});
                            }
        std::map<Layout, int> perLayout;
        for (const LoopKey& k : reached) ++perLayout[std::get<0>(k)];
        EXPECT_EQ(perLayout, want[(int)m]);
        // Nothing is built that no setting reaches.
        EXPECT_EQ(counts[(int)m](), (int)reached.size());
        total += (int)reached.size();
    }
    EXPECT_EQ(total, 109 + 129 + 129);
}
