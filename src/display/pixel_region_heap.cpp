// Pixel regions where the platform offers none worth having: every picture from the ordinary heap.
#include "display/pixel_store.h"

namespace brask {

void* reservePixelRegion(std::size_t /*bytes*/) { return nullptr; }

}  // namespace brask
