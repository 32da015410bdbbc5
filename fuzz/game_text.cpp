// Arbitrary bytes as the game's command line (up to the first zero byte) and
// as texts for the play screen's message log (the rest, split at zero
// bytes): no crash, and every log line stays terminated within 50 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game_state.h"
#include "game/play_scene.h"
#include "game/win_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t zero = bytes.find('\0');
    std::string commandLine = bytes.substr(0, zero);
    Game = GameState();
    ApplyCommandLine(commandLine.c_str());
    if (Game.windowed > 1 || Game.log > 1 || (Game.colorDepth != 16 && Game.colorDepth != 32)) abort();

    static PlayScene scene;
    size_t start = zero == std::string::npos ? size : zero + 1;
    while (start < size) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = size;
        scene.AddMessage(bytes.substr(start, end - start).c_str());
        for (int i = 0; i < kMessageLines; ++i)
            if (strnlen(scene.messageLines[i], kMessageLineBytes) > 50) abort();
        start = end + 1;
    }
    return 0;
}
