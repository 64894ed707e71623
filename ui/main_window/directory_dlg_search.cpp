// The search form shared by both views: the five fields, and the window's busy look around the
// shown view's search.
#include "ui/main_window/directory_dlg.h"

#include <string>

#include "res/resource.h"
#include "ui/main_window/directory_texts.h"

namespace {

constexpr UINT kWholeClip = 0xFFFF;
constexpr UINT kForever = static_cast<UINT>(-1);

}  // namespace

SearchTexts CDirectoryDlg::ReadSearchFields() const {
  const CEditEx* fields[kSearchFieldCount] = {&m_editPhone, &m_editName, &m_editStreet,
                                              &m_editHouse, &m_editRoom};
  SearchTexts texts;
  for (int i = 0; i < kSearchFieldCount; ++i) {
    char buffer[kSearchTextLimit + 1] = {};
    int n = fields[i]->GetWindowText(buffer, static_cast<int>(sizeof(buffer)));
    texts[i].assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  }
  return texts;
}

void CDirectoryDlg::WriteSearchFields(const SearchTexts& texts) {
  CEditEx* fields[kSearchFieldCount] = {&m_editPhone, &m_editName, &m_editStreet, &m_editHouse,
                                        &m_editRoom};
  for (int i = 0; i < kSearchFieldCount; ++i) fields[i]->SetWindowText(texts[i]);
}

bool CDirectoryDlg::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The search field the user was last in, for the caret to come back to after a search.
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == EN_SETFOCUS && id >= IDC_PHONE && id <= IDC_ROOM) m_lastSearchField = id;
  return CDialog::OnCommand(wParam, lParam, result);
}

void CDirectoryDlg::PlayBusyClip() { m_animate.Play(0, kWholeClip, kForever); }

void CDirectoryDlg::BeginSearchLook() {
  m_btnSearch.EnableWindow(FALSE);
  PlayBusyClip();
  SetWindowText(window_text::kTitleSearching);
}

void CDirectoryDlg::EndSearchLook() {
  m_btnSearch.EnableWindow(TRUE);
  SetWindowText(window_text::kTitleDirectory);
  m_animate.Stop();
  // The whole window, background included, so that the list draws its new rows with
  // everything around it.
  Invalidate(TRUE);
  // Whether the search came by Enter or by the button, the caret goes back to the field the
  // user typed in, so that a search can be refined at once.
  if (CWnd* field = m_lastSearchField != 0 ? GetDlgItem(m_lastSearchField) : nullptr) {
    field->SetFocus();
  }
}

void CDirectoryDlg::RunSearch(DirectoryView& view) {
  if (!view.IsOpen()) {
    MessageBox(view.NotOpenText(), window_text::kInfoCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  BeginSearchLook();
  view.Search(ReadSearchFields());
  EndSearchLook();
}
