/*
 * Puts /dev/null on each closed standard descriptor, so that a file opened later doesn't land on
 * 0, 1 or 2.
 */
#include "talvane/std_descriptors.h"

#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace talvane {

void holdClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0) {
            const int held = ::open("/dev/null", O_RDONLY);
            // With 0 closed, open returns 0 itself, and closing it would undo the hold.
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

} // namespace talvane
