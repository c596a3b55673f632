// hold_file.cpp -- hold_file.exe PATH MILLISECONDS: opens PATH for reading, sharing it
// with no other opener (as an editor, an indexer or a virus scanner may for a
// moment), writes "held" to standard output once it holds it, and closes it after
// MILLISECONDS. The tool's Windows cases (windows.sh) put an output in place over
// such a file. Exit code 120: PATH could not be opened so.
#include <windows.h>
#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold_file.exe PATH MILLISECONDS\n");
        return 120;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, /* share */ 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open the file (error %lu)\n", GetLastError());
        return 120;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
