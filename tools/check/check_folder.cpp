// checkCastle: a castle folder on disk, its pictures decoded and its tune and sounds checked as the
// game would find and play them.
#include <cstring>
#include <filesystem>
#include <optional>

#include "display/bitmap_format.h"
#include "files/files.h"
#include "game/castle_layout.h"
#include "game/game_file.h"
#include "tools/check/castle_check.h"
#include "tools/check/sound_lint.h"

namespace brask::check {

namespace {

namespace fs = std::filesystem;

// "640 x 480"
std::string pictureSize() {
    return std::to_string(layout::pictureWidth) + " x " + std::to_string(layout::pictureHeight);
}

// What is wrong with a picture on disk, or nothing when the game shows it whole.
std::optional<std::string> pictureFileProblem(const fs::path& directory, const std::string& name) {
    const fs::path path = directory / name;
    std::error_code error;
    if (!fs::exists(path, error)) return name + " is missing";
    std::string bytes;
    switch (files::readWholeFile(path.string(), bitmap::pictureReadLimit, bytes)) {
        case files::ReadResult::cannotOpen: return name + " is not a readable regular file";
        case files::ReadResult::tooLarge: return name + " is too large to be a " + pictureSize() + " picture";
        case files::ReadResult::ok: break;
    }
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    bitmap::BitmapLayout layout;
    if (parseBitmapHeader(file, layout) != bitmapLoaded) return name + " is not a BMP picture the game reads";
    if (layout.width != layout::pictureWidth || layout.height != layout::pictureHeight) {
        return name + " is " + std::to_string(layout.width) + " x " + std::to_string(layout.height) + ", not " +
               pictureSize();
    }
    std::vector<Colour> pixels(static_cast<std::size_t>(layout::pictureWidth) * layout::pictureHeight);
    const PixelTarget target{pixels.data(), layout::pictureWidth, layout::pictureHeight, layout::pictureWidth};
    if (decodeBitmapPixels(file, layout, target) != bitmapLoaded) return name + " has damaged or missing pixel data";
    return std::nullopt;
}

// A castle folder on disk, tested as the game would find its files.
class FolderFiles final : public CastleFiles {
public:
    explicit FolderFiles(fs::path directory) : directory_(std::move(directory)) {}

    std::optional<std::string> pictureProblem(const std::string& name) const override {
        return pictureFileProblem(directory_, name);
    }
    // The game's own existence test: what it finds here, the game finds too.
    bool isRegularFile(const std::string& name) const override {
        return files::isReadableRegularFile((directory_ / name).string());
    }
    bool isOggFile(const std::string& name) const override {
        files::ReadOnlyFile file;
        std::uint8_t magic[4] = {};
        return file.open((directory_ / name).string()) && file.readAt(0, magic, 4) == 4 &&
               std::memcmp(magic, "OggS", 4) == 0;
    }

private:
    fs::path directory_;
};

}  // namespace

Report checkCastle(const std::string& directory) {
    Report report;
    const fs::path dir = directory;
    const std::string gameFile = (dir / layout::gameFileName).string();
    GameData data;
    GameFileSource lines;
    if (!readGameFile(gameFile, data, &lines)) return report;
    report.readable = true;

    report = checkGameData(data, lines, FolderFiles(dir));
    checkTuneAndSounds(directory, report.warnings);
    return report;
}

}  // namespace brask::check
