// Silences the messages the platform's own sound library writes to standard error while SDL probes
// it (on Linux, ALSA complains about every missing card). Game's thread, before SDL's audio starts.
#pragma once

namespace brask::audio {

void quietSystemAudioMessages();

}  // namespace brask::audio
