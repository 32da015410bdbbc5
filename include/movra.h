/* movra.h - the one public header of the Movra game library.
 *
 * A flat interface of plain functions over integer handles. Results: 0 on
 * success, -1 on failure; creating functions return a handle or -1.
 * Every string is Shift-JIS (code page 932).
 *
 * The header is divided into one section per subsystem; each section is
 * kept by the people working on that subsystem.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* ===== Library core ======================================================= */

/* Window handles and the window procedure's arguments, as the platform's
 * window system hands them out (opaque to programs). */
typedef void* WindowHandle;
typedef intptr_t (*WindowHookFunc)(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);

/* Data-file functions: every file the library reads itself goes through them. */
struct DataFileFuncs {
    void* (*Open)(const char* path);
    int (*Close)(void* handle);
    long (*Tell)(void* handle);
    int (*Seek)(void* handle, long offset, int origin);
    size_t (*Read)(void* buffer, size_t size, size_t count, void* handle);
    int (*Eof)(void* handle);
    int (*SetDirectory)(const char* path);
    int (*GetDirectory)(char* buffer); /* 260 bytes */
};

/* Stream operations over an opaque stream pointer. */
struct StreamOps {
    long (*Tell)(void* stream);
    int (*Seek)(void* stream, long offset, int origin);
    size_t (*Read)(void* buffer, size_t size, size_t count, void* stream);
    int (*Eof)(void* stream);
    int (*Close)(void* stream);
};

struct MemoryStream {
    const unsigned char* data; /* not owned */
    int size;
    int position;
    signed char eof;
};

/* Start-up and shutdown. */
int StartUpLibrary(void);
int ShutDownLibrary(void);
int StartUpCom(void);
int ShutDownCom(void);

/* Log and fatal exit. */
int ResetAppLog(void);
int WriteAppLog(const char* text);
int WriteAppLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
int IndentAppLog(void);
int OutdentAppLog(void);
int SetAppLogTimeStamp(int flag);
int EnableAppLog(int flag);
[[noreturn]] void FatalErrorExit(const char* text);
[[noreturn]] void FatalErrorExitFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Main window. */
int CreateMainWindow(void);
int DestroyMainWindow(void);
int FitWindowToScreen(void);
int OnClientMoved(intptr_t position);
int StoreWindowDrawArea(const int* rect); /* left, top, right, bottom */
int PaintWindowBackground(void* dc);
void ForceForegroundWindow(WindowHandle window, int topmost);
int GetClientScreenRect(int* rect); /* left, top, right, bottom */
int IsAppActive(void);
int IsAppInForeground(void);
WindowHandle GetLibraryWindow(void);
void* GetAppInstance(void);
int IsWindowedMode(void);
int GetDesktopMode(int* width, int* height, int* bits);
int IsMouseCursorShown(void);
int GetRunInBackground(void);
int GetLibraryVersionInfo(int* library, int* directx, int* os);
int GetCpuMMXFlag(void);
int IsCloseRequested(void);
int HasWindowRegion(void);
intptr_t MainWindowProc(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);

/* Message pump and waits. */
int PumpMessages(void);
int PumpMessagesFor(int milliseconds);
int WaitForKeyPress(void);

/* Window settings and services (many may be made before start-up). */
int SetRunInBackground(int flag);
int SetDoubleStartAllowed(int flag);
int SetUserWindowHook(WindowHookFunc hook);
int SetWindowInitialPosition(int x, int y);
int SetNoGraphicsMode(int flag);
int SetDialogWindow(WindowHandle window);
int SetWindowCaption(const char* text);
int SetWindowIconResource(int id);
int SetWindowStyleIndex(int index);
int SetAltEnterToggle(int flag, void (*callback)(int), int argument);
int AddExtraMessageWindow(WindowHandle window);
int RemoveExtraMessageWindow(WindowHandle window);
int SetDropFilesAccepted(int flag);
int ClearDroppedFiles(void);
int GetDroppedFileCount(void);
int GetLastDroppedFileName(char* buffer);
int GetMousePosition(int* x, int* y);
int SetMousePosition(int x, int y);
int GetMouseButtons(void);
int TakeMouseWheelCount(void);
int ChangeWindowMode(int flag);
int SetWindowedFlag(int flag);
int ApplyWindowStyle(void);
int SetMainWindowMenu(int menuId, void (*callback)(int));
int SetMenuShown(int flag);
int SetMouseCursorShown(int flag);
int SetSystemKeyBlocking(int flag, const char* libraryPath);
int SetWindowBackgroundImage(const char* file);
int SetWindowRegionFromImageFile(const char* file);
void* CreateRegionFromImageBits(int width, int height, const void* pixels, int pitch, int bytesPerPixel);

/* Time counters and random numbers. */
int GetMsCounter(int unused);
int64_t GetUsCounter(int unused);
int GetLocalDate(int* out); /* year, month, day, hour, minute, second */
void SeedMersenneTwister(uint32_t seed);
int SeedRandom(uint32_t seed);
uint32_t NextMersenneWord(void);
int RandomUpTo(int max);

/* System report. */
int WriteSystemReport(void);

/* Data-file functions and streams. */
int SetDataFileFuncs(const DataFileFuncs* table);
int IsDataFileFuncsDefault(void);
void* OpenDataFile(const char* path);
int CloseDataFile(void* handle);
long TellDataFile(void* handle);
int SeekDataFile(void* handle, long offset, int origin);
size_t ReadDataFile(void* buffer, size_t size, size_t count, void* handle);
int IsDataFileEof(void* handle);
int SetDataDirectory(const char* path);
int GetDataDirectory(char* buffer);
const StreamOps* GetFileStreamOps(void);
const StreamOps* GetMemoryStreamOps(void);
MemoryStream* OpenMemoryStream(const void* data, int size);
int CloseMemoryStream(void* stream);
long TellMemoryStream(void* stream);
int SeekMemoryStream(void* stream, long offset, int origin);
size_t ReadMemoryStream(void* buffer, size_t size, size_t count, void* stream);
int EofMemoryStream(void* stream);
size_t WriteMemoryStream(const void* buffer, size_t size, size_t count, void* stream);

/* Tracked allocator. The 64-byte header in front of every block, laid out
 * for 64-bit pointers: file 16, number 2, line 2, size 4, previous 8 and
 * next 8 (40 bytes), then a 24-byte integrity copy: byte i of it is byte i of
 * the header XOR byte 24 + i % 16 (the pointers), so damage anywhere in the
 * 64 bytes shows. */
