// Resource ids of Tarvik: dialog templates, their controls, menus and their commands, the string
// table, the icon, the hover cursor and the search clip. Included by tarvik.rc (through windres's
// preprocessor) and by C++ code, so it holds nothing but #define lines with plain numbers. The OK
// and Cancel buttons of the edit dialogs and the password prompt are the system's IDOK and
// IDCANCEL.
//
// Control ids are per dialog: the same number names a different control in another template
// (1003 is the name criterion of the main window and the city folder of the settings dialog).
#ifndef TARVIK_RES_RESOURCE_H
#define TARVIK_RES_RESOURCE_H

// Dialog templates.
#define IDD_ABOUTBOX 100       // CAboutDlg
#define IDD_TARVIK_DIALOG 102  // CDirectoryDlg, the main window
#define IDD_CITY_EDIT 132      // CCityEditDlg
#define IDD_SETTINGS 133       // CSettingsDlg
#define IDD_FAVORITE_EDIT 134  // CFavoriteEditDlg
#define IDD_PASSWORD 141       // CPasswordDlg

// String table.
#define IDS_ABOUTBOX 101  // "&About Tarvik...", the system menu item

// Command of the About item in the main window's system menu.
#define IDM_ABOUTBOX 0x0010

// Icon group of the program.
#define IDR_MAINFRAME 128

// Clip of resource type "AVI", played while a search runs and in the About box: 48 by 50
// pixels, and the same frames drawn at 150 % (72 by 75) and 200 % (96 by 100) for windows of
// those resolutions.
#define IDR_SEARCH_CLIP 130
#define IDR_SEARCH_CLIP_150 136
#define IDR_SEARCH_CLIP_200 137
#define SEARCH_CLIP_WIDTH 48
#define SEARCH_CLIP_HEIGHT 50

// Context menus; the items are in the menu's first pop-up.
#define IDR_CITY_MENU 131
#define IDR_FAVORITES_MENU 132

// Cursor group: the pointing hand of the main window's tab buttons.
#define IDC_HAND_CURSOR 135

// Commands of the context menus.
#define ID_CITY_TO_FAVORITES 32771
#define ID_CITY_EDIT 32772
#define ID_FAVORITES_DELETE 32773
#define ID_FAVORITES_NEW 32774
#define ID_FAVORITES_EDIT 32775

// Main window (102). The criteria fields and their labels are shared with the edit dialogs.
#define IDC_TOTAL 1001
#define IDC_PHONE 1002
#define IDC_NAME 1003
#define IDC_STREET 1004
#define IDC_HOUSE 1005
#define IDC_ROOM 1006
#define IDC_SEARCH 1007
#define IDC_SETTINGS 1008
#define IDC_ANIMATE 1009  // also in the About box (100)
#define IDC_LABEL_PHONE 1010
#define IDC_LABEL_NAME 1011
#define IDC_LABEL_STREET 1012
#define IDC_LABEL_HOUSE 1013
#define IDC_LABEL_ROOM 1014
#define IDC_LABEL_TOTAL 1015
#define IDC_INFO 1016  // also in the About box (100)
#define IDC_FAVORITES_LIST 1017
#define IDC_CITY_LIST 1018
#define IDC_SHOW_CITY 1019
#define IDC_SHOW_FAVORITES 1020

// Record edit dialogs (132, 134): IDC_PHONE to IDC_ROOM, IDC_LABEL_PHONE to IDC_LABEL_ROOM, and in
// the favourites dialog only the notes field and its label.
#define IDC_NOTES 1007
#define IDC_LABEL_NOTES 1015

// Settings dialog (133).
#define IDC_PHONES_FOLDER 1003
#define IDC_FAVORITES_FOLDER 1004
#define IDC_BROWSE_PHONES 1005
#define IDC_BROWSE_FAVORITES 1006
#define IDC_PHONES_CAPTION 1020
#define IDC_FAVORITES_CAPTION 1021
#define IDC_DECRYPT_PHONES 1023
#define IDC_ENCRYPT_PHONES 1024
#define IDC_DECRYPT_FAVORITES 1025
#define IDC_ENCRYPT_FAVORITES 1026

// Password prompt (141).
#define IDC_PASSWORD 1022

#endif  // TARVIK_RES_RESOURCE_H
