// Audio: the looping background tune and one-shot sound effects, mixed and played on the
// audio device's own thread.
//
// All five operations are called from the game's thread. None blocks on decoding or on the
// device, and none reports failure except through a 0 handle: the game plays on silently when
// there is no device or a file is missing or broken. Every operation on handle 0 is harmless.
#pragma once

#include <cstdint>
#include <string>

namespace brask {

// A loaded module or a created sound stream; 0 stands for failure.
using ChannelHandle = std::uint32_t;

// Opens the default output device at 44,100 Hz stereo. Silent (and harmless) when there is none.
void initAudio();

// Loads a tracker module (any format libopenmpt reads, MO3 included) to loop for ever.
// Returns 0 when the file is missing or unreadable, or the audio is not initialised.
ChannelHandle loadMusic(const std::string& path);

// Starts a loaded channel; a channel that is already playing goes on (no restart).
void playChannel(ChannelHandle channel);

// Starts an Ogg Vorbis sound once, over the music and any other sounds; the channel frees itself
// when it ends. Costs the game's thread only the opening of the file.
ChannelHandle playSoundFile(const std::string& path);

// Stops all sound at once and releases the device. Later calls are harmless. Returns within about
// 80 ms even when the sound server or a file read hangs: the close then goes on behind, on a
// thread of its own, and a later initAudio waits for it.
void shutdownAudio();

}  // namespace brask
