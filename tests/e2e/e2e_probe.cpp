// e2e_probe.cpp -- looks at the running wizard from outside, for the end-to-end
// walks: another process in the same Wine session, so it sees the same windows.
//   e2e_probe.exe screens        prints the numbers of the visible screens
//   e2e_probe.exe text N ID      prints the text of control ID on screen N, as the
//                                raw code page 932 bytes
// Exit status 0, or 1 when the screen or control does not exist.
#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace {

// Class names of screens 1 to 13 (７ and ８ are full-width).
const char* const CLASS_NAMES[] = {
    nullptr,  "画面1",  "画面2", "画面3",  "画面4",  "画面5",  "画面6",
    "画面７", "画面８", "画面9", "画面10", "画面11", "画面12", "画面13",
};

}  // namespace
constexpr int SCREEN_COUNT = 13;

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // the bytes as they are, no CR LF
    if (argc == 2 && std::strcmp(argv[1], "screens") == 0) {
        const char* separator = "";
        for (int n = 1; n <= SCREEN_COUNT; ++n) {
            HWND w = FindWindowA(CLASS_NAMES[n], nullptr);
            if (w != nullptr && IsWindowVisible(w)) {
                std::printf("%s%d", separator, n);
                separator = " ";
            }
        }
        std::printf("\n");
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "text") == 0) {
        int n = std::atoi(argv[2]);
        if (n < 1 || n > SCREEN_COUNT) return 1;
        HWND screen = FindWindowA(CLASS_NAMES[n], nullptr);
        HWND control = screen ? GetDlgItem(screen, std::atoi(argv[3])) : nullptr;
        if (control == nullptr) return 1;
        // WM_GETTEXT, not GetWindowTextA: for another process's edit box the
        // latter answers only the text given at creation.
        char text[1024] = {};
        DWORD_PTR ignored;
        SendMessageTimeoutA(control, WM_GETTEXT, sizeof(text), (LPARAM)text, SMTO_ABORTIFHUNG, 5000,
                            &ignored);
        std::fwrite(text, 1, std::strlen(text), stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: e2e_probe.exe screens | text N ID\n");
    return 2;
}
