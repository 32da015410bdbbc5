// Files by Shift-JIS name: '\' becomes '/', the name is converted to UTF-8.
#pragma once
#include <cstdio>
#include <string>

namespace platform {

std::string PathToHost(const char* sjisPath);    // Shift-JIS -> UTF-8, '\' -> '/'
std::string PathFromHost(const char* utf8Path);  // UTF-8 -> Shift-JIS ("" if unrepresentable)
FILE* OpenFile(const char* sjisPath, const char* mode);
bool SetCurrentDirectoryA(const char* sjisPath);
// Writes the current directory (Shift-JIS, NUL-terminated) into buffer of
// `size` bytes; returns its length, or 0 when it does not fit or fails.
int GetCurrentDirectoryA(int size, char* buffer);
// Makes the running program's own folder the current directory (the
// executable's path of any length, cut after its last '/'), or the folder
// named by MOVRA_PROGRAM_FOLDER when that is set, so that tests running in
// one process keep their data and log files apart.
bool EnterProgramFolder();

}  // namespace platform
