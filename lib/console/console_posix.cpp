#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"

namespace console {
namespace {

bool names_utf8(const char* codeset) {
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
}

// The terminal's character set from the locale variables, asked once; the
// C locale is back before anything else runs. A locale the system lacks
// (LANG=de_DE.UTF-8 without it generated) is judged by the codeset in
// its name.
bool terminal_is_utf8() {
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr && names_utf8(codeset);
    } else {
        const char* name = nullptr;
        for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            name = std::getenv(var);
            if (name != nullptr && *name != '\0') break;
        }
        const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
        if (dot != nullptr) {
            char codeset[16] = {};
            const std::size_t len = std::strcspn(dot + 1, "@");
            if (len < sizeof codeset) {
                std::memcpy(codeset, dot + 1, len);
                utf8 = names_utf8(codeset);
            }
        }
    }
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

}  // namespace

bool output_is_console() { return isatty(STDOUT_FILENO) != 0; }

Kind kind() {
    static const Kind k = output_is_console() && terminal_is_utf8() ? Kind::kUtf8Terminal : Kind::kBytes;
    return k;
}

void write(const char* bytes, std::size_t n) {
    if (kind() != Kind::kUtf8Terminal) {
        std::fwrite(bytes, 1, n, stdout);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    char out[1024];
    std::size_t used = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t len = 0;
        i += utf8_step(p + i, n - i, out + used, len);
        used += len;
        if (used > sizeof out - 4) {
            std::fwrite(out, 1, used, stdout);
            used = 0;
        }
    }
    std::fwrite(out, 1, used, stdout);
}

// POSIX streams carry the bytes as they are.
void read_input_as_bytes() {}

void wait_for_key() {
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

bool window_is_own() { return false; }

}  // namespace console
