// The tune goes through the game's own loader; each sound is decoded whole with libvorbisfile, as
// the game decodes it, and measured before the output's conversion to 16 bits.
#include "tools/check/sound_lint.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio/music_module.h"
#include "audio/sound_voice.h"
#include "files/files.h"
#include "game/castle_layout.h"
#include "tools/check/cut_short.h"

namespace brask::check {

namespace {

namespace fs = std::filesystem;

// Below -60 dBFS at its loudest a sound is lost under any tune.
constexpr double silentPeak = 0.001;

std::string decibels(double amplitude) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(std::max(amplitude, 1e-9)));
    return text;
}

struct VorbisFile {
    OggVorbis_File file{};
    bool open = false;
    ~VorbisFile() {
        if (open) ov_clear(&file);
    }
};

// Nothing when the file does not decode, or the game would not open it (the name check of the
// spots reports that): a FIFO, a device or a file past the game's size limit is never read.
std::optional<SoundLevel> measure(const fs::path& path) {
    std::error_code error;
    if (!files::isReadableRegularFile(path.string()) ||
        fs::file_size(path, error) > audio::SoundVoice::largestSoundBytes || error) {
        return std::nullopt;
    }
    FILE* stream = std::fopen(path.string().c_str(), "rb");
    if (stream == nullptr) return std::nullopt;
    VorbisFile vorbis;
    if (ov_open_callbacks(stream, &vorbis.file, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        std::fclose(stream);
        return std::nullopt;
    }
    vorbis.open = true;
    SoundLevel level;
    for (;;) {
        float** channels = nullptr;
        int section = 0;
        const long frames = ov_read_float(&vorbis.file, &channels, 4096, &section);
        if (frames == OV_HOLE) continue;
        if (frames <= 0) break;
        const int count = ov_info(&vorbis.file, section)->channels;
        for (int c = 0; c < count; ++c) {
            for (long i = 0; i < frames; ++i) {
                const double value = std::abs(static_cast<double>(channels[c][i]));
                level.peak = std::max(level.peak, value);
                level.clipped += value >= 1.0;
            }
        }
    }
    return level;
}

// What `framing` finds wrong with the file, read as the game would read it (nothing when it would not).
std::optional<std::string> cutShort(const std::string& path, std::uint64_t limit,
                                    std::optional<std::string> (*framing)(std::span<const std::uint8_t>)) {
    std::string bytes;
    if (files::readWholeFile(path, static_cast<std::size_t>(limit), bytes) != files::ReadResult::ok) return std::nullopt;
    return framing({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace

std::optional<std::string> levelProblem(const SoundLevel& level) {
    if (level.peak == 0.0) return "silent: every sample is zero";
    if (level.peak < silentPeak) {
        return "silent: its loudest sample is at " + decibels(level.peak) + " dBFS";
    }
    if (level.clipped > 0) {
        return "clips: " + std::to_string(level.clipped) + " sample" + (level.clipped == 1 ? "" : "s") +
               " at or beyond full scale (peak " + decibels(level.peak) + " dBFS)";
    }
    return std::nullopt;
}

void checkTuneAndSounds(const std::string& castleDirectory, std::vector<Warning>& warnings) {
    const fs::path directory = castleDirectory;
    const std::string tune(layout::musicName);
    if (files::isReadableRegularFile((directory / tune).string()) && !audio::MusicModule::load((directory / tune).string())) {
        warnings.push_back({tune, 0, "libopenmpt cannot load it as a module: the game plays without music"});
    } else if (auto problem = cutShort((directory / tune).string(), audio::MusicModule::largestModuleBytes, moduleCutShort)) {
        warnings.push_back({tune, 0, std::move(*problem)});
    }
    std::error_code error;
    std::vector<fs::path> sounds;
    for (const auto& entry : fs::directory_iterator(directory / layout::soundDirName, error)) {
        if (entry.path().extension() == layout::soundExtension) sounds.push_back(entry.path());
    }
    std::sort(sounds.begin(), sounds.end());
    for (const fs::path& sound : sounds) {
        const std::string name = std::string(layout::soundDirName) + "/" + sound.filename().string();
        if (auto problem = cutShort(sound.string(), audio::SoundVoice::largestSoundBytes, oggCutShort)) {
            warnings.push_back({name, 0, std::move(*problem)});
        } else if (const auto level = measure(sound)) {
            if (auto problem = levelProblem(*level)) warnings.push_back({name, 0, std::move(*problem)});
        }
    }
}

}  // namespace brask::check
