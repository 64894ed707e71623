#include "data/directory_rows.h"

#include "data/record/record.h"

namespace {

// Runs `step`; an engine error it throws becomes the stop at (row, *field).
template <typename Step>
RowStop Guarded(int row, const int* field, Step step) {
  try {
    return step();
  } catch (const CDaoException& e) {
    return RowStop::EngineError(e, row, *field);
  }
}

}  // namespace

void RowStop::Rethrow() const { throw CDaoException(errorCode, error); }

RowStop RowStop::EngineError(const CDaoException& e, int row, int field) {
  RowStop stop;
  stop.why = kEngineError;
  stop.row = row;
  stop.field = field;
  stop.errorCode = e.m_scode;
  stop.error = e.m_strDescription;
  return stop;
}

void MoveToRow(CDaoRecordset& set, int row) {
  set.MoveFirst();
  set.Move(row);
}

void ReachRow(CDaoRecordset& set, int row) {
  MoveToRow(set, row);
  // Past the rows there is no current row: reading one throws the engine's error for it.
  set.GetFieldValue(kDirectoryFields[0].name);
}

std::string FieldText(CDaoRecordset& set, const char* field) {
  COleVariant value = set.GetFieldValue(field);
  return value.HasValue() ? value.text : std::string();
}

RowStop ReadRowTexts(CDaoRecordset& set, int row, bool withInfo, RowTexts* texts) {
  int field = -1;
  return Guarded(row, &field, [&] {
    MoveToRow(set, row);
    const int count = withInfo ? kFavoritesFieldCount : kDirectoryFieldCount;
    for (field = 0; field < count; ++field) {
      const DirectoryFieldInfo& entry = kDirectoryFields[field];
      std::string& text = (*texts).*entry.text;
      text = FieldText(set, entry.name);
      if (entry.scrambled) UnscrambleField(text);
    }
    return RowStop();
  });
}

RowStop ReadRecord(CDaoRecordset& set, int row, DirectoryRecord* record) {
  int field = -1;
  return Guarded(row, &field, [&] {
    MoveToRow(set, row);
    for (field = 0; field < kDirectoryFieldCount; ++field) {
      const DirectoryFieldInfo& entry = kDirectoryFields[field];
      std::string value = FieldText(set, entry.name);
      if (value.size() >= entry.recordSize) {
        RowStop stop;
        stop.why = RowStop::kTooLong;
        stop.row = row;
        stop.field = field;
        stop.limit = entry.recordSize - 1;
        return stop;
      }
      SetSlot(RecordSlot(*record, entry), entry.recordSize, value);
    }
    return RowStop();
  });
}

namespace {

// SetRowFields, with *field following the field being set (-1 once all are).
void SetRowFieldsAt(CDaoRecordset& set, const RowTexts& texts, bool withInfo, int* field) {
  const int count = withInfo ? kFavoritesFieldCount : kDirectoryFieldCount;
  for (*field = 0; *field < count; ++*field) {
    const DirectoryFieldInfo& entry = kDirectoryFields[*field];
    std::string text = texts.*entry.text;
    DropTrailingBlanks(text);
    if (entry.scrambled) ScrambleField(text);
    set.SetFieldValue(entry.name, text.c_str());
  }
  *field = -1;
}

}  // namespace

void SetRowFields(CDaoRecordset& set, const RowTexts& texts, bool withInfo) {
  int field = -1;
  SetRowFieldsAt(set, texts, withInfo, &field);
}

void DropTrailingBlanks(std::string& text) {
  text.erase(text.find_last_not_of(' ') + 1);
}

RowStop::Why StoredValueFault(const std::string& stored) {
  // Values travel zero-terminated: a byte of 0 would cut the rest off for good.
  if (stored.find('\0') != std::string::npos) return RowStop::kWouldCut;
  // Stored texts are padded with blanks: this one would come back shorter.
  if (!stored.empty() && stored.back() == ' ') return RowStop::kWouldLoseLast;
  return RowStop::kFinished;
}

RowStop CheckStorable(const RowTexts& texts, bool withInfo) {
  const int count = withInfo ? kFavoritesFieldCount : kDirectoryFieldCount;
  for (int field = 0; field < count; ++field) {
    const DirectoryFieldInfo& entry = kDirectoryFields[field];
    if (!entry.scrambled) continue;
    std::string stored = texts.*entry.text;
    DropTrailingBlanks(stored);
    ScrambleField(stored);
    RowStop stop;
    stop.field = field;
    stop.why = StoredValueFault(stored);
    if (stop.stopped()) return stop;
  }
  return RowStop();
}

RowStop TryWriteRowTexts(CDaoRecordset& set, int row, const RowTexts& texts, bool withInfo) {
  int field = -1;
  return Guarded(row, &field, [&] {
    MoveToRow(set, row);
    set.Edit();
    SetRowFieldsAt(set, texts, withInfo, &field);
    set.Update();
    return RowStop();
  });
}

RowStop TryAddRow(CDaoRecordset& set, const RowTexts& texts) {
  int field = -1;
  return Guarded(-1, &field, [&] {
    set.AddNew();
    SetRowFieldsAt(set, texts, true, &field);
    set.Update();
    return RowStop();
  });
}

void WriteRowTexts(CDaoRecordset& set, int row, const RowTexts& texts, bool withInfo) {
  RowStop stop = TryWriteRowTexts(set, row, texts, withInfo);
  if (stop.stopped()) stop.Rethrow();
}

void AddRow(CDaoRecordset& set, const RowTexts& texts) {
  RowStop stop = TryAddRow(set, texts);
  if (stop.stopped()) stop.Rethrow();
}

void AddRecord(CDaoRecordset& set, const DirectoryRecord& record) {
  set.AddNew();
  for (int field = 0; field < kDirectoryFieldCount; ++field) {
    const DirectoryFieldInfo& entry = kDirectoryFields[field];
    set.SetFieldValue(entry.name, RecordSlot(record, entry));
  }
  set.Update();
}

void DeleteRow(CDaoRecordset& set, int row) {
  MoveToRow(set, row);
  set.Delete();
}

bool ReadDirectoryCell(CDaoRecordset& set, int item, int column, std::string* text) {
  text->clear();
  if (column < 0 || column >= kDirectoryFieldCount || item < 0) return false;
  if (set.GetRecordCount() == 0) return false;
  MoveToRow(set, item);
  if (set.IsEOF()) return false;
  const DirectoryFieldInfo& entry = kDirectoryFields[column];
  *text = FieldText(set, entry.name);
  if (entry.scrambled) UnscrambleField(*text);
  return true;
}
