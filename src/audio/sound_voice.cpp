#include "audio/sound_voice.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "audio/sdl_library.h"

#include "files/files.h"

namespace brask::audio {
namespace {

constexpr int decodeBlockFrames = 4096;
constexpr int highestSourceRate = 384000;  // beyond any real recording; guards the resampler

}  // namespace

// Where a voice's Ogg bytes come from: its file, read front to back as the sound plays, or bytes
// in memory. Only the decode worker reads, after open() on the game's thread has read the headers.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    // The next bytes, up to `bytes` of them; 0 at the end.
    virtual std::size_t read(std::uint8_t* into, std::size_t bytes) = 0;
};

namespace {

class FileSource final : public SoundSource {
public:
    explicit FileSource(files::ReadOnlyFile file) : file_(std::move(file)) {}
    std::size_t read(std::uint8_t* into, std::size_t bytes) override {
        const std::size_t got = file_.readAt(position_, into, bytes);
        position_ += got;
        return got;
    }

private:
    files::ReadOnlyFile file_;
    std::uint64_t position_ = 0;
};

class BytesSource final : public SoundSource {
public:
    explicit BytesSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(std::uint8_t* into, std::size_t bytes) override {
        const std::size_t got = std::min(bytes, bytes_.size() - position_);
        std::copy_n(bytes_.data() + position_, got, into);
        position_ += got;
        return got;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

std::size_t readSource(void* into, std::size_t size, std::size_t count, void* source) {
    if (size == 0) return 0;
    return static_cast<SoundSource*>(source)->read(static_cast<std::uint8_t*>(into), size * count) / size;
}

}  // namespace

std::unique_ptr<SoundVoice> SoundVoice::open(const std::string& path) {
    files::ReadOnlyFile file;
    if (!file.open(path) || file.size() > largestSoundBytes) return nullptr;
    return fromSource(std::make_unique<FileSource>(std::move(file)));
}

std::unique_ptr<SoundVoice> SoundVoice::fromBytes(std::vector<std::uint8_t> bytes) {
    return fromSource(std::make_unique<BytesSource>(std::move(bytes)));
}

std::unique_ptr<SoundVoice> SoundVoice::fromSource(std::unique_ptr<SoundSource> source) {
    std::unique_ptr<SoundVoice> voice(new SoundVoice());
    voice->source_ = std::move(source);
    // Opened as a plain stream, without seeking: opening reads the headers and nothing more (a
    // seekable open would scan the file for its links on the game's thread), and a file cut short
    // still plays as far as it goes instead of being refused. The voice owns the source and drops
    // it after the decoder, so the decoder has nothing to close.
    const ov_callbacks streamOnly = {readSource, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(voice->source_.get(), &voice->file_, nullptr, 0, streamOnly) != 0) return nullptr;
    voice->fileOpen_ = true;
    const vorbis_info* info = ov_info(&voice->file_, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate <= 0 ||
        info->rate > highestSourceRate) {
        return nullptr;
    }
    voice->sourceRate_ = static_cast<int>(info->rate);
    voice->sourceChannels_ = info->channels;
    return voice;
}

SoundVoice::~SoundVoice() {
    if (resampler_ != nullptr) sdl()->FreeAudioStream(resampler_);
    if (fileOpen_) ov_clear(&file_);
}

void SoundVoice::decode() {
    if (ended_.load(std::memory_order_relaxed) || !ring_) return;
    if (sourceRate_ != outputRate && resampler_ == nullptr && !sourceDone_) {
        // Converted in the source's own channels: a mono sound is spread to both sides afterwards.
        const SdlLibrary* library = sdl();
        resampler_ = library == nullptr
                         ? nullptr
                         : library->NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(sourceChannels_),
                                                   sourceRate_, AUDIO_F32SYS,
                                                   static_cast<Uint8>(sourceChannels_), outputRate);
        if (resampler_ == nullptr) finishSource();  // no converter: the sound is skipped
    }
    for (;;) {
        commitPending();
        if (sourceDone_) {
            if (pending_.empty()) ended_.store(true, std::memory_order_release);
            return;
        }
        if (pending_.size() / 2 > fadeFrames) return;  // the ring is full
        decodeBlock();
    }
}

bool SoundVoice::primed() const {
    return ended_.load(std::memory_order_relaxed) || (ring_ && ring_->writable() == 0);
}

void SoundVoice::decodeBlock() {
    float** channels = nullptr;
    int link = 0;
    long frames = ov_read_float(&file_, &channels, decodeBlockFrames, &link);
    if (frames == OV_HOLE) return;  // a gap in the data: decoding goes on after it
    const vorbis_info* info = frames > 0 ? ov_info(&file_, link) : nullptr;
    // A later link of a chained file in another format would need a new converter mid-sound; the
    // sound ends there instead, as it does at the end of the file or at damaged data.
    if (info == nullptr || info->channels != sourceChannels_ || info->rate != sourceRate_) {
        finishSource();
        return;
    }
    scratch_.resize(static_cast<std::size_t>(frames * sourceChannels_));
    for (long i = 0; i < frames; ++i) {
        for (int c = 0; c < sourceChannels_; ++c) scratch_[i * sourceChannels_ + c] = channels[c][i];
    }
    convert(scratch_.data(), static_cast<std::size_t>(frames));
}

void SoundVoice::convert(const float* source, std::size_t frames) {
    if (resampler_ == nullptr) {
        appendStereo(source, frames);
        return;
    }
    int bytes = static_cast<int>(frames * sourceChannels_ * sizeof(float));
    if (sdl()->AudioStreamPut(resampler_, source, bytes) != 0) {
        finishSource();
        return;
    }
    drainResampler();
}

void SoundVoice::drainResampler() {
    int available = sdl()->AudioStreamAvailable(resampler_);
    if (available <= 0) return;
    resampled_.resize(static_cast<std::size_t>(available) / sizeof(float));
    int got = sdl()->AudioStreamGet(resampler_, resampled_.data(), available);
    std::size_t frameBytes = sourceChannels_ * sizeof(float);
    if (got > 0) appendStereo(resampled_.data(), static_cast<std::size_t>(got) / frameBytes);
}

void SoundVoice::appendStereo(const float* source, std::size_t frames) {
    std::size_t start = pending_.size();
    pending_.resize(start + frames * 2);
    float* out = pending_.data() + start;
    if (sourceChannels_ == 2) {
        std::copy(source, source + frames * 2, out);
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = source[i];  // mono: both sides
}

void SoundVoice::finishSource() {
    if (sourceDone_) return;
    sourceDone_ = true;
    if (resampler_ != nullptr && sdl()->AudioStreamFlush(resampler_) == 0) drainResampler();
    // Fade the last frames linearly: the j-th of the last n frames keeps (n - j) / n of itself, so
    // the final frame is 1/n of its value and the step down to silence after it is small.
    std::size_t frames = pending_.size() / 2;
    std::size_t n = std::min(frames, fadeFrames);
    for (std::size_t j = 0; j < n; ++j) {
        float gain = static_cast<float>(n - j) / static_cast<float>(n);
        pending_[(frames - n + j) * 2] *= gain;
        pending_[(frames - n + j) * 2 + 1] *= gain;
    }
}

void SoundVoice::commitPending() {
    std::size_t frames = pending_.size() / 2;
    std::size_t held = sourceDone_ ? 0 : std::min(frames, fadeFrames);
    std::size_t count = std::min(frames - held, ring_->writable());
    if (count == 0) return;
    ring_->write(pending_.data(), count);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count * 2));
}

bool SoundVoice::mixInto(float* mix, std::size_t frames) {
    // The end flag is read before the fill: once it is seen, every frame is already in the ring.
    bool ended = ended_.load(std::memory_order_acquire);
    std::size_t available = ring_->readable();
    std::size_t count = std::min(available, frames);
    ring_->addInto(mix, count);
    return !(ended && available == count);
}

bool SoundVoice::wantsMore() const {
    return !ended_.load(std::memory_order_relaxed) && ring_->readable() < ringFrames / 2;
}

}  // namespace brask::audio
