// Memory status through sysinfo, the version record from uname, COM
// initialisation bookkeeping, dynamic libraries, and the DirectX probes this
// platform answers itself (it provides the DirectDraw 7 level of interfaces,
// the DirectInput and DirectMusic ones, and none of the later libraries).
#include "platform/system/system.h"

#include <dlfcn.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

void GlobalMemoryStatus(MEMORYSTATUS* s) {
    if (!s) return;
    struct sysinfo si {};
    sysinfo(&si);
    // sysinfo counts memory in units of mem_unit; a unit of 0 is treated as 1.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    s->dwLength = sizeof *s;
    s->dwTotalPhys = uint64_t(si.totalram) * unit;
    // Buffer RAM is counted as available together with free RAM.
    s->dwAvailPhys = (uint64_t(si.freeram) + uint64_t(si.bufferram)) * unit;
    s->dwTotalPageFile = uint64_t(si.totalswap) * unit;
    s->dwAvailPageFile = uint64_t(si.freeswap) * unit;
    s->dwTotalVirtual = s->dwTotalPhys + s->dwTotalPageFile;
    s->dwAvailVirtual = s->dwAvailPhys + s->dwAvailPageFile;
    // Load is the share not available: 8 GiB total with 2 GiB available gives 100 - 25 = 75.
    s->dwMemoryLoad = s->dwTotalPhys ? uint32_t(100 - s->dwAvailPhys * 100 / s->dwTotalPhys) : 0;
}

bool GetVersionExA(OSVERSIONINFOA* info) {
    // The caller must set dwOSVersionInfoSize to at least the structure's size.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) return false;
    struct utsname u {};
    uname(&u);
    unsigned major = 0, minor = 0, build = 0;
    // The release is read as major.minor.build; any field sscanf cannot parse stays 0.
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = 3;
    // Each part is capped at 60 bytes, and snprintf truncates to the field.
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%.60s %.60s", u.sysname, u.release);
    return true;
}

namespace {
int g_comCount = 0;
}

// Nested calls are counted: the first returns 0 and later ones return 1. Each CoUninitialize
// undoes one.
long CoInitialize(void*) { return g_comCount++ == 0 ? 0 : 1; }
void CoUninitialize() {
    if (g_comCount > 0) --g_comCount;
}
bool IsComInitialized() { return g_comCount > 0; }

namespace {

// Modules the platform layer itself provides; their exports are only
// answered for presence.
struct BuiltinModule {
    const char* name;
    // Null-padded; the table holds at most three names.
    const char* exports[3];
} const kBuiltins[] = {
    {"DDRAW.DLL", {"DirectDrawCreate", "DirectDrawCreateEx", nullptr}},
    {"DINPUT.DLL", {"DirectInputCreateA", nullptr, nullptr}},
};

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

void BuiltinExport() {}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
    if (!name) return nullptr;
    for (const auto& m : kBuiltins)
        if (SameName(m.name, name)) return const_cast<BuiltinModule*>(&m);
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    for (const auto& m : kBuiltins)
        if (module == &m) {
            for (const char* e : m.exports)
                if (e && std::strcmp(e, name) == 0) return reinterpret_cast<void*>(&BuiltinExport);
            return nullptr;
        }
    // Any other handle is assumed to come from dlopen.
    return dlsym(module, name);
}

bool FreeLibrary(HMODULE module) {
    if (!module) return false;
    // Built-in modules are never unloaded; freeing one always succeeds.
    for (const auto& m : kBuiltins)
        if (module == &m) return true;
    return dlclose(module) == 0;
}

// Any non-null hook counts as removed.
bool UnhookWindowsHookEx(HHOOK hook) { return hook != nullptr; }

namespace directx_probe {
// Each probe reports success, and ReleaseAll has nothing to release.
bool CreateDirectDraw() { return true; }
bool QueryDirectDraw2() { return true; }
bool HasDirectInput() { return true; }
bool CreatePrimarySurface3() { return true; }
bool QuerySurface4() { return true; }
bool CreateDirectMusic() { return true; }
bool CreateDirectDraw7() { return true; }
void ReleaseAll() {}
}  // namespace directx_probe

}  // namespace platform
