// Files the tests read from Debian packages (all listed in
// tools/packages.txt). A test that needs one fails, naming the package,
// when the file is missing or empty or a folder or pattern matches
// nothing: passing without them would test nothing.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace systemfiles {

// The General MIDI SoundFont the test environment plays MIDI music with.
inline constexpr char kTestSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
inline constexpr char kTestSoundFontPackage[] = "timgm6mb-soundfont";

// A regular file of at least one byte (or of any size with `mayBeEmpty`).
::testing::AssertionResult Installed(const std::string& path, const char* package, bool mayBeEmpty = false);

// The files a glob pattern matches, sorted, into `files`: at least `atLeast`.
::testing::AssertionResult Matching(const std::string& pattern, const char* package, std::vector<std::string>* files,
                                    size_t atLeast = 1);

// A program found on PATH.
::testing::AssertionResult ProgramInstalled(const std::string& program, const char* package);

// The SoundFont that MOVRA_SOUNDFONT names (the test environment's own
// unless the person running the tests chose another).
::testing::AssertionResult SoundFontInstalled();

}  // namespace systemfiles
