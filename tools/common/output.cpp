/*
 * Gives the writing commands their messages, their guarded writes and their orderly stop. A signal
 * only sets a flag, which the command polls through interrupted() between files, so
 * deferInterruptions() has to run before the first write. Before writing, a command asks
 * mayReplace() about the path; writeOutput() does not ask by itself and replaces what it is told
 * to.
 */
#include "tools/common/output.h"

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "files/files.h"

namespace brask::tool {

namespace {

namespace fs = std::filesystem;

// A signal handler may portably write only a volatile sig_atomic_t such as this; the flag is never
// cleared.
volatile std::sig_atomic_t interruptionAsked = 0;
bool interruptionSaid = false;

// Does nothing but set the flag, because printing or allocating inside a signal handler is not
// allowed.
extern "C" void askToStop(int) { interruptionAsked = 1; }

void say(std::string_view command, const std::string& text) {
    // The precision is needed because a string_view need not end in a null byte.
    std::fprintf(stderr, "brask-tool %.*s: %s\n", static_cast<int>(command.size()), command.data(), text.c_str());
}

}  // namespace

void deferInterruptions() {
    std::signal(SIGINT, askToStop);
    std::signal(SIGTERM, askToStop);
}

bool interrupted(std::string_view command) {
    if (interruptionAsked == 0) return false;
    if (!interruptionSaid) say(command, "interrupted");
    interruptionSaid = true;
    return true;
}

bool writeOutput(std::string_view command, const std::string& path, std::string_view bytes) {
    std::string reason;
    if (files::writeWholeFile(path, bytes, reason)) return true;
    say(command, "cannot write " + path + ": " + reason);
    return false;
}

bool writeOutput(std::string_view command, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeOutput(command, path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void reportCannotRead(std::string_view command, const std::string& path) {
    const files::OpenProblem problem = files::whyCannotOpen(path);
    // An empty reason means that the path shows no problem now, although the read before it
    // failed.
    say(command, "cannot read " + path + ": " + (problem.reason.empty() ? "it changed while it was read" : problem.reason));
}

bool mayReplace(std::string_view command, const std::string& path, std::string_view signature, std::string_view kind,
                bool force) {
    std::error_code error;
    // Looks at the link itself: following it would judge the target, and a dangling link would
    // seem to be a free path.
    const fs::file_status status = fs::symlink_status(path, error);
    // Tested before `error`, since a missing path can set the error code as well.
    if (status.type() == fs::file_type::not_found) return true;
    if (error) {
        say(command, "cannot write " + path + ": " + error.message());
        return false;
    }
    // Comes before any look at `force`, so a folder is refused even with it.
    if (status.type() == fs::file_type::directory) {
        say(command, "cannot write " + path + ": it is a folder");
        return false;
    }
    std::string why;
    if (status.type() == fs::file_type::symlink) {
        why = "a symbolic link (--force replaces the link itself)";
    } else if (status.type() != fs::file_type::regular) {
        why = "not a regular file (--force replaces it)";
    } else {
        files::ReadOnlyFile file;
        std::string start(signature.size(), '\0');
        // An empty file holds nothing to lose.
        const bool opened = file.open(path);
        // A file shorter than the signature fails the count; one that cannot be opened is not
        // taken for the command's own kind and needs `force`.
        const bool begins = opened &&
                            file.readAt(0, reinterpret_cast<std::uint8_t*>(start.data()), start.size()) == start.size() &&
                            start == signature;
        const bool ownKind = opened && (file.size() == 0 || begins);
        if (ownKind) return true;
        why = "not " + std::string(kind) + " (--force replaces it)";
    }
    if (force) return true;
    say(command, "kept " + path + ": " + why);
    return false;
}

}  // namespace brask::tool
