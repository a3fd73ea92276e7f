// In the browser the program has no file of its own: its castle is put in the module's file system
// at /castle (the sample castle by the build, another one by the page), and the program is said to
// lie there, so that programDir finds the castle as on a desktop.
#include "files/files.h"

namespace brask::files {

std::string executablePath() { return "/castle/brask"; }

}  // namespace brask::files
