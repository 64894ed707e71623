#include <cstring>

#include "engine/dao.h"
#include "engine/messages.h"
#include "engine/src/condition.h"
#include "engine/src/dao_impl.h"
#include "engine/src/lexer.h"
#include "engine/src/parallel.h"
#include "engine/src/select.h"
#include "engine/src/sort.h"
#include "engine/src/sort_parser.h"

using tarvik::Throw;
namespace msg = tarvik::msg;
using Impl = CDaoRecordset::Impl;

namespace {

// The table of "SELECT * FROM <table>", bare or in brackets, an optional ';'
// at the end; false for anything else.
bool ParseSql(const std::string& sql, std::string* table) {
  tarvik::Lexer lexer(sql);
  tarvik::Token t;
  std::string why;
  auto next = [&] { return lexer.Next(&t, &why); };
  if (!next() || !t.IsKeyword("SELECT")) return false;
  if (!next() || t.kind != tarvik::Token::kOther || t.text != "*") return false;
  if (!next() || !t.IsKeyword("FROM")) return false;
  if (!next() || (t.kind != tarvik::Token::kName && t.kind != tarvik::Token::kBracketName) ||
      t.text.empty()) {
    return false;
  }
  *table = t.text;
  if (!next()) return false;
  if (t.kind == tarvik::Token::kOther && t.text == ";" && !next()) return false;
  return t.kind == tarvik::Token::kEnd;
}

void NeedOpen(const Impl& impl) {
  if (!impl.open) Throw(dao_error::kNotOpen, msg::kNotOpen);
  if (!impl.table->failure().ok()) Throw(impl.table->failure());
}

// After a read through the table's view: what was read holds only if the
// file did not fail under it meanwhile.
void NeedSound(const Impl& impl) {
  if (!impl.table->failure().ok()) Throw(impl.table->failure());
}

void NeedWritable(const Impl& impl) {
  tarvik::Status s = impl.table->CheckWritable();
  if (!s.ok()) Throw(s);
}

// A transaction covers one table: once a write of it has reached one, a
// write to another is refused until it ends, so that its commit is one
// table's, all or nothing.
void NeedTransactionTable(const Impl& impl) {
  const tarvik::Table* written = impl.db->transaction_written;
  if (!impl.db->in_transaction || written == nullptr || written == impl.table.get()) return;
  Throw(dao_error::kInvalidOperation,
        msg::Format(msg::kTransactionOneTable, {written->path(), impl.table->path()}));
}

// What a write that succeeded leaves to the transaction under way.
void Written(const Impl& impl) {
  if (impl.db->in_transaction) impl.db->transaction_written = impl.table.get();
}

// The record number of the current row; throws when there is none.
uint32_t CurrentRecord(const Impl& impl) {
  if (impl.pos != Impl::kRow) Throw(dao_error::kNoCurrentRecord, msg::kNoCurrentRecord);
  uint32_t rec = impl.rows[impl.cur];
  if (impl.table->IsDeleted(rec)) Throw(dao_error::kRecordDeleted, msg::kRecordDeleted);
  return rec;
}

const tarvik::FieldDesc& Field(const Impl& impl, const char* name) {
  int i = impl.table->FindField(name ? name : "", name ? std::strlen(name) : 0);
  if (i < 0) {
    Throw(dao_error::kItemNotFound,
          msg::Format(msg::kFieldNotFound, {name ? name : "", impl.table->path()}));
  }
  return impl.table->fields()[i];
}

void Query(Impl* impl, const std::string& filter, const std::string& sort) {
  std::unique_ptr<tarvik::Condition> condition;
  tarvik::Status s = tarvik::Condition::Parse(filter, impl->table->fields(), &condition);
  if (!s.ok()) Throw(s);
  std::vector<tarvik::SortKey> keys;
  s = tarvik::ParseSort(sort, impl->table->fields(), &keys);
  if (!s.ok()) Throw(s);
  // The new rows are made aside: if anything throws, out of memory
  // included, the result set is as it was.
  // One team of threads serves the scan and every pass of the sort.
  tarvik::ThreadTeam team;
  // The table keeps the blocks of its queries (sort.h).
  tarvik::SortMemory& kept = tarvik::KeptMemory(*impl->table);
  tarvik::SortMemory::Use use(&kept);
  tarvik::Keyset rows;
  tarvik::Keyset* room = nullptr;
  try {
    room = &kept.ScanRoom(impl->table->record_count(), condition->always());
  } catch (const std::bad_alloc&) {
    // What the tables keep goes before the scan tries without it.
    kept.FreeAll();
  }
  if (condition->always() && !keys.empty()) {
    // Every row, sorted: the sort's first pass is the scan.
    tarvik::SortEveryRow(*impl->table, keys, &rows, room);
  } else {
    try {
      tarvik::SelectRows(*impl->table, *condition, &rows, {}, room);
    } catch (const std::bad_alloc&) {
      kept.FreeAll();
      tarvik::SelectRows(*impl->table, *condition, &rows);
    }
    tarvik::SortRows(*impl->table, keys, &rows);
  }
  NeedSound(*impl);
  impl->rows.Swap(rows);
  // The rows before are the room of the next scan.
  if (rows.capacity() > kept.spare_rows().capacity()) kept.spare_rows().Swap(rows);
  impl->pending = Impl::kNone;
  impl->cur = 0;
  impl->pos = impl->rows.empty() ? Impl::kEof : Impl::kRow;
}

// Leaves the position at index target of the rows, or past either end.
void MoveTo(Impl* impl, long long target) {
  impl->pending = Impl::kNone;
  if (target < 0) {
    impl->pos = Impl::kBof;
    impl->cur = 0;
  } else if (static_cast<unsigned long long>(target) >= impl->rows.size()) {
    impl->pos = Impl::kEof;
    impl->cur = impl->rows.size();
  } else {
    impl->pos = Impl::kRow;
    impl->cur = static_cast<size_t>(target);
  }
}

}  // namespace