struct MemoryBlockHeader {
    char file[16];
    uint16_t number;
    uint16_t line;
    int32_t size;
    MemoryBlockHeader* previous;
    MemoryBlockHeader* next;
    unsigned char copy[24];
};
void* TrackedAlloc(size_t size, const char* file, int line);
void* TrackedCalloc(size_t size, const char* file, int line);
void* TrackedRealloc(void* pointer, size_t size, const char* file, int line);
void TrackedFree(void* pointer);
int SetTrackedAllocTraceSize(int size);
int SetTrackedAllocTraceAll(int flag);
int SetTrackedAllocPrintTotals(int flag);
int SetTrackedAllocCheckAll(int flag);
int GetTrackedAllocTotalSize(void);
int GetTrackedAllocCount(void);
int DumpTrackedAllocs(void);
int CheckTrackedAllocs(void);
int PrintTrackedBlock(const MemoryBlockHeader* header);
int PrintTrackedAllocTotals(void);
int CheckTrackedBlock(const MemoryBlockHeader* header);
int SealTrackedBlockHeader(MemoryBlockHeader* header);

/* ===== end Library core =================================================== */

/* ===== Graphics core ====================================================== */

/* How a pixel value is laid out. An absent channel has width, shift and mask 0. */
struct ColorFormat {
    uint8_t BitsPerPixel;
    uint8_t BytesPerPixel;
    uint8_t RedWidth, GreenWidth, BlueWidth, AlphaWidth;
    uint8_t RedShift, GreenShift, BlueShift, AlphaShift;
    uint32_t RedMask, GreenMask, BlueMask, AlphaMask;
};

/* A decoded picture in memory; the holder owns `pixels` (malloc). */
struct GraphImage {
    ColorFormat format;
    int width;
    int height; /* never negative */
    int pitch;  /* bytes from one row to the next */
    void* pixels;
};

/* What an image reader reads from: a stream and its operations. */
struct ImageSource {
    StreamOps ops;
    void* stream;
};

/* Colours: pixel values of the screen's format (palette index at 8 bits). */
int RgbToScreenColor(int r, int g, int b);
int ScreenColorToRgb(int value, int* r, int* g, int* b);

/* ---- Graph handles, draw state, front end, masks (graph tables) ---------- */

struct Matrix4;

/* Vertices of the primitive operations. */
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse; /* 0xAARRGGBB */
    float u, v;
};
struct ScreenColorVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
};
struct WorldVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    float u, v;
};
/* Point and line arrays: colours are pixel values of the screen's format; the
 * last value is the Direct3D half's alpha, read from its low 8 bits. */
struct PointRecord {
    int x, y, color, extra;
};
struct LineRecord {
    int x1, y1, x2, y2, color, extra;
};
/* A light and a material in the layout the Direct3D half takes. */
struct ColorValue4 {
    float r, g, b, a;
};
struct LightParams {
    int type; /* 1 point, 2 spot, 3 directional */
    ColorValue4 diffuse, specular, ambient;
    float position[3], direction[3];
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
struct MaterialParams {
    ColorValue4 diffuse, ambient, specular, emissive;
    float power;
};

/* Graphics manager and graph handles. */
int StartUpGraphics(void);
int ShutDownGraphics(void);
int CreateGraphHandle(int width, int height, int allow3D, int alphaChannel);
int CreateBlankGraph(int width, int height);
int CreateBlankGraphNo3DFlag(int width, int height, int no3D);
int DeleteGraphHandle(int graph, int logFlag);
int DeleteGraphNoLog(int graph);
int SetGraphDeletedFlag(int graph, int* flag);
int DeleteAllGraphHandles(int logFlag);
int GetHandleSlotIndex(int handle);
int RestoreGraphHandle(int graph);
int RestoreAllGraphHandles(void);
int RestoreGraphSurfaces(void);
int IsGraphicsStarted(void);

/* Draw state. */
int ChangeDrawMode(int mode);
int ChangeBlendMode(int mode, int param);
int ChangeBrightColor(int red, int green, int blue);
int ChangeDrawScreen(int target);
int ChangeDrawArea(int x1, int y1, int x2, int y2);
int ChangeWorldMatrix(const Matrix4* matrix);
int ChangeViewMatrix(const Matrix4* matrix);
int ChangeProjectionMatrix(const Matrix4* matrix);
int ChangeLight(int index, const LightParams* light);
int EnableLightIndex(int index, int on);
int ChangeDrawMaterial(const MaterialParams* material);
int ChangeCullingFlag(int flag);
int ChangeAmbientColor(int color);
int ChangeUse3DFlag(int flag);
int ChangeDrawDisabledFlag(int flag);
int ChangeTransparentColor(int red, int green, int blue);
int GetTransparentColor(int* red, int* green, int* blue);
int SetTransColorFromCornerFlag(int flag);
int SetNewGraphColorBitDepth(int bits);
int GetNewGraphColorBitDepth(void);
int QueryNewGraphColorBitDepth(void);
int SetNewGraphDrawValidFlag(int flag);
int SetNewGraphAlphaChFlag(int flag);
int GetNewGraphAlphaChFlag(void);
int QueryNewGraphAlphaChFlag(void);
int SetNewGraphAlphaTestFlag(int flag);
int GetNewGraphAlphaTestFlag(void);
int QueryNewGraphAlphaTestFlag(void);
int StoreNewGraphSystemMemFlag(int flag);
int GetNewGraphSystemMemFlag(void);
int StoreNewGraphAlphaTestFlag(int flag);
int StoreNewGraphDrawValidFlag(int flag);
int StoreNewGraphColorBitDepth(int bits);
int StoreNewGraphAlphaChFlag(int flag);
int SetNewGraphVideoMemFlag(int flag);
int GetNewGraphVideoMemFlag(void);
int ChangeDitherFlag(int flag);
int GetDitherFlag(void);
int SetDIB16BitUseFlag(int flag);
int GetBlendMode(int* mode, int* param);
int GetBrightColor(int* red, int* green, int* blue);
int GetDrawScreenHandle(void);
int GetDrawAreaRect(int* rect); /* left, top, right, bottom */
int GetScreenSizeAndDepth(int* width, int* height, int* bitsPerPixel);
int CopyViewMatrix(Matrix4* out);
int CopyWorldMatrix(Matrix4* out);
int CopyProjectionMatrix(Matrix4* out);
int CanUseDirect3D(void);
int SetGraphRestoreHandler(void (*handler)(void));
int HasGraphRestoreHandler(void);
int ClipRect(int* rect, const int* bounds); /* left, top, right, bottom each */
ScreenVertex* BuildDrawVertex(ScreenVertex* out, float x, float y, float z, float rhw, int red, int green, int blue,
                              int alpha, float u, float v);
int MarkGraphsLostAndRestore(void);
int SetupDefaultCamera3D(void);
/* Direct3D drawing switches: the vertex batch, one texture per graph side
 * where it fits, the stage 0 texture, lighting, shading, perspective-correct
 * texturing and the depth test. */
int SetVertexBatching(int flag);
int SetTextureDivision(int flag);
void SetGraphTexture(int graph);
int SetLighting(int flag);
int SetShadeMode(int mode);
int SetTexturePerspective(int flag);
int SetZBufferEnable(int flag);
int SetModiGraphTriangleMode(int flag);

/* Drawing front end for graphs. */
int DrawGraph(int x, int y, int graph, int trans);
int DrawExtendGraph(int x1, int y1, int x2, int y2, int graph, int trans);
int DrawRotaGraph(int x, int y, double scale, double angle, int graph, int trans, int turn);
int DrawRotaGraphPivot(int x, int y, int cx, int cy, double scale, double angle, int graph, int trans, int turn);
int DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph, int trans);
int DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int graph,
                       int trans);
