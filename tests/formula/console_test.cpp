// Runs the console program "test" as a user would: formulas piped in, and on
// a pseudo-terminal to watch the prompts and the key wait.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "target_program.h"

namespace {

struct ConsoleRun {
    std::string output;
    int status;  // exit status, or -1 when the program did not exit normally
};

int exit_status(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

// Runs the console in a new session (no controlling terminal, so a stop does
// not wait) with input on a pipe, and collects its standard output.
ConsoleRun run_console(const std::string& input, const std::vector<std::string>& args = {}) {
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {"", -1};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> command = testsupport::target_command(testsupport::console_program());
        command.insert(command.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : command) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // The inputs are far below the pipe's capacity, so writing all first
    // cannot block against the program's output.
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n <= 0) {
            break;  // the program stopped before reading everything
        }
        done += static_cast<std::size_t>(n);
    }
    close(in[1]);
    ConsoleRun run{"", -1};
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(out[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    run.status = exit_status(wait_status);
    if (!testsupport::console_text(run.output)) {
        ADD_FAILURE() << "a line of standard output ends without CR";
    }
    return run;
}

struct DialogueCase {
    const char* what;
    std::string input;
    std::string output;
    int status;
};

TEST(Console, PipedDialogues) {
    const std::string p = "\n>>";
    const DialogueCase cases[] = {
        {"value, then end of input", "X2+1\n", p + "\n=21.000000\n" + p, 0},
        {"empty line ends", "Y99\n\n2\n", p + "\n=995.000000\n" + p, 0},
        {"empty first line", "\n", p, 0},
        {"no input at all", "", p, 0},
        {"CR LF and a last line without line end", "1+1\r\n2*3", p + "\n=2.000000\n" + p + "\n=6.000000\n" + p, 0},
        {"CR LF alone is an empty line", "\r\n1\n", p, 0},
        {"printed with two-step rounding", "sin(pi)\n4469110530.6+0.5411973\npi*1000000000\n0.1234565\n",
         p + "\n=-0.000000\n" + p + "\n=4469110531.141197\n" + p + "\n=3141592654.000000\n" + p + "\n=0.123457\n" + p,
         0},
        {"infinite and NaN values", "1/0\n0-1/0\nsqrt(0-4)\n", p + "\n=inf\n" + p + "\n=-inf\n" + p + "\n=-nan\n" + p,
         0},
        {"function level does not see an earlier formula", "(7)\nsin)\n", p + "\n=7.000000\n" + p + "\n=0.000000\n" + p,
         0},
        {"blank stops, the rest is not read", "1\n2 + 3\n4\n",
         p + "\n=1.000000\n" + p + "Spalte Testspalte: unbekannte Funktion  + 3", 255},
        {"missing (", "2)\n", p + "Syntaxfehler Spalte Testspalte: ( fehlt!\n", 255},
        {"missing )", "(2\n", p + "\n Syntaxfehler Spalte Testspalte: ) fehlt!", 255},
        {"unknown variable", "X100\n", p + "Spalte Testspalte: unbekannte Variable X100", 255},
    };
    for (const DialogueCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ConsoleRun run = run_console(c.input);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
    }
}

// The functions' special values, the same bytes on every platform (NaN signs
// included): left to right, 0*(0-1) is -0; 1e400 reads as infinity.
TEST(Console, FunctionSpecialValues) {
    const struct {
        const char* formula;
        const char* value;
    } table[] = {
        {"sin(0*(0-1))", "-0.000000"}, {"cos(0*(0-1))", "1.000000"},   {"sin(1e400)", "-nan"},
        {"cos(0-1e400)", "-nan"},      {"exp(1e400)", "inf"},          {"exp(710)", "inf"},
        {"exp(0-1e400)", "0.000000"},  {"exp(0-746)", "0.000000"},     {"log(0)", "-inf"},
        {"log(0*(0-1))", "-inf"},      {"log(0-1)", "-nan"},           {"log(1e400)", "inf"},
        {"log10(0)", "-inf"},          {"log10(0-1)", "nan"},          {"log10(1e400)", "inf"},
        {"sqrt(0-4)", "-nan"},         {"sqrt(0*(0-1))", "-0.000000"}, {"sqrt(1e400)", "inf"},
        {"sin(sqrt(0-1))", "-nan"},    {"exp(sqrt(0-1))", "-nan"},     {"log10(sqrt(0-1))", "-nan"},
        {"sin(0/0)", "-nan"},          {"log(1)", "0.000000"},         {"exp(0)", "1.000000"},
        {"log10(1000)", "3.000000"},   {"sin(1e22)", "-0.852201"},
    };
    const std::string p = "\n>>";
    for (const auto& row : table) {
        SCOPED_TRACE(row.formula);
        const ConsoleRun run = run_console(std::string(row.formula) + "\n");
        EXPECT_EQ(run.output, p + "\n=" + row.value + "\n" + p);
        EXPECT_EQ(run.status, 0);
    }
}

TEST(Console, ArgumentsAreIgnored) {
    const ConsoleRun run = run_console("X1\n", {"--help", "2 + 3"});
    EXPECT_EQ(run.output, "\n>>\n=10.000000\n\n>>");
    EXPECT_EQ(run.status, 0);
}

TEST(Console, LinesUpTo4095CharactersAreTaken) {
    std::string longest = "1";  // 1+1+...+1, 4095 characters, value 2048
    while (longest.size() < 4095) {
        longest += "+1";
    }
    const std::string p = "\n>>";
    const std::string ok = "\n=2048.000000\n";
    const std::string too_long = "Zeile zu lang!\n";
    const DialogueCase cases[] = {
        {"4095 characters", longest + "\n", p + ok + p, 0},
        {"4095 characters and CR LF", longest + "\r\n", p + ok + p, 0},
        {"4095 characters at the end of input", longest, p + ok + p, 0},
        {"4096 characters", longest + "0\n3\n", p + too_long + p + "\n=3.000000\n" + p, 0},
        {"4096 characters ending in CR at the end of input", longest + "\r", p + too_long + p, 0},
        {"very long line is discarded whole", std::string(10000, '(') + "\n3\n", p + too_long + p + "\n=3.000000\n" + p,
         0},
    };
    for (const DialogueCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ConsoleRun run = run_console(c.input);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
    }
}

// Pseudo-terminal as the console's controlling terminal, output unprocessed
// so the transcript holds the program's own bytes and the line discipline's
// echo of what is typed.
class ConsoleOnTerminal : public testing::Test {
protected:
    // Starts the console with the terminal as controlling terminal and
    // standard output; standard input is the terminal too, or a pipe. The
    // locale is set, so the bytes on the terminal never depend on the
    // machine's.
    void start(bool input_from_pipe, const char* lc_all = "C") {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        const std::string slave = ptsname(master_);
        int in[2] = {-1, -1};
        if (input_from_pipe) {
            ASSERT_EQ(pipe(in), 0);
        }
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setsid();
            // The first terminal a session leader opens becomes its controlling one.
            const int fd = open(slave.c_str(), O_RDWR);
            if (fd < 0) {
                _exit(126);
            }
            termios t{};
            tcgetattr(fd, &t);
            t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            tcsetattr(fd, TCSANOW, &t);
            dup2(input_from_pipe ? in[0] : fd, STDIN_FILENO);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
            close(master_);
            if (input_from_pipe) {
                close(in[0]);
                close(in[1]);
            }
            setenv("LC_ALL", lc_all, 1);
            std::vector<std::string> command = testsupport::target_command(testsupport::console_program());
            std::vector<char*> argv;
            for (std::string& a : command) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (input_from_pipe) {
            close(in[0]);
            pipe_ = in[1];
        }
    }

    // Waits until the program has switched echo off for the key wait and
    // checks that it keeps waiting.
    void expect_waiting_for_key() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((terminal_settings().c_lflag & ECHO) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "echo never switched off";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(terminal_settings().c_lflag & ICANON, 0u);
        EXPECT_EQ(wait_for_exit(std::chrono::milliseconds(200)), -2) << "ended without a key";
    }

    void expect_settings_restored() {
        const termios restored = terminal_settings();
        EXPECT_NE(restored.c_lflag & ECHO, 0u);
        EXPECT_NE(restored.c_lflag & ICANON, 0u);
    }

    void TearDown() override {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
        }
        if (pipe_ >= 0) {
            close(pipe_);
        }
    }

    // Reads until the transcript ends with tail; false after a timeout.
    bool read_until(const std::string& tail) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!transcript_.ends_with(tail)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            read_some(100);
        }
        return true;
    }

    // Reads what is there within timeout_ms; false when nothing came.
    bool read_some(int timeout_ms) {
        pollfd pfd{master_, POLLIN, 0};
        if (poll(&pfd, 1, timeout_ms) <= 0) {
            return false;
        }
        char buffer[1024];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        transcript_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    termios terminal_settings() {
        termios t{};
        tcgetattr(master_, &t);
        return t;
    }

    // Exit status once the program has ended, or -2 after a timeout.
    int wait_for_exit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int wait_status = 0;
        while (waitpid(pid_, &wait_status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        exited_ = true;
        return exit_status(wait_status);
    }

    int master_ = -1;
    int pipe_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string transcript_;
};

// Under wine a terminal becomes a console that wine's console host draws
// with escape sequences of its own, so the transcripts below are compared on
// POSIX only; WindowsStopWaitsForOneKeyAtTheConsole checks the key wait there.
constexpr const char* kWineConsole = "wine draws the console with its own escape sequences";

TEST_F(ConsoleOnTerminal, PromptsShowBeforeReadingAndStopWaitsForOneKey) {
    if (testsupport::target_windows()) {
        GTEST_SKIP() << kWineConsole;
    }
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_TRUE(read_until("\n>>")) << transcript_;
    type("X2+1\n");
    ASSERT_TRUE(read_until("X2+1\n\n=21.000000\n\n>>")) << transcript_;
    type("2 + 3\n");
    // The message without line end is on the screen before the wait.
    const std::string message = "Spalte Testspalte: unbekannte Funktion  + 3";
    ASSERT_TRUE(read_until(message)) << transcript_;
    ASSERT_NO_FATAL_FAILURE(expect_waiting_for_key());

    type("k");
    EXPECT_EQ(wait_for_exit(std::chrono::seconds(20)), 255);
    while (read_some(50)) {
    }
    EXPECT_EQ(transcript_, "\n>>X2+1\n\n=21.000000\n\n>>2 + 3\n" + message);  // no 'k' echoed
    expect_settings_restored();
}

TEST_F(ConsoleOnTerminal, KeyComesFromTheTerminalNotFromPipedInput) {
    if (testsupport::target_windows()) {
        GTEST_SKIP() << kWineConsole;
    }
    ASSERT_NO_FATAL_FAILURE(start(true));
    // Output is a terminal, input is not: the prompt must still come first.
    ASSERT_TRUE(read_until("\n>>")) << transcript_;
    const std::string input = "2 + 3\n4\n5\n";
    ASSERT_EQ(write(pipe_, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    const std::string message = "Spalte Testspalte: unbekannte Funktion  + 3";
    ASSERT_TRUE(read_until(message)) << transcript_;
    ASSERT_NO_FATAL_FAILURE(expect_waiting_for_key());

    type("\n");
    EXPECT_EQ(wait_for_exit(std::chrono::seconds(20)), 255);
    while (read_some(50)) {
    }
    EXPECT_EQ(transcript_, "\n>>" + message);
    expect_settings_restored();
}

// A UTF-8 terminal sees the Windows-1252 byte of a typed formula converted in
// the message (the echo is the terminal's own); with LC_ALL=C the byte.
TEST_F(ConsoleOnTerminal, MessageTextFollowsTheTerminalsCharacterSet) {
    if (testsupport::target_windows()) {
        GTEST_SKIP() << kWineConsole;
    }
    for (const auto& [lc_all, shown] : {std::pair<const char*, std::string>{"C.UTF-8", "\xC3\xA4"}, {"C", "\xE4"}}) {
        SCOPED_TRACE(lc_all);
        TearDown();
        master_ = pipe_ = pid_ = -1;
        exited_ = false;
        transcript_.clear();
        ASSERT_NO_FATAL_FAILURE(start(true, lc_all));
        ASSERT_TRUE(read_until("\n>>")) << transcript_;
        const std::string input = "2+\xE4\n";
        ASSERT_EQ(write(pipe_, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        const std::string message = "Spalte Testspalte: unbekannte Funktion " + shown;
        ASSERT_TRUE(read_until(message)) << transcript_;
        ASSERT_NO_FATAL_FAILURE(expect_waiting_for_key());
        type("k");
        EXPECT_EQ(wait_for_exit(std::chrono::seconds(20)), 255);
        while (read_some(50)) {
        }
        EXPECT_EQ(transcript_, "\n>>" + message);
    }
}

// The screen's text without escape sequences and blanks.
std::string screen_text(const std::string& transcript) {
    std::string text;
    for (std::size_t i = 0; i < transcript.size(); ++i) {
        if (transcript[i] == '\x1b' && i + 1 < transcript.size() && transcript[i + 1] == '[') {
            i += 2;
            while (i < transcript.size() && !(transcript[i] >= '@' && transcript[i] <= '~')) {
                ++i;
            }
        } else if (transcript[i] != ' ' && transcript[i] != '\r' && transcript[i] != '\n') {
            text += transcript[i];
        }
    }
    return text;
}

TEST_F(ConsoleOnTerminal, WindowsStopWaitsForOneKeyAtTheConsole) {
    if (!testsupport::target_windows()) {
        GTEST_SKIP() << "Windows programs only; the transcript tests cover POSIX";
    }
    ASSERT_NO_FATAL_FAILURE(start(false));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Wine's console host sets the terminal raw before it reads keys.
    while (screen_text(transcript_).find('>') == std::string::npos || (terminal_settings().c_lflag & ECHO) != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << transcript_;
        read_some(100);
    }
    type("2 + 3\r");
    while (screen_text(transcript_).find("unbekannteFunktion+3") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << transcript_;
        read_some(100);
    }
    EXPECT_EQ(wait_for_exit(std::chrono::milliseconds(500)), -2) << "ended without a key";
    type("k");
    EXPECT_EQ(wait_for_exit(std::chrono::seconds(20)), 255);
}

}  // namespace
