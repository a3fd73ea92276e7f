// The castle directory from the executable's path.
#include "game/program_dir.h"

#include <filesystem>

#include "files/files.h"
#include "game/castle_layout.h"

namespace brask {

std::string programDir() {
    const std::string path = files::executablePath();
    // The system's own separator: "\\" in a Windows module name, "/" elsewhere.
    const std::size_t slash = path.rfind(static_cast<char>(std::filesystem::path::preferred_separator));
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

namespace {

std::string& chosenCastleDir() {
    static std::string dir;
    return dir;
}

}  // namespace

std::string castleDir() { return chosenCastleDir().empty() ? programDir() : chosenCastleDir(); }

void chooseCastleDir(std::string dir) { chosenCastleDir() = std::move(dir); }

std::string castlePath(std::string_view name) { return castleDir() + std::string(layout::separator) + std::string(name); }

}  // namespace brask
