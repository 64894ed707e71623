// The main window's private whole-table messages. The settings dialog sends them to the main
// window, synchronously, with both parameters 0; the window answers 0.
#ifndef TARVIK_UI_WINDOW_MESSAGES_H_
#define TARVIK_UI_WINDOW_MESSAGES_H_

#include <windows.h>

constexpr UINT WM_DECRYPT_PHONES = WM_USER + 101;
constexpr UINT WM_ENCRYPT_PHONES = WM_USER + 102;
constexpr UINT WM_DECRYPT_FAVORITES = WM_USER + 103;
constexpr UINT WM_ENCRYPT_FAVORITES = WM_USER + 104;

#endif  // TARVIK_UI_WINDOW_MESSAGES_H_
