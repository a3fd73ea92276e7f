// The Windows system's own words for an error code (GetLastError), for the file messages.
#pragma once

#include <string>

namespace brask::files {

// FormatMessage's text, without its closing full stop and line end; "error N" when it has none.
std::string systemMessage(unsigned long error);

}  // namespace brask::files
