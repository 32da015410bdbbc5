// WriteSystemReport: library version, system version, the DirectX ladder
// and the processor, written to the log at start-up. A DirectX below 7 ends
// the process with a message box.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "core/window_state.h"
#include "movra.h"
#include "platform/system/clock.h"
#include "platform/system/system.h"

using movra::core::CoreState;
namespace pf = platform;

namespace {

// The systems the report names, by platform and version (-1: any), with the
// first letter of the service text that adds a suffix to the name, and the
// code kept for the system.
struct SystemName {
    uint32_t platform;
    int major, minor;
    const char* name;
    // Zero turns the suffix off; otherwise the suffix is written only when the service text begins
    // with this letter, so a 95 system whose service text starts with 'C' logs "95OSR2".
    char serviceLetter;
    const char* serviceSuffix;
    int code;
};

// Entries are tried in order and the first match wins. For platform NT with version 5.1 the "XP"
// entry matches and osCode becomes 0x107. A system that matches no entry logs no name and leaves
// osCode as it was.
const SystemName kSystemNames[] = {
    {pf::VER_PLATFORM_WIN32s, -1, -1, "Windows3.1", 0, nullptr, 0},
    {pf::VER_PLATFORM_WIN32_WINDOWS, -1, 0, "95", 'C', "OSR2", 1},
    {pf::VER_PLATFORM_WIN32_WINDOWS, -1, 10, "98", 'A', "SE", 2},
    {pf::VER_PLATFORM_WIN32_WINDOWS, -1, 90, "Me", 0, nullptr, 3},
    {pf::VER_PLATFORM_WIN32_NT, 3, -1, "NT 3.51", 0, nullptr, 0x104},
    {pf::VER_PLATFORM_WIN32_NT, 4, -1, "NT 4.0", 0, nullptr, 0x105},
    {pf::VER_PLATFORM_WIN32_NT, 5, 0, "2000", 0, nullptr, 0x106},
    {pf::VER_PLATFORM_WIN32_NT, 5, 1, "XP", 0, nullptr, 0x107},
};

// A negative wanted value matches every version: -1 matches 3 or 90, while 10 matches only 10.
bool VersionMatches(int wanted, uint32_t version) { return wanted < 0 || version == uint32_t(wanted); }

void ReportSystem() {
    auto& st = CoreState();
    WriteAppLog("ＯＳ  Windows");
    pf::OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    pf::GetVersionExA(&v);
    const char* csd = v.szCSDVersion;
    for (const SystemName& n : kSystemNames) {
        if (v.dwPlatformId != n.platform || !VersionMatches(n.major, v.dwMajorVersion) ||
            !VersionMatches(n.minor, v.dwMinorVersion))
            continue;
        WriteAppLog(n.name);
        if (n.serviceLetter && csd[0] == n.serviceLetter) WriteAppLog(n.serviceSuffix);
        st.osCode = n.code;
        break;
    }
    WriteAppLogFormat(" ( Build %d %s )", int(v.dwBuildNumber), csd);
}

// Climbs one step at a time, and only while every earlier step succeeded. It returns the last
// level reached as major<<16 | minor<<8, so a system that passes the DirectMusic probe but fails
// DirectDrawCreateEx returns 0x60100, which is logged as 6.1. A missing DDRAW.DLL fails the first
// step and gives 0.
int DirectXLadder() {
    int version = 0;
    pf::HMODULE ddraw = pf::LoadLibraryA("DDRAW.DLL");
    bool ok = ddraw && pf::GetProcAddress(ddraw, "DirectDrawCreate") && pf::directx_probe::CreateDirectDraw();
    if (ok) version = 0x10000;
    if (ok && (ok = pf::directx_probe::QueryDirectDraw2())) version = 0x20000;
    if (ok) {
        pf::HMODULE dinput = pf::LoadLibraryA("DINPUT.DLL");
        ok = dinput && pf::GetProcAddress(dinput, "DirectInputCreateA");
        if (dinput) pf::FreeLibrary(dinput);
        if (ok) version = 0x30000;
    }
    if (ok && (ok = pf::directx_probe::CreatePrimarySurface3())) version = 0x50000;
    if (ok && (ok = pf::directx_probe::QuerySurface4())) version = 0x60000;
    pf::directx_probe::ReleaseAll();
    if (ok) {
        // The DirectMusic probe gets its own COM initialisation, paired with CoUninitialize,
        // because this runs before StartUpCom in the start-up.
        pf::CoInitialize(nullptr);
        ok = pf::directx_probe::CreateDirectMusic();
        pf::CoUninitialize();
        if (ok) version = 0x60100;
    }
    if (ok) {
        ok = pf::GetProcAddress(ddraw, "DirectDrawCreateEx") && pf::directx_probe::CreateDirectDraw7();
        pf::directx_probe::ReleaseAll();
        if (ok) version = 0x70000;
    }
    // DDRAW.DLL stays loaded until here because the DirectDraw 7 step still looks up
    // DirectDrawCreateEx in it.
    if (ddraw) pf::FreeLibrary(ddraw);
    if (ok) {
        // The last two steps only test that the module loads.
        pf::HMODULE d3d8 = pf::LoadLibraryA("D3D8.DLL");
        ok = d3d8 != nullptr;
        if (d3d8) pf::FreeLibrary(d3d8);
        if (ok) version = 0x80000;
    }
    if (ok) {
        pf::HMODULE dpnh = pf::LoadLibraryA("dpnhpast.dll");
        ok = dpnh != nullptr;
        if (dpnh) pf::FreeLibrary(dpnh);
        if (ok) version = 0x80100;
    }
    return version;
}

void ReportProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) {
        WriteAppLog("ＣＰＵＩＤ命令は使えません\n");
        return;
    }
    // Leaf 0 returns the vendor text in EBX, EDX and ECX, in that order. Each 4-byte piece gets a
    // fifth zero byte so it can be logged on its own.
    char vendor[3][5] = {};
    std::memcpy(vendor[0], &b, 4);
    std::memcpy(vendor[1], &d, 4);
    std::memcpy(vendor[2], &c, 4);
    unsigned a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    __get_cpuid(1, &a1, &b1, &c1, &d1);
    // In leaf 1, EDX bit 4 reports the time-stamp counter and bit 23 reports MMX.
    bool tsc = (d1 >> 4) & 1, mmx = (d1 >> 23) & 1;
    char name[49] = {};
    unsigned maxExt = __get_cpuid_max(0x80000000u, nullptr);
    // The 48-byte brand name is read from leaves 0x80000002 to 0x80000004 only when the extended
    // range reaches them; otherwise name stays empty and no name line is written.
    if (maxExt >= 0x80000004u) {
        for (unsigned i = 0; i < 3; ++i) {
            unsigned r[4];
            __get_cpuid(0x80000002u + i, &r[0], &r[1], &r[2], &r[3]);
            std::memcpy(name + i * 16, r, 16);
        }
    }
    // Counts cycles across a 500 ms busy wait, and the unsigned difference survives a wrap of the
    // millisecond counter. For example, 1,000,000,000 cycles divided by 500,000 gives 2000 MHz.
    if (tsc) {
        uint64_t t0 = pf::ReadCycleCounter();
        uint32_t begin = uint32_t(GetMsCounter(0));
        while (uint32_t(GetMsCounter(0)) - begin < 500) {}
        uint64_t t1 = pf::ReadCycleCounter();
        WriteAppLogFormat("ＣＰＵ動作速度：%dMHz", int(int64_t(t1 - t0) / 500000));
    }
    WriteAppLog(mmx ? "ＭＭＸ命令を使用します\n" : "ＭＭＸは使えません\n");
    WriteAppLog("ＣＰＵベンダ：");
    for (auto& part : vendor) WriteAppLog(part);
    WriteAppLog("\n");
    if (name[0]) {
        WriteAppLog("ＣＰＵ名：");
        WriteAppLog(name);
        WriteAppLog("\n");
    }
#else
    WriteAppLog("ＣＰＵＩＤ命令は使えません\n");
#endif
}

}  // namespace

// Writes the report as an indented block and keeps the DirectX level in CoreState. Below 0x70000
// the process ends with exit code -1 after the message box, so StartUpLibrary does not go on; a
// level of 0 chooses the not-installed text.
int WriteSystemReport(void) {
    auto& st = CoreState();
    WriteAppLog("システムの情報を出力します\n");
    IndentAppLog();
    WriteAppLog("ＭＯＶＲＡ Ver2.14f");
    WriteAppLog("\n");
    ReportSystem();
    st.directxVersion = DirectXLadder();
    WriteAppLogFormat("ＤｉｒｅｃｔＸ　Ver%d.%d以上", st.directxVersion >> 16, (st.directxVersion >> 8) & 0xFF);
    ReportProcessor();
    OutdentAppLog();
    if (st.directxVersion < 0x70000) {
        pf::MessageBoxA(nullptr,
                        st.directxVersion == 0 ? "DirectX がインストールされていないのでここで終了します"
                                               : "DirectX バージョン 7 以前なのでソフトを起動することが出来ません",
                        "エラー", pf::MB_OK);
        std::exit(-1);
    }
    return 0;
}
