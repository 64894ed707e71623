// CSettingsDlg: the settings dialog (template 133), run modally by the main window.
//
// It shows the folders of the two tables and lets the user choose either with the shell's
// browser (files are listed too; a chosen file gives its own full path). A folder the user has
// not chosen shows the machine-wide default that the program takes in its place (an
// administrator's, under HKEY_LOCAL_MACHINE), or nothing. A choice is written to
// the registry at once, through the application's profile, as the text value PhonesPath or
// FavoritPath of section SysOptions; closing the dialog (Enter, Escape, the close box) writes
// nothing more. The folder fields take no typed input. A stored folder is used from the next
// start, and only for a table that is not beside the program: the running program reopens
// nothing. A failed registry write is not reported.
//
// The four whole-table buttons each ask for the administrator password (a new prompt every
// click, see admin_password.h) and only after a right answer send their message to the dialog's
// owner, the main window, synchronously and with both parameters 0:
//   1023 DECRYPT (city)        WM_USER + 101      1024 ENCRYPT (city)        WM_USER + 102
//   1025 DECRYPT (favourites)  WM_USER + 103      1026 ENCRYPT (favourites)  WM_USER + 104
// A wrong or cancelled answer sends nothing and leaves the dialog open; every answer but Cancel
// that opens nothing says why in a box (see CheckAdminPassword).
//
// Texts are cp1251.
#pragma once

#include <string>

#include <windows.h>

#include "controls/editex.h"
#include "controls/hoverbutton.h"
#include "controls/labeleditex.h"
#include "framework/dialog.h"
#include "data/settings_names.h"
#include "ui/window_messages.h"

class CSettingsDlg : public CDialog {
 public:
  explicit CSettingsDlg(CWnd* pParent = nullptr);
  ~CSettingsDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Runs the password prompt; true only when it ended with OK and the text typed is the
  // administrator password. The typed text is wiped before this returns. The prompt keeps its
  // disguise: a wrong answer shows "Неверный ответ." under the prompt's own caption, and Cancel
  // shows nothing. Without a usable record, or without PBKDF2 in the system, no prompt opens and
  // a box captioned "Информация" says only "Команда недоступна.", naming no file and no tool;
  // should the check still fail once the prompt has been answered, the same text comes under
  // the prompt's caption, as every answer to the prompt does.
  // The busy cursor shows while the text is checked. Every box is owned by this dialog.
  bool CheckAdminPassword();

  std::string m_strFavoritesFolder;
  std::string m_strPhonesFolder;
  std::string m_strPhonesCaption;
  std::string m_strFavoritesCaption;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  void OnBrowsePhones();
  void OnBrowseFavorites();
  void OnClickDecryptPhones();
  void OnClickEncryptPhones();
  void OnClickDecryptFavorites();
  void OnClickEncryptFavorites();

  // The shell's browser with this title: true and *path when an item with a file-system path
  // was chosen. An item without one is reported in an "Info" box.
  bool BrowseForFolder(const char* title, std::string* path);
  static int CALLBACK BrowseCallbackProc(HWND hwnd, UINT message, LPARAM item, LPARAM data);

  DECLARE_MESSAGE_MAP()

  CEditEx m_editPhonesFolder;
  CEditEx m_editFavoritesFolder;
  CLabelEditEx m_editPhonesCaption;
  CLabelEditEx m_editFavoritesCaption;
  CHoverButton m_btnBrowseFavorites;
  CHoverButton m_btnBrowsePhones;
  CHoverButton m_btnEncryptFavorites;
  CHoverButton m_btnEncryptPhones;
  CHoverButton m_btnDecryptFavorites;
  CHoverButton m_btnDecryptPhones;

 private:
  void SendToOwnerAfterPassword(UINT message);
  void ShowPasswordBox(const char* text, const char* caption, UINT icon);
  void ChooseFolder(const char* title, std::string* folder, const char* entry);
};
