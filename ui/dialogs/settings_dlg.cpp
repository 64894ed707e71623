#include "ui/dialogs/settings_dlg.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "controls/theme.h"
#include "framework/app.h"
#include "framework/msgbox.h"
#include "framework/shell.h"
#include "framework/waitcursor.h"
#include "res/resource.h"
#include "ui/dialogs/admin_password.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/password_dlg.h"

namespace {

// The shell's browser wants COM on the calling thread; this takes it for one browse when the
// program has not already.
class CComScope {
 public:
  // S_FALSE, returned when COM is already initialised on this thread in the same mode, also counts
  // as success and needs its own CoUninitialize. A thread already in the other mode gives
  // RPC_E_CHANGED_MODE: m_ok is then false and the destructor leaves that initialisation alone.
  CComScope() : m_ok(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~CComScope() {
    if (m_ok) ::CoUninitialize();
  }
  // A copy would call CoUninitialize a second time for a single successful initialisation.
  CComScope(const CComScope&) = delete;
  CComScope& operator=(const CComScope&) = delete;

 private:
  bool m_ok;
};

// The folder the program takes: the user's own choice, else the administrator's for the machine.
std::string ReadProfile(const char* entry) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileStringOrMachineDefault(kSettingsSection, entry) : std::string();
}

}  // namespace

BEGIN_MESSAGE_MAP(CSettingsDlg, CDialog)
ON_BN_CLICKED(IDC_BROWSE_PHONES, OnBrowsePhones)
ON_BN_CLICKED(IDC_BROWSE_FAVORITES, OnBrowseFavorites)
ON_BN_CLICKED(IDC_DECRYPT_PHONES, OnClickDecryptPhones)
ON_BN_CLICKED(IDC_ENCRYPT_PHONES, OnClickEncryptPhones)
ON_BN_CLICKED(IDC_DECRYPT_FAVORITES, OnClickDecryptFavorites)
ON_BN_CLICKED(IDC_ENCRYPT_FAVORITES, OnClickEncryptFavorites)
END_MESSAGE_MAP()

CSettingsDlg::CSettingsDlg(CWnd* pParent)
    : CDialog(IDD_SETTINGS, pParent),
      m_strPhonesCaption(dlg_text::kPhonesCaption),
      m_strFavoritesCaption(dlg_text::kFavoritesCaption) {}

CSettingsDlg::~CSettingsDlg() = default;

void CSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_FAVORITES_FOLDER, m_strFavoritesFolder);
  DDX_Text(pDX, IDC_PHONES_FOLDER, m_strPhonesFolder);
  DDX_Text(pDX, IDC_PHONES_CAPTION, m_strPhonesCaption);
  DDX_Text(pDX, IDC_FAVORITES_CAPTION, m_strFavoritesCaption);
}

BOOL CSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBackgroundColor(THEME_BACK);
  AttachDarkEdit(this, &m_editPhonesFolder, IDC_PHONES_FOLDER);
  AttachDarkEdit(this, &m_editFavoritesFolder, IDC_FAVORITES_FOLDER);
  AttachDarkEdit(this, &m_editPhonesCaption, IDC_PHONES_CAPTION);
  AttachDarkEdit(this, &m_editFavoritesCaption, IDC_FAVORITES_CAPTION);
  AttachDarkButton(this, &m_btnBrowseFavorites, IDC_BROWSE_FAVORITES, THEME_TEXT);
  AttachDarkButton(this, &m_btnBrowsePhones, IDC_BROWSE_PHONES, THEME_TEXT);
  AttachDarkButton(this, &m_btnDecryptPhones, IDC_DECRYPT_PHONES, THEME_TEXT);
  AttachDarkButton(this, &m_btnEncryptPhones, IDC_ENCRYPT_PHONES, THEME_TEXT);
  AttachDarkButton(this, &m_btnDecryptFavorites, IDC_DECRYPT_FAVORITES, THEME_TEXT);
  AttachDarkButton(this, &m_btnEncryptFavorites, IDC_ENCRYPT_FAVORITES, THEME_TEXT);
  m_strFavoritesFolder = ReadProfile(kFavoritesPathEntry);
  UpdateData(FALSE);
  m_strPhonesFolder = ReadProfile(kPhonesPathEntry);
  UpdateData(FALSE);
  return TRUE;
}

void CSettingsDlg::OnOK() { CDialog::OnOK(); }

void CSettingsDlg::OnCancel() { CDialog::OnCancel(); }

void CSettingsDlg::OnBrowsePhones() {
  ChooseFolder(dlg_text::kBrowsePhonesTitle, &m_strPhonesFolder, kPhonesPathEntry);
}

void CSettingsDlg::OnBrowseFavorites() {
  ChooseFolder(dlg_text::kBrowseFavoritesTitle, &m_strFavoritesFolder, kFavoritesPathEntry);
}

