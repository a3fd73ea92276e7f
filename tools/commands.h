// The commands of brask-tool. Each takes the arguments after its own name and returns the exit
// status.
#pragma once

#include <string>
#include <vector>

namespace brask::tool {

using Args = std::vector<std::string>;

// The arguments with --force taken out, wherever it stood.
struct ForcedArgs {
    bool force = false;
    Args rest;
};
inline ForcedArgs takeForce(const Args& args) {
    ForcedArgs taken;
    for (const std::string& arg : args) {
        if (arg == "--force") {
            taken.force = true;
        } else {
            taken.rest.push_back(arg);
        }
    }
    return taken;
}

int runDump(const Args& args);    // dump GAME.TXT
int runDecode(const Args& args);  // decode FILE OUT.pam
int runMo3(const Args& args);     // MO3 writing (see its usage text)
int runPaint(const Args& args);   // paint [--title NAME] [--force] GAME.TXT IMGDIR
int runSound(const Args& args);   // sound NAME OUT.ogg [--force]
int runCheck(const Args& args);   // check DIR
int runNew(const Args& args);     // new DIR [--title NAME | --from LINK]
int runLink(const Args& args);    // link DIR [--site URL]

}  // namespace brask::tool
