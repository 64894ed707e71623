// The record commands of both views: the city row edited in place or carried, as stored, into
// the favourites; the favourites' rows added, edited and deleted. The row is the list's
// selection mark. Each view reads and writes its rows; here are the dialogs, the boxes and the
// repaints.
#include "ui/main_window/directory_dlg.h"

#include <cstdio>
#include <functional>
#include <string>

#include "data/record/record.h"
#include "ui/dialogs/record_edit_dlg.h"
#include "ui/main_window/directory_texts.h"

namespace {

// Each field of the dialog takes at most its field's width in the view's open table.
void LimitFields(CRecordEditDlg* edit, const DirectoryView& view) {
  for (int field = 0; field < view.Fields().count; ++field) {
    CDaoFieldInfo info;
    view.Set()->GetFieldInfo(view.Fields()[field].name, info);
    edit->SetFieldLimit(field, static_cast<int>(info.m_lSize));
  }
}

// The commit of an edit dialog: `write` stores the dialog's texts. Texts that could not be
// stored as typed are refused, naming the field, and so is a value the engine refuses. Any
// other engine error (the row gone, the commit failing) is thrown, for the dialog to report;
// either way the dialog stays open with everything typed.
CRecordEditDlg::Commit Committing(
    std::function<directory::Outcome(const directory::RowTexts&)> write) {
  return [write](CRecordEditDlg& dialog) -> CRecordEditDlg::Refusal {
    const directory::Outcome outcome = write(dialog.m_texts);
    switch (outcome.cause) {
      case directory::Outcome::kDone:
        return {};
      case directory::Outcome::kWouldCut:
        return {outcome.field, window_text::kValueWouldCut};
      case directory::Outcome::kWouldLoseLast: {
        char reason[256];
        std::snprintf(reason, sizeof(reason), window_text::kValueWouldLoseLastFormat,
                      static_cast<char>(0x20 + SCRAMBLE_SHIFT));
        return {outcome.field, reason};
      }
      default:
        if (outcome.cause == directory::Outcome::kEngineError && outcome.field >= 0) {
          return {outcome.field, outcome.error, true};
        }
        outcome.Rethrow();
    }
  };
}

}  // namespace

void CDirectoryDlg::OnEditCity() {
  if (!m_city.IsBaseOpen()) return;
  CCityEditDlg edit;
  int row = m_city.List().GetSelectionMark();
  edit.m_texts = m_city.ReadRow(row);
  LimitFields(&edit, m_city);
  // Written on OK before the dialog closes, so that a value the table refuses keeps the dialog
  // open. The list's repaints have moved the result set meanwhile; the write finds the row again.
  edit.SetCommit(Committing(
      [this, row](const directory::RowTexts& texts) { return m_city.WriteRow(row, texts); }));
  if (edit.DoModal() != IDOK) return;
  Invalidate(TRUE);
}

void CDirectoryDlg::OnCopyToFavorites() {
  if (!m_city.IsBaseOpen() || !m_favorites.IsBaseOpen()) return;
  directory::DirectoryRecord record{};
  const directory::Outcome read = m_city.ReadRecord(m_city.List().GetSelectionMark(), &record);
  if (read.cause == directory::Outcome::kTooLong) {
    char text[256];
    std::snprintf(text, sizeof(text), window_text::kCopyTooLongFormat,
                  directory::kDirectoryFields[read.field].label, static_cast<int>(read.limit));
    MessageBox(text, window_text::kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  read.ThrowIfFailed();
  AddFavorite(record);
}

int CDirectoryDlg::RefreshFavoritesCount() { return m_favorites.RefreshCount(); }

directory::RowTexts CDirectoryDlg::ReadFavorite(int row) { return m_favorites.ReadRow(row); }

directory::Outcome CDirectoryDlg::InsertFavorite(const directory::RowTexts& texts) {
  if (!m_favorites.IsBaseOpen()) return directory::Outcome();
  const directory::Outcome added = m_favorites.AddRow(texts);
  if (added.failed()) return added;
  RefreshFavoritesCount();
  Invalidate(TRUE);
  return added;
}

directory::Outcome CDirectoryDlg::UpdateFavorite(int row, const directory::RowTexts& texts) {
  return m_favorites.WriteRow(row, texts);
}

void CDirectoryDlg::DeleteFavorite(int row) {
  if (!m_favorites.IsBaseOpen()) return;
  m_favorites.DeleteRow(row);
  RefreshFavoritesCount();
  // The mark of a deleted last row would lie past the rows: the new last row takes it, so that
  // the next command finds a row there.
  CDirectoryListCtrl& list = m_favorites.List();
  const int rows = list.GetItemCount();
  if (rows > 0 && list.GetSelectionMark() >= rows) list.SelectRow(rows - 1);
  Invalidate(TRUE);
}

void CDirectoryDlg::AddFavorite(const directory::DirectoryRecord& record) {
  if (!m_favorites.IsBaseOpen()) return;
  m_favorites.AddRecord(record);
  RefreshFavoritesCount();
  Invalidate(TRUE);
}

void CDirectoryDlg::OnNewFavorite() {
  // Typing a row that could not be stored would lose it: with the store closed nothing opens.
  if (!m_favorites.IsBaseOpen()) return;
  CFavoriteEditDlg edit;
  LimitFields(&edit, m_favorites);
  // Added on OK before the dialog closes, as an edit is written.
  edit.SetCommit(
      Committing([this](const directory::RowTexts& texts) { return InsertFavorite(texts); }));
  edit.DoModal();
}

void CDirectoryDlg::OnEditFavorite() {
  if (!m_favorites.IsBaseOpen()) return;
  int row = m_favorites.List().GetSelectionMark();
  CFavoriteEditDlg edit;
  edit.m_texts = ReadFavorite(row);
  LimitFields(&edit, m_favorites);
  edit.SetCommit(Committing(
      [this, row](const directory::RowTexts& texts) { return UpdateFavorite(row, texts); }));
  edit.DoModal();
  Invalidate(TRUE);
}

void CDirectoryDlg::OnDeleteFavorite() {
  if (!m_favorites.IsBaseOpen()) return;
  // The row is reached before anything is asked: with no current row the engine's
  // no-current-record error ends the command here, as it ends Edit and Copy, and nothing is
  // asked about a row that is not there.
  const int row = m_favorites.List().GetSelectionMark();
  directory::ReachRow(*m_favorites.Set(), row);
  if (MessageBox(window_text::kDeleteQuestion, window_text::kWarningCaption,
                 MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    return;
  }
  DeleteFavorite(row);
}
