// Runs this test program again in a child process with its own
// environment (another host, SDL's dummy driver, an X display), in a fresh
// directory, for the tests named by a gtest filter. Returns what the child
// printed, then "rc=N" with its exit status.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string RunSelfInChild(const std::string& filter, const std::string& env) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "no self";
    char out[] = "/tmp/movra-child-XXXXXX";
    int fd = mkstemp(out);
    if (fd < 0) return "no temp";
    close(fd);
    char dir[] = "/tmp/movra-child-dir-XXXXXX";
    if (!mkdtemp(dir)) return "no dir";
    std::string cmd = std::string("cd ") + dir + " && " + env + " timeout 60 " + self +
                      " --gtest_also_run_disabled_tests --gtest_filter='" + filter + "' > " + out +
                      " 2>&1; echo rc=$? >> " + out;
    if (std::system(cmd.c_str()) != 0) {}
    std::string text;
    if (FILE* f = std::fopen(out, "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    std::remove(out);
    if (std::system((std::string("rm -rf ") + dir).c_str()) != 0) {}
    return text;
}
