// The shared handle table on a small table of its own: the handle bits as the
// scheme states them (kind in bits 27-30, an 11-bit check id in 16-26, the
// slot below), every way a handle can be bad, the two slot choices, the check
// id wrap and the deleted flag an owner watches.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/handle_table.h"

namespace {

struct Flagged {
    int CheckId;
    int* DeletedFlag;
};
struct Plain {
    int CheckId;
};

constexpr int kKind = 6;
using FlaggedTable = movra::HandleTable<Flagged, kKind, 4>;
using PlainTable = movra::HandleTable<Plain, kKind, 4>;

// The handle written out from the scheme, not through the table's helpers.
int Expected(int check, int slot) { return int(uint32_t(kKind) << 27 | uint32_t(check) << 16 | uint32_t(slot)); }

template <class Table, class Record>
int Add(Table& t, Record& r, int slot) {
    r.CheckId = t.TakeCheckId();
    return t.Place(slot, &r);
}

TEST(HandleTable, HandlesAreKindCheckIdAndSlotAndEveryBadHandleFindsNothing) {
    PlainTable t;
    t.Clear();
    Plain a{}, b{};
    int ha = Add(t, a, 0);
    int hb = Add(t, b, 1);
    EXPECT_EQ(ha, Expected(0, 0));
    EXPECT_EQ(hb, Expected(1, 1));
    EXPECT_EQ(t.Lookup(ha), &a);
    EXPECT_EQ(t.Lookup(hb), &b);
    EXPECT_EQ(t.HandleOf(1), hb);
    const struct {
        const char* what;
        int handle;
    } bad[] = {
        {"negative", -1},
        {"negative with a good low part", int(0x80000000u | uint32_t(ha))},
        {"another kind", (ha & ~0x78000000) | (5 << 27)},
        {"another check id", Expected(7, 0)},
        {"past the table", Expected(0, 4)},
        {"an empty slot", Expected(2, 2)},
        {"zero", 0},
    };
    for (const auto& c : bad) EXPECT_EQ(t.Lookup(c.handle), nullptr) << c.what;
    t.Vacate(0);
    EXPECT_EQ(t.Lookup(ha), nullptr) << "deleted";
    EXPECT_EQ(t.AtSlotOf(ha), nullptr);
    EXPECT_EQ(t.AtSlotOf(Expected(9, 4)), nullptr);
    EXPECT_EQ(t.liveCount, 1);
}

TEST(HandleTable, SlotChoiceUsedRangeAndCheckIdWrap) {
    PlainTable t;
    t.Clear();
    Plain r[4] = {};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Add(t, r[i], t.FreeSlotInRange()), Expected(i, i));
    EXPECT_TRUE(t.Full());
    EXPECT_EQ(t.FreeSlotInRange(), -1);
    EXPECT_EQ(t.FreeSlotFromZero(), -1);
    t.Vacate(1);
    t.Vacate(3);
    EXPECT_EQ(t.usedRange, 3);  // only the top empty slot leaves the range
    EXPECT_EQ(t.FreeSlotInRange(), 1);
    t.Vacate(2);
    EXPECT_EQ(t.usedRange, 1);  // empty slots below the top go with it
    EXPECT_EQ(t.FreeSlotFromZero(), 1);
    // 2048 ids, 0..2047, then 0 again.
    t.nextCheckId = 2046;
    EXPECT_EQ(t.TakeCheckId(), 2046);
    EXPECT_EQ(t.TakeCheckId(), 2047);
    EXPECT_EQ(t.TakeCheckId(), 0);
    Plain last{2047};
    EXPECT_EQ(t.Place(3, &last), Expected(2047, 3));
    EXPECT_EQ(t.Lookup(Expected(2047, 3)), &last);
    EXPECT_EQ(t.usedRange, 4);
}

TEST(HandleTable, DeletedFlagIsClearedOnAttachAndSetOnVacate) {
    FlaggedTable t;
    t.Clear();
    int stale = 5;
    Flagged a{0, &stale};  // left over from the record's last life
    int h = Add(t, a, 0);
    EXPECT_EQ(a.DeletedFlag, nullptr);
    int flag = 7;
    EXPECT_TRUE(t.AttachDeletedFlag(h, &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(t.AttachDeletedFlag(Expected(3, 0), &flag)) << "another check id";
    EXPECT_FALSE(t.AttachDeletedFlag(Expected(0, 1), &flag)) << "an empty slot";
    t.Vacate(0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(stale, 5);
    EXPECT_FALSE(t.AttachDeletedFlag(h, &flag));
    // Without a flag attached, deletion touches nothing.
    Flagged b{};
    int hb = Add(t, b, 0);
    EXPECT_TRUE(t.AttachDeletedFlag(hb, nullptr));
    t.Vacate(0);
    EXPECT_EQ(t.liveCount, 0);
}

}  // namespace
