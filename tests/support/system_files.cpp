/*
 * Checks that the files, glob matches, programs and SoundFont the tests need are present, each
 * check returning a gtest AssertionResult that a test can assert on directly. Every failure except
 * a chosen SoundFont goes through one helper that names the package, so those messages end with
 * the same install hint. Matching fills the caller's vector even when it fails, sorted so tests
 * see a stable order.
 */
#include "system_files.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace systemfiles {

namespace {

::testing::AssertionResult Missing(const std::string& what, const char* package) {
    // The package is named twice: once as the owner of the file and once inside an apt-get command
    // that can be copied as it stands.
    return ::testing::AssertionFailure() << what << ": it comes with the Debian package " << package
                                         << " (apt-get install " << package << ", listed in tools/packages.txt)";
}

}  // namespace

::testing::AssertionResult Installed(const std::string& path, const char* package, bool mayBeEmpty) {
    struct stat st {};
    // A failed stat and a path that is not a regular file (a folder, a device) are both reported
    // as missing; stat follows symlinks, so a link to a regular file passes.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Missing(path + " is missing", package);
    // A zero-byte file passes only when mayBeEmpty is set.
    if (st.st_size == 0 && !mayBeEmpty) return Missing(path + " is empty", package);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Matching(const std::string& pattern, const char* package, std::vector<std::string>* files,
                                    size_t atLeast) {
    // Cleared first, so a failing call leaves no entries from an earlier call.
    files->clear();
    glob_t g{};
    // On no match or an error glob returns non-zero and nothing is added; globfree still runs on
    // the zero-initialised struct.
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i) files->push_back(g.gl_pathv[i]);
    globfree(&g);
    // Sorted again by byte order, so the order does not depend on the locale glob sorts by.
    std::sort(files->begin(), files->end());
    if (files->size() < atLeast)
        return Missing(
            pattern + " matches " + std::to_string(files->size()) + " files, not at least " + std::to_string(atLeast),
            package);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramInstalled(const std::string& program, const char* package) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // Running to <= size lets a trailing colon yield a last, empty entry, which is searched as the
    // current directory: "/usr/bin:" checks /usr/bin/prog, then ./prog.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string file = (end > start ? dirs.substr(start, end - start) : ".") + "/" + program;
        struct stat st {};
        // Needs a regular file with any execute bit set; a folder with the program's name is
        // skipped.
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
            return ::testing::AssertionSuccess();
        start = end + 1;
    }
    return Missing("the program " + program + " is not on PATH", package);
}

::testing::AssertionResult SoundFontInstalled() {
    const char* chosen = std::getenv("MOVRA_SOUNDFONT");
    const std::string path = chosen ? chosen : kTestSoundFont;
    // Only the default path gets the package hint; a path named in MOVRA_SOUNDFONT is checked for
    // a non-empty regular file, and its failure names no package.
    if (path == kTestSoundFont) return Installed(path, kTestSoundFontPackage);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "MOVRA_SOUNDFONT names " << path << ", which is missing or empty";
}

}  // namespace systemfiles
