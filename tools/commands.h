// The commands of brask-tool. Each takes the arguments after its own name and returns the exit
// status.
#pragma once

#include <string>
#include <vector>

namespace brask::tool {

using Args = std::vector<std::string>;

int runDump(const Args& args);    // dump GAME.TXT
int runDecode(const Args& args);  // decode FILE OUT.pam
int runMo3(const Args& args);     // MO3 writing (see its usage text)
int runPaint(const Args& args);   // paint GAME.TXT IMGDIR
int runSound(const Args& args);   // sound NAME OUT.ogg
int runCheck(const Args& args);   // check DIR
int runNew(const Args& args);     // new DIR [--title NAME]

}  // namespace brask::tool