int DrawChipMap(int x, int y, int xNum, int yNum, const int* map, int mapPitch, int chipCount, const int* chips,
                int trans);
int DrawChipMapWindow(int mapWidth, int mapHeight, const int* map, int chipCount, const int* chips, int trans,
                      int firstX, int firstY, int cellsAcross, int cellsDown, int x, int y);
int DrawTiledGraph(int x1, int y1, int x2, int y2, int scrollX, int scrollY, double scale, double angle, int graph,
                   int trans);
int DrawMirroredGraph(int x, int y, int graph, int trans);
int DrawGraphSubRect(int x, int y, int srcX, int srcY, int width, int height, int graph, int trans, int turn);
int DrawRotaGraphSubRect(int x, int y, int srcX, int srcY, int width, int height, double scale, double angle, int graph,
                         int trans, int turn);
int DrawPrimitive(const ScreenVertex* vertices, int count, int type, int graph, int trans);
int DrawPrimitiveWithIndex(const ScreenVertex* vertices, int count, int type, const uint16_t* indices, int indexCount,
                           int graph, int trans);
int DrawWorldPrimitive(const WorldVertex* vertices, int count, int type, int graph, int trans);
int DrawWorldPrimitiveWithIndex(const WorldVertex* vertices, int count, int type, const uint16_t* indices,
                                int indexCount, int graph, int trans);
int FillGraphWithColor(int graph, int red, int green, int blue, int alpha);
int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int graph, int flag);
int LockGraphPixels(int target, int* pitch, void** pixels);
int UnlockGraphPixels(int target);
int SetGraphZBuffer(int target, int flag);
int QueryGraphSize(int target, int* width, int* height);
int ClearDrawTargets(void);
int ShowGraphMovieOverlay(int x, int y, int scale, int show, int graph);
int LoadAndDrawGraph(int x, int y, const char* fileName, int trans);

