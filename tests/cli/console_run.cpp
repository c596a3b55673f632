// console_run.cpp -- console_run.exe CODE_PAGE PROGRAM [ARGS...]: sets the output
// code page of the console it runs in (chcp), then runs PROGRAM with ARGS in that
// console and the same standard streams, and exits with PROGRAM's exit code. The
// Windows cases of the tool's tests (windows.sh) run it in a console that Wine opens
// on a pseudo-terminal, to see what eon.exe writes to a redirected stream when the
// console says UTF-8 (65001) or code page 932, and which language it chooses there.
// PROGRAM starts without LC_ALL, LC_MESSAGES and LANG, as in a console of Windows,
// which sets none of them (Wine hands them on from Linux). Exit code 120: it could
// not do so.
#include <windows.h>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// One argument as CommandLineToArgvW reads it back: quoted, with the backslashes
// before a quote doubled.
void append_argument(std::wstring* line, const wchar_t* argument) {
    line->push_back(L'"');
    std::size_t backslashes = 0;
    for (const wchar_t* c = argument; *c != L'\0'; ++c) {
        if (*c == L'\\') {
            ++backslashes;
            continue;
        }
        line->append(*c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line->push_back(*c);
    }
    line->append(2 * backslashes, L'\\');
    line->append(L"\" ");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_run.exe CODE_PAGE PROGRAM [ARGS...]\n");
        return 120;
    }
    UINT code_page = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 10));
    // Started without a console (from a script or ctest), it opens one of its own,
    // which the program inherits; the standard streams stay the caller's.
    if (GetConsoleWindow() == nullptr && GetConsoleOutputCP() == 0) AllocConsole();
    if (!SetConsoleOutputCP(code_page)) {
        std::fprintf(stderr, "console_run: no console, or code page %u refused\n", code_page);
        return 120;
    }
    std::wstring line;
    for (int i = 2; i < argc; ++i) append_argument(&line, argv[i]);
    for (const wchar_t* name : {L"LC_ALL", L"LC_MESSAGES", L"LANG"}) {
        SetEnvironmentVariableW(name, nullptr);
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "console_run: cannot start the program (error %lu)\n", GetLastError());
        return 120;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 120;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
