// The handle scheme every table of the library shares: a handle is
// kind << 27 | check id << 16 | slot, the check id an 11-bit per-table counter
// stored in the record, so a handle kept past its record's deletion fails
// validation until a later record in that slot happens to draw the same id.
// Records are owned by the table's subsystem; the table only holds pointers.
#pragma once
#include <cstring>
#include <type_traits>

namespace movra {

constexpr int kHandleKindShift = 27;
constexpr int kHandleCheckShift = 16;
constexpr int kHandleCheckMask = 0x07FF0000;
constexpr int kHandleKindMask = 0x78000000;
constexpr int kHandleSlotMask = 0xFFFF;
constexpr int kMaxCheckId = 2047;

constexpr int MakeHandle(int kind, int checkId, int slot) {
    return (kind << kHandleKindShift) | (checkId << kHandleCheckShift) | slot;
}
constexpr int HandleSlot(int handle) { return handle & kHandleSlotMask; }
constexpr int HandleKindOf(int handle) { return (handle & kHandleKindMask) >> kHandleKindShift; }

// Records with an `int* DeletedFlag` member let an owner learn that the
// record it made was deleted by someone else (shutdown, a mode change).
template <class Record, class = void>
struct HasDeletedFlag : std::false_type {};
template <class Record>
struct HasDeletedFlag<Record, std::void_t<decltype(std::declval<Record&>().DeletedFlag)>> : std::true_type {};

// Record must have an int member CheckId. Capacity fits in 16 bits.
template <class Record, int Kind, int Capacity>
struct HandleTable {
    static constexpr int kKind = Kind;
    static constexpr int kCapacity = Capacity;

    Record* slots[Capacity];
    int liveCount;
    int usedRange;  // one past the highest slot in use
    int nextCheckId;

    void Clear() { std::memset(this, 0, sizeof *this); }

    // The record a handle names, or null; the tests run in the common order.
    Record* Lookup(int handle) const {
        if (handle < 0) return nullptr;
        if (HandleKindOf(handle) != Kind) return nullptr;
        int slot = HandleSlot(handle);
        if (slot >= Capacity) return nullptr;
        Record* r = slots[slot];
        if (!r) return nullptr;
        if ((r->CheckId << kHandleCheckShift) != (handle & kHandleCheckMask)) return nullptr;
        return r;
    }
    // The record in the slot a handle names, without the kind or id test.
    Record* AtSlotOf(int handle) const {
        int slot = HandleSlot(handle);
        return slot < Capacity ? slots[slot] : nullptr;
    }
    bool Full() const { return liveCount >= Capacity; }

    // First empty slot below the used range, else the used range itself;
    // -1 when the table is full.
    int FreeSlotInRange() const {
        for (int i = 0; i < usedRange; ++i)
            if (!slots[i]) return i;
        return usedRange < Capacity ? usedRange : -1;
    }
    // First empty slot from 0, for tables that keep no used range.
    int FreeSlotFromZero() const {
        for (int i = 0; i < Capacity; ++i)
            if (!slots[i]) return i;
        return -1;
    }
    int TakeCheckId() {
        int id = nextCheckId;
        if (++nextCheckId > kMaxCheckId) nextCheckId = 0;
        return id;
    }
    // Puts a record whose CheckId is already set into a free slot. A record
    // that carries a deleted flag starts with none attached.
    int Place(int slot, Record* r) {
        if constexpr (HasDeletedFlag<Record>::value) r->DeletedFlag = nullptr;
        slots[slot] = r;
        ++liveCount;
        if (slot >= usedRange) usedRange = slot + 1;
        return MakeHandle(Kind, r->CheckId, slot);
    }
    // Empties a slot, telling the record's owner through its deleted flag;
    // the used range shrinks past every empty slot below it.
    void Vacate(int slot) {
        if constexpr (HasDeletedFlag<Record>::value) {
            if (slots[slot] && slots[slot]->DeletedFlag) *slots[slot]->DeletedFlag = 1;
        }
        slots[slot] = nullptr;
        --liveCount;
        if (slot == usedRange - 1) {
            while (usedRange > 0 && !slots[usedRange - 1]) --usedRange;
        }
    }
    // Registers the int an owner watches: 0 now, 1 once the record is
    // deleted. False for a handle that names no record.
    bool AttachDeletedFlag(int handle, int* flag) {
        static_assert(HasDeletedFlag<Record>::value, "the record has no deleted flag");
        Record* r = Lookup(handle);
        if (!r) return false;
        r->DeletedFlag = flag;
        if (flag) *flag = 0;
        return true;
    }
    int HandleOf(int slot) const { return MakeHandle(Kind, slots[slot]->CheckId, slot); }
};

}  // namespace movra
