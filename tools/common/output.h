// What every writing command of brask-tool shares: whole files written or none, an author's file
// never replaced by one of another kind without --force, and a Ctrl+C that stops between two files,
// never inside one. Messages go to standard error, each naming the file and the system's reason.
// The command's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brask::tool {

// The exit status after an interruption, as a shell reports a command ended by Ctrl+C.
inline constexpr int interruptedStatus = 130;

// From now on Ctrl+C (SIGINT) and SIGTERM only ask the command to stop: it finishes the file in
// hand, then stops at the next interrupted() and leaves every file whole. Once is enough.
void deferInterruptions();
// True once an interruption has been asked for; says "brask-tool COMMAND: interrupted" the first
// time it is seen.
bool interrupted(std::string_view command);

// Writes the whole file (files::writeWholeFile); on failure says
// "brask-tool COMMAND: cannot write PATH: REASON" and returns false.
bool writeOutput(std::string_view command, const std::string& path, std::string_view bytes);
bool writeOutput(std::string_view command, const std::string& path, const std::vector<std::uint8_t>& bytes);

// "brask-tool COMMAND: cannot read PATH: REASON", the reason as the system gives it now.
void reportCannotRead(std::string_view command, const std::string& path);

// Whether `path` may be replaced by a file whose bytes begin with `signature` (the command's own
// kind of output): yes when nothing is there or a regular file that begins so; otherwise only with
// `force` (a symbolic link, which is replaced and never written through, another kind of file, a
// FIFO or device), and never a folder. A refusal is said: "brask-tool COMMAND: kept PATH: WHY".
bool mayReplace(std::string_view command, const std::string& path, std::string_view signature, std::string_view kind,
                bool force);

}  // namespace brask::tool
