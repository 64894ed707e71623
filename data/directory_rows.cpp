#include "data/directory_rows.h"

#include <cstring>
#include <new>

#include "data/record/record.h"

namespace directory {

namespace {

// The value field `entry` is stored as, from its text in `form`.
std::string StoredValue(const Field& entry, const std::string& text, Form form) {
  std::string stored = text;
  if (form == Form::kPlain) {
    DropTrailingBlanks(stored);
    if (entry.scrambled) ScrambleField(stored);
  }
  return stored;
}

// The first scrambled field whose plain text, once stored, would not come back as written.
Outcome CheckStorable(const Schema& schema, const RowTexts& texts) {
  Outcome outcome;
  for (int field = 0; field < schema.count; ++field) {
    if (!schema[field].scrambled) continue;
    outcome.cause =
        StoredValueFault(StoredValue(schema[field], TextAt(texts, field), Form::kPlain));
    if (outcome.failed()) {
      outcome.field = field;
      return outcome;
    }
  }
  return outcome;
}

// Sets the fields of the pending Edit or AddNew, with *field following the field being set (-1
// once all are).
void SetFields(CDaoRecordset& set, const Schema& schema, const RowTexts& texts, Form form,
               int* field) {
  for (*field = 0; *field < schema.count; ++*field) {
    const Field& entry = schema[*field];
    set.SetFieldValue(entry.name, StoredValue(entry, TextAt(texts, *field), form).c_str());
  }
  *field = -1;
}

}  // namespace

Outcome Outcome::Stop(Cause cause, int row, int field) {
  Outcome outcome;
  outcome.cause = cause;
  outcome.row = row;
  outcome.field = field;
  return outcome;
}

Outcome Outcome::EngineError(const CDaoException& e, int row, int field) {
  Outcome outcome = Stop(kEngineError, row, field);
  outcome.errorCode = e.m_scode;
  outcome.error = e.m_strDescription;
  return outcome;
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

void DropTrailingBlanks(std::string& text) { text.erase(text.find_last_not_of(' ') + 1); }

Outcome::Cause StoredValueFault(const std::string& stored) {
  // Values travel zero-terminated: a byte of 0 would cut the rest off for good.
  if (stored.find('\0') != std::string::npos) return Outcome::kWouldCut;
  // Stored texts are padded with blanks: this one would come back shorter.
  if (!stored.empty() && stored.back() == ' ') return Outcome::kWouldLoseLast;
  return Outcome::kDone;
}

Outcome ReadRow(CDaoRecordset& set, const Schema& schema, int row, RowTexts* texts, Form form) {
  texts->assign(schema.count, std::string());
  int field = -1;
  return Guarded(row, &field, [&] {
    MoveToRow(set, row);
    for (field = 0; field < schema.count; ++field) {
      std::string& text = (*texts)[field];
      text = FieldText(set, schema[field].name);
      if (schema[field].scrambled && form == Form::kPlain) UnscrambleField(text);
    }
    return Outcome();
  });
}

Outcome WriteRow(CDaoRecordset& set, const Schema& schema, int row, const RowTexts& texts) {
  Outcome check = CheckStorable(schema, texts);
  if (check.failed()) {
    check.row = row;
    return check;
  }
  int field = -1;
  return Guarded(row, &field, [&] {
    MoveToRow(set, row);
    set.Edit();
    SetFields(set, schema, texts, Form::kPlain, &field);
    set.Update();
    return Outcome();
  });
}

Outcome AddRow(CDaoRecordset& set, const Schema& schema, const RowTexts& texts, Form form) {
  // Texts already stored (read from a row) come back as they were read.
  Outcome check = form == Form::kPlain ? CheckStorable(schema, texts) : Outcome();
  if (check.failed()) return check;
  int field = -1;
  return Guarded(-1, &field, [&] {
    set.AddNew();
    SetFields(set, schema, texts, form, &field);
    set.Update();
    return Outcome();
  });
}

Outcome DeleteRow(CDaoRecordset& set, int row) {
  int field = -1;
  return Guarded(row, &field, [&] {
    MoveToRow(set, row);
    set.Delete();
    return Outcome();
  });
}

bool ReadCell(CDaoRecordset& set, const Schema& schema, int item, int column, std::string* text) {
  text->clear();
  if (column < 0 || column >= schema.count || !schema[column].listed || item < 0) return false;
  if (set.GetRecordCount() == 0) return false;
  MoveToRow(set, item);
  if (set.IsEOF()) return false;
  const Field& entry = schema[column];
  *text = FieldText(set, entry.name);
  if (entry.scrambled) UnscrambleField(*text);
  return true;
}

Outcome ReadRecord(CDaoRecordset& set, const Schema& schema, int row, DirectoryRecord* record) {
  RowTexts stored;
  Outcome read = ReadRow(set, schema, row, &stored, Form::kStored);
  if (read.failed()) return read;
  for (int field = 0; field < schema.count && field < kFieldCount; ++field) {
    const size_t size = kDirectoryFields[field].recordSize;
    if (size == 0) continue;
    const std::string value = TextAt(stored, field);
    if (value.size() >= size) {
      Outcome outcome;
      outcome.cause = Outcome::kTooLong;
      outcome.row = row;
      outcome.field = field;
      outcome.limit = size - 1;
      return outcome;
    }
    SetSlot(RecordSlot(*record, field), size, value);
  }
  return Outcome();
}

RowTexts FromRecord(const DirectoryRecord& record) {
  RowTexts texts(kFieldCount);
  for (int field = 0; field < kFieldCount; ++field) {
    const size_t size = kDirectoryFields[field].recordSize;
    if (size == 0) continue;
    const char* slot = RecordSlot(record, field);
    texts[field].assign(slot, strnlen(slot, size));
  }
  return texts;
}

}  // namespace directory
