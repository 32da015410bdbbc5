// The music voice: one decoded music file played into the sound mix, with
// run, pause, stop, rewind, a volume in hundredths of a decibel and an event
// list (completion at the file's end) announced to a window by a message.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/music/music_mix.h"
#include "platform/music/music_source.h"

namespace platform {

constexpr int32_t EC_COMPLETE = 0x01;
constexpr int32_t EC_USERABORT = 0x02;
constexpr int32_t EC_ERRORABORT = 0x03;

class MusicVoice : public MusicSource {
public:
    // Opens the file (Shift-JIS path) and joins the mix stopped; null when no
    // decoder takes the file.
    static std::unique_ptr<MusicVoice> Open(const char* path);
    // The same over a decoder already open.
    static std::unique_ptr<MusicVoice> FromSource(std::unique_ptr<MusicFileSource> source);
    ~MusicVoice() override;

    void SetNotify(uintptr_t window, uint32_t message);
    void Run();
    void Pause();
    void Stop();
    void Rewind();
    // Goes to `frame` of the file (its own rate); a voice at its end may run again.
    void Seek(int64_t frame);
    int Rate() const { return source_->rate; }
    void SetVolume(int32_t hundredthsDb);  // 0 full, -10000 silent
    bool IsRunning() const;
    // Takes the oldest pending event; false when none.
    bool GetEvent(int32_t* code);
    bool HasEvents() const;

    void MixInto(float* out, int frames, int rate) override;

private:
    MusicVoice() = default;
    void Decode();

    std::unique_ptr<MusicFileSource> source_;
    enum class State { Stopped, Running, Paused } state_ = State::Stopped;
    float gain_ = 1.0f;
    uintptr_t window_ = 0;
    uint32_t message_ = 0;
    std::deque<int32_t> events_;
    // Decoded frames waiting to be resampled: [0..count), `at` fractional.
    std::unique_ptr<int16_t[]> buffer_;
    int count_ = 0;
    double at_ = 0;
    bool sourceDone_ = false;
};

}  // namespace platform
