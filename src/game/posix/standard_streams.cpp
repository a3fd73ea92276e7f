// A program started with a standard stream closed (`brask 2>&-`, some launchers and daemons) would
// hand the lowest free numbers to whatever it opens next. Were the X connection descriptor 2, a
// line on standard error would go into the X protocol stream, and once the display is gone the
// write would end the program by SIGPIPE.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "game/standard_streams.h"

namespace brask {

void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return;  // no /dev/null (a bare chroot): nothing better to stand in
        // open takes the lowest free number, and every lower one is open by now: fd itself, unless
        // fd was opened meanwhile, when ours is not needed.
        if (opened != fd) ::close(opened);
    }
}

}  // namespace brask
