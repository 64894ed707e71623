/*
 * Treats a folder of .dbf files as one database: it resolves table names to files, hands out
 * shared tables and runs a transaction over them. GetTable serves the result sets and remembers a
 * table only weakly, so the table lives as long as a result set or the transaction list holds it.
 * BeginTrans starts every live table, and GetTable adds those opened later. CommitTrans, Rollback
 * and Close all finish through EndTransaction, which also corrects the result sets of rolled-back
 * tables.
 */
#include <cstring>

#include "engine/dao.h"
#include "engine/messages.h"
#include "engine/src/dao_impl.h"

using tarvik::Throw;
namespace msg = tarvik::msg;

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  // A string of blanks must leave here, as substr throws when its start is past the end.
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The table drivers of the original engine that read this file format.
bool KnownConnect(const std::string& connect) {
  // Only the part before the first ';' counts: "dBASE IV;x" gives "dBASE IV". Without a ';', find
  // returns npos and the whole string is taken.
  std::string kind = Trim(connect.substr(0, connect.find(';')));
  if (kind.empty()) return true;
  static const char* const kKinds[] = {"FoxPro 2.0", "FoxPro 2.5", "FoxPro 2.6", "FoxPro 3.0",
                                       "dBASE III",  "dBASE IV",   "dBASE 5.0"};
  for (const char* k : kKinds) {
    if (tarvik::EqualNoCase(kind, k)) return true;
  }
  return false;
}

// The table name of a .dbf file name, or "" for other files.
std::string TableName(const std::string& file) {
  // A file called just ".dbf" has size 4 and is no table, so an empty result always means "not a
  // table".
  if (file.size() <= 4 || !tarvik::EqualNoCase(file.substr(file.size() - 4), ".dbf")) return "";
  return file.substr(0, file.size() - 4);
}

}  // namespace

std::shared_ptr<tarvik::Table> CDaoDatabase::Impl::GetTable(const std::string& sql_name) {
  std::vector<std::string> files;
  tarvik::Status s = env->ListFiles(folder, &files);
  if (!s.ok()) Throw(s);
  std::string file;
  for (const std::string& f : files) {
    if (tarvik::EqualNoCase(TableName(f), sql_name)) {
      file = f;
      break;
    }
  }
  if (file.empty()) {
    Throw(dao_error::kTableNotFound, msg::Format(msg::kTableNotFound, {sql_name, folder}));
  }
  std::string path = env->JoinPath(folder, file);
  // The key uses the file's own spelling, so "orders" and "ORDERS" in SQL reach the same Table
  // object. An expired entry falls through to a fresh open, which overwrites it below.
  auto it = tables.find(path);
  if (it != tables.end()) {
    if (std::shared_ptr<tarvik::Table> t = it->second.lock()) {
      if (!t->failure().ok()) Throw(t->failure());
      return t;
    }
  }
  std::unique_ptr<tarvik::Table> t;
  s = tarvik::Table::Open(env, path, !read_only, &t);
  if (!s.ok()) Throw(s);
  std::shared_ptr<tarvik::Table> shared(std::move(t));
  // A table first opened during a transaction joins it at once, so ending the transaction covers
  // its writes too. If Begin fails, nothing has been recorded and the table closes with the throw.
  if (in_transaction) {
    s = shared->Begin();
    if (!s.ok()) Throw(s);
    transaction_tables.push_back(shared);
  }
  tables[path] = shared;
  return shared;
}

void CDaoDatabase::Impl::EndTransaction(bool commit) {
  std::vector<std::shared_ptr<tarvik::Table>> ending;
  // The state is cleared before any table ends, so the transaction is over even if this throws;
  // ending keeps the tables open through the loop.
  ending.swap(transaction_tables);
  in_transaction = false;
  transaction_written = nullptr;
  tarvik::Status first;
  bool out_of_memory = false;
  for (const std::shared_ptr<tarvik::Table>& t : ending) {
    tarvik::Status s;
    bool ran_out = false;
    // Caught per table, so that one failure does not keep the others from ending.
    try {
      s = commit ? t->Commit() : t->Rollback();
    } catch (const std::bad_alloc&) {
      // A commit that runs out of memory has rolled back, as a failed one has.
      ran_out = true;
    }
    // A failed commit has rolled back.
    if (!commit || !s.ok() || ran_out) {
      for (CDaoRecordset::Impl* set : sets) {
        if (set->table == t) set->AfterRollback();
      }
    }
    // The earliest failure in table order is the one reported: a bad status followed by exhausted
    // memory throws the status, the reverse throws bad_alloc.
    if (first.ok() && !out_of_memory && !s.ok()) first = s;
    out_of_memory = out_of_memory || (ran_out && first.ok());
  }
  if (out_of_memory) throw std::bad_alloc();
  if (!first.ok()) Throw(first);
}

