// Numbers from recorded audio: loudness per window, where a known sound lies in a recording, and the
// reference frames the real decoders give for a file. Pure functions (apart from reading files);
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brask::test {

// Interleaved float stereo at 44,100 Hz, full scale 1.0.
using StereoFloat = std::vector<float>;

// The 16-bit samples (little end first) that SDL's disk driver wrote to `path`; a last odd byte is
// left out.
std::vector<std::int16_t> readRecording(const std::string& path);

// Root mean square of both channels of frames [from, from + frames) of a 16-bit recording.
double rms(const std::vector<std::int16_t>& output, std::size_t from, std::size_t frames);

// Index of the first frame with a non-zero sample at or after `from`; output frames when none.
std::size_t firstSoundingFrame(const std::vector<std::int16_t>& output, std::size_t from = 0);

// Where `pattern` (float stereo) sits best in `output` (16-bit stereo), by cross-correlation of both
// channels at every offset. `gain` is the least-squares factor of the pattern at that offset: 1.0
// when the recording holds the pattern at full strength on top of anything unrelated to it. The
// pattern may run past the end of the output by all but `minimumOverlap` frames (the gain then
// counts only the part inside); by default it must lie wholly inside.
struct Placement {
    std::size_t offset = 0;  // in frames
    double gain = 0.0;
};
Placement locate(const std::vector<std::int16_t>& output, const StereoFloat& pattern,
                 std::size_t minimumOverlap = SIZE_MAX);

// Every offset whose gain is a local maximum of at least `minimumGain`, with other such offsets at
// least `separation` frames away, in order of offset; the pattern must lie wholly inside.
std::vector<Placement> locateAll(const std::vector<std::int16_t>& output, const StereoFloat& pattern,
                                 double minimumGain, std::size_t separation);

// The frames libvorbisfile decodes from an Ogg Vorbis file, mono put on both sides; `rate` and
// `channels` are the file's. Decoding goes on past holes in the data. Empty when it cannot be opened.
struct DecodedSound {
    int rate = 0;
    int channels = 0;
    StereoFloat frames;
};
DecodedSound decodeOggFile(const std::string& path);

// `frames` frames of a module rendered by libopenmpt at 44,100 Hz, looping for ever.
StereoFloat renderModuleFile(const std::string& path, std::size_t frames);

// Adds `sound` onto `mix` from frame `at`, as far as `mix` reaches.
void addAt(StereoFloat& mix, const StereoFloat& sound, std::size_t at);

// The first frame at which `output` differs from `expected` (turned into 16-bit samples by the
// layer's own rule) by more than `tolerance`, comparing frames [from, to); `to` when none does.
struct Mismatch {
    std::size_t frame;
    int channel;
    int expected;
    int actual;
};
std::vector<Mismatch> compareFrames(const std::vector<std::int16_t>& output,
                                    const StereoFloat& expected, std::size_t from, std::size_t to,
                                    int tolerance, std::size_t maxReported = 5);

std::string describe(const std::vector<Mismatch>& mismatches);

}  // namespace brask::test
