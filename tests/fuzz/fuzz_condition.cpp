// Fuzz target: any text as a filter and a sort key (split at the first
// newline) over a small fixed table. Parsing either fails with an engine
// error or gives rows that are all live and distinct.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/testing/mem_env.h"
#include "engine/src/condition.h"
#include "engine/src/select.h"
#include "engine/src/sort.h"
#include "engine/src/sort_parser.h"
#include "engine/table.h"

namespace {

// Builds the table's bytes by hand, stores them in env and opens them read-only. The caller owns
// the result.
tarvik::Table* FixedTable(tarvik::MemEnv* env) {
  std::vector<tarvik::FieldDesc> fields;
  for (auto [name, len] :
       {std::pair<const char*, uint32_t>{"PHONES", 8}, {"USERS", 14}, {"STREET", 30}}) {
    tarvik::FieldDesc f;
    f.name = name;
    f.length = len;
    fields.push_back(f);
  }
  // The 6 must match the number of rows listed below.
  std::string bytes = tarvik::EncodeHeader(&fields, 6, 2007, 3, 22);
  const struct {
    char flag;
    std::string phones, users, street;
  } rows[] = {{' ', "25", "ABC", "LENINA"},
              {'*', "2", "AB", "MIRA"},
              {' ', "", "\xC0\xFF", "O'NE"},
              {' ', "2500000", "A[B]*?#", "LENINA 2"},
              {' ', "", "", ""},
              {' ',
               std::string("1\0"
                           "2",
                           3),
               "ZZ", "\x1A"}};
  // Each record is the flag byte and three values padded with blanks to the field lengths above, 1
  // + 8 + 14 + 30 = 53 bytes; "25" gets six blanks.
  for (const auto& r : rows) {
    std::string record(1, r.flag);
    for (auto [value, width] :
         {std::pair<std::string, size_t>{r.phones, 8}, {r.users, 14}, {r.street, 30}}) {
      value.resize(width, ' ');
      record += value;
    }
    bytes += record;
  }
  bytes += '\x1A';
  env->PutFile("/t.dbf", bytes);
  std::unique_ptr<tarvik::Table> t;
  if (!tarvik::Table::Open(env, "/t.dbf", false, &t).ok()) std::abort();
  return t.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for the later ones, env first because the table is opened
  // through it.
  static tarvik::MemEnv* env = new tarvik::MemEnv;
  static tarvik::Table* table = FixedTable(env);
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t nl = text.find('\n');
  std::string filter = text.substr(0, nl);
  // Only the first newline splits: "a\nb\nc" gives the filter "a" and the sort "b\nc". Without
  // one, the whole text is the filter.
  std::string sort = nl == std::string::npos ? "" : text.substr(nl + 1);
  std::unique_ptr<tarvik::Condition> condition;
  tarvik::Status s = tarvik::Condition::Parse(filter, table->fields(), &condition);
  if (!s.ok() && s.message().empty()) std::abort();
  std::vector<tarvik::SortKey> keys;
  tarvik::Status k = tarvik::ParseSort(sort, table->fields(), &keys);
  if (!k.ok() && k.message().empty()) std::abort();
  // Checked only here, so that the sort parser also runs on inputs whose filter is refused.
  if (!s.ok()) return 0;
  tarvik::Keyset rows;
  tarvik::SelectRows(*table, *condition, &rows);
  // A refused sort key still leaves the selected rows to be checked, unsorted.
  if (k.ok()) tarvik::SortRows(*table, keys, &rows);
  std::set<uint32_t> seen;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The range test comes first, so IsDeleted sees only existing rows. Row 1, flagged '*', must
    // not appear, and a failed insert means a row came twice.
    if (rows[i] >= table->record_count() || table->IsDeleted(rows[i]) ||
        !seen.insert(rows[i]).second) {
      std::abort();
    }
  }
  return 0;
}
