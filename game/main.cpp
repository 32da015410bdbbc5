// The program's entry: the arguments joined with blanks become the game's
// command line.
#include <string>

#include "game/win_main.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(nullptr, nullptr, commandLine.c_str(), 1) == -1 ? 255 : 0;
}