void Impl::Release() {
  open = false;
  pending = kNone;
  rows.Clear();
  table.reset();
  pos = kBof;
  cur = 0;
}

void Impl::AfterRollback() {
  pending = kNone;
  const uint32_t count = table->record_count();
  // One pass that keeps the rows still in the table in their order: the
  // added ones may lie anywhere once a Requery has sorted them in.
  uint32_t* r = rows.data();
  size_t kept = 0;
  size_t before_cur = 0;
  bool current_gone = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (r[i] < count) {
      r[kept++] = r[i];
    } else if (i < cur) {
      ++before_cur;
    } else if (i == cur) {
      current_gone = true;
    }
  }
  rows.SetSize(kept);
  cur -= before_cur;
  // A current row that was added is gone as a deleted one is.
  if (pos == kRow && current_gone) pos = kGone;
  if (pos == kEof) cur = rows.size();
}

CDaoRecordset::CDaoRecordset(CDaoDatabase* db) try : db_(db), impl_(new Impl) {
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

CDaoRecordset::~CDaoRecordset() { Close(); }

void CDaoRecordset::Open(int nOpenType, const char* sql, int /*nOptions*/) try {
  if (impl_->open) Throw(dao_error::kInvalidOperation, msg::kAlreadyOpen);
  if (db_ == nullptr || !db_->IsOpen()) Throw(dao_error::kNotOpen, msg::kNotOpen);
  if (nOpenType != dbOpenDynaset) Throw(dao_error::kInvalidOperation, msg::kBadOpenType);
  std::string text = sql ? sql : "";
  std::string name;
  if (!ParseSql(text, &name)) Throw(dao_error::kBadSql, msg::Format(msg::kBadSql, {text}));
  CDaoDatabase::Impl* db = db_->impl_.get();
  std::shared_ptr<tarvik::Table> table = db->GetTable(name);
  impl_->table = table;
  try {
    Query(impl_.get(), m_strFilter, m_strSort);
  } catch (...) {
    impl_->Release();
    throw;
  }
  impl_->db = db;
  impl_->open = true;
  db->sets.insert(impl_.get());
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::Requery() try {
  NeedOpen(*impl_);
  Query(impl_.get(), m_strFilter, m_strSort);
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

bool CDaoRecordset::IsOpen() const { return impl_->open; }

void CDaoRecordset::Close() {
  if (impl_->db != nullptr) impl_->db->sets.erase(impl_.get());
  impl_->db = nullptr;
  impl_->Release();
}

long CDaoRecordset::GetRecordCount() const try {
  NeedOpen(*impl_);
  return static_cast<long>(impl_->rows.size());
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::MoveFirst() try {
  NeedOpen(*impl_);
  if (impl_->rows.empty()) Throw(dao_error::kNoCurrentRecord, msg::kNoCurrentRecord);
  MoveTo(impl_.get(), 0);
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::MoveNext() { Move(1); }

void CDaoRecordset::Move(long n) try {
  NeedOpen(*impl_);
  long long cur = static_cast<long long>(impl_->cur);
  if (impl_->pos == Impl::kRow) {
    MoveTo(impl_.get(), cur + n);
  } else if (impl_->pos == Impl::kGone && n != 0) {
    // The rows after the deleted one moved up by one.
    MoveTo(impl_.get(), n > 0 ? cur + n - 1 : cur + n);
  } else {
    Throw(dao_error::kNoCurrentRecord, msg::kNoCurrentRecord);
  }
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

bool CDaoRecordset::IsEOF() const {
  return impl_->pos == Impl::kEof || (impl_->open && impl_->rows.empty());
}

bool CDaoRecordset::IsBOF() const {
  return impl_->pos == Impl::kBof || (impl_->open && impl_->rows.empty());
}

COleVariant CDaoRecordset::GetFieldValue(const char* field) try {
  NeedOpen(*impl_);
  const char* record;
  if (impl_->pending != Impl::kNone) {
    record = impl_->buffer.data();
  } else {
    record = impl_->table->Record(CurrentRecord(*impl_));
  }
  size_t len;
  const char* text = tarvik::FieldText(record, Field(*impl_, field), &len);
  COleVariant value = len == 0 ? COleVariant::Null() : COleVariant::Text(std::string(text, len));
  NeedSound(*impl_);
  return value;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::GetFieldInfo(const char* field, CDaoFieldInfo& info) try {
  NeedOpen(*impl_);
  const tarvik::FieldDesc& desc = Field(*impl_, field);
  info.m_strName = desc.name;
  info.m_type = desc.type;
  info.m_lSize = static_cast<long>(desc.length);
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::SetFieldValue(const char* field, const char* value) try {
  NeedOpen(*impl_);
  if (impl_->pending == Impl::kNone) {
    CurrentRecord(*impl_);
    Throw(dao_error::kUpdateWithoutEdit, msg::kUpdateWithoutEdit);
  }
  const tarvik::FieldDesc* f;
  try {
    f = &Field(*impl_, field);
  } catch (...) {
    impl_->pending = Impl::kNone;
    throw;
  }
  const size_t len = value ? std::strlen(value) : 0;
  if (std::strchr("CNFDL", f->type) == nullptr || f->type == '\0') {
    impl_->pending = Impl::kNone;
    Throw(dao_error::kFieldNotUpdatable,
          msg::Format(msg::kFieldNotUpdatable, {f->name, std::string(1, f->type)}));
  }
  if (len > f->length) {
    impl_->pending = Impl::kNone;
    Throw(dao_error::kFieldTooSmall, msg::Format(msg::kFieldTooSmall, {f->name, std::to_string(len),
                                                                       std::to_string(f->length)}));
  }
  char* slot = &impl_->buffer[f->offset];
  std::memset(slot, ' ', f->length);
  // Numbers stand right-aligned, as every xBase program writes them.
  size_t at = (f->type == 'N' || f->type == 'F') ? f->length - len : 0;
  if (len > 0) std::memcpy(slot + at, value, len);
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::Edit() try {
  NeedOpen(*impl_);
  uint32_t rec = CurrentRecord(*impl_);
  NeedWritable(*impl_);
  impl_->buffer.assign(impl_->table->Record(rec), impl_->table->record_length());
  NeedSound(*impl_);
  impl_->pending = Impl::kEditing;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::AddNew() try {
  NeedOpen(*impl_);
  NeedWritable(*impl_);
  impl_->buffer.assign(impl_->table->record_length(), ' ');
  impl_->pending = Impl::kAdding;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::Update() try {
  NeedOpen(*impl_);
  if (impl_->pending == Impl::kNone) Throw(dao_error::kUpdateWithoutEdit, msg::kUpdateWithoutEdit);
  NeedTransactionTable(*impl_);
  if (impl_->pending == Impl::kEditing) {
    uint32_t rec = CurrentRecord(*impl_);
    tarvik::Status s = impl_->table->WriteRecord(rec, impl_->buffer);
    if (!s.ok()) Throw(s);
    Written(*impl_);
  } else {
    // Room for the new row first: once it is in the table, nothing may fail.
    impl_->rows.Reserve(impl_->rows.size() + 1);
    uint32_t rec;
    tarvik::Status s = impl_->table->AppendRecord(impl_->buffer, &rec);
    if (!s.ok()) Throw(s);
    Written(*impl_);
    impl_->rows.PushBack(rec);
  }
  impl_->pending = Impl::kNone;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::CancelUpdate() try {
  NeedOpen(*impl_);
  if (impl_->pending == Impl::kNone) Throw(dao_error::kUpdateWithoutEdit, msg::kUpdateWithoutEdit);
  impl_->pending = Impl::kNone;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}

void CDaoRecordset::Delete() try {
  NeedOpen(*impl_);
  uint32_t rec = CurrentRecord(*impl_);
  NeedWritable(*impl_);
  NeedTransactionTable(*impl_);
  tarvik::Status s = impl_->table->DeleteRecord(rec);
  if (!s.ok()) Throw(s);
  Written(*impl_);
  impl_->pending = Impl::kNone;
  impl_->rows.Erase(impl_->cur);
  impl_->pos = Impl::kGone;
} catch (const std::bad_alloc&) {
  tarvik::ThrowNoMemory();
}
