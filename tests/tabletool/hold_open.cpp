// Holds a file open, as a spreadsheet holds a table, until its standard
// input ends: hold_open FILE [none|read-write]. Prints "offen" once it holds it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const DWORD share = argc > 2 && std::strcmp(argv[2], "read-write") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    const HANDLE h = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::puts("offen");
    std::fflush(stdout);
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    CloseHandle(h);
    return 0;
}
