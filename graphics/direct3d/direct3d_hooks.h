// What the Direct3D back end (graphics/direct3d/) lets the others call
// beyond its half of the back-end table. Called by the graphics core, the
// fonts and the movie player.
#pragma once
#include "movra.h"

namespace platform {
struct PixelFormat;
struct RECT;
}  // namespace platform
struct GraphRecord;
struct SurfaceCreateFormat;
struct MovieFrameSource;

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
// The entry a texture of this creation format is made in: plain whenever it
// can be drawn to, else alpha channel, else alpha test, else plain; 32-bit
// unless the depth is 16.
const platform::PixelFormat* SelectTexturePixelFormat(const SurfaceCreateFormat* format);
const ColorFormat* SelectTextureColorFormat(const SurfaceCreateFormat* format);
// The same from four flags (a non-zero `bits32` asks for the 32-bit entry).
const platform::PixelFormat* GetTexturePixelFormat(int alphaChannel, int alphaTest, int bits32, int drawValid);
const ColorFormat* GetTextureColorFormat(int alphaChannel, int alphaTest, int bits32, int drawValid);
const platform::PixelFormat* GetZBufferPixelFormat(void);
// Copies the pixels along each chosen edge of `rect` one pixel outward, and
// the corner pixel beside two chosen adjacent edges; 2- and 4-byte pixels
// only, an empty rectangle does nothing. 0.
int ExtendTextureEdges(void* pixels, int pitch, const platform::RECT* rect, int bytesPerPixel, int left, int right,
                       int top, int bottom);
// Whether a texture piece of a Direct3D graph has lost its surface (a lock of
// a lost one would end the program).
bool GraphTextureLost(const GraphRecord* graph);
// Copies a movie's current frame into the texture pieces of a Direct3D
// graph; -1 when the frame cannot be read.
int UploadMovieFrameToTextures(MovieFrameSource* movie, GraphRecord* graph);
