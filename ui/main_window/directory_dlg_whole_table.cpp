// The whole-table commands: telephone and name of every row of a result set turned between
// their stored and plain forms, one committed row at a time (directory::ConvertWholeTable); here
// the repaint, or the message of a value the conversion would cut.
#include "ui/main_window/directory_dlg.h"

#include <cstdio>
#include <string>

#include "data/directory_table.h"
#include "data/record/record.h"
#include "ui/main_window/directory_texts.h"

LRESULT CDirectoryDlg::OnDecryptPhones(WPARAM, LPARAM) {
  return ConvertWholeTable(IsCityOpen() ? m_citySet.get() : nullptr, UnscrambleField);
}

LRESULT CDirectoryDlg::OnEncryptPhones(WPARAM, LPARAM) {
  return ConvertWholeTable(IsCityOpen() ? m_citySet.get() : nullptr, ScrambleField);
}

LRESULT CDirectoryDlg::OnDecryptFavorites(WPARAM, LPARAM) {
  return ConvertWholeTable(IsFavoritesOpen() ? m_favoritesSet.get() : nullptr, UnscrambleField);
}

LRESULT CDirectoryDlg::OnEncryptFavorites(WPARAM, LPARAM) {
  return ConvertWholeTable(IsFavoritesOpen() ? m_favoritesSet.get() : nullptr, ScrambleField);
}

LRESULT CDirectoryDlg::ConvertWholeTable(CDaoRecordset* set, void (*convert)(std::string&)) {
  if (set == nullptr) return 0;
  RowStop stop = directory::ConvertWholeTable(*set, convert);
  if (stop.why == RowStop::kWouldCut) {
    char text[512];
    std::snprintf(text, sizeof(text), window_text::kConvertCutFormat, stop.row + 1,
                  kDirectoryFields[stop.field].label);
    MessageBox(text, window_text::kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (stop.stopped()) stop.Rethrow();
  Invalidate(TRUE);
  return 0;
}
