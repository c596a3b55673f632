// main.cpp -- the wizard's entry: start the shell, then the one message loop of the
// program, which ends when any screen posts the quit message.
#include "shell.h"
#include "texts.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show_command*/) {
    // Failing to show screen 1 ends the program at once, with nothing shown.
    if (shell_start(instance) == 0) return 0;
    // No dialog manager in the loop: Tab and Enter act only inside the focused
    // control, never as navigation or a default button.
    MSG msg = {};
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) break;  // the quit message
        if (got == -1) {
            shell_message_box(nullptr, TXT_GETMESSAGE_ERROR, CAP_GETMESSAGE_ERROR, MB_OK);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}
