#include "data/directory_rows.h"

#include "data/record/record.h"

namespace {

constexpr char kInfoField[] = "info";

struct FieldSlot {
  const char* field;
  std::string RowTexts::*text;
  bool scrambled;
};

constexpr FieldSlot kFields[] = {
    {"phones", &RowTexts::phone, true},   {"users", &RowTexts::name, true},
    {"street", &RowTexts::street, false}, {"house", &RowTexts::house, false},
    {"room", &RowTexts::room, false},
};

}  // namespace

void MoveToRow(CDaoRecordset& set, int row) {
  set.MoveFirst();
  set.Move(row);
}

std::string FieldText(CDaoRecordset& set, const char* field) {
  COleVariant value = set.GetFieldValue(field);
  return value.HasValue() ? value.text : std::string();
}

RowTexts ReadRowTexts(CDaoRecordset& set, int row, bool withInfo) {
  MoveToRow(set, row);
  RowTexts texts;
  for (const FieldSlot& slot : kFields) {
    std::string& text = texts.*slot.text;
    text = FieldText(set, slot.field);
    if (slot.scrambled) UnscrambleField(text);
  }
  if (withInfo) texts.info = FieldText(set, kInfoField);
  return texts;
}

void SetRowFields(CDaoRecordset& set, const RowTexts& texts, bool withInfo) {
  for (const FieldSlot& slot : kFields) {
    std::string text = texts.*slot.text;
    if (slot.scrambled) ScrambleField(text);
    set.SetFieldValue(slot.field, text.c_str());
  }
  if (withInfo) set.SetFieldValue(kInfoField, texts.info.c_str());
}

void WriteRowTexts(CDaoRecordset& set, int row, const RowTexts& texts, bool withInfo) {
  MoveToRow(set, row);
  set.Edit();
  SetRowFields(set, texts, withInfo);
  set.Update();
}
