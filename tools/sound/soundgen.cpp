// Synthesis is plain arithmetic; encoding follows the usual libvorbisenc sequence (headers first,
// then blocks of analysed samples, then the end of stream), with a fixed stream serial number so the
// same sound always encodes to the same bytes.
#include "tools/sound/soundgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <vorbis/vorbisenc.h>

namespace brask::soundgen {
namespace {

std::size_t frameCount(double seconds, int rate) {
    // The negated test also turns away NaN, which `seconds <= 0.0` would let through to llround.
    if (!(seconds > 0.0) || rate <= 0) return 0;
    return static_cast<std::size_t>(std::llround(seconds * rate));
}

// Without `flush`, libogg gives a page only once enough data has gathered; with it, whatever is
// waiting goes out. The page points into the stream's own memory, so its bytes are copied before
// the next call.
void appendPages(ogg_stream_state& stream, std::vector<std::uint8_t>& out, bool flush) {
    ogg_page page;
    while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// Holds every libvorbis object of one encoding so each is cleared on every path out.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // Set once dsp, block and stream are all initialised; until then the destructor must leave
    // them alone.
    bool dspReady = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder() {
        // The block is cleared before the dsp state it was made from, and info goes last because
        // the dsp state refers to it.
        if (dspReady) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

void drainBlocks(Encoder& enc, std::vector<std::uint8_t>& out) {
    // A block comes out only when enough samples have gathered, so one call may yield none or
    // several. vorbis_analysis gets no packet to fill because the packets come from the bitrate
    // layer below.
    while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
        vorbis_analysis(&enc.block, nullptr);
        vorbis_bitrate_addblock(&enc.block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) != 0) {
            ogg_stream_packetin(&enc.stream, &packet);
            appendPages(enc.stream, out, false);
        }
    }
}

}  // namespace

Sound tone(Waveform shape, double frequencyHz, double seconds, int rate, float amplitude) {
    Sound sound{rate, 1, std::vector<float>(frameCount(seconds, rate))};
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        // Worked out from the index rather than summed, so rounding errors do not build up over a
        // long tone. The unit is cycles: 440 Hz at 44,100 stands at 0.998 for sample 100.
        double phase = std::fmod(frequencyHz * static_cast<double>(i) / rate, 1.0);
        double value = shape == Waveform::sine ? std::sin(2.0 * std::numbers::pi * phase)
                                               : (phase < 0.5 ? 1.0 : -1.0);
        sound.samples[i] = static_cast<float>(amplitude * value);
    }
    return sound;
}

Sound chirp(double fromHz, double toHz, double seconds, int rate, float amplitude) {
    Sound sound{rate, 1, std::vector<float>(frameCount(seconds, rate))};
    double slope = seconds > 0.0 ? (toHz - fromHz) / seconds : 0.0;
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The integral of the frequency `fromHz + slope * t`; multiplying that frequency by t
        // would sweep twice as far. From 100 to 300 Hz in 1 s this makes 100 + 100 = 200 cycles.
        double cycles = fromHz * t + 0.5 * slope * t * t;
        sound.samples[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * cycles));
    }
    return sound;
}

Sound noise(std::uint32_t seed, double seconds, int rate, float amplitude) {
    Sound sound{rate, 1, std::vector<float>(frameCount(seconds, rate))};
    std::uint32_t state = seed != 0 ? seed : 0x9E3779B9u;  // xorshift must not start at 0
    for (float& sample : sound.samples) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Scales the 32-bit state to -1 .. 1 before the amplitude: 2147483648 gives 0, 3221225472
        // gives 0.5.
        sample = amplitude * (static_cast<float>(state) / 2147483648.0f - 1.0f);
    }
    return sound;
}

Sound stereo(const Sound& left, const Sound& right) {
    std::size_t frames = std::min(left.frames(), right.frames());
    Sound sound{left.rate, 2, std::vector<float>(frames * 2)};
    for (std::size_t i = 0; i < frames; ++i) {
        // Takes the first channel of each input. The right sound's rate is not looked at, so both
        // must share one.
        sound.samples[2 * i] = left.samples[i * left.channels];
        sound.samples[2 * i + 1] = right.samples[i * right.channels];
    }
    return sound;
}

std::vector<std::uint8_t> encodeOggVorbis(const Sound& sound, float quality) {
    std::vector<std::uint8_t> out;
    if (sound.channels < 1 || sound.channels > 2 || sound.rate <= 0) return out;
    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, sound.channels, sound.rate, quality) != 0) return out;
    vorbis_comment_add_tag(&enc.comment, "ENCODER", "brask soundgen");
    vorbis_analysis_init(&enc.dsp, &enc.info);
    vorbis_block_init(&enc.dsp, &enc.block);
    ogg_stream_init(&enc.stream, 0x42524B53);
    enc.dspReady = true;

    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&enc.stream, &identification);
    ogg_stream_packetin(&enc.stream, &comments);
    ogg_stream_packetin(&enc.stream, &codebooks);
    appendPages(enc.stream, out, true);  // audio data must start on a fresh page

    constexpr std::size_t blockFrames = 1024;
    std::size_t frames = sound.frames();
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        std::size_t count = std::min(blockFrames, frames - start);
        float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(count));
        for (int c = 0; c < sound.channels; ++c) {
            for (std::size_t i = 0; i < count; ++i) {
                // From interleaved samples to one array per channel: the right sample of stereo
                // frame 3 is samples[7].
                buffer[c][i] = sound.samples[(start + i) * sound.channels + c];
            }
        }
        vorbis_analysis_wrote(&enc.dsp, static_cast<int>(count));
        drainBlocks(enc, out);
    }
    // Zero samples tells libvorbis that the sound is over, so it releases the last blocks and
    // marks the final packet as the end of the stream.
    vorbis_analysis_wrote(&enc.dsp, 0);
    drainBlocks(enc, out);
    appendPages(enc.stream, out, true);
    return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so the file is closed even after a short write; it can also fail itself,
    // while writing out buffered bytes.
    return std::fclose(file) == 0 && written;
}

}  // namespace brask::soundgen
