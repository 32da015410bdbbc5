/*
 * Builds the shared test media with the ffmpeg tool and answers questions about it through
 * ffprobe. FixtureDir makes the files once per build of the test program under a file lock,
 * running Make to write raw RGB frames, a click track, one movie per container and one music file
 * per format. FixturePath, FfmpegFrame and FfprobeFrameTimes all name files through that
 * directory. Said caches the answers about files lying directly in it, so later test processes
 * read them instead of running the tool. SpelledFrame reads back the frame number the picture
 * pattern writes, and FrameAt maps a time in seconds to a picture index.
 */
#include "movie_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movietest {

namespace {

// Returns the command's whole standard output, or an empty string if popen fails; the exit status
// is not looked at, so a failing tool shows only as empty or short output.
std::string Run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The ASSERTs in here return from Make alone, which is why FixtureDir checks HasFatalFailure
// before marking the set done.
void Make(const std::string& dir) {
    // The pattern, as raw RGB frames.
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3 * kFrames);
    for (int f = 0; f < kFrames; ++f) {
        uint8_t* frame = rgb.data() + size_t(f) * kWidth * kHeight * 3;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = frame + (size_t(y) * kWidth + x) * 3;
                // In the top half, block k (x / 20, so 0 to 7 across 160 pixels) is white when bit
                // k of the frame number is set; frame 5, for example, lights blocks 0 and 2. On
                // frame kFlashFrame every pixel is white.
                bool on = f == kFlashFrame || (y < kHeight / 2 && ((f >> (x / 20)) & 1));
                uint8_t v = on ? 255 : 0;
                p[0] = v;
                p[1] = v;
                // The bottom half stays dark blue (0, 0, 96) except on the flash, where it turns
                // white; SpelledFrame tests that half to tell the flash.
                p[2] = y >= kHeight / 2 && !on ? 96 : v;
            }
    }
    std::ofstream(dir + "/frames.rgb", std::ios::binary)
        .write(reinterpret_cast<const char*>(rgb.data()), long(rgb.size()));
    // The sound: silence with a 10 ms click at 1.0 s.
    std::string click = dir + "/click.wav";
    std::string cmd = "cd '" + dir +
                      "' && ffmpeg -v error -y -f lavfi -i "
                      "\"aevalsrc='if(between(t,1.0,1.01),0.8*sin(2*PI*1000*t),0)':s=44100:d=2\" click.wav";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Every container is encoded from the same 160x120, 25 fps frames and the click track; the
    // size must match kWidth and kHeight.
    const std::string in = "-f rawvideo -pix_fmt rgb24 -s 160x120 -r 25 -i frames.rgb -i click.wav ";
    for (const Container& c : Containers()) {
        std::string args;
        std::string name = c.name;
        if (name == "AVI")
            args = "-c:v mpeg4 -q:v 3 -c:a libmp3lame";
        else if (name == "ASF")
            args = "-c:v wmv2 -q:v 3 -c:a wmav2";
        else if (name == "MPEG-PS")
            args = "-c:v mpeg1video -q:v 3 -c:a mp2 -f mpeg";
        else if (name == "MPEG-TS")
            args = "-c:v mpeg2video -q:v 3 -c:a mp2 -f mpegts";
        else if (name == "MPEG-ES")
            args = "-c:v mpeg1video -q:v 3 -an -f mpeg1video";
        else if (name == "MP4")
            args = "-c:v libx264 -pix_fmt yuv420p -crf 18 -c:a aac";
        else if (name == "Matroska")
            args = "-c:v libx264 -pix_fmt yuv420p -crf 18 -c:a libvorbis";
        else if (name == "Ogg")
            args = "-c:v libtheora -q:v 8 -c:a libvorbis";
        else if (name == "FLV")
            args = "-c:v flv -q:v 3 -c:a libmp3lame";
        // Containers marked without sound get -an, so they hold pictures only.
        std::string cmd =
            "cd '" + dir + "' && ffmpeg -v error -y " + in + args + (c.sound ? "" : " -an") + " " + c.file;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    std::string music = "cd '" + dir + "' && ffmpeg -v error -y -f lavfi -i sine=f=440:d=1:r=44100 -ac 2 tone.wav";
    ASSERT_EQ(std::system(music.c_str()), 0);
    for (const MusicFile& m : MusicFiles()) {
        std::string file = m.file;
        // tone.wav was made just above as the source of all the others.
        if (file == "tone.wav") continue;
        // Files given no codec option (mp3, mp2, flac, aiff, au) are left to ffmpeg's default for
        // their extension.
        std::string codec = file == "tone.opus"  ? "-c:a libopus"
                            : file == "tone.wma" ? "-c:a wmav2"
                            : file == "tone.m4a" ? "-c:a aac"
                            : file == "tone.aac" ? "-c:a aac -f adts"
                            : file == "tone.mp2" ? "-c:a mp2"
                            : file == "tone.ogg" ? "-c:a libvorbis"
                                                 : "";
        std::string cmd = "cd '" + dir + "' && ffmpeg -v error -y -i tone.wav " + codec + " " + file;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
}

}  // namespace

