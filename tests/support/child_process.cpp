/*
 * Runs a program with its standard streams on pipes and returns its two outputs, exit status and
 * peak memory. The child half of the fork sets up streams, user, folder, environment and limits,
 * then calls execv; the parent half feeds the input and drains both outputs in one poll loop, so
 * neither process waits for good on a full pipe. The child is reaped only after both outputs have
 * ended. With a terminal, a pseudo-terminal replaces the output pipe and is drained a last time
 * once standard error has closed.
 */
#include "child_process.h"

#include "target_program.h"

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

ChildResult run_child(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options) {
    // A write to a child that has closed its standard input then fails with EPIPE instead of
    // killing the test process.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    // Close-on-exec drops the pipe ends the child inherits through fork. If it kept the write end
    // of its own standard input, it would never read an end of file there. The copies dup2 makes
    // lack the flag and survive.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    int master = -1;
    int hold = -1;
    std::string slave;
    if (options.terminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            ADD_FAILURE() << "pseudo-terminal: " << std::strerror(errno);
            return {};
        }
        slave = ptsname(master);
        // Held open here, so the terminal never reads as hung up before
        // the program has opened it.
        hold = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (hold < 0) {
            ADD_FAILURE() << "open " << slave << ": " << std::strerror(errno);
            close(master);
            return {};
        }
    }
    std::vector<std::string> argv_text = target_command(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (options.new_session) setsid();
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (options.terminal) {
            // Raw output: the transcript holds the program's own bytes.
            const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
            termios t{};
            if (fd < 0 || tcgetattr(fd, &t) != 0) _exit(126);
            t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            tcsetattr(fd, TCSANOW, &t);
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
        dup2(err[1], STDERR_FILENO);
        // Groups go first, because after setuid to an ordinary user the process may no longer
        // change them.
        if (options.uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.gid)) != 0 ||
                                 setuid(static_cast<uid_t>(options.uid)) != 0))
            _exit(125);
        if (options.umask >= 0) umask(static_cast<mode_t>(options.umask));
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // putenv keeps the pointer, not a copy; the strings in options outlive it because execv
        // replaces the process image.
        for (const std::string& e : options.env) putenv(const_cast<char*>(e.c_str()));
        // Last: the test process's own memory is far above the limit.
        if (options.address_space >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.address_space), static_cast<rlim_t>(options.address_space)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(124);
        }
        execv(argv_text[0].c_str(), argv.data());
        _exit(127);
    }
    // While the parent held the write ends of the outputs, its reads would never see their end and
    // the loop below would not finish.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // poll only promises some room. A blocking write of a large input would wait for the rest
    // while the child may itself be stuck on a full output pipe.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    if (options.terminal) {
        // The terminal takes the pipe's place; read to its end once
        // standard error has closed, i.e. the program has ended.
        close(out[0]);
        out[0] = master;
    }

    ChildResult r;
    std::size_t fed = 0;
    int to_child = in[1];
    if (options.input.empty()) {
        close(to_child);
        to_child = -1;
    }
    int from_out = out[0], from_err = err[0];
    char buffer[65536];
    while (from_out >= 0 || from_err >= 0) {
        if (options.terminal && from_err < 0 && from_out >= 0) {
            // The hold descriptor keeps the terminal open, so no end of file comes; without
            // O_NONBLOCK the last read would wait forever instead of failing with EAGAIN.
            fcntl(from_out, F_SETFL, O_NONBLOCK);
            ssize_t got;
            while ((got = read(from_out, buffer, sizeof buffer)) > 0) r.out.append(buffer, static_cast<std::size_t>(got));
            close(from_out);
            close(hold);
            from_out = -1;
            break;
        }
        pollfd fds[3];
        nfds_t n = 0;
        if (from_out >= 0) fds[n++] = {from_out, POLLIN, 0};
        if (from_err >= 0) fds[n++] = {from_err, POLLIN, 0};
        if (to_child >= 0) fds[n++] = {to_child, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == to_child) {
                const ssize_t w = write(to_child, options.input.data() + fed, options.input.size() - fed);
                if (w > 0) fed += static_cast<std::size_t>(w);
                // A write may take only part: of 100000 bytes, 65536 might go now, and the next
                // pass offers the remaining 34464 from offset fed.
                if ((w < 0 && errno != EAGAIN) || fed == options.input.size()) {
                    close(to_child);  // done, or the child stopped reading
                    to_child = -1;
                }
                continue;
            }
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (fds[i].fd == from_out ? r.out : r.err).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                (fds[i].fd == from_out ? from_out : from_err) = -1;
            }
        }
    }
    if (to_child >= 0) close(to_child);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.max_rss_kb = usage.ru_maxrss;
    // For a Windows target this also rewrites r.out in place with plain LF line ends.
    if (!console_text(r.out)) ADD_FAILURE() << program << ": a line of standard output ends without CR";
    return r;
}

}  // namespace testsupport
