#include "harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

Sandbox::Sandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tabwerk_e2e_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        std::abort();
    }
    root_ = buf.data();
    work_ = root_ + "/work";
    fs::create_directory(work_);
}

Sandbox::~Sandbox() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string Sandbox::path(const std::string& name) const { return work_ + "/" + name; }

void Sandbox::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) ADD_FAILURE() << "cannot write " << path(name);
}

std::optional<std::string> Sandbox::read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Sandbox::exists(const std::string& name) const {
    struct stat st {};
    return lstat(path(name).c_str(), &st) == 0;
}

struct stat Sandbox::stat_of(const std::string& name) const {
    struct stat st {};
    if (stat(path(name).c_str(), &st) != 0) ADD_FAILURE() << "cannot stat " << path(name);
    return st;
}

std::vector<std::string> Sandbox::names() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(work_)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

RunResult Sandbox::run(const std::vector<std::string>& args, const std::string& tz) const {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TZ=", 3) != 0) env_text.emplace_back(*e);
    env_text.push_back("TZ=" + tz);
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_text{"tabwerk"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);

    const std::string err_path = root_ + "/stderr.txt";
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {"", -1000};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Child: only async-signal-safe calls from here on.
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        const int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) dup2(err, 2);
        if (chdir(work_.c_str()) != 0) _exit(201);
        execve(TABWERK_BIN, argv.data(), envp.data());
        _exit(202);
    }
    close(fds[1]);
    RunResult r;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            r.out.append(buf, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(fds[0]);
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(ws)) {
        r.status = WEXITSTATUS(ws);
    } else {
        r.status = -1000 - (WIFSIGNALED(ws) ? WTERMSIG(ws) : 0);
        ADD_FAILURE() << "tabwerk ended by signal " << (WIFSIGNALED(ws) ? WTERMSIG(ws) : 0);
    }
    std::ifstream ef(err_path, std::ios::binary);
    std::ostringstream es;
    es << ef.rdbuf();
    if (!es.str().empty()) ADD_FAILURE() << "tabwerk wrote to standard error:\n" << es.str();
    return r;
}

Conversion convert(const std::string& config, const std::string& raw, const std::string& tz) {
    Sandbox box;
    box.write("cfg.txt", config);
    box.write("roh.txt", raw);
    const RunResult r = box.run({"roh.txt", "cfg.txt", "out.csv"}, tz);
    return {r.out, r.status, box.read("out.csv")};
}

std::string listing(int slot, const std::string& name, double offset, double faktor, int ausgabe) {
    const int n = std::snprintf(nullptr, 0, "%4d %30s %15lf %15lf %3d\n", slot, name.c_str(), offset, faktor, ausgabe);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%4d %30s %15lf %15lf %3d\n", slot, name.c_str(), offset, faktor, ausgabe);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

std::string prelude(int counted, int stored, const std::string& listing_lines) {
    return std::to_string(counted) + " Spalten\n " + std::to_string(stored) + " gelesene Spalten\n" + listing_lines +
           kStart;
}

}  // namespace e2e
