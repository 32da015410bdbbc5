// The table of linked resources: filled before main() by the generated
// sources of movra_add_resources, read by FindResourceA and its partners.
#include "platform/resource/resource.h"

#include <map>
#include <utility>

namespace platform {

struct ResourceRecord {
    const void* data;
    size_t size;
};

namespace {

// Built on first use: the generated sources register from static
// constructors, in an order no one chooses.
std::map<std::pair<uintptr_t, int>, ResourceRecord>& Table() {
    static auto* table = new std::map<std::pair<uintptr_t, int>, ResourceRecord>;
    return *table;
}

}  // namespace

void RegisterResource(uintptr_t type, int id, const void* data, size_t size) {
    if (!data) return;
    Table().emplace(std::make_pair(type, id & 0xFFFF), ResourceRecord{data, size});
}

HRSRC FindResourceA(void*, uintptr_t name, uintptr_t type) {
    auto it = Table().find(std::make_pair(type, int(name & 0xFFFF)));
    return it == Table().end() ? nullptr : &it->second;
}

HGLOBAL LoadResource(void*, HRSRC resource) { return resource; }

const void* LockResource(HGLOBAL resource) { return resource ? resource->data : nullptr; }

uint32_t SizeofResource(void*, HRSRC resource) { return resource ? uint32_t(resource->size) : 0; }

}  // namespace platform

// The one entry point of the generated sources, which see no header of the
// library but this declaration of their own.
extern "C" void MovraRegisterResource(int type, int id, const void* data, size_t size) {
    platform::RegisterResource(uintptr_t(type), id, data, size);
}
