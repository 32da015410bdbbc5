// Resources a program links in: pictures and icons that the executable
// carries. Linux executables have no resource section, so a program's build
// turns each file into bytes of a generated source (movra_add_resources in
// cmake/MovraResources.cmake) whose start-up registers them here; the
// library then finds them by type and id as it would in its own module.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Resource types, by number.
enum : uintptr_t { RT_BITMAP = 2, RT_ICON = 3, RT_MENU = 4, RT_GROUP_ICON = 14 };

struct ResourceRecord;
using HRSRC = const ResourceRecord*;
using HGLOBAL = const ResourceRecord*;

// The resource of that type whose id is the name's low 16 bits; null when
// none is registered. Any module (null included) means the executable.
HRSRC FindResourceA(void* module, uintptr_t name, uintptr_t type);
// Registered resources stay loaded for the whole run.
HGLOBAL LoadResource(void* module, HRSRC resource);
// The resource's bytes (null for a null handle); they are never freed.
const void* LockResource(HGLOBAL resource);
uint32_t SizeofResource(void* module, HRSRC resource);

// Registers a resource by its type and id (low 16 bits). The bytes are the
// caller's and must live as long as the program; a type and id registered
// again keep the first bytes. The generated sources call this through its
// C name, MovraRegisterResource.
void RegisterResource(uintptr_t type, int id, const void* data, size_t size);

}  // namespace platform