/* Drawing front end for primitives, strings and numbers. */
int DrawLine(int x1, int y1, int x2, int y2, int color);
int DrawBoxShape(int x1, int y1, int x2, int y2, int color, int fill);
int DrawFillBox(int x1, int y1, int x2, int y2, int color);
int DrawOutlineBox(int x1, int y1, int x2, int y2, int color);
int DrawCircle(int x, int y, int radius, int color, int fill);
int DrawFilledCircle(int x, int y, int radius, int color);
int DrawOval(int x, int y, int radiusX, int radiusY, int color, int fill);
int DrawTriangleShape(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill);
int DrawPixel(int x, int y, int color);
int DrawPixelArray(const PointRecord* points, int count);
int DrawLineArray(const LineRecord* lines, int count);
int DrawStringWithFont(int x, int y, const char* text, int color, int font, int edgeColor, int vertical);
int DrawVerticalStringWithFont(int x, int y, const char* text, int color, int font, int edgeColor);
int DrawStringAt(int x, int y, const char* text, int color, int edgeColor);
int DrawVerticalStringAt(int x, int y, const char* text, int color, int edgeColor);
int DrawFormattedString(int x, int y, int color, const char* format, ...) __attribute__((format(printf, 4, 5)));
int DrawFormattedVerticalString(int x, int y, int color, const char* format, ...) __attribute__((format(printf, 4, 5)));
int DrawFormattedStringWithFont(int x, int y, int color, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int DrawFormattedVerticalStringWithFont(int x, int y, int color, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int DrawIntNumberWithFont(int x, int y, int value, int radix, int color, int font, int edgeColor);
int DrawRealNumberWithFont(int x, int y, double value, int decimals, int color, int font, int edgeColor);
int DrawLabelledIntNumberWithFont(int x, int y, const char* label, int value, int radix, int color, int font,
                                  int edgeColor);
int DrawLabelledRealNumberWithFont(int x, int y, const char* label, double value, int decimals, int color, int font,
                                   int edgeColor);
int DrawIntNumber(int x, int y, int value, int radix, int color, int edgeColor);
int DrawRealNumber(int x, int y, double value, int decimals, int color, int edgeColor);
int DrawLabelledIntNumber(int x, int y, const char* label, int value, int radix, int color, int edgeColor);
int DrawLabelledRealNumber(int x, int y, const char* label, double value, int decimals, int color, int edgeColor);

/* Masks. */
int OpenMaskScreen(void);
int CloseMaskScreen(void);
int ChangeMaskScreenUse(int flag);
int QueryMaskScreenUse(void);
int ChangeMaskInvertFlag(int flag);
int SetMaskSurfaceColorKey(uint32_t pixel);
int FlatFillMaskScreen(int flag);
int CreateMaskHandle(int width, int height);
int ReleaseMaskHandle(int mask);
int ReleaseAllMaskHandles(void);
int QueryMaskSize(int* width, int* height, int mask);
int WriteMaskHandleData(int width, int height, const void* bytes, int mask);
int LoadMaskHandleFromFile(const char* fileName);
int LoadDividedMaskHandles(const char* fileName, int count, int xNum, int yNum, int width, int height, int* masks);
int BitmapToMaskData(void* bitmap, int x, int y, int mask);
int StampMaskOnScreen(int x, int y, int mask, int mode);
int StampBytesOnMaskScreen(int x, int y, int width, int height, const void* bytes, int mode);
int TileMaskOnScreen(int x1, int y1, int x2, int y2, int mask);
int TileBytesOnMaskScreen(int x1, int y1, int x2, int y2, int width, int height, const void* bytes);
int CopyScreenRectToMaskHandle(int x1, int y1, int x2, int y2, int mask);
int TileMaskPattern(int x, int y, int width, int rows, void* pixels, int pitch, int bitsPerPixel, int tileWidth,
                    int tileHeight, const void* tileBytes);

/* Screen: display devices, modes, presenting, palette, saving.
 * Settings marked (*) may be made before start-up. */
int SelectDisplayDevice(int index); /* (*) */
int GetDisplayDeviceCount(void);
int GetDisplayDeviceDescription(int index, char* buffer);                /* 512 bytes */
int RequestScreenMode(int width, int height, int bits, int refreshRate); /* (*) */
int SetScreenRefreshRate(int rate);                                      /* (*) */
int SetDirectDrawMultiThread(int flag);                                  /* (*) */
int SetUseVideoMemoryBackBuffer(int flag);                               /* (*) */
int SetPresentWaitVBlank(int flag);                                      /* (*) */
int SetEndSceneBeforeLock(int flag);                                     /* (*) */
int SetDirect3DOff(int flag);                                            /* (*) */
int SetFlipToGdiMode(int flag);
int GetScreenResolution(int* width, int* height);
int GetScreenColorBits(void);
int GetScreenBitsPerPixel(void);
int GetVideoMemorySize(int* total, int* free);
int IsSurfaceInVideoMemory(int surface); /* -4, -3, -2 or an image part */
int IsBackBufferInSystemMemory(void);
int IsFlipToGdiMode(void);
int IsDirect3DOff(void);
int IsDisplayModeChanged(void);
uint64_t GetFlipCount(void);
int PresentScreen(void);
int CopyBackToFront(void);
int WaitVerticalBlanks(int count);
int GetDrawScreenPixel(int x, int y);
int FloodFillDrawTarget(int x, int y, int fillColor, int borderColor);
int SetPaletteEntry(int index, int red, int green, int blue);
int GetPaletteEntry(int index, int* red, int* green, int* blue);
int ApplyScreenPalette(void);
int LoadPaletteFromFile(const char* fileName);
int LoadPaletteFromFileRange(const char* fileName, int firstSource, int count, int firstDest);
int SaveDrawScreenToBmp(int left, int top, int right, int bottom, const char* fileName);
/* ===== end Graphics core ================================================== */

/* ===== Image loading ====================================================== */

/* A device-independent bitmap's header as stored in BMP files (40 bytes),
 * and the header followed by its colour table or three bit-field masks. */
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight; /* negative: rows top-down */
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression; /* 0 plain, 1 RLE8, 2 RLE4, 3 bit fields */
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
struct RGBQUAD {
    uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1]; /* the table (or masks) runs on past the struct */
};

/* User image loaders, tried after the built-in readers (0: produced the
 * picture, anything else: declined). `source` is the open data-file handle
 * for a file, the caller's memory block for memory. Kind 0 asks for a
 * GraphImage, 1 for a DIB (header and bits allocated with malloc). */
typedef int (*UserFullImageLoader)(intptr_t source, int size, int fromMemory, int kind, GraphImage* image,
                                   BITMAPINFO** header, void** bits);
typedef int (*UserStreamImageLoader)(intptr_t source, int size, int fromMemory, BITMAPINFO** header, void** bits);
typedef int (*UserFileImageLoader)(intptr_t dataFile, BITMAPINFO** header, void** bits);
int AddUserFullImageLoader(UserFullImageLoader loader);
int RemoveUserFullImageLoader(UserFullImageLoader loader);
int AddUserStreamImageLoader(UserStreamImageLoader loader);
int RemoveUserStreamImageLoader(UserStreamImageLoader loader);
int AddUserFileImageLoader(UserFileImageLoader loader);
int RemoveUserFileImageLoader(UserFileImageLoader loader);

/* Pictures in memory: decoding, the DIB form, single pixels. */
int LoadImageWithConversion(const char* fileName, const void* data, int size, int fromMemory, int kind, int mirror,
                            GraphImage* image, BITMAPINFO** header, void** bits);
int LoadImageToGraphImage(const char* fileName, const void* data, int size, int fromMemory, GraphImage* image,
                          int mirror);
int LoadImageWithAlphaFile(const char* fileName, const void* data, int size, int fromMemory, const void* alphaData,
                           int alphaSize, int alphaFromMemory, GraphImage* image, GraphImage* alpha, int mirror);
int FreeGraphImage(GraphImage* image);
uint32_t GetGraphImagePixel(const GraphImage* image, int x, int y); /* 0xAARRGGBB */
int BitmapInfoToGraphImage(const BITMAPINFO* header, void* bits, GraphImage* image, int copy);
int GraphImageToBitmapInfo(const GraphImage* image, BITMAPINFO* header, void** bits, int copy);

/* DIB sections (GDI bitmaps) in a chosen colour format; delete them with
 * DeleteDIBGraph. Null on failure. */
void* CreateDIBGraph(const char* fileName, const void* data, int size, int fromMemory, int mirror, ColorFormat* target);
void* CreateDIBGraphFromFile(const char* fileName, int mirror, ColorFormat* target);
void* CreateDIBGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, int mirror, ColorFormat* target);
int CreateDIBGraphPairFromFile(const char* fileName, void** bitmap, void** alphaBitmap, int mirror,
                               ColorFormat* target);
int CreateDIBGraphWithAlpha(const char* fileName, const void* data, int size, const void* alphaData, int alphaSize,
                            int mode, void** bitmap, void** alphaBitmap, int mirror, ColorFormat* target);
int GetDIBGraphBits(void* bitmap, int* width, int* height, void** bits, int* bitsPerPixel);
int DeleteDIBGraph(void* bitmap);

/* Graphs from files. The mirror flag 1 mirrors the picture left to right;
 * a divided set is count graphs of width x height, xCount to a row, whose
 * handles go to (or come from) `handles`. */
