// What the main window and the settings dialog agree on: where the two table folders are kept
// in the registry, and the main window's private whole-table messages.
//
// The folders are text values of section kSettingsSection in the application's profile
// (Software\MIRAD LTD\<program>\SysOptions): the settings dialog writes them, the main window
// reads them at start when a table is not beside the program. The settings dialog sends the four
// messages to the main window, synchronously, with both parameters 0; the window answers 0.
#ifndef TARVIK_DATA_SETTINGS_NAMES_H_
#define TARVIK_DATA_SETTINGS_NAMES_H_

#include <windows.h>

constexpr char kSettingsSection[] = "SysOptions";
constexpr char kPhonesPathEntry[] = "PhonesPath";
constexpr char kFavoritesPathEntry[] = "FavoritPath";

constexpr UINT WM_DECRYPT_PHONES = WM_USER + 101;
constexpr UINT WM_ENCRYPT_PHONES = WM_USER + 102;
constexpr UINT WM_DECRYPT_FAVORITES = WM_USER + 103;
constexpr UINT WM_ENCRYPT_FAVORITES = WM_USER + 104;

#endif  // TARVIK_DATA_SETTINGS_NAMES_H_
