// A Windows tabwerk in a console of its own. Under wine a pseudo-terminal
// becomes a console that belongs to the program alone, as after a
// double-click: tabwerk must wait for a key after its output, and show "ö"
// right (wine's console passes its UTF-16 on as UTF-8). Started through
// cmd.exe it shares the console and must not wait. Windows programs only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "target_program.h"

namespace e2e {
namespace {

// Each test runs one program on a fresh pseudo-terminal. start() forks it onto the slave side,
// while the test keeps the master side to read the screen and type keys. Whatever is read collects
// raw in transcript_, and screen() derives the plain text from it. Nothing reads in the
// background, so both waiting methods read as they wait.
class OwnConsole : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::target_windows()) GTEST_SKIP() << "the console of a Windows program, under wine";
    }

    void start(const std::vector<std::string>& command, const std::string& cwd) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        // ptsname may return a static buffer, so the name is copied before the fork.
        const std::string slave = ptsname(master_);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            // A new session has no controlling terminal, so on Linux the open below, without
            // O_NOCTTY, makes the slave side the controlling one.
            setsid();
            const int fd = open(slave.c_str(), O_RDWR);
            // _exit leaves the forked copy of the test program without running its exit handlers
            // or flushing its inherited buffers.
            if (fd < 0 || chdir(cwd.c_str()) != 0) _exit(126);
            dup2(fd, STDIN_FILENO);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
            close(master_);
            setenv("LC_ALL", "C.UTF-8", 1);
            std::vector<std::string> args = command;
            std::vector<char*> argv;
            // argv points into the strings of args, so args must stay unchanged until execv.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }

    void TearDown() override {
        // Once waitpid has reaped the child its number may belong to another process, so it is
        // only killed while exited_ is false.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // The screen's text without escape sequences and CRs.
    std::string screen() const {
        std::string text;
        for (std::size_t i = 0; i < transcript_.size(); ++i) {
            // An escape sequence runs from ESC [ to its first byte in '@' to '~'. For "\x1b[25lA",
            // i moves to '2', stops at 'l', and the for loop steps on to 'A'.
            if (transcript_[i] == '\x1b' && i + 1 < transcript_.size() && transcript_[i + 1] == '[') {
                i += 2;
                while (i < transcript_.size() && !(transcript_[i] >= '@' && transcript_[i] <= '~')) ++i;
            } else if (transcript_[i] != '\r') {
                text += transcript_[i];
            }
        }
        return text;
    }

    bool read_some(int timeout_ms) {
        pollfd pfd{master_, POLLIN, 0};
        if (poll(&pfd, 1, timeout_ms) <= 0) return false;
        char buffer[1024];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        transcript_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    bool read_until_shown(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The whole transcript is converted anew each time, because a read can end inside the text
        // or an escape sequence.
        while (screen().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // A false result may only mean 100 ms of silence, so the deadline alone ends the wait.
            read_some(100);
        }
        return true;
    }

    // Exit status once ended (the terminal read meanwhile), or -2 after the timeout.
    int wait_for_exit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            // After -2 the child is still running and not reaped, so a test may press a key and
            // wait again.
            if (std::chrono::steady_clock::now() > deadline) return -2;
            read_some(10);
        }
        exited_ = true;
        // -1 stands for an end by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string transcript_;
};

TEST_F(OwnConsole, WaitsForAKeyAfterItsOutput) {
    Sandbox box;
    box.write("cfg.txt", "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\n");
    // An ASSERT inside start() only returns from start(), so the test must check for it to stop
    // here.
    ASSERT_NO_FATAL_FAILURE(start(testsupport::target_command(testsupport::tabwerk_program()), box.path(".")));
    // No arguments: the usage, then the hint without line end.
    const std::string hint = "Beliebige Taste zum Beenden ...";
    ASSERT_TRUE(read_until_shown(hint)) << transcript_;
    EXPECT_NE(screen().find("Benutzung:\ntabwerk <rohdatei> [configdatei] [zieldatei]\n" + hint), std::string::npos)
        << transcript_;
    EXPECT_EQ(wait_for_exit(std::chrono::milliseconds(1000)), -2) << "ended without a key";
    ASSERT_EQ(write(master_, "k", 1), 1);
    EXPECT_EQ(wait_for_exit(std::chrono::seconds(30)), 255);
}

TEST_F(OwnConsole, ShowsTheUmlautRight) {
    Sandbox box;
    box.write("cfg.txt", "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\n");
    std::vector<std::string> command = testsupport::target_command(testsupport::tabwerk_program());
    command.insert(command.end(), {"fehlt.txt", "cfg.txt"});
    ASSERT_NO_FATAL_FAILURE(start(command, box.path(".")));
    ASSERT_TRUE(read_until_shown("Beliebige Taste")) << transcript_;
    // The literal is split because the f's after \xB6 would otherwise be read as further hex
    // digits.
    EXPECT_NE(screen().find("Eingabedatei fehlt.txt konnte nicht ge\xC3\xB6" "ffnet werden!\n"), std::string::npos)
        << transcript_;
    ASSERT_EQ(write(master_, "k", 1), 1);
    EXPECT_EQ(wait_for_exit(std::chrono::seconds(30)), 255);
}

TEST_F(OwnConsole, NeverWaitsStartedFromCmd) {
    Sandbox box;
    std::vector<std::string> command = testsupport::target_command(testsupport::tabwerk_program());
    // With exactly two parts, the insertion at begin() + 1 gives emulator, cmd, /c, program.
    ASSERT_EQ(command.size(), 2u) << "expects the emulator and the program";
    command.insert(command.begin() + 1, {"cmd", "/c"});
    command.push_back("--version");
    ASSERT_NO_FATAL_FAILURE(start(command, box.path(".")));
    EXPECT_NE(wait_for_exit(std::chrono::seconds(60)), -2) << "waited in cmd's console: " << transcript_;
    // Output can still lie in the terminal after the exit, so it is read until 50 ms pass without
    // any or reading fails.
    while (read_some(50)) {
    }
    EXPECT_NE(screen().find("tabwerk " TABWERK_VERSION "\n"), std::string::npos) << transcript_;
    EXPECT_EQ(screen().find("Beliebige Taste"), std::string::npos) << transcript_;
}

}  // namespace
}  // namespace e2e
