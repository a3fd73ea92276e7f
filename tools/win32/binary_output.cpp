// Windows: standard output and error in binary mode, so that the tool prints the very bytes it
// prints on Linux (text mode would turn every LF into CR LF).
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

struct BinaryOutput {
    BinaryOutput() {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
};

const BinaryOutput binaryOutput;

}  // namespace
