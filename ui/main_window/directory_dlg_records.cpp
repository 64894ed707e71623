// The record commands of both views: the city row edited in place or carried, as stored, into
// the favourites; the favourites' rows added, edited and deleted. The row is the list's
// selection mark. Rows are read and written by data/ (directory_rows.h); here are the dialogs,
// the boxes and the repaints.
#include "ui/main_window/directory_dlg.h"

#include <cstdio>
#include <functional>
#include <string>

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

// Each field of the dialog takes at most its field's width in the view's open table.
void LimitFields(CRecordEditDlg* edit, const DirectoryView& view) {
  for (int field = 0; field < view.Table().fieldCount; ++field) {
    CDaoFieldInfo info;
    view.Set()->GetFieldInfo(kDirectoryFields[field].name, info);
    edit->SetFieldLimit(field, static_cast<int>(info.m_lSize));
  }
}

// The commit of an edit dialog: texts that could not be stored as typed are refused, naming
// the field, and so is a value the engine refuses; `write` stores the texts. Any other engine
// error (the row gone, the commit failing) is thrown, for the dialog to report; either way the
// dialog stays open with everything typed.
CRecordEditDlg::Refusal CommitTexts(const RowTexts& texts, bool withInfo,
                                    const std::function<RowStop(const RowTexts&)>& write) {
  RowStop check = CheckStorable(texts, withInfo);
  if (check.why == RowStop::kWouldCut) return {check.field, window_text::kValueWouldCut};
  if (check.why == RowStop::kWouldLoseLast) {
    char reason[256];
    std::snprintf(reason, sizeof(reason), window_text::kValueWouldLoseLastFormat,
                  static_cast<char>(0x20 + SCRAMBLE_SHIFT));
    return {check.field, reason};
  }
  RowStop stop = write(texts);
  if (!stop.stopped()) return {};
  if (stop.why == RowStop::kEngineError && stop.field >= 0) return {stop.field, stop.error, true};
  stop.Rethrow();
}

}  // namespace

void CDirectoryDlg::OnEditCity() {
  if (!m_city.IsOpen()) return;
  CCityEditDlg edit;
  int row = m_city.List().GetSelectionMark();
  FillEditDialog(&edit, m_city.ReadRow(row));
  LimitFields(&edit, m_city);
  // Written on OK before the dialog closes, so that a value the table refuses keeps the dialog
  // open. The list's repaints have moved the result set meanwhile; the write finds the row again.
  edit.SetCommit([this, row](CRecordEditDlg& d) {
    return CommitTexts(EditedTexts(d), false,
                       [this, row](const RowTexts& texts) { return m_city.WriteRow(row, texts); });
  });
  if (edit.DoModal() != IDOK) return;
  Invalidate(TRUE);
}

void CDirectoryDlg::OnCopyToFavorites() {
  if (!m_city.IsOpen() || !m_favorites.IsOpen()) return;
  DirectoryRecord record{};
  RowStop stop = m_city.ReadRecord(m_city.List().GetSelectionMark(), &record);
  if (stop.why == RowStop::kTooLong) {
    char text[256];
    std::snprintf(text, sizeof(text), window_text::kCopyTooLongFormat,
                  kDirectoryFields[stop.field].label, static_cast<int>(stop.limit));
    MessageBox(text, window_text::kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (stop.stopped()) stop.Rethrow();
  AddFavorite(record);
}

RowTexts CDirectoryDlg::ReadFavorite(int row) { return m_favorites.ReadRow(row); }

RowStop CDirectoryDlg::InsertFavorite(const RowTexts& texts) {
  if (!m_favorites.IsOpen()) return RowStop();
  RowStop stop = m_favorites.AddRow(texts);
  if (stop.stopped()) return stop;
  RefreshFavoritesCount();
  Invalidate(TRUE);
  return stop;
}

RowStop CDirectoryDlg::UpdateFavorite(int row, const RowTexts& texts) {
  return m_favorites.WriteRow(row, texts);
}

void CDirectoryDlg::DeleteFavorite(int row) {
  if (!m_favorites.IsOpen()) return;
  m_favorites.DeleteRow(row);
  RefreshFavoritesCount();
  // The mark of a deleted last row would lie past the rows: the new last row takes it, so that
  // the next command finds a row there.
  CDirectoryListCtrl& list = m_favorites.List();
  const int rows = list.GetItemCount();
  if (rows > 0 && list.GetSelectionMark() >= rows) list.SelectRow(rows - 1);
  Invalidate(TRUE);
}

void CDirectoryDlg::AddFavorite(const DirectoryRecord& record) {
  if (!m_favorites.IsOpen()) return;
  m_favorites.AddRecord(record);
  RefreshFavoritesCount();
  Invalidate(TRUE);
}

void CDirectoryDlg::OnNewFavorite() {
  // Typing a row that could not be stored would lose it: with the store closed nothing opens.
  if (!m_favorites.IsOpen()) return;
  CFavoriteEditDlg edit;
  LimitFields(&edit, m_favorites);
  // Added on OK before the dialog closes, as an edit is written.
  edit.SetCommit([this, &edit](CRecordEditDlg& d) {
    return CommitTexts(EditedTexts(d, edit.m_strInfo), true,
                       [this](const RowTexts& texts) { return InsertFavorite(texts); });
  });
  edit.DoModal();
}

void CDirectoryDlg::OnEditFavorite() {
  if (!m_favorites.IsOpen()) return;
  int row = m_favorites.List().GetSelectionMark();
  CFavoriteEditDlg edit;
  RowTexts texts = ReadFavorite(row);
  FillEditDialog(&edit, texts);
  edit.m_strInfo = texts.info;
  LimitFields(&edit, m_favorites);
  edit.SetCommit([this, row, &edit](CRecordEditDlg& d) {
    return CommitTexts(EditedTexts(d, edit.m_strInfo), true,
                       [this, row](const RowTexts& t) { return UpdateFavorite(row, t); });
  });
  edit.DoModal();
  Invalidate(TRUE);
}

void CDirectoryDlg::OnDeleteFavorite() {
  if (!m_favorites.IsOpen()) return;
  // The row is reached before anything is asked: with no current row the engine's
  // no-current-record error ends the command here, as it ends Edit and Copy, and nothing is
  // asked about a row that is not there.
  const int row = m_favorites.List().GetSelectionMark();
  ReachRow(*m_favorites.Set(), row);
  if (MessageBox(window_text::kDeleteQuestion, window_text::kWarningCaption,
                 MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    return;
  }
  DeleteFavorite(row);
}
