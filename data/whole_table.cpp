// The whole-table commands: telephone and name of every row of a result set turned between
// their stored and plain forms, one committed row at a time.
#include "data/directory_dlg.h"

#include <cstdio>
#include <string>

#include "data/directory_rows.h"
#include "data/directory_texts.h"
#include "data/record/record.h"

namespace {

struct Converted {
  const char* field;
  const char* label;
};
constexpr Converted kConverted[] = {{"phones", kLabelPhone}, {"users", kLabelName}};
constexpr int kConvertedCount = static_cast<int>(sizeof(kConverted) / sizeof(kConverted[0]));

}  // namespace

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
  if (set->GetRecordCount() > 0) {
    int row = 0;
    for (set->MoveFirst(); !set->IsEOF(); set->MoveNext()) {
      ++row;
      std::string values[kConvertedCount];
      bool present[kConvertedCount];
      for (int i = 0; i < kConvertedCount; ++i) {
        values[i] = FieldText(*set, kConverted[i].field);
        present[i] = !values[i].empty();
        convert(values[i]);
        // Values travel zero-terminated: a converted byte of 0 would cut the rest off for good.
        if (values[i].find('\0') != std::string::npos) {
          char text[512];
          std::snprintf(text, sizeof(text), kConvertCutFormat, row, kConverted[i].label);
          MessageBox(text, kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
          return 0;
        }
      }
      set->Edit();
      for (int i = 0; i < kConvertedCount; ++i) {
        if (present[i]) set->SetFieldValue(kConverted[i].field, values[i].c_str());
      }
      set->Update();
    }
  }
  Invalidate(TRUE);
  return 0;
}
