// A new record for one of the graphics core's handle tables: zeroed memory
// for the free slot the table's own order picked, or the reason there is
// none written to the log.
#pragma once
#include <cstdlib>

#include "core/handle_table.h"
#include "movra.h"

// Null once the log says why: `full` when the table holds its capacity,
// `noMemory` when there is no free slot or no memory for the record.
template <class Record, int Kind, int Capacity>
Record* NewTableRecord(const movra::HandleTable<Record, Kind, Capacity>& table, int slot, const char* full,
                       const char* noMemory) {
    if (table.Full()) {
        WriteAppLog(full);
        return nullptr;
    }
    auto* r = static_cast<Record*>(std::calloc(1, sizeof(Record)));
    if (slot < 0 || !r) {
        std::free(r);
        WriteAppLog(noMemory);
        return nullptr;
    }
    return r;
}
