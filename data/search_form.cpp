// The search form shared by both views: the five fields and the window's busy look.
#include "data/directory_dlg.h"

#include "data/directory_texts.h"

namespace {

constexpr UINT kWholeClip = 0xFFFF;
constexpr UINT kForever = static_cast<UINT>(-1);

}  // namespace

// Tests the window's own style bit, so a control counts as shown even while its parent is hidden.
bool CDirectoryDlg::IsShown(const CWnd& wnd) { return (wnd.GetStyle() & WS_VISIBLE) != 0; }

SearchTexts CDirectoryDlg::ReadSearchFields() const {
  // The order phone, name, street, house, room must match WriteSearchFields, which puts texts back
  // by the same index.
  const CEditEx* fields[kSearchFieldCount] = {&m_editPhone, &m_editName, &m_editStreet,
                                              &m_editHouse, &m_editRoom};
  SearchTexts texts;
  for (int i = 0; i < kSearchFieldCount; ++i) {
    // Room for 98 characters and the terminator; GetWindowText cuts a longer entry to fit.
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

void CDirectoryDlg::BeginSearchLook() {
  // While disabled, the button cannot start a second search by a click; EndSearchLook must follow
  // to enable it again.
  m_btnSearch.EnableWindow(FALSE);
  m_animate.Play(0, kWholeClip, kForever);
  SetWindowText(kTitleSearching);
}

void CDirectoryDlg::EndSearchLook() {
  m_btnSearch.EnableWindow(TRUE);
  SetWindowText(kTitleDirectory);
  m_animate.Stop();
  Invalidate(TRUE);
}
