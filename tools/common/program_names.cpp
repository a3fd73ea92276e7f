/*
 * Works out what to type to start the game or the tool, beginning from the running tool's own
 * path. commandFor() prefers the bare name if PATH leads to that very file, then a path below the
 * current folder, then the full path. When the tool's path is unknown, or no game is found near
 * it, the plain names serve as a fallback.
 */
#include "tools/common/program_names.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "files/files.h"

namespace brask::tool {

namespace {

namespace fs = std::filesystem;

// Windows separates PATH's folders with ";" and its paths with "\\"; POSIX with ":" and "/".
constexpr char pathListSeparator = fs::path::preferred_separator == '\\' ? ';' : ':';

// Compares the files themselves, so a link in a PATH folder matches the program it leads to; an
// error counts as different.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

bool isProgram(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The name alone when PATH finds `program` under it first.
bool onPath(const fs::path& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string_view list = path;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(pathListSeparator, start);
        if (end == std::string_view::npos) end = list.size();
        const fs::path folder = std::string(list.substr(start, end - start));
        start = end + 1;
        // An empty entry, as in "a::b", is passed over, so a program reachable only through one is
        // named by its path.
        if (folder.empty()) continue;
        const fs::path candidate = folder / program.filename();
        // The first file of that name decides, as it does for the shell: if it is another program,
        // later folders cannot help.
        if (isProgram(candidate)) return sameFile(candidate, program);
    }
    return false;
}

std::string commandFor(const fs::path& program) {
    if (onPath(program)) return program.stem().string() + program.extension().string();
    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (!error) {
        const fs::path relative = program.lexically_normal().lexically_relative(here);
        if (!relative.empty() && *relative.begin() != "..") {
            // A bare file name gets "./" in front, or the shell would search PATH for it instead
            // of the current folder.
            return shellWord((relative.has_parent_path() ? relative : fs::path(".") / relative).generic_string());
        }
    }
    return shellWord(program.string());
}

}  // namespace

std::string shellWord(const std::string& text) {
    if (!text.empty() && text.find_first_of(" \t'\"$&;()<>|*?`\\!#~") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A POSIX shell still acts on these four inside double quotes, so a$b c becomes "a\$b c".
        if (c == '"' || c == '$' || c == '`' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string toolCommand() {
    const fs::path tool = files::executablePath();
    return tool.empty() ? "brask-tool" : commandFor(tool);
}

std::string gameCommand() {
    const fs::path tool = files::executablePath();
    if (tool.empty()) return "brask";
    const fs::path name = "brask" + tool.extension().string();
    // The second place is reached from a sibling folder: build/tools/brask-tool finds
    // build/castle/brask.
    for (const fs::path& game : {tool.parent_path() / name, tool.parent_path().parent_path() / "castle" / name}) {
        if (isProgram(game)) return commandFor(game);
    }
    return "brask";
}

}  // namespace brask::tool