int LoadFileIntoGraph(const char* fileName);
int LoadFileIntoGraphNo3DFlag(const char* fileName, int no3D);
int LoadFileIntoReverseGraph(const char* fileName);
int LoadFileIntoReverseGraphNo3DFlag(const char* fileName, int no3D);
int LoadFileIntoGraphForMovie(const char* fileName);
int LoadFileIntoGraphEx(const char* fileName, int allow3D, int mirror, int movieSurfaceType);
int LoadFileIntoDivGraph(const char* fileName, int count, int xCount, int yCount, int width, int height, int* handles);
int LoadFileIntoDivGraphNo3DFlag(const char* fileName, int count, int xCount, int yCount, int width, int height,
                                 int* handles, int no3D);
int LoadFileIntoReverseDivGraph(const char* fileName, int count, int xCount, int yCount, int width, int height,
                                int* handles);
int LoadFileIntoReverseDivGraphNo3DFlag(const char* fileName, int count, int xCount, int yCount, int width, int height,
                                        int* handles, int no3D);
int LoadFileIntoDivGraphEx(const char* fileName, int count, int xCount, int yCount, int width, int height, int* handles,
                           int allow3D, int mirror);
int LoadGraphFromBitmapResource(int resourceId);
int ReloadFileIntoGraph(const char* fileName, int graph, int mirror);
int ReloadReverseGraph(const char* fileName, int graph);
int ReloadDivGraph(const char* fileName, int count, int xCount, int yCount, int width, int height, const int* handles,
                   int mirror);
int ReloadReverseDivGraph(const char* fileName, int count, int xCount, int yCount, int width, int height,
                          const int* handles);
int SetGraphTransColor(int graph, int red, int green, int blue);
int GetNewGraphColorFormat(int use3D, int alphaChannel, ColorFormat* out);

/* Graphs from pictures in memory: image files, DIBs, GraphImages, RGB rows. */
int CreateGraphFromImageBuffer(const void* data, int size, const void* alphaData, int alphaSize, int allow3D,
                               int mirror);
int RecreateGraphFromImageBuffer(const void* data, int size, int graph, const void* alphaData, int alphaSize,
                                 int unused, int mirror);
int CreateDivGraphFromImageBuffer(const void* data, int size, int count, int xCount, int yCount, int width, int height,
                                  int* handles, int allow3D, int mirror, const void* alphaData, int alphaSize);
int RecreateDivGraphFromImageBuffer(const void* data, int size, int count, int xCount, int yCount, int width,
                                    int height, const int* handles, int unused, int mirror, const void* alphaData,
                                    int alphaSize);
int CreateGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, const BITMAPINFO* alphaHeader,
                              const void* alphaBits, int allow3D);
int RecreateGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, int graph, const BITMAPINFO* alphaHeader,
                                const void* alphaBits, int unused1, int unused2);
int CreateDivGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, int count, int xCount, int yCount,
                                 int width, int height, int* handles, int allow3D, int mirror,
                                 const BITMAPINFO* alphaHeader, const void* alphaBits);
int RecreateDivGraphFromBitmapInfo(const BITMAPINFO* header, const void* bits, int count, int xCount, int yCount,
                                   int width, int height, const int* handles, int unused, int mirror,
                                   const BITMAPINFO* alphaHeader, const void* alphaBits);
int BuildGraphFromGraphImage(const GraphImage* image, int allow3D);
int RebuildGraphFromGraphImage(const GraphImage* image, int graph);
int BuildDivGraphFromGraphImage(const GraphImage* image, int count, int xCount, int yCount, int width, int height,
                                int* handles, int allow3D, int mirror);
int RebuildDivGraphFromGraphImage(const GraphImage* image, int count, int xCount, int yCount, int width, int height,
                                  const int* handles, int unused, int mirror);
int CreateGraphFromRgbBuffer(int width, int height, int pitch, const void* rgb, const void* alphaRgb, int graph);
int SetGraphFromRgbBuffer(int width, int height, int pitch, const void* rgb, int graph, const void* alphaRgb);
int RgbBufferToBitmapInfo(BITMAPINFO* header, int width, int height, int pitch, const void* rgb, void** bits);
int CreateMovraDivGraph(const GraphImage* image, const GraphImage* alpha, int count, int xCount, int yCount, int width,
                        int height, int* handles, int allow3D);
int DeriveGraph(int x, int y, int width, int height, int parent);
/* ===== end Image loading ================================================== */

/* ===== Software blitters ================================================== */
/* ===== end Software blitters ============================================== */

/* ===== Fonts and text ===================================================== */

/* Font types: bit 0 draws a one-pixel edge in a second colour, bit 1
 * anti-aliases. Charset index: 0 default, 1 Shift-JIS, 2 Hangeul (strings of
 * Hangeul fonts are UTF-16). A face name beginning with '@' makes a font for
 * text written downwards. */
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charsetIndex, int slot,
                       int checkId);
int ReleaseFontHandle(int font);
int AttachFontDeletedFlag(int font, int* flag);
int StartUpFontSystem(void);
int ShutDownFontSystem(void);
int RecreateAllFontHandles(void);
int SyncDefaultFont(void);
int SetDefaultFontSizeThick(const char* faceName, int size, int thickness);
int ChangeDefaultFontSize(int size);
int ChangeDefaultFontThickness(int thickness);
int ChangeDefaultFontStyle(int fontType);
int ChangeDefaultFontFace(const char* faceName, int charsetIndex);
int UseFontTextureCache(int flag);
int SetFontCacheCellCount(int count);
int QueryFontCacheCellCount(void);
int QueryDefaultFontHandle(void);
int QueryDefaultFontSize(void);
int QueryFontHandleSize(int font);
int QueryDefaultFontLineHeight(void);
int QueryFontHandleLineHeight(int font);
int QueryFontHandleParams(char* faceName, int* size, int* thickness, int font);
int QueryFontHandleTextureCache(int font);
int IsFontHandleValid(int font);
int ListFontFaceNames(char (*names)[64], int maxCount, int japaneseOnly);
int IsShiftJisLeadByte(const char* byte);

