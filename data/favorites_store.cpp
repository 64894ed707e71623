// The favourites store: the folder of users.dbf, its opening, and the row operations the
// favourites commands and the city list's copy command work with.
#include "data/directory_dlg.h"

#include "data/directory_rows.h"
#include "data/record/record.h"
#include "data/settings_names.h"

namespace {

constexpr char kFavoritesFile[] = "users.dbf";
constexpr char kFavoritesQuery[] = "SELECT * FROM USERS";

}  // namespace

void CDirectoryDlg::ResolveFavoritesFolder() {
  m_favoritesPath = ChooseTableFolder(kFavoritesFile, kFavoritesPathEntry);
}

// m_favoritesPath must be resolved first, as InitFavoritesList does. RefreshFavoritesCount is
// handed over as a member pointer, so the shared OpenTable names no particular view's counter
// here.
void CDirectoryDlg::OpenFavoritesBase() {
  OpenTable(m_favoritesPath, kFavoritesQuery, &m_favoritesDb, &m_favoritesSet,
            &CDirectoryDlg::RefreshFavoritesCount);
}

// A closed table gives default-constructed texts, not an error.
RowTexts CDirectoryDlg::ReadFavorite(int row) {
  if (!IsFavoritesOpen()) return RowTexts();
  return ReadRowTexts(*m_favoritesSet, row, true);
}

void CDirectoryDlg::InsertFavorite(const RowTexts& texts) {
  if (!IsFavoritesOpen()) return;
  // AddNew starts a new record that only Update commits, so the fields have to be set between the
  // two.
  m_favoritesSet->AddNew();
  SetRowFields(*m_favoritesSet, texts, true);
  m_favoritesSet->Update();
  RefreshFavoritesCount();
  Invalidate(TRUE);
}

void CDirectoryDlg::UpdateFavorite(int row, const RowTexts& texts) {
  if (!IsFavoritesOpen()) return;
  // An edit leaves the number of rows as it was, so there is no recount here, unlike after an
  // insert or a delete.
  WriteRowTexts(*m_favoritesSet, row, texts, true);
}

void CDirectoryDlg::DeleteFavorite(int row) {
  if (!IsFavoritesOpen()) return;
  // Delete removes the current record, so the set must stand on the row first.
  MoveToRow(*m_favoritesSet, row);
  m_favoritesSet->Delete();
  RefreshFavoritesCount();
  Invalidate(TRUE);
}

// Writes the five directory fields only; the new row's notes are not set.
void CDirectoryDlg::AddFavorite(const DirectoryRecord& record) {
  if (!IsFavoritesOpen()) return;
  CDaoRecordset& set = *m_favoritesSet;
  set.AddNew();
  // Already in stored form: nothing is scrambled.
  set.SetFieldValue("phones", record.phones);
  set.SetFieldValue("users", record.users);
  set.SetFieldValue("street", record.street);
  set.SetFieldValue("house", record.house);
  set.SetFieldValue("room", record.room);
  set.Update();
  RefreshFavoritesCount();
  Invalidate(TRUE);
}
