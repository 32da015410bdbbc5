// What the Direct3D back end (graphics/direct3d/) lets the others call
// beyond its half of the back-end table. Called by the graphics core, the
// fonts and the movie player.
#pragma once
#include "movra.h"

namespace platform {
struct PixelFormat;
}
struct GraphRecord;
struct MovieHandleRecord;

int StartUpDirect3D(void);
int ShutDownDirect3D(void);
int ReleaseDirect3DObject(void);
int AcquireDirect3DObject(void);
int FlushVertexBatch(void);
int EndCurrentScene(void);
int CreateD3DZBuffer(void);
int ReleaseD3DZBuffer(void);
void* GetCurrentD3DDevice(void);
int SetNormalizeNormals(int flag);
int SetTextureAddressMode(int mode);
// Texture and Z-buffer formats chosen at Direct3D start-up (null while
// Direct3D has not chosen them; the Z format has a 16-bit default).
const platform::PixelFormat* GetTexturePixelFormatByIndex(int index);
const ColorFormat* GetTextureColorFormatByIndex(int index);
const platform::PixelFormat* GetZBufferPixelFormat(void);
// The 16-bit texture format a font's texture cache uses for (alpha channel,
// alpha test): 0 and the format, or -1 while Direct3D has chosen none.
int GetFontTextureColorFormat(int alphaChannel, int alphaTest, ColorFormat* out);
// Copies a movie's current frame into the texture pieces of a Direct3D
// graph; -1 when the frame cannot be read.
int UploadMovieFrameToTextures(MovieHandleRecord* movie, GraphRecord* graph);
