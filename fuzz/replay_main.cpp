// Plain replay program for a fuzz target: runs LLVMFuzzerTestOneInput once
// over every file named on the command line, or over every file of a named
// folder. Used by the normal build to replay the corpora under the sanitizers.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An exact-size copy, so that reading past the input is caught.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    exact.shrink_to_fit();
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        struct stat st {};
        if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::vector<std::string> names;
            if (DIR* d = opendir(arg.c_str())) {
                while (const dirent* e = readdir(d))
                    if (e->d_name[0] != '.') names.push_back(arg + "/" + e->d_name);
                closedir(d);
            }
            std::sort(names.begin(), names.end());
            for (const std::string& n : names) {
                ok = replay_file(n) && ok;
                ++runs;
            }
        } else {
            ok = replay_file(arg) && ok;
            ++runs;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", runs);
    return ok && runs > 0 ? 0 : 1;
}
