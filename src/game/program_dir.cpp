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

std::string castlePath(std::string_view name) { return programDir() + std::string(layout::separator) + std::string(name); }

}  // namespace brask