int MeasureStringWithFont(const char* text, int length, int font, int vertical);
int MeasureStringDefaultFont(const char* text, int length, int vertical);
int MeasureFormatStringDefaultFont(const char* format, ...) __attribute__((format(printf, 1, 2)));
int MeasureFormatStringWithFont(int font, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* The on-screen debug console, drawn over each presented frame while visible. */
int StartUpDebugConsole(void);
int ShutDownDebugConsole(void);
int PrintDebugConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ClearDebugConsole(void);
int IsDebugConsoleVisible(void);
int SetDebugConsoleVisible(int flag);
int DrawDebugConsole(void);
/* ===== end Fonts and text ================================================= */

/* ===== Input ============================================================== */

/* The keyboard and up to eight joypads. Key codes are DirectInput's (the
 * set-1 scan code of the key's place, plus 0x80 for extended keys): 1 Esc,
 * 57 Space, 68 F10, 88 F12, 148 Kanji. A pad argument is the pad number (1 to
 * 8, 0 none) with 0x1000 added to OR in the keyboard's overlay; a pad bit
 * mask has down 0x1, left 0x2, right 0x4, up 0x8 and button i 0x10 << i
 * (i 0..23). Sticks read -1000..1000. The queries start input when it is down
 * (and no close was asked for) and answer 0 on that call. */
int StartUpDirectInput(void);
int ShutDownDirectInput(void);
/* The enumeration callback of joypads: the platform's device-instance
 * record, the enumeration context (ignored); 1 goes on, 0 stops. */
int AddPadDeviceCallback(const void* instance, void* context);
int TestKeyDown(int keyCode);
int TestAnyInputDown(void);
int CopyKeyDownTable(char* table); /* 256 entries, 1 down, 0 up */
int CountPadDevices(void);
int ReadPadBitMask(int pad);
int ReadPadStickXY(int* x, int* y, int pad);
int SetF10DownFlag(void);
int ClearF10DownFlag(void);
int SetF12DownFlag(void);
int ClearF12DownFlag(void);
int PollKeyboardDevice(void);
int PollPadDevice(int slot); /* 0..7 */

/* Text input. Typed Shift-JIS bytes wait in one ring of 1024 bytes; a
 * consume flag of 0 reads without removing. Key control codes stand for
 * keys that type nothing: 16 Delete, 28 Right, 29 Left, 30 Up, 31 Down. */
int StartUpCharCodeBuffer(void);
int PushCharCode(int code);
void FlushCharCodeBuffer(void);
int TakeCharCodeByte(int consume);
int TakeCharCodeChar(char* out, int consume); /* out: 2 bytes; 0, 1 or 2 */
int WaitCharCodeByte(int consume);
int WaitCharCodeChar(char* out, int consume);
int IsKeyControlCode(int code);

/* The input method: composition and candidates are drawn by the library. */
int HandleImeMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);
int EnableImeInput(int flag);
int DrawImeInput(int x, int y, int perPage);
int TakeImeMessageFlag(void);
int GetImeConversionModeName(char* buffer); /* at least 13 bytes */
int DrawImeConversionMode(int x, int y);
/* Screen colour values; -1 keeps a colour. */
int SetInputDrawColors(int keyText, int keyCursor, int imeBack, int imeCursor, int underline, int clause, int modeName);
int ByteLengthOfChars(const char* text, int count);
int CharCountOfBytes(const char* text, int byteCount);
int DrawWrappedString(int x, int y, int lineStep, const char* text, int color);
int DrawWrappedBox(int x1, int y1, int x2, int y2, int lineStep, int color, int fill);
int ResetKeyInputCursorBlink(void);
int SetKeyInputCursorBlinkTime(int milliseconds);
int SetKeyInputCursorBlink(int flag);

/* Key-string inputs: one-line fields edited by typing while active.
 * States: 0 being edited, 1 ended with Enter, 2 cancelled with Esc. */
int CreateKeyStringInput(int maximum, int cancelAllowed, int singleByteOnly, int digitsOnly);
int RemoveKeyStringInput(int input);
int RemoveAllKeyStringInputs(void);
int ActivateKeyStringInput(int input);
int GetKeyStringInputState(int input);
int UpdateActiveKeyStringInput(void);
int DrawKeyStringInput(int x, int y, int input);
int SetKeyStringInputString(const char* text, int input);
int SetKeyStringInputNumber(int value, int input);
int GetKeyStringInputString(char* buffer, int input); /* maximum + 1 bytes */
int GetKeyStringInputNumber(int input);
/* Blocking input over the visible screen: 1 Enter (text copied), 2
 * cancelled, 0 the program is ending, -1 no input could be made. */
int ReadKeyStringBlocking(int x, int y, int maximum, char* buffer, int cancelAllowed, int singleByteOnly,
                          int digitsOnly);
int ReadTextBlocking(int x, int y, int maximum, char* buffer, int cancelAllowed);
int ReadSingleByteTextBlocking(int x, int y, int maximum, char* buffer, int cancelAllowed);
/* A value from minimum to maximum; maximum + 1 cancelled; minimum - 1 when
 * no input could be made or the program is ending. */
int ReadNumberBlocking(int x, int y, int maximum, int minimum, int cancelAllowed);
/* ===== end Input ========================================================== */

/* ===== Sound ============================================================== */

/* A wave format: PCM (tag 1) or a compressed one followed by cbSize bytes. */
#pragma pack(push, 2)
typedef struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
} WAVEFORMATEX;
#pragma pack(pop)

/* The sound device. Device mode 0 plays through the sound device alone, 1
 * through the music performance (MIDI music then plays on it too). Every
 * sound function returns -1 and does nothing while sound is down. */
int StartUpDirectSound(void);
int ShutDownDirectSound(void);
int SelectSoundDeviceMode(int mode);
void* GetDirectSoundObject(void);
int DeleteAllSoundHandles(int logFlag);
int PlayBeep(void);
int StopBeep(void);

/* Sound handles. Load data type 0 decodes whole into static copies, 1 keeps
 * the file in memory and decodes while playing, 2 reads the file while
 * playing. Play types: 0 plays and waits, 1 plays in the background, 3 loops.
 * Setters take the value before the handle; volume 0..10000, pan
 * -10000..10000 (hundredths of a decibel taken from the other side),
 * frequency in Hz (0 or -1: the sound's own rate). */
int SetSoundLoadDataType(int type);
int LoadSoundToHandle(const char* fileName);
int LoadSoundCopiesToHandle(const char* fileName, int copies);
int LoadSoundFileWithBuffers(const char* fileName, int copies);
int LoadSoundMemToHandle(const void* image, int imageSize);
int LoadSoundMemCopiesToHandle(const void* image, int imageSize, int copies);
int LoadRawSoundMemToHandle(const void* data, int dataSize, const WAVEFORMATEX* format, int formatSize);
int LoadSoundMemWithBuffers(const void* image, int imageSize, int copies, const void* rawData, int rawDataSize,
                            const WAVEFORMATEX* rawFormat, int rawFormatSize);
