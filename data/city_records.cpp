// The city list's record commands on the table side: one row read and written back for the
// edit command, and a row carried, as stored, into the favourites.
#include "data/directory_dlg.h"

#include <cstdio>
#include <string>

#include "data/directory_rows.h"
#include "data/directory_texts.h"
#include "data/record/record.h"

RowTexts CDirectoryDlg::ReadCityRow(int row) {
  if (!IsCityOpen()) return RowTexts();
  return ReadRowTexts(*m_citySet, row, false);
}

void CDirectoryDlg::WriteCityRow(int row, const RowTexts& texts) {
  if (!IsCityOpen()) return;
  WriteRowTexts(*m_citySet, row, texts, false);
}

void CDirectoryDlg::OnCopyToFavorites() {
  if (!IsCityOpen() || !IsFavoritesOpen()) return;
  MoveToRow(*m_citySet, m_cityList.GetSelectionMark());

  DirectoryRecord record{};
  struct {
    const char* field;
    const char* label;
    char* slot;
    size_t capacity;
  } slots[] = {
      {"phones", kLabelPhone, record.phones, sizeof(record.phones)},
      {"users", kLabelName, record.users, sizeof(record.users)},
      {"street", kLabelStreet, record.street, sizeof(record.street)},
      {"house", kLabelHouse, record.house, sizeof(record.house)},
      {"room", kLabelRoom, record.room, sizeof(record.room)},
  };
  for (auto& s : slots) {
    std::string value = FieldText(*m_citySet, s.field);
    // Cut to its slot, a telephone or a name would come out as another subscriber's.
    if (value.size() >= s.capacity) {
      char text[256];
      std::snprintf(text, sizeof(text), kCopyTooLongFormat, s.label,
                    static_cast<int>(s.capacity - 1));
      MessageBox(text, kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    SetSlot(s.slot, s.capacity, value);
  }
  AddFavorite(record);
}
