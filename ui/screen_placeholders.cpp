// screen_placeholders.cpp -- stand-ins for screens 1, 2, 6 and 9 until their own
// files exist: empty screens that end the run when they get WM_DESTROY, as every
// screen does. Delete this file (and its line in ui/CMakeLists.txt) once
// screen_file_select.cpp, screen_method.cpp and screen_decompress.cpp define these.
#include "screens.h"

static LRESULT placeholder_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK file_select_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return placeholder_proc(hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK method_select_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return placeholder_proc(hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK eon_decompress_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return placeholder_proc(hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK lz77_decompress_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return placeholder_proc(hwnd, msg, wParam, lParam);
}
