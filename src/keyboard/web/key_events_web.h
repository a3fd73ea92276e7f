// The browser's keyboard glue, for the web display layer. Page's thread only.
#pragma once

namespace brask::webkeys {

// Starts posting the page's keydown events (translateKey) to the key queue. Call once.
void listenToKeys();

}  // namespace brask::webkeys
