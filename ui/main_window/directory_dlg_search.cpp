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

directory::SearchTexts CDirectoryDlg::ReadSearchFields() const {
  directory::SearchTexts texts(directory::kCityFields.count);
  for (int f = 0; f < directory::kCityFields.count; ++f) {
    if (!directory::kCityFields[f].searched) continue;
    char buffer[directory::kSearchTextLimit + 1] = {};
    int n = m_editFields[f].GetWindowText(buffer, static_cast<int>(sizeof(buffer)));
    texts[f].assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  }
  return texts;
}

void CDirectoryDlg::WriteSearchFields(const directory::SearchTexts& texts) {
  for (int f = 0; f < directory::kCityFields.count; ++f) {
    if (directory::kCityFields[f].searched) {
      m_editFields[f].SetWindowText(directory::TextAt(texts, f));
    }
  }
}

bool CDirectoryDlg::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The search field the user was last in, for the caret to come back to after a search.
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == EN_SETFOCUS) {
    for (const directory::Field& field : directory::kCityFields) {
      if (field.searched && static_cast<UINT>(field.control) == id) m_lastSearchField = id;
    }
  }
  return CDialog::OnCommand(wParam, lParam, result);
}

LRESULT CDirectoryDlg::OnGetDefId(WPARAM, LPARAM) { return 0; }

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
  if (!view.IsBaseOpen()) {
    MessageBox(view.NotOpenText(), window_text::kInfoCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  BeginSearchLook();
  view.Search(ReadSearchFields());
  EndSearchLook();
}
