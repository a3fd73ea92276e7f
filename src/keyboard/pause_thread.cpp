/*
 * Sleeps the full time asked for; a posted key does not end it.
 */
#include <chrono>
#include <thread>

#include "keyboard/pause.h"

namespace brask::detail {

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace brask::detail
