// What the facade's objects hold, shared between their source files.

#ifndef TARVIK_ENGINE_SRC_DAO_IMPL_H_
#define TARVIK_ENGINE_SRC_DAO_IMPL_H_

#include <map>
#include <new>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/env.h"
#include "engine/src/keyset.h"
#include "engine/status.h"
#include "engine/table.h"

namespace tarvik {

[[noreturn]] void Throw(const Status& status);
[[noreturn]] void Throw(long code, const std::string& text);

// What a facade call throws when memory runs out. Inside the engine that is
// std::bad_alloc, from whichever thread of the call it ran out on (the
// threads hand their exceptions to the caller); each facade call catches it
// and throws CDaoException 3035 in its place, the state as before.
[[noreturn]] void ThrowNoMemory();

// Byte-wise equality ignoring the case of Latin and Cyrillic (cp1251) letters.
bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace tarvik

struct CDaoDatabase::Impl {
  tarvik::Env* env = nullptr;
  bool open = false;
  bool read_only = false;
  std::string folder;
  // Tables are shared by the result sets of one database and released with
  // the last of them; the key is the file path.
  std::map<std::string, std::weak_ptr<tarvik::Table>> tables;
  std::set<CDaoRecordset::Impl*> sets;
  // The tables of the transaction under way, kept open until it ends.
  bool in_transaction = false;
  std::vector<std::shared_ptr<tarvik::Table>> transaction_tables;
  // The one table that the transaction has written to, or null (it is
  // among transaction_tables, which keep it open).
  const tarvik::Table* transaction_written = nullptr;

  std::shared_ptr<tarvik::Table> GetTable(const std::string& sql_name);
  // Ends the transaction on every table (commit or rollback) and brings the
  // result sets of each table that was rolled back in line with it.
  void EndTransaction(bool commit);
};

struct CDaoRecordset::Impl {
  enum Position { kBof, kEof, kRow, kGone };  // kGone: the row at cur was deleted
  enum Pending { kNone, kEditing, kAdding };

  CDaoDatabase::Impl* db = nullptr;  // null once the database is closed
  bool open = false;
  std::shared_ptr<tarvik::Table> table;
  tarvik::Keyset rows;
  Position pos = kBof;
  size_t cur = 0;
  Pending pending = kNone;
  std::string buffer;  // the pending row's record bytes

  void Release();  // closes: drops the rows and the table
  // After the table was rolled back: leaves out the rows past its end and
  // any pending edit.
  void AfterRollback();
};

#endif  // TARVIK_ENGINE_SRC_DAO_IMPL_H_
