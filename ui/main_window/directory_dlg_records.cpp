// The record commands of both views: the city row edited in place or carried, as stored, into
// the favourites; the favourites' rows added, edited and deleted. The row is the list's
// selection mark. Each view's table reads and writes its rows; here are the dialogs, the boxes
// and the repaints.
#include "ui/main_window/directory_dlg.h"

#include <cstdio>
#include <functional>
#include <string>

#include "data/record/record.h"
#include "ui/dialogs/record_edit_dlg.h"
#include "ui/main_window/directory_texts.h"

namespace {

// Each field of the dialog takes at most its field's width in the view's open table; false, the
// failure shown, when a width cannot be had (a field the table lacks).
bool LimitFields(CRecordEditDlg* edit, DirectoryView& view) {
  for (int field = 0; field < view.Fields().count; ++field) {
    int width = 0;
    if (view.ShowFailure(view.Table().FieldWidth(field, &width))) return false;
    edit->SetFieldLimit(field, width);
  }
  return true;
}

// The edit dialog's answer to the Outcome of its write. Texts that could not be stored as typed
// are refused, naming the field, and so is a value the engine refuses. Any other failure (the
// row gone, the commit failing) is shown by `view` in a box owned by the dialog, as a refusal
// of no particular field. Either way the dialog stays open with everything typed.
CRecordEditDlg::Refusal RefusalOf(const directory::Outcome& outcome, DirectoryView& view,
                                  const CRecordEditDlg& dialog) {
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
      view.ShowFailure(outcome, dialog.m_hWnd);
      return CRecordEditDlg::Refusal::Told();
  }
}

// The commit of an edit dialog over `view`: `write` stores the dialog's texts.
CRecordEditDlg::Commit Committing(
    DirectoryView& view, std::function<directory::Outcome(const directory::RowTexts&)> write) {
  return [&view, write](CRecordEditDlg& dialog) {
    return RefusalOf(write(dialog.m_texts), view, dialog);
  };
}

}  // namespace

void CDirectoryDlg::OnEditCity() {
  if (!m_city.IsBaseOpen()) return;
  CCityEditDlg edit;
  int row = m_city.List().GetSelectionMark();
  if (m_city.ShowFailure(m_city.Table().ReadRow(row, &edit.m_texts))) return;
  if (!LimitFields(&edit, m_city)) return;
  // Written on OK before the dialog closes, so that a value the table refuses keeps the dialog
  // open. The list's repaints have moved the result set meanwhile; the write finds the row again.
  edit.SetCommit(Committing(m_city, [this, row](const directory::RowTexts& texts) {
    return m_city.Table().WriteRow(row, texts);
  }));
  if (edit.DoModal() != IDOK) return;
  Invalidate(TRUE);
}

void CDirectoryDlg::OnCopyToFavorites() {
  if (!m_city.IsBaseOpen() || !m_favorites.IsBaseOpen()) return;
  directory::DirectoryRecord record{};
  const directory::Outcome read =
      m_city.Table().ReadRecord(m_city.List().GetSelectionMark(), &record);
  if (read.cause == directory::Outcome::kTooLong) {
    char text[256];
    std::snprintf(text, sizeof(text), window_text::kCopyTooLongFormat,
                  directory::kDirectoryFields[read.field].label, static_cast<int>(read.limit));
    MessageBox(text, window_text::kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (m_city.ShowFailure(read)) return;
  AddFavorite(record);
}

int CDirectoryDlg::RefreshFavoritesCount() { return m_favorites.RefreshCount(); }

directory::Outcome CDirectoryDlg::ReadFavorite(int row, directory::RowTexts* texts) {
  return m_favorites.Table().ReadRow(row, texts);
}

directory::Outcome CDirectoryDlg::InsertFavorite(const directory::RowTexts& texts) {
  if (!m_favorites.IsBaseOpen()) return directory::Outcome();
  const directory::Outcome added = m_favorites.Table().AddRow(texts);
  if (added.failed()) return added;
  RefreshFavoritesCount();
  Invalidate(TRUE);
  return added;
}

directory::Outcome CDirectoryDlg::UpdateFavorite(int row, const directory::RowTexts& texts) {
  if (!m_favorites.IsBaseOpen()) return directory::Outcome();
  return m_favorites.Table().WriteRow(row, texts);
}

void CDirectoryDlg::DeleteFavorite(int row) {
  if (!m_favorites.IsBaseOpen()) return;
  if (m_favorites.ShowFailure(m_favorites.Table().DeleteRow(row))) return;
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
  if (m_favorites.ShowFailure(m_favorites.Table().AddRecord(record))) return;
  RefreshFavoritesCount();
  Invalidate(TRUE);
}

void CDirectoryDlg::OnNewFavorite() {
  // Typing a row that could not be stored would lose it: with the store closed nothing opens.
  if (!m_favorites.IsBaseOpen()) return;
  CFavoriteEditDlg edit;
  if (!LimitFields(&edit, m_favorites)) return;
  // Added on OK before the dialog closes, as an edit is written.
  edit.SetCommit(Committing(
      m_favorites, [this](const directory::RowTexts& texts) { return InsertFavorite(texts); }));
  edit.DoModal();
}

void CDirectoryDlg::OnEditFavorite() {
  if (!m_favorites.IsBaseOpen()) return;
  int row = m_favorites.List().GetSelectionMark();
  CFavoriteEditDlg edit;
  if (m_favorites.ShowFailure(ReadFavorite(row, &edit.m_texts))) return;
  if (!LimitFields(&edit, m_favorites)) return;
  edit.SetCommit(Committing(m_favorites, [this, row](const directory::RowTexts& texts) {
    return UpdateFavorite(row, texts);
  }));
  edit.DoModal();
  Invalidate(TRUE);
}

void CDirectoryDlg::OnDeleteFavorite() {
  if (!m_favorites.IsBaseOpen()) return;
  // The row is reached before anything is asked: with no current row the engine's
  // no-current-record error ends the command here, as it ends Edit and Copy, and nothing is
  // asked about a row that is not there.
  const int row = m_favorites.List().GetSelectionMark();
  if (m_favorites.ShowFailure(m_favorites.Table().ReachRow(row))) return;
  if (MessageBox(window_text::kDeleteQuestion, window_text::kWarningCaption,
                 MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    return;
  }
  DeleteFavorite(row);
}