CDaoDatabase::CDaoDatabase() : CDaoDatabase(tarvik::Env::Default()) {}

CDaoDatabase::CDaoDatabase(tarvik::Env* env) try : impl_(new Impl) {
  impl_->env = env;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

CDaoDatabase::~CDaoDatabase() { Close(); }

void CDaoDatabase::Open(const char* name, bool /*bExclusive*/, bool bReadOnly,
                        const char* connect) try {
  if (impl_->open) Throw(dao_error::kInvalidOperation, msg::kAlreadyOpen);
  std::string c = connect ? connect : "";
  if (!KnownConnect(c))
    Throw(dao_error::kNoInstallableIsam, msg::Format(msg::kUnknownConnect, {c}));
  std::string folder = name ? name : "";
  if (folder.empty()) Throw(dao_error::kPathNotValid, msg::kEmptyFolderName);
  if (!impl_->env->DirExists(folder)) {
    Throw(dao_error::kPathNotValid, msg::Format(msg::kFolderMissing, {folder}));
  }
  std::vector<std::string> files;
  tarvik::Status s = impl_->env->ListFiles(folder, &files);
  if (!s.ok()) Throw(s);
  bool any = false;
  for (const std::string& f : files) any = any || !TableName(f).empty();
  if (!any) Throw(dao_error::kPathNotValid, msg::Format(msg::kFolderNoTables, {folder}));
  impl_->folder = folder;
  impl_->read_only = bReadOnly;
  // Set last, so a throw from any step above leaves the database closed.
  impl_->open = true;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

bool CDaoDatabase::IsOpen() const { return impl_->open; }

void CDaoDatabase::Close() {
  if (impl_->in_transaction) {
    try {
      impl_->EndTransaction(false);
    } catch (...) {
      // Close runs from the destructor too, so it cannot report (nor can it
      // when memory ran out). What was not put back stays in the journals,
      // which the next open applies.
    }
  }
  // Comes after the rollback, which still needs the sets and their tables. With db null, a result
  // set closed later no longer reaches into this object.
  for (CDaoRecordset::Impl* set : impl_->sets) {
    set->Release();
    set->db = nullptr;
  }
  impl_->sets.clear();
  impl_->tables.clear();
  impl_->open = false;
}

void CDaoDatabase::BeginTrans() try {
  if (!impl_->open) Throw(dao_error::kNotOpen, msg::kNotOpen);
  if (impl_->in_transaction) Throw(dao_error::kInvalidOperation, msg::kTransactionActive);
  std::vector<std::shared_ptr<tarvik::Table>> tables;
  for (const auto& entry : impl_->tables) {
    if (std::shared_ptr<tarvik::Table> t = entry.second.lock()) tables.push_back(t);
  }
  for (size_t i = 0; i < tables.size(); ++i) {
    tarvik::Status s = tables[i]->Begin();
    if (!s.ok()) {
      // Undoes only those already begun: if tables[2] fails, 0 and 1 are rolled back.
      for (size_t j = 0; j < i; ++j) tables[j]->Rollback();
      Throw(s);
    }
  }
  impl_->transaction_tables = std::move(tables);
  impl_->transaction_written = nullptr;
  impl_->in_transaction = true;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoDatabase::CommitTrans() try {
  if (!impl_->in_transaction) Throw(dao_error::kNoTransaction, msg::kNoTransaction);
  // A commit that fails ends the transaction as well, so calling again throws kNoTransaction.
  impl_->EndTransaction(true);
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoDatabase::Rollback() try {
  if (!impl_->in_transaction) Throw(dao_error::kNoTransaction, msg::kNoTransaction);
  impl_->EndTransaction(false);
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}
