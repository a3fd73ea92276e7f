/*
 * Loads a module from memory with libopenmpt, plays it into mono float buffers, and measures the
 * level and pitch of what comes out. One library handle is shared by all the methods and destroyed
 * with the object. Both rendering methods advance its play position, so a second call continues
 * where the first stopped, and the repeat count has to be set before rendering. The two measuring
 * functions work on a buffer alone and accept ranges that run past its end.
 */
#include "tests/mo3/openmpt_render.h"
#include "tools/mo3/openmpt_string.h"

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace brask::test {

RenderedModule::RenderedModule(const std::vector<std::uint8_t>& bytes) {
    // Log and error callbacks are silenced, so a failed load shows only as a null handle, which
    // the destructor allows for.
    module_ = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                 openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
}

RenderedModule::~RenderedModule() {
    if (module_ != nullptr) openmpt_module_destroy(module_);
}

std::string RenderedModule::type() const { return mo3::takeOpenmptString(openmpt_module_get_metadata(module_, "type")); }
std::string RenderedModule::title() const { return mo3::takeOpenmptString(openmpt_module_get_metadata(module_, "title")); }
double RenderedModule::duration() const { return openmpt_module_get_duration_seconds(module_); }
int RenderedModule::channels() const { return openmpt_module_get_num_channels(module_); }
void RenderedModule::loopForever() { openmpt_module_set_repeat_count(module_, -1); }

std::vector<float> RenderedModule::renderMono(double seconds) {
    // Rounding matters here: a product such as rows * 0.12 * 48000 can fall just below a whole
    // number, and truncation would lose a frame.
    std::vector<float> audio(static_cast<std::size_t>(std::llround(seconds * renderRate)));
    std::size_t done = 0;
    while (done < audio.size()) {
        const std::size_t got = openmpt_module_read_float_mono(module_, renderRate, audio.size() - done, audio.data() + done);
        // A read of 0 means the module has ended. The buffer is then cut to what was played, so
        // its size tells callers about an early end.
        if (got == 0) break;
        done += got;
    }
    audio.resize(done);
    return audio;
}

std::vector<bool> RenderedModule::channelsHeard(double seconds) {
    std::vector<bool> heard(channels(), false);
    const int blocks = static_cast<int>(seconds * 100);
    std::vector<float> block(renderRate / 100);
    for (int index = 0; index < blocks; ++index) {
        if (openmpt_module_read_float_mono(module_, renderRate, block.size(), block.data()) == 0) break;
        for (int channel = 0; channel < channels(); ++channel) {
            // The meter describes the current moment, so it is read after each 10 ms block and a
            // channel once heard stays marked.
            if (openmpt_module_get_current_channel_vu_mono(module_, channel) > 0.0f) heard[channel] = true;
        }
    }
    return heard;
}

double rms(const std::vector<float>& audio, std::size_t begin, std::size_t end) {
    if (end > audio.size()) end = audio.size();
    if (begin >= end) return 0.0;
    double sum = 0;
    for (std::size_t index = begin; index < end; ++index) sum += static_cast<double>(audio[index]) * audio[index];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

double risingCrossingFrequency(const std::vector<float>& audio, std::size_t begin, std::size_t end) {
    if (end > audio.size()) end = audio.size();
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t index = begin + 1; index < end; ++index) {
        const float before = audio[index - 1];
        const float after = audio[index];
        if (before < 0.0f && after >= 0.0f) {
            // The crossing is placed between the two frames by linear interpolation: from -1 to 3
            // it lies a quarter of a frame after the first.
            const double at = static_cast<double>(index - 1) + before / static_cast<double>(before - after);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // Crossings are one more than the cycles between them: three at frames 0, 100 and 200 give 2 *
    // 48000 / 200 = 480 Hz.
    return (crossings - 1) * renderRate / (last - first);
}

}  // namespace brask::test