int DeleteSoundHandle(int handle, int logFlag);
int PlaySoundHandle(int handle, int playType, int restartFlag);
int StopSoundHandle(int handle);
int IsSoundHandlePlaying(int handle);
int SetSoundHandlePan(int pan, int handle);
int SetSoundHandleVolume(int volume, int handle);
int SetSoundHandleFrequency(int frequency, int handle);
int SetSoundHandlePosition(int bytePosition, int handle);
int GetSoundHandlePosition(int handle);
int SetSoundHandleTime(int milliseconds, int handle);
int GetSoundHandleTime(int handle);

/* The single-slot file player. */
int PlaySoundFile(const char* fileName, int playType);
int IsSoundFilePlaying(void);
int StopSoundFile(void);
int SetSoundFileVolume(int volume);

/* Streamed sounds: up to nine segments played in turn, each repeated
 * loopCount more times (-1 for ever). */
int AddStreamSegmentFromFile(const char* fileName, int loopCount, int handle, int kind);
int AddStreamSegmentFromMemory(const void* image, int size, int loopCount, int handle, int kind);
int LoadIntroLoopSoundToHandle(const char* introFile, const char* loopFile);
int LoadIntroLoopSoundMemToHandle(const void* intro, int introSize, const void* loop, int loopSize);
int RefillAllStreamSounds(void);

/* Whole-source decoding of RIFF WAVE, Ogg Vorbis and MPEG audio: *data and
 * *format are malloc'ed and the caller's; the result is the data size. */
int DecodeSoundFile(const char* fileName, void** data, WAVEFORMATEX** format, int convert, const WAVEFORMATEX* target);
int DecodeSoundMemory(const void* image, int imageSize, void** data, WAVEFORMATEX** format, const void* rawData,
                      int rawDataSize, const WAVEFORMATEX* rawFormat, int rawFormatSize);

/* ===== end Sound ========================================================== */

/* ===== MIDI music and media =============================================== */

/* MIDI music: one tune at a time. Play types: 0 plays and waits (pumping
 * messages) until the end, 1 plays once in the background, 3 repeats.
 * A file that is not MIDI goes to the music-file player below. */
int StartMidiMusic(const char* fileName, int playType);
int StopMidiMusic(void);
int IsMidiMusicPlaying(void);
int SetMidiMusicVolume(int volume); /* 0..255; -1 while sound is down */
/* The main window's handler of MM_MCINOTIFY (0x3B9). */
int HandleMidiMciNotify(void);

/* The music-file player (WAV, MP3, Ogg Vorbis). Its events reach the main
 * window as message 0x522, handled by HandleFilterGraphMusicEvent. */
int PlayMusicByFilterGraph(const char* fileName, int playType);
int StopFilterGraphMusic(void);
int IsFilterGraphMusicPlaying(void);
int SetFilterGraphMusicVolume(int volume); /* 0..255 */
int PauseFilterGraphMusic(void);
int ResumeFilterGraphMusic(void);
int HandleFilterGraphMusicEvent(void);
int ReleaseFilterGraphMusic(void);
int QueryFilterGraphMusicPlaying(void);
int SeekFilterGraphMusic(int timeMs);
int StartUpMediaPlayback(void);
int ShutDownMediaPlayback(void); /* returns 1 */

/* Movies in graphs: LoadFileIntoGraph / LoadFileIntoGraphEx open a file that
 * is not a picture as a movie graph; each draw of it brings its frame up to
 * date. Times in milliseconds, frame times in 100 ns. */
int StartGraphMovie(int graph);
int PauseGraphMovie(int graph);
int SeekGraphMovie(int graph, int timeMs);
int GetGraphMovieState(int graph);              /* 1 while playing */
int SetGraphMovieVolume(int volume, int graph); /* 0..10000, 10000 = full */
int GetGraphMovieTime(int graph);
int GetGraphMovieFrame(int graph);
int SeekGraphMovieToFrame(int graph, int frame);
int64_t GetGraphMovieFrameTime(int graph);
/* Plays a movie centred on the screen, enlarged `scale` times, until it ends,
 * a key or button is pressed (unless noSkip) or the window closes; 0. */
int PlayMovieFullScreen(const char* fileName, int scale, int noSkip);

/* ===== end MIDI music and media =========================================== */

/* ===== 3D math and models ================================================= */
/* Row vectors: a point times the matrix; translation in elements 12 to 14.
 * Angles in radians. Every call returns 0 unless said otherwise. */
struct Matrix4 {
    float m[16];
};
struct Vector3 {
    float x, y, z;
};
struct Quaternion {
    float w, x, y, z;
};
int MatrixToIdentity(Matrix4* out);
int BuildLookAtViewMatrix(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up);
int BuildOrbitViewMatrix(Matrix4* out, const Vector3* eye, double horizontal, double vertical);
int MultiplyMatrix4(Matrix4* out, const Matrix4* a, const Matrix4* b); /* out may be a or b */
/* -1 and out untouched when near and far are too close or sin(fov / 2) is near 0. */
int BuildPerspectiveMatrix(Matrix4* out, float fieldOfView, float zNear, float zFar);
int BuildScaleMatrix(Matrix4* out, float sx, float sy, float sz);
int BuildRotateXMatrix(Matrix4* out, float angle);
int BuildRotateYMatrix(Matrix4* out, float angle);
int BuildRotateZMatrix(Matrix4* out, float angle);
int BuildTranslateMatrix(Matrix4* out, float x, float y, float z);
int NormalizeVector3(Vector3* v);
int ScaleVector3(Vector3* out, const Vector3* v, float s);
int SubtractVector3(Vector3* out, const Vector3* a, const Vector3* b);
int AddVector3(Vector3* out, const Vector3* a, const Vector3* b);
/* Each writes only the two components of its plane. */
int RotateVector3X(Vector3* out, const Vector3* v, double angle);
int RotateVector3Y(Vector3* out, const Vector3* v, double angle);
int RotateVector3Z(Vector3* out, const Vector3* v, double angle);
int TransformPoint3(Vector3* out, const Vector3* p, const Matrix4* m); /* divides by m15 */
int TransformDirection3(Vector3* out, const Vector3* d, const Matrix4* m);
/* out must not be p. */
int TransformVector4(Vector3* out, float* outW, const Vector3* p, const float* w, const Matrix4* m);

