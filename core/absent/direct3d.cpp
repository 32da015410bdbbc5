// Stand-ins for the Direct3D back end while it is not built: Direct3D never
// runs, so every operation reports that and the software path draws.
#include "core/subsystem_hooks.h"

int StartUpDirect3D(void) { return -1; }
int ShutDownDirect3D(void) { return -1; }
int ReleaseDirect3DObject(void) { return -1; }
int AcquireDirect3DObject(void) { return 0; }
int FlushVertexBatch(void) { return -1; }
int EndCurrentScene(void) { return -1; }
int CreateD3DZBuffer(void) { return 0; }
int ReleaseD3DZBuffer(void) { return 0; }
void* GetCurrentD3DDevice(void) { return nullptr; }
