// The studio module's audio: the live view draws a spot's frame and plays none of its sounds ("Play
// from here" runs the game itself, which does).
#include "audio/audio.h"

namespace brask {

ChannelHandle playSoundFile(const std::string&) { return 0; }

}  // namespace brask
