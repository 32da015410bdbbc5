// The game's pictures: the record of loaded handles, loading each picture
// from its plain or inverted file, and loading them all again after the
// screen was lost.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <climits>

#include "game/game_resources.h"
#include "game/game_state.h"
#include "movra.h"

GameResources Resources;

namespace {

template <int N>
void Unloaded(int (&handles)[N]) {
    for (int& h : handles) h = -1;
}

}  // namespace

// -1 is the library's failure value: nothing is drawn or played until the
// loads replace it.
GameResources::GameResources() {
    Unloaded(logo), Unloaded(title), Unloaded(card), Unloaded(wall), Unloaded(cursol);
    Unloaded(cardback), Unloaded(black), Unloaded(message), Unloaded(status), Unloaded(font);
    Unloaded(font_ascii2), Unloaded(ok), Unloaded(light);
    click = drop = coin = -1;
    memset(musicPath, 0, sizeof musicPath);
}

namespace {

const char kImageFolder[] = "Resource/image/";

// The bytes of a BITMAPFILEHEADER: nothing shorter can be a BMP, and the
// first two of them are overwritten below.
const long kBmpFileHeaderBytes = 14;

// The whole file through the data-file functions, or nothing.
bool ReadWholeFile(const char* path, unsigned char** bytes, long* size) {
    void* file = OpenDataFile(path);
    if (!file) return false;
    long length = -1;
    if (SeekDataFile(file, 0, 2) == 0) length = TellDataFile(file);
    bool ok = length >= 0 && length <= INT_MAX && SeekDataFile(file, 0, 0) == 0;
    if (ok && length < kBmpFileHeaderBytes) {
        WriteAppLogFormat("%s は %ld バイトしかなく画像として読めません", path, length);
        ok = false;
    }
    unsigned char* buffer = ok ? static_cast<unsigned char*>(malloc(size_t(length))) : nullptr;
    // A short read (a directory, a file cut while open) is no picture either.
    ok = buffer && ReadDataFile(buffer, 1, size_t(length), file) == size_t(length);
    CloseDataFile(file);
    if (!ok) {
        free(buffer);
        return false;
    }
    *bytes = buffer;
    *size = length;
    return true;
}

}  // namespace

bool LoadGameImage(const char* name, int count, int columns, int rows, int width, int height, int* handles) {
    if (!name || !handles) return false;
    char path[512];
    if (snprintf(path, sizeof path, "%s%s.bmp", kImageFolder, name) >= int(sizeof path)) return false;
    if (LoadFileIntoDivGraph(path, count, columns, rows, width, height, handles) == 0) return true;

    // Images are recognised by content, so a plain picture may carry this name.
    snprintf(path, sizeof path, "%s%s.img", kImageFolder, name);
    if (LoadFileIntoDivGraph(path, count, columns, rows, width, height, handles) == 0) return true;

    unsigned char* bytes = nullptr;
    long size = 0;
    if (!ReadWholeFile(path, &bytes, &size)) {
        WriteAppLogFormat("ゲーム画像 %s を読み込めませんでした", name);
        return false;
    }
    for (long i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
    bytes[0] = 0x42;  // 'B'
    bytes[1] = 0x4D;  // 'M'
    int result =
        CreateDivGraphFromImageBuffer(bytes, int(size), count, columns, rows, width, height, handles, 1, 0, nullptr, 0);
    free(bytes);
    if (result != 0) WriteAppLogFormat("ゲーム画像 %s を読み込めませんでした", name);
    return result == 0;
}

bool LoadGameImages() {
    struct Picture {
        const char* name;
        int count, columns, rows, width, height;
        int* handles;
    };
    GameResources& r = Resources;
    const Picture pictures[] = {
        {"logo", 1, 1, 1, 300, 70, r.logo},
        {"title", 1, 1, 1, 640, 480, r.title},
        {"card", 100, 10, 10, 64, 64, r.card},
        {"wall", 1, 1, 1, 640, 480, r.wall},
        {"cursol", 2, 2, 1, 64, 64, r.cursol},
        {"cardback", 1, 1, 1, 64, 64, r.cardback},
        {"black", 1, 1, 1, 640, 90, r.black},
        {"message", 6, 1, 6, 640, 120, r.message},
        {"status", 3, 3, 1, 150, 200, r.status},
        {"font", 48, 12, 4, 10, 20, r.font},
        {"font_ascii2", 96, 16, 6, 21, 21, r.font_ascii2},
        {"ok", 1, 1, 1, 80, 40, r.ok},
        {"light", 9, 9, 1, 64, 64, r.light},
    };
    for (const Picture& p : pictures) {
        if (!LoadGameImage(p.name, p.count, p.columns, p.rows, p.width, p.height, p.handles)) {
            // The game then ends without a window message; say which picture stopped it.
            fprintf(stderr, "numarokipe: the picture %s%s could not be loaded\n", kImageFolder, p.name);
            return false;
        }
    }
    return true;
}

void RestoreGameImages() {
    DeleteAllGraphHandles(0);
    if (!LoadGameImages()) Game.running = 0;
}
