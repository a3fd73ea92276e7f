// The one blocking wait under the game's sleeps and key waits. Platform code, chosen by CMake:
// a plain thread sleep on desktop systems; in the browser a yield to the page (its events, its
// painting and its audio run while the game waits). Game's thread only.
#pragma once

namespace brask::detail {

// Blocks the calling thread for `ms` milliseconds (0 or more).
void pause(int ms);

}  // namespace brask::detail