const std::vector<Container>& Containers() {
    static const std::vector<Container> list = {
        {"AVI", "movie.avi", true},      {"ASF", "movie.wmv", true},      {"MPEG-PS", "movie.mpg", true},
        {"MPEG-TS", "movie.ts", true},   {"MPEG-ES", "movie.m1v", false}, {"MP4", "movie.mp4", true},
        {"Matroska", "movie.mkv", true}, {"Ogg", "movie.ogv", true},      {"FLV", "movie.flv", true},
    };
    return list;
}

const std::vector<MusicFile>& MusicFiles() {
    static const std::vector<MusicFile> list = {
        {"WAV", "tone.wav"},   {"MP3", "tone.mp3"},   {"MP2", "tone.mp2"},      {"Ogg Vorbis", "tone.ogg"},
        {"Opus", "tone.opus"}, {"FLAC", "tone.flac"}, {"ADTS AAC", "tone.aac"}, {"M4A", "tone.m4a"},
        {"WMA", "tone.wma"},   {"AIFF", "tone.aiff"}, {"AU", "tone.au"},
    };
    return list;
}

// The files are made once for each build of the test program and kept
// beside it, so that the many test processes of one run share them: the
// first to come makes them under a lock, the others wait and use them.
const std::string& FixtureDir() {
    static std::string dir = [] {
        struct stat self {};
        stat("/proc/self/exe", &self);
        // The binary's modification time and inode go into the name, so a rebuilt test program
        // gets a fresh set while processes of one build share it.
        const std::string d = std::string(MOVRA_BINARY_DIR) + "/tests/media-fixtures-" +
                              std::to_string(int64_t(self.st_mtim.tv_sec)) + "-" + std::to_string(self.st_ino);
        const int lock = open((d + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        // If the lock file cannot be opened, the process goes on without the lock.
        if (lock >= 0) flock(lock, LOCK_EX);
        // The done marker is written only after a Make without fatal failure, so a set left half
        // made is removed and made again.
        if (access((d + "/done").c_str(), F_OK) != 0) {
            // Those of earlier builds go; this one starts empty.
            const std::string name = d.substr(d.rfind('/') + 1);
            // Deletes the fixture directories and lock files of other builds, but not this build's
            // lock file, which is being held.
            std::system(("find '" + std::string(MOVRA_BINARY_DIR) +
                         "/tests' -maxdepth 1 -name 'media-fixtures-*' ! -name '" + name + "' ! -name '" + name +
                         ".lock' -exec rm -rf {} + ; rm -rf '" + d + "' && mkdir -p '" + d + "'")
                            .c_str());
            Make(d);
            if (!testing::Test::HasFatalFailure()) std::ofstream(d + "/done") << "made\n";
        }
        if (lock >= 0) close(lock);  // releases the lock
        return d;
    }();
    return dir;
}

std::string FixturePath(const std::string& file) { return FixtureDir() + "/" + file; }

int SpelledFrame(const uint8_t* pixels, int pitch, int bpp) {
    auto lum = [&](int x, int y) {
        const uint8_t* p = pixels + size_t(y) * pitch + size_t(x) * bpp;
        // Averages the first three bytes of the pixel, so channel order does not matter; the
        // picture must be at least kWidth by kHeight.
        return (p[0] + p[1] + p[2]) / 3;
    };
    // The bottom half is bright only on the flash frame.
    if (lum(kWidth / 2, kHeight * 3 / 4) > 200) return -1;
    int n = 0;
    for (int k = 0; k < 8; ++k)
        if (lum(k * 20 + 10, kHeight / 4) > 128) n |= 1 << k;
    return n;
}

// What ffmpeg or ffprobe says of a fixture file, kept beside the fixtures
// under `key` once one test process has asked, so that the others of the run
// read it (written to a file of its own, then renamed: readers never see a
// part). Files elsewhere are asked every time, and so is a question that
// got no answer.
namespace {
std::string Said(const std::string& file, const std::string& key, const std::string& cmd) {
    const std::string& dir = FixtureDir();
    // Only files directly inside the fixture directory are cached: anything elsewhere or in a
    // subdirectory runs the command every time.
    if (file.compare(0, dir.size() + 1, dir + "/") != 0 || file.find('/', dir.size() + 1) != std::string::npos)
        return Run(cmd);
    const std::string kept = dir + "/said-" + file.substr(dir.size() + 1) + "-" + key;
    std::ifstream in(kept, std::ios::binary);
    if (in) return std::string((std::istreambuf_iterator<char>(in)), {});
    const std::string out = Run(cmd);
    // Empty output is not cached, so a question that failed is asked again next time.
    if (out.empty()) return out;
    const std::string part = kept + "." + std::to_string(getpid());
    std::ofstream(part, std::ios::binary) << out;
    // The answer is written to a file named with this process's id, then renamed over the kept
    // name, so readers see either no file or the whole answer.
    std::rename(part.c_str(), kept.c_str());
    return out;
}
}  // namespace

std::vector<uint8_t> FfmpegFrame(const std::string& file, int index, const std::string& through) {
    // select=eq(n,index) keeps only the index-th decoded picture (the comma escaped for the filter
    // parser), and passthrough stops frames being dropped or duplicated to fit a rate. Output is
    // BGR24, three bytes per pixel.
    std::string cmd = "ffmpeg -v error -i '" + file + "' -fps_mode passthrough -vf \"select=eq(n\\," +
                      std::to_string(index) + ")" + (through.empty() ? "" : ",format=" + through) +
                      "\" -frames:v 1 -f rawvideo -pix_fmt bgr24 -";
    std::string out = Said(file, "frame" + std::to_string(index) + through + ".bgr", cmd);
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<double> FfprobeFrameTimes(const std::string& file) {
    std::istringstream in(
        Said(file, "times.txt",
             "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time -of "
             "default=nw=1:nk=1 '" +
                 file + "'"));
    std::vector<double> times;
    std::string line;
    // A picture without a time follows the previous by the frame time.
    while (std::getline(in, line)) {
        // Side data lines and bracketed section lines are skipped.
        if (line.empty() || line.rfind("side_data", 0) == 0 || line[0] == '[') continue;
        if (line == "N/A")
            times.push_back(times.empty() ? 0 : times.back() + 0.04);
        else
            times.push_back(std::atof(line.c_str()));
    }
    // Times become relative to the first picture; times[0] is zeroed only after the loop, so every
    // subtraction uses its original value. For example 1.40, 1.44 become 0, 0.04.
    for (size_t i = 1; i < times.size(); ++i) times[i] -= times[0];
    if (!times.empty()) times[0] = 0;
    return times;
}

double FfprobeEndFromFirstPicture(const std::string& file) {
    std::istringstream in(
        Run("ffprobe -v error -show_entries format=start_time,duration -of default=nw=1:nk=1 '" + file + "'"));
    double start = 0, duration = 0;
    in >> start >> duration;
    std::string first =
        Run("ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_entries "
            "frame=best_effort_timestamp_time -of default=nw=1:nk=1 '" +
            file + "'");
    // For example, start 1.4, duration 2.0 and a first picture at 1.4 give 2.0. If ffprobe prints
    // nothing, atof gives 0 and so does the result.
    return start + duration - std::atof(first.c_str());
}

int FrameAt(const std::vector<double>& times, double t) {
    // upper_bound finds the first picture later than t; one before it is the newest at or before
    // t. The 1e-6 absorbs rounding: with times 0, 0.04, 0.08 and t = 0.04 the result is 1. A t
    // before the first picture gives -1.
    return int(std::upper_bound(times.begin(), times.end(), t + 1e-6) - times.begin()) - 1;
}

double FfprobeDuration(const std::string& file) {
    // csv=p=0 prints the bare number; empty output makes atof return 0.
    std::string out = Run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'");
    return std::atof(out.c_str());
}

}  // namespace movietest
