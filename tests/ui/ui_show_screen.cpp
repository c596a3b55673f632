// ui_show_screen.cpp -- shows one screen of the wizard, reached the way a run
// reaches it, and then runs the message loop until the screen is closed; the
// screenshot script photographs it. Command line: the screen number (3 to 13).
// The error screens show the codes a run would give them: 101 on 画面5, 200 on
// 画面８, 600 on 画面11.
#include <cstdlib>

#include "shell.h"

namespace {

int opener_of(int screen) {
    switch (screen) {
    case SCREEN_COMPRESS_DONE:
    case SCREEN_SELECT_ERROR:
    case SCREEN_COMPRESS_ERROR:
    case SCREEN_OUTPUT_ERROR: return SCREEN_METHOD_SELECT;
    case SCREEN_EON_DONE:
    case SCREEN_EON_ERROR: return SCREEN_EON_DECOMPRESS;
    case SCREEN_LZ77_DONE:
    case SCREEN_LZ77_ERROR: return SCREEN_LZ77_DECOMPRESS;
    default: return SCREEN_FILE_SELECT;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    int screen = std::atoi(command_line);
    if (screen < 1 || screen > SCREEN_COUNT || shell_start(instance) == 0) return 2;
    compress_result = 101;
    decompress_result = screen == SCREEN_LZ77_ERROR ? 600 : 200;
    if (screen != SCREEN_FILE_SELECT) {
        int opener = opener_of(screen);
        if (opener != SCREEN_FILE_SELECT &&
            open_screen(screen_window[SCREEN_FILE_SELECT], opener) == 0) {
            return 3;
        }
        if (open_screen(screen_window[opener], screen) == 0) return 3;
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
