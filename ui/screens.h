// screens.h -- the window procedure of each of the thirteen screens, as the screen
// registry in shell.cpp refers to them. Each is defined in its screen's file:
//   screen_file_select.cpp  file_select_proc (1)
//   screen_method.cpp       method_select_proc (2)
//   screen_decompress.cpp   eon_decompress_proc (6), lz77_decompress_proc (9)
//   screen_results.cpp      the message_screen family (3, 4, 5, 7, 8, 10, 11, 12, 13)
#ifndef EON_UI_SCREENS_H
#define EON_UI_SCREENS_H

#include <windows.h>

LRESULT CALLBACK file_select_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK method_select_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK eon_decompress_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK lz77_decompress_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK compress_done_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK select_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK compress_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK eon_done_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK eon_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK lz77_done_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK lz77_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK input_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK output_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

#endif
