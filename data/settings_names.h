// Where the two table folders are kept in the registry, as the main window and the settings
// dialog agree: text values of section kSettingsSection in the application's profile
// (Software\MIRAD LTD\<program>\SysOptions). The settings dialog writes them; the main window
// reads them at start when a table is not beside the program. Where the user has none, the same
// value under HKEY_LOCAL_MACHINE is the machine-wide default (an installer writes it there).
#ifndef TARVIK_DATA_SETTINGS_NAMES_H_
#define TARVIK_DATA_SETTINGS_NAMES_H_

constexpr char kSettingsSection[] = "SysOptions";
constexpr char kPhonesPathEntry[] = "PhonesPath";
constexpr char kFavoritesPathEntry[] = "FavoritPath";

#endif  // TARVIK_DATA_SETTINGS_NAMES_H_
