// The music voice: linear resampling of the decoded file to the mix rate, the
// end of the file as a completion event, and the message that announces it.
#include "platform/music/music_voice.h"

#include <cmath>
#include <cstring>

#include "platform/system/file.h"

namespace platform {

namespace {
constexpr int kBlock = 4096;  // decoded frames held at a time
}

std::unique_ptr<MusicVoice> MusicVoice::Open(const char* path) {
    if (!path) return nullptr;
    std::string host = PathToHost(path);
    if (host.empty()) return nullptr;
    return FromSource(OpenMusicFile(host));
}

std::unique_ptr<MusicVoice> MusicVoice::FromSource(std::unique_ptr<MusicFileSource> source) {
    if (!source) return nullptr;
    std::unique_ptr<MusicVoice> v(new MusicVoice);
    v->source_ = std::move(source);
    v->buffer_.reset(new int16_t[(kBlock + 1) * 2]);
    AttachMusicSource(v.get());
    return v;
}

MusicVoice::~MusicVoice() { DetachMusicSource(this); }

void MusicVoice::SetNotify(uintptr_t window, uint32_t message) {
    std::lock_guard<std::mutex> hold(MusicLock());
    window_ = window;
    message_ = message;
}

void MusicVoice::Run() {
    std::lock_guard<std::mutex> hold(MusicLock());
    // A voice at its end waits for a rewind: running it again would only
    // announce the end a second time.
    if (sourceDone_ && at_ + 1 >= count_) return;
    state_ = State::Running;
}

void MusicVoice::Pause() {
    std::lock_guard<std::mutex> hold(MusicLock());
    if (state_ == State::Running) state_ = State::Paused;
}

void MusicVoice::Stop() {
    std::lock_guard<std::mutex> hold(MusicLock());
    state_ = State::Stopped;
}

void MusicVoice::Rewind() {
    std::lock_guard<std::mutex> hold(MusicLock());
    source_->Rewind();
    count_ = 0;
    at_ = 0;
    sourceDone_ = false;
}

void MusicVoice::Seek(int64_t frame) {
    std::lock_guard<std::mutex> hold(MusicLock());
    source_->Seek(frame);
    count_ = 0;
    at_ = 0;
    sourceDone_ = false;
}

void MusicVoice::SetVolume(int32_t hundredthsDb) {
    std::lock_guard<std::mutex> hold(MusicLock());
    gain_ = hundredthsDb <= -10000 ? 0.0f : float(std::pow(10.0, hundredthsDb / 2000.0));
}

bool MusicVoice::IsRunning() const {
    std::lock_guard<std::mutex> hold(MusicLock());
    return state_ == State::Running;
}

bool MusicVoice::GetEvent(int32_t* code) {
    std::lock_guard<std::mutex> hold(MusicLock());
    if (events_.empty()) return false;
    if (code) *code = events_.front();
    events_.pop_front();
    return true;
}

bool MusicVoice::HasEvents() const {
    std::lock_guard<std::mutex> hold(MusicLock());
    return !events_.empty();
}

// Keeps the last frame of the previous block at index 0 so interpolation runs
// across block edges.
void MusicVoice::Decode() {
    int ch = source_->channels;
    int keep = count_ > 0 ? 1 : 0;
    if (keep) std::memmove(buffer_.get(), buffer_.get() + (count_ - 1) * ch, size_t(ch) * 2);
    at_ -= count_ - keep;
    int got = sourceDone_ ? 0 : source_->Read(buffer_.get() + keep * ch, kBlock);
    if (got <= 0) sourceDone_ = true;
    count_ = keep + std::max(got, 0);
}

void MusicVoice::MixInto(float* out, int frames, int rate) {
    if (state_ != State::Running || rate <= 0) return;
    const int ch = source_->channels;
    const double step = double(source_->rate) / rate;
    const float scale = gain_ / 32768.0f;
    for (int i = 0; i < frames; ++i) {
        while (at_ + 1 >= count_ && !sourceDone_) Decode();
        if (at_ + 1 >= count_ && sourceDone_) {
            // The end: stop and announce it once.
            state_ = State::Stopped;
            events_.push_back(EC_COMPLETE);
            if (message_) PostMusicMessage(window_, message_, 0, 0);
            return;
        }
        int k = int(at_);
        float f = float(at_ - k);
        const int16_t* a = buffer_.get() + k * ch;
        const int16_t* b = a + ch;
        float l = a[0] + (b[0] - a[0]) * f;
        float r = ch == 2 ? a[1] + (b[1] - a[1]) * f : l;
        out[2 * i] += l * scale;
        out[2 * i + 1] += r * scale;
        at_ += step;
    }
}

}  // namespace platform
