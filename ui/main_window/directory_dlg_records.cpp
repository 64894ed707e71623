// The record commands of both views: the city row edited in place or carried, as stored, into
// the favourites; the favourites' rows added, edited and deleted. The row is the list's
// selection mark. Rows are read and written by data/ (directory_rows.h); here are the dialogs,
// the boxes and the repaints.
#include "ui/main_window/directory_dlg.h"

#include <cstdio>
#include <string>

#include "data/directory_table.h"
#include "data/record/record.h"
#include "ui/dialogs/record_edit_dlg.h"
#include "ui/main_window/directory_texts.h"

namespace {

void FillEditDialog(CRecordEditDlg* edit, const RowTexts& texts) {
  edit->m_strPhone = texts.phone;
  edit->m_strName = texts.name;
  edit->m_strStreet = texts.street;
  edit->m_strHouse = texts.house;
  edit->m_strRoom = texts.room;
}

RowTexts EditedTexts(const CRecordEditDlg& edit, const std::string& info = std::string()) {
  return {edit.m_strPhone, edit.m_strName, edit.m_strStreet, edit.m_strHouse, edit.m_strRoom, info};
}

// The row's texts; an engine error travels on to the window's edge, as every engine error does.
RowTexts ReadTexts(CDaoRecordset& set, int row, bool withInfo) {
  RowTexts texts;
  RowStop stop = ReadRowTexts(set, row, withInfo, &texts);
  if (stop.stopped()) stop.Rethrow();
  return texts;
}

}  // namespace

RowTexts CDirectoryDlg::ReadCityRow(int row) {
  if (!IsCityOpen()) return RowTexts();
  return ReadTexts(*m_citySet, row, false);
}

void CDirectoryDlg::WriteCityRow(int row, const RowTexts& texts) {
  if (!IsCityOpen()) return;
  WriteRowTexts(*m_citySet, row, texts, false);
}

void CDirectoryDlg::OnEditCity() {
  if (!IsCityOpen()) return;
  CCityEditDlg edit;
  int row = m_cityList.GetSelectionMark();
  FillEditDialog(&edit, ReadCityRow(row));
  if (edit.DoModal() != IDOK) return;
  // The list's repaints have moved the result set while the dialog was open.
  WriteCityRow(row, EditedTexts(edit));
  Invalidate(TRUE);
}

void CDirectoryDlg::OnCopyToFavorites() {
  if (!IsCityOpen() || !IsFavoritesOpen()) return;
  DirectoryRecord record{};
  RowStop stop = ReadRecord(*m_citySet, m_cityList.GetSelectionMark(), &record);
  if (stop.why == RowStop::kTooLong) {
    char text[256];
    std::snprintf(text, sizeof(text), window_text::kCopyTooLongFormat, kDirectoryFields[stop.field].label,
                  static_cast<int>(stop.limit));
    MessageBox(text, window_text::kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (stop.stopped()) stop.Rethrow();
  AddFavorite(record);
}

RowTexts CDirectoryDlg::ReadFavorite(int row) {
  if (!IsFavoritesOpen()) return RowTexts();
  return ReadTexts(*m_favoritesSet, row, true);
}

void CDirectoryDlg::InsertFavorite(const RowTexts& texts) {
  if (!IsFavoritesOpen()) return;
  AddRow(*m_favoritesSet, texts);
  RefreshFavoritesCount();
  Invalidate(TRUE);
}

void CDirectoryDlg::UpdateFavorite(int row, const RowTexts& texts) {
  if (!IsFavoritesOpen()) return;
  WriteRowTexts(*m_favoritesSet, row, texts, true);
}

void CDirectoryDlg::DeleteFavorite(int row) {
  if (!IsFavoritesOpen()) return;
  DeleteRow(*m_favoritesSet, row);
  RefreshFavoritesCount();
  Invalidate(TRUE);
}

void CDirectoryDlg::AddFavorite(const DirectoryRecord& record) {
  if (!IsFavoritesOpen()) return;
  AddRecord(*m_favoritesSet, record);
  RefreshFavoritesCount();
  Invalidate(TRUE);
}

void CDirectoryDlg::OnNewFavorite() {
  // Typing a row that could not be stored would lose it: with the store closed nothing opens.
  if (!IsFavoritesOpen()) return;
  CFavoriteEditDlg edit;
  if (edit.DoModal() == IDOK) InsertFavorite(EditedTexts(edit, edit.m_strInfo));
}

void CDirectoryDlg::OnEditFavorite() {
  if (!IsFavoritesOpen()) return;
  int row = m_favoritesList.GetSelectionMark();
  CFavoriteEditDlg edit;
  RowTexts texts = ReadFavorite(row);
  FillEditDialog(&edit, texts);
  edit.m_strInfo = texts.info;
  if (edit.DoModal() == IDOK) UpdateFavorite(row, EditedTexts(edit, edit.m_strInfo));
  Invalidate(TRUE);
}

void CDirectoryDlg::OnDeleteFavorite() {
  if (!IsFavoritesOpen()) return;
  if (MessageBox(window_text::kDeleteQuestion, window_text::kWarningCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  DeleteFavorite(m_favoritesList.GetSelectionMark());
}
