// The platform's sound system writes nothing to standard error on its own.
#include "audio/quiet_system_audio.h"

namespace brask::audio {

void quietSystemAudioMessages() {}

}  // namespace brask::audio