/* Quaternions. The angle is scaled by 0.05 (a rotation of 0.1 x angle). */
int QuaternionFromAxisAngle(Quaternion* out, float angle, Vector3* axis);          /* normalises axis */
int MultiplyQuaternion(Quaternion* out, const Quaternion* p, const Quaternion* q); /* out apart */
int RotateVector3ByQuaternion(Vector3* out, const Quaternion* q, const Vector3* v, const Quaternion* q2);
int CrossVector3(Vector3* out, const Vector3* u, const Vector3* v); /* out apart from u, v */
float DotVector3(const Vector3* u, const Vector3* v);
int ConcatMatrix4(Matrix4* out, const Matrix4* a, const Matrix4* b);

/* Mesh builders: arrays from malloc, released by the caller with free. */
int CreateBallMesh(WorldVertex** vertices, int* vertexCount, uint16_t** indices, int* indexCount, float x, float y,
                   float z, float radius, int divisions, uint32_t color);
int CreateCircleMesh(WorldVertex** vertices, int* vertexCount, float x, float y, float z, float radiusX, float radiusZ,
                     int points, uint32_t color);
int CreatePaperMesh(WorldVertex** vertices, int* vertexCount, uint16_t** indices, int* indexCount, float x, float y,
                    float z, float width, float height, int divisions, uint32_t color);
int CreateCubeMesh(WorldVertex** vertices, int* vertexCount, uint16_t** indices, int* indexCount, float x, float y,
                   float z, float sizeX, float sizeY, float sizeZ, int divisionsZ, int divisionsY, int divisionsX,
                   uint32_t color);
int CreateTriangularpyramidMesh(WorldVertex** vertices, int* vertexCount, uint16_t** indices, int* indexCount, float x,
                                float y, float z, float radius, float height, int divisions, int sides, uint32_t color);

/* X-file models, addressed by slot number 0..999. */
int LoadXFileModel(const char* path); /* slot, or -1 */
int DeleteModel(int model);
int ShutDownModelSystem(void);
int SetModelAnimation(int model, const char* setName, int playMode); /* mode 3 loops */
int StopModelAnimation(int model);
int AdvanceModelAnimation(int model, float step);
int DrawModel(int model);

/* Text scanners. */
int ReadWordBackward(const char* position, int limit, char* out);
char* SplitNextToken(char* text, const char* delimiters); /* null text: go on */
const char* FindBlockEnd(const char* text);
/* ===== end 3D math and models ============================================= */

/* ===== Network and HTTP =================================================== */
/* TCP sockets driven by the event window's messages, the 4-byte length-framed
 * protocol (little-endian payload length, then the payload), and an HTTP/1.0
 * client. Socket handles are kind 9; an IPv4 address is an int whose memory
 * bytes are the address in network order; port -1 means 10001. */
int StartUpNetWork(WindowHandle parent);
int ShutDownNetWork(void);
int PumpNetWorkWindow(int closeLost);
int GetHostIPv4(const char* name, unsigned char* out); /* 4 bytes */
int QueryOwnIPv4(int* out);
int WriteNetWorkLog(const char* text);
int WriteNetWorkErrorLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int IndentNetWorkLog(void);
int OutdentNetWorkLog(void);

/* Connections. */
int OpenNetWorkSocket(int address, int port);
int StartNetWorkListen(int port);
int EndNetWorkListen(void);
int AcceptNetWork(void);
int CloseNetWorkSocket(int socket);

/* Growable byte rings (storage from malloc, owned by the ring). */
struct ByteRing {
    unsigned char* data;
    int64_t readPos;
    int64_t writePos;
    int64_t count;
    int64_t capacity;
};
int InitByteRing(ByteRing* ring);
int FreeByteRing(ByteRing* ring);
int ReserveByteRing(ByteRing* ring, int64_t n);
int PushByteRing(ByteRing* ring, const void* bytes, int64_t n);
int PopByteRing(ByteRing* ring, void* out, int64_t n, int peek);
int64_t ByteRingCount(const ByteRing* ring);

/* Data: framed sockets read and write their rings, raw sockets the socket. */
int ReceiveNetWorkFrames(int socket);
int SendNetWorkFrames(int socket);
int ReadNetWorkData(int socket, void* buffer, int size);
int PeekNetWorkData(int socket, void* buffer, int size);
int WriteNetWorkData(int socket, const void* data, int size);

/* Queries and settings. */
int CheckNetWorkConnected(int socket);
int QueryNetWorkReceivable(int socket);
int QueryNetWorkUnsent(int socket);
int QuerySocketPeerIPv4(int socket, int* out);
int TakeNewAcceptedSocket(void);
int TakeLostSocket(void);
int SetNetWorkConnectTimeOut(int milliseconds);
int SetNetWorkFraming(int flag);
int QueryNetWorkFraming(void);
int SetFramedProtocolUse(int flag);
int QueryFramedProtocolUse(void);
int SetCloseAfterLoss(int flag);
int QueryCloseAfterLoss(void);

/* URLs and form bodies. */
int SplitUrl(const char* url, char* host, char* path, char* fileName, int* port);
int PercentEncodeInPlace(char* text, int mode, int countOnly);
int BuildFormBody(const char* const* list, char** body); /* free the body with free() */

/* HTTP transfers, named by their index 0..99. */
int ClearHttpState(void);
int ShutDownHttp(void);
int BeginHttpTransfer(const char* url, const char* saveName, void** memoryOut, const char* const* formList);
int BeginHttpHead(const char* url);
int StepHttpTransfer(int index);
int StepAllHttp(void);
int CloseHttpTransfer(int index);
int CloseAllHttp(void);
int QueryHttpResult(int index);  /* -1 running, 0 done, 2 failed */
int QueryHttpFailure(int index); /* 0 status, 1 404, 2 no storage, 3 closed early */
int QueryHttpLength(int index);
int QueryHttpReceived(int index);
int QueryHttpContentSize(const char* url);
int SetHttpProxy(int use, const char* host, int port);
int QueryHttpProxy(int* use, char* host, int* port); /* host: 256 bytes */
int LoadHttpProxyFromRegistry(void);

/* Blocking download with a progress window. */
int DownloadHttpWithProgress(const char* url, const char* saveName, void** memoryOut, int* sizeOut,
                             const char* const* formList);
int FormatByteCount(int value, char* out);
int FormatRemainingTime(int milliseconds, char* out);
/* ===== end Network and HTTP =============================================== */
