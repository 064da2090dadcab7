#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "stop.h"
#include "terminal.h"

namespace formula {

// POSIX streams carry the bytes as they are.
void read_input_as_bytes() {}

void wait_for_key() {
    // The terminal itself, not standard input: formulas may come from a pipe.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    termios saved{};
    if (tcgetattr(fd, &saved) == 0) {
        termios raw = saved;
        // Any single key counts, Ctrl-C included, so the terminal is never
        // left without echo by an interrupt during the wait.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(fd, TCSANOW, &raw) == 0) {
            unsigned char key = 0;
            while (read(fd, &key, 1) < 0 && errno == EINTR) {
            }
            // Dropping what is still queued keeps the rest of a multi-byte
            // key (arrows, function keys) away from the shell.
            tcsetattr(fd, TCSAFLUSH, &saved);
        }
    }
    close(fd);
}

}  // namespace formula