// The path is collected in a local, so a browse that yields none leaves the member, the field and
// the profile as they were. UpdateData(FALSE) rewrites all four text fields from their members,
// not just the one chosen.
void CSettingsDlg::ChooseFolder(const char* title, std::string* folder, const char* entry) {
  std::string path;
  if (!BrowseForFolder(title, &path)) return;
  *folder = path;
  UpdateData(FALSE);
  if (CWinApp* app = AfxGetApp()) app->WriteProfileString(kSettingsSection, entry, path.c_str());
}

bool CSettingsDlg::BrowseForFolder(const char* title, std::string* path) {
  // BROWSEINFO carries no length for this buffer; the shell assumes room for MAX_PATH characters.
  char displayName[MAX_PATH] = {};
  BROWSEINFOA info = {};
  info.hwndOwner = m_hWnd;
  info.pidlRoot = nullptr;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  // BIF_STATUSTEXT gives the browser the status line that BrowseCallbackProc writes to.
  info.ulFlags = BIF_BROWSEINCLUDEFILES | BIF_STATUSTEXT;
  info.lpfn = BrowseCallbackProc;
  info.lParam = 0;
  CComScope com;
  FolderChoice choice = BrowseForFolderPath(&info, path);
  if (choice == FolderChoice::kPath) return true;
  // Any outcome but kPath leaves the caller's string empty; only kNoPath is explained in a box,
  // the rest return silently.
  path->clear();
  if (choice == FolderChoice::kNoPath) {
    ShowMessageBox(m_hWnd, dlg_text::kNoPathText, dlg_text::kNoPathCaption,
                   MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

int CALLBACK CSettingsDlg::BrowseCallbackProc(HWND hwnd, UINT message, LPARAM item, LPARAM) {
  if (message == BFFM_SELCHANGED && item) {
    char path[MAX_PATH] = {};
    // Virtual items have no file-system path: the call then fails and the status line keeps its
    // previous text.
    if (::SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(item), path)) {
      ::SendMessageA(hwnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
  }
  return 0;
}

void CSettingsDlg::ShowPasswordBox(const char* text, const char* caption, UINT icon) {
  ShowMessageBox(m_hWnd, text, caption, MB_OK | icon);
}

bool CSettingsDlg::CheckAdminPassword() {
  // Without a record, or without the system's means to check one, no text could be accepted:
  // nothing is asked for, and nothing says where a password would come from.
  AdminSecret secret;
  // The record is loaded first; if it is not kPresent, the system is not even asked whether it can
  // check one.
  if (LoadAdminSecret(AdminSecretPath(), &secret) != AdminSecretState::kPresent ||
      !AdminCheckAvailable()) {
    ShowPasswordBox(dlg_text::kCommandUnavailable, dlg_text::kInfoCaption, MB_ICONINFORMATION);
    return false;
  }
  CPasswordDlg prompt;
  if (prompt.DoModal() != IDOK) {
    // The prompt object may still hold typed text after a cancel, so this path wipes it as well.
    WipeSecretText(prompt.m_strPassword);
    return false;
  }
  // Declared outside the block so that the result outlives the busy cursor, which ends before any
  // box opens.
  AdminCheck check;
  {
    // The check takes as long as the record makes it (about a second at the tool's default).
    CWaitCursor busy;
    check = CheckAdminText(prompt.m_strPassword, secret);
  }
  // Wiping comes before the switch because the boxes there are modal: the typed text would
  // otherwise stay in memory until the user closed them.
  WipeSecretText(prompt.m_strPassword);
  switch (check) {
    case AdminCheck::kMatch:
      return true;
    case AdminCheck::kMismatch:
      ShowPasswordBox(dlg_text::kWrongAnswer, dlg_text::kPromptCaption, MB_ICONEXCLAMATION);
      return false;
    case AdminCheck::kUnavailable:
      ShowPasswordBox(dlg_text::kCommandUnavailable, dlg_text::kPromptCaption,
                      MB_ICONINFORMATION);
      return false;
  }
  // Reached only by a value outside the three cases, which counts as a refusal.
  return false;
}

void CSettingsDlg::SendToOwnerAfterPassword(UINT message) {
  if (!CheckAdminPassword()) return;
  // SendMessage returns only when the owner has handled the command, so this dialog's click
  // handler waits for it.
  if (CWnd* owner = GetOwner()) owner->SendMessage(message, 0, 0);
}

void CSettingsDlg::OnClickDecryptPhones() { SendToOwnerAfterPassword(WM_DECRYPT_PHONES); }

void CSettingsDlg::OnClickEncryptPhones() { SendToOwnerAfterPassword(WM_ENCRYPT_PHONES); }

void CSettingsDlg::OnClickDecryptFavorites() { SendToOwnerAfterPassword(WM_DECRYPT_FAVORITES); }

void CSettingsDlg::OnClickEncryptFavorites() { SendToOwnerAfterPassword(WM_ENCRYPT_FAVORITES); }
