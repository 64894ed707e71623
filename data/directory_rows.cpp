#include "data/directory_rows.h"

#include "data/record/record.h"

namespace {

// Runs `step`; an engine error it throws becomes the stop at (row, *field).
template <typename Step>
RowStop Guarded(int row, const int* field, Step step) {
  try {
    return step();
  } catch (const CDaoException& e) {
    RowStop stop;
    stop.why = RowStop::kEngineError;
    stop.row = row;
    stop.field = *field;
    stop.errorCode = e.m_scode;
    stop.error = e.m_strDescription;
    return stop;
  }
}

}  // namespace

void RowStop::Rethrow() const { throw CDaoException(errorCode, error); }

void MoveToRow(CDaoRecordset& set, int row) {
  set.MoveFirst();
  set.Move(row);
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
      const DirectoryFieldSpec& spec = kDirectoryFields[field];
      std::string& text = (*texts).*spec.text;
      text = FieldText(set, spec.name);
      if (spec.scrambled) UnscrambleField(text);
    }
    return RowStop();
  });
}

RowStop ReadRecord(CDaoRecordset& set, int row, DirectoryRecord* record) {
  int field = -1;
  return Guarded(row, &field, [&] {
    MoveToRow(set, row);
    for (field = 0; field < kDirectoryFieldCount; ++field) {
      const DirectoryFieldSpec& spec = kDirectoryFields[field];
      std::string value = FieldText(set, spec.name);
      if (value.size() >= spec.recordSize) {
        RowStop stop;
        stop.why = RowStop::kTooLong;
        stop.row = row;
        stop.field = field;
        stop.limit = spec.recordSize - 1;
        return stop;
      }
      SetSlot(RecordSlot(*record, spec), spec.recordSize, value);
    }
    return RowStop();
  });
}

void SetRowFields(CDaoRecordset& set, const RowTexts& texts, bool withInfo) {
  const int count = withInfo ? kFavoritesFieldCount : kDirectoryFieldCount;
  for (int field = 0; field < count; ++field) {
    const DirectoryFieldSpec& spec = kDirectoryFields[field];
    std::string text = texts.*spec.text;
    if (spec.scrambled) ScrambleField(text);
    set.SetFieldValue(spec.name, text.c_str());
  }
}

void WriteRowTexts(CDaoRecordset& set, int row, const RowTexts& texts, bool withInfo) {
  MoveToRow(set, row);
  set.Edit();
  SetRowFields(set, texts, withInfo);
  set.Update();
}

void AddRow(CDaoRecordset& set, const RowTexts& texts) {
  set.AddNew();
  SetRowFields(set, texts, true);
  set.Update();
}

void AddRecord(CDaoRecordset& set, const DirectoryRecord& record) {
  set.AddNew();
  for (int field = 0; field < kDirectoryFieldCount; ++field) {
    const DirectoryFieldSpec& spec = kDirectoryFields[field];
    set.SetFieldValue(spec.name, RecordSlot(record, spec));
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
  const DirectoryFieldSpec& spec = kDirectoryFields[column];
  *text = FieldText(set, spec.name);
  if (spec.scrambled) UnscrambleField(*text);
  return true;
}
