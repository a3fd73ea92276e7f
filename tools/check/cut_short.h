// Sound and tune files cut short (a full disk, a copy stopped half way): the game's decoders play
// what is there without a word, so check must find them from the files' own framing. Pure
// functions of the bytes; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brask::check {

// An Ogg stream whose last page is missing or cut: every logical stream that begins must end with a
// page marked as its last, and every page must be whole. Nothing when the bytes are not Ogg at all.
std::optional<std::string> oggCutShort(std::span<const std::uint8_t> bytes);

// A module file shorter than its header says it is: an MO3 (its packed music block, and for music
// stored unpacked its raw sample frames) or a 31-sample ProTracker module ("M.K." and its kin).
// Nothing for other kinds, or when the header cannot tell.
std::optional<std::string> moduleCutShort(std::span<const std::uint8_t> bytes);

}  // namespace brask::check
