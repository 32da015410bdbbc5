// Stand-ins for the Direct3D back end while it is not built: Direct3D never
// runs, so every operation reports that and the software path draws.
#include "graphics/direct3d/direct3d_hooks.h"
#include "platform/display/display.h"

int StartUpDirect3D(void) { return -1; }
int ShutDownDirect3D(void) { return -1; }
int ReleaseDirect3DObject(void) { return -1; }
int AcquireDirect3DObject(void) { return 0; }
int FlushVertexBatch(void) { return -1; }
int EndCurrentScene(void) { return -1; }
int CreateD3DZBuffer(void) { return 0; }
int ReleaseD3DZBuffer(void) { return 0; }
void* GetCurrentD3DDevice(void) { return nullptr; }
const platform::PixelFormat* GetTexturePixelFormatByIndex(int) { return nullptr; }
const ColorFormat* GetTextureColorFormatByIndex(int) { return nullptr; }
// Z buffers of drawable surfaces work without Direct3D: a plain 16-bit depth.
const platform::PixelFormat* GetZBufferPixelFormat(void) {
    static const platform::PixelFormat z16 = {sizeof(platform::PixelFormat), platform::DDPF_ZBUFFER,
                                              0, 16, 0, 0xFFFF, 0, 0};
    return &z16;
}
int SetNormalizeNormals(int) { return -1; }
int SetTextureAddressMode(int) { return -1; }
// No Direct3D graph exists to take a movie's frames.
int UploadMovieFrameToTextures(MovieHandleRecord*, GraphRecord*) { return -1; }
