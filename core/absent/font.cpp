// Stand-ins for the font subsystem and the debug console drawn with it while
// they are not built: no fonts exist, nothing can be measured or drawn.
#include "core/subsystem_hooks.h"

int StartUpFontSystem(void) { return 0; }
int ShutDownFontSystem(void) { return 0; }
int RecreateAllFontHandles(void) { return 0; }
int CreateFontToHandle(const char*, int, int, int, int, int, int) { return -1; }
int ReleaseFontHandle(int) { return -1; }
int AttachFontDeletedFlag(int, int* flag) {
    if (flag) *flag = 0;
    return 0;
}
int SyncDefaultFont(void) { return 0; }
int QueryDefaultFontHandle(void) { return -1; }
int QueryDefaultFontSize(void) { return -1; }
int IsFontHandleValid(int) { return 0; }
FontHandleRecord* GetFontHandleRecord(int) { return nullptr; }
int QueryFontHandleParams(char*, int*, int*, int) { return -1; }
int SetDefaultFontSizeThick(const char*, int, int) { return -1; }
int PrepareFontCacheSurfaces(int) { return -1; }
int MeasureStringWithFont(const char*, int, int, int) { return 0; }
int IsShiftJisLeadByte(const unsigned char* byte) {
    return byte && ((*byte >= 0x81 && *byte <= 0x9F) || (*byte >= 0xE0 && *byte <= 0xFC)) ? 1 : 0;
}
int StartUpDebugConsole(void) { return -1; }
int ShutDownDebugConsole(void) { return 0; }
