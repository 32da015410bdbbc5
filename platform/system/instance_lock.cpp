// The lock behind the double-start check: an flock on a file named for the
// window class, in the user's runtime directory (or /tmp), qualified by
// MOVRA_INSTANCE_SCOPE. flock is claimed atomically, shared by every process
// that opens the same file, and released by the kernel when the holder dies.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/system/system.h"

namespace platform {

namespace {

std::map<std::string, int>& Held() {
    static std::map<std::string, int> held;
    return held;
}

std::string SafePart(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += (std::isalnum(c) || c == '-' || c == '_') ? char(c) : '_';
    return out.substr(0, 120);
}

std::string LockPath(const char* className) {
    std::string scope;
    if (const char* s = std::getenv("MOVRA_INSTANCE_SCOPE")) scope = s;
    if (scope == "process") scope = "pid" + std::to_string(getpid());
    std::string dir;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r && access(r, W_OK) == 0)
        dir = r;
    else
        dir = "/tmp";
    return dir + "/movra-" + std::to_string(getuid()) + (scope.empty() ? "" : "-" + SafePart(scope)) + "-" +
           SafePart(className) + ".lock";
}

}  // namespace

bool ClaimWindowClassLock(const char* className) {
    if (!className) return true;
    if (Held().count(className)) return true;
    std::string path = LockPath(className);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no place for a lock: nothing to compare with
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    Held()[className] = fd;
    return true;
}

void ReleaseWindowClassLock(const char* className) {
    if (!className) return;
    auto it = Held().find(className);
    if (it == Held().end()) return;
    flock(it->second, LOCK_UN);
    close(it->second);
    Held().erase(it);
}

}  // namespace platform
