// System services of the platform layer: memory status, the system version
// record, COM initialisation, dynamic libraries and message hooks, the
// instance lock behind the double-start check, and the DirectX presence
// probes that this platform answers itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/window/window.h"

namespace platform {

struct MEMORYSTATUS {
    uint32_t dwLength;
    uint32_t dwMemoryLoad;
    uint64_t dwTotalPhys;
    uint64_t dwAvailPhys;
    uint64_t dwTotalPageFile;
    uint64_t dwAvailPageFile;
    uint64_t dwTotalVirtual;
    uint64_t dwAvailVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);

enum : uint32_t { VER_PLATFORM_WIN32s = 0, VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2 };
struct OSVERSIONINFOA {
    uint32_t dwOSVersionInfoSize;  // 148
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformId;
    char szCSDVersion[128];
};
// Linux is none of the systems the library knows by number: it answers as a
// platform of its own (id 3) with the kernel's version and name.
bool GetVersionExA(OSVERSIONINFOA* info);

// COM: results as the library expects them (S_OK 0, S_FALSE 1 when this
// thread had already initialised it).
long CoInitialize(void* reserved);
void CoUninitialize();
bool IsComInitialized();

// Dynamic libraries: real shared objects through dlopen, plus the modules
// this platform layer provides itself (see DirectX probes).
HMODULE LoadLibraryA(const char* name);
void* GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
bool UnhookWindowsHookEx(HHOOK hook);

// The double-start check: one lock per window class name, shared by every
// process of the same user and scope, claimed atomically and released by
// the kernel when its holder dies. The scope is MOVRA_INSTANCE_SCOPE
// ("process" makes every process its own scope), else the user's.
// Returns true when this process now holds the lock, false when another
// process holds it.
bool ClaimWindowClassLock(const char* className);
void ReleaseWindowClassLock(const char* className);

// DirectX presence probes, one per rung of the version ladder: what this
// platform layer offers of each interface. True when present.
namespace directx_probe {
bool CreateDirectDraw();  // DDRAW.DLL DirectDrawCreate
bool QueryDirectDraw2();
bool HasDirectInput();         // DINPUT.DLL DirectInputCreateA
bool CreatePrimarySurface3();  // cooperative level, primary surface, surface 3
bool QuerySurface4();
bool CreateDirectMusic();
bool CreateDirectDraw7();  // DirectDrawCreateEx with IDirectDraw7
void ReleaseAll();
}  // namespace directx_probe

}  // namespace platform
